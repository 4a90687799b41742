/*
 * Lays the current celebration over the window, or nothing when the center holds none. The overlay
 * reads the center and turns its value into a card with confetti behind it; a tap goes back to the
 * center, whose change then takes the card away. The confetti keeps only its start time and works
 * out each piece's place from the time elapsed, so no positions are stored between frames.
 */
#include "HabitCelebrationOverlay.h"

#include "Habits/HabitCelebrationCard.h"
#include "Habits/HabitCelebrationCenter.h"

#include "Art/ClayHabitIcon.h"
#include "Art/HabitObjectKindColor.h"
#include "Kit/ColorHex.h"

#include "platform/ui/Animation.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/TimelineView.h"
#include "platform/ui/Transition.h"

namespace vantry {
namespace celebration_overlay_detail {

constexpr double kCorner = 24;

// The celebration's id is the identity of this whole stack. A second celebration that follows
// directly therefore counts as a new view, with its own transition and its own confetti clock, and
// does not continue the old one. The confetti takes no hits, and the rectangular content shape
// makes the empty space around the card accept the tap as well.
ui::View celebrationContent(const HabitCelebration &c) {
  return ui::ZStack({ConfettiFall(c.seed).allowsHitTesting(false),
                     HabitCelebrationCardView{{}, c}.transition(ui::Transition::asymmetric(
                         ui::Transition::fade().combined(ui::Transition::scaled(0.7)), ui::Transition::fade()))})
      .id(ui::AnyHashable(c.id.toString()))
      .contentShape(ui::AnyShape(ui::Rectangle()))
      .onTapGesture([] { HabitCelebrationCenter::shared().dismiss(); })
      .transition(ui::Transition::fade());
}

}  // namespace celebration_overlay_detail

ui::View HabitCelebrationOverlay::body(ui::Context &ctx) const {
  HabitCelebrationCenter &center = ctx.observe(HabitCelebrationCenter::shared());
  const std::optional<HabitCelebration> current = center.current.get();
  // The spring is tied to this id, so it runs when a card arrives, leaves or gives way to another,
  // and not when the body is rebuilt for the same card.
  const QString currentId = current ? current->id.toString() : QString();
  return ui::ZStack({ui::when(current.has_value(),
                              [&current] { return celebration_overlay_detail::celebrationContent(*current); })})
      .animation(ui::Animation::spring(0.42, 0.68), currentId)
      .ignoresSafeArea()
      // With no card every click reaches the app below.
      .allowsHitTesting(current.has_value());
}

ui::View HabitCelebrationCardView::body() const {
  namespace d = celebration_overlay_detail;
  // Without a streak text the last line is left out altogether, so the card gets shorter and keeps
  // no blank row.
  const std::optional<QString> streak = HabitCelebrationCard::streakText(celebration.streak);
  // One shape serves both the fill and the outline, which keeps their corners in step.
  const ui::RoundedRectangle shape(d::kCorner);
  return ui::VStack(
             ui::HorizontalAlignment::center(), 10.0,
             {ClayHabitIcon{{}, celebration.kind, 1.0, std::nullopt, habitObjectKindColor(celebration.kind), false}
                  .frame(104, 104),
              ui::Text(celebration.habitName)
                  .font(ui::Font::headline())
                  .foregroundColor(colorFromHex(u"241C12"))
                  .multilineTextAlignment(ui::TextAlignment::center),
              ui::Text(HabitCelebrationCard::checkedOffText())
                  .font(ui::Font::subheadline().weight(ui::Font::Weight::semibold))
                  .foregroundColor(colorFromHex(u"5B674B")),
              ui::when(streak.has_value(), [&streak] {
                return ui::Text(*streak).font(ui::Font::caption()).foregroundColor(colorFromHex(u"3C3C43").opacity(0.6));
              })})
      .padding(ui::Edges::horizontal(), 28)
      .padding(ui::Edges::vertical(), 22)
      .frameMaxWidth(280)
      .background(shape.fill(colorFromHex(u"D6CFB8")).shadow(ui::Color::black().opacity(0.18), 22, 0, 10))
      .overlay(shape.stroke(colorFromHex(u"3C3C43").opacity(0.18), 1))
      .accessibilityElement(ui::AccessibilityChildren::combine)
      .accessibilityLabel(HabitCelebrationCard::accessibilityLabel(celebration));
}

// The timeline calls the builder again for each animation tick, and the canvas draws all pieces
// afresh for that moment. The closures own a copy of the pieces, since they run after this
// function has returned.
ui::View ConfettiFall::body(ui::Context &ctx) const {
  const ui::State<platform::Date> start = ctx.state(platform::Date::now());
  const std::vector<ConfettiPiece> shower = pieces;
  return ui::TimelineView(
             ui::TimelineSchedule::animation(),
             [shower, start](const ui::TimelineContext &timeline) {
               const double t = timeline.date.timeIntervalSince(*start);
               return ui::View(ui::Canvas([shower, t](ui::GraphicsContext &g, QSizeF size) {
                 for (const ConfettiPiece &p : shower) {
                   const auto frame = p.frameAt(t, size.width(), size.height());
                   // A piece without a frame at this time is skipped, and the others are still
                   // drawn.
                   if (!frame) continue;
                   ui::GraphicsContext piece = g;  // nothing carries over between pieces
                   piece.opacity = frame->opacity;
                   // The move comes before the turn, so a piece spins about its own centre. In the
                   // other order it would swing around the canvas origin.
                   piece.translateBy(frame->x, frame->y);
                   piece.rotate(ui::Angle::ofRadians(frame->angle));
                   // The rectangle is centred on the origin to suit that turn: a piece 8 wide and
                   // 12 high as drawn starts at (-4, -6).
                   const QRectF rect(-p.width / 2, -frame->drawnHeight / 2, p.width, frame->drawnHeight);
                   // colorIndex is a position in confettiPalette, so the palette and the code that
                   // makes the pieces have to change together.
                   piece.fill(ui::RoundedRectangle(1.5).path(rect),
                              colorFromHex(QString::fromLatin1(confettiPalette()[size_t(p.colorIndex)])));
                 }
               }));
             })
      // Each time it is put on screen the shower starts from the top.
      .onAppear([start] { start = platform::Date::now(); });
}

}  // namespace vantry
