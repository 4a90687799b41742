// Registers a view under a tutorial anchor id, so tutorial steps can point at
// it. The view looks and behaves as before.
#pragma once

#include "platform/ui/View.h"

#include <QString>
#include <QUuid>

namespace vantry {

struct TutorialAnchorModifier : ui::Component<TutorialAnchorModifier> {
  TutorialAnchorModifier(QString anchorId, ui::View content, QUuid token = QUuid::createUuid())
      : anchorId(std::move(anchorId)), token(token), content(std::move(content)) {}

  QString anchorId;
  QUuid token;
  ui::View content;

  ui::View body() const;
};

}  // namespace vantry
