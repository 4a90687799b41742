/*
 * An event filter on the window, so it sees key presses before the window does and consumes those
 * it acts on.
 */
#include "WindowCommands.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWindow>

namespace vantry {

WindowCommands::WindowCommands(QWindow &window, std::function<void()> quit)
    : QObject(&window), window_(window), quit_(std::move(quit)) {
  if (!quit_) quit_ = [] { QCoreApplication::quit(); };
  window.installEventFilter(this);
}

bool WindowCommands::eventFilter(QObject *watched, QEvent *event) {
  if (watched != &window_ || event->type() != QEvent::KeyPress) return false;
  const auto *key = static_cast<QKeyEvent *>(event);
  // Masking ignores flags such as the keypad's, while Ctrl+Shift+Q keeps two modifiers and is
  // passed on.
  const auto mods = key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
  if (mods != Qt::ControlModifier) return false;
  if (key->key() == Qt::Key_W) {
    window_.close();
    return true;
  }
  if (key->key() == Qt::Key_Q) {
    quit_();
    return true;
  }
  return false;
}

}  // namespace vantry
