/*
 * Keeps friends' pictures in a memory cache in front of JPEG files. A change updates the cache and
 * then raises the version, which the avatar reads while drawing, so it draws again and finds the
 * new answer in the cache.
 */
#include "FriendPhotoStore.h"

#include "Backend/PostgrestQuery.h"
#include "Kit/ColorHex.h"

#include "platform/core/DocumentStore.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/ui/Context.h"
#include "platform/ui/Image.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

#include <QDir>
#include <QFile>
#include <QPainter>

#include <cmath>
#include <memory>

namespace vantry {

namespace {
// The holder is a function-local static so that a reset can destroy the store and the next
// shared() call builds an empty one. References and pointers taken before a reset dangle after it.
std::unique_ptr<FriendPhotoStore> &sharedFriendPhotoStore() {
  static std::unique_ptr<FriendPhotoStore> instance;
  return instance;
}
}  // namespace

FriendPhotoStore &FriendPhotoStore::shared() {
  auto &p = sharedFriendPhotoStore();
  if (!p) p = std::make_unique<FriendPhotoStore>();
  return *p;
}
void FriendPhotoStore::resetSharedForTesting() { sharedFriendPhotoStore().reset(); }

std::optional<QString> FriendPhotoStore::photoPath(const QString &userId) {
  // The id names a file: only the UUID shape may reach the path.
  if (!postgrest::isUuid(userId)) return std::nullopt;
  QString key = userId;
  key.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('.'), QLatin1Char('_'));
  return QDir(platform::Paths::documentsDir()).filePath(QStringLiteral("friend_photos/") + key + QStringLiteral(".jpg"));
}

QImage FriendPhotoStore::downscaled(const QImage &image) {
  // Both sides use one factor, which keeps the proportions: 4032 by 3024 gives 512 / 4032, about
  // 0.127, and so 512 by 384.
  const double w = image.width(), h = image.height();
  const double longest = std::max(w, h);
  if (longest <= kMaxDimension || longest <= 0) return image;
  const double f = kMaxDimension / longest;
  QImage out(QSize(int(std::lround(w * f)), int(std::lround(h * f))), QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  QPainter p(&out);
  // Source mode copies the pixels, alpha included, instead of blending them over the transparent
  // fill.
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(QRectF(QPointF(0, 0), QSizeF(out.size())), image, QRectF(0, 0, w, h));
  p.end();
  return out;
}

std::optional<QImage> FriendPhotoStore::photo(const QString &userId) {
  // A cached "none" is a hit too, so a missing file is not looked for again. A file put in the
  // folder by other means stays unseen until the store is rebuilt.
  if (const auto hit = cache_.find(userId); hit != cache_.end()) return hit->second;
  std::optional<QImage> image;
  if (const auto path = photoPath(userId)) {
    QImage read(*path);
    if (!read.isNull()) image = std::move(read);
  } else {
    platform::logOnce(QStringLiteral("friendphoto.id.") + userId,
                      QStringLiteral("[friends] no picture for a friend id that is not a UUID"));
  }
  cache_[userId] = image;
  return image;
}

void FriendPhotoStore::setPhoto(const std::optional<QImage> &image, const QString &userId) {
  const auto path = photoPath(userId);
  if (!image) {
    if (path) QFile::remove(*path);
    cache_[userId] = std::nullopt;
    version.set(version.get() + 1);
    return;
  }
  if (!path) {
    platform::logOnce(QStringLiteral("friendphoto.id.") + userId,
                      QStringLiteral("[friends] no picture for a friend id that is not a UUID"));
    return;
  }
  const QImage small = downscaled(*image);
  const std::optional<QByteArray> jpeg = jpegData(small, kJpegQuality);
  // When encoding fails, the earlier picture, its file and the version all stay as they were.
  if (!jpeg) return;
  // A failed write leaves the picture shown until the process ends, without a file behind it.
  if (!platform::DocumentStore::writeAtomically(*path, *jpeg))
    platform::log(platform::LogLevel::Warning, QStringLiteral("[friends] could not write the friend's picture"));
  // The cache must change before the version does, because observers answer the version by calling
  // photo() again.
  cache_[userId] = small;
  version.set(version.get() + 1);
}

ui::View FriendAvatarView::body(ui::Context &) const {
  photos->version.get();  // redraw when a picture changes
  const std::optional<QImage> image = userId ? photos->photo(*userId) : std::nullopt;
  ui::View content;
  if (image) {
    content = ui::Image::fromQImage(*image).resizable().scaledToFill();
  } else {
    // The initial takes two UTF-16 units when the name starts with a surrogate pair, such as an
    // emoji, since one unit would be half a character. The empty check comes first because at(0)
    // needs a character.
    const QString trimmed = name.trimmed();
    const ui::Color accent = ui::Color::accentColor();
    content = ui::ZStack({
        ui::Circle().fill(accent.opacity(0.16)),
        trimmed.isEmpty()
            ? ui::View(ui::Image::system(QStringLiteral("person.fill")).font(ui::Font::system(size * 0.46)).foregroundColor(accent))
            : ui::View(ui::Text(trimmed.left(trimmed.at(0).isHighSurrogate() ? 2 : 1).toUpper())
                           .font(ui::Font::system(size * 0.5, ui::Font::Weight::semibold, ui::Font::Design::serif))
                           .foregroundColor(accent)),
    });
  }
  return content.frame(size, size).clipShape(ui::Circle());
}

}  // namespace vantry
