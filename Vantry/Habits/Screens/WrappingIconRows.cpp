/*
 * Breaks the subviews into rows by their ideal widths, then stacks the rows from the top. Sizing
 * and placing run the same row-breaking function, so they agree on the rows when the width is the
 * same. Nothing is stored between the two: placement measures again and takes its width from the
 * node's frame, which must be set by then.
 */
#include "WrappingIconRows.h"

#include "platform/ui/Builder.h"
#include "platform/ui/Node.h"

#include <algorithm>

namespace vantry {
namespace wrapping_rows_detail {

// Row positions index this filtered list, not node.children, so an empty view takes up no slot and
// no spacing. The node keeps ownership of the pointers.
std::vector<ui::Node *> subviews(const ui::Node &node) {
  std::vector<ui::Node *> out;
  for (auto &c : node.children)
    if (!c->isEmptyView()) out.push_back(c.get());
  return out;
}

std::vector<QSizeF> idealSizes(const std::vector<ui::Node *> &kids) {
  std::vector<QSizeF> sizes;
  sizes.reserve(kids.size());
  for (ui::Node *k : kids) sizes.push_back(k->measure(ui::ProposedSize::unspecified()));
  return sizes;
}

}  // namespace wrapping_rows_detail

std::vector<WrappingIconRows::Row> WrappingIconRows::wrappingRows(const std::vector<QSizeF> &sizes, double maxWidth,
                                                                  double spacing) {
  std::vector<Row> rows;
  Row row;
  for (size_t i = 0; i < sizes.size(); ++i) {
    const double w = sizes[i].width(), h = sizes[i].height();
    // The first item of a row adds no spacing. With widths 30, 30, 30, spacing 10 and a maximum of
    // 80, the row grows to 30, then 70; 110 is too wide, so the third item starts a new row.
    const double widened = i == row.begin ? w : row.width + spacing + w;
    // Without the second test, a first item wider than the maximum would push an empty row ahead
    // of its own.
    if (widened > maxWidth && row.end > row.begin) {
      rows.push_back(row);
      row = Row{i, i + 1, w, h};
    } else {
      row.end = i + 1;
      row.width = widened;
      row.height = std::max(row.height, h);
    }
  }
  if (row.end > row.begin) rows.push_back(row);
  return rows;
}

void WrappingIconRows::build(ui::Builder &builder, ui::Node &node) const { builder.children(node, children_); }

QSizeF WrappingIconRows::sizeThatFits(ui::Node &node, const ui::ProposedSize &p) const {
  namespace d = wrapping_rows_detail;
  const auto rows = wrappingRows(d::idealSizes(d::subviews(node)), p.width.value_or(ui::infinity), spacing_);
  double height = 0, widest = 0;
  for (const Row &r : rows) {
    height += r.height;
    widest = std::max(widest, r.width);
  }
  // Spacing goes between rows, so 3 rows add 2 gaps. The guard matters because size() is unsigned
  // and 0 - 1 would wrap to a huge number.
  if (!rows.empty()) height += rowSpacing_ * double(rows.size() - 1);
  // A finite offer is taken whole, which gives the rows room to be centred in; otherwise the
  // widest row decides.
  return {p.width && *p.width < ui::infinity ? *p.width : widest, height};
}

void WrappingIconRows::placeChildren(ui::Node &node, const ui::ProposedSize &) const {
  namespace d = wrapping_rows_detail;
  const auto kids = d::subviews(node);
  const auto sizes = d::idealSizes(kids);
  const double boundsWidth = node.frame.width();
  double y = 0;
  for (const Row &r : wrappingRows(sizes, boundsWidth, spacing_)) {
    // A 70 wide row in 100 starts at 15 when centred.
    double x = leading_ ? 0 : (boundsWidth - r.width) / 2;
    for (size_t i = r.begin; i < r.end; ++i) {
      kids[i]->place(QRectF(QPointF(x, y + (r.height - sizes[i].height()) / 2), sizes[i]),
                     ui::ProposedSize::unspecified());
      x += sizes[i].width() + spacing_;
    }
    y += r.height + rowSpacing_;
  }
}

}  // namespace vantry
