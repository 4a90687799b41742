// An explanatory note of the sign-in forms, centred under the title.
#pragma once

#include <QString>

#include "platform/ui/View.h"

namespace vantry {

struct AuthSentNote : ui::Component<AuthSentNote> {
  explicit AuthSentNote(QString text) : text(std::move(text)) {}
  QString text;
  ui::View body() const;
};

}  // namespace vantry
