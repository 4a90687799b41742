// The ten icon pages of "The objects": each page's title, subtitle, layout
// and drawing. A drawing sets every habit's object at its layout point with
// its name and status mark, the page's own furniture, the date line and the
// day's caption (the margin page: its totals).
#pragma once

#include "Art/IconPageScaffold.h"

#include <QString>

#include <vector>

namespace vantry::icon_pages {

struct IconPageSpec {
  int id = 1;  // 1...10
  QString title;
  QString subtitle;
  IconPageLayout layout;
  IconPageRender render;
};

// The ten pages in order.
const std::vector<IconPageSpec> &iconPageSpecs();
// The page with that id; page 1 for any other.
const IconPageSpec &iconPageSpec(int id);

void drawRingPage(ui::GraphicsContext &g, QSizeF size, const std::vector<RingItem> &items, double seconds);
void drawPathPage(ui::GraphicsContext &g, QSizeF size, const std::vector<RingItem> &items, double seconds);
void drawLedgerPage(ui::GraphicsContext &g, QSizeF size, const std::vector<RingItem> &items, double seconds);
void drawShelvesPage(ui::GraphicsContext &g, QSizeF size, const std::vector<RingItem> &items, double seconds);
void drawMeadowPage(ui::GraphicsContext &g, QSizeF size, const std::vector<RingItem> &items, double seconds);
void drawHorizonPage(ui::GraphicsContext &g, QSizeF size, const std::vector<RingItem> &items, double seconds);
void drawCrescentPage(ui::GraphicsContext &g, QSizeF size, const std::vector<RingItem> &items, double seconds);
void drawDayClockPage(ui::GraphicsContext &g, QSizeF size, const std::vector<RingItem> &items, double seconds);
void drawSoftGridPage(ui::GraphicsContext &g, QSizeF size, const std::vector<RingItem> &items, double seconds);
void drawMarginPage(ui::GraphicsContext &g, QSizeF size, const std::vector<RingItem> &items, double seconds);

// The ledger's tally strokes for a shown fraction: 4f rounded, never below 0.
int ledgerTallyCount(double fraction);

}  // namespace vantry::icon_pages
