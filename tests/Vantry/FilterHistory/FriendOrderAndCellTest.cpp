// The friends page's orders, its chat destination, and the home cell's equality.
#include "Habits/HabitHomeObjectCell.h"
#include "Social/FriendChatDestination.h"
#include "Social/FriendOrderings.h"

#include "platform/ui/Button.h"
#include "platform/ui/Context.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Testing.h"
#include "platform/ui/Text.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vantry {
namespace {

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
  EXPECT_EQ(friendUserId(friends[1], me), QStringLiteral("bob"));
  const auto key = [](const Friend &f) { return f.friendId; };
  EXPECT_FALSE(compareFriendsByRecency({0, friends[0]}, {0, friends[0]}, latest, key)) << "strict";
}

TEST(FriendOrder, RecordingsNewestFirstStable) {
  const auto rec = [](const char *id, double at) {
    DayRecording r;
    r.id = QString::fromLatin1(id);
    r.startedAt = platform::Date::fromUnixSeconds(at);
    return r;
  };
  std::vector<DayRecording> list{rec("a", 100), rec("b", 300), rec("c", 100), rec("d", 200)};
  sortRecordingsNewestFirst(list);
  QStringList order;
  for (const auto &r : list) order << r.id;
  EXPECT_EQ(order, (QStringList{"b", "d", "a", "c"}));
}

// A stand-in for the Friends page: its notifiedChat state and the destination.
struct ChatNotifiedPage : ui::Component<ChatNotifiedPage> {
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
  EXPECT_TRUE(h.findText("none")) << "going back clears the notified thread";
}

TEST(HomeCellEquality, ComparesWhatTheCellShows) {
  UserHabit habit;
  habit.templateName = QStringLiteral("Read");
  habit.color = QStringLiteral("#879C73");
  HabitHomeObjectCell a;
  a.habit = std::make_shared<const UserHabit>(habit);
  a.filterOffSeconds = 30;
  HabitHomeObjectCell b = a;
  UserHabit longerStreak = habit;
  longerStreak.streak = 4;
  b.habit = std::make_shared<const UserHabit>(longerStreak);
  b.onOpen = [] {};
  EXPECT_TRUE(a == b) << "other habit fields and the actions are not compared";
  b.progressFraction = 0;
  EXPECT_FALSE(a == b) << "none to 0 is a change";
  HabitHomeObjectCell notANumber = a;
  notANumber.filterOffSeconds = std::nan("");
  EXPECT_FALSE(notANumber == notANumber) << "redrawn every time";
  HabitHomeObjectCell moreColumns = a;
  moreColumns.grid.columns = 3;
  EXPECT_FALSE(a == moreColumns);
}

}  // namespace
}  // namespace vantry
