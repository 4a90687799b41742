// A read-only list of the QA tool's testables of one repository folder,
// fetched afresh each time the sheet opens.
#pragma once

#include "ShinglesKit/core/GitHubShinglesClient.h"

#include "platform/ui/Color.h"
#include "platform/ui/Component.h"
#include "platform/ui/View.h"

#include <QString>

namespace vantry {

struct ShingleListView : ui::Component<ShingleListView> {
  enum class ListKind { todo, done };
  QString title;
  ui::Color color;
  ListKind listKind = ListKind::todo;

  static ShingleListView todoList();
  static ShingleListView doneList();
  static QString folder(ListKind kind) { return kind == ListKind::done ? QStringLiteral("done") : QStringLiteral("queue"); }
  // "1 result", "2 results".
  static QString resultsText(int count);
  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
