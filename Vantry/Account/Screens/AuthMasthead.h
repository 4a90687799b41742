// The large title over the sign-in forms.
#pragma once

#include <QString>

#include "platform/ui/View.h"

namespace vantry {

struct AuthMasthead : ui::Component<AuthMasthead> {
  explicit AuthMasthead(QString title) : title(std::move(title)) {}
  QString title;
  ui::View body() const;
};

}  // namespace vantry
