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

// Y'CbCr to RGB in 8.8 fixed point, for the frame's matrix and range.
struct YuvMatrix {
  int y, rv, gu, gv, bu, yOffset;
  static YuvMatrix of(const QVideoFrameFormat &format) {
    const bool hd = format.colorSpace() == QVideoFrameFormat::ColorSpace_BT709;
    if (format.colorRange() == QVideoFrameFormat::ColorRange_Full)
      return hd ? YuvMatrix{256, 403, -48, -120, 475, 0} : YuvMatrix{256, 359, -88, -183, 454, 0};
    return hd ? YuvMatrix{298, 459, -55, -136, 541, 16} : YuvMatrix{298, 409, -100, -208, 516, 16};
  }
  QRgb rgb(int luma, int cb, int cr) const {
    const int c = (luma - yOffset) * y + 128, d = cb - 128, e = cr - 128;
    auto clamp8 = [](int v) { return std::clamp(v >> 8, 0, 255); };
    return qRgb(clamp8(c + rv * e), clamp8(c + gu * d + gv * e), clamp8(c + bu * d));
  }
};

// `sample(x, y, luma, cb, cr)` reads one source pixel.
template <class Sample>
QImage converted(QSize fill, const CoverSampling &at, const YuvMatrix &m, Sample sample) {
  QImage image(fill, QImage::Format_RGB32);
  for (int j = 0; j < fill.height(); ++j) {
    auto *line = reinterpret_cast<QRgb *>(image.scanLine(j));
    const int y = at.ys[size_t(j)];
    for (int i = 0; i < fill.width(); ++i) {
      int luma, cb, cr;
      sample(at.xs[size_t(i)], y, luma, cb, cr);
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
  const YuvMatrix m = YuvMatrix::of(frame.surfaceFormat());
  const uchar *p0 = frame.bits(0);
  const int s0 = frame.bytesPerLine(0);
  switch (format) {
    case QVideoFrameFormat::Format_NV12:
    case QVideoFrameFormat::Format_NV21: {
      const uchar *uv = frame.bits(1);
      const int s1 = frame.bytesPerLine(1), u = format == QVideoFrameFormat::Format_NV12 ? 0 : 1;
      return converted(fill, at, m, [=](int x, int y, int &l, int &cb, int &cr) {
        l = p0[y * s0 + x];
        const uchar *c = uv + (y / 2) * s1 + (x / 2) * 2;
        cb = c[u];
        cr = c[1 - u];
      });
    }
    case QVideoFrameFormat::Format_YUV420P:
    case QVideoFrameFormat::Format_YV12: {
      const bool yv12 = format == QVideoFrameFormat::Format_YV12;
      const uchar *pu = frame.bits(yv12 ? 2 : 1), *pv = frame.bits(yv12 ? 1 : 2);
      const int su = frame.bytesPerLine(yv12 ? 2 : 1), sv = frame.bytesPerLine(yv12 ? 1 : 2);
      return converted(fill, at, m, [=](int x, int y, int &l, int &cb, int &cr) {
        l = p0[y * s0 + x];
        cb = pu[(y / 2) * su + x / 2];
        cr = pv[(y / 2) * sv + x / 2];
      });
    }
    case QVideoFrameFormat::Format_YUYV:
    case QVideoFrameFormat::Format_UYVY: {
      // YUYV: Y0 U Y1 V; UYVY: U Y0 V Y1.
      const int yAt = format == QVideoFrameFormat::Format_YUYV ? 0 : 1, cAt = 1 - yAt;
      return converted(fill, at, m, [=](int x, int y, int &l, int &cb, int &cr) {
        const uchar *line = p0 + y * s0;
        l = line[x * 2 + yAt];
        cb = line[(x & ~1) * 2 + cAt];
        cr = line[(x & ~1) * 2 + cAt + 2];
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
