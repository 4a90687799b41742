/*
 * Goes from a service id to a resource path, from there to a decoded image held in a process-wide
 * cache, and draws that image or, when either step yields nothing, a tile with the name's initial.
 */
#include "FilterServiceLogoView.h"

#include "Kit/ColorHex.h"

#include "platform/ui/Image.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

#include <QFile>
#include <QHash>
#include <QMutex>

namespace vantry {

std::optional<QString> serviceLogoPath(const QString &serviceId) {
  // An id comes from the downloaded catalogue: it names a file only when it is a plain name.
  if (serviceId.isEmpty() || serviceId.contains(u'/') || serviceId.contains(u'\\') || serviceId.startsWith(u'.'))
    return std::nullopt;
  // An id of "abc" looks for FilterLogo_abc.png in each folder in turn, and the first folder that
  // has it wins.
  const QString file = QStringLiteral("FilterLogo_") + serviceId + QStringLiteral(".png");
  for (const char *folder : {":/filter-model/Logos/", ":/filter-model/", ":/assets/Logos/", ":/assets/"}) {
    const QString path = QString::fromLatin1(folder) + file;
    if (QFile::exists(path)) return path;
  }
  return std::nullopt;
}

std::optional<QImage> serviceLogoImage(const QString &serviceId) {
  // Negative answers are kept too: a service without a logo is looked up once.
  static QMutex mutex;
  // One lock covers lookup, decoding and insertion, so two threads asking for the same id cannot
  // both decode it. A request for another id waits as well.
  static QHash<QString, std::optional<QImage>> decoded;
  QMutexLocker lock(&mutex);
  // The result is a copy, but QImage shares its pixels until written to, so a hit costs little.
  if (const auto found = decoded.constFind(serviceId); found != decoded.constEnd()) return *found;
  std::optional<QImage> image;
  if (const auto path = serviceLogoPath(serviceId)) {
    QImage read(*path, "PNG");
    // A file that fails to decode leaves the result empty, the same as a missing file, so the view
    // falls back to the tile.
    if (!read.isNull()) image = std::move(read);
  }
  decoded.insert(serviceId, image);
  return image;
}

QString serviceInitial(const QString &displayName) {
  const QString trimmed = displayName.trimmed();
  if (trimmed.isEmpty()) return QStringLiteral("?");
  // The whole first character, a surrogate pair included; "ß" becomes "SS".
  const qsizetype length = trimmed.at(0).isHighSurrogate() && trimmed.size() > 1 ? 2 : 1;
  return trimmed.left(length).toUpper();
}

ui::View FilterServiceLogoView::body() const {
  const std::optional<QImage> image = serviceLogoImage(bundle.id);
  ui::View content;
  if (image) {
    content = ui::Image::fromQImage(*image).resizable().interpolation(ui::ImageInterpolation::high);
  } else {
    content = ui::ZStack({ui::View(colorFromHex(u"#B25A55")),
                          ui::Text(serviceInitial(bundle.displayName))
                              .font(ui::Font::system(size * 0.42, ui::Font::Weight::bold, ui::Font::Design::rounded))
                              .foregroundColor(ui::Color::white())});
  }
  const double radius = size * 0.22;
  // Corner and letter scale with the size: at 40 the radius is 8.8 and the letter 16.8. White goes
  // behind the picture before clipping, so it shows through transparent parts, and the border uses
  // the same radius to follow the clipped edge.
  return content.frame(size, size)
      .background(ui::Color::white())
      .clipShape(ui::RoundedRectangle(radius))
      .overlay(ui::RoundedRectangle(radius).strokeBorder(ui::Color::black().opacity(0.08), 0.5))
      .accessibilityHidden();
}

}  // namespace vantry
