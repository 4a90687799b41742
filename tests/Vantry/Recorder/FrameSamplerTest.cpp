/*
 * Checks how stills are taken out of a movie and then made small enough to upload. The sampling
 * tests write real movies with GStreamer, wait for the sampling coroutine and read the number
 * shown in each still to learn which moment it came from. The upload tests need no movie: they
 * pass byte arrays and padded JPEGs that sit exactly on a size limit or one byte over it. The
 * numbered movie is written once and shared by its suite, so a test must not change it.
 */
#include "MovieFixture.h"

#include "Verification/FrameSampler.h"
#include "Verification/SizeTexts.h"

#include <QBuffer>
#include <QCoroTask>
#include <QImageReader>
#include <QImageWriter>
#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace vantry;

namespace {

// Unreadable bytes leave a null image of width 0, so a size check on the result fails instead of
// passing by accident.
QImage decoded(const QByteArray &jpeg) {
  QImage image;
  image.loadFromData(jpeg, "JPEG");
  return image;
}

std::vector<int> frameNumbers(const Frames &frames) {
  std::vector<int> numbers;
  for (const QByteArray &f : frames) numbers.push_back(platform::GeneratedCamera::frameNumberIn(decoded(f)));
  return numbers;
}

// Blocks until the coroutine is done. The 384 is the largest side of a still in pixels; a test of
// another limit calls the sampler itself.
platform::Result<Frames> sample(const QString &path, int count) {
  return QCoro::waitFor(FrameSampler::sampleFrames(QUrl::fromLocalFile(path), count, 384, 0.4));
}

// A 600 x 400 JPEG padded after its end marker (which readers ignore) to
// exactly `size` bytes.
QByteArray paddedJpeg(int size) {
  QImage image(600, 400, QImage::Format_RGB32);
  // The fixed seed gives the same picture, and so the same sizes, on every run.
  QRandomGenerator random(7);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      image.setPixel(x, y, qRgb(x % 256, y % 256, int(random.bounded(40))));
  // Goes down from quality 90 until the JPEG fits, then fills the rest with zero bytes. If even
  // quality 5 is too large the result is empty, so a caller that depends on the size should check
  // it.
  for (int quality = 90; quality > 0; quality -= 5) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    writer.write(image);
    if (bytes.size() <= size) return bytes + QByteArray(size - bytes.size(), '\0');
  }
  return {};
}

class FrameSamplerMovies : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // 100 numbered frames at 5 per second: 20 seconds.
    movie = new QString(vantry_test::writeNumberedMovie(QStringLiteral("numbered.mov"), 100));
  }
  static void TearDownTestSuite() { delete movie; }
  static QString *movie;
};
QString *FrameSamplerMovies::movie = nullptr;

TEST_F(FrameSamplerMovies, StillsComeFromTheCentresOfEqualSlicesInTimeOrder) {
  // The path is empty when the movie could not be written.
  ASSERT_FALSE(movie->isEmpty());
  const auto result = sample(*movie, 4);
  ASSERT_TRUE(result.ok()) << result.error().description.toStdString();
  // Centres at 2.5, 7.5, 12.5 and 17.5 s: frames 12.5, 37.5, 62.5, 87.5.
  const std::vector<int> numbers = frameNumbers(*result);
  const std::vector<int> centres{12, 37, 62, 87};
  // Must stop the test on a mismatch, because the loop indexes `numbers` by the expected count.
  ASSERT_EQ(numbers.size(), centres.size());
  for (size_t i = 0; i < centres.size(); ++i) {
    // At 5 frames per second 2.5 s is position 12.5, in the middle of frame 12, so either 12 or
    // its neighbour 13 is accepted.
    EXPECT_GE(numbers[i], centres[i]) << i;
    EXPECT_LE(numbers[i], centres[i] + 1) << i;
  }
  EXPECT_EQ(decoded(result->front()).size(), QSize(256, 144));  // already within 384 px
}

TEST_F(FrameSamplerMovies, TwentyFourStillsAtMostTheirSizeAndACountOfZeroTakesTheMiddle) {
  const auto many = sample(*movie, 24);
  ASSERT_TRUE(many.ok());
  const std::vector<int> numbers = frameNumbers(*many);
  ASSERT_EQ(numbers.size(), 24u);
  // A slice is 20 / 24 s, a little over four frames, and the stills must keep the order of time.
  EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
  const auto small = QCoro::waitFor(FrameSampler::sampleFrames(QUrl::fromLocalFile(*movie), 2, 100, 0.4));
  ASSERT_TRUE(small.ok());
  EXPECT_EQ(decoded(small->front()).width(), 100);

  // A count below one is treated as one: the only slice is the whole 20 s, its centre is 10 s, and
  // that is frame 50.
  for (int count : {0, -3}) {
    const auto one = sample(*movie, count);
    ASSERT_TRUE(one.ok());
    ASSERT_EQ(one->size(), 1u) << count;
    EXPECT_NEAR(frameNumbers(*one)[0], 50, 1) << count;
  }
}

TEST(FrameSamplerTest, AMovieOfUnknownLengthGivesOneStillFromTheStart) {
  // A stream of JPEG pictures states no duration and cannot seek.
  const QString path = vantry_test::moviePath(QStringLiteral("stream.mjpg"));
  // The 30 pictures would last 6 s, but the container does not say so; of the 24 stills asked for,
  // one comes back.
  ASSERT_TRUE(vantry_test::runGstLaunch({"videotestsrc", "num-buffers=30", "!",
                                         "video/x-raw,width=160,height=90,framerate=5/1", "!", "jpegenc", "!",
                                         "multipartmux", "!", "filesink", "location=" + path}));
  const auto result = sample(path, 24);
  ASSERT_TRUE(result.ok()) << result.error().description.toStdString();
  EXPECT_EQ(result->size(), 1u);
}

TEST(FrameSamplerTest, AnUnreadableOrMissingMovieFailsWithoutFrames) {
  const QString garbage = vantry_test::moviePath(QStringLiteral("garbage.mov"));
  QFile f(garbage);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QByteArray(5000, 'x'));
  // Closing flushes the bytes, so the sampler meets a full file that is no movie rather than an
  // empty one.
  f.close();
  const auto unreadable = sample(garbage, 24);
  ASSERT_FALSE(unreadable.ok());
  EXPECT_EQ(unreadable.error().description, QStringLiteral("Couldn't read any frames from the recording."));
  // A missing file is the loader's failure, passed on as it came.
  const auto missing = sample(vantry_test::moviePath(QStringLiteral("missing.mov")), 24);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().domain, QStringLiteral("MovieLoading"));
  EXPECT_FALSE(missing.error().description.isEmpty());
}

TEST(FrameSamplerTest, UploadPicksFramesEvenly) {
  struct Case {
    int count, maxCount;
    std::vector<int> picked;  // empty: all of them
  };
  // The odd numbers 1 to 47: 48 frames to 24 makes groups of two, and the later of each is picked.
  std::vector<int> odd;
  for (int i = 1; i < 48; i += 2) odd.push_back(i);
  // The picks agree with (i + 0.5) * count / maxCount rounded down. For 30 to 24 the step is 1.25:
  // 0.625, 1.875 and 3.125 give 0, 1 and 3, so 2 is skipped. Fewer frames than the limit all stay,
  // and a limit of 0 means no limit.
  const std::vector<Case> cases{
      {48, 24, odd},
      {30, 24, {0, 1, 3, 4, 5, 6, 8, 9, 10, 11, 13, 14, 15, 16, 18, 19, 20, 21, 23, 24, 25, 26, 28, 29}},
      {20, 24, {}},
      {20, 0, {}},
  };
  for (const Case &c : cases) {
    Frames frames;
    for (int i = 0; i < c.count; ++i) frames.push_back(QByteArray::number(i));  // tiny: never re-encoded
    const Frames out = FrameSampler::compressForUpload(frames, c.maxCount);
    std::vector<int> got;
    for (const QByteArray &f : out) got.push_back(f.toInt());
    std::vector<int> want = c.picked;
    if (want.empty())
      for (int i = 0; i < c.count; ++i) want.push_back(i);
    EXPECT_EQ(got, want) << c.count << " to " << c.maxCount;
  }
}

TEST(FrameSamplerTest, UploadShrinksFramesOverSixteenThousandBytesAndSetsOverThreeHundredThousand) {
  const QByteArray at = paddedJpeg(16000), over = paddedJpeg(16001);
  ASSERT_EQ(at.size(), 16000);
  Frames out = FrameSampler::compressForUpload({at, over}, 24);
  // Equal bytes show that a frame of exactly 16,000 was not encoded again; the one with 16,001
  // comes back 384 px wide.
  EXPECT_EQ(out[0], at);
  EXPECT_EQ(decoded(out[1]).width(), 384);

  // Exactly 300,000 bytes get no second pass; one byte more shrinks every frame to 320 px.
  const QByteArray frame = paddedJpeg(15000);
  Frames exact(20, frame);
  EXPECT_EQ(FrameSampler::compressForUpload(exact, 24), exact);
  Frames more = exact;
  more.back() = paddedJpeg(15001);
  out = FrameSampler::compressForUpload(more, 24);
  ASSERT_EQ(out.size(), 20u);
  for (const QByteArray &f : out) EXPECT_EQ(decoded(f).width(), 320);

  // What cannot be read stays as it was.
  const QByteArray junk(20000, 'j');
  EXPECT_EQ(FrameSampler::compressForUpload({junk}, 24).front(), junk);
}

TEST(FrameSamplerTest, ReencodingAppliesTheStoredOrientationAndRefusesUnreadableBytes) {
  QImage wide(200, 100, QImage::Format_RGB32);
  wide.fill(Qt::darkGreen);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  // Stored as an orientation tag while the pixels stay 200 x 100. Upright the picture is 100 x
  // 200, so a longest side of 50 gives 25 x 50; ignoring the tag would give 50 x 25.
  writer.setTransformation(QImageIOHandler::TransformationRotate90);
  ASSERT_TRUE(writer.write(wide));
  const QImage upright = decoded(FrameSampler::reencodeJPEG(bytes, 50, 0.4));
  EXPECT_EQ(upright.size(), QSize(25, 50));

  // Empty bytes are the sign of failure, for unreadable and for empty input alike.
  EXPECT_TRUE(FrameSampler::reencodeJPEG(QByteArray("not a picture"), 384, 0.4).isEmpty());
  EXPECT_TRUE(FrameSampler::reencodeJPEG({}, 384, 0.4).isEmpty());
}

TEST(FrameSamplerTest, Texts) {
  auto sized = [](std::vector<int> sizes) {
    Frames frames;
    for (int s : sizes) frames.push_back(QByteArray(s, 'f'));
    return frames;
  };
  Frames mixed = sized({9800, 15300});
  for (int i = 0; i < 22; ++i) mixed.push_back(QByteArray(i ? 12541 : 12539, 'f'));  // 301,000 bytes in all
  // Sizes are divided by 1024 and rounded: 301,000 gives 294, the smallest frame of 9,800 gives 10
  // and the largest of 15,300 gives 15.
  EXPECT_EQ(FrameSampler::summaryText(mixed), QStringLiteral("24 frames · 294 KB · 10–15 KB each"));
  EXPECT_EQ(FrameSampler::summaryText(sized({12000})), QStringLiteral("1 frame · 12 KB"));
  EXPECT_EQ(FrameSampler::summaryText({}), QStringLiteral("0 frames · 0 KB"));
  // When smallest and largest come to the same number the range shrinks to one; a single frame has
  // no "each" at all.
  EXPECT_EQ(FrameSampler::summaryText(sized({2048, 2048})), QStringLiteral("2 frames · 4 KB · 2 KB each"));
  EXPECT_EQ(FrameSampler::sizesText(sized({10240, 12288, 15360})), QStringLiteral("10, 12, 15 KB"));
  EXPECT_EQ(FrameSampler::sizesText({}), QStringLiteral("none"));

  // The unit changes at 1,000,000 bytes, but the division is by 1024 or 1024 * 1024. So 999,999 is
  // still 977 KB, and one byte more is 0.95 of a megabyte, shown as 1.0 MB.
  const std::vector<std::pair<qint64, QString>> bytes{{0, "0 KB"},           {511, "0 KB"},       {512, "1 KB"},
                                                      {999999, "977 KB"},    {1000000, "1.0 MB"}, {1500000, "1.4 MB"},
                                                      {4000000, "3.8 MB"}};
  for (const auto &[n, text] : bytes) EXPECT_EQ(byteCountText(n), text) << n;
  EXPECT_EQ(millisecondsText(999), QStringLiteral("999 ms"));
  EXPECT_EQ(millisecondsText(1000), QStringLiteral("1.0 s"));
}

}  // namespace
