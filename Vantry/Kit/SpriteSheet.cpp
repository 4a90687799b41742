#include "SpriteSheet.h"

#include "platform/ui/Image.h"

#include <QFile>

namespace vantry {

std::vector<QImage> cutSpriteSheet(const QImage &sheet, int columns, int rows) {
  if (sheet.isNull() || columns <= 0 || rows <= 0) return {};
  const int cellW = sheet.width() / columns;
  const int cellH = sheet.height() / rows;
  // QImage::copy of an empty rectangle would copy the whole sheet.
  if (cellW == 0 || cellH == 0) return {};
  std::vector<QImage> frames;
  for (int i = 0; i < columns * rows; ++i) {
    const QImage crop = sheet.copy(QRect((i % columns) * cellW, (i / columns) * cellH, cellW, cellH));
    if (!crop.isNull()) frames.push_back(crop);
  }
  if (int(frames.size()) != columns * rows) return {};
  return frames;
}

std::vector<QImage> loadSpriteSheet(const QString &assetName, int columns, int rows) {
  // A sheet the bundle lacks has no frames; reading it would only fill the log.
  const QString path = QStringLiteral(":/assets/") + assetName + QStringLiteral(".png");
  if (!QFile::exists(path)) return {};
  return cutSpriteSheet(ui::imageFile(path), columns, rows);
}

}  // namespace vantry
