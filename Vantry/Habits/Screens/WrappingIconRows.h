// Icons left to right at their ideal sizes, wrapping to a new row when the
// next one would not fit the offered width; each row centred, or flush left.
#pragma once

#include "platform/ui/View.h"

#include <QSizeF>

#include <initializer_list>
#include <vector>

namespace vantry {

class WrappingIconRows final : public ui::Primitive, public ui::Component<WrappingIconRows> {
 public:
  struct Row {
    size_t begin = 0, end = 0;  // subview positions, half-open
    double width = 0;
    double height = 0;
    bool operator==(const Row &) const = default;
  };
  // The rows for ideal sizes within a maximum width; a subview wider than it
  // still gets a row of its own.
  static std::vector<Row> wrappingRows(const std::vector<QSizeF> &sizes, double maxWidth, double spacing);

  WrappingIconRows(double spacing, double rowSpacing, bool leading, ui::Views children)
      : spacing_(spacing), rowSpacing_(rowSpacing), leading_(leading), children_(std::move(children)) {}

  void build(ui::Builder &builder, ui::Node &node) const override;
  QSizeF sizeThatFits(ui::Node &node, const ui::ProposedSize &p) const override;
  void placeChildren(ui::Node &node, const ui::ProposedSize &p) const override;
  bool propagatesTraits() const override { return false; }
  QString debugName() const override { return QStringLiteral("WrappingIconRows"); }

 private:
  double spacing_;
  double rowSpacing_;
  bool leading_;
  ui::Views children_;
};

}  // namespace vantry
