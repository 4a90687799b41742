// The sheet an error card opens: the whole record, and a Copy button that puts
// the record's text report on the pasteboard.
#pragma once

#include "Shell/AppError.h"

#include "platform/ui/Context.h"
#include "platform/ui/View.h"

namespace vantry {

struct ErrorDetailSheet : ui::Component<ErrorDetailSheet> {
  explicit ErrorDetailSheet(AppError error) : error(std::move(error)) {}

  AppError error;

  static constexpr double copiedSeconds = 2.0;
  // "Short date, medium time" of the record's timestamp.
  static QString timestampText(const AppError &error);

  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
