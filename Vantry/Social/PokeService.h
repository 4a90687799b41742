// Pokes between friends: the user's sent pokes, the unread incoming ones, the
// latest per friend, sending (with the chat-push request), the seen marks, and
// the notifications that announce incoming pokes with the application badge.
// Two per-user id lists in user defaults keep a poke from being announced
// twice and a seen poke from coming back as unread. Main thread only.
#pragma once

#include "Social/Poke.h"

#include "platform/core/Observable.h"
#include "platform/core/Result.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace platform {
struct NotificationRequest;
}

namespace vantry {

class PokeService : public platform::ObservableObject {
 public:
  static PokeService &shared();
  static void resetSharedForTesting();
  PokeService();
  ~PokeService() override;

  platform::Published<std::vector<Poke>> sent{this};        // newest first
  platform::Published<std::vector<Poke>> unread{this};      // oldest first
  platform::Published<std::map<QString, Poke>> latest{this};  // per other person's user id
  platform::Published<qint64> incomingSeq{this, 0};         // grows when a refresh brings a new unread poke
  // The friend whose chat page is on screen (not published).
  std::optional<QString> openThreadUserId;
  // The friend whose thread a tapped notification asks the Friends page to open.
  platform::Published<std::optional<QString>> threadToOpen{this};

  QCoro::Task<> refreshIncoming();
  // The newest 200 pokes between the user and the friend, oldest first; a
  // failed request is its error, rows that do not decode read as none.
  QCoro::Task<platform::Result<std::vector<Poke>>> thread(QString friendUserId);
  QCoro::Task<> markSeen(QString friendUserId, std::vector<Poke> thread);
  int unreadCount(const QString &userId) const;
  QCoro::Task<> loadLatest();
  QCoro::Task<> loadSent();
  // Inserts one poke and starts its chat-push request; "PokeService" 401 when signed out.
  QCoro::Task<platform::Result<void>> send(QString toUserId, std::optional<QString> habitId,
                                           std::optional<QString> habitName, QString message);
  QCoro::Task<> requestChatPush(QString pokeId);
  // Asks for alerts, sounds and badges only while the user has never decided; not awaited.
  static void requestNotificationPermission();

  // ---- Notifications
  void postNotification(const Poke &poke);
  QString senderName(const Poke &poke) const;
  static QString notificationBody(const QString &senderName, const std::optional<QString> &habitName,
                                  const QString &message);
  void updateBadge();
  void clearDeliveredNotifications(const std::set<QString> &pokeIds, const QString &friendUserId);
  enum class Presentation { none, bannerSoundList };
  // The answer to a will-present callback, for notifications of every kind.
  Presentation presentationOptions(const platform::NotificationRequest &notification);
  // What a notification delegate calls when the user opens a notification;
  // it also brings the window forward.
  void openThreadFromNotification(const platform::NotificationRequest &notification);
  // Hands the two answers above to the app's notification delegate.
  static void connectNotificationDelegate();
  // Brings the main window forward; the program sets it (none in tests).
  static std::function<void()> &raiseWindow();

  // Sign-out: nobody sees the previous user's messages.
  void resetForSignOut();

  static void rememberIds(const std::vector<QString> &ids, const QString &key);
  static std::map<QString, Poke> mergeLatest(const std::vector<Poke> &pokes, const QString &me,
                                             std::map<QString, Poke> latest);
  static constexpr int kRememberedIds = 600;
  static constexpr int kThreadLimit = 200;

 private:
  // The user id for an operation; drops the lists of an earlier user first.
  std::optional<QString> currentUser();
  QCoro::Task<bool> patchSeen(std::vector<QString> ids);

  std::optional<QString> listsOwner_;
  std::shared_ptr<platform::detail::ObservableCore> hubCore_;  // the realtime hub may go first
  int hubToken_ = 0;
  qint64 lastPokesSeq_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vantry
