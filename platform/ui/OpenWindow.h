// The environment's open-window action: opens (or brings forward) the scene
// with the given id, such as the main window "main". The app's driver sets
// it; without one it does nothing.
#pragma once

#include <QString>

#include <functional>

namespace ui {

class OpenWindowAction {
 public:
  OpenWindowAction() = default;
  explicit OpenWindowAction(std::function<void(const QString &id)> fn) : fn_(std::move(fn)) {}
  void operator()(const QString &id) const {
    if (fn_) fn_(id);
  }

 private:
  std::function<void(const QString &)> fn_;
};

struct OpenWindowKey {
  using Value = OpenWindowAction;
  static Value defaultValue() { return {}; }
};

}  // namespace ui
