// The QA panel: the thumbnail of a 12-megapixel JPEG photo, decoded scaled on
// a worker (goal: 60 ms cold) and from the cache (goal: 5 us on a hit).
// Run on one core: taskset -c 2 build-release/bench/bench_shingles_thumbnails
#include <benchmark/benchmark.h>

#include "ShinglesKit/src/ShinglesImages.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>

namespace {

// A 4000x3000 photo-like picture (a gradient with detail, so JPEG has work).
QString twelveMegapixelJPEG(const QTemporaryDir &dir) {
  QImage image(4000, 3000, QImage::Format_RGB32);
  QPainter painter(&image);
  QLinearGradient gradient(0, 0, 4000, 3000);
  gradient.setColorAt(0, QColor(30, 90, 160));
  gradient.setColorAt(1, QColor(220, 170, 60));
  painter.fillRect(image.rect(), gradient);
  for (int i = 0; i < 400; ++i) painter.fillRect((i * 97) % 3900, (i * 61) % 2900, 80, 60, QColor::fromHsv(i % 360, 160, 200));
  painter.end();
  const QString path = dir.filePath(QStringLiteral("photo.jpg"));
  image.save(path, "JPEG", 90);
  return path;
}

void BM_ThumbnailCold(benchmark::State &state) {
  QTemporaryDir dir;
  const QString path = twelveMegapixelJPEG(dir);
  for (auto _ : state) {
    shingles::clearThumbnailCacheForTesting();
    benchmark::DoNotOptimize(QCoro::waitFor(shingles::cachedThumbnail(path)));
  }
}
BENCHMARK(BM_ThumbnailCold)->Unit(benchmark::kMillisecond);

void BM_ThumbnailHit(benchmark::State &state) {
  QTemporaryDir dir;
  const QString path = twelveMegapixelJPEG(dir);
  shingles::clearThumbnailCacheForTesting();
  (void)QCoro::waitFor(shingles::cachedThumbnail(path));
  for (auto _ : state) {
    auto task = shingles::cachedThumbnail(path);
    benchmark::DoNotOptimize(task.isReady());
    benchmark::DoNotOptimize(QCoro::waitFor(std::move(task)));
  }
}
BENCHMARK(BM_ThumbnailHit)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
