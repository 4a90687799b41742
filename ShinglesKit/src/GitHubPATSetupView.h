// The short road to the repository token: one masked field, a paste button and
// Save. The token goes into the app's own store (the one the repository client
// reads) and through the config script into the key file; a save that did not
// reach both says which and why, and keeps the sheet open.
#pragma once

#include "platform/ui/Component.h"

#include <QString>

#include <functional>

namespace shingles {

struct GitHubPATSetupView : ui::Component<GitHubPATSetupView> {
  QString userDefaultsKey;       // the app store's key of the token (the config's patKey)
  std::function<void()> onSaved;  // after a save that stored the token

  ui::View body(ui::Context &ctx) const;
};

}  // namespace shingles
