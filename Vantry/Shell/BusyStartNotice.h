// What a start tells the person when another process holds the instance lock
// but never answers (a hung Vantry, or any program of the same user): another
// Vantry seems to be running and how to end it, in a window, or as a desktop
// notification where no window can show. A start never ends silently.
#pragma once

#include "platform/system/SingleInstance.h"
#include "platform/ui/Component.h"
#include "platform/ui/View.h"

#include <QString>

#include <functional>
#include <optional>

namespace vantry {

struct BusyStartNotice {
  QString title;
  QString message;
  QString command;  // what ends the holder, typed in a terminal; empty when it is not known
  QString detail;   // who the holder is

  static BusyStartNotice make(const std::optional<platform::SingleInstance::LockHolder> &holder);
  // All of it as one text, for a notification and the log.
  QString plainText() const;
};

// A window can show unless the start runs without one (the notification
// timer's `--background`) or on a platform that shows none.
enum class BusyStartSurface { window, notification };
BusyStartSurface busyStartSurface(bool background, const QString &platformName);

struct BusyStartNoticeView : ui::Component<BusyStartNoticeView> {
  BusyStartNotice notice;
  std::function<void()> onClose;
  ui::View body() const;
};

// Logs the notice and shows it; returns once the person closed the window, or
// at once after a notification. The start then exits with status 1.
void presentBusyStartNotice(const BusyStartNotice &notice, BusyStartSurface surface);

}  // namespace vantry
