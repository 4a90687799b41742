/*
 * Turns passwords into hash strings, checks passwords against them, and draws random bytes, digits
 * and tokens. Libsodium is initialised before its first use, whichever function comes first.
 */
#include "PasswordHash.h"

#include <sodium.h>

#include <stdexcept>

namespace localbackend {
namespace {
void ensureSodium() {
  // sodium_init returns 1 when already initialised, so only a negative result is a failure; the
  // static keeps the first outcome for later calls.
  static const bool ready = sodium_init() >= 0;
  if (!ready) throw std::runtime_error("libsodium could not be initialised");
}
}  // namespace

QString hashPassword(const QString &password, PasswordCost cost) {
  if (password.isEmpty()) return {};
  ensureSodium();
  const QByteArray utf8 = password.toUtf8();
  const bool minimum = cost == PasswordCost::Minimum;
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, utf8.constData(), quint64(utf8.size()),
                        minimum ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        minimum ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    throw std::runtime_error("out of memory while hashing a password");
  // The string carries its own salt and cost, so passwordMatches needs no PasswordCost and
  // verifies hashes of either cost.
  return QString::fromLatin1(out);
}

bool passwordMatches(const QString &hash, const QString &password) {
  if (hash.isEmpty() || password.isEmpty()) return false;
  ensureSodium();
  const QByteArray h = hash.toLatin1(), utf8 = password.toUtf8();
  return crypto_pwhash_str_verify(h.constData(), utf8.constData(), quint64(utf8.size())) == 0;
}

QByteArray randomBytes(int n) {
  ensureSodium();
  QByteArray bytes(n, Qt::Uninitialized);
  randombytes_buf(bytes.data(), size_t(n));
  return bytes;
}

QString randomDigits(int n) {
  ensureSodium();
  QString out;
  // Each digit is drawn without modulo bias; as text, leading zeros survive.
  for (int i = 0; i < n; ++i) out += QChar(u'0' + int(randombytes_uniform(10)));
  return out;
}

QString randomToken() {
  return QString::fromLatin1(
      randomBytes(24).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

}  // namespace localbackend
