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

// One box pass over `channels` interleaved bytes per pixel along rows (or columns).
void boxPass(std::uint8_t *data, int width, int height, int stride, int channels, int radius, bool horizontal,
             std::vector<std::uint32_t> &line) {
  if (radius <= 0) return;
  const int len = horizontal ? width : height;
  const int lines = horizontal ? height : width;
  const int step = horizontal ? channels : stride;
  const int lineStep = horizontal ? stride : channels;
  const int window = 2 * radius + 1;
  line.resize(size_t(len) * size_t(channels));
  for (int l = 0; l < lines; ++l) {
    std::uint8_t *base = data + size_t(l) * size_t(lineStep);
    for (int i = 0; i < len; ++i) {
      for (int c = 0; c < channels; ++c) line[size_t(i) * channels + c] = base[size_t(i) * step + c];
    }
    for (int c = 0; c < channels; ++c) {
      // Outside the image counts as transparent.
      std::uint32_t sum = 0;
      for (int i = 0; i <= std::min(radius, len - 1); ++i) sum += line[size_t(i) * channels + c];
      for (int i = 0; i < len; ++i) {
        base[size_t(i) * step + c] = std::uint8_t((sum + window / 2) / window);
        const int add = i + radius + 1, sub = i - radius;
        if (add < len) sum += line[size_t(add) * channels + c];
        if (sub >= 0) sum -= line[size_t(sub) * channels + c];
      }
    }
  }
}

void blurBytes(std::uint8_t *data, int width, int height, int stride, int channels, double sigma) {
  if (sigma < 0.3 || width <= 0 || height <= 0) return;
  int boxes[3];
  boxesFor(sigma, boxes);
  std::vector<std::uint32_t> line;
  for (int b : boxes) {
    const int r = (b - 1) / 2;
    boxPass(data, width, height, stride, channels, r, true, line);
    boxPass(data, width, height, stride, channels, r, false, line);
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
