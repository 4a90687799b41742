// Draws the bundled sprout art into the source tree:
//   generate_sprout_art <checkout>
// Run it after changing SproutArtwork; the art tests compare the files with a fresh drawing.
#include "Art/ClaySprout.h"
#include "Art/SproutArtwork.h"

#include <QDir>
#include <QFile>


#include <cstdio>

namespace {

// The format is named outright, so it doesn't depend on the file's extension. QImage::save()
// creates no directories, so the asset folders must already exist in the checkout.
bool save(const QImage &image, const QString &path) {
  if (image.save(path, "PNG")) {
    std::printf("wrote %s\n", qPrintable(path));
    return true;
  }
  std::fprintf(stderr, "could not write %s\n", qPrintable(path));
  return false;
}

}  // namespace

// Exits with 2 for a wrong argument count, 1 when the SVG can't be read or drawn or a file can't
// be written, and 0 once all are written.
int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <checkout>\n", argv[0]);
    return 2;
  }
  using namespace vantry;
  const QDir root(QString::fromLocal8Bit(argv[1]));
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
  // The index picks both the drawing and its file name, so layer() and assetNames have to keep the
  // same order. The &= doesn't short-circuit, so after a failed write the remaining files are
  // still tried.
  for (int i = 0; i < 4; ++i)
    ok &= save(SproutArtwork::layer(i), art + QString::fromLatin1(ClaySproutLayers::assetNames[std::size_t(i)]) + ".png");
  ok &= save(SproutArtwork::growthSheet(), art + QStringLiteral("ClaySproutGrowSheet.png"));
  return ok ? 0 : 1;
}
