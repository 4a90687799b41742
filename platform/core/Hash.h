// Digests and the deterministic identifiers built from them.
#pragma once

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <memory>

class QCryptographicHash;

namespace platform::Hash {

QByteArray sha256(const QByteArray &data);
QByteArray sha1(const QByteArray &data);
QByteArray md5(const QByteArray &data);
QString sha256Hex(const QByteArray &data);  // lower-case hex
QString sha1Hex(const QByteArray &data);
QString md5Hex(const QByteArray &data);

// SHA-256 of data fed in pieces (model files of gigabytes): OpenSSL's, which
// uses the CPU's SHA instructions, from the digest plugin opened with the first
// use; Qt's own (about a tenth as fast) where the plugin is missing. The same
// digest either way.
class Sha256Stream {
 public:
  Sha256Stream();
  ~Sha256Stream();
  Sha256Stream(const Sha256Stream &) = delete;
  Sha256Stream &operator=(const Sha256Stream &) = delete;
  void addData(const char *data, qsizetype size);
  QByteArray result();  // the 32 bytes; the stream is used up

 private:
  void *context_ = nullptr;  // the plugin's
  std::unique_ptr<QCryptographicHash> fallback_;
};

// The first 16 bytes of a digest as UUID text ("8-4-4-4-12"). Identifiers built
// from digests differ between records: some set the version and variant bits
// (version 4 or 5 style), some keep the raw bytes; some are upper-case.
// Each record names its own form; this does only the mechanics.
QString uuidTextFromDigest(const QByteArray &digest, int versionNibble /* 0 = keep raw */,
                           bool setVariantBits, bool upperCase);

}  // namespace platform::Hash
