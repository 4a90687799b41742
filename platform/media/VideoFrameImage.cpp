#include "VideoFrameImage.h"

#include <QVideoFrame>
#include <QVideoFrameFormat>

#include <algorithm>
#include <vector>

namespace platform {
namespace video_frame_image_detail {

// Nearest source pixel of each target column and row for a centred crop that
// covers the target.
struct CoverSampling {
  std::vector<int> xs, ys;
  CoverSampling(QSize source, QSize fill, bool mirrored) : xs(size_t(fill.width())), ys(size_t(fill.height())) {
    const double scale =
        std::max(double(fill.width()) / source.width(), double(fill.height()) / source.height());
    const double left = (source.width() - fill.width() / scale) / 2;
    const double top = (source.height() - fill.height() / scale) / 2;
    for (int i = 0; i < fill.width(); ++i)
      xs[size_t(mirrored ? fill.width() - 1 - i : i)] = std::clamp(int(left + (i + 0.5) / scale), 0, source.width() - 1);
    for (int j = 0; j < fill.height(); ++j) ys[size_t(j)] = std::clamp(int(top + (j + 0.5) / scale), 0, source.height() - 1);
  }
};

// Y'CbCr to RGB in 8.8 fixed point, for the frame's matrix and range, by
// table: a preview converts a few hundred thousand pixels per frame.
struct YuvMatrix {
  int luma[256], rv[256], gu[256], gv[256], bu[256];
  uchar clip[2048];  // a sum shifted down, offset by 1024, clamped to 0–255

  explicit YuvMatrix(const QVideoFrameFormat &format) {
    const bool hd = format.colorSpace() == QVideoFrameFormat::ColorSpace_BT709;
    const bool full = format.colorRange() == QVideoFrameFormat::ColorRange_Full;
    // y, red from cr, green from cb and cr, blue from cb.
    const int k[5] = {full ? 256 : 298, full ? (hd ? 403 : 359) : (hd ? 459 : 409), full ? (hd ? -48 : -88) : (hd ? -55 : -100),
                      full ? (hd ? -120 : -183) : (hd ? -136 : -208), full ? (hd ? 475 : 454) : (hd ? 541 : 516)};
    const int offset = full ? 0 : 16;
    for (int i = 0; i < 256; ++i) {
      luma[i] = (i - offset) * k[0] + 128;
      rv[i] = (i - 128) * k[1];
      gu[i] = (i - 128) * k[2];
      gv[i] = (i - 128) * k[3];
      bu[i] = (i - 128) * k[4];
    }
    for (int i = 0; i < 2048; ++i) clip[i] = uchar(std::clamp(i - 1024, 0, 255));
  }
  QRgb rgb(int l, int cb, int cr) const {
    const int c = luma[l];
    return 0xff000000u | uint(clip[((c + rv[cr]) >> 8) + 1024]) << 16 | uint(clip[((c + gu[cb] + gv[cr]) >> 8) + 1024]) << 8 |
           uint(clip[((c + bu[cb]) >> 8) + 1024]);
  }
};

// `rowOf(y)` gives the reader of one source row, `read(x, luma, cb, cr)`, so
// each row's plane offsets are worked out once.
template <class RowOf>
QImage converted(QSize fill, const CoverSampling &at, const YuvMatrix &m, RowOf rowOf) {
  QImage image(fill, QImage::Format_RGB32);
  const int *xs = at.xs.data();
  for (int j = 0; j < fill.height(); ++j) {
    auto *line = reinterpret_cast<QRgb *>(image.scanLine(j));
    const auto read = rowOf(at.ys[size_t(j)]);
    for (int i = 0; i < fill.width(); ++i) {
      int luma, cb, cr;
      read(xs[i], luma, cb, cr);
      line[i] = m.rgb(luma, cb, cr);
    }
  }
  return image;
}

// The camera formats a webcam gives, read straight from their planes; nothing
// (a null image) for any other.
QImage directImage(const QVideoFrame &frame, QSize fill, bool mirrored) {
  const QVideoFrameFormat::PixelFormat format = frame.pixelFormat();
  const CoverSampling at(frame.size(), fill, mirrored);
  const YuvMatrix m(frame.surfaceFormat());
  const uchar *p0 = frame.bits(0);
  const int s0 = frame.bytesPerLine(0);
  switch (format) {
    case QVideoFrameFormat::Format_NV12:
    case QVideoFrameFormat::Format_NV21: {
      const uchar *uv = frame.bits(1);
      const int s1 = frame.bytesPerLine(1), cbAt = format == QVideoFrameFormat::Format_NV12 ? 0 : 1, crAt = 1 - cbAt;
      return converted(fill, at, m, [=](int y) {
        const uchar *luma = p0 + y * s0, *chroma = uv + (y / 2) * s1;
        return [=](int x, int &l, int &cb, int &cr) {
          l = luma[x];
          cb = chroma[(x & ~1) + cbAt];
          cr = chroma[(x & ~1) + crAt];
        };
      });
    }
    case QVideoFrameFormat::Format_YUV420P:
    case QVideoFrameFormat::Format_YV12: {
      const bool yv12 = format == QVideoFrameFormat::Format_YV12;
      const uchar *pu = frame.bits(yv12 ? 2 : 1), *pv = frame.bits(yv12 ? 1 : 2);
      const int su = frame.bytesPerLine(yv12 ? 2 : 1), sv = frame.bytesPerLine(yv12 ? 1 : 2);
      return converted(fill, at, m, [=](int y) {
        const uchar *luma = p0 + y * s0, *blue = pu + (y / 2) * su, *red = pv + (y / 2) * sv;
        return [=](int x, int &l, int &cb, int &cr) {
          l = luma[x];
          cb = blue[x / 2];
          cr = red[x / 2];
        };
      });
    }
    case QVideoFrameFormat::Format_YUYV:
    case QVideoFrameFormat::Format_UYVY: {
      // YUYV: Y0 U Y1 V; UYVY: U Y0 V Y1.
      const int yAt = format == QVideoFrameFormat::Format_YUYV ? 0 : 1, cAt = 1 - yAt;
      return converted(fill, at, m, [=](int y) {
        const uchar *line = p0 + y * s0;
        return [=](int x, int &l, int &cb, int &cr) {
          l = line[x * 2 + yAt];
          const uchar *pair = line + (x & ~1) * 2 + cAt;
          cb = pair[0];
          cr = pair[2];
        };
      });
    }
    default: return {};
  }
}

}  // namespace video_frame_image_detail

QImage previewImage(const QVideoFrame &input, bool mirrored, QSize fill) {
  if (!fill.isEmpty() && !input.size().isEmpty()) {
    QVideoFrame frame(input);
    if (frame.map(QVideoFrame::ReadOnly)) {
      QImage image = video_frame_image_detail::directImage(frame, fill, mirrored);
      frame.unmap();
      if (!image.isNull()) return image;
    }
  }
  QImage image = input.toImage();
  if (!fill.isEmpty() && !image.isNull()) {
    const QImage cover = image.scaled(fill, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    image = cover.copy(QRect(QPoint((cover.width() - fill.width()) / 2, (cover.height() - fill.height()) / 2), fill));
  }
  // Mirrored in place: a camera frame is only ever drawn once.
  return mirrored ? std::move(image).mirrored(true, false) : image;
}

}  // namespace platform
