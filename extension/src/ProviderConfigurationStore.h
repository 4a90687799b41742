// The tunnel's provider configuration as the app last saved it over the
// control socket: the raw bytes under "blockSet" and "enforcedLists", kept
// together in one root-only file that is replaced atomically, so a reader
// never pairs a new block set with old lists. A cheap signature (inode, size,
// times) tells a reader whether the file changed since it last looked.
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <sys/types.h>
#include <vector>

namespace vantry {

class ProviderConfigurationStore {
 public:
  struct Contents {
    std::optional<QByteArray> blockSet;
    std::optional<QByteArray> enforcedLists;
  };
  struct ReadResult {
    enum class Status { absent, read, unreadable };
    Status status = Status::absent;
    Contents contents;
    QString error;      // why it is unreadable
    bool transient = false;  // the file could not be opened or read (descriptors, I/O), not decoded
    // The contents refer to these file mappings (not copied), which go with the result.
    std::vector<std::shared_ptr<const void>> mappings;
  };
  // Identifies one version of the file; equal signatures mean nothing changed.
  struct Signature {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long long modifiedNs = 0, changedNs = 0;
    bool operator==(const Signature &) const = default;
  };

  // The file is <stateDir>/provider-configuration.bin; a configuration an
  // older daemon left as two files in <stateDir>/provider-configuration/ is
  // read while no such file exists.
  explicit ProviderConfigurationStore(QString stateDir);

  ReadResult read() const;
  // None when the file (and the older form) is absent.
  std::optional<Signature> signature() const;

  // Replaces the whole configuration (an absent value leaves its key out;
  // both absent removes it, and the last good copy with it: the owner asked).
  // False when it could not be written, with why in `error`: the one before
  // stays whole.
  bool save(const Contents &contents, QString *error = nullptr);

  // The last configuration that decoded and was put in force, kept apart in
  // the same form (<stateDir>/provider-configuration.last-good.bin, replaced
  // atomically): a restart, a deleted file or one that no longer decodes
  // falls back to it, never to the default set.
  ReadResult readLastGood() const;
  bool keepLastGood(const Contents &contents, QString *error = nullptr);
  // The configuration file itself copied as the last good one (in the
  // kernel: a large file never passes through memory), when it is still the
  // version `expected` names and the copy does not hold its bytes already.
  bool keepFileAsLastGood(const Signature &expected, QString *error = nullptr);
  bool hasLastGood() const;

  QString path() const { return path_; }
  QString lastGoodPath() const { return lastGoodPath_; }

  // Gives back the memory of a read result's bytes in [from, to) once they
  // are done with (they are read from the file again if touched later).
  static void releasePages(const ReadResult &read, const char *from, const char *to);

  // The file format, for tests that plant a file.
  static QByteArray encode(const Contents &contents);
  static std::optional<Contents> decode(const QByteArray &bytes);

 private:
  ReadResult readFile(const QString &path) const;
  bool write(const QString &path, const Contents &contents, QString *error);

  QString stateDir_, path_, legacyDir_, lastGoodPath_;
};

}  // namespace vantry
