// The "You" page pushed from the account tab: the profile name and phone
// number, which stay on this device (user defaults, written on every
// keystroke), and the account's e-mail address, which changes through the
// session store when the user submits the field or leaves it.
#pragma once

#include "platform/ui/Context.h"
#include "platform/ui/State.h"
#include "platform/ui/View.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace vantry {

struct AccountDetailsScreen : ui::Component<AccountDetailsScreen> {
  enum class Field { name, email, phone };

  AccountDetailsScreen(ui::Binding<QString> userName, QString email)
      : userName(std::move(userName)), email(std::move(email)) {}

  ui::Binding<QString> userName;  // the account tab's profile name
  QString email;                  // the address the page was opened with

  static constexpr const char *kEmailPlaceholder = "you@example.com";
  static constexpr const char *kMalformedEmail = "That doesn't look like an email address.";

  // The page's e-mail states that a save reads and writes.
  struct EmailSave {
    ui::State<QString> draftEmail;
    ui::State<std::optional<QString>> emailNotice;
    ui::State<std::optional<QString>> emailError;
    ui::State<bool> isSavingEmail;
    QString email;
  };
  // Sends the typed address as the account's new e-mail unless it is the one
  // in force, malformed, or a change is already running.
  static QCoro::Task<> saveEmail(EmailSave save);
  // The only checks made before a request: an at sign, a full stop, and no at sign at the end.
  static bool looksLikeEmail(const QString &address);

  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
