// The two lines of text the object galleries' pages draw into their canvas:
// today's date and a one-line tally of the day.
#pragma once

#include "Art/PaperHabit.h"

#include "platform/ui/Canvas.h"
#include "platform/ui/Geometry.h"

#include <QString>

#include <vector>

namespace vantry {

// "Today 47% · 2 of 7": the mean shown fraction as a whole percent (halves away
// from zero) and how many items stand at 0.98 or more.
QString pageTallyText(const std::vector<RingItem> &items);

void drawPageDateLine(ui::GraphicsContext &g, QPointF at, ui::UnitPoint anchor = ui::UnitPoint::center());
void drawPageTally(ui::GraphicsContext &g, const std::vector<RingItem> &items, QPointF at,
                   ui::UnitPoint anchor = ui::UnitPoint::center());

}  // namespace vantry
