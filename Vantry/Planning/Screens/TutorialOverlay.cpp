/*
 * Draws the tutorial's current step in one of two places: over the window, with dimming, tap
 * blockers, a ring and a card, or over a single page, with the card alone. Both paths ask
 * currentStepOn whether the step is theirs, then build the card with placedCard and wrap the
 * result in layerOf. The shared controller holds the running step, and taps, keys and buttons act
 * on it through next() and finish(). The card measures itself and writes its height to a state,
 * from which captionOffset places it on the following pass. The geometry sits in static functions
 * that depend only on their arguments.
 */
#include "TutorialOverlay.h"

#include "Planning/TutorialController.h"

#include "Kit/ColorHex.h"

#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Color.h"
#include "platform/ui/GeometryReader.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/Transition.h"

#include <algorithm>

namespace vantry {
namespace tutorial_overlay_detail {

using Advance = TutorialStep::Advance;

ui::Color green() { return colorFromHex(u"3D6C44"); }
ui::Color ink() { return colorFromHex(u"000000"); }

// Places a view of the rectangle's size at its origin in a top-leading stack.
ui::View placed(ui::View view, const QRectF &rect) {
  return view.frame(rect.width(), rect.height())
      .padding(ui::EdgeInsets(rect.top(), rect.left(), 0, 0));
}

// Shared by the blockers, the card and the keyboard. The step is looked up at the moment of the
// tap, and a step of another kind ignores it: while a step waits for its control, a click on the
// dimmed area is swallowed but does not move on.
void advanceOnTap() {
  TutorialController &tutorial = TutorialController::shared();
  const std::optional<TutorialStep> step = tutorial.currentStep();
  if (step && step->advance == Advance::tapAnywhere) tutorial.next();
}

// The even-odd rule makes the hole: a point inside both the full rectangle and the rounded one is
// enclosed twice and stays unfilled. Without a spot the whole area is dimmed. The shape takes no
// hits, since blocking clicks is the job of blockerRects.
ui::View dimming(QSizeF size, const std::optional<QRectF> &spot, double corner) {
  ui::Path path;
  path.addRect(QRectF(QPointF(0, 0), size));
  if (spot) path.addRoundedRect(*spot, corner);
  return ui::PathShape(path)
      .fill(ui::Color::black().opacity(0.62), ui::FillStyle{.evenOdd = true})
      .frame(size.width(), size.height())
      .allowsHitTesting(false);
}

// The pulse flag flips from false to true once, when the layer appears. The repeating, reversing
// animation tied to it then swings the shadow between 6 and 14 and the opacity between 0.75 and 1.
// The ring takes no hits, so clicks reach the control under it.
ui::View ring(const QRectF &spot, double corner, bool pulse) {
  const ui::View outline = ui::RoundedRectangle(corner)
                               .strokeBorder(green(), 3)
                               .shadow(green().opacity(0.55), pulse ? 14 : 6, 0, 0)
                               .opacity(pulse ? 1 : 0.75)
                               .animation(ui::Animation::easeInOut(1.1).repeatForever(true), pulse)
                               .allowsHitTesting(false);
  return placed(outline, spot);
}

// The trailing slot depends on how the step ends. A tap-anywhere step gets a focusable text, a
// step whose target has no spotlight gets a Continue button, and the others get nothing because
// the user has to act elsewhere. The index counts from zero, so index 0 of 5 steps reads "1 of 5".
ui::View footer(const TutorialStep &step, bool hasSpotlight, int index, int count) {
  const ui::Font small = ui::Font::footnote().weight(ui::Font::Weight::semibold);
  ui::View trailing = ui::EmptyView();
  if (step.advance == Advance::tapAnywhere) {
    // The keyboard's click anywhere: Tab reaches it beside Skip, Space or Return moves on.
    const std::function<bool()> next = [] {
      // Goes through the check in advanceOnTap, so a key press that arrives when another kind of
      // step is current does not skip it.
      advanceOnTap();
      return true;
    };
    trailing = ui::Text(QStringLiteral("Click anywhere"))
                   .font(small)
                   .foregroundStyle(green())
                   .focusable(true)
                   .onKeyPress(Qt::Key_Space, next)
                   .onKeyPress(Qt::Key_Return, next)
                   .accessibilityAddTraits(ui::AccessibilityTrait::button)
                   .accessibilityAction(QStringLiteral("Next"), [next] { next(); })
                   .accessibilityIdentifier(QStringLiteral("tutorial-next"));
  } else if (step.advance == Advance::tapTarget && !hasSpotlight) {
    // Calls next() directly, because advanceOnTap ignores steps that wait for a target. Without
    // this button, a step whose control is not on screen could only be left by Skip or Escape.
    trailing = ui::Button([] { TutorialController::shared().next(); },
                          ui::Text(QStringLiteral("Continue")).font(small).foregroundStyle(green()))
                   .buttonStyle(ui::PlainButtonStyle())
                   .accessibilityIdentifier(QStringLiteral("tutorial-continue"));
  }
  return ui::HStack(
      ui::VerticalAlignment::center(), 12.0,
      {ui::Button([] { TutorialController::shared().finish(); },
                  ui::Text(QStringLiteral("Skip")).font(small).foregroundStyle(ink().opacity(0.55)))
           .buttonStyle(ui::PlainButtonStyle())
           .accessibilityIdentifier(QStringLiteral("tutorial-skip")),
       ui::Text(QString::asprintf("%lld", static_cast<long long>(index + 1)) + QStringLiteral(" of ") +
                QString::asprintf("%lld", static_cast<long long>(count)))
           .font(ui::Font::footnote())
           .foregroundStyle(ink().opacity(0.5))
           .accessibilityIdentifier(QStringLiteral("tutorial-counter")),
       ui::Spacer(), trailing});
}

ui::View captionCard(const TutorialStep &step, bool hasSpotlight, int index, int count, ui::State<double> height) {
  const ui::RoundedRectangle shape(22);
  // Sits behind the padded card and so takes its size, inner padding included. The final true also
  // reports the height once at the start; without it the card would be placed by the initial guess
  // until its height changed.
  const ui::View measure = ui::GeometryReader([height](const ui::GeometryProxy &g) {
    const double h = g.size().height();
    return ui::View(ui::Color::clear()).onChange(h, [height](double, double now) { height = now; }, true);
  });
  return ui::VStack(ui::HorizontalAlignment::leading(), 12.0,
                    {ui::Text(step.caption())
                         .font(ui::Font::body().weight(ui::Font::Weight::medium))
                         .foregroundStyle(ink())
                         .fixedSize(false, true)
                         .frame(ui::FrameLimits{.maxWidth = ui::infinity, .alignment = ui::Alignment::leading()})
                         .accessibilityIdentifier(QStringLiteral("tutorial-caption")),
                     footer(step, hasSpotlight, index, count)})
      .padding(18)
      .background(shape.fill(colorFromHex(u"C9C6BC")).shadow(ui::Color::black().opacity(0.2), 14, 6, 6))
      .background(measure)
      .contentShape(shape)
      .onTapGesture(&advanceOnTap)
      .accessibilityIdentifier(QStringLiteral("tutorial-card"))
      .frame(ui::FrameLimits{.maxWidth = 460})
      .padding(ui::Edges::horizontal(), 20)
      .frame(ui::FrameLimits{.maxWidth = ui::infinity});
}

// The current step when its page draws it (one that leaves the page usable)
// or, for the window, when the window does (every other).
std::optional<TutorialStep> currentStepOn(const TutorialController &tutorial, bool page) {
  const std::optional<TutorialStep> step = tutorial.isRunning() ? tutorial.currentStep() : std::nullopt;
  // Gives each step to exactly one layer. An act-on-page step compares true with page, so only the
  // page gets it; for a tap-target step the comparison is false, so only the window does.
  return step && (step->advance == Advance::actOnPage) == page ? step : std::nullopt;
}

// The step's layers filling the given size; Escape closes the bubble as Skip
// does, the way a desktop's popovers close.
// A step that dims the window is read alone, as a dialog is: what it covers
// takes no clicks, no keys and is not on screen. One waiting for a click on
// its control leaves that control open: the spotlight is read and reached too.
ui::View layerOf(ui::Views layers, QSizeF size, const std::optional<QRectF> &spot, bool covers,
                 std::optional<QRectF> opening = std::nullopt) {
  const ui::View stack = ui::onExitCommand(ui::ZStack(ui::Alignment::topLeading(), std::move(layers)),
                                           [] { TutorialController::shared().finish(); });
  // The top-leading frame keeps the layers' origin at the overlay's corner, which placed() and the
  // caption's top padding count from. The first two animations follow the step index and the spot,
  // so a new step or a moved anchor glides instead of jumping.
  return stack.frame(size.width(), size.height(), ui::Alignment::topLeading())
      .accessibilityAddTraits(covers ? ui::AccessibilityTrait::isModal : ui::AccessibilityTrait::none)
      .accessibilityOpening(opening)
      .animation(ui::Animation::easeOut(0.28), TutorialController::shared().index())
      .animation(ui::Animation::easeOut(0.22), spot)
      .transition(ui::Transition::fade())
      .accessibilityIdentifier(QStringLiteral("tutorial-overlay"));
}

ui::View placedCard(const TutorialStep &step, const std::optional<QRectF> &spot, double height,
                    ui::State<double> captionHeight) {
  const TutorialController &tutorial = TutorialController::shared();
  // Until the card has been measured, the height is kInitialCaptionHeight; the measured value then
  // corrects the offset.
  const double offset = TutorialOverlay::captionOffset(step, spot, *captionHeight, height);
  return captionCard(step, spot.has_value(), tutorial.index(), int(tutorial.steps().size()), captionHeight)
      .padding(ui::Edge::top, offset);
}

ui::View stepLayer(const ui::GeometryProxy &g, ui::State<double> captionHeight, ui::State<bool> pulse) {
  TutorialController &tutorial = TutorialController::shared();
  const std::optional<TutorialStep> step = currentStepOn(tutorial, false);
  if (!step) return ui::EmptyView();
  const QSizeF size = g.size();
  // Anchor frames and this frame are both taken as global, so subtracting this origin gives
  // overlay coordinates.
  const QRectF own = g.frame(ui::CoordinateSpace::global());
  const std::optional<QRectF> spot =
      TutorialOverlay::spotlightRect(*step, tutorial.currentAnchorFrame(), own.topLeft(), size);
  // Order matters, as later layers lie on top: the card comes last so that its buttons stay above
  // the blockers.
  ui::Views layers;
  layers.push_back(dimming(size, spot, step->corner));
  for (const QRectF &rect : TutorialOverlay::blockerRects(*step, spot, size)) {
    // A clear fill draws nothing, so the content shape is what makes the whole rectangle take
    // clicks.
    layers.push_back(placed(ui::Rectangle().fill(ui::Color::clear()).contentShape(ui::Rectangle()).onTapGesture(
                                &advanceOnTap),
                            rect));
  }
  if (spot) layers.push_back(ring(*spot, step->corner, *pulse));
  layers.push_back(placedCard(*step, spot, size.height(), captionHeight));
  // Only a step waiting for a click on a visible control leaves an opening; any other window step
  // is closed throughout.
  const bool opens = spot && step->advance == Advance::tapTarget;
  return layerOf(std::move(layers), size, spot, true, opens ? spot : std::nullopt).onAppear([pulse] { pulse = true; });
}

// The page's own layer: the card of a step that leaves the page usable, low
// over the page, with nothing that dims or blocks.
ui::View pageStepLayer(const ui::GeometryProxy &g, ui::State<double> captionHeight) {
  const std::optional<TutorialStep> step = currentStepOn(TutorialController::shared(), true);
  if (!step) return ui::EmptyView();
  return layerOf({placedCard(*step, std::nullopt, g.size().height(), captionHeight)}, g.size(), std::nullopt, false);
}

// Wraps a page and observes the controller, so the margin and the card come and go with the step.
// Its caption height is a state of its own, separate from the window overlay's.
struct PageLayer : ui::Component<PageLayer> {
  ui::View page;
  ui::View body(ui::Context &ctx) const {
    TutorialController &tutorial = ctx.observe(TutorialController::shared());
    const ui::State<double> captionHeight = ctx.state(TutorialOverlay::kInitialCaptionHeight);
    const bool shows = currentStepOn(tutorial, true).has_value();
    // The scroll views end where the card begins when scrolled to their end.
    const double room = shows ? TutorialOverlay::kActOnPageLift + *captionHeight : 0;
    return page.contentMargins(ui::EdgeInsets(0, 0, room, 0))
        .overlay(ui::GeometryReader([captionHeight](const ui::GeometryProxy &g) {
          return pageStepLayer(g, captionHeight);
        }))
        .animation(ui::Animation::easeOut(0.3), shows);
  }
};

}  // namespace tutorial_overlay_detail

std::optional<QRectF> TutorialOverlay::spotlightRect(const TutorialStep &step, std::optional<QRectF> anchorFrame,
                                                     QPointF overlayOrigin, QSizeF size) {
  if (!anchorFrame) return std::nullopt;
  // Moves the frame into overlay coordinates, then grows it on all four sides. An 80 by 40 frame
  // at (120, 200), with origin (20, 50) and inset 6, becomes 92 by 52 at (94, 144).
  const QRectF spot =
      anchorFrame->translated(-overlayOrigin).adjusted(-step.inset, -step.inset, step.inset, step.inset);
  // Written as negated comparisons so that a NaN size is turned away along with an empty one.
  if (!(spot.width() > 0) || !(spot.height() > 0)) return std::nullopt;
  // A spot partly outside the overlay is kept whole, not clipped; blockerRects and captionOffset
  // allow for that.
  if (!spot.intersects(QRectF(QPointF(0, 0), size))) return std::nullopt;
  return spot;
}

std::vector<QRectF> TutorialOverlay::blockerRects(const TutorialStep &step, std::optional<QRectF> spotlight,
                                                  QSizeF size) {
  using Advance = TutorialStep::Advance;
  const double w = size.width();
  const double h = size.height();
  if (step.advance == Advance::actOnPage) return {};
  if (step.advance == Advance::tapAnywhere || !spotlight) return {QRectF(0, 0, w, h)};
  const QRectF &s = *spotlight;
  // Four strips around the spot that do not overlap: above and below at full width, left and right
  // at the spot's height. In a 400 by 800 overlay, the spot from (94, 144) to (186, 196) leaves
  // strips 144 and 604 high, and 94 and 214 wide. The zero floors cover a spot that runs past an
  // edge.
  return {QRectF(0, 0, w, std::max(s.top(), 0.0)), QRectF(0, s.bottom(), w, std::max(h - s.bottom(), 0.0)),
          QRectF(0, s.top(), std::max(s.left(), 0.0), s.height()),
          QRectF(s.right(), s.top(), std::max(w - s.right(), 0.0), s.height())};
}

double TutorialOverlay::captionOffset(const TutorialStep &step, std::optional<QRectF> spotlight, double captionHeight,
                                      double height) {
  const double h = captionHeight;
  if (step.advance == TutorialStep::Advance::actOnPage) return std::max(height - h - kActOnPageLift, kEdgeMargin);
  if (!spotlight) return std::max((height - h) * 0.5, kEdgeMargin);
  const double below = spotlight->bottom() + 18;
  // Below the spot is preferred, above it is the fallback. With height 800 and a card of 132, a
  // spot ending at 196 gives 214, as 346 is within 740. A spot from 640 to 690 would need 840, so
  // the card goes to 640 - 18 - 132 = 490.
  const double candidate = below + h <= height - kEdgeMargin ? below : spotlight->top() - 18 - h;
  // Keeps the card inside both margins. In an overlay too short for that, such as 240 with a card
  // of 132, the upper limit of 48 is raised to 60, so the top margin wins.
  return std::min(std::max(candidate, kEdgeMargin), std::max(height - h - kEdgeMargin, kEdgeMargin));
}

ui::View TutorialOverlay::onPage(ui::View page) {
  // The empty braces initialise the component base, which comes before the page in aggregate
  // order.
  return tutorial_overlay_detail::PageLayer{{}, std::move(page)};
}

ui::View TutorialOverlay::body(ui::Context &ctx) const {
  // Observing the controller redraws the overlay as steps change. Both states live here and not in
  // a step's layer, so the last measured height carries over to the next step.
  TutorialController &tutorial = ctx.observe(TutorialController::shared());
  const ui::State<double> captionHeight = ctx.state(kInitialCaptionHeight);
  const ui::State<bool> pulse = ctx.state(false);
  return ui::GeometryReader([captionHeight, pulse](const ui::GeometryProxy &g) {
           return tutorial_overlay_detail::stepLayer(g, captionHeight, pulse);
         })
      .ignoresSafeArea()
      .animation(ui::Animation::easeOut(0.3), tutorial.isRunning());
}

}  // namespace vantry
