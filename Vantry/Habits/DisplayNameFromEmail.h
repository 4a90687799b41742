// The friendly first name shown for a person known only by an e-mail address
// or a user name ("anna.berg@x.org" reads "Anna").
#pragma once

#include <QString>

namespace vantry {

QString displayNameFromEmail(const QString &text);

}  // namespace vantry
