#include "platform/ui/Blur.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Rounded division of window sums by the window, (sum + window / 2) / window,
// as a float multiply: the quotient is at most 255, so the float's error
// (below 2^-22 of it) stays under the half step 0.5 / window added before
// truncating, and the result is the integer one (checked for every sum of
// every window below 4096; the passes' windows are far smaller). A division per byte cost more than the rest of a pass, and floats
// vectorise where 64-bit products do not.
struct WindowAverage {
  explicit WindowAverage(int window)
      : half(window / 2), inverse(1.0f / float(window)), bias(0.5f / float(window)) {}
  std::uint8_t operator()(std::int32_t sum) const {
    return std::uint8_t(std::int32_t(float(sum + half) * inverse + bias));
  }
  std::int32_t half;
  float inverse, bias;
};

#if defined(__SSE2__)
inline __m128i widenPixel(const std::uint8_t *p) {
  std::int32_t v;
  std::memcpy(&v, p, 4);
  const __m128i zero = _mm_setzero_si128();
  return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(v), zero), zero);
}

// One box pass along a row of four-byte pixels, the four channels at once.
void boxPassPixelRow(std::uint8_t *base, const std::uint8_t *line, int width, int radius, const WindowAverage &average) {
  const __m128i half = _mm_set1_epi32(average.half);
  const __m128 inverse = _mm_set1_ps(average.inverse), bias = _mm_set1_ps(average.bias);
  __m128i sum = _mm_setzero_si128();
  for (int i = 0; i <= std::min(radius, width - 1); ++i) sum = _mm_add_epi32(sum, widenPixel(line + size_t(i) * 4));
  for (int i = 0; i < width; ++i) {
    const __m128i q = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(_mm_add_epi32(sum, half)), inverse), bias));
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(q, q), q);
    const std::int32_t v = _mm_cvtsi128_si32(bytes);
    std::memcpy(base + size_t(i) * 4, &v, 4);
    if (const int add = i + radius + 1; add < width) sum = _mm_add_epi32(sum, widenPixel(line + size_t(add) * 4));
    if (const int sub = i - radius; sub >= 0) sum = _mm_sub_epi32(sum, widenPixel(line + size_t(sub) * 4));
  }
}
#endif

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
#if defined(__SSE2__)
    if (channels == 4) {
      boxPassPixelRow(base, line.data(), width, radius, average);
      continue;
    }
#endif
    // Outside the image counts as transparent.
    std::int32_t sum[4] = {0, 0, 0, 0};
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
// byte missed the cache on every row). The rows a sum still has to take out
// are kept in a ring, as their place in the image is overwritten.
void boxPassColumns(std::uint8_t *data, int width, int height, int stride, int channels, int radius,
                    std::vector<std::uint8_t> &ring, std::vector<std::int32_t> &sums) {
  if (radius <= 0) return;
  const WindowAverage average(2 * radius + 1);
  const size_t rowBytes = size_t(width) * size_t(channels);
  const size_t kept = size_t(radius) + 1;
  ring.resize(rowBytes * kept);
  const auto row = [&](int y) { return data + size_t(y) * size_t(stride); };
  sums.assign(rowBytes, 0);
  std::int32_t *s = sums.data();
  for (int y = 0; y <= std::min(radius, height - 1); ++y) {
    const std::uint8_t *in = row(y);
    for (size_t k = 0; k < rowBytes; ++k) s[k] += in[k];
  }
  const std::int32_t half = average.half;
  const float inverse = average.inverse, bias = average.bias;
  for (int y = 0; y < height; ++y) {
    std::uint8_t *out = row(y);
    std::uint8_t *saved = ring.data() + size_t(y) % kept * rowBytes;
    std::copy(out, out + rowBytes, saved);
    for (size_t k = 0; k < rowBytes; ++k) out[k] = std::uint8_t(std::int32_t(float(s[k] + half) * inverse + bias));
    if (const int add = y + radius + 1; add < height) {
      const std::uint8_t *in = row(add);
      for (size_t k = 0; k < rowBytes; ++k) s[k] += in[k];
    }
    if (const int sub = y - radius; sub >= 0) {
      const std::uint8_t *gone = ring.data() + size_t(sub) % kept * rowBytes;
      for (size_t k = 0; k < rowBytes; ++k) s[k] -= gone[k];
    }
  }
}

void blurBytes(std::uint8_t *data, int width, int height, int stride, int channels, double sigma) {
  if (sigma < 0.3 || width <= 0 || height <= 0) return;
  int boxes[3];
  boxesFor(sigma, boxes);
  std::vector<std::uint8_t> bytes;
  std::vector<std::int32_t> sums;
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
