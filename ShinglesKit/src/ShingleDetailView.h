// The thread of one item: the report as filed with its voice note and
// pictures, every agent action and verdict, the upload state and whether an
// agent works on it, with a composer at the foot whose replies are recorded
// as verdicts that the fix did not work.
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

  // A reply: stored as a failed verdict first; the sheet closes only once it
  // is, and a failure comes back to the composer, which keeps the reply.
  static QCoro::Task<platform::Result<void>> storeReply(PushVerdict push, std::function<void()> dismiss, QString text,
                                                        QStringList attachments);
};

}  // namespace shingles
