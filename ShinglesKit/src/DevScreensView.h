// The developer screens index the banner opens: the host app's screens in
// sections by category, searchable; a pushed screen opens on the index's
// navigation stack, a sheet screen over it.
#pragma once

#include "DevScreen.h"

#include "platform/ui/Component.h"

#include <QString>

#include <vector>

namespace shingles {

struct DevScreensView : ui::Component<DevScreensView> {
  std::vector<DevScreen> screens;

  // The screens a query lists: trimmed and lower-cased, empty lists them all,
  // else a substring of the name, subtitle or category (lower-cased) or of a search term.
  static std::vector<DevScreen> matching(const std::vector<DevScreen> &screens, const QString &query);

  ui::View body(ui::Context &ctx) const;
};

}  // namespace shingles
