#include "VTTabGlyph.h"

#include "Kit/ColorHex.h"
#include "Kit/SpriteSheet.h"

#include "platform/ui/Animation.h"
#include "platform/ui/EffectModifiers.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Motion.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Task.h"
#include "platform/ui/TimelineView.h"

#include <QCoroTask>

#include <cmath>
#include <map>
#include <mutex>

static void initKitAssetsResource() { Q_INIT_RESOURCE(KitAssets); }

namespace vantry {

QString VTTabGlyphKinds::rawValue(VTTabGlyphKind kind) {
  switch (kind) {
    case VTTabGlyphKind::habits: return QStringLiteral("habits");
    case VTTabGlyphKind::record: return QStringLiteral("record");
    case VTTabGlyphKind::friends: return QStringLiteral("friends");
    case VTTabGlyphKind::account: return QStringLiteral("account");
  }
  return {};
}

QString VTTabGlyphKinds::sheetAssetName(VTTabGlyphKind kind) {
  QString raw = rawValue(kind);
  raw[0] = raw[0].toUpper();
  return QStringLiteral("VTTabGlyph") + raw + QStringLiteral("Sheet");
}

namespace tab_glyph_detail {

// The glyph's diagonal, from (0.16, 0.06) to (0.84, 0.98) of its square.
constexpr ui::UnitPoint gradientStart{0.16, 0.06};
constexpr ui::UnitPoint gradientEnd{0.84, 0.98};

const std::map<VTTabGlyphKind, std::vector<QImage>> &sheetFrames() {
  static const std::map<VTTabGlyphKind, std::vector<QImage>> frames = [] {
    initKitAssetsResource();
    std::map<VTTabGlyphKind, std::vector<QImage>> loaded;
    for (VTTabGlyphKind kind : allTabGlyphKinds) {
      auto cut = loadSpriteSheet(VTTabGlyphKinds::sheetAssetName(kind), 6, 4);
      if (!cut.empty()) loaded.emplace(kind, std::move(cut));
    }
    return loaded;
  }();
  return frames;
}

// The current habits play. `ping` is the tap that started it, so the end of an
// earlier tap's wait cannot cut a newer play short.
struct HabitsPlay {
  std::optional<platform::Date> startedAt;
  long long ping = 0;
  bool operator==(const HabitsPlay &) const = default;
};

QCoro::Task<> playHabits(platform::CancellationToken token, ui::State<HabitsPlay> play, long long ping) {
  play.set(HabitsPlay{platform::Date::now(), ping});
  co_await ui::sleepFor(VTTabGlyph::habitsPlaySeconds, token);
  // Finished or cancelled by a newer tap: only this tap's play ends here.
  if (play->ping == ping) play.set(HabitsPlay{std::nullopt, ping});
}

QCoro::Task<> noPlay(platform::CancellationToken) { co_return; }

struct VTGlyphPop {
  double scale = 1;
};

ui::View habitsGlyph(const VTTabGlyph &glyph, std::optional<platform::Date> startedAt) {
  const double size = glyph.size;
  const bool selected = glyph.isSelected;
  if (!VTTabGlyph::sheetFrame(VTTabGlyphKind::habits, 0)) {
    return ui::Image::system(QStringLiteral("leaf.fill"))
        .font(ui::Font::system(0.86 * size))
        .foregroundStyle(VTTabGlyph::symbolStyle(selected));
  }
  return ui::TimelineView(
      ui::TimelineSchedule::animation(0.025, !startedAt), [startedAt, size, selected](const ui::TimelineContext &t) {
        const QImage frame = *VTTabGlyph::sheetFrame(VTTabGlyphKind::habits, VTTabGlyph::playFrame(startedAt, t.date));
        const auto mask = [&] {
          return ui::Image::fromQImage(frame, 1)
              .resizable()
              .interpolation(ui::ImageInterpolation::high)
              .scaledToFit()
              .frame(size, size);
        };
        const ui::ShapeStyle green = ui::LinearGradient(evenGradient(VTTabGlyph::selectedPalette()),
                                                        gradientStart, gradientEnd);
        return ui::ZStack({
                   ui::Rectangle().fill(VTTabGlyph::unselectedInk()).frame(size, size).mask(mask()),
                   ui::Rectangle().fill(green).frame(size, size).mask(mask()).opacity(selected ? 1 : 0),
               })
            .animation(ui::Animation::easeInOut(VTTabGlyph::selectionSeconds), selected);
      });
}

}  // namespace tab_glyph_detail

std::vector<ui::Color> VTGlyphCanvas::shadingColors(const std::vector<ui::Color> &tint, bool shaded) {
  if (shaded && tint.size() == 1) return {tint[0], tint[0].opacity(0.55)};
  return tint;
}

ui::ShapeStyle VTGlyphCanvas::shading(const std::vector<ui::Color> &colors, const QRectF &square) {
  if (colors.empty()) return ui::Color::clear();
  if (colors.size() == 1) return colors[0];
  return ui::ShapeStyle::linear(evenGradient(colors), tab_glyph_detail::gradientStart.in(square),
                                tab_glyph_detail::gradientEnd.in(square));
}

void VTGlyphCanvas::render(ui::GraphicsContext &g, QSizeF size, const VTGlyphDrawing &drawing,
                           const std::vector<ui::Color> &tint, bool shaded) {
  const double s = std::min(size.width(), size.height());
  const QRectF square((size.width() - s) / 2, (size.height() - s) / 2, s, s);
  const QTransform toSquare(s, 0, 0, s, square.x(), square.y());
  const std::vector<ui::Color> colors = shadingColors(tint, shaded);
  const ui::ShapeStyle strokeShading = shading(colors, square);
  ui::ShapeStyle fillShading = strokeShading;
  if (drawing.fillOpacity < 1) {
    std::vector<ui::Color> faded;
    for (const ui::Color &c : colors) faded.push_back(c.opacity(drawing.fillOpacity));
    fillShading = shading(faded, square);
  }

  ui::Path fill;
  if (drawing.knockout) fill.addRoundedRect(QRectF(0.02, 0.02, 0.96, 0.96), 0.3);
  for (const ui::Path &p : drawing.fills) fill.addPath(p);
  if (!fill.isEmpty()) g.fill(fill.transformed(toSquare), fillShading, ui::FillStyle{.evenOdd = true});

  const ui::StrokeStyle line{.lineWidth = s * drawing.lineWidth,
                             .cap = ui::LineCap::round,
                             .join = ui::LineJoin::round,
                             .miterLimit = 10};
  for (const ui::Path &p : drawing.strokes) g.stroke(p.transformed(toSquare), strokeShading, line);
}

ui::View VTGlyphCanvas::body() const {
  return ui::Canvas([d = drawing, t = tint, s = shaded](ui::GraphicsContext &g, QSizeF size) {
    render(g, size, d, t, s);
  });
}

const ui::Color &VTTabGlyph::unselectedInk() {
  static const ui::Color c = colorFromHex(u"241C12").opacity(0.45);
  return c;
}

const std::vector<ui::Color> &VTTabGlyph::selectedPalette() {
  static const std::vector<ui::Color> colors{colorFromHex(u"6BA04B"), colorFromHex(u"3D6C44"),
                                             colorFromHex(u"194333")};
  return colors;
}

std::vector<ui::Color> VTTabGlyph::tintColors(bool isSelected) {
  if (isSelected) return selectedPalette();
  return {unselectedInk()};
}

ui::ShapeStyle VTTabGlyph::symbolStyle(bool isSelected) {
  if (!isSelected) return unselectedInk();
  return ui::LinearGradient(evenGradient(selectedPalette()), tab_glyph_detail::gradientStart,
                            tab_glyph_detail::gradientEnd);
}

const VTGlyphDrawing &VTTabGlyph::recordDrawing() {
  static const VTGlyphDrawing d{
      .fills = {ui::Path::ellipse(QRectF(0.0825, 0.0825, 0.835, 0.835)),
                ui::Path::ellipse(QRectF(0.2853, 0.2853, 0.4294, 0.4294))},
      .strokes = {},
      .lineWidth = 0.075};
  return d;
}

VTGlyphDrawing VTTabGlyph::drawing(VTTabGlyphKind kind) {
  switch (kind) {
    case VTTabGlyphKind::record: return recordDrawing();
    case VTTabGlyphKind::friends:
      return {.strokes = {ui::Path::ellipse(QRectF(0.05, 0.22, 0.56, 0.56)),
                          ui::Path::ellipse(QRectF(0.39, 0.22, 0.56, 0.56))},
              .lineWidth = 0.07};
    case VTTabGlyphKind::account: {
      ui::Path shoulders;
      shoulders.move({0.12, 0.88});
      shoulders.addQuadCurve({0.88, 0.88}, {0.5, 0.48});
      return {.fills = {ui::Path::ellipse(QRectF(0.32, 0.09, 0.36, 0.36))}, .strokes = {shoulders}, .lineWidth = 0.07};
    }
    case VTTabGlyphKind::habits: break;
  }
  return {};
}

std::optional<QImage> VTTabGlyph::sheetFrame(VTTabGlyphKind kind, int index) {
  const auto &sheets = tab_glyph_detail::sheetFrames();
  const auto it = sheets.find(kind);
  if (it == sheets.end()) return std::nullopt;
  return it->second[std::clamp(index, 0, int(it->second.size()) - 1)];
}

int VTTabGlyph::playFrame(std::optional<platform::Date> playStartedAt, platform::Date date) {
  if (!playStartedAt) return 0;
  const double t = date.timeIntervalSince(*playStartedAt);
  if (!(t > 0)) return 0;
  // The nudge keeps a frame boundary (0.025 s) from truncating to the frame before it.
  const double f = std::trunc(t / habitsPlaySeconds * habitsFrameCount + 1e-9);
  return f < habitsFrameCount ? int(f) : 0;
}

ui::View VTTabGlyph::body(ui::Context &ctx) const {
  using namespace tab_glyph_detail;
  const ui::State<HabitsPlay> play = ctx.state(HabitsPlay{});
  const bool plays = kind == VTTabGlyphKind::habits && pingCount > 0;

  ui::View content = kind == VTTabGlyphKind::habits
                         ? habitsGlyph(*this, play->startedAt)
                         : ui::View(VTGlyphCanvas(drawing(kind), tintColors(isSelected), false)
                                        .animation(ui::Animation::easeInOut(selectionSeconds), isSelected));
  content = content.frame(size, size);
  const ui::View popped = ui::KeyframeAnimator<VTGlyphPop>(
      VTGlyphPop{}, ui::AnyHashable(pingCount), [content](const VTGlyphPop &p) { return content.scaleEffect(p.scale); },
      {{&VTGlyphPop::scale,
        {ui::Keyframe::move(1.0), ui::Keyframe::spring(1.12, 0.15, ui::Animation::springDuration(0.5, 0.15)),
         ui::Keyframe::spring(1.0, 0.42, ui::Animation::springDuration(0.5, 0.3))}}});
  // Runs on appearing and on every tap; only a tapped habits glyph plays.
  const ui::View triggered = plays ? popped.task(ui::AnyHashable(pingCount), &playHabits, play, pingCount)
                                   : popped.task(ui::AnyHashable(pingCount), &noPlay);
  return triggered.accessibilityHidden(true);
}

}  // namespace vantry
