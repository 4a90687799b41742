// Text, shaped and laid out by Qt. A Text is a run of characters with its
// own styling; texts concatenate with +, each part keeping its style. Text
// takes the width it needs up to what it is offered, wraps, and truncates
// (with an ellipsis) to its line limit or the offered height.
#pragma once

#include "platform/ui/Font.h"
#include "platform/ui/ShapeStyle.h"
#include "platform/ui/View.h"

#include <memory>
#include <optional>
#include <vector>

namespace ui {

struct TextSpec;

class Text final : public Primitive, public Component<Text> {
 public:
  struct Run {
    QString string;
    std::optional<Font> font{};
    std::optional<Font::Weight> weight{};
    std::optional<bool> italic{};
    bool monospacedDigit = false;
    std::optional<ShapeStyle> style{};
    double kerning = 0;
    bool underline = false;
    bool strikethrough = false;
    double baselineOffset = 0;
    bool operator==(const Run &) const = default;
  };

  Text() = default;
  explicit Text(const QString &string) { runs_.push_back({string}); }
  explicit Text(const char *utf8) : Text(QString::fromUtf8(utf8)) {}

  // Styling that stays a Text, so styled parts can be joined.
  Text font(const Font &font) const;
  Text fontWeight(Font::Weight weight) const;
  Text bold(bool on = true) const;
  Text italic(bool on = true) const;
  Text monospacedDigit() const;
  Text foregroundStyle(const ShapeStyle &style) const;
  Text foregroundColor(const Color &color) const { return foregroundStyle(ShapeStyle(color)); }
  Text kerning(double points) const;
  Text tracking(double points) const { return kerning(points); }
  Text underline(bool on = true) const;
  Text strikethrough(bool on = true) const;
  Text baselineOffset(double points) const;
  Text operator+(const Text &other) const;

  QString string() const;
  const std::vector<Run> &runs() const { return runs_; }

  std::shared_ptr<const Primitive> resolved(const Node &node) const override;
  QSizeF sizeThatFits(Node &node, const ProposedSize &p) const override;
  void draw(const Node &node, DisplayList &list) const override;
  bool containsPoint(const Node &node, QPointF p) const override;
  // Selectable text (.textSelection(true)) selects by dragging, takes focus and copies.
  void build(Builder &builder, Node &node) const override;
  bool acceptsFocus(const Node &node) const override;
  bool keyPress(Node &node, const QKeyEvent &event) const override;
  std::optional<double> guide(const Node &node, QSizeF size, VerticalAlignment a) const override;
  QString text() const override { return string(); }
  QString debugName() const override { return QStringLiteral("Text"); }

  // Framework side: the description for an environment, and the one resolved() made.
  std::shared_ptr<const TextSpec> specFor(const EnvironmentValues &env) const;
  const std::shared_ptr<const TextSpec> &spec() const { return spec_; }

 private:
  template <class F>
  Text withRuns(F &&f) const {
    Text t = *this;
    t.spec_.reset();
    for (auto &r : t.runs_) f(r);
    return t;
  }
  std::vector<Run> runs_;
  std::shared_ptr<const TextSpec> spec_;
};

inline Text operator+(const Text &a, const QString &b) { return a + Text(b); }

}  // namespace ui
