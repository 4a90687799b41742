/*
 * Reads the bundle facts from the running Qt application, turning empty texts into none so that a
 * reader needs one test for a missing value.
 */
#include "BuildInfo.h"

#include <QGuiApplication>
#include <QVariant>

namespace vantry {

namespace {

std::optional<QString> nonEmpty(const QString &s) {
  if (s.isEmpty()) return std::nullopt;
  return s;
}

}  // namespace

AppBundleInfo AppBundleInfo::current() {
  AppBundleInfo info;
  // Without an application object there is no property to read, so the three fields stay none.
  if (!QCoreApplication::instance()) return info;
  info.identifier = nonEmpty(QGuiApplication::desktopFileName());
  info.shortVersion = nonEmpty(QCoreApplication::applicationVersion());
  const QVariant build = QCoreApplication::instance()->property("buildVersion");
  // Only text counts, as with the other entries.
  if (build.typeId() == QMetaType::QString) info.buildVersion = nonEmpty(build.toString());
  return info;
}

}  // namespace vantry
