// The window's command keys: Ctrl+W closes the window as its close button
// does (with a tray the app stays there) and Ctrl+Q quits the app. They work
// on every screen, over sheets and while a text field has the keyboard.
#pragma once

#include <QObject>

#include <functional>

class QWindow;

namespace vantry {

class WindowCommands final : public QObject {
 public:
  // `quit` ends the app (QCoreApplication::quit when not given).
  explicit WindowCommands(QWindow &window, std::function<void()> quit = {});

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  QWindow &window_;
  std::function<void()> quit_;
};

}  // namespace vantry
