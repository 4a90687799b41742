// "App Info": which build and which account are running, every value copyable.
#pragma once

#include "platform/ui/Component.h"
#include "platform/ui/View.h"

#include <QString>

#include <vector>

namespace vantry {

struct AppInfoRow {
  QString section, label, value;
};

struct AppInfoDevScreen : ui::Component<AppInfoDevScreen> {
  // Read afresh each time: the build stamp, the bundle, the signed-in account, the filter device id.
  static std::vector<AppInfoRow> rows();
  ui::View body(ui::Context &ctx) const;
};

// A caption label over a selectable monospaced value.
ui::View devValueRow(const QString &label, ui::View value);

}  // namespace vantry
