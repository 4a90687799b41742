// The yardstick scripts/bench runs on a core right before each benchmark
// program, so a figure can be read as the reference machine would have
// measured it (the reference values and what each scales are in
// bench/goals.txt). The work is fixed and stresses what the figures stress:
//   BM_CalibrationRaster  fills, antialiased paths and blits through Qt's
//                         raster engine into a 2x window buffer (the frames);
//   BM_CalibrationHash    names hashed and looked up at random in a table
//                         far larger than the caches (the daemon's decisions).
// Nothing here depends on the app, its fonts or the data of a test.
#include <benchmark/benchmark.h>

#include "GuiBenchmarkMain.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cstdint>
#include <string>
#include <vector>

namespace {

void BM_CalibrationRaster(benchmark::State &state) {
  // An 860 x 900 window at 2 pixels a point, and a picture with alpha to blit.
  QImage window(1720, 1800, QImage::Format_ARGB32_Premultiplied);
  QImage sprite(256, 256, QImage::Format_ARGB32_Premultiplied);
  sprite.fill(Qt::transparent);
  {
    QPainter p(&sprite);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(40, 120, 200, 180));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(8, 8, 240, 240));
  }
  QPainterPath card;
  card.addRoundedRect(QRectF(0, 0, 380, 150), 24, 24);
  for (auto _ : state) {
    QPainter p(&window);
    p.fillRect(window.rect(), Qt::white);
    QLinearGradient shade(0, 0, 0, 1800);
    shade.setColorAt(0, QColor(250, 240, 230));
    shade.setColorAt(1, QColor(230, 240, 250));
    p.fillRect(QRect(0, 0, 1720, 600), shade);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(30, 30, 30, 120), 3));
    for (int i = 0; i < 40; ++i) {
      p.setBrush(QColor(20 + i * 5, 200 - i * 3, 120, 200));
      p.save();
      p.translate(40 + (i % 4) * 420, 40 + (i / 4) * 175);
      p.drawPath(card);
      p.restore();
    }
    for (int i = 0; i < 60; ++i) p.drawImage(QPointF(13 * i % 1460, 29 * i % 1540), sprite);
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < 30; ++i) p.drawEllipse(QPointF(860, 900), 30.0 * i + 10, 24.0 * i + 8);
    p.end();
    benchmark::DoNotOptimize(window.constBits());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CalibrationRaster)->Unit(benchmark::kMillisecond);

std::uint64_t fnv1a(const std::string &s) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  return h;
}

void BM_CalibrationHash(benchmark::State &state) {
  // 1,000,000 names in an open-addressed table of 2^21 slots (16 MB), looked
  // up in an order that defeats the caches, half of them absent.
  constexpr std::size_t kSlots = 1 << 21, kNames = 1'000'000, kLookups = 4096;
  std::vector<std::uint64_t> table(kSlots, 0);
  for (std::size_t i = 0; i < kNames; ++i) {
    std::uint64_t h = fnv1a("host-" + std::to_string(i) + ".example") | 1;
    std::size_t slot = h & (kSlots - 1);
    while (table[slot]) slot = (slot + 1) & (kSlots - 1);
    table[slot] = h;
  }
  std::vector<std::string> queries;
  std::uint64_t seed = 88172645463325252ull;
  for (std::size_t i = 0; i < kLookups; ++i) {
    seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
    queries.push_back("host-" + std::to_string(seed % (2 * kNames)) + ".example");
  }
  for (auto _ : state) {
    std::size_t found = 0;
    for (const std::string &q : queries) {
      const std::uint64_t h = fnv1a(q) | 1;
      std::size_t slot = h & (kSlots - 1);
      while (table[slot] && table[slot] != h) slot = (slot + 1) & (kSlots - 1);
      found += table[slot] == h;
    }
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_CalibrationHash)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) { return runGuiBenchmarks(argc, argv); }
