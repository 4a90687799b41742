// Draws the bundled sprout art into the checkout's asset folders:
//   vantry_sprout_art [checkout]   (default: the checkout it was built from)
// Run it after changing SproutArtwork and commit the pictures; the art tests
// draw them again and fail while the committed ones differ.
#include "Art/ClaySprout.h"
#include "Art/SproutArtwork.h"

#include <QDir>
#include <QFile>


#include <cstdio>

namespace {

bool save(const QImage &image, const QString &path) {
  if (image.save(path, "PNG")) {
    std::printf("wrote %s\n", qPrintable(path));
    return true;
  }
  std::fprintf(stderr, "could not write %s\n", qPrintable(path));
  return false;
}

}  // namespace

int main(int argc, char **argv) {
  using namespace vantry;
  const QDir root(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(VANTRY_SOURCE_DIR));
  QFile svg(root.filePath(QStringLiteral("Vantry/Shell/assets/LaunchSprout.svg")));
  if (!svg.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "cannot read %s\n", qPrintable(svg.fileName()));
    return 1;
  }
  QString error;
  const auto habits = SproutArtwork::habitsSheet(svg.readAll(), &error);
  if (!habits) {
    std::fprintf(stderr, "LaunchSprout.svg: %s\n", qPrintable(error));
    return 1;
  }
  bool ok = save(*habits, root.filePath(QStringLiteral("Vantry/Kit/assets/VTTabGlyphHabitsSheet.png")));
  const QString art = root.filePath(QStringLiteral("Vantry/Art/assets/"));
  for (int i = 0; i < 4; ++i)
    ok &= save(SproutArtwork::layer(i), art + QString::fromLatin1(ClaySproutLayers::assetNames[std::size_t(i)]) + ".png");
  ok &= save(SproutArtwork::growthSheet(), art + QStringLiteral("ClaySproutGrowSheet.png"));
  return ok ? 0 : 1;
}
