// A picture of the thread full size, fitted on a dark backdrop with one
// "Close" button: a web picture (https only) or a file on this machine, else
// "Image not found". Every picture is decoded off the main thread.
#pragma once

#include "platform/ui/Component.h"
#include "platform/ui/Context.h"
#include "platform/ui/RemoteImage.h"
#include "platform/ui/View.h"

#include <QUrl>

#include <optional>

namespace shingles {

struct ImageViewerView : ui::Component<ImageViewerView> {
  std::optional<QUrl> imageURL;

  ui::View body(ui::Context &ctx) const;
  ui::View content(ui::Context &ctx) const;
  ui::View imageContent(ui::Context &ctx) const;
  static ui::View remotePhase(const ui::RemoteImagePhase &phase);
  static ui::View notFoundContent();
  // The scheme is compared exactly: "HTTPS" is taken for a file path.
  static bool isWebURL(const QUrl &url);
};

}  // namespace shingles
