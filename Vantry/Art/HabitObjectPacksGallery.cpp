// "The packs": one pack at a time on the slot page, the header naming it, its
// controls changing the habit count and the pack.
#include "Art/HabitGalleries.h"

#include "Art/SceneKit/ArtMath.h"
#include "Art/SceneKit/PaperPalette.h"
#include "IconGalleryScreen.h"

#include "platform/ui/DisplayList.h"
#include "platform/ui/Hashable.h"
#include "platform/ui/Text.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace vantry {

namespace packs_gallery_detail {

ui::Font rounded(double size, ui::Font::Weight weight) {
  return ui::Font::system(size, weight, ui::Font::Design::rounded);
}

// One look of an object mid-change, laid down from a kept picture: a look
// never moves with time, while each frame of a cross-fade gives every shape of
// it a new opacity (and the done look a new scale), which Qt would rasterise
// anew. The picture fades and scales as one.
struct KeptLook {
  QImage picture;
  QRectF box;  // points, about the slot
};

const KeptLook &keptLook(const ui::EnvironmentValues &env, PackDrawing look, int object, int variant, double s,
                         double scale) {
  std::uint64_t key = ui::mixHash(0x9ac4ULL, std::uint64_t(reinterpret_cast<std::uintptr_t>(look)));
  key = ui::mixHash(key, std::uint64_t(object) << 8 ^ std::uint64_t(variant));
  key = ui::mixHash(key, std::hash<double>()(s) ^ std::hash<double>()(scale) << 1);
  // Sixteen a page: a few pages' worth within 48 MB, then made afresh.
  static std::unordered_map<std::uint64_t, KeptLook> kept;
  static qint64 keptBytes = 0;
  if (const auto it = kept.find(key); it != kept.end()) return it->second;
  ui::DisplayList list;
  ui::GraphicsContext c(list, env, {});
  look(c, object, variant, s, 0);
  KeptLook made;
  // A stroke's recorded reach allows for its longest mitre: paint within it,
  // then keep only the pixels that took ink.
  const QRectF reach = list.bounds().adjusted(-2, -2, 2, 2);
  const QSize px(int(std::ceil(reach.width() * scale)), int(std::ceil(reach.height() * scale)));
  if (reach.isValid() && !px.isEmpty() && px.width() * qint64(px.height()) <= 16'000'000) {
    QImage image(px, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(scale);
    {
      QPainter p(&image);
      p.setRenderHint(QPainter::Antialiasing);
      p.translate(-reach.topLeft());
      list.replay(p);
    }
    int left = px.width(), top = px.height(), right = -1, bottom = -1;
    for (int y = 0; y < px.height(); ++y) {
      const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
      for (int x = 0; x < px.width(); ++x) {
        if (qAlpha(line[x]) == 0) continue;
        left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
      }
    }
    if (right >= 0) {
      const QRect ink(QPoint(left, top), QPoint(right, bottom));
      made.picture = image.copy(ink);
      made.picture.setDevicePixelRatio(scale);
      made.box = QRectF(reach.topLeft() + QPointF(ink.topLeft()) / scale, QSizeF(ink.size()) / scale);
    }
  }
  if (keptBytes + made.picture.sizeInBytes() > (qint64(48) << 20)) {
    kept.clear();
    keptBytes = 0;
  }
  keptBytes += made.picture.sizeInBytes();
  return kept.emplace(key, std::move(made)).first->second;
}

void drawKeptLook(ui::GraphicsContext &g, PackDrawing look, int object, int variant, double s) {
  const double scale = std::max(1.0, std::ceil(art::canvasScale(g) - 1e-6));
  const KeptLook &kept = keptLook(g.environment(), look, object, variant, s, scale);
  if (!kept.picture.isNull()) art::drawStill(g, kept.picture, scale, kept.box);
}

}  // namespace packs_gallery_detail

std::vector<PaperHabit> HabitObjectPacksGalleryView::packSamples(int count) {
  std::vector<PaperHabit> list = PaperHabit::samples(count);
  for (PaperHabit &h : list) h.fraction = h.fraction >= 0.75 ? 1.0 : 0.0;
  return list;
}

std::vector<QPointF> HabitObjectPacksGalleryView::packSlotCenters(int count, double width, double height) {
  std::vector<QPointF> centres;
  if (count <= 0) return centres;
  const int rows = (count + 1) / 2;
  for (int i = 0; i < count; ++i) {
    const int r = i / 2;
    centres.push_back({(i % 2 == 0 ? 0.28 : 0.72) * width, (0.14 + 0.74 * (r + 0.5) / rows) * height});
  }
  return centres;
}

const ObjectPackSpec &HabitObjectPacksGalleryView::packWithId(int id) {
  const auto &all = ObjectPackSpec::all();
  const auto it = std::find_if(all.begin(), all.end(), [id](const ObjectPackSpec &p) { return p.id == id; });
  return it == all.end() ? all.front() : *it;
}

void HabitObjectPacksGalleryView::drawPage(ui::GraphicsContext &g, QSizeF size, const ObjectPackSpec &pack,
                                           const std::vector<RingItem> &items, double seconds) {
  using namespace packs_gallery_detail;
  const double W = size.width(), H = size.height();
  const int n = int(items.size());
  if (n > 0) {
    const int rows = (n + 1) / 2;
    const double s = std::min(0.74 * H / rows * 0.27, 0.105 * W);
    const std::vector<QPointF> slots = packSlotCenters(n, W, H);
    for (const RingItem &item : items) {
      const QPointF slot = slots[std::size_t(item.index)];
      const double v = item.fraction;
      const int object = int(item.habit.id);
      ui::GraphicsContext at = g;
      at.translateBy(slot.x(), slot.y());
      // At rest (the eased fraction has reached the habit's) a look is drawn as itself.
      const bool changing = v != item.habit.fraction && v > 0 && v < 1;
      const auto drawLook = [&](ui::GraphicsContext &c, PackDrawing look) {
        if (changing) drawKeptLook(c, look, object, pack.variant, s);
        else look(c, object, pack.variant, s, seconds);
      };
      if (v < 0.985) {
        ui::GraphicsContext c = at;
        c.opacity *= 1 - v;
        drawLook(c, pack.style.plain);
      }
      if (v > 0.015) {
        ui::GraphicsContext c = at;
        c.opacity *= v;
        c.scaleBy(0.9 + 0.1 * v, 0.9 + 0.1 * v);
        drawLook(c, pack.style.done);
      }
      g.draw(ui::Text(item.habit.name)
                 .font(rounded(12, ui::Font::Weight::semibold))
                 .foregroundColor(PaperPalette::ink().opacity(v > 0.5 ? 0.85 : 0.5)),
             {slot.x(), slot.y() + 1.85 * s + 12});
    }
  }
  drawPageDateLine(g, {0.5 * W, 28}, ui::UnitPoint::center());
  drawPageTally(g, items, {0.5 * W, H - 20}, ui::UnitPoint::center());
}

ui::View HabitObjectPacksGalleryView::body(ui::Context &ctx) const {
  const ui::State<int> pack = ctx.state(1);
  const ObjectPackSpec &spec = packWithId(*pack);
  IconGalleryScreen screen{.navigationTitle = QStringLiteral("The packs"),
                           .idPrefix = QStringLiteral("packs"),
                           .entryNoun = QStringLiteral("pack"),
                           .entries = int(ObjectPackSpec::all().size()),
                           .number = spec.id,
                           .title = spec.title,
                           .subtitle = spec.subtitle,
                           .samples = packSamples,
                           .entry = pack,
                           .habits = ctx.state(packSamples(7)),
                           .transitions = ctx.state(RingTransitions{}),
                           .selected = ctx.state(std::optional<PaperHabit>{})};
  screen.page.layout = [](QSizeF size, int n) { return packSlotCenters(n, size.width(), size.height()); };
  screen.page.render = [spec](ui::GraphicsContext &g, QSizeF size, const std::vector<RingItem> &items,
                              double seconds) { drawPage(g, size, spec, items, seconds); };
  screen.page.tapReach = 110;
  screen.page.identifier = QStringLiteral("packs-page");
  return iconGalleryScreen(std::move(screen));
}

}  // namespace vantry
