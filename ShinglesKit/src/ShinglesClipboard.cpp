/*
 * Copies text and reports the result as an Outcome, whose message serves as confirmation and
 * failure line alike. The error wrapper gives tap, menu item and accessibility action one shared
 * closure, which copies, shows that message and sets a timer to remove it.
 */
#include "ShinglesClipboard.h"

#include "ShinglesTheme.h"

#include "platform/system/Pasteboard.h"
#include "platform/ui/AccessibilityModifiers.h"
#include "platform/ui/Button.h"
#include "platform/ui/Clock.h"
#include "platform/ui/Context.h"
#include "platform/ui/InputModifiers.h"
#include "platform/ui/PresentationModifiers.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextModifiers.h"

namespace shingles {

QString ShinglesClipboard::Outcome::message() const { return copied ? QStringLiteral("Copied") : reason; }

ShinglesClipboard::Outcome ShinglesClipboard::copy(const QString &text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return Outcome::failed(QStringLiteral("Nothing to copy."));
  // Comes after the blank check, so a blank text never costs the clipboard its contents.
  platform::Pasteboard::clearContents();
  if (!platform::Pasteboard::setString(trimmed))
    return Outcome::failed(QStringLiteral("Couldn't copy: the clipboard didn't take the text."));
  return Outcome::success();
}

void ShinglesClipboard::copyInBackground(const QString &text) { (void)copy(text); }

namespace {

constexpr double kNoteSeconds = 3.0;

struct CopyableError : ui::Component<CopyableError> {
  ui::View content;
  QString text;

  ui::View body(ui::Context &ctx) const {
    const ui::State<std::optional<QString>> note = ctx.state(std::optional<QString>());
    const ui::State<int> noteToken = ctx.state(0);
    // Only the newest note's timer clears the line, so quick copies keep it up.
    const auto copyAndReport = [note, noteToken, text = text] {
      const QString message = ShinglesClipboard::copy(text).message();
      // Taps at 0 and 2 seconds get tokens 1 and 2. The timer at 3 seconds finds token 2 and
      // leaves the note; the one at 5 clears it.
      const int token = *noteToken + 1;
      noteToken = token;
      note = std::optional<QString>(message);
      ui::clock::schedule(ui::clock::now() + kNoteSeconds, [note, noteToken, token] {
        if (*noteToken == token) note = std::optional<QString>();
      });
    };
    ui::Views parts{content.textSelection(true)};
    if (*note)
      parts.push_back(ui::Text(**note).font(ui::Font::caption2()).foregroundStyle(ShinglesTheme::current().textSecondary));
    const QString title = QString::fromLatin1(kCopyErrorTitle);
    return ui::VStack(ui::HorizontalAlignment::leading(), 3.0, parts)
        .contentShape(ui::Rectangle())
        .onTapGesture(copyAndReport)
        .contextMenu({ui::Button(title, QStringLiteral("doc.on.doc"), copyAndReport)})
        .accessibilityAction(title, copyAndReport);
  }
};

}  // namespace

ui::View shinglesCopyableError(ui::View view, const std::optional<QString> &text) {
  // The same blank test as in copy, so a wrapped view never answers "Nothing to copy."
  if (!text || text->trimmed().isEmpty()) return view;
  // The text is passed on untrimmed, as copy does the trimming.
  return CopyableError{{}, std::move(view), *text};
}

}  // namespace shingles
