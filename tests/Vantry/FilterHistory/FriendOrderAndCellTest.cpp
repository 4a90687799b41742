// The friends page's orders, its chat destination, and the home cell's equality.
#include "Habits/Screens/HabitHomeObjectCell.h"
#include "Social/Screens/FriendChatDestination.h"
#include "Social/FriendOrderings.h"

#include "platform/ui/Button.h"
#include "platform/ui/Context.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Testing.h"
#include "platform/ui/Text.h"

#include <QUuid>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace vantry {
namespace {

// Checks how friends and recordings are ordered, how the chat destination follows a page's state,
// and which fields count when two home cells are compared. The order tests build small lists, sort
// them and compare only the ids. The chat test drives a small page through the UI harness with
// taps, and the cell test changes one field at a time on a copy of a base cell.
Friend row(const char *id, const char *userId, const char *friendId) {
  Friend f;
  f.id = QString::fromLatin1(id);
  f.userId = QString::fromLatin1(userId);
  f.friendId = QString::fromLatin1(friendId);
  return f;
}

QStringList ids(const std::vector<Friend> &friends) {
  QStringList out;
  for (const auto &f : friends) out << f.id;
  return out;
}

// The poke times are looked up by the other person's id, whichever side of the friendship that is:
// f2 runs from bob to me, so its key is bob. Bob's time is half a second later and puts f2 first.
// Ann and dan tie, so f1 stays before f4. The unreadable date of cat and the empty one of eve
// count as no poke, which leaves f3 and f5 last in their given order.
TEST(FriendOrder, LatestPokeFirstThenPublishedOrder) {
  const QString me = QStringLiteral("me");
  const std::vector<Friend> friends{row("f1", "me", "ann"), row("f2", "bob", "me"), row("f3", "me", "cat"),
                                    row("f4", "me", "dan"), row("f5", "me", "eve")};
  EXPECT_EQ(ids(sortedFriendsByRecency(friends, {}, me)), (QStringList{"f1", "f2", "f3", "f4", "f5"}))
      << "no pokes: published order";
  const std::map<QString, QString> latest{
      {"ann", "2024-03-01T10:00:00Z"},
      {"bob", "2024-03-01T10:00:00.500Z"},  // fractions and none order against each other
      {"cat", "not a date"},
      {"dan", "2024-03-01T10:00:00Z"},      // the same moment as ann: published order
      {"eve", ""}};
  EXPECT_EQ(ids(sortedFriendsByRecency(friends, latest, me)), (QStringList{"f2", "f1", "f4", "f3", "f5"}));
  // Nobody signed in: every row is keyed by its userId.
  EXPECT_EQ(friendUserId(friends[0], std::nullopt), QStringLiteral("me"));
  // The signed-in user is on the friendId side here, so the friend is found in userId.
  EXPECT_EQ(friendUserId(friends[1], me), QStringLiteral("bob"));
  const auto key = [](const Friend &f) { return f.friendId; };
  // An element must not come before itself. The standard sort algorithms require this of a
  // comparator, and breaking it is undefined behaviour.
  EXPECT_FALSE(compareFriendsByRecency({0, friends[0]}, {0, friends[0]}, latest, key)) << "strict";
}

TEST(FriendOrder, RecordingsNewestFirstStable) {
  const auto rec = [](const char *id, double at) {
    DayRecording r;
    r.id = QString::fromLatin1(id);
    r.startedAt = platform::Date::fromUnixSeconds(at);
    return r;
  };
  // Recordings a and c share the start time 100 and must keep their order, so the result is b
  // (300), d (200), a, c.
  std::vector<DayRecording> list{rec("a", 100), rec("b", 300), rec("c", 100), rec("d", 200)};
  sortRecordingsNewestFirst(list);
  QStringList order;
  for (const auto &r : list) order << r.id;
  EXPECT_EQ(order, (QStringList{"b", "d", "a", "c"}));
}

// A stand-in for the Friends page: its notifiedChat state and the destination.
struct ChatNotifiedPage : ui::Component<ChatNotifiedPage> {
  // The button writes the state, the text shows it, and the destination gets a binding to it. The
  // binding lets the destination write back, which is how going back can empty the state that
  // opened the chat.
  ui::View body(ui::Context &ctx) const {
    const auto notified = ctx.state<std::optional<QString>>(std::nullopt);
    return ui::NavigationStack(withFriendChatDestination(
        ui::VStack({ui::Button([notified] { notified.set(QStringLiteral("friendship-1")); }, ui::Text("Open"))
                        .accessibilityIdentifier("open-chat"),
                    ui::Text(notified->value_or(QStringLiteral("none")))}),
        notified.binding()));
  }
};

TEST(FriendChatDestination, PushedWhileNotifiedAndBackClearsIt) {
  ui::testing::Harness h(ChatNotifiedPage{}, {400, 500});
  h.tap(h.find("open-chat"));
  h.advance(1);
  EXPECT_TRUE(h.find("friend-chat"));
  h.tap(h.find("nav-back"));
  h.advance(1);
  EXPECT_FALSE(h.find("friend-chat"));
  // The text is read from the page's state, so this shows that the state itself was emptied and
  // not merely that the chat screen is gone.
  EXPECT_TRUE(h.findText("none")) << "going back clears the notified thread";
}

TEST(HomeCellEquality, ComparesWhatTheCellShows) {
  UserHabit habit;
  habit.id = QUuid::createUuid();
  habit.templateName = QStringLiteral("Read");
  habit.color = QStringLiteral("#879C73");
  HabitHomeObjectCell a;
  a.habit = std::make_shared<const UserHabit>(habit);
  a.progressFraction = 0.5;
  a.filterOffSeconds = 30;
  a.water = WaterToday{500, 2000};
  // Changes a copy of the habit and puts it behind a new pointer. The cell therefore differs from
  // a in pointer as well as in content, and equality has to look at the habit's fields.
  const auto withHabit = [&](const std::function<void(UserHabit &)> &change) {
    UserHabit h = habit;
    change(h);
    HabitHomeObjectCell c = a;
    c.habit = std::make_shared<const UserHabit>(h);
    return c;
  };
  // Changes the cell itself and keeps the same habit pointer as a, so the changed field is the
  // only difference.
  const auto with = [&](const std::function<void(HabitHomeObjectCell &)> &change) {
    HabitHomeObjectCell c = a;
    change(c);
    return c;
  };

  // Each field the cell draws, changed alone, makes a different cell.
  const std::pair<const char *, HabitHomeObjectCell> drawn[] = {
      {"habit id", withHabit([](UserHabit &h) { h.id = QUuid::createUuid(); })},
      {"habit name", withHabit([](UserHabit &h) { h.templateName = QStringLiteral("Run"); })},
      {"habit colour", withHabit([](UserHabit &h) { h.color = QStringLiteral("#BE8B5D"); })},
      {"met", with([](HabitHomeObjectCell &c) { c.met = true; })},
      {"progress", with([](HabitHomeObjectCell &c) { c.progressFraction = 0.6; })},
      {"progress to none", with([](HabitHomeObjectCell &c) { c.progressFraction.reset(); })},
      {"filter off seconds", with([](HabitHomeObjectCell &c) { c.filterOffSeconds = 31; })},
      {"water amount", with([](HabitHomeObjectCell &c) { c.water->milliliters = 750; })},
      {"water goal", with([](HabitHomeObjectCell &c) { c.water->goalMilliliters = 2500; })},
      {"revealed", with([](HabitHomeObjectCell &c) { c.isRevealed = true; })},
      {"grid columns", with([](HabitHomeObjectCell &c) { c.grid.columns = 3; })},
      {"grid labels", with([](HabitHomeObjectCell &c) { c.grid.showLabels = false; })},
  };
  for (const auto &[name, changed] : drawn) {
    // Compared both ways round, so that a test made on one side only, such as whether progress is
    // set, cannot pass unnoticed.
    EXPECT_FALSE(a == changed) << name;
    EXPECT_FALSE(changed == a) << name;
  }
  EXPECT_FALSE(with([](HabitHomeObjectCell &c) { c.progressFraction.reset(); }) ==
               with([](HabitHomeObjectCell &c) { c.progressFraction = 0; }))
      << "none to 0 is a change";

  // What it does not draw: the habit's other fields and the actions.
  HabitHomeObjectCell same = withHabit([](UserHabit &h) { h.streak = 4; });
  same.onOpen = [] {};
  same.onGiveUp = [] {};
  // This cell holds a different habit pointer, another streak and its own callbacks, and is still
  // equal. Comparing pointers would make a cell differ whenever its habit is loaded again.
  EXPECT_TRUE(a == same);
  HabitHomeObjectCell notANumber = a;
  notANumber.filterOffSeconds = std::nan("");
  // NaN is not equal to itself in floating point, so a cell holding it does not even match itself.
  EXPECT_FALSE(notANumber == notANumber) << "redrawn every time";
}

}  // namespace
}  // namespace vantry
