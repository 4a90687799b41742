// Temporary: render, animation, layers and input arrive with their steps.
#include "platform/ui/HostPrivate.h"
#include "platform/ui/Input.h"

#include <QPainter>
#include <QVariant>

namespace ui {

void InputState::cancelTimers() {}
void InputState::afterPass(Host::Impl &) {}

void Host::Impl::buildLayers(Builder &) {}
void Host::Impl::layoutLayers() {}

// Pointer input changes nothing here: positions and integers are dropped, and no state is kept
// between press, move and release.
void Host::pointerPress(QPointF, int, int, int) {}
void Host::pointerMove(QPointF, int, int) {}
void Host::pointerRelease(QPointF, int, int) {}
void Host::pointerLeave() {}
// False for each event, whichever key it carries.
bool Host::keyPress(const QKeyEvent &) { return false; }
bool Host::keyRelease(const QKeyEvent &) { return false; }
bool Host::inputMethod(const QInputMethodEvent &) { return false; }
// The empty braces make an invalid QVariant, the same for each query.
QVariant Host::inputMethodQuery(int) const { return {}; }
bool Host::hasTextFocus() const { return false; }

}  // namespace ui
