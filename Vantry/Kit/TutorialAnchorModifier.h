// Registers a view under a tutorial anchor id while it is on screen, so
// tutorial steps can spotlight it, and reports taps on it while a step waits
// for one: a click, or a control inside pressed with Space, Return, its
// shortcut or a screen reader's Press, which the kit runs alongside as a click
// would. The view looks and behaves as before: its own gestures always work.
#pragma once

#include "platform/core/Observable.h"
#include "platform/ui/Context.h"
#include "platform/ui/View.h"

#include <QRectF>
#include <QString>
#include <QUuid>

namespace vantry {

// What anchored views report to. The tutorial's controller installs itself;
// until then anchors report nothing.
class TutorialAnchorSink {
 public:
  virtual ~TutorialAnchorSink() = default;
  virtual platform::ObservableObject &anchorObservable() = 0;
  // A step is waiting for a tap on this anchor.
  virtual bool isTapTarget(const QString &anchor) const = 0;
  virtual void registerAnchor(const QString &anchor, const QUuid &token, const QRectF &frame) = 0;
  virtual void unregisterAnchor(const QString &anchor, const QUuid &token) = 0;
  virtual void anchorTapped(const QString &anchor) = 0;

  // The provider is called on first use (the sink is created lazily).
  static void install(TutorialAnchorSink &(*provider)());
  static TutorialAnchorSink *current();
};

struct TutorialAnchorModifier : ui::Component<TutorialAnchorModifier> {
  TutorialAnchorModifier(QString anchorId, ui::View content, QUuid token = QUuid())
      : anchorId(std::move(anchorId)), token(token), content(std::move(content)) {}

  QString anchorId;
  // Null: each view identity makes its own token once.
  QUuid token;
  ui::View content;

  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
