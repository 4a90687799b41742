/*
 * Shows a sheet for entering a GitHub token, saves it in the background and reports what could not
 * be written. On appearing, the field is filled with the token already stored, if there is one.
 * The button and the field's submit action share one save closure, which marks the sheet busy and
 * starts a detached coroutine. That coroutine writes its outcome back into the same state, so the
 * body either shows error rows or the sheet closes.
 */
#include "GitHubPATSetupView.h"

#include "ShinglesClipboard.h"
#include "ShinglesCredentialsView.h"
#include "ShinglesStyle.h"
#include "ShinglesTheme.h"

#include "ShinglesKit/core/ShinglesSecrets.h"

#include "platform/core/Async.h"
#include "platform/ui/Button.h"
#include "platform/ui/Context.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutModifiers.h"
#include "platform/ui/List.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/PasteButton.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextField.h"

namespace shingles {

namespace {

// Handles to the sheet's state, not snapshots: the coroutine changes its own copy and the body
// sees the new values.
struct SheetState {
  ui::State<QString> pat;
  ui::State<bool> saving;
  ui::State<std::optional<TokenSave>> error;
};

// No lambda in here: the sheet's state and callbacks come in as arguments.
QCoro::Task<> saveToken(SheetState s, QString token, QString key, std::function<void()> onSaved, ui::DismissAction dismiss) {
  // Whatever is used after this suspension is a by-value parameter kept in the coroutine frame, so
  // it outlives the closure that started the save.
  const TokenSave result = co_await ShinglesSecrets::shared().saveGitHubToken(token, key);
  // Cleared before the outcome is examined, so a failed attempt leaves the sheet ready for another
  // try.
  s.saving = false;
  // Called after every attempt, so the caller picks up whichever token is in use.
  if (onSaved) onSaved();
  if (!result.saved()) {
    // The whole result is kept because the body words its rows from both of its messages.
    s.error = result;
    co_return;
  }
  dismiss();
}

// The value under the sheet's own key wins; a missing or blank one, such as two spaces, falls back
// to the config entry, and with neither the field stays empty.
QString storedToken(const QString &key) {
  const QString local = key.isEmpty() ? QString() : ShinglesSecrets::shared().value(key).value_or(QString()).trimmed();
  return local.isEmpty() ? ShinglesSecrets::configKeyValue(QStringLiteral("github_pat")).value_or(QString()) : local;
}

}  // namespace

ui::View GitHubPATSetupView::body(ui::Context &ctx) const {
  const ShinglesTheme &t = ShinglesTheme::current();
  const SheetState s{ctx.state(QString()), ctx.state(false), ctx.state(std::optional<TokenSave>())};
  const ui::State<bool> fieldFocused = ctx.state(false);
  const ui::DismissAction dismiss = ctx.environment<ui::DismissKey>();
  const QString trimmed = s.pat->trimmed();
  const bool canSave = !*s.saving && !trimmed.isEmpty();

  // Captures copies of the key and callback rather than the component, since it runs on later
  // events.
  const auto save = [s, key = userDefaultsKey, onSaved = onSaved, dismiss] {
    const QString token = s.pat->trimmed();
    // Repeats the button's condition because submitting from the field calls this directly, past
    // the disabled button.
    if (*s.saving || token.isEmpty()) return;
    // Set before the coroutine starts, so a second submit during the save returns at the check
    // above.
    s.saving = true;
    s.error = std::optional<TokenSave>();
    platform::detach(saveToken(s, token, key, onSaved, dismiss));
  };

  ui::Views rows{
      shinglesListRow(ui::View(ui::SecureField(QStringLiteral("ghp_…"), s.pat.binding()))
                          .font(ui::Font::body().monospaced())
                          .autocorrectionDisabled()
                          .focused(fieldFocused.binding())
                          .onSubmit(save)
                          .accessibilityIdentifier(QStringLiteral("pat-setup-field"))),
      shinglesListRow(ui::HStack(ui::VerticalAlignment::center(), 12.0,
                                 {ui::PasteButton([pat = s.pat](const QStringList &texts) {
                                    // Replaces the whole field with the first pasted text; an
                                    // empty paste leaves it unchanged.
                                    if (!texts.isEmpty()) pat = texts.first().trimmed();
                                  }).accessibilityIdentifier(QStringLiteral("pat-setup-paste")),
                                  ui::Spacer(),
                                  shinglesSaveButton(*s.saving, canSave, save)
                                      .accessibilityIdentifier(QStringLiteral("pat-setup-save"))})),
  };
  // A failed save takes precedence over the hint about the token's shape, so the two never appear
  // together.
  if (const std::optional<TokenSave> &error = *s.error) {
    const auto failure = [&t](const QString &text, const QString &id = {}) {
      return shinglesListRow(shinglesCopyableError(ui::Label(text, QStringLiteral("exclamationmark.triangle.fill"))
                                                       .font(ui::Font::caption())
                                                       .foregroundStyle(t.danger)
                                                       .accessibilityIdentifier(id),
                                                   text));
    };
    if (error->notSaved) rows.push_back(failure(*error->notSaved, QStringLiteral("pat-setup-not-saved")));
    // Both messages can be present: the first failure is then listed above, and this row changes
    // its wording and icon to match.
    if (error->keyFile) {
      // Without the line above the token works for the app already; only the shared key file missed it.
      rows.push_back(shinglesListRow(
          ui::Label(error->notSaved ? QStringLiteral("~/.shingles/config.json was not updated either:")
                                    : QStringLiteral("Saved for Vantry. ~/.shingles/config.json was not updated:"),
                    QString::fromLatin1(error->notSaved ? "info.circle" : "checkmark.circle"))
              .font(ui::Font::caption())
              .foregroundStyle(t.textSecondary)
              .accessibilityIdentifier(QString::fromLatin1(error->notSaved ? "pat-setup-key-file" : "pat-setup-saved-locally"))));
      rows.push_back(failure(*error->keyFile));
    }
  } else if (!trimmed.isEmpty() && !looksLikeGitHubToken(trimmed)) {
    // Advice only: saving does not consult this check, so a token with another prefix can still be
    // submitted.
    rows.push_back(shinglesListRow(
        ui::Label(QStringLiteral("That doesn't look like a token — GitHub PATs start with ghp_ or github_pat_."),
                  QStringLiteral("info.circle"))
            .font(ui::Font::caption())
            .foregroundStyle(t.warning)));
  }
  // Joined from three runs so that the scope name alone is monospaced.
  const ui::Text footer = ui::Text(QStringLiteral("Classic token, ")) +
                          ui::Text(QStringLiteral("repo")).font(ui::Font::footnote().monospaced()) +
                          ui::Text(QStringLiteral(" scope, on the repo holding the queue."));

  const QString key = userDefaultsKey;
  return shinglesThemed(shinglesSheetBackground(ui::NavigationStack(
      shinglesHiddenScrollBackground(
          ui::Form({ui::Section(shinglesSectionHeader(ui::Text(QStringLiteral("Paste your GitHub PAT"))), rows),
                    footer.font(ui::Font::footnote()).foregroundStyle(t.textSecondary).padding(ui::Edges::horizontal(), 12)}))
          .navigationTitle(QStringLiteral("No PAT configured"))
          .toolbar({ui::ToolbarItem{ui::ToolbarPlacement::cancellationAction,
                                    ui::Button(QStringLiteral("Close"), [dismiss] { dismiss(); }).foregroundStyle(t.icon)}})
          .onAppear([pat = s.pat, fieldFocused, key] {
            // Fills the field before focusing it, and reads storage when it runs, not when the
            // body is built.
            const auto prefill = [pat, fieldFocused, key] {
              pat = storedToken(key);
              fieldFocused = true;
            };
            // Without a key there is nothing to wait for; otherwise the read is left until the
            // store runs the callback for that key.
            if (key.isEmpty()) prefill();
            else ShinglesSecrets::shared().whenAnswered(key, prefill);
          }))
          .frame(ui::FrameLimits{.minWidth = 420, .idealWidth = 480, .minHeight = 260, .idealHeight = 360})));
}

}  // namespace shingles
