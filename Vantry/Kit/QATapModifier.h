// Reports a view's position under a name to the process-wide tap indicator,
// so scripted QA tours can show a ripple where they tap. The view looks and
// behaves as before.
#pragma once

#include "platform/ui/View.h"

#include <QString>

namespace vantry {

struct QATapModifier : ui::Component<QATapModifier> {
  QATapModifier(QString name, ui::View content) : name(std::move(name)), content(std::move(content)) {}

  QString name;
  ui::View content;

  ui::View body() const;
};

}  // namespace vantry
