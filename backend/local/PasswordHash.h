// Password hashes as the backend keeps them: libsodium's crypto_pwhash
// (Argon2id) in its self-describing string form. The cost is the store's
// setting: the tests' in-memory store at the library's minimum, a person's
// durable store at its interactive limits.
#pragma once

#include <QByteArray>
#include <QString>

namespace localbackend {

enum class PasswordCost { Minimum, Interactive };

// The "$argon2id$…" string for a password; empty for an empty password (an
// account without one, which no password ever opens).
QString hashPassword(const QString &password, PasswordCost cost);
bool passwordMatches(const QString &hash, const QString &password);

// Random bytes from libsodium, and random text built from them.
QByteArray randomBytes(int n);
QString randomDigits(int n);
QString randomToken();  // 24 random bytes in URL-safe base64

}  // namespace localbackend
