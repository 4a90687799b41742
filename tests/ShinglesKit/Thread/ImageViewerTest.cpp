#include "ShinglesKit/src/ImageViewerView.h"
#include "ShinglesKit/src/ThreadSupport.h"

#include "fakes/backend/LocalNames.h"
#include "platform/core/HttpClient.h"
#include "platform/core/Paths.h"
#include "platform/ui/Node.h"
#include "platform/ui/RemoteImage.h"
#include "platform/ui/Testing.h"
#include "support/ReferenceImages.h"
#include "support/Waits.h"

#include <QBuffer>
#include <QDir>
#include <QImageWriter>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace shingles;
using vantry_testing::matchesReference;

namespace {

// A small landscape picture: a sky, a field and a sun, so a fitted copy shows.
QImage picture() {
  QImage img(480, 320, QImage::Format_RGB32);
  QPainter p(&img);
  p.fillRect(0, 0, 480, 200, QColor(0x7e, 0xb6, 0xe8));
  p.fillRect(0, 200, 480, 120, QColor(0x5c, 0x9e, 0x4a));
  p.setBrush(QColor(0xf5, 0xc5, 0x42));
  p.setPen(Qt::NoPen);
  p.drawEllipse(QPointF(360, 90), 44, 44);
  return img;
}

QByteArray png() {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  picture().save(&buffer, "PNG");
  return bytes;
}

// The fake picture host: /pic.png, /big.png (claims 21 MB), /text.png (no
// picture), /drop (hangs up), 404 elsewhere.
struct PictureHost {
  QList<fake::WireRequest> requests;
  fake::HttpListener listener{[this](QPointer<QTcpSocket> socket, fake::WireRequest request) {
    requests.push_back(request);
    if (!socket) return;
    if (request.path == u"/pic.png") {
      const QByteArray body = png();
      socket->write(fake::responseHead(200, {{"Content-Type", "image/png"}}, body.size(), request.keepAlive) + body);
    } else if (request.path == u"/big.png") {
      socket->write(fake::responseHead(200, {{"Content-Type", "image/png"}}, 21LL * 1024 * 1024, request.keepAlive));
      socket->write(QByteArray(64 * 1024, 'x'));
    } else if (request.path == u"/text.png") {
      socket->write(fake::responseHead(200, {{"Content-Type", "text/plain"}}, 5, request.keepAlive) + "hello");
    } else if (request.path == u"/drop") {
      socket->abort();
    } else {
      socket->write(fake::responseHead(404, {}, 0, request.keepAlive));
    }
  }};
  PictureHost() { EXPECT_TRUE(listener.listen()); }
  QUrl url(const QString &path) const { return QUrl(listener.url() + path); }
};

bool showsPicture(ui::testing::Harness &h) {
  return !h.findAll([](const ui::testing::Element &e) {
            return e.node() && e.node()->prim && e.node()->prim->debugName().startsWith(u"Image") &&
                   e.frame().width() > 100;
          }).empty();
}

// Runs the harness until the viewer has settled on a picture or the notice.
bool settles(ui::testing::Harness &h) {
  return vantry_test::runUntil([&] {
    h.advance(0.02);
    return showsPicture(h) || h.findText(QStringLiteral("Image not found")).exists();
  });
}

ImageViewerView viewer(std::optional<QUrl> url) { return ImageViewerView{{}, std::move(url)}; }
constexpr QSizeF kSheet{390, 600};

TEST(ImageViewerTest, AFileOnThisMachineIsShownFitted) {
  const QString path = platform::Paths::documentsDir() + QStringLiteral("/ShingleImages/field.png");
  QDir().mkpath(QFileInfo(path).absolutePath());
  ASSERT_TRUE(picture().save(path));
  ui::testing::Harness h(viewer(ViewerImageRef{.url = QUrl::fromLocalFile(path)}.url), kSheet);
  ASSERT_TRUE(settles(h));
  EXPECT_TRUE(showsPicture(h));
  EXPECT_TRUE(matchesReference(h, QStringLiteral("viewer-picture"), {.scale = 2}));
}

TEST(ImageViewerTest, NothingToShowSaysImageNotFound) {
  const QUrl cases[] = {QUrl::fromLocalFile(QStringLiteral("/no/such/picture.png")),
                        QUrl(QStringLiteral("ftp://example.test/a.png")),
                        QUrl(QStringLiteral("HTTPS://example.test/a.png"))};
  for (const QUrl &url : cases) {
    ui::testing::Harness h(viewer(url), kSheet);
    ASSERT_TRUE(settles(h)) << url.toString().toStdString();
    EXPECT_FALSE(showsPicture(h)) << url.toString().toStdString();
  }
  ui::testing::Harness h(viewer(std::nullopt), kSheet);
  ASSERT_TRUE(settles(h));
  EXPECT_TRUE(matchesReference(h, QStringLiteral("viewer-not-found"), {.scale = 2}));
}

TEST(ImageViewerTest, AWebPictureLoadsWithoutCookiesOrCredentials) {
  PictureHost host;
  // A cookie the app holds for that host is not sent with a picture.
  platform::HttpClient::shared().manager()->cookieJar()->setCookiesFromUrl(
      {QNetworkCookie("session", "secret")}, host.url(QStringLiteral("/")));
  ui::testing::Harness h(viewer(host.url(QStringLiteral("/pic.png"))), kSheet);
  ASSERT_TRUE(settles(h));
  EXPECT_TRUE(showsPicture(h));
  // The first showing may start the load twice (the kit restarts the view's
  // task when the navigation bar first appears): no request carries either.
  ASSERT_FALSE(host.requests.isEmpty());
  for (const auto &request : host.requests) {
    EXPECT_TRUE(request.header("Cookie").isEmpty());
    EXPECT_TRUE(request.header("Authorization").isEmpty());
  }
}

TEST(ImageViewerTest, FailedWebPicturesSayImageNotFound) {
  PictureHost host;
  struct Case {
    const char *name;
    QUrl url;
    bool requested;
  } cases[] = {
      {"404", host.url(QStringLiteral("/missing.png")), true},
      {"dropped connection", host.url(QStringLiteral("/drop")), true},
      {"over 20 MB", host.url(QStringLiteral("/big.png")), true},
      {"not a picture", host.url(QStringLiteral("/text.png")), true},
      {"plain http off this machine", QUrl(QStringLiteral("http://example.invalid/pic.png")), false},
      {"a credential in the address", QUrl(host.url(QStringLiteral("/pic.png")).toString().replace(
                                          QStringLiteral("http://"), QStringLiteral("http://user:pw@"))),
       false},
  };
  // Whether a case reached the host is told by its path: the kit may start a
  // load twice, so a late copy of one case's request can arrive during the next.
  const auto reached = [&](const QUrl &url) {
    return std::any_of(host.requests.begin(), host.requests.end(),
                       [&](const fake::WireRequest &r) { return r.path == url.path(); });
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ui::testing::Harness h(viewer(c.url), kSheet);
    ASSERT_TRUE(settles(h));
    EXPECT_FALSE(showsPicture(h));
    if (c.requested) EXPECT_TRUE(reached(c.url));
  }
  // Neither refused address was asked for (both name /pic.png, which no other case does).
  EXPECT_FALSE(reached(host.url(QStringLiteral("/pic.png"))));
}

TEST(ImageViewerTest, CloseDismissesEvenWhileLoading) {
  PictureHost host;
  bool dismissed = false;
  // Close works before the picture has arrived.
  ui::testing::Harness h(ui::View(ImageViewerView{{}, host.url(QStringLiteral("/pic.png"))})
                             .environment<ui::DismissKey>(ui::DismissAction([&] { dismissed = true; })),
                         {390, 600});
  const auto close = h.findText(QStringLiteral("Close"));
  ASSERT_TRUE(close.exists());
  h.tap(close);
  EXPECT_TRUE(dismissed);
}

// The viewer's picture is decoded off the main thread at the pixels of the
// box it is shown in, turned upright, larger or smaller, so a frame draws it
// as a copy; without a box it comes whole; for a box no longer shown, never.
TEST(ImageViewerTest, APictureIsDecodedAtThePixelsOfItsBox) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const auto write = [&](const QString &name, QSize size, QImageIOHandler::Transformations turn) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(QColor(40, 120, 200));
    QImageWriter writer(dir.filePath(name), "jpeg");
    writer.setTransformation(turn);
    EXPECT_TRUE(writer.write(img)) << writer.errorString().toStdString();
    return dir.filePath(name);
  };
  const struct {
    const char *name;
    QSize stored;
    QImageIOHandler::Transformations turn;
    QSize box, decoded;
  } cases[] = {
      {"a 12-megapixel photo", {4000, 3000}, QImageIOHandler::TransformationNone, {780, 1112}, {780, 585}},
      {"one taken upright", {4000, 3000}, QImageIOHandler::TransformationRotate90, {780, 1112}, {780, 1040}},
      {"a small one", {200, 100}, QImageIOHandler::TransformationNone, {780, 1112}, {780, 390}},
      {"no box", {4000, 3000}, QImageIOHandler::TransformationNone, {}, {4000, 3000}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = write(QString::fromLatin1(c.name) + QStringLiteral(".jpg"), c.stored, c.turn);
    const QImage decoded = QCoro::waitFor([](QString p, QSize box) -> QCoro::Task<QImage> {
      co_return co_await ui::decodePictureOffMain({}, p, box);
    }(path, c.box));
    EXPECT_EQ(decoded.size(), c.decoded);
  }
  // One for a size no longer shown (its task was cancelled) is not decoded at all.
  platform::CancellationToken cancelled;
  cancelled.cancel();
  const QImage skipped = QCoro::waitFor([](QString p, platform::CancellationToken t) -> QCoro::Task<QImage> {
    co_return co_await ui::decodePictureOffMain({}, p, QSize(780, 1112), t);
  }(dir.filePath(QStringLiteral("a small one.jpg")), cancelled));
  EXPECT_TRUE(skipped.isNull());
}

}  // namespace
