// The sheet where a tester pastes the QA tool's GitHub token; kept in the keychain.
#pragma once

#include "platform/ui/Component.h"
#include "platform/ui/View.h"

#include <QString>

namespace vantry {

struct PATEntrySheet : ui::Component<PATEntrySheet> {
  static QString loadToken();
  // Stores the text as typed (not trimmed); false when the keychain refused it.
  static bool saveToken(const QString &token);
  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
