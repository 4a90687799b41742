/*
 * Computes digests, in one call or as a stream, and lays digest bytes out as UUID text. A stream
 * picks its engine once, in its constructor: the plugin's if that yields a context, otherwise
 * Qt's, and its later calls follow that choice.
 */
#include "Hash.h"

#include "platform/core/Plugins.h"

#include <QCryptographicHash>

#include <utility>

namespace platform::Hash {
namespace {

// The digest plugin's entry points (platform/plugins/Digest.cpp).
struct Sha256Functions {
  void *(*begin)();
  void (*add)(void *context, const char *data, size_t size);
  void (*end)(void *context, unsigned char digest[32]);
};

const Sha256Functions &sha256Plugin() {
  // Looked up once per process; a failed lookup is kept too, leaving null pointers that send each
  // stream to Qt.
  static const Sha256Functions functions = [] {
    Sha256Functions f{};
    if (auto *table = plugins::function<const Sha256Functions *()>("digest", "vantrySha256Functions")) f = *table();
    return f;
  }();
  return functions;
}

}  // namespace

Sha256Stream::Sha256Stream() {
  if (const Sha256Functions &plugin = sha256Plugin(); plugin.begin) context_ = plugin.begin();
  if (!context_) fallback_ = std::make_unique<QCryptographicHash>(QCryptographicHash::Sha256);
}

Sha256Stream::~Sha256Stream() {
  // An unfinished context goes back to the plugin only through end(), so the digest is computed
  // and dropped.
  if (context_) result();
}

void Sha256Stream::addData(const char *data, qsizetype size) {
  if (context_) sha256Plugin().add(context_, data, size_t(size));
  else if (fallback_) fallback_->addData(QByteArrayView(data, size));
}

QByteArray Sha256Stream::result() {
  // After a plugin digest both members are null: a second call returns an empty array and
  // addData() does nothing.
  if (!context_) return fallback_ ? fallback_->result() : QByteArray();
  QByteArray digest(32, Qt::Uninitialized);
  sha256Plugin().end(std::exchange(context_, nullptr), reinterpret_cast<unsigned char *>(digest.data()));
  return digest;
}

QByteArray sha256(const QByteArray &d) { return QCryptographicHash::hash(d, QCryptographicHash::Sha256); }
QByteArray sha1(const QByteArray &d) { return QCryptographicHash::hash(d, QCryptographicHash::Sha1); }
QByteArray md5(const QByteArray &d) { return QCryptographicHash::hash(d, QCryptographicHash::Md5); }
QString sha256Hex(const QByteArray &d) { return QString::fromLatin1(sha256(d).toHex()); }
QString sha1Hex(const QByteArray &d) { return QString::fromLatin1(sha1(d).toHex()); }
QString md5Hex(const QByteArray &d) { return QString::fromLatin1(md5(d).toHex()); }

QString uuidTextFromDigest(const QByteArray &digest, int versionNibble, bool setVariantBits,
                           bool upperCase) {
  QByteArray b = digest.left(16);
  // Zero-pads a digest shorter than 16 bytes, so the writes to b[6] and b[8] stay in range.
  b.resize(16, '\0');
  // Replaces the high four bits only: with version 5, 0xAB becomes 0x5B.
  if (versionNibble > 0) b[6] = char((quint8(b[6]) & 0x0F) | ((versionNibble & 0x0F) << 4));
  // Forces the top two bits to 10: 0xFF becomes 0xBF.
  if (setVariantBits) b[8] = char((quint8(b[8]) & 0x3F) | 0x80);
  const QString hex = QString::fromLatin1(b.toHex());
  QString text = hex.mid(0, 8) + u'-' + hex.mid(8, 4) + u'-' + hex.mid(12, 4) + u'-' +
                 hex.mid(16, 4) + u'-' + hex.mid(20, 12);
  return upperCase ? text.toUpper() : text;
}

}  // namespace platform::Hash
