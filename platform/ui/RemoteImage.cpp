/*
 * Takes a picture from its address to what the view shows. body() attaches load() as a task, and
 * load() checks the address, fetches the bytes, has them decoded on the queue and writes the
 * outcome into the phase state that body() reads. Each phase written carries its address, so
 * body() can tell a result for an earlier address from one for the current one.
 */
#include "platform/ui/RemoteImage.h"

#include "platform/core/Async.h"
#include "platform/core/HttpClient.h"
#include "platform/core/SerialQueue.h"
#include "platform/ui/State.h"

#include <QBuffer>
#include <QImageIOHandler>
#include <QImageReader>

#include <algorithm>

namespace ui {

namespace {

platform::SerialQueue &decodeQueue() {
  static platform::SerialQueue queue(QStringLiteral("remote-image-decode"));
  return queue;
}

QCoro::Task<> load(platform::CancellationToken token, State<RemoteImagePhase> phase, QUrl url, qint64 maxBytes) {
  if (RemoteImage::refusal(url)) {
    phase.set({RemoteImagePhase::Kind::failed, {}, url});
    co_return;
  }
  platform::HttpRequest request;
  request.url = url;
  request.withoutCookies = true;
  request.maxResponseBytes = maxBytes;
  request.cancellation = token;
  const platform::HttpResponse response = co_await platform::HttpClient::shared().send(std::move(request));
  // Checked after each wait, so a cancelled load leaves the phase as it is, not even marking it
  // failed.
  if (token.isCancelled()) co_return;
  if (!response.isSuccess()) {
    phase.set({RemoteImagePhase::Kind::failed, {}, url});
    co_return;
  }
  QImage image = co_await decodePictureOffMain(response.body);
  if (token.isCancelled()) co_return;
  if (image.isNull())
    phase.set({RemoteImagePhase::Kind::failed, {}, url});
  else
    phase.set({RemoteImagePhase::Kind::loaded, std::move(image), url});
}

}  // namespace

// Built outside any coroutine: a lambda made inside one may not copy its
// variables (GCC 12).
platform::QueueAwaiter<QImage> decodePictureOffMain(QByteArray bytes, QString path, QSize fitInto,
                                                    platform::CancellationToken token) {
  return platform::runOn(decodeQueue(), [bytes, path, fitInto, token] {
    if (token.isCancelled()) return QImage();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader;
    // A path wins over the bytes, which then go unread.
    if (path.isEmpty())
      reader.setDevice(&buffer);
    else
      reader.setFileName(path);
    reader.setAutoTransform(true);
    // Invalid when the size can't be told without decoding; the picture then comes at its full
    // size.
    const QSize stored = reader.size();
    if (!fitInto.isEmpty() && !stored.isEmpty()) {
      // The reader scales the picture as stored and turns it afterwards.
      const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
      const QSize upright = turned ? stored.transposed() : stored;
      // Stored 4000x3000 and turned, into 300x300: upright 3000x4000, fitted 225x300, asked of the
      // reader as 300x225. The one-pixel floor keeps a very thin picture (10000x10 into 100x100
      // gives 100x0) from an empty size.
      const QSize fitted = upright.scaled(fitInto, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
      reader.setScaledSize(turned ? fitted.transposed() : fitted);
    }
    return reader.read();
  });
}

std::optional<QString> RemoteImage::refusal(const QUrl &url) {
  if (!url.isValid() || url.host().isEmpty()) return QStringLiteral("not a web address");
  if (!platform::isSecureOrLocal(url)) return QStringLiteral("pictures load over https only");
  if (!url.userInfo().isEmpty()) return QStringLiteral("the address carries a credential");
  return std::nullopt;
}

View RemoteImage::body(Context &ctx) const {
  const State<RemoteImagePhase> phase = ctx.state(RemoteImagePhase{});
  // A phase of another address (the view was given a new one) is still loading.
  const RemoteImagePhase current = *phase;
  const RemoteImagePhase shown = current.source == url ? current : RemoteImagePhase{};
  // Without `content` nothing is drawn, yet the task is still attached.
  return View(content ? content(shown) : View(EmptyView()))
      .task(AnyHashable(url.toString()), &load, phase, url, maxBytes);
}

}  // namespace ui
