// Pointer, keyboard and focus state of a host: the gesture arena of the
// press in progress, hover, focus and the tooltip. Internal.
#pragma once

#include "platform/ui/Gesture.h"
#include "platform/ui/Hashable.h"
#include "platform/ui/Host.h"

#include <QPointF>
#include <QTransform>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ui {

struct InputState {
  struct Candidate {
    Identity node = 0;
    std::shared_ptr<const GestureSpec> spec;
    QTransform toLocal;  // window -> the node's coordinates, at the press
    QTransform toSpace;  // window -> the gesture's coordinate space, at the press
    QSizeF size;
    enum class State { possible, recognized, failed } state = State::possible;
    bool fired = false;     // its recognition callback ran (drag: began)
    bool pressed = false;   // press: currently shown pressed
    bool pressing = false;  // long press: pressing reported
    int timer = 0;
  };
  std::vector<Candidate> exclusive;     // high priority outer-first, then the rest inner-first
  std::vector<Candidate> simultaneous;
  bool active = false;
  QPointF pressPos;
  QPointF lastPos;
  double pressTime = 0;
  int clicks = 1;
  int button = 1;
  std::vector<std::pair<double, QPointF>> samples;

  std::vector<Identity> hovered;
  std::optional<QPointF> pointer;

  Identity focused = 0;
  // Focus came from the keyboard: the focus ring shows until the next click.
  bool focusVisible = false;

  int tooltipTimer = 0;
  Identity tooltipNode = 0;
  QString tooltipText;
  QPointF tooltipAt;
  bool tooltipShown = false;
  Identity tooltipDismissed = 0;  // clicked: no tooltip again until the pointer leaves it

  void cancelTimers();
  void afterPass(Host::Impl &impl);
};

// Whether the node (null: no) lies in a subtree kept but not in use (a page under a pushed one).
bool isInactive(const Node *node);
// Whether the node has keyboard focus in its host.
bool hasFocus(const Node &node);
// Gives a node keyboard focus (0 clears it).
void setFocus(Host::Impl &impl, Identity id);
// Answers an input method's question about a focused text field.
QVariant textInputQuery(const Node &node, int query);
// The single taps a click on `control` runs beside it: those `from` and its
// ancestors hear simultaneously (`except` left out), each given the control's
// centre. Space, Return and a screen reader's Press run them too, so a view
// around a control hears it however it is pressed.
std::vector<std::function<void()>> tapsAlongside(const Node *from, const Node &control, const GestureSpec *except);
// The nodes under a window point that take hits, innermost first, then their ancestors.
std::vector<Node *> hitChain(Host::Impl &impl, QPointF pos);

}  // namespace ui
