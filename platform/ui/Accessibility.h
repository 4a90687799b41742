// What assistive technologies and tests read from a node: identifier, label,
// value, hint, traits, actions and how children join their parent element.
#pragma once

#include <QRectF>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace ui {

enum class AccessibilityTrait : std::uint32_t {
  none = 0,
  button = 1u << 0,
  link = 1u << 1,
  header = 1u << 2,
  selected = 1u << 3,
  image = 1u << 4,
  staticText = 1u << 5,
  searchField = 1u << 6,
  summaryElement = 1u << 7,
  updatesFrequently = 1u << 8,
  isModal = 1u << 9,
  toggle = 1u << 10,
  tabBar = 1u << 11,
  textField = 1u << 12,
  adjustable = 1u << 13,
  notEnabled = 1u << 14,
  radioButton = 1u << 15,  // one choice of several, checked when selected
};
inline constexpr std::uint32_t operator|(AccessibilityTrait a, AccessibilityTrait b) {
  return std::uint32_t(a) | std::uint32_t(b);
}

// How the children of an element show up: as they are, merged into it,
// kept as its children, or hidden behind its own label.
enum class AccessibilityChildren { automatic, combine, contain, ignore };

struct Accessibility {
  std::optional<QString> identifier;
  std::optional<QString> label;
  std::optional<QString> value;
  std::optional<QString> hint;
  std::uint32_t addTraits = 0;
  std::uint32_t removeTraits = 0;
  std::optional<bool> hidden;
  std::optional<AccessibilityChildren> children;
  std::vector<std::pair<QString, std::function<void()>>> actions;
  std::optional<double> sortPriority;
  std::optional<std::function<void(int)>> adjust;  // +1 increment, -1 decrement
  // What a modal element leaves open to the page beneath, in its own coordinates.
  std::optional<QRectF> opening;
};

}  // namespace ui

namespace ui {

class Node;

// What an element reads as, after merging the modifiers along the chain of
// single children below it (a button's traits sit on its styled body) and
// taking the texts of its subtree as its label when none is set.
struct AccessibleElement {
  QString identifier;
  QString label;
  QString value;
  QString hint;
  std::uint32_t traits = 0;
  bool hidden = false;
  AccessibilityChildren children = AccessibilityChildren::automatic;
  std::vector<std::pair<QString, std::function<void()>>> actions;
  std::optional<std::function<void(int)>> adjust;
  double sortPriority = 0;
  std::optional<QRectF> opening;  // in the element's own coordinates
};

AccessibleElement accessibleElement(const Node &node);
// The texts a subtree shows, in order, skipping hidden parts.
QStringList accessibleTexts(const Node &node);
// Whether the node or an ancestor hides it from assistive technologies.
bool isAccessibilityHidden(const Node &node);

}  // namespace ui

namespace ui {

class Host;

// The tree assistive technologies see: elements (controls, texts, images and
// views with accessibility set) with their frames, nested as the views are,
// combined or hidden as the views ask. A later QAccessible bridge walks it.
struct AccessibilityTreeNode {
  AccessibleElement element;
  QRectF frame;  // window coordinates
  std::uint64_t identity = 0;
  std::vector<AccessibilityTreeNode> children;
};
AccessibilityTreeNode accessibilityTree(Host &host);
// The platform role an element's traits stand for (a QAccessible::Role value).
int accessibleRole(std::uint32_t traits);

}  // namespace ui
