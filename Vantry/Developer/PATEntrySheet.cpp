/*
 * Lets the tester enter a token and hands it to the shared secrets store under the patKey of the
 * shared view model's config. Loading and saving go through two static functions that look the key
 * up on each call. On appearance the field is filled from the store; Save writes the field back
 * and closes the sheet, while Cancel closes it without writing.
 */
#include "PATEntrySheet.h"

#include "SharedShinglesViewModel.h"

#include "ShinglesKit/core/ShinglesSecrets.h"
#include "platform/ui/Button.h"
#include "platform/ui/List.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/TextField.h"

namespace vantry {

// A missing token becomes an empty string, which leaves the field blank and Save disabled.
QString PATEntrySheet::loadToken() {
  return shingles::ShinglesSecrets::shared().value(sharedShinglesViewModel().config.patKey).value_or(QString());
}

bool PATEntrySheet::saveToken(const QString &token) {
  // Kept in memory at once; the keychain takes it behind (a refused write is
  // held and tried again by the keychain).
  const QString &key = sharedShinglesViewModel().config.patKey;
  // Without a key there is no entry to write to, so nothing is stored and the sheet stays open.
  // Otherwise true means the text was handed to the store.
  if (key.isEmpty()) return false;
  shingles::ShinglesSecrets::shared().set(key, token);
  return true;
}

ui::View PATEntrySheet::body(ui::Context &ctx) const {
  const ui::State<QString> patInput = ctx.state(QString());
  const ui::DismissAction dismiss = ctx.environment<ui::DismissKey>();
  return ui::NavigationStack(
      ui::Form(ui::Views{
                   ui::Section(QStringLiteral("GitHub Personal Access Token"),
                               ui::Views{ui::SecureField(QStringLiteral("ghp_..."), patInput.binding())
                                             .autocorrectionDisabled()
                                             .accessibilityIdentifier(QStringLiteral("pat-field"))},
                               QStringLiteral("Fine-grained PAT with Contents R/W on ") + sharedShinglesRepository() +
                                   QStringLiteral(" (testing branch)")),
                   ui::Section(ui::Views{ui::Button(QStringLiteral("Save"),
                                                    [patInput, dismiss] {
                                                      // A refused write keeps the sheet open with the text.
                                                      if (saveToken(*patInput)) dismiss();
                                                    })
                                             .disabled(patInput->isEmpty())
                                             .accessibilityIdentifier(QStringLiteral("pat-save"))}),
               })
          .navigationTitle(QStringLiteral("Set GitHub PAT"))
          .toolbar({ui::ToolbarItem{ui::ToolbarPlacement::cancellationAction,
                                    ui::Button(QStringLiteral("Cancel"), [dismiss] { dismiss(); })}})
          .onAppear([patInput] {
            // The store may not have its value ready when the sheet appears, so the field is
            // filled in the callback, replacing what it holds then.
            shingles::ShinglesSecrets::shared().whenAnswered(sharedShinglesViewModel().config.patKey,
                                                             [patInput] { patInput.set(loadToken()); });
          }));
}

}  // namespace vantry
