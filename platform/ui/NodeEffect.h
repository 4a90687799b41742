// Render effects of one node, as its primitive reports them at paint time
// (after animation). Internal.
#pragma once

#include <QColor>
#include <QPainter>
#include <QPointF>
#include <QTransform>

#include <memory>
#include <optional>
#include <vector>

namespace ui {

class AnyShape;
class Node;

struct ShadowSpec {
  QColor color;
  double radius = 0;
  QPointF offset;
};

// Colour adjustments applied to the node's rendered layer.
struct ColorFilter {
  double saturation = 1;
  double brightness = 0;
  double contrast = 1;
  double grayscale = 0;
  std::optional<QColor> multiply;
  bool isIdentity() const {
    return saturation == 1 && brightness == 0 && contrast == 1 && grayscale == 0 && !multiply;
  }
};

struct NodeEffect {
  double opacity = 1;
  QTransform transform;  // in the node's own coordinates, before the move to its frame
  bool clipToBounds = false;
  std::shared_ptr<const AnyShape> clipShape;
  bool clipAntialiased = true;
  bool clipEvenOdd = false;
  std::optional<ShadowSpec> shadow;
  double blur = 0;
  bool blurOpaque = false;
  std::optional<QPainter::CompositionMode> blendMode;
  ColorFilter colorFilter;
  bool compositingGroup = false;
  bool keepRaster = false;  // a drawing group: its layer is kept while its drawing is the same
  const Node *mask = nullptr;  // a child node drawn as the alpha mask
  bool hidden = false;
  bool hitTestingDisabled = false;
  // Content moved inside the node's bounds without moving the node (scroll offset).
  QPointF contentOffset;
};

}  // namespace ui
