// Sharing on Linux: there is no share sheet, so a share becomes a copy to the
// clipboard or an e-mail written in the user's mail program.
#pragma once

#include <QString>

namespace platform::Share {

// Puts the text on the clipboard; false when the clipboard did not take it.
bool copy(const QString &text);
// Opens the mail program with a new message (a mailto: link); false when no
// program took it. `to` may be empty.
bool email(const QString &subject, const QString &body, const QString &to = {});

}  // namespace platform::Share
