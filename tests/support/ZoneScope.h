// Runs the process in another time zone for one scope: the calendar reads TZ
// on every call.
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

namespace testing_support {

class ZoneScope {
 public:
  explicit ZoneScope(const char *zone) : old_(qgetenv("TZ")) {
    qputenv("TZ", zone);
    tzset();
  }
  ~ZoneScope() {
    if (old_.isEmpty()) qunsetenv("TZ");
    else qputenv("TZ", old_);
    tzset();
  }
  ZoneScope(const ZoneScope &) = delete;
  ZoneScope &operator=(const ZoneScope &) = delete;

 private:
  QByteArray old_;
};

}  // namespace testing_support
