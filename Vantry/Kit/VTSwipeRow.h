// A list row that a leftward drag opens to show one coloured action button at
// its trailing edge. Rows of one list share a binding to the id of the open
// row, so at most one is open; starting to drag another row closes it. The
// action is also offered to assistive technologies as a named action.
#pragma once

#include "platform/ui/Color.h"
#include "platform/ui/Context.h"
#include "platform/ui/State.h"
#include "platform/ui/View.h"

#include <QString>

#include <functional>
#include <optional>

namespace vantry {

struct VTSwipeRow : ui::Component<VTSwipeRow> {
  VTSwipeRow(QString id, ui::Binding<std::optional<QString>> openRowId, QString actionLabel, QString systemImage,
             ui::Color tint, std::function<void()> action, std::function<ui::View()> content, double revealWidth,
             double overpull)
      : id(std::move(id)), openRowId(std::move(openRowId)), actionLabel(std::move(actionLabel)),
        systemImage(std::move(systemImage)), tint(tint), action(std::move(action)), content(std::move(content)),
        revealWidth(revealWidth), overpull(overpull) {}

  QString id;
  ui::Binding<std::optional<QString>> openRowId;
  QString actionLabel;
  QString systemImage;
  ui::Color tint;
  std::function<void()> action;
  std::function<ui::View()> content;
  double revealWidth;
  double overpull;

  static constexpr double minimumDragDistance = 14;

  // Where the content rests for the open state and the drag so far: never
  // right of 0, never left of the open position by more than `overpull`.
  static double contentOffset(bool isOpen, double drag, double revealWidth, double overpull);
  // Whether a drag that ends here leaves the row open.
  static bool endsOpen(double translationX, double predictedEndTranslationX, double revealWidth);

  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
