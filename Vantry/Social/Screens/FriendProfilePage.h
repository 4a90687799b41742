// One friend's profile: a private picture (kept on this computer only), the
// nickname under which the friend is shown everywhere, and removing the
// friend. The friendship is named by its row id; everything else comes from
// the sharing service's friends list, so the page still works, reduced, when
// the friendship has left that list.
#pragma once

#include "Social/Friend.h"

#include "platform/core/Observable.h"
#include "platform/ui/View.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace vantry {

class FriendPhotoStore;
class SharingService;

// The page's state and operations, one per page.
class FriendProfileModel : public platform::ObservableObject {
 public:
  FriendProfileModel(QString friendshipId, SharingService &sharing, FriendPhotoStore &photos);

  platform::Published<QString> nickname{this};
  platform::Published<QString> savedNickname{this};
  platform::Published<bool> isSaving{this, false};
  platform::Published<std::optional<QString>> errorText{this};

  std::optional<Friend> friendship() const;
  // The other party's id; none without a friend.
  std::optional<QString> friendUserId() const;
  // The name as the user sees it, or "Friend".
  QString title() const;
  // The other party's username, else their id; empty without a friend.
  QString accountLine() const;
  bool hasPhoto() const;

  void loadNickname();
  // Sends the trimmed nickname when it changed; one save at a time.
  QCoro::Task<void> saveNickname();
  // True when the friend was removed (the picture goes with them); a refusal
  // keeps the picture and shows the service's error.
  QCoro::Task<bool> removeFriend();
  // A picked file: stored as the friend's picture, or "Couldn't read that photo.".
  void loadPickedPhoto(const QString &path);
  void clearPhoto();

 private:
  QString friendshipId_;
  SharingService *sharing_;
  FriendPhotoStore *photos_;
};

struct FriendProfilePage : ui::Component<FriendProfilePage> {
  QString friendshipId;
  std::function<void()> onRemoved;

  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
