// Draws the 26 clay stills from their art code into the app's assets:
//   vantry_clay_stills [output folder]   (default: Vantry/Art/assets/ClayStills)
// Run it after changing the stills' drawing, and commit the pictures; the art
// tests draw them again and fail while the committed ones differ.
#include "Art/ClayStillArt.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(VANTRY_CLAY_STILLS_DIR);
  if (!QDir().mkpath(folder)) {
    std::fprintf(stderr, "cannot make %s\n", qPrintable(folder));
    return 1;
  }
  for (const QString &name : vantry::clayStillAssetNames()) {
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    if (!vantry::renderClayStill(name).save(path, "PNG")) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
      return 1;
    }
    std::printf("%s\n", qPrintable(path));
  }
  return 0;
}
