// The thread of one item: its results, replies and media. Until the thread
// screen exists its body is empty.
#pragma once

#include "ShinglesKit/core/ShingleItem.h"

#include "platform/core/Result.h"
#include "platform/ui/Component.h"
#include "platform/ui/Context.h"
#include "platform/ui/View.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

namespace shingles {

struct ShingleDetailView : ui::Component<ShingleDetailView> {
  // Sends a verdict: passed, notes and the image addresses.
  using PushVerdict = std::function<QCoro::Task<platform::Result<void>>(bool, QString, QStringList)>;
  // Fetches a media file by its name; none when it cannot be had.
  using DownloadMedia = std::function<QCoro::Task<std::optional<QUrl>>(QString)>;

  ShingleItem item;
  bool feedbackDisabled = false;
  PushVerdict onPushVerdict;
  DownloadMedia downloadMedia;

  // Hosts skip rebuilding the thread when this holds: the actions count only
  // by being there, and the view's own state never takes part.
  bool operator==(const ShingleDetailView &other) const;

  ui::View body(ui::Context &ctx) const;
};

}  // namespace shingles
