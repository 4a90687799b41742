/*
 * Shows the first waiting request as a card over a full backdrop, and no card or backdrop when
 * none waits. The overlay watches the service's arrivals, copies the front one into a card and
 * tells it how many are waiting. The card reports a yes or no through its callback, and the
 * overlay hands that answer to the service. It does not change the list itself, so the card gives
 * way when the service's arrivals change.
 */
#include "DelayWaiverArrivalOverlay.h"

#include "Habits/DelayWaiverService.h"

#include "Kit/ColorHex.h"
#include "Kit/VTHapticButtonStyle.h"
#include "Kit/VTPalette.h"

#include "platform/core/Async.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/Transition.h"

#include <QStringList>

#include <functional>

namespace vantry {
namespace waiver_overlay_detail {

// The colour is worked out once, on first use, and the reference stays valid afterwards.
const ui::Color &secondaryText() {
  static const ui::Color c = colorFromHex(u"3C3C43").opacity(0.6);
  return c;
}

// The click area is set to the same capsule as the fill, so the space around the title answers a
// click too.
ui::View answerButton(const QString &title, const QString &identifier, const ui::Color &text,
                      const ui::Color &background, std::function<void()> action) {
  return ui::Button(std::move(action),
                    ui::Text(title)
                        .font(ui::Font::system(17, ui::Font::Weight::semibold))
                        .foregroundColor(text)
                        .frameMaxWidth()
                        .frame(std::nullopt, 52)
                        .background(ui::Capsule(ui::RoundedCornerStyle::continuous).fill(background))
                        .contentShape(ui::AnyShape(ui::Capsule())))
      .buttonStyle(VTHapticButtonStyle::plainTap())
      .accessibilityIdentifier(identifier);
}

// One friend's ask, with the two answers; `remaining` counts this one too.
struct DelayWaiverArrivalCard : ui::Component<DelayWaiverArrivalCard> {
  DelayWaiverArrival arrival;
  int remaining = 1;
  // Called with true to let the change through and false for not now. It has to be set, as calling
  // an empty std::function throws.
  std::function<void(bool)> onAnswer;

  ui::View body() const {
    const DelayWaiver &w = arrival.waiver;
    // The time left is worked out against the clock when the body runs; the card has no timer of
    // its own to count it down.
    const QString sentence =
        waiverRequestText(arrival.requesterName, w.subject, waiverTimeLeft(w.landsAt, platform::Date::now()));
    // Tests for an empty string as well as a missing one, so an empty detail adds no blank line
    // between subject and sentence.
    const bool hasDetail = w.detail && !w.detail->isEmpty();
    const ui::Color accent = ui::Color::accentColor();
    // Copied into a local so that the button closures own the callback and do not depend on this
    // card still existing.
    const std::function<void(bool)> answer = onAnswer;
    return ui::VStack(
               ui::HorizontalAlignment::center(), 24.0,
               {ui::Spacer(0),
                ui::Image::system(QStringLiteral("lock.open.rotation")).font(ui::Font::system(44)).foregroundColor(accent),
                ui::Text(arrival.requesterName + QStringLiteral(" is asking you"))
                    .font(ui::Font::system(28, ui::Font::Weight::regular, ui::Font::Design::serif))
                    .foregroundColor(palette::ink())
                    .multilineTextAlignment(ui::TextAlignment::center)
                    .accessibilityIdentifier(QStringLiteral("waiver-arrival-headline")),
                ui::VStack(ui::HorizontalAlignment::center(), 8.0,
                           {ui::Text(w.subject)
                                .font(ui::Font::system(19, ui::Font::Weight::semibold))
                                .foregroundColor(palette::ink())
                                .multilineTextAlignment(ui::TextAlignment::center),
                            ui::when(hasDetail,
                                     [&w] {
                                       return ui::Text(*w.detail).font(ui::Font::system(15)).foregroundColor(
                                           secondaryText());
                                     }),
                            ui::Text(sentence)
                                .font(ui::Font::system(15))
                                .foregroundColor(secondaryText())
                                .multilineTextAlignment(ui::TextAlignment::center)
                                .fixedSize(false, true)})
                    .padding(ui::Edges::horizontal(), 18)
                    .padding(ui::Edges::vertical(), 16)
                    .frameMaxWidth()
                    .background(ui::RoundedRectangle(18).fill(palette::card())),
                ui::VStack(ui::HorizontalAlignment::center(), 10.0,
                           {answerButton(QStringLiteral("Let it through"), QStringLiteral("waiver-allow"), accent,
                                         accent.opacity(0.18), [answer] { answer(true); }),
                            answerButton(QStringLiteral("Not now"), QStringLiteral("waiver-deny"), secondaryText(),
                                         palette::card(), [answer] { answer(false); })}),
                ui::when(remaining >= 2,
                         [this] {
                           // One less for the ask on show: with 3 waiting it reads "2 more
                           // waiting", and with 1 the line is left out.
                           return ui::Text(QStringLiteral("%1 more waiting").arg(remaining - 1))
                               .font(ui::Font::caption())
                               .foregroundColor(secondaryText());
                         }),
                ui::Spacer(0)})
        .padding(ui::Edges::horizontal(), 28)
        .frameMax();
  }
};

}  // namespace waiver_overlay_detail

ui::View DelayWaiverArrivalOverlay::body(ui::Context &ctx) const {
  namespace d = waiver_overlay_detail;
  DelayWaiverService &waivers = ctx.observe(DelayWaiverService::shared());
  // A copy, so the ids, the count and the front entry used below come from the same state of the
  // list.
  const std::vector<DelayWaiverArrival> arrivals = waivers.arrivals.get();
  // Joined, the ids form the value the animation follows. When the first of two asks goes, "a,b"
  // becomes "b" and the change is animated; a redraw with the same queue leaves the value equal.
  QStringList ids;
  for (const DelayWaiverArrival &a : arrivals) ids << a.id();
  const bool shown = !arrivals.empty();
  return ui::ZStack(ui::Alignment::center(),
                    {ui::when(shown, [] { return ui::View(palette::parchment()).ignoresSafeArea(); }),
                     ui::when(shown,
                              [&arrivals] {
                                // front() needs a non-empty list, which the shown condition
                                // covers. The ask is held by value because the answer comes later,
                                // when another may be at the front; the copy keeps the yes or no
                                // with the ask that was on screen.
                                const DelayWaiverArrival first = arrivals.front();
                                // The empty braces initialise the component base, which comes
                                // first in the aggregate. The id is the ask's own, so the next ask
                                // comes in as a new card with its transition.
                                return ui::View(d::DelayWaiverArrivalCard{
                                                    {}, first, int(arrivals.size()),
                                                    [first](bool approved) {
                                                      // Started without waiting, since the click callback
                                                      // is a plain function and cannot co_await.
                                                      platform::detach(
                                                          DelayWaiverService::shared().answerArrival(first, approved));
                                                    }})
                                    .id(ui::AnyHashable(first.id()))
                                    .transition(ui::Transition::fade().combined(ui::Transition::scaled(0.92)));
                              })})
      .animation(ui::Animation::spring(0.4, 0.82), ids.join(u','))
      // The backdrop takes every click while an ask waits; otherwise clicks reach the app.
      .allowsHitTesting(shown)
      // And a screen reader reads the ask alone, not the page it covers.
      .accessibilityAddTraits(shown ? ui::AccessibilityTrait::isModal : ui::AccessibilityTrait::none);
}

}  // namespace vantry
