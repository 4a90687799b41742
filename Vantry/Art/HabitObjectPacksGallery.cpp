// "The packs": one pack at a time on the slot page, the header naming it, its
// controls changing the habit count and the pack.
#include "ArtGalleries.h"

#include "GalleryHeader.h"
#include "IconPageScaffold.h"
#include "PaperHabitDetailPage.h"
#include "PaperPalette.h"

#include "Kit/VTPushedPageChrome.h"

#include "platform/ui/Animation.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

#include <algorithm>

namespace vantry {

namespace packs_gallery_detail {

ui::Font rounded(double size, ui::Font::Weight weight) {
  return ui::Font::system(size, weight, ui::Font::Design::rounded);
}

ui::View pager(int current) {
  ui::Views dots;
  for (const ObjectPackSpec &pack : ObjectPackSpec::all()) {
    const bool on = pack.id == current;
    dots.push_back(ui::Capsule(ui::RoundedCornerStyle::continuous)
                       .fill(PaperPalette::ink().opacity(on ? 0.65 : 0.18))
                       .frame(on ? 10 : 3, 3));
  }
  return ui::HStack(ui::VerticalAlignment::center(), 2.0, std::move(dots))
      .animation(ui::Animation::spring(0.3, 1.0, 0), current);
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
      if (v < 0.985) {
        ui::GraphicsContext c = at;
        c.opacity *= 1 - v;
        pack.style.plain(c, object, pack.variant, s, seconds);
      }
      if (v > 0.015) {
        ui::GraphicsContext c = at;
        c.opacity *= v;
        c.scaleBy(0.9 + 0.1 * v, 0.9 + 0.1 * v);
        pack.style.done(c, object, pack.variant, s, seconds);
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
  using namespace packs_gallery_detail;
  const ui::State<std::vector<PaperHabit>> habits = ctx.state(packSamples(7));
  const ui::State<RingTransitions> transitions = ctx.state(RingTransitions{});
  const ui::State<std::optional<PaperHabit>> selected = ctx.state(std::optional<PaperHabit>{});
  const ui::State<int> pack = ctx.state(1);
  const ObjectPackSpec &spec = packWithId(*pack);
  const int count = int(habits->size());
  const int packs = int(ObjectPackSpec::all().size());
  const auto setHabitCount = [habits](int k) { habits = resizeSampleHabits(*habits, packSamples(k)); };

  GalleryHeader header;
  header.spacing = 5;
  header.padding = ui::EdgeInsets(10, 0, 6, 0);
  header.title = ui::Text(QStringLiteral("%1 · %2").arg(spec.id, 2, 10, QLatin1Char('0')).arg(spec.title.toUpper()))
                     .font(rounded(13, ui::Font::Weight::semibold))
                     .tracking(1.8)
                     .foregroundColor(PaperPalette::ink().opacity(0.85));
  header.subtitle = ui::Text(spec.subtitle)
                        .font(rounded(11, ui::Font::Weight::regular))
                        .foregroundColor(PaperPalette::mutedInk());
  header.rows.push_back(
      {galleryControlRow({14,
                          ui::Font::system(11, ui::Font::Weight::semibold),
                          PaperPalette::mutedInk(),
                          {
                              galleryControlButton({"minus", [=] { setHabitCount(count - 1); }, count >= 4,
                                                    "packs-fewer", "Fewer habits"}),
                              ui::Text(QStringLiteral("%1 habits").arg(count))
                                  .font(rounded(11, ui::Font::Weight::medium))
                                  .foregroundColor(PaperPalette::faintInk()),
                              galleryControlButton({"plus", [=] { setHabitCount(count + 1); }, count <= 7,
                                                    "packs-more", "More habits"}),
                              galleryRowDivider(12),
                              galleryControlButton({"chevron.left", [pack] { pack = std::max(*pack - 1, 1); },
                                                    *pack >= 2, "packs-previous", "Previous pack"}),
                              galleryControlButton({"chevron.right", [pack, packs] { pack = std::min(*pack + 1, packs); },
                                                    *pack < packs, "packs-next", "Next pack"}),
                          }}),
       0});
  header.rows.push_back({pager(*pack), 2});

  IconPageScaffold page;
  page.layout = [](QSizeF size, int n) { return packSlotCenters(n, size.width(), size.height()); };
  page.render = [spec](ui::GraphicsContext &g, QSizeF size, const std::vector<RingItem> &items, double seconds) {
    drawPage(g, size, spec, items, seconds);
  };
  page.tapReach = 110;
  page.habits = *habits;
  page.transitions = *transitions;
  page.selected = selected.binding();
  page.identifier = QStringLiteral("packs-page");

  const auto apply = [habits, transitions](qint64 id, double fraction) {
    std::vector<PaperHabit> list = *habits;
    RingTransitions changes = *transitions;
    applyHabitFraction(list, changes, id, fraction, platform::Date::now());
    transitions = changes;
    habits = list;
  };
  const ui::Binding<bool> presented([selected] { return selected->has_value(); },
                                    [selected](const bool &on) { if (!on) selected = std::nullopt; });
  const qint64 openId = selected->has_value() ? (*selected)->id : -1;
  const ui::View screen = ui::VStack(ui::HorizontalAlignment::center(), 0.0, {header, ui::View(page).frameMax()})
                              .background(ui::View(PaperPalette::backdrop()).ignoresSafeArea())
                              .navigationTitle(QStringLiteral("The packs"));
  return pushedPageDestination(screen, presented, [openId, habits, apply] {
    return ui::View(PaperHabitDetailPage{{}, openId, habits.binding(), apply});
  });
}

}  // namespace vantry
