// The card that covers the window while a friend's ask waits for an answer.
#include "Vantry/Backend/BackendTestSupport.h"

#include "Habits/Screens/DelayWaiverArrivalOverlay.h"
#include "Habits/DelayWaiverService.h"

#include "platform/ui/Accessibility.h"
#include "platform/ui/Button.h"
#include "platform/ui/Color.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/Testing.h"

#include "support/ReferenceImages.h"

#include <memory>

namespace vantry::testing {
namespace {

// The app below the overlay: counts the clicks that reach it.
struct AppBelow : ui::Component<AppBelow> {
  // Shared with the fixture, so the test sees the count even though the harness holds its own copy
  // of this component.
  std::shared_ptr<int> clicks;
  ui::View body() const {
    // The tap handler can run after body has returned, so it takes its own copy of the pointer
    // instead of reaching through `this`.
    const std::shared_ptr<int> counter = clicks;
    return ui::View(ui::Color::white())
        .onTapGesture([counter] { ++*counter; })
        .overlay(DelayWaiverArrivalOverlay{}, ui::Alignment::center());
  }
};

// `minute` only affects createdAt, which orders the asks by age. `detail` and `landsAt` are
// optional, and an empty QString is not the same as nullopt: the first is a value that happens to
// be empty.
DelayWaiverArrival arrival(const QString &id, const QString &name, const QString &subject,
                           std::optional<QString> detail, std::optional<QString> landsAt, int minute) {
  DelayWaiver w;
  w.id = id;
  w.fromUserId = QStringLiteral("a");
  w.toUserId = QStringLiteral("b");
  w.target = QStringLiteral("filter.delay");
  w.subject = subject;
  w.detail = std::move(detail);
  w.landsAt = std::move(landsAt);
  // The minute is padded to two digits, so 3 gives 09:03. Without the zero the timestamp would not
  // be valid ISO 8601.
  w.createdAt = QStringLiteral("2024-03-05T09:%1:00.123456+00:00").arg(minute, 2, 10, QLatin1Char('0'));
  return DelayWaiverArrival{w, name};
}

class ArrivalOverlay : public BackendTest {
 protected:
  std::shared_ptr<int> clicks = std::make_shared<int>(0);

  void SetUp() override {
    BackendTest::SetUp();
    // The cards state how long is left until landsAt, so the clock has to stand still for those
    // texts and the reference images to match on each run.
    platform::Clock::setFixed(platform::Date::fromUnixSeconds(1709632800));  // 2024-03-05 10:00 UTC
    DelayWaiverService::resetSharedForTesting();
  }
  void TearDown() override {
    // Answering an ask can leave work running. It has to end before the shared service is reset,
    // or it could still touch state that belongs to the next test.
    EXPECT_TRUE(waitForBackgroundWork());
    DelayWaiverService::resetSharedForTesting();
    BackendTest::TearDown();
  }
  // Replaces the whole list of arrivals, with no server involved. The list passes through
  // mergeArrivals with nothing to merge into, so callers may hand over asks in any order.
  static void publish(std::vector<DelayWaiverArrival> list) {
    DelayWaiverService::shared().arrivals.set(DelayWaiverService::mergeArrivals({}, list));
  }
};

TEST_F(ArrivalOverlay, NothingWaitingLetsEveryClickThrough) {
  ui::testing::Harness h(AppBelow{{}, clicks}, QSizeF(430, 800));
  EXPECT_FALSE(h.find(QStringLiteral("waiver-arrival-headline")));
  // A point near the middle of the 430 x 800 window, where a card would be if one were showing.
  h.tap(QPointF(200, 400));
  EXPECT_EQ(*clicks, 1);
}

TEST_F(ArrivalOverlay, OneAskCoversTheWindowUntilAnswered) {
  ui::testing::Harness h(AppBelow{{}, clicks}, QSizeF(430, 800));
  // The detail here is present but empty. The landing time is 1 h 30 min after the fixed 10:00,
  // and the card says "1 hour": the wait is cut down to whole hours. The subject's first letter
  // turns lower case inside the sentence.
  publish({arrival(QStringLiteral("w1"), QStringLiteral("Ann"), QStringLiteral("Allow example.com"), QString(),
                   QStringLiteral("2024-03-05T11:30:00.250Z"), 0)});
  h.advance(0.6);
  EXPECT_EQ(h.find(QStringLiteral("waiver-arrival-headline")).text(), "Ann is asking you");
  EXPECT_TRUE(h.findText(QStringLiteral("Ann wants to allow example.com now instead of waiting 1 hour.")));
  // With a single ask there is nothing to count, so the line must be missing altogether and not
  // read "0 more waiting".
  EXPECT_TRUE(
      h.findAll([](const ui::testing::Element &e) { return e.text().endsWith(QLatin1String("more waiting")); }).empty());
  EXPECT_TRUE(matchesReference(h, "waiver-arrival-one"));

  h.tap(QPointF(20, 20));  // the backdrop
  EXPECT_EQ(*clicks, 0);

  // Answering removes the ask from the shared list, and the overlay follows that list. The tap on
  // the same point as before now reaches the app, which shows that the earlier zero came from the
  // overlay and not from a dead spot.
  h.tap(h.find(QStringLiteral("waiver-deny")));
  h.advance(0.6);
  EXPECT_TRUE(DelayWaiverService::shared().arrivals.get().empty());
  EXPECT_FALSE(h.find(QStringLiteral("waiver-arrival-headline")));
  h.tap(QPointF(20, 20));
  EXPECT_EQ(*clicks, 1);
}

// While an ask covers the window a screen reader reads the ask alone: the
// page's own buttons under it are not on screen.
TEST_F(ArrivalOverlay, TheAskHidesThePageUnderItFromAScreenReader) {
  ui::testing::Harness h(ui::VStack({ui::Button([] {}, ui::Text(QStringLiteral("Let it through")))
                                         .accessibilityIdentifier(QStringLiteral("page-allow"))})
                             .frameMax()
                             .overlay(DelayWaiverArrivalOverlay{}, ui::Alignment::center()),
                         QSizeF(430, 800));
  // Collects the identifiers from the tree a screen reader would walk, not from what is drawn.
  // Nodes without an identifier are left out, but their children are still visited. The harness is
  // updated first so that the tree reflects the latest state.
  const auto ids = [&h] {
    QStringList out;
    // A std::function because the lambda calls itself: it captures `walk` by reference, which a
    // lambda declared with auto could not do in its own initialiser.
    std::function<void(const ui::AccessibilityTreeNode &)> walk = [&](const ui::AccessibilityTreeNode &n) {
      if (!n.element.identifier.isEmpty()) out << n.element.identifier;
      for (const auto &c : n.children) walk(c);
    };
    h.update();
    walk(ui::accessibilityTree(h.host()));
    return out;
  };
  // Checks that the button is reported before any ask arrives. Without this, its absence later on
  // would prove nothing.
  EXPECT_TRUE(ids().contains(QStringLiteral("page-allow")));
  publish({arrival(QStringLiteral("w1"), QStringLiteral("Bea"), QStringLiteral("Allow example.com"), QString(),
                   QStringLiteral("2024-03-05T11:30:00.250Z"), 0)});
  h.advance(0.6);
  EXPECT_TRUE(ids().contains(QStringLiteral("waiver-allow")));
  EXPECT_FALSE(ids().contains(QStringLiteral("page-allow"))) << "reported under the ask";
  h.tap(h.find(QStringLiteral("waiver-deny")));
  h.advance(0.6);
  EXPECT_TRUE(ids().contains(QStringLiteral("page-allow")));
}

TEST_F(ArrivalOverlay, ThreeAsksShowTheNewestAndCountTheRest) {
  ui::testing::Harness h(AppBelow{{}, clicks}, QSizeF(430, 800));
  // The asks are given as minutes 1, 3, 2, so the card cannot simply take the first or the last of
  // the list. The three landing times also differ in kind: none at all, exactly 48 hours ahead ("2
  // days"), and one hour in the past.
  publish({arrival(QStringLiteral("w1"), QStringLiteral("Ann"), QStringLiteral("Shorten the delay"), std::nullopt,
                   std::nullopt, 1),
           arrival(QStringLiteral("w3"), QStringLiteral("Cleo"), QStringLiteral("Lower the goal"),
                   QStringLiteral("30 min → 20 min"), QStringLiteral("2024-03-07T10:00:00Z"), 3),
           arrival(QStringLiteral("w2"), QStringLiteral("Ben"), QStringLiteral("Unblock news.example"), std::nullopt,
                   QStringLiteral("2024-03-05T09:00:00Z"), 2)});
  h.advance(0.6);
  EXPECT_EQ(h.find(QStringLiteral("waiver-arrival-headline")).text(), "Cleo is asking you");
  EXPECT_TRUE(h.findText(QStringLiteral("30 min → 20 min")));
  EXPECT_TRUE(h.findText(QStringLiteral("Cleo wants to lower the goal now instead of waiting 2 days.")));
  EXPECT_TRUE(h.findText(QStringLiteral("2 more waiting")));
  EXPECT_TRUE(matchesReference(h, "waiver-arrival-three"));

  // Allowing Cleo's ask brings up Ben's (09:02) before Ann's (09:01), and the count falls from 2
  // to 1. Ben's landing time is already past, so the sentence names no wait and speaks of the edit
  // delay instead.
  h.tap(h.find(QStringLiteral("waiver-allow")));
  h.advance(0.6);
  EXPECT_EQ(h.find(QStringLiteral("waiver-arrival-headline")).text(), "Ben is asking you");
  EXPECT_TRUE(h.findText(QStringLiteral("Ben wants to unblock news.example now, ahead of their edit delay.")));
  EXPECT_TRUE(h.findText(QStringLiteral("1 more waiting")));
  // Covers the tap on the allow button too: a click that the card handles must not also reach the
  // app below.
  EXPECT_EQ(*clicks, 0);
}

}  // namespace
}  // namespace vantry::testing
