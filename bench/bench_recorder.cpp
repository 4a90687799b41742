// The recorder's two hot paths.
// - Sampling: 24 stills from a 30-minute 1280 x 720 H.264 QuickTime movie
//   (goal: 2 s and 100 MB more memory). The movie is made once by GStreamer
//   into the build tree: one frame a second with a key frame every 4 seconds,
//   so making it stays within minutes on a shared machine; a camera's 30
//   frames a second put more frames between key frames for each seek to decode.
// - Preview: one 1280 x 720 camera frame (NV12) converted to an image of the
//   camera view's size (on the camera's own thread in the app) and the view
//   drawn with it, aspect-filled into 640 x 480 (goal: 4 ms).
#include <benchmark/benchmark.h>

#include "GuiBenchmarkMain.h"

#include "Verification/FrameSampler.h"
#include "Verification/Screens/RecordingCameraView.h"
#include "platform/media/VideoFrameImage.h"
#include "platform/ui/Host.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QVideoFrame>
#include <QVideoFrameFormat>

#include <cstring>
#include <sys/resource.h>
#include <time.h>
#include <fstream>
#include <string>

namespace {

QString longMovie() {
  const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/bench-media");
  const QString path = dir + QStringLiteral("/thirty-minutes-720p.mov");
  if (QFile(path).size() > 0) return path;
  QDir().mkpath(dir);
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedChannels);
  p.start(QStringLiteral("gst-launch-1.0"),
          {"-q", "videotestsrc", "num-buffers=1800", "pattern=ball", "!",
           "video/x-raw,width=1280,height=720,framerate=1/1", "!", "x264enc", "speed-preset=ultrafast",
           "key-int-max=4", "!", "qtmux", "!", "filesink", "location=" + path + ".part"});
  if (!p.waitForFinished(-1) || p.exitCode() != 0) return {};
  QFile::rename(path + ".part", path);
  return path;
}

// Resident memory now and its peak since the last reset, in MB.
double statusMB(const char *field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::stod(line.substr(std::strlen(field))) / 1024.0;
  return 0;
}
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

double threadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double processCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void BM_SampleLongMovie(benchmark::State &state) {
  const QString movie = longMovie();
  if (movie.isEmpty()) {
    state.SkipWithError("gst-launch-1.0 could not make the movie");
    return;
  }
  // GStreamer loads its plug-ins on first use: once per process, not per take.
  (void)QCoro::waitFor(vantry::FrameSampler::sampleFrames(QUrl::fromLocalFile(movie), 1, 384, 0.4));
  double extraMB = 0;
  double cpuSeconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    resetPeak();
    const double before = statusMB("VmRSS:");
    const double cpuBefore = processCpuSeconds();
    state.ResumeTiming();
    const auto frames = QCoro::waitFor(vantry::FrameSampler::sampleFrames(QUrl::fromLocalFile(movie), 24, 384, 0.4));
    if (!frames.ok() || frames->size() != 24) state.SkipWithError("sampling failed");
    extraMB = std::max(extraMB, statusMB("VmHWM:") - before);
    cpuSeconds += processCpuSeconds() - cpuBefore;
  }
  state.counters["extra_MB"] = extraMB;
  // All threads, decoders included: what a take costs on an idle machine.
  state.counters["cpu_s_all_threads"] = cpuSeconds / double(state.iterations());
}

BENCHMARK(BM_SampleLongMovie)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_PreviewFrame(benchmark::State &state) {
  QVideoFrame frame(QVideoFrameFormat(QSize(1280, 720), QVideoFrameFormat::Format_NV12));
  frame.map(QVideoFrame::WriteOnly);
  for (int plane = 0; plane < frame.planeCount(); ++plane)
    std::memset(frame.bits(plane), plane ? 90 : 160, size_t(frame.mappedBytes(plane)));
  frame.unmap();
  auto container = std::make_shared<vantry::RecordingContainerView>();
  const QSizeF size(640, 480);
  ui::Host host{ui::View(vantry::RecordingCameraView(container))};
  host.setSize(size);
  host.update();  // the view reports the size its pictures should have
  QImage canvas(size.toSize(), QImage::Format_ARGB32_Premultiplied);
  double cpuSeconds = 0, convertSeconds = 0, drawSeconds = 0;
  for (auto _ : state) {
    const double cpuBefore = processCpuSeconds();
    const double convertStart = threadCpuSeconds();
    QImage image = platform::previewImage(frame, true, container->fillPixels);
    const double drawStart = threadCpuSeconds();
    container->frame.set(std::move(image));
    host.update();
    QPainter p(&canvas);
    host.render(p);
    p.end();
    benchmark::ClobberMemory();
    drawSeconds += threadCpuSeconds() - drawStart;
    convertSeconds += drawStart - convertStart;
    cpuSeconds += processCpuSeconds() - cpuBefore;
  }
  const double n = double(state.iterations());
  state.counters["cpu_ms_all_threads"] = 1000 * cpuSeconds / n;
  state.counters["convert_ms"] = 1000 * convertSeconds / n;
  state.counters["draw_ms"] = 1000 * drawSeconds / n;
}

BENCHMARK(BM_PreviewFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char **argv) { return runGuiBenchmarks(argc, argv); }
