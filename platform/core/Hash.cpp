#include "Hash.h"

#include <QCryptographicHash>

namespace platform::Hash {

QByteArray sha256(const QByteArray &d) { return QCryptographicHash::hash(d, QCryptographicHash::Sha256); }
QByteArray sha1(const QByteArray &d) { return QCryptographicHash::hash(d, QCryptographicHash::Sha1); }
QByteArray md5(const QByteArray &d) { return QCryptographicHash::hash(d, QCryptographicHash::Md5); }
QString sha256Hex(const QByteArray &d) { return QString::fromLatin1(sha256(d).toHex()); }
QString sha1Hex(const QByteArray &d) { return QString::fromLatin1(sha1(d).toHex()); }
QString md5Hex(const QByteArray &d) { return QString::fromLatin1(md5(d).toHex()); }

QString uuidTextFromDigest(const QByteArray &digest, int versionNibble, bool setVariantBits,
                           bool upperCase) {
  QByteArray b = digest.left(16);
  b.resize(16, '\0');
  if (versionNibble > 0) b[6] = char((quint8(b[6]) & 0x0F) | ((versionNibble & 0x0F) << 4));
  if (setVariantBits) b[8] = char((quint8(b[8]) & 0x3F) | 0x80);
  const QString hex = QString::fromLatin1(b.toHex());
  QString text = hex.mid(0, 8) + u'-' + hex.mid(8, 4) + u'-' + hex.mid(12, 4) + u'-' +
                 hex.mid(16, 4) + u'-' + hex.mid(20, 12);
  return upperCase ? text.toUpper() : text;
}

}  // namespace platform::Hash
