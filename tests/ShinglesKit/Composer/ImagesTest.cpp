// Thumbnails of local pictures (scaled, upright, cached first in first out,
// keyed by the file's modification time) and photos made JPEG.
#include <gtest/gtest.h>

#include "ShinglesKit/src/ShinglesImages.h"

#include <QBuffer>
#include <QCoroTask>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <vector>

using namespace shingles;

namespace {

// The buffer writes straight into bytes through the pointer it is given and must be open for
// writing before save() can use it. The format name alone picks the encoder, since there is no
// file name to take it from.
QByteArray encoded(const QImage &image, const char *format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}

QImage filled(int w, int h, QColor color) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(color);
  return image;
}

class Images : public ::testing::Test {
 protected:
  // The thumbnail cache outlives a single test, so it is emptied before each one. Without this,
  // the test that counts insertions could start with pictures left by an earlier test and push out
  // the wrong one.
  void SetUp() override { clearThumbnailCacheForTesting(); }
  // A relative name lands in the temporary folder and an absolute one is used as it stands. The
  // content is JPEG whatever the name ends in. The turn is stored as an instruction beside the
  // pixels, which stay as given. A failed write is reported with EXPECT because ASSERT cannot be
  // used in a function that returns a value.
  QString write(const QString &name, const QImage &image, QImageIOHandler::Transformations turn = {}) {
    const QString path = QDir::isAbsolutePath(name) ? name : dir.filePath(name);
    QImageWriter writer(path, "jpeg");
    writer.setTransformation(turn);
    EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
    return path;
  }
  // Blocks until the lookup task is done, decoding included, so tests can use the result on the
  // next line. cachedThumbnailIfPresent() is called directly instead, to see what is kept without
  // causing a decode.
  static std::optional<QImage> thumbnail(const QString &path) { return QCoro::waitFor(cachedThumbnail(path)); }
  QTemporaryDir dir;
};

TEST_F(Images, PhotosBecomeJPEGAndWhatIsNoPictureBecomesNothing) {
  // These 53 bytes carry the JPEG signature but cannot be decoded. Getting them back unchanged
  // shows that the leading bytes decide, with no decoding and encoding again, which would also
  // cost quality.
  const QByteArray damagedJpeg = QByteArray("\xFF\xD8\xFF", 3) + QByteArray(50, 'x');
  EXPECT_EQ(normalizedJPEGData(damagedJpeg), damagedJpeg) << "JPEG is kept byte for byte";
  const std::optional<QByteArray> fromPng = normalizedJPEGData(encoded(filled(30, 20, Qt::blue), "PNG"));
  ASSERT_TRUE(fromPng.has_value());
  EXPECT_TRUE(fromPng->startsWith("\xFF\xD8\xFF"));
  const QImage back = QImage::fromData(*fromPng);
  EXPECT_EQ(back.size(), QSize(30, 20));
  // See-through parts become white, not black.
  QImage clear(4, 4, QImage::Format_ARGB32);
  clear.fill(Qt::transparent);
  const QImage flat = QImage::fromData(*normalizedJPEGData(encoded(clear, "PNG")));
  // A transparent pixel here is zero in all four channels, so merely dropping its alpha would give
  // black, a grey value of 0. White gives 255, and the limit of 240 leaves room for JPEG loss.
  EXPECT_GT(qGray(flat.pixel(1, 1)), 240);
  // The inputs are no bytes at all, two of the three signature bytes, and text that merely
  // mentions an image type.
  for (const QByteArray &junk : {QByteArray(), QByteArray("\xFF\xD8", 2), QByteArray("ftypheic not really")})
    EXPECT_FALSE(normalizedJPEGData(junk).has_value()) << junk.toHex().toStdString();
}

TEST_F(Images, ThumbnailsAreAtMost660PixelsAndUpright) {
  EXPECT_FALSE(thumbnail(dir.filePath(QStringLiteral("missing.jpg"))).has_value());
  EXPECT_FALSE(cachedThumbnailIfPresent(dir.filePath(QStringLiteral("missing.jpg"))).has_value());
  QFile junk(dir.filePath(QStringLiteral("junk.jpg")));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("no picture");
  junk.close();
  EXPECT_FALSE(thumbnail(junk.fileName()).has_value());
  EXPECT_FALSE(cachedThumbnailIfPresent(junk.fileName()).has_value()) << "a failure is not cached";

  const std::optional<QImage> tall = thumbnail(write(QStringLiteral("tall.jpg"), filled(1000, 2000, Qt::green)));
  ASSERT_TRUE(tall.has_value());
  // The longer side sets the scale: 660 / 2000 = 0.33, so 1000 by 2000 becomes 330 by 660.
  EXPECT_EQ(tall->size(), QSize(330, 660));
  // Stored lying down with the instruction to turn it: comes out standing.
  const std::optional<QImage> turned =
      thumbnail(write(QStringLiteral("turned.jpg"), filled(2000, 1000, Qt::green), QImageIOHandler::TransformationRotate90));
  ASSERT_TRUE(turned.has_value());
  // The stored pixels are 2000 by 1000. Had the turn been ignored, the size would be 660 by 330.
  EXPECT_EQ(turned->size(), QSize(330, 660));
  const std::optional<QImage> small = thumbnail(write(QStringLiteral("small.jpg"), filled(40, 30, Qt::green)));
  ASSERT_TRUE(small.has_value());
  EXPECT_EQ(small->size(), QSize(40, 30)) << "never enlarged";
}

TEST_F(Images, TheCacheKeepsThe48NewestAndAnEditedFileIsDecodedAgain) {
  std::vector<QString> paths;
  // One file more than the cache holds, so a single further insertion later pushes out exactly one
  // picture.
  for (int i = 0; i < 49; ++i) paths.push_back(write(QStringLiteral("p%1.jpg").arg(i), filled(20, 20, Qt::red)));
  for (int i = 0; i < 48; ++i) ASSERT_TRUE(thumbnail(paths[i]).has_value());
  for (int i = 0; i < 48; ++i) EXPECT_TRUE(cachedThumbnailIfPresent(paths[i]).has_value()) << i;
  ASSERT_TRUE(thumbnail(paths[0]).has_value());  // a hit does not refresh its place
  // The 49th insertion. Were the cache ordered by last use, the hit just before would have saved
  // the first picture and the second would have gone instead.
  ASSERT_TRUE(thumbnail(paths[48]).has_value());
  EXPECT_FALSE(cachedThumbnailIfPresent(paths[0]).has_value()) << "the oldest insertion goes first";
  EXPECT_TRUE(cachedThumbnailIfPresent(paths[1]).has_value());

  // Rewritten with a new modification time: a new key, a fresh picture.
  const QString edited = paths[5];
  write(QStringLiteral("p5.jpg"), filled(20, 20, Qt::blue));
  QFile file(edited);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  // A minute ahead, so the time surely differs from the first write even if both fall within one
  // tick of the file system's clock.
  ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(60), QFileDevice::FileModificationTime));
  file.close();
  EXPECT_FALSE(cachedThumbnailIfPresent(edited).has_value());
  const std::optional<QImage> fresh = thumbnail(edited);
  ASSERT_TRUE(fresh.has_value());
  EXPECT_GT(qBlue(fresh->pixel(10, 10)), 200);
  EXPECT_TRUE(thumbnailKey(edited)->startsWith(edited + u'|'));
}

// A hit on a file already confirmed reads no stat, so each way a file can
// change under a kept picture must still give the file's picture as it is now.
TEST_F(Images, AConfirmedHitFollowsEveryChangeOfTheFileAndItsWay) {
  // Opened with ReadWrite because setting the time needs an open file and WriteOnly alone would
  // empty it. A failed ASSERT leaves only this lambda, not the test that calls it.
  const auto touchLater = [](const QString &path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(60), QFileDevice::FileModificationTime));
  };
  struct Case {
    const char *name;
    std::function<void(const QString &folder, const QString &path)> change;
    bool gone;
  };
  const std::vector<Case> cases = {
      {"rewritten in place",
       [&](const QString &, const QString &path) {
         write(path, filled(20, 20, Qt::blue));
         touchLater(path);
       },
       false},
      {"another file renamed over it",
       [&](const QString &folder, const QString &path) {
         const QString other = write(folder + QStringLiteral("/other.jpg"), filled(20, 20, Qt::blue));
         // Stamped before the rename, since a renamed file brings its own modification time along.
         touchLater(other);
         // The system call replaces an existing target in one step, while QFile::rename refuses
         // when the target exists.
         ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);
       },
       false},
      {"its folder moved away and another put in its place",
       [&](const QString &folder, const QString &path) {
         ASSERT_TRUE(QDir().rename(folder, folder + QStringLiteral("-old")));
         ASSERT_TRUE(QDir().mkpath(folder));
         write(path, filled(20, 20, Qt::blue));
         touchLater(path);
       },
       false},
      {"deleted", [](const QString &, const QString &path) { ASSERT_TRUE(QFile::remove(path)); }, true},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    // Each case gets a folder of its own, because one of them moves the whole folder away.
    const QString folder = QStringLiteral("%1/case%2").arg(QDir(dir.path()).canonicalPath()).arg(i);
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = write(folder + QStringLiteral("/shot.jpg"), filled(20, 20, Qt::red));
    // The first round decodes and keeps the picture, the second is a hit on it, so the change
    // below meets a file that was already confirmed.
    for (int hit = 0; hit < 2; ++hit) {
      const std::optional<QImage> kept = thumbnail(path);
      ASSERT_TRUE(kept.has_value());
      EXPECT_GT(qRed(kept->pixel(10, 10)), 200);
    }
    cases[i].change(folder, path);
    const std::optional<QImage> now = thumbnail(path);
    // Asked after thumbnail(), which has put the new picture in the cache by then. For the deleted
    // file nothing may be found, not even the old red picture.
    EXPECT_EQ(cachedThumbnailIfPresent(path).has_value(), !cases[i].gone);
    if (cases[i].gone) {
      EXPECT_FALSE(now.has_value());
      continue;
    }
    ASSERT_TRUE(now.has_value());
    EXPECT_GT(qBlue(now->pixel(10, 10)), 200);
  }
}

// The watch keeps a few times the cache's worth of paths, then drops them
// all: a file confirmed before that is stat'ed again, not trusted unwatched.
TEST_F(Images, AConfirmedHitIsCheckedAgainAfterTheWatchDroppedItsPaths) {
  const QString folder = QDir(dir.path()).canonicalPath();
  const QString path = write(folder + QStringLiteral("/shot.jpg"), filled(20, 20, Qt::red));
  for (int i = 0; i < 8 * kThumbnailCacheCapacity; ++i) {
    const QString other = write(folder + QStringLiteral("/other%1.jpg").arg(i), filled(20, 20, Qt::green));
    // Each file is asked for twice, once to load it and once as a hit. Coming back to the same
    // path in each round keeps its picture present although the other files keep pushing older
    // entries out.
    for (const QString &each : {other, other, path, path}) ASSERT_TRUE(thumbnail(each).has_value());
  }
  write(path, filled(20, 20, Qt::blue));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(60), QFileDevice::FileModificationTime));
  const std::optional<QImage> now = thumbnail(path);
  ASSERT_TRUE(now.has_value());
  EXPECT_GT(qBlue(now->pixel(10, 10)), 200);
}

}  // namespace
