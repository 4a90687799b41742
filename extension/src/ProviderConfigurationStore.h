// The tunnel's provider configuration as the app last saved it over the
// control socket: the raw bytes under "blockSet" and "enforcedLists", kept
// byte for byte in the state folder (root-only files), read afresh on every
// configuration load so a change of either is noticed on the next control tick.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace vantry {

class ProviderConfigurationStore {
 public:
  // Files live in <stateDir>/provider-configuration/.
  explicit ProviderConfigurationStore(QString stateDir);

  std::optional<QByteArray> blockSet() const;
  std::optional<QByteArray> enforcedLists() const;

  // Replaces the whole configuration; an absent value removes its file.
  // False when a file could not be written.
  bool save(const std::optional<QByteArray> &blockSet, const std::optional<QByteArray> &enforcedLists);

  QString directory() const { return dir_; }

 private:
  QString dir_;
};

}  // namespace vantry
