/*
 * Turns a day's ring items into a short tally and draws it, or the date, as one line of rounded
 * text at a point the caller picks. The tally wording is built apart from its drawing, so it can
 * be had without a canvas.
 */
#include "PageCaption.h"

#include "Art/BloomDay.h"
#include "Art/PaperPalette.h"

#include "platform/ui/Text.h"

#include <cmath>

namespace vantry {

QString pageTallyText(const std::vector<RingItem> &items) {
  double sum = 0;
  int done = 0;
  for (const RingItem &item : items) {
    sum += item.fraction;
    if (item.fraction >= 0.98) ++done;
  }
  // Each item weighs the same, and the empty check avoids 0/0, giving "Today 0% · 0 of 0".
  // Fractions 1, 0.5 and 0 sum to 1.5, so the line reads "Today 50% · 1 of 3".
  const double mean = items.empty() ? 0 : sum / double(items.size());
  return QString::fromUtf8("Today %1% · %2 of %3").arg(qint64(std::round(mean * 100))).arg(done).arg(items.size());
}

void drawPageDateLine(ui::GraphicsContext &g, QPointF at, ui::UnitPoint anchor) {
  g.draw(ui::Text(bloomDayDateLine())
             .font(ui::Font::system(13, ui::Font::Weight::semibold, ui::Font::Design::rounded))
             .foregroundColor(inkAtOpacity(0.72)),
         at, anchor);
}

void drawPageTally(ui::GraphicsContext &g, const std::vector<RingItem> &items, QPointF at, ui::UnitPoint anchor) {
  g.draw(ui::Text(pageTallyText(items))
             .font(ui::Font::system(11, ui::Font::Weight::medium, ui::Font::Design::rounded))
             .foregroundColor(PaperPalette::mutedInk()),
         at, anchor);
}

}  // namespace vantry
