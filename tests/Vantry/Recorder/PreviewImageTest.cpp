// Camera frames converted straight from their planes at the view's size must
// show what Qt's own conversion shows at the same spots: the right plane and
// byte for each of luma, blue and red difference, the centred crop and the
// mirror.
#include "platform/media/VideoFrameImage.h"

#include <QVideoFrame>
#include <QVideoFrameFormat>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Luma and chroma vary by position, so a sample taken from the wrong place,
// plane or byte comes out in another colour.
int lumaAt(int x, int y) { return 16 + (x * 7 + y * 3) % 220; }
int blueAt(int cx, int cy) { return 78 + (cx * 9 + cy * 5) % 100; }
int redAt(int cx, int cy) { return 78 + (cx * 5 + cy * 13) % 100; }

QVideoFrame patternFrame(QVideoFrameFormat::PixelFormat format, QSize size) {
  QVideoFrame frame(QVideoFrameFormat(size, format));
  EXPECT_TRUE(frame.map(QVideoFrame::WriteOnly));
  const int w = size.width(), h = size.height();
  auto plane = [&](int i, int x, int y) -> uchar & { return frame.bits(i)[y * frame.bytesPerLine(i) + x]; };
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int l = lumaAt(x, y), cb = blueAt(x / 2, y / 2), cr = redAt(x / 2, y / 2);
      switch (format) {
        case QVideoFrameFormat::Format_NV12:
        case QVideoFrameFormat::Format_NV21:
          plane(0, x, y) = uchar(l);
          plane(1, (x / 2) * 2, y / 2) = uchar(format == QVideoFrameFormat::Format_NV12 ? cb : cr);
          plane(1, (x / 2) * 2 + 1, y / 2) = uchar(format == QVideoFrameFormat::Format_NV12 ? cr : cb);
          break;
        case QVideoFrameFormat::Format_YUV420P:
        case QVideoFrameFormat::Format_YV12: {
          const bool yv12 = format == QVideoFrameFormat::Format_YV12;
          plane(0, x, y) = uchar(l);
          plane(yv12 ? 2 : 1, x / 2, y / 2) = uchar(cb);
          plane(yv12 ? 1 : 2, x / 2, y / 2) = uchar(cr);
          break;
        }
        case QVideoFrameFormat::Format_YUYV:
        case QVideoFrameFormat::Format_UYVY: {
          // 4:2:2: one chroma pair per two pixels of a line.
          const int c = redAt(x / 2, y), b = blueAt(x / 2, y);
          const bool yuyv = format == QVideoFrameFormat::Format_YUYV;
          plane(0, x * 2 + (yuyv ? 0 : 1), y) = uchar(l);
          plane(0, (x / 2) * 4 + (yuyv ? 1 : 0), y) = uchar(b);
          plane(0, (x / 2) * 4 + (yuyv ? 3 : 2), y) = uchar(c);
          break;
        }
        default: ADD_FAILURE() << "no pattern for this format";
      }
    }
  }
  frame.unmap();
  return frame;
}

bool near(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) <= 4 && std::abs(qGreen(a) - qGreen(b)) <= 4 && std::abs(qBlue(a) - qBlue(b)) <= 4;
}

class PreviewImageFormats : public ::testing::TestWithParam<QVideoFrameFormat::PixelFormat> {};

TEST_P(PreviewImageFormats, MatchesQtsConversionAtTheCroppedScaledAndMirroredSpots) {
  // 64 x 32 into 24 x 16: half size, 8 columns cropped on each side.
  const QVideoFrame frame = patternFrame(GetParam(), QSize(64, 32));
  const QImage reference = frame.toImage();
  ASSERT_FALSE(reference.isNull());
  for (const bool mirrored : {false, true}) {
    const QImage image = platform::previewImage(frame, mirrored, QSize(24, 16));
    ASSERT_EQ(image.size(), QSize(24, 16));
    int wrong = 0;
    for (int j = 0; j < 16; ++j)
      for (int i = 0; i < 24; ++i) {
        const QRgb expected = reference.pixel(9 + 2 * (mirrored ? 23 - i : i), 2 * j + 1);
        if (!near(image.pixel(i, j), expected)) ++wrong;
      }
    EXPECT_EQ(wrong, 0) << (mirrored ? "mirrored" : "as filmed");
  }
}

INSTANTIATE_TEST_SUITE_P(CameraFormats, PreviewImageFormats,
                         ::testing::Values(QVideoFrameFormat::Format_NV12, QVideoFrameFormat::Format_NV21,
                                           QVideoFrameFormat::Format_YUV420P, QVideoFrameFormat::Format_YV12,
                                           QVideoFrameFormat::Format_YUYV, QVideoFrameFormat::Format_UYVY));

TEST(PreviewImageTest, OtherFormatsAndNoFillGoThroughQtsConversion) {
  QVideoFrame frame(QVideoFrameFormat(QSize(40, 20), QVideoFrameFormat::Format_BGRA8888));
  ASSERT_TRUE(frame.map(QVideoFrame::WriteOnly));
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x)
      reinterpret_cast<quint32 *>(frame.bits(0) + y * frame.bytesPerLine(0))[x] = x < 20 ? 0xffff0000 : 0xff0000ff;
  frame.unmap();
  // As it is: the left half red, mirrored it is on the right.
  const QImage plain = platform::previewImage(frame, true);
  ASSERT_EQ(plain.size(), QSize(40, 20));
  EXPECT_EQ(plain.pixel(35, 10) & 0xffffff, 0xff0000u);
  EXPECT_EQ(plain.pixel(5, 10) & 0xffffff, 0x0000ffu);
  // Covering 10 x 10: the middle 20 x 20, half red and half blue.
  const QImage filled = platform::previewImage(frame, false, QSize(10, 10));
  ASSERT_EQ(filled.size(), QSize(10, 10));
  EXPECT_EQ(filled.pixel(1, 5) & 0xffffff, 0xff0000u);
  EXPECT_EQ(filled.pixel(8, 5) & 0xffffff, 0x0000ffu);
}

}  // namespace
