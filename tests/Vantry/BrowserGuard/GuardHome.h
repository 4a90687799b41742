// A fresh data and config folder per test, so the browser guard's files of one
// test never meet another's (the test program shares one temporary home).
#pragma once

#include "platform/core/UserDefaults.h"

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>

namespace vantry_test {

class GuardHome {
 public:
  GuardHome() : dir_(QDir(qEnvironmentVariable("HOME")).filePath(QStringLiteral("guard-XXXXXX"))) {
    saved_[0] = qgetenv("XDG_DATA_HOME");
    saved_[1] = qgetenv("XDG_CONFIG_HOME");
    QDir().mkpath(dir_.path() + QStringLiteral("/data"));
    QDir().mkpath(dir_.path() + QStringLiteral("/config"));
    qputenv("XDG_DATA_HOME", (dir_.path() + QStringLiteral("/data")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (dir_.path() + QStringLiteral("/config")).toLocal8Bit());
    platform::UserDefaults::resetForTesting();
  }
  ~GuardHome() {
    qputenv("XDG_DATA_HOME", saved_[0]);
    qputenv("XDG_CONFIG_HOME", saved_[1]);
    platform::UserDefaults::resetForTesting();
  }
  QString path() const { return dir_.path(); }
  QString data() const { return dir_.path() + QStringLiteral("/data/vantry"); }
  QString config() const { return dir_.path() + QStringLiteral("/config"); }

 private:
  QTemporaryDir dir_;
  QByteArray saved_[2];
};

}  // namespace vantry_test
