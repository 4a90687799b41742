/*
 * Builds the page for one habit, looked up by id in the bound list each time the body runs. The
 * moon and the headline percentage are drawn from the habit's own fraction, while the toggles and
 * the slider work on page state that is filled from that fraction when the content appears. A
 * change to a control is turned into a new fraction from 0 to 1 and handed to the callback with
 * the habit's id; nothing here writes to the list directly.
 */
#include "PaperHabitDetailPage.h"

#include <QCoreApplication>

#include "Art/SceneKit/PaperPalette.h"

#include "Kit/ColorHex.h"
#include "Kit/VTHapticButtonStyle.h"

#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

#include <cmath>

namespace vantry {

// The outline runs down the right rim from top to bottom, then returns to the top along a curve
// that forms the inner edge of the lit part. The two early returns cover the ends: an empty path
// fills nothing, and the full disc is a true ellipse because the returning curve does not follow
// the left rim.
ui::Path moonPhasePath(double x, double y, double r, double fraction) {
  ui::Path path;
  if (fraction <= 0.01) return path;
  if (fraction >= 0.99) return ui::Path::ellipse({x - r, y - r, 2 * r, 2 * r});
  path.move({x, y - r});
  path.addArc({x, y}, r, ui::Angle::degrees(-90), ui::Angle::degrees(90), false);
  // The control point's offset sets the phase, and the curve itself reaches half as far. At 0.5
  // the offset is 0, so the edge is a straight line and the right half is lit. At 0.75 the control
  // point lies 0.665 r left of centre and the edge bulges about 0.33 r to the left; at 0.25 it
  // bulges as far to the right, leaving a crescent.
  path.addQuadCurve({x, y - r}, {x - 1.33 * r * (2 * fraction - 1), y});
  path.closeSubpath();
  return path;
}

namespace paper_detail_page_detail {

ui::Font rounded(double size, ui::Font::Weight weight) {
  return ui::Font::system(size, weight, ui::Font::Design::rounded);
}

// The page's words, for the translation tables.
QString tr(const char *text) { return QCoreApplication::translate("PaperHabitDetailPage", text); }

// A NaN or infinite fraction reads as 0, since converting such a value to an integer is undefined.
// 0.474 gives 47.
qint64 percent(double f) { return std::isfinite(f) ? qint64(std::round(f * 100)) : 0; }

QString description(PaperHabit::Kind kind) {
  switch (kind) {
    case PaperHabit::Kind::simple: return tr("Kept once a day — done or not.");
    case PaperHabit::Kind::sleep:
      return tr("The night has two ends. Bed on time is half; wake on time is the other half.");
    case PaperHabit::Kind::filter: return tr("The share of today the filter has held.");
  }
  return {};
}

// Handles to the page's state, passed together so that callbacks can copy them and still read the
// current values later.
struct Controls {
  ui::State<bool> bed;
  ui::State<bool> wake;
  ui::State<double> level;
};

// Picks the control by kind. The callback is copied into each handler because the handlers run
// after this function has returned, and it is tested before each call because calling an empty
// std::function throws.
ui::View kindControl(const PaperHabit &habit, const Controls &c, const std::function<void(qint64, double)> &apply) {
  const qint64 id = habit.id;
  switch (habit.kind) {
    case PaperHabit::Kind::simple: {
      // The 0.999 margin lets a fraction a rounding error short of 1 count as done. The flag fixes
      // the label, the colours and what the next tap sends: 0 when done, otherwise 1.
      const bool done = habit.fraction >= 0.999;
      return ui::Button([apply, id, done] { if (apply) apply(id, done ? 0 : 1); },
                        ui::Text(done ? tr("Mark not done") : tr("Mark done"))
                            .font(rounded(14, ui::Font::Weight::semibold))
                            .foregroundColor(done ? PaperPalette::ink() : PaperPalette::paperLight())
                            .padding(ui::Edges::horizontal(), 26)
                            .padding(ui::Edges::vertical(), 11)
                            .background(ui::Capsule(ui::RoundedCornerStyle::continuous)
                                            .fill(done ? PaperPalette::paleParchment() : habit.tint.opacity(0.9))))
          .buttonStyle(VTHapticButtonStyle::plainTap());
    }
    case PaperHabit::Kind::sleep: {
      // Both toggles are read afresh when either one changes, so the result doesn't depend on
      // which moved. Bed on with wake off gives 0.5, both on give 1, and neither gives 0.
      const auto halves = [apply, id, c] {
        if (apply) apply(id, 0.5 * (c.bed.get() ? 1 : 0) + 0.5 * (c.wake.get() ? 1 : 0));
      };
      return ui::VStack(ui::HorizontalAlignment::center(), 10.0,
                        {ui::Toggle(tr("Bed on time"), c.bed.binding()),
                         ui::Toggle(tr("Wake on time"), c.wake.binding())})
          .font(rounded(14, ui::Font::Weight::medium))
          .foregroundColor(PaperPalette::ink().opacity(0.85))
          .tint(habit.tint)
          .onChange(c.bed.get(), [halves](bool, bool) { halves(); })
          .onChange(c.wake.get(), [halves](bool, bool) { halves(); });
    }
    case PaperHabit::Kind::filter: {
      // The caption under the slider reads the slider's own state, so it follows the thumb,
      // whereas the headline percentage above follows the habit in the list.
      const ui::State<double> level = c.level;
      return ui::VStack(ui::HorizontalAlignment::center(), 6.0,
                        {ui::Slider(level.binding(), 0, 1).tint(habit.tint),
                         ui::Text(tr("%1% of today").arg(percent(level.get())))
                             .font(rounded(12, ui::Font::Weight::regular))
                             .foregroundColor(PaperPalette::mutedInk())})
          .onChange(level.get(), [apply, id](double, double now) { if (apply) apply(id, now); });
    }
  }
  return {};
}

}  // namespace paper_detail_page_detail

ui::View PaperHabitDetailPage::body(ui::Context &ctx) const {
  using namespace paper_detail_page_detail;
  // The state is requested before the lookup, so the same three calls are made in the same order
  // whether or not the habit is found.
  const Controls c{ctx.state(false), ctx.state(false), ctx.state(0.0)};
  const std::vector<PaperHabit> list = habits.get();
  const auto it = std::find_if(list.begin(), list.end(), [this](const PaperHabit &h) { return h.id == habitID; });
  ui::View content;
  QString title;
  // With no habit of this id the content and the title stay empty, and the page shows just its
  // backdrop.
  if (it != list.end()) {
    const PaperHabit habit = *it;
    title = habit.name;
    // The drawing keeps its own copy of the habit because it may run after the body has returned.
    // A radius of 44 in a 100 point frame leaves 6 points on each side, enough for the outline's
    // outer half of 0.7.
    const ui::View icon = ui::Canvas([habit](ui::GraphicsContext &g, QSizeF s) {
      const double cx = s.width() / 2, cy = s.height() / 2;
      g.stroke(ui::Path::ellipse({cx - 44, cy - 44, 88, 88}), PaperPalette::ink().opacity(0.35), 1.4);
      g.fill(moonPhasePath(cx, cy, 44, habit.fraction), habit.tint.opacity(0.8));
    });
    content = ui::VStack(ui::HorizontalAlignment::center(), 20.0,
                         {icon.frame(100, 100).padding(ui::Edge::top, 24),
                          ui::Text(tr("%1% today").arg(percent(habit.fraction)))
                              .font(rounded(16, ui::Font::Weight::semibold))
                              .foregroundColor(PaperPalette::ink().opacity(0.85)),
                          ui::Text(description(habit.kind))
                              .font(rounded(12, ui::Font::Weight::regular))
                              .foregroundColor(PaperPalette::mutedInk())
                              .multilineTextAlignment(ui::TextAlignment::center)
                              .padding(ui::Edges::horizontal(), 36),
                          kindControl(habit, c, apply).padding(ui::Edges::horizontal(), 32).padding(ui::Edge::top, 6),
                          ui::Spacer(),
                          ui::Text(QString::fromUtf8("Prototype — the real page shows history, streaks, and verification."))
                              .font(rounded(10, ui::Font::Weight::regular))
                              .foregroundColor(PaperPalette::faintInk())
                              .padding(ui::Edge::bottom, 18)})
                  .onAppear([c, f = habit.fraction] {
                    // Fills the controls from the fraction the habit has on appearing: 1 turns
                    // both toggles on, 0 leaves both off, and the slider takes the value as it is.
                    // All three are set whatever the kind, though at most two of them are shown.
                    c.bed.set(f >= 0.5);
                    c.wake.set(f >= 0.999);
                    c.level.set(f);
                  });
  }
  // The content is stretched to the full width and height so that its spacer can push the last
  // line to the bottom, while the backdrop alone reaches past the safe area.
  return ui::ZStack({ui::View(PaperPalette::backdrop()).ignoresSafeArea(), content.frameMaxWidth().frameMaxHeight()})
      .navigationTitle(title);
}

}  // namespace vantry
