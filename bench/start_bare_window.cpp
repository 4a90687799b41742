// The yardstick for the app's cold start (bench/start_time.sh): one
// QRasterWindow of the app's size, through the same Qt and fonts, that paints
// a fill and a line of text and logs its start-up the way the app does.
#include "platform/core/MappedLibraries.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QTimer>

#include <cstdio>

namespace {

void log(const char *what, qint64 value) {
  std::fprintf(stderr, "startup: %s %lld\n", what, static_cast<long long>(value));
  std::fflush(stderr);
}

class BareWindow final : public QRasterWindow {
 protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    const QRect area(QPoint(), size());
    p.fillRect(area, Qt::white);
    p.drawText(area, Qt::AlignCenter, QStringLiteral("Today"));
  }
  // As the app's: shown when the first expose arrives; the frame is painted
  // and flushed while it is handled, so the next turn of the loop is after it.
  void exposeEvent(QExposeEvent *event) override {
    if (!logged_ && isExposed()) {
      logged_ = true;
      log("window shown at", QDateTime::currentMSecsSinceEpoch());
      QTimer::singleShot(0, this, [] {
        log("first frame at", QDateTime::currentMSecsSinceEpoch());
        log("libraries mapped at the first frame:", platform::mappedLibraries());
      });
    }
    QRasterWindow::exposeEvent(event);
  }

 private:
  bool logged_ = false;
};

}  // namespace

int main(int argc, char **argv) {
  QGuiApplication app(argc, argv);
  BareWindow window;
  window.resize(1100, 760);
  window.show();
  return app.exec();
}
