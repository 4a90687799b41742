// Private pictures of friends: kept on this computer only, one JPEG per friend
// in the Documents folder "friend_photos", never uploaded. Each friend's file
// is read at most once per process; the answer, picture or none, is cached.
#pragma once

#include "platform/core/Observable.h"
#include "platform/ui/View.h"

#include <QImage>
#include <QString>

#include <map>
#include <optional>

namespace vantry {

class FriendPhotoStore : public platform::ObservableObject {
 public:
  static constexpr double kMaxDimension = 512;
  static constexpr double kJpegQuality = 0.85;

  static FriendPhotoStore &shared();
  static void resetSharedForTesting();

  // Raised by one after every stored or removed picture.
  platform::Published<int> version{this, 0};

  std::optional<QImage> photo(const QString &userId);
  // Stores the picture (downscaled, as JPEG), or removes it when none is given.
  // Only a user id that is a UUID names a file; any other id gets no picture.
  void setPhoto(const std::optional<QImage> &image, const QString &userId);

  // The picture's file, none for an id that is not a UUID.
  static std::optional<QString> photoPath(const QString &userId);
  // Longest side at most 512; smaller or empty pictures unchanged.
  static QImage downscaled(const QImage &image);

 private:
  std::map<QString, std::optional<QImage>> cache_;
};

// A friend's round avatar: their private picture, else the initial of the
// name, else a person symbol.
struct FriendAvatarView : ui::Component<FriendAvatarView> {
  QString name;
  std::optional<QString> userId;
  double size = 44;
  FriendPhotoStore *photos = &FriendPhotoStore::shared();

  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
