// The notification side of the poke service: announcing a poke, the badge,
// clearing what was seen, and the two answers a notification delegate needs.
#include "PokeService.h"

#include "Social/SharingService.h"
#include "Health/AppNotificationCoordinator.h"
#include "Habits/DisplayNameFromEmail.h"
#include "Social/FriendChatStyle.h"

#include "platform/core/Async.h"
#include "platform/core/UserDefaults.h"
#include "platform/system/NotificationCenter.h"

namespace vantry {
namespace {
using friend_chat::signedInUserId;
// A missing key and a value that is not a string both read as none, so notifications of other
// kinds can be passed through here.
std::optional<QString> textEntry(const QJsonObject &info, const char *key) {
  const QJsonValue v = info.value(QLatin1String(key));
  if (!v.isString()) return std::nullopt;
  return v.toString();
}
// Marks the notifications that postNotification makes; clearing and presentation both recognise
// them by it.
const QString kPokePrefix = QStringLiteral("poke.");
}  // namespace

// Returned by reference so that the program can assign it. It starts empty, so it must be tested
// before it is called.
std::function<void()> &PokeService::raiseWindow() {
  static std::function<void()> raise;
  return raise;
}

QString PokeService::senderName(const Poke &poke) const {
  const std::optional<QString> me = signedInUserId();
  for (const Friend &f : SharingService::shared().friends.get()) {
    // The user can stand on either side of a friendship row, so the other side is the one to
    // compare with the sender.
    const QString other = me && *me == f.userId ? f.friendId : f.userId;
    if (other == poke.fromUserId) return f.displayName(me);
  }
  if (poke.fromUsername) return displayNameFromEmail(*poke.fromUsername);
  return QStringLiteral("A friend");
}

// With the habit "Walk" and the sender Sam, an empty message gives "Sam saw you missed Walk.",
// "Hey" is added after that sentence, and "Go for a walk" stands alone because it already names
// the habit.
QString PokeService::notificationBody(const QString &senderName, const std::optional<QString> &habitName,
                                      const QString &message) {
  const QString trimmed = message.trimmed();
  if (habitName && !habitName->isEmpty()) {
    const QString sentence = senderName + QStringLiteral(" saw you missed ") + *habitName + u'.';
    if (trimmed.isEmpty()) return sentence;
    if (trimmed.contains(*habitName, Qt::CaseInsensitive)) return trimmed;
    return sentence + u' ' + trimmed;
  }
  return trimmed.isEmpty() ? kDefaultPokeText : trimmed;
}

void PokeService::postNotification(const Poke &poke) {
  platform::NotificationRequest request;
  request.identifier = kPokePrefix + poke.id;
  request.content.title = senderName(poke);
  request.content.body = notificationBody(request.content.title, poke.habitName, poke.message);
  request.content.threadIdentifier = QStringLiteral("chat.") + poke.fromUserId;
  // These two keys are read back when a notification is presented, opened or cleared, so they must
  // keep the same spelling there.
  request.content.userInfo = QJsonObject{{QStringLiteral("poke_id"), poke.id},
                                         {QStringLiteral("from_user_id"), poke.fromUserId}};
  platform::NotificationCenter::current().add(request);
}

void PokeService::updateBadge() {
  // Counts what unread holds at this moment, so the list must be replaced before this is called.
  platform::NotificationCenter::current().setBadgeCount(int(unread.get().size()));
}

void PokeService::clearDeliveredNotifications(const std::set<QString> &pokeIds, const QString &friendUserId) {
  platform::NotificationCenter &center = platform::NotificationCenter::current();
  QStringList gone;
  for (const platform::DeliveredNotification &d : center.deliveredNotifications()) {
    const QJsonObject &info = d.request.content.userInfo;
    const QString &id = d.request.identifier;
    const auto pokeId = textEntry(info, "poke_id");
    const auto from = textEntry(info, "from_user_id");
    // A notification goes when its poke id is in the set, when it came from this friend at all, or
    // when its identifier carries a listed id: "poke.42" stands for the poke 42.
    if ((pokeId && pokeIds.count(*pokeId)) || (from && *from == friendUserId) ||
        (id.startsWith(kPokePrefix) && pokeIds.count(id.mid(kPokePrefix.size()))))
      gone.append(id);
  }
  if (!gone.isEmpty()) center.removeDeliveredNotifications(gone);
}

PokeService::Presentation PokeService::presentationOptions(const platform::NotificationRequest &notification) {
  const QJsonObject &info = notification.content.userInfo;
  const auto from = textEntry(info, "from_user_id");
  // The friend's chat is already on screen, so a banner would only repeat it.
  if (from && openThreadUserId && *from == *openThreadUserId) return Presentation::none;
  const auto pokeId = textEntry(info, "poke_id");
  // A notification from postNotification has to leave before the list check below: refreshIncoming
  // records its id right after posting, so that check would hide it.
  if (!pokeId || notification.identifier.startsWith(kPokePrefix)) return Presentation::bannerSoundList;
  const std::optional<QString> me = signedInUserId();
  if (!me) return Presentation::bannerSoundList;
  // Must stay the same text as pokeNotifiedKey in the service, since both sides share this list.
  const QString key = QStringLiteral("poke.notified.") + *me;
  if (platform::UserDefaults::standard().stringArray(key).contains(*pokeId)) return Presentation::none;
  // Recorded before the refresh starts; otherwise refreshIncoming could announce the same poke a
  // second time.
  rememberIds({*pokeId}, key);
  platform::detach(refreshIncoming());
  return Presentation::bannerSoundList;
}

void PokeService::openThreadFromNotification(const platform::NotificationRequest &notification) {
  // A notification without a sender leaves threadToOpen as it was, but the window is still raised.
  if (const auto from = textEntry(notification.content.userInfo, "from_user_id")) threadToOpen = *from;
  // The desktop does not bring the app forward for a clicked notification.
  if (const auto &raise = raiseWindow()) raise();
}

void PokeService::connectNotificationDelegate() {
  // The handlers look up shared() on each call instead of holding a pointer, so they still work
  // after the shared service has been reset.
  AppNotificationCoordinator::setPokeHandlers(
      {[](const platform::DeliveredNotification &n) {
         return shared().presentationOptions(n.request) == Presentation::none
                    ? platform::NotificationPresentation::none()
                    : platform::NotificationPresentation::bannerListSound();
       },
       [](const platform::DeliveredNotification &n) { shared().openThreadFromNotification(n.request); }});
}

void PokeService::requestNotificationPermission() {
  platform::NotificationCenter::current().getNotificationSettings([](platform::NotificationAuthorization status) {
    // Once the user has decided either way, nothing more happens here.
    if (status != platform::NotificationAuthorization::notDetermined) return;
    platform::NotificationCenter::current().requestAuthorization([](bool granted) {
      // The call is made for its effect: if no service exists yet, creating one subscribes it to
      // the realtime poke signal.
      if (granted) PokeService::shared();
    });
  });
}

}  // namespace vantry
