#include "platform/ui/TurnedImages.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <list>
#include <numbers>
#include <unordered_map>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace ui::turned_images {

namespace {

// x × a / 255 on each byte, rounded as Qt's raster engine rounds.
inline std::uint32_t byteMul(std::uint32_t x, std::uint32_t a) {
  std::uint32_t t = (x & 0xff00ff) * a;
  t = ((t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
  x = ((x >> 8) & 0xff00ff) * a;
  x = (x + ((x >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
  return x | t;
}

struct Row {
  std::uint32_t *dst;
  int count;
  std::int32_t u, v, du, dv;  // source position and step, 16.16 pixels
};

struct Source {
  const std::uint32_t *bits;
  int stride;  // in pixels
  int maxX, maxY;
};

// Source positions of a smoothed row are offset by half a pixel: 16.16 from
// the first pixel's centre. Pixels past the edge repeat the edge, which is faint.
inline std::uint32_t lerpPixel(std::uint32_t a, std::uint32_t b, std::uint32_t w) {
  const std::uint32_t lo = (((a & 0xff00ff) * (256 - w) + (b & 0xff00ff) * w) >> 8) & 0xff00ff;
  const std::uint32_t hi = ((((a >> 8) & 0xff00ff) * (256 - w) + ((b >> 8) & 0xff00ff) * w) >> 8) & 0xff00ff;
  return lo | (hi << 8);
}

// A row from column `from` on: the nearest source pixel, or with `Smooth` the
// four whose centres surround the sample, laid over the target.
template <bool Smooth>
void rowScalar(const Row &r, const Source &s, std::uint32_t alpha, int from = 0) {
  std::int32_t u = r.u + from * r.du, v = r.v + from * r.dv;
  for (int i = from; i < r.count; ++i, u += r.du, v += r.dv) {
    std::uint32_t p;
    if constexpr (Smooth) {
      const int x = u >> 16, y = v >> 16;
      const int xa = std::clamp(x, 0, s.maxX), xb = std::clamp(x + 1, 0, s.maxX);
      const std::ptrdiff_t ya = std::ptrdiff_t(std::clamp(y, 0, s.maxY)) * s.stride,
                           yb = std::ptrdiff_t(std::clamp(y + 1, 0, s.maxY)) * s.stride;
      const std::uint32_t wx = (u >> 8) & 0xff, wy = (v >> 8) & 0xff;
      p = lerpPixel(lerpPixel(s.bits[ya + xa], s.bits[ya + xb], wx), lerpPixel(s.bits[yb + xa], s.bits[yb + xb], wx), wy);
    } else {
      // Clamped: a step's rounding never reads past the edge, whose pixels are faint.
      const int x = std::clamp(u >> 16, 0, s.maxX), y = std::clamp(v >> 16, 0, s.maxY);
      p = s.bits[std::ptrdiff_t(y) * s.stride + x];
    }
    if (p == 0) continue;
    if (alpha != 255) p = byteMul(p, alpha);
    r.dst[i] = p + byteMul(r.dst[i], 255 - (p >> 24));
  }
}

#if defined(__x86_64__)
const bool kAvx2 = [] {
  __builtin_cpu_init();
  return bool(__builtin_cpu_supports("avx2"));
}();
bool wideRows = kAvx2;

#define VANTRY_AVX2 __attribute__((target("avx2")))

// byteMul on eight pixels, `a` holding each pixel's factor in both halves.
VANTRY_AVX2 inline __m256i byteMul8(__m256i x, __m256i a) {
  const __m256i mask = _mm256_set1_epi32(0x00ff00ff), half = _mm256_set1_epi16(0x80);
  __m256i lo = _mm256_mullo_epi16(_mm256_and_si256(x, mask), a);
  __m256i hi = _mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi32(x, 8), mask), a);
  lo = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(lo, _mm256_srli_epi16(lo, 8)), half), 8);
  hi = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(hi, _mm256_srli_epi16(hi, 8)), half), 8);
  return _mm256_or_si256(lo, _mm256_slli_epi16(hi, 8));
}

// Eight premultiplied pixels, first scaled by the opacity, laid over the target's.
VANTRY_AVX2 inline void over8(std::uint32_t *dst, __m256i p, std::uint32_t alpha, __m256i constant, __m256i full) {
  if (alpha != 255) p = byteMul8(p, constant);
  __m256i inverse = _mm256_sub_epi32(full, _mm256_srli_epi32(p, 24));
  inverse = _mm256_or_si256(inverse, _mm256_slli_epi32(inverse, 16));
  auto *at = reinterpret_cast<__m256i *>(dst);
  _mm256_storeu_si256(at, _mm256_add_epi32(p, byteMul8(_mm256_loadu_si256(at), inverse)));
}

// A turned row crosses the source's rows: the pixels some way ahead are asked
// for early, so their loads overlap rather than wait in turn (every other
// one: a pair of neighbours mostly shares a line).
constexpr int kAhead = 48;
VANTRY_AVX2 inline void prefetchAhead(const int *bits, __m256i u, __m256i v, const Source &s, __m256i stride) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i x = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(u, 16), zero), _mm256_set1_epi32(s.maxX));
  const __m256i y = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(v, 16), zero), _mm256_set1_epi32(s.maxY));
  alignas(32) int at[8];
  _mm256_store_si256(reinterpret_cast<__m256i *>(at), _mm256_add_epi32(_mm256_mullo_epi32(y, stride), x));
  for (int k = 0; k < 8; k += 2) _mm_prefetch(reinterpret_cast<const char *>(bits + at[k]), _MM_HINT_T0);
}

// (a × (256 − w) + b × w) / 256 on each byte, `w` in both halves of each pixel.
VANTRY_AVX2 inline __m256i lerp8(__m256i a, __m256i b, __m256i w) {
  const __m256i mask = _mm256_set1_epi32(0x00ff00ff), whole = _mm256_set1_epi16(256);
  const __m256i rest = _mm256_sub_epi16(whole, w);
  const __m256i lo = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(a, mask), rest),
                                                        _mm256_mullo_epi16(_mm256_and_si256(b, mask), w)), 8);
  const __m256i hi = _mm256_srli_epi16(
      _mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi32(a, 8), mask), rest),
                       _mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi32(b, 8), mask), w)), 8);
  return _mm256_or_si256(lo, _mm256_slli_epi16(hi, 8));
}

VANTRY_AVX2 inline __m256i clamp8(__m256i c, __m256i low, __m256i high) {
  return _mm256_min_epi32(_mm256_max_epi32(c, low), high);
}

// An upright row (a scaled image) samples one source line, its columns a step
// of at most a pixel and a seventh apart: eight of them lie among nine
// neighbours, which two loads and permutes fetch faster than a gather. The
// same pixels as rowAvx2's; groups near the line's ends go to rowScalar.
constexpr std::int32_t kUprightMostStep = 8 * 65536 / 7 - 1;
VANTRY_AVX2 void rowUprightAvx2(const Row &r, const Source &s, std::uint32_t alpha) {
  const int *line = reinterpret_cast<const int *>(s.bits) + std::ptrdiff_t(std::clamp(r.v >> 16, 0, s.maxY)) * s.stride;
  const __m256i steps = _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(r.du));
  const __m256i seven = _mm256_set1_epi32(7), full = _mm256_set1_epi32(255);
  const __m256i constant = _mm256_set1_epi32(int(alpha | (alpha << 16)));
  int i = 0;
  for (; i + 8 <= r.count; i += 8) {
    const std::int32_t u = r.u + i * r.du;
    const int first = u >> 16;
    if (first < 0 || first + 15 > s.maxX) {
      rowScalar<false>(Row{r.dst + i, 8, u, r.v, r.du, r.dv}, s, alpha);
      continue;
    }
    const __m256i d = _mm256_sub_epi32(_mm256_srai_epi32(_mm256_add_epi32(_mm256_set1_epi32(u), steps), 16), _mm256_set1_epi32(first));
    const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(line + first));
    const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(line + first + 8));
    __m256i p = _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(lo, d), _mm256_permutevar8x32_epi32(hi, d), _mm256_cmpgt_epi32(d, seven));
    if (_mm256_testz_si256(p, p)) continue;
    over8(r.dst + i, p, alpha, constant, full);
  }
  rowScalar<false>(r, s, alpha, i);
}

// rowScalar eight pixels a step, by gathers; the last few of the row go to rowScalar.
template <bool Smooth>
VANTRY_AVX2 void rowAvx2(const Row &r, const Source &s, std::uint32_t alpha) {
  if constexpr (!Smooth) {
    if (r.dv == 0 && r.du > 0 && r.du <= kUprightMostStep) return rowUprightAvx2(r, s, alpha);
  }
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  __m256i u = _mm256_add_epi32(_mm256_set1_epi32(r.u), _mm256_mullo_epi32(lane, _mm256_set1_epi32(r.du)));
  __m256i v = _mm256_add_epi32(_mm256_set1_epi32(r.v), _mm256_mullo_epi32(lane, _mm256_set1_epi32(r.dv)));
  const __m256i du = _mm256_set1_epi32(r.du * 8), dv = _mm256_set1_epi32(r.dv * 8);
  const __m256i zero = _mm256_setzero_si256(), one = _mm256_set1_epi32(1);
  const __m256i maxX = _mm256_set1_epi32(s.maxX), maxY = _mm256_set1_epi32(s.maxY);
  const __m256i stride = _mm256_set1_epi32(s.stride), full = _mm256_set1_epi32(255), byte = _mm256_set1_epi32(0xff);
  const __m256i constant = _mm256_set1_epi32(int(alpha | (alpha << 16)));
  const int *bits = reinterpret_cast<const int *>(s.bits);
  const __m256i aheadU = _mm256_set1_epi32(r.du * kAhead), aheadV = _mm256_set1_epi32(r.dv * kAhead);
  int i = 0;
  for (; i + 8 <= r.count; i += 8) {
    if (i + kAhead + 8 <= r.count) prefetchAhead(bits, _mm256_add_epi32(u, aheadU), _mm256_add_epi32(v, aheadV), s, stride);
    __m256i p;
    if constexpr (Smooth) {
      const __m256i x = _mm256_srai_epi32(u, 16), y = _mm256_srai_epi32(v, 16);
      const __m256i xa = clamp8(x, zero, maxX), xb = clamp8(_mm256_add_epi32(x, one), zero, maxX);
      const __m256i ya = _mm256_mullo_epi32(clamp8(y, zero, maxY), stride);
      const __m256i yb = _mm256_mullo_epi32(clamp8(_mm256_add_epi32(y, one), zero, maxY), stride);
      __m256i wx = _mm256_and_si256(_mm256_srli_epi32(u, 8), byte), wy = _mm256_and_si256(_mm256_srli_epi32(v, 8), byte);
      wx = _mm256_or_si256(wx, _mm256_slli_epi32(wx, 16));
      wy = _mm256_or_si256(wy, _mm256_slli_epi32(wy, 16));
      const __m256i top = lerp8(_mm256_i32gather_epi32(bits, _mm256_add_epi32(ya, xa), 4),
                                _mm256_i32gather_epi32(bits, _mm256_add_epi32(ya, xb), 4), wx);
      const __m256i bottom = lerp8(_mm256_i32gather_epi32(bits, _mm256_add_epi32(yb, xa), 4),
                                   _mm256_i32gather_epi32(bits, _mm256_add_epi32(yb, xb), 4), wx);
      p = lerp8(top, bottom, wy);
    } else {
      const __m256i x = clamp8(_mm256_srai_epi32(u, 16), zero, maxX);
      const __m256i y = clamp8(_mm256_srai_epi32(v, 16), zero, maxY);
      p = _mm256_i32gather_epi32(bits, _mm256_add_epi32(_mm256_mullo_epi32(y, stride), x), 4);
    }
    u = _mm256_add_epi32(u, du);
    v = _mm256_add_epi32(v, dv);
    if (_mm256_testz_si256(p, p)) continue;
    over8(r.dst + i, p, alpha, constant, full);
  }
  rowScalar<Smooth>(r, s, alpha, i);
}
#endif

// The target columns [from, to) of a row whose sample f0 + x·df must lie in [0, length).
void narrow(double f0, double df, double length, double &from, double &to) {
  if (df == 0) {
    if (!(f0 >= 0 && f0 < length)) to = from;
    return;
  }
  double a = -f0 / df, b = (length - f0) / df;
  if (a > b) std::swap(a, b);
  from = std::max(from, a);
  to = std::min(to, b);
}

}  // namespace

bool faintEdges(const QImage &image) {
  if (image.format() != QImage::Format_ARGB32_Premultiplied || image.isNull()) return false;
  // Premultiplied: no channel exceeds the alpha.
  constexpr std::uint32_t most = 2;
  auto faint = [](std::uint32_t p) { return (p >> 24) <= most; };
  const int w = image.width(), h = image.height();
  const auto *top = reinterpret_cast<const std::uint32_t *>(image.constScanLine(0));
  const auto *bottom = reinterpret_cast<const std::uint32_t *>(image.constScanLine(h - 1));
  for (int x = 0; x < w; ++x)
    if (!faint(top[x]) || !faint(bottom[x])) return false;
  for (int y = 1; y < h - 1; ++y) {
    const auto *line = reinterpret_cast<const std::uint32_t *>(image.constScanLine(y));
    if (!faint(line[0]) || !faint(line[w - 1])) return false;
  }
  return true;
}

namespace {

// The directions a footprint's bands are measured across: eight turns of π/8.
const std::array<QPointF, Footprint::kDirections> &footprintDirections() {
  static const std::array<QPointF, Footprint::kDirections> directions = [] {
    std::array<QPointF, Footprint::kDirections> d;
    for (int j = 0; j < Footprint::kDirections; ++j) {
      const double a = j * std::numbers::pi / Footprint::kDirections;
      d[size_t(j)] = {std::cos(a), std::sin(a)};
    }
    return d;
  }();
  return directions;
}

}  // namespace

Footprint footprintOf(const QImage &image) {
  Footprint f;
  if (image.isNull()) return f;
  f.low.fill(INFINITY);
  f.high.fill(-INFINITY);
  const auto &directions = footprintDirections();
  auto take = [&](double x, double y) {
    for (int j = 0; j < Footprint::kDirections; ++j) {
      const float along = float(directions[size_t(j)].x() * x + directions[size_t(j)].y() * y);
      f.low[size_t(j)] = std::min(f.low[size_t(j)], along);
      f.high[size_t(j)] = std::max(f.high[size_t(j)], along);
    }
  };
  const int w = image.width();
  f.clear = false;
  if (image.format() != QImage::Format_ARGB32_Premultiplied) {
    // Not read here: the whole image.
    for (const QPointF corner : {QPointF(0, 0), QPointF(w, 0), QPointF(0, image.height()), QPointF(w, image.height())})
      take(corner.x(), corner.y());
    return f;
  }
  f.clear = true;
  for (int y = 0; y < image.height(); ++y) {
    // A row's bands are reached at its first and last pixel that is not clear.
    const auto *line = reinterpret_cast<const std::uint32_t *>(image.constScanLine(y));
    int first = 0, last = w - 1;
    while (first < w && line[first] == 0) ++first;
    if (first == w) continue;
    while (line[last] == 0) --last;
    take(first + 0.5, y + 0.5);
    take(last + 0.5, y + 0.5);
    f.clear = false;
  }
  return f;
}

const Footprint &keptFootprint(const QImage &image) {
  // Sprites are drawn again and again, a few hundred of them kept at a time.
  constexpr size_t kKept = 512;
  thread_local std::list<std::pair<qint64, Footprint>> order;  // most recently used first
  thread_local std::unordered_map<qint64, std::list<std::pair<qint64, Footprint>>::iterator> byKey;
  const qint64 key = image.cacheKey();
  if (auto at = byKey.find(key); at != byKey.end()) {
    order.splice(order.begin(), order, at->second);
    return order.front().second;
  }
  if (order.size() >= kKept) {
    byKey.erase(order.back().first);
    order.pop_back();
  }
  // Only faint-edged images are blitted: the rest are not read past their edges.
  Footprint footprint;
  if (faintEdges(image)) {
    footprint = footprintOf(image);
    footprint.faint = true;
  } else {
    footprint.clear = false;
    footprint.low.fill(-INFINITY);
    footprint.high.fill(INFINITY);
  }
  order.emplace_front(key, footprint);
  byKey.emplace(key, order.begin());
  return order.front().second;
}

namespace {

bool drawNarrowed(QImage &target, const QImage &source, const QTransform &toTarget, double opacity, const QRect &clip,
                  bool smooth, const Footprint *footprint) {
  if (target.format() != QImage::Format_ARGB32_Premultiplied || source.format() != QImage::Format_ARGB32_Premultiplied)
    return false;
  if (!toTarget.isAffine() || !toTarget.isInvertible() || source.isNull()) return false;
  // 16.16 positions hold coordinates below 32768.
  if (source.width() >= 32768 || source.height() >= 32768) return false;
  const std::uint32_t alpha = std::uint32_t(std::lround(std::clamp(opacity, 0.0, 1.0) * 255));
  if (alpha == 0 || (footprint && footprint->clear)) return true;
  const QTransform back = toTarget.inverted();
  const QRect area = toTarget.mapRect(QRectF(source.rect())).toAlignedRect().intersected(clip).intersected(target.rect());
  if (area.isEmpty()) return true;
  const Source s{reinterpret_cast<const std::uint32_t *>(source.constBits()), int(source.bytesPerLine() / 4),
                 source.width() - 1, source.height() - 1};
  // Written where the painter writes: the target is being painted, never detached.
  auto *bits = reinterpret_cast<std::uint32_t *>(const_cast<uchar *>(target.constBits()));
  const qsizetype stride = target.bytesPerLine() / 4;
  const double fixed = 65536;
  // The footprint's bands as the target's rows cross them: the columns a row
  // keeps run between two bounds linear in the row's centre, or, across a
  // band that lies along the rows, all or none of them.
  struct Band {
    double from, fromPerRow, to, toPerRow;
    bool alongRows;
  };
  std::array<Band, Footprint::kDirections> bands{};
  int bandCount = 0;
  if (footprint) {
    // A sample farther than this across a band from every pixel that is not
    // clear reads only clear ones, smoothed or not (and a step's rounding).
    constexpr double reach = 1.6;
    const auto &directions = footprintDirections();
    for (int j = 0; j < Footprint::kDirections; ++j) {
      const QPointF n = directions[size_t(j)];
      // Across the band at a row's centre y + 0.5 and column x: at + cy·perRow + x·step.
      const double at = n.x() * (back.m11() * 0.5 + back.dx()) + n.y() * (back.m12() * 0.5 + back.dy());
      const double perRow = n.x() * back.m21() + n.y() * back.m22(), step = n.x() * back.m11() + n.y() * back.m12();
      const double low = footprint->low[size_t(j)] - reach, high = footprint->high[size_t(j)] + reach;
      Band &band = bands[size_t(bandCount++)];
      if (std::abs(step) < 1e-9) {
        // A row is kept whole when low − across <= 0 <= high − across, or not at all.
        band = {low - at, -perRow, high - at, -perRow, true};
        continue;
      }
      const double a = (low - at) / step, da = -perRow / step, c = (high - at) / step, dc = -perRow / step;
      band = step > 0 ? Band{a, da, c, dc, false} : Band{c, dc, a, da, false};
    }
  }
  for (int y = area.top(); y <= area.bottom(); ++y) {
    // The source position of the centre of target pixel x is (u0 + x·du, v0 + x·dv).
    const double cy = y + 0.5;
    const double u0 = back.m11() * 0.5 + back.m21() * cy + back.dx(), v0 = back.m12() * 0.5 + back.m22() * cy + back.dy();
    double from = area.left(), to = area.right() + 1;
    narrow(u0, back.m11(), source.width(), from, to);
    narrow(v0, back.m12(), source.height(), from, to);
    const int start = std::max(area.left(), int(std::ceil(from)));
    for (int j = 0; j < bandCount; ++j) {
      const Band &band = bands[size_t(j)];
      const double low = band.from + cy * band.fromPerRow, high = band.to + cy * band.toPerRow;
      if (band.alongRows) {
        if (low > 0 || high < 0) to = from;
      } else {
        from = std::max(from, low);
        to = std::min(to, high);
      }
    }
    const int first = std::max(start, int(std::ceil(from))), end = std::min(area.right() + 1, int(std::ceil(to)));
    if (end <= first) continue;
    // A smoothed sample weighs the four pixels whose centres surround it.
    const double shift = smooth ? 0.5 : 0;
    // Stepped from the row's start as an unnarrowed row steps: the same samples.
    const std::int32_t du = std::int32_t(std::lround(back.m11() * fixed)), dv = std::int32_t(std::lround(back.m12() * fixed));
    const Row r{bits + y * stride + first, end - first,
                std::int32_t(std::lround((u0 + start * back.m11() - shift) * fixed)) + (first - start) * du,
                std::int32_t(std::lround((v0 + start * back.m12() - shift) * fixed)) + (first - start) * dv, du, dv};
#if defined(__x86_64__)
    if (wideRows) {
      if (smooth) rowAvx2<true>(r, s, alpha);
      else rowAvx2<false>(r, s, alpha);
      continue;
    }
#endif
    if (smooth) rowScalar<true>(r, s, alpha);
    else rowScalar<false>(r, s, alpha);
  }
  return true;
}

}  // namespace

bool draw(QImage &target, const QImage &source, const QTransform &toTarget, double opacity, const QRect &clip, bool smooth) {
  return drawNarrowed(target, source, toTarget, opacity, clip, smooth, nullptr);
}

bool draw(QImage &target, const QImage &source, const QTransform &toTarget, double opacity, const QRect &clip, bool smooth,
          const Footprint &footprint) {
  return drawNarrowed(target, source, toTarget, opacity, clip, smooth, &footprint);
}

bool useWideRowsForTesting(bool on) {
#if defined(__x86_64__)
  wideRows = on && kAvx2;
  return wideRows == on;
#else
  return !on;
#endif
}

}  // namespace ui::turned_images
