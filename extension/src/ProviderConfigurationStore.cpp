#include "ProviderConfigurationStore.h"

#include "platform/core/DocumentStore.h"

#include <QDir>
#include <QFile>

namespace vantry {
namespace provider_configuration_detail {

bool replaceFile(const QString &path, const std::optional<QByteArray> &bytes) {
  if (!bytes) return !QFile::exists(path) || QFile::remove(path);
  if (!platform::DocumentStore::writeAtomically(path, *bytes)) return false;
  return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

}  // namespace provider_configuration_detail

ProviderConfigurationStore::ProviderConfigurationStore(QString stateDir)
    : dir_(QDir(stateDir).filePath(QStringLiteral("provider-configuration"))) {}

std::optional<QByteArray> ProviderConfigurationStore::blockSet() const {
  return platform::DocumentStore::readBytes(QDir(dir_).filePath(QStringLiteral("blockSet")));
}

std::optional<QByteArray> ProviderConfigurationStore::enforcedLists() const {
  return platform::DocumentStore::readBytes(QDir(dir_).filePath(QStringLiteral("enforcedLists")));
}

bool ProviderConfigurationStore::save(const std::optional<QByteArray> &blockSet,
                                      const std::optional<QByteArray> &enforcedLists) {
  QDir().mkpath(dir_);
  QFile::setPermissions(dir_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  namespace pcd = provider_configuration_detail;
  const bool a = pcd::replaceFile(QDir(dir_).filePath(QStringLiteral("blockSet")), blockSet);
  const bool b = pcd::replaceFile(QDir(dir_).filePath(QStringLiteral("enforcedLists")), enforcedLists);
  return a && b;
}

}  // namespace vantry
