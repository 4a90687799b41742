/*
 * Draws ten page styles for the same list of items and holds the table that pairs each style with
 * its layout. A page works out a unit size, asks its layout for points, and passes both to
 * drawEntries, which matches items to points by index and has drawEntry paint the object, name and
 * status mark. Each page calls the same layout function as its row in the table; if the two
 * differed, taps resolved through the table would miss the drawn objects. Background lines go down
 * before the objects on most pages.
 */
#include "IconPages.h"

#include "Art/IconPageLayouts.h"
#include "Art/IconPageObjects.h"
#include "Art/SceneKit/ArtMath.h"
#include "Art/SceneKit/NameRing.h"
#include "Art/SceneKit/PaperPalette.h"

#include "platform/ui/Text.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

namespace vantry::icon_pages {

namespace icon_pages_detail {

ui::Font rounded(double size, ui::Font::Weight weight) { return ui::Font::system(size, weight, ui::Font::Design::rounded); }

ui::Path segment(QPointF a, QPointF b) {
  ui::Path p;
  p.move(a);
  p.addLine(b);
  return p;
}

// How a page sets a habit's name: centred under the object in 12 points, or
// reading from a point in 13; the status mark sits under the name.
enum class Label { centred, leading };

struct Entry {
  double s = 0;        // the object's unit size
  QPointF label;       // where its name goes
  Label kind = Label::centred;
};

// The name's point kept clear of the page's edges: 44 from the sides, 34 from
// the top and 50 from the bottom.
QPointF clamped(QPointF p, QSizeF size) { return clampLabelPoint(p, size, kRingLabelBounds); }

// The object is drawn around the origin of the moved copy, while the name and mark go through g,
// because e.label is in page coordinates. Moving g itself would shift the labels and the entries
// after this one.
void drawEntry(ui::GraphicsContext &g, const RingItem &item, QPointF at, const Entry &e) {
  const double f = item.fraction;
  ui::GraphicsContext c = g;
  c.translateBy(at.x(), at.y());
  objectDrawingForHabit(item.habit.id)(c, e.s, f, item.habit.tint);
  const bool centred = e.kind == Label::centred;
  const ui::UnitPoint anchor = centred ? ui::UnitPoint::center() : ui::UnitPoint::leading();
  g.draw(ui::Text(item.habit.name)
             .font(rounded(centred ? 12 : 13, ui::Font::Weight::semibold))
             .foregroundColor(inkAtOpacity(f > 0.01 ? 0.85 : 0.55)),
         e.label, anchor);
  if (const std::optional<QString> mark = statusMark(item.habit.kind, f))
    g.draw(ui::Text(*mark).font(rounded(10, ui::Font::Weight::medium)).foregroundColor(item.habit.tint.opacity(0.95)),
           e.label + QPointF(0, centred ? 13 : 15), anchor);
}

using EntryAt = std::function<Entry(const RingItem &, QPointF)>;

// Every habit the layout has a point for, at its point. A page holding more
// habits than it places (the shelves hold eight) leaves the rest out.
void drawEntries(ui::GraphicsContext &g, const std::vector<RingItem> &items, const std::vector<QPointF> &points,
                 const EntryAt &entryAt, const std::function<void(const RingItem &, QPointF, const Entry &)> &after = {}) {
  for (const RingItem &item : items) {
    // The index is tested for its sign before the cast to size_t, and an item beyond the last
    // point is skipped, not drawn at a wrong place.
    if (item.index < 0 || size_t(item.index) >= points.size()) continue;
    const QPointF at = points[size_t(item.index)];
    const Entry e = entryAt(item, at);
    drawEntry(g, item, at, e);
    // Calling an empty std::function would throw, hence the test. The hook runs after the entry is
    // painted, so its marks lie on top; the ledger uses it for its row rule and tally.
    if (after) after(item, at, e);
  }
}

// The name centred 1.45 s under the object, kept clear of the edges.
Entry under(QSizeF size, QPointF at, double s) { return {s, clamped(at + QPointF(0, 1.45 * s + 12), size), Label::centred}; }

// The date line at the top and the caption at the foot, both centred.
void dateAndCaption(ui::GraphicsContext &g, QSizeF size, const std::vector<RingItem> &items) {
  drawPageDateLine(g, {0.5 * size.width(), 30}, ui::UnitPoint::center());
  drawPageTally(g, items, {0.5 * size.width(), size.height() - 22}, ui::UnitPoint::center());
}

double shortSide(QSizeF size) { return std::min(size.width(), size.height()); }

// The context is fixed here, so translations of these texts are looked up under "IconPages".
QString tr(const char *text) { return QCoreApplication::translate("IconPages", text); }

}  // namespace icon_pages_detail

using namespace icon_pages_detail;

// Rounds to whole quarters: 0.6 gives 2.4 and so 2 marks, while 0.125 gives 0.5 and so 1. Negative
// fractions give 0, which keeps the string length valid; there is no upper limit, so 1.5 would
// give 6.
int ledgerTallyCount(double fraction) { return std::max(0, int(std::round(4 * fraction))); }

void drawRingPage(ui::GraphicsContext &g, QSizeF size, const std::vector<RingItem> &items, double) {
  // On a page of 400 by 800 points s is 34, which puts a name 1.45 × 34 + 12 = 61.3 points under
  // its object, before clamping.
  const double s = 0.085 * shortSide(size);
  drawEntries(g, items, ringLayout(size, int(items.size())), [&](const RingItem &, QPointF at) { return under(size, at, s); });
  dateAndCaption(g, size, items);
}

void drawPathPage(ui::GraphicsContext &g, QSizeF size, const std::vector<RingItem> &items, double) {
  const double w = size.width(), h = size.height();
  ui::Path trail;
  for (int k = 0; k <= 40; ++k) {
    const double t = k / 40.0;
    // The trail runs from 0.14 to 0.86 of the height and swings up to 0.26 of the width either
    // side of the middle. It is drawn from its own formula, so a change to pathLayout must be
    // matched here to keep the stations on it.
    const QPointF p(w * (0.5 + 0.26 * std::sin(2.1 * std::numbers::pi * t + 0.4)), h * (0.14 + 0.72 * t));
    if (k == 0)
      trail.move(p);
    else
      trail.addLine(p);
  }
  g.stroke(trail, inkAtOpacity(0.12), ui::StrokeStyle{.lineWidth = 0.9, .dash = {1, 5}});
  const double s = 0.075 * shortSide(size);
  drawEntries(g, items, pathLayout(size, int(items.size())), [&](const RingItem &item, QPointF at) {
    // Names alternate sides by index. Both kinds read from their left end, so a name on the left
    // must start 86 points further out to leave room for its text. With s = 30 the offsets are 51
    // points right and 137 left.
    const double x = item.index % 2 == 0 ? at.x() + 1.7 * s : at.x() - 1.7 * s - 86;
    return Entry{s, {x, at.y() - 6}, Label::leading};
  });
  drawPageDateLine(g, {w - 24, 30}, ui::UnitPoint::trailing());
  drawPageTally(g, items, {24, h - 22}, ui::UnitPoint::leading());
}

void drawLedgerPage(ui::GraphicsContext &g, QSizeF size, const std::vector<RingItem> &items, double) {
  const double w = size.width(), h = size.height();
  // Half a row's height, less a margin, where the rows share 0.72 of the page. With 8 items on 800
  // points a row is 72 and a is 29.52. Counting at least one item avoids dividing by zero on an
  // empty page.
  const double a = 0.72 * h / std::max<size_t>(items.size(), 1) * 0.5 * 0.82;
  // The width limits the object on narrow pages and the row height on crowded ones; at 400 points
  // wide, min(30, 29.52) picks the row.
  const double s = std::min(0.075 * w, a);
  drawEntries(
      g, items, ledgerLayout(size, int(items.size())),
      [&](const RingItem &, QPointF at) { return Entry{s, {0.38 * w, at.y() - 5}, Label::leading}; },
      [&](const RingItem &item, QPointF at, const Entry &) {
        // The rule lies a below the slot centre. As s is never more than a, the object's unit size
        // stays within its row.
        g.stroke(segment({0.1 * w, at.y() + a}, {0.9 * w, at.y() + a}), inkAtOpacity(0.1), 0.7);
        // Builds a string of that many bars; a count of 0 gives an empty string.
        g.draw(ui::Text(QString(ledgerTallyCount(item.fraction), QLatin1Char('|')))
                   .font(rounded(10, ui::Font::Weight::semibold))
                   .foregroundColor(item.habit.tint.opacity(0.8)),
               {0.87 * w, at.y()}, ui::UnitPoint::trailing());
      });
  drawPageDateLine(g, {0.5 * w, 30}, ui::UnitPoint::center());
  drawPageTally(g, items, {w - 24, h - 22}, ui::UnitPoint::trailing());
}

void drawShelvesPage(ui::GraphicsContext &g, QSizeF size, const std::vector<RingItem> &items, double) {
  const double w = size.width(), h = size.height();
  // The number of shelves comes from how the items are shared out, and each height is a fraction
  // of the page. Drawing the shelves first lets the objects stand in front of them.
  for (const double f : shelfHeights(int(shelfCounts(int(items.size())).size()))) {
    const double y = f * h;
    g.stroke(segment({0.1 * w, y}, {0.9 * w, y}), inkAtOpacity(0.22), 1.1);
    g.stroke(segment({0.1 * w, y}, {0.1 * w, y + 7}), inkAtOpacity(0.18), 1);
    g.stroke(segment({0.9 * w, y}, {0.9 * w, y + 7}), inkAtOpacity(0.18), 1);
  }
  const double s = 0.082 * shortSide(size);
  drawEntries(g, items, shelvesLayout(size, int(items.size())), [&](const RingItem &, QPointF at) {
    // The distance to the name follows the page height, not s, which keeps the names of one shelf
    // level: on 800 points it is 36 + 16 = 52.
    return Entry{s, clamped(at + QPointF(0, 0.045 * h + 16), size), Label::centred};
  });
  dateAndCaption(g, size, items);
}

void drawMeadowPage(ui::GraphicsContext &g, QSizeF size, const std::vector<RingItem> &items, double) {
  const double w = size.width(), h = size.height();
  for (int k = 0; k < 10; ++k) {
    // jitter gets k and a constant, nothing from the frame's time. The constants differ for x and
    // y; with equal ones both would get the same value and the tufts would line up on a diagonal.
    const double x = jitter(k, 77.7) * w, y = (0.14 + 0.76 * jitter(k, 79.1)) * h;
    ui::Path tuft;
    tuft.move({x, y + 5});
    tuft.addQuadCurve({x + 3, y - 6}, {x, y - 1});
    g.stroke(tuft, PaperPalette::leafGreen().opacity(0.3), 0.8);
  }
  const double base = 0.078 * shortSide(size);
  drawEntries(g, items, meadowLayout(size, int(items.size())), [&](const RingItem &item, QPointF at) {
    // Keyed by the habit's id rather than its index, so the size belongs to the habit and not to
    // its place in the list. A jitter of 0.5 gives a factor of exactly 1.
    return under(size, at, base * (0.85 + 0.3 * jitter(double(item.habit.id), 81.3)));
  });
  dateAndCaption(g, size, items);
}

void drawHorizonPage(ui::GraphicsContext &g, QSizeF size, const std::vector<RingItem> &items, double) {
  const double w = size.width(), h = size.height();
  g.stroke(segment({0.06 * w, 0.5 * h}, {0.94 * w, 0.5 * h}), inkAtOpacity(0.25), 1);
  // The width shared among the items usually decides on a tall page: with 8 items on 400 by 800,
  // 0.34 × 400 / 8 = 17 is below 44.
  const double s = std::min(0.055 * h, 0.34 * w / std::max<size_t>(items.size(), 1));
  drawEntries(g, items, horizonLayout(size, int(items.size())), [&](const RingItem &, QPointF at) {
    // Only x comes from the slot; every name hangs 20 points under the line, whatever the slot's
    // height.
    return Entry{s, clamped({at.x(), 0.5 * h + 20}, size), Label::centred};
  });
  drawPageDateLine(g, {0.5 * w, 0.2 * h}, ui::UnitPoint::center());
  drawPageTally(g, items, {0.5 * w, 0.8 * h}, ui::UnitPoint::center());
}

void drawCrescentPage(ui::GraphicsContext &g, QSizeF size, const std::vector<RingItem> &items, double) {
  const double w = size.width(), h = size.height();
  const double s = 0.072 * shortSide(size);
  drawEntries(g, items, crescentLayout(size, int(items.size())), [&](const RingItem &, QPointF at) {
    // The names read to the right of the objects and are not clamped, so the layout has to leave
    // room for them there.
    return Entry{s, {at.x() + 1.6 * s, at.y() - 6}, Label::leading};
  });
  drawPageDateLine(g, {0.68 * w, 0.42 * h}, ui::UnitPoint::center());
  drawPageTally(g, items, {0.68 * w, 0.42 * h + 22}, ui::UnitPoint::center());
}

void drawDayClockPage(ui::GraphicsContext &g, QSizeF size, const std::vector<RingItem> &items, double) {
  const double w = size.width(), h = size.height();
  const double r = 0.335 * shortSide(size);
  // A point at angle a, measured clockwise from the top, and at distance rho from a centre a
  // little above the page's middle.
  const auto along = [&](double a, double rho) { return QPointF(0.5 * w + rho * std::sin(a), 0.47 * h - rho * std::cos(a)); };
  for (int k = 0; k < 24; ++k) {
    const double a = k / 24.0 * 2 * std::numbers::pi;
    // One turn stands for 24 hours, so the long ticks at 0 and 12 are at the top and bottom, and
    // hour 6 points right.
    const bool major = k == 0 || k == 12;
    const double length = major ? 9 : 4;
    g.stroke(segment(along(a, r + 26), along(a, r + 26 + length)), inkAtOpacity(major ? 0.3 : 0.14), 1);
  }
  const double s = 0.075 * shortSide(size);
  drawEntries(g, items, dayClockLayout(size, int(items.size())), [&](const RingItem &item, QPointF) {
    const double a = dayClockHour(item.habit.id) / 24 * 2 * std::numbers::pi;
    // The name sits inside the dial on its habit's hour, which is why the slot point is ignored.
    // On a short side of 400, r is 134 and s is 30, so the name is 134 - 45 - 20 = 69 points from
    // the centre before clamping.
    return Entry{s, clamped(along(a, r - 1.5 * s - 20), size), Label::centred};
  });
  dateAndCaption(g, size, items);
}

void drawSoftGridPage(ui::GraphicsContext &g, QSizeF size, const std::vector<RingItem> &items, double) {
  // Half the count rounded up, so 7 items need 4 rows; at least 1 keeps the division below valid
  // on an empty page.
  const int rows = std::max<int>((int(items.size()) + 1) / 2, 1);
  const double s = std::min(0.085 * size.width(), 0.34 * 0.72 * size.height() / rows);
  drawEntries(g, items, softGridLayout(size, int(items.size())), [&](const RingItem &, QPointF at) { return under(size, at, s); });
  dateAndCaption(g, size, items);
}

void drawMarginPage(ui::GraphicsContext &g, QSizeF size, const std::vector<RingItem> &items, double) {
  const double w = size.width(), h = size.height();
  const size_t n = items.size();
  // The smaller of a share of the width and most of half a row. With 8 items on 400 by 800 these
  // are 24.8 and 29.64, so the width decides.
  const double s = std::min(0.062 * w, 0.76 * h / std::max<size_t>(n, 1) * 0.5 * 0.78);
  drawEntries(g, items, marginLayout(size, int(n)),
              [&](const RingItem &, QPointF at) { return Entry{s, {0.28 * w, at.y() - 5}, Label::leading}; });
  g.stroke(segment({0.47 * w, 0.11 * h}, {0.47 * w, 0.91 * h}), inkAtOpacity(0.12), 0.8);
  drawPageDateLine(g, {0.72 * w, 0.3 * h}, ui::UnitPoint::center());
  // Works out the mean and done count itself, as this page sets them as separate texts. The 0.98
  // limit must stay equal to the one in pageTallyText, or pages would disagree about the same
  // habits.
  double sum = 0;
  int done = 0;
  for (const RingItem &item : items) {
    sum += item.fraction;
    if (item.fraction >= 0.98) ++done;
  }
  const double percent = n == 0 ? 0 : std::round(sum / double(n) * 100);  // halves away from zero
  g.draw(ui::Text(QString::number(qint64(percent))).font(rounded(84, ui::Font::Weight::ultraLight)).foregroundColor(inkAtOpacity(0.85)),
         {0.72 * w, 0.47 * h}, ui::UnitPoint::center());
  // Captions under the large number share its centre line at 0.72 of the width, so only the height
  // varies.
  const auto note = [&](const QString &text, double y) {
    g.draw(ui::Text(text).font(rounded(11, ui::Font::Weight::medium)).foregroundColor(PaperPalette::mutedInk()), {0.72 * w, y},
           ui::UnitPoint::center());
  };
  note(tr("percent of today"), 0.56 * h);
  g.stroke(segment({0.72 * w - 34, 0.6 * h}, {0.72 * w + 34, 0.6 * h}), PaperPalette::gold().opacity(0.7), 1.2);
  note(tr("%1 of %2 complete").arg(done).arg(n), 0.65 * h);
}

const std::vector<IconPageSpec> &iconPageSpecs() {
  // Built on the first call, when the titles are also translated; they keep that language
  // afterwards, so a translator has to be installed before then.
  static const std::vector<IconPageSpec> specs = {
      {1, tr("The ring"), tr("the objects in a quiet circle, nothing inside"), ringLayout, drawRingPage},
      {2, tr("The path"), tr("the day as stations along one walk down the page"), pathLayout, drawPathPage},
      {3, tr("The ledger"), tr("a naturalist's checklist, one ruled row each"), ledgerLayout, drawLedgerPage},
      {4, tr("The shelves"), tr("the objects at rest on three thin shelves"), shelvesLayout, drawShelvesPage},
      {5, tr("The meadow"), tr("scattered loosely, as things fall in a field"), meadowLayout, drawMeadowPage},
      {6, tr("The horizon"), tr("one thin line of objects, sky above and below"), horizonLayout, drawHorizonPage},
      {7, tr("The crescent"), tr("a curve of objects; the date keeps the open side"), crescentLayout, drawCrescentPage},
      {8, tr("The day clock"), tr("each object at its own hour of the day"), dayClockLayout, drawDayClockPage},
      {9, tr("The soft grid"), tr("two columns, hand-set, a little askew"), softGridLayout, drawSoftGridPage},
      {10, tr("The margin"), tr("objects in the margin, the day's total writ large"), marginLayout, drawMarginPage},
  };
  return specs;
}

const IconPageSpec &iconPageSpec(int id) {
  const auto &specs = iconPageSpecs();
  const auto it = std::find_if(specs.begin(), specs.end(), [id](const IconPageSpec &p) { return p.id == id; });
  // An unknown id gives the first page, so iconPageSpec(11) returns the ring. The table is never
  // empty, which front() relies on, and the reference stays valid because the table is static.
  return it == specs.end() ? specs.front() : *it;
}

}  // namespace vantry::icon_pages
