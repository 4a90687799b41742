// Makes the sign-in backdrop's video from the app's own sprout art: the clay
// sprout grows from its seed under a slow light, frame by frame, and
// GStreamer encodes the frames as a silent MP4 (H.264) that loops without a
// jump (the last frames fade back into the first).
//   vantry_plant_timelapse [output.mp4]   (default: the checkout's asset)
// Run it after changing the sprout's drawing and commit the video.
#include "Art/SproutArtwork.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QRadialGradient>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kWidth = 640, kHeight = 640;
constexpr int kFramesPerSecond = 20;
constexpr int kFrames = 8 * kFramesPerSecond;  // one loop
constexpr int kFadeFrames = kFramesPerSecond;  // the last second fades into the first frame

double smoothstep(double t) {
  t = std::clamp(t, 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

// One frame of the growth: the dark green of the still backdrop, a light that
// comes up with the plant, and the sprout standing on its mound.
QImage growthFrame(int index) {
  const double t = double(index) / double(kFrames - kFadeFrames);
  const double growth = smoothstep(t * 1.15);
  QImage frame(kWidth, kHeight, QImage::Format_RGB32);
  QPainter p(&frame);
  QLinearGradient sky(0, 0, 0, kHeight);
  sky.setColorAt(0, QColor::fromRgbF(0.05f, 0.16f, 0.10f));
  sky.setColorAt(1, QColor::fromRgbF(0.02f, 0.07f, 0.05f));
  p.fillRect(frame.rect(), sky);
  QRadialGradient light(QPointF(kWidth * 0.5, kHeight * 0.45), kWidth * 0.6);
  light.setColorAt(0, QColor(255, 236, 190, int(40 + 60 * growth)));
  light.setColorAt(1, QColor(255, 236, 190, 0));
  p.fillRect(frame.rect(), light);
  const int side = 560;
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(QPointF((kWidth - side) / 2.0, kHeight - side - 10.0), vantry::SproutArtwork::growthFrame(growth, side));
  return frame;
}

QImage blend(const QImage &a, const QImage &b, double share) {
  QImage out = a;
  QPainter p(&out);
  p.setOpacity(share);
  p.drawImage(0, 0, b);
  return out;
}

}  // namespace

int main(int argc, char **argv) {
  QGuiApplication app(argc, argv);
  const QString output = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                  : QStringLiteral(VANTRY_SOURCE_DIR "/Vantry/Account/Screens/assets/plant-timelapse.mp4");
  QTemporaryDir frames;
  if (!frames.isValid()) {
    std::fprintf(stderr, "no folder for the frames\n");
    return 1;
  }
  const QImage first = growthFrame(0);
  for (int i = 0; i < kFrames; ++i) {
    QImage frame = growthFrame(std::min(i, kFrames - kFadeFrames));
    if (i > kFrames - kFadeFrames) frame = blend(frame, first, smoothstep(double(i - (kFrames - kFadeFrames)) / kFadeFrames));
    if (!frame.save(frames.filePath(QStringLiteral("frame-%1.png").arg(i, 4, 10, QLatin1Char('0'))), "PNG", 1)) {
      std::fprintf(stderr, "could not write frame %d\n", i);
      return 1;
    }
  }
  QProcess encode;
  encode.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  encode.start(QStringLiteral("gst-launch-1.0"),
               {QStringLiteral("-q"), QStringLiteral("multifilesrc"),
                QStringLiteral("location=") + frames.filePath(QStringLiteral("frame-%04d.png")), QStringLiteral("index=0"),
                QStringLiteral("stop-index=%1").arg(kFrames - 1),
                QStringLiteral("caps=image/png,framerate=%1/1").arg(kFramesPerSecond), QStringLiteral("!"),
                QStringLiteral("pngdec"), QStringLiteral("!"), QStringLiteral("videoconvert"), QStringLiteral("!"),
                QStringLiteral("video/x-raw,format=I420"), QStringLiteral("!"), QStringLiteral("x264enc"),
                QStringLiteral("speed-preset=veryslow"), QStringLiteral("psy-tune=animation"), QStringLiteral("bitrate=300"),
                QStringLiteral("key-int-max=%1").arg(kFramesPerSecond * 2), QStringLiteral("!"),
                QStringLiteral("video/x-h264,profile=main"), QStringLiteral("!"), QStringLiteral("mp4mux"),
                QStringLiteral("faststart=true"), QStringLiteral("!"), QStringLiteral("filesink"),
                QStringLiteral("location=") + output});
  if (!encode.waitForFinished(600000) || encode.exitStatus() != QProcess::NormalExit || encode.exitCode() != 0) {
    std::fprintf(stderr, "gst-launch-1.0 could not encode the video (exit %d)\n", encode.exitCode());
    return 1;
  }
  std::printf("wrote %s (%d frames at %d per second)\n", qPrintable(output), kFrames, kFramesPerSecond);
  return 0;
}
