// The one place the QA tool writes to the clipboard, and the copyable-error
// wrapper its screens put around error texts: a tap, a context-menu item or an
// accessibility action copies the text, and a short line under it says how that went.
#pragma once

#include "platform/ui/View.h"

#include <QString>

#include <optional>

namespace shingles {

struct ShinglesClipboard {
  struct Outcome {
    bool copied = false;
    QString reason;  // why nothing was copied
    static Outcome success() { return {true, {}}; }
    static Outcome failed(QString why) { return {false, std::move(why)}; }
    // The confirmation line: "Copied", or the reason.
    QString message() const;
    bool operator==(const Outcome &) const = default;
  };
  // Copies the text trimmed of white space and line breaks, replacing all the
  // clipboard held. "Nothing to copy." for a blank text, which leaves the
  // clipboard alone; a clipboard that did not take the text is a failure too.
  static Outcome copy(const QString &text);
  // For callers that show no confirmation.
  static void copyInBackground(const QString &text);
};

inline constexpr const char *kCopyErrorTitle = "Copy error";

// The view with its error text made copyable; unchanged when the text is none or blank.
ui::View shinglesCopyableError(ui::View view, const std::optional<QString> &text);

}  // namespace shingles
