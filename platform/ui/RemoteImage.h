// A picture from the network, shown by phase: loading, loaded or failed. It is
// fetched over https (or http to this machine) through the one HTTP client,
// with no credential and no cookie, up to a size limit, and decoded off the
// main thread. Nothing is cached here.
#pragma once

#include "platform/core/Async.h"
#include "platform/ui/Component.h"
#include "platform/ui/Context.h"
#include "platform/ui/View.h"

#include <QImage>
#include <QUrl>

#include <functional>
#include <optional>

namespace ui {

// co_await: decodes picture bytes (or, when `path` is given, that file) on a
// worker and resumes on the main thread; a null image when it is no picture.
// Given a box of pixels, the picture comes scaled to fit it, its shape kept
// (as it is shown, turned upright): drawn into that box it is a plain copy,
// with no scaling left for the main thread. One whose `token` was cancelled
// before its turn is skipped (a null image): a window resized step by step
// queues no backlog of decodes for sizes no longer shown.
platform::QueueAwaiter<QImage> decodePictureOffMain(QByteArray bytes, QString path = {}, QSize fitInto = {},
                                                    platform::CancellationToken token = {});

struct RemoteImagePhase {
  enum class Kind { loading, loaded, failed };
  Kind kind = Kind::loading;
  QImage image;  // when loaded
  QUrl source;   // the address this phase belongs to
};

struct RemoteImage : Component<RemoteImage> {
  static constexpr qint64 kDefaultMaxBytes = 20LL * 1024 * 1024;

  QUrl url;
  std::function<View(const RemoteImagePhase &)> content;
  qint64 maxBytes = kDefaultMaxBytes;

  View body(Context &ctx) const;
  // Why a picture cannot be had from `url` before any request: none when it may be fetched.
  static std::optional<QString> refusal(const QUrl &url);
};

}  // namespace ui
