// One friend's chat thread: pokes both ways, asks to skip a delay, money
// contracts and day-off asks in one timeline, with answer buttons on the
// friend's open asks, the action chips and the composer. The model holds the
// thread's state; the page lays it out (cards and composer in their own files).
#pragma once

#include "Social/FriendChatEntry.h"
#include "Social/HabitPeriodScore.h"
#include "Social/PokeRecipient.h"

#include "platform/core/Observable.h"
#include "platform/ui/Context.h"
#include "platform/ui/View.h"

#include <QCoroTask>

#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace vantry {

class FriendChatModel : public platform::ObservableObject {
 public:
  explicit FriendChatModel(QString friendshipId) : friendshipId(std::move(friendshipId)) {}

  const QString friendshipId;
  platform::Published<std::vector<FriendChatEntry>> entries{this};
  platform::Published<std::vector<FriendContract>> askable{this};
  platform::Published<bool> loaded{this, false};
  platform::Published<QString> draft{this};
  platform::Published<bool> isSending{this, false};
  platform::Published<std::optional<QString>> errorText{this};
  // Entry ids whose answer is on its way: their buttons are disabled.
  platform::Published<std::set<QString>> answering{this};
  platform::Published<bool> composerFocused{this, false};

  // Loads the four kinds of rows, merges them and marks the friend's pokes seen.
  // A load that a newer one overtook drops its result.
  QCoro::Task<> load();
  QCoro::Task<> sendMessage(std::vector<QString> missedHabits);
  void fillPoke(const std::vector<QString> &missedHabits, std::optional<HabitPeriod> period);
  QCoro::Task<> answerWaiver(DelayWaiver waiver, bool approved);
  QCoro::Task<> answerException(FriendContractException exception, bool approved);
  // Only a message the backend keeps can be sent (at most kChatMessageLimit characters).
  bool canSend() const;
  // Under the field once the draft nears the backend's bound: its count, or
  // past the bound the sentence saying so.
  std::optional<QString> lengthLine() const;
  static constexpr int kLengthShownWithin = 500;

  // The page came on screen or left it.
  void appeared();
  void disappeared();

 private:
  quint64 loadsStarted_ = 0;
};

struct FriendChatPage : ui::Component<FriendChatPage> {
  QString friendshipId;
  std::vector<QString> missedHabits;
  std::optional<HabitPeriod> period;

  ui::View body(ui::Context &ctx) const;

  // From the friendship among the sharing service's loaded friends.
  static std::optional<QString> friendUserId(const QString &friendshipId);
  static QString friendName(const QString &friendshipId);
  static std::optional<PokeRecipient> recipient(const QString &friendshipId);

  // The parts, each built from the model.
  static ui::Views threadContent(const std::shared_ptr<FriendChatModel> &model);
  // The day label above an entry whose day differs from the one before; none for an undated entry.
  static std::optional<QString> dayHeader(const std::vector<FriendChatEntry> &entries, int index, platform::Date now);
  static ui::View composerArea(const std::shared_ptr<FriendChatModel> &model, const std::vector<QString> &missedHabits,
                               std::optional<HabitPeriod> period);
};

}  // namespace vantry
