// The Vantry program. Until the shell grows, it opens a window that says it is starting.
#include <QApplication>
#include <QLabel>

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  app.setApplicationName(QStringLiteral("Vantry"));
  app.setDesktopFileName(QStringLiteral("vantry"));
  QLabel window(QStringLiteral("Vantry is starting…"));
  window.setAlignment(Qt::AlignCenter);
  window.resize(860, 900);
  window.show();
  return app.exec();
}
