// GoogleTest assertions over ui::testing's reference comparison. Each test
// program keeps its reference pictures in the references/ folder beside its
// CMakeLists.txt (VANTRY_TEST_REFERENCES, set by vantry_test).
//
//   EXPECT_TRUE(matchesReference(h, "tab-bar", {.scale = 2}));
//
// VANTRY_UPDATE_REFERENCES=1 records the pictures instead of comparing.
#pragma once

#include "platform/core/Date.h"
#include "platform/ui/Testing.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#ifndef VANTRY_TEST_REFERENCES
#error "VANTRY_TEST_REFERENCES names the test program's reference folder (vantry_test sets it)"
#endif

namespace vantry_testing {

inline ::testing::AssertionResult referenceAssertion(const ui::testing::ReferenceResult &r) {
  if (!r.matches) return ::testing::AssertionFailure() << r.message.toStdString();
  // Recording is reported on the console: a passing assertion's message is never shown.
  if (!r.message.isEmpty()) std::printf("[ reference] %s\n", qPrintable(r.message));
  return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult matchesReference(ui::testing::Harness &h, const QString &name,
                                                   const ui::testing::ReferenceOptions &options = {}) {
  return referenceAssertion(h.compareWithReference(QStringLiteral(VANTRY_TEST_REFERENCES), name, options));
}

// For pictures drawn without a harness; options.scale is not used.
inline ::testing::AssertionResult matchesReference(const QImage &image, const QString &name,
                                                   const ui::testing::ReferenceOptions &options = {}) {
  return referenceAssertion(
      ui::testing::compareWithReference(image, QStringLiteral(VANTRY_TEST_REFERENCES), name, options));
}

// The largest difference of any channel between two pictures compared in
// `format` (premultiplied when the blending itself is under test), or 256 when
// their sizes differ.
inline int largestDifference(const QImage &a, const QImage &b, QImage::Format format = QImage::Format_ARGB32) {
  if (a.size() != b.size()) return 256;
  const QImage x = a.convertToFormat(format), y = b.convertToFormat(format);
  int most = 0;
  for (int row = 0; row < x.height(); ++row) {
    const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
    const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
    for (int col = 0; col < x.width(); ++col)
      most = std::max({most, std::abs(qRed(p[col]) - qRed(q[col])), std::abs(qGreen(p[col]) - qGreen(q[col])),
                       std::abs(qBlue(p[col]) - qBlue(q[col])), std::abs(qAlpha(p[col]) - qAlpha(q[col]))});
  }
  return most;
}

// How many pixels of two pictures of one size, from row firstRow down, differ by
// more than threshold/255 in some colour channel. Scan lines, not QImage::pixel:
// the drawing tests compare hundreds of full pages.
inline qint64 pixelsDiffering(const QImage &a, const QImage &b, int threshold, int firstRow = 0) {
  const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
  qint64 differing = 0;
  const int width = x.width(), height = x.height();
  for (int row = std::max(0, firstRow); row < height; ++row) {
    const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
    const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
    for (int col = 0; col < width; ++col) {
      const int red = std::abs(qRed(p[col]) - qRed(q[col])), green = std::abs(qGreen(p[col]) - qGreen(q[col])),
                blue = std::abs(qBlue(p[col]) - qBlue(q[col]));
      differing += (red > threshold) | (green > threshold) | (blue > threshold);
    }
  }
  return differing;
}

// The share of pixels of two pictures of one size whose colours differ by more
// than 24/255 in some channel: how much of the page the two draw differently.
inline double differingShare(const QImage &a, const QImage &b) {
  return double(pixelsDiffering(a, b, 24)) / (double(a.width()) * a.height());
}

// Holds platform::Clock still for a rendering that shows the date or the phase
// of a timeline (harness.advance() moves it along with the UI clock).
class FixedClock {
 public:
  explicit FixedClock(platform::Date at = platform::Date::fromUnixSeconds(1715765400)) { platform::Clock::setFixed(at); }
  ~FixedClock() { platform::Clock::useSystem(); }
  FixedClock(const FixedClock &) = delete;
  FixedClock &operator=(const FixedClock &) = delete;
};

}  // namespace vantry_testing

using vantry_testing::differingShare;
using vantry_testing::FixedClock;
using vantry_testing::matchesReference;
