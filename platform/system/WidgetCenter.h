// Desktop widgets' timelines. There are no desktop widgets here, so a reload
// request does nothing (it is logged once); the snapshots widgets would read
// are still written by their owners.
#pragma once

#include <QString>

namespace platform::WidgetCenter {

void reloadTimelines(const QString &kind);
// Tests: how many reloads were asked for since the process started.
int reloadRequestCount(const QString &kind);

}  // namespace platform::WidgetCenter
