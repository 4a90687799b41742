// One person's habits over a period as a card of clay icons with captions:
// the user's own card (no header) or a friend's, whose header opens the chat.
// Tapping an icon opens the caller's page for it; its context menu marks the
// habit as being bought or stops it.
#pragma once

#include "Social/HabitPeriodScore.h"
#include "Social/PeriodSlots.h"

#include "Art/HabitObjectKind.h"

#include "platform/core/Date.h"
#include "platform/ui/View.h"

#include <QLocale>
#include <QString>

#include <functional>
#include <optional>
#include <set>
#include <vector>

namespace vantry {

// The drawable icon of one score; equal values draw alike, so a redraw of the
// row leaves unchanged icons alone.
struct FriendsClayStill : ui::Component<FriendsClayStill> {
  HabitObjectKind kind = HabitObjectKind::other;
  double fraction = 0;
  std::optional<double> filterOffSeconds;
  QString colorHex;
  bool isUnknown = false;

  bool operator==(const FriendsClayStill &) const = default;
  ui::View body() const;
};

// What the chat header shows of the pokes exchanged with one friend.
struct PeriodChatMessage {
  QString fromUserId;
  QString message;
  std::optional<QString> createdAt;  // ISO-8601
};
struct PeriodChatState {
  int unread = 0;
  std::optional<PeriodChatMessage> latest;
  bool nudgedToday = false;  // the user already nudged them today (no habit)
};
// The poke service's view of one friend.
PeriodChatState periodChatState(const QString &friendUserId);

// The habits the user is buying (lower-cased ids) and the flip of one mark.
struct PeriodBuyingMarks {
  std::function<std::set<QString>()> habitIds;
  std::function<void(const QString &habitId)> setMarked;
};
PeriodBuyingMarks sharedBuyingMarks();

struct HabitPeriodIconsRow : ui::Component<HabitPeriodIconsRow> {
  std::optional<QString> title;  // absent on the user's own card
  std::vector<FriendsHabitSlot> slots;
  HabitPeriod period = HabitPeriod::today;
  std::optional<QString> pokeRecipient;  // the friend's user id
  std::function<ui::View(const HabitPeriodScore &)> iconDestination;             // empty: icons do not navigate
  std::function<bool(const HabitPeriodScore &)> iconOpens;                       // empty: every icon opens
  std::function<ui::View(const std::vector<QString> &missed)> titleDestination;  // the chat page
  ui::View extras;
  std::optional<platform::Date> unseenSince;  // the friend has not opened the app since
  std::function<PeriodChatState(const QString &)> chat = periodChatState;
  PeriodBuyingMarks buying = sharedBuyingMarks();

  struct GridMetrics {
    int columns;
    double iconSize;
    double captionSize;
    bool operator==(const GridMetrics &) const = default;
  };
  // From "friends.gridColumns", clamped to 2…4.
  static GridMetrics gridMetrics(qint64 gridColumns);
  // Habits held on fewer than their eligible days (coverage below 0.999 for the
  // filter); none while the friend is away.
  static std::vector<QString> missedHabitNames(const std::vector<HabitPeriodScore> &scores, bool unseen);
  // "today at 9:41 PM", "yesterday at …", else the short weekday and date.
  static QString lastSeenPhrase(platform::Date date, platform::Date now, const QLocale &locale = QLocale());
  // The latest message on one line, "You: " before the user's own; "No messages yet" without one.
  static QString chatPreview(const std::optional<PeriodChatMessage> &latest, const QString &friendUserId);
  static QString caption(const HabitPeriodScore &score, HabitPeriod period, bool unseen);
  static QString iconAccessibilityLabel(const HabitPeriodScore &score, HabitPeriod period, bool unseen, bool bought);
  static QString buyMenuTitle(const QString &habitName, bool bought);

  std::vector<HabitPeriodScore> scores() const;
  ui::View body() const;

 private:
  ui::View chatHeader() const;
  ui::View cell(const FriendsHabitSlot &slot, const GridMetrics &m, const std::set<QString> &bought) const;
};

}  // namespace vantry
