// The clay stills the app ships: drawn again from their art code they match
// the committed pictures, and the pictures tell their states and kinds apart.
#include "Art/ClayStillArt.h"
#include "Art/ClayStillStore.h"

#include "platform/ui/Testing.h"

#include <QImageReader>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>

using namespace vantry;

namespace {

QImage shipped(const QString &name) {
  ClayStillStore::hasBundledStill(name);  // brings the assets in
  QImage image(QStringLiteral(":/assets/ClayStills/") + name + QStringLiteral(".png"));
  return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Mean difference per channel, 0 to 255, over the whole square.
double distance(const QImage &a, const QImage &b) {
  if (a.size() != b.size()) return 255;
  double sum = 0;
  for (int y = 0; y < a.height(); ++y) {
    const auto *pa = reinterpret_cast<const QRgb *>(a.constScanLine(y));
    const auto *pb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
    for (int x = 0; x < a.width(); ++x)
      sum += std::abs(qRed(pa[x]) - qRed(pb[x])) + std::abs(qGreen(pa[x]) - qGreen(pb[x])) +
             std::abs(qBlue(pa[x]) - qBlue(pb[x])) + std::abs(qAlpha(pa[x]) - qAlpha(pb[x]));
  }
  return sum / (4.0 * a.width() * a.height());
}

}  // namespace

TEST(ClayStillArt, TheShippedStillsAreTheOnesTheArtCodeDraws) {
  ASSERT_EQ(clayStillAssetNames().size(), 26u);
  for (const QString &name : clayStillAssetNames()) {
    SCOPED_TRACE(name.toStdString());
    const QImage drawn = renderClayStill(name);
    const QImage file = shipped(name);
    ASSERT_FALSE(file.isNull()) << "missing from the assets: run vantry_clay_stills";
    EXPECT_LT(distance(drawn, file), 0.05) << "the committed still is out of date: run vantry_clay_stills";
  }
}

TEST(ClayStillArt, StatesAndKindsLookApart) {
  std::map<QString, QImage> stills;
  for (const QString &name : clayStillAssetNames()) stills[name] = shipped(name);
  // Side by side on the page, each kind's stills in a row, to look at.
  QImage sheet(6 * 170, 12 * 170, QImage::Format_ARGB32_Premultiplied);
  sheet.fill(QColor(0xC9, 0xC6, 0xBC));  // the page
  {
    QPainter p(&sheet);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    int row = -1, column = 0;
    for (const QString &name : clayStillAssetNames()) {
      if (name.endsWith(u"Complete") && !name.endsWith(u"NearComplete")) row += 1, column = 0;
      p.drawImage(QRectF(5 + 170 * column++, 5 + 170 * row, 160, 160), stills[name]);
    }
  }
  ui::testing::writeArtifact(sheet, QStringLiteral("clay-stills"));

  // Every still differs from every other: complete from incomplete, the four
  // tech-use stages from each other, and each kind from all the others.
  constexpr double kFloor = 1.0;  // mean per channel; a changed object moves far more than this
  for (const auto &[a, imageA] : stills)
    for (const auto &[b, imageB] : stills)
      if (a < b) EXPECT_GT(distance(imageA, imageB), kFloor) << a.toStdString() << " looks like " << b.toStdString();
}
