// A program that quits while a generated camera's movie is still being
// encoded, as the app does when it is closed in the middle of a take. Its
// encoder (gst-launch-1.0) must end with it; the test looks for it afterwards.
#include "platform/media/GeneratedCamera.h"

#include <QCoreApplication>
#include <QTimer>

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  if (argc < 2) return 2;
  // Far more frames than the encoder takes before the quit.
  platform::GeneratedCamera::writeMovie(QString::fromLocal8Bit(argv[1]), 5000, {256, 144}, 5,
                                        [](const std::optional<QString> &) {});
  QTimer::singleShot(0, &app, &QCoreApplication::quit);
  return app.exec();
}
