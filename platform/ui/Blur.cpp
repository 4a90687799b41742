#include "platform/ui/Blur.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace ui::blur {

namespace blur_detail {

// Box widths whose three passes approximate a Gaussian of sigma.
void boxesFor(double sigma, int out[3]) {
  const int n = 3;
  const double wIdeal = std::sqrt(12 * sigma * sigma / n + 1);
  int wl = int(std::floor(wIdeal));
  if (wl % 2 == 0) --wl;
  const int wu = wl + 2;
  const double mIdeal = (12 * sigma * sigma - n * wl * wl - 4.0 * n * wl - 3.0 * n) / (-4.0 * wl - 4);
  const int m = int(std::round(mIdeal));
  for (int i = 0; i < n; ++i) out[i] = i < m ? wl : wu;
}

// Rounded division of window sums by the window as a multiply and a shift:
// exact for sums below 2^20 and windows below 4096 (n·e < 2^40, where
// e = m·window − 2^40 < window), and a division per byte cost more than the
// rest of a pass.
class WindowAverage {
 public:
  explicit WindowAverage(int window)
      : window_(std::uint32_t(window)), half_(window_ / 2), m_(((std::uint64_t(1) << 40) + window_ - 1) / window_),
        exact_(window < 4096) {}
  std::uint8_t operator()(std::uint32_t sum) const {
    const std::uint32_t n = sum + half_;
    return std::uint8_t(exact_ ? std::uint32_t((std::uint64_t(n) * m_) >> 40) : n / window_);
  }

 private:
  std::uint32_t window_, half_;
  std::uint64_t m_;
  bool exact_;
};

// One box pass over `channels` interleaved bytes per pixel along each row.
void boxPassRows(std::uint8_t *data, int width, int height, int stride, int channels, int radius,
                 std::vector<std::uint8_t> &line) {
  if (radius <= 0) return;
  const WindowAverage average(2 * radius + 1);
  const size_t rowBytes = size_t(width) * size_t(channels);
  line.resize(rowBytes);
  for (int y = 0; y < height; ++y) {
    std::uint8_t *base = data + size_t(y) * size_t(stride);
    std::copy(base, base + rowBytes, line.begin());
    // Outside the image counts as transparent.
    std::uint32_t sum[4] = {0, 0, 0, 0};
    for (int i = 0; i <= std::min(radius, width - 1); ++i)
      for (int c = 0; c < channels; ++c) sum[c] += line[size_t(i) * channels + c];
    for (int i = 0; i < width; ++i) {
      const int add = i + radius + 1, sub = i - radius;
      for (int c = 0; c < channels; ++c) {
        base[size_t(i) * channels + c] = average(sum[c]);
        if (add < width) sum[c] += line[size_t(add) * channels + c];
        if (sub >= 0) sum[c] -= line[size_t(sub) * channels + c];
      }
    }
  }
}

// The same down each column, a row of sums at a time (a column walked byte by
// byte missed the cache on every row).
void boxPassColumns(std::uint8_t *data, int width, int height, int stride, int channels, int radius,
                    std::vector<std::uint8_t> &copy, std::vector<std::uint32_t> &sums) {
  if (radius <= 0) return;
  const WindowAverage average(2 * radius + 1);
  const size_t rowBytes = size_t(width) * size_t(channels);
  copy.resize(rowBytes * size_t(height));
  for (int y = 0; y < height; ++y)
    std::copy(data + size_t(y) * size_t(stride), data + size_t(y) * size_t(stride) + rowBytes,
              copy.begin() + std::ptrdiff_t(size_t(y) * rowBytes));
  const auto row = [&](int y) { return copy.data() + size_t(y) * rowBytes; };
  sums.assign(rowBytes, 0);
  for (int y = 0; y <= std::min(radius, height - 1); ++y)
    for (size_t k = 0; k < rowBytes; ++k) sums[k] += row(y)[k];
  for (int y = 0; y < height; ++y) {
    std::uint8_t *out = data + size_t(y) * size_t(stride);
    for (size_t k = 0; k < rowBytes; ++k) out[k] = average(sums[k]);
    if (const int add = y + radius + 1; add < height)
      for (size_t k = 0; k < rowBytes; ++k) sums[k] += row(add)[k];
    if (const int sub = y - radius; sub >= 0)
      for (size_t k = 0; k < rowBytes; ++k) sums[k] -= row(sub)[k];
  }
}

void blurBytes(std::uint8_t *data, int width, int height, int stride, int channels, double sigma) {
  if (sigma < 0.3 || width <= 0 || height <= 0) return;
  int boxes[3];
  boxesFor(sigma, boxes);
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint32_t> sums;
  for (int b : boxes) {
    const int r = (b - 1) / 2;
    boxPassRows(data, width, height, stride, channels, r, bytes);
    boxPassColumns(data, width, height, stride, channels, r, bytes, sums);
  }
}

}  // namespace blur_detail

void gaussian(QImage &image, double sigma) {
  if (image.format() != QImage::Format_ARGB32_Premultiplied) image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  blur_detail::blurBytes(image.bits(), image.width(), image.height(), int(image.bytesPerLine()), 4, sigma);
}

void gaussianAlpha(QImage &alpha, double sigma) {
  if (alpha.format() != QImage::Format_Alpha8) alpha = alpha.convertToFormat(QImage::Format_Alpha8);
  blur_detail::blurBytes(alpha.bits(), alpha.width(), alpha.height(), int(alpha.bytesPerLine()), 1, sigma);
}

void applyColorFilter(QImage &image, const ColorFilter &f) {
  if (f.isIdentity()) return;
  if (image.format() != QImage::Format_ARGB32_Premultiplied) image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  double mr = 1, mg = 1, mb = 1;
  if (f.multiply) {
    mr = f.multiply->redF();
    mg = f.multiply->greenF();
    mb = f.multiply->blueF();
  }
  for (int y = 0; y < image.height(); ++y) {
    auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const QRgb px = row[x];
      const int a = qAlpha(px);
      if (a == 0) continue;
      double r = qRed(px) * 255.0 / a / 255.0, g = qGreen(px) * 255.0 / a / 255.0, b = qBlue(px) * 255.0 / a / 255.0;
      const double luma = 0.2126 * r + 0.7152 * g + 0.0722 * b;
      if (f.saturation != 1) {
        r = luma + (r - luma) * f.saturation;
        g = luma + (g - luma) * f.saturation;
        b = luma + (b - luma) * f.saturation;
      }
      if (f.grayscale > 0) {
        r += (luma - r) * f.grayscale;
        g += (luma - g) * f.grayscale;
        b += (luma - b) * f.grayscale;
      }
      if (f.brightness != 0) {
        r += f.brightness;
        g += f.brightness;
        b += f.brightness;
      }
      if (f.contrast != 1) {
        r = (r - 0.5) * f.contrast + 0.5;
        g = (g - 0.5) * f.contrast + 0.5;
        b = (b - 0.5) * f.contrast + 0.5;
      }
      r *= mr;
      g *= mg;
      b *= mb;
      auto to = [a](double v) { return int(std::round(std::clamp(v, 0.0, 1.0) * a)); };
      row[x] = qRgba(to(r), to(g), to(b), a);
    }
  }
}

}  // namespace ui::blur
