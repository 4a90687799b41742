// Text entry bound to a string. Typing arrives as key events or through the
// input method (composed text shows underlined until committed). Return runs
// the submit actions set with .onSubmit. A secure field shows dots, never
// copies, and can reveal its text through a binding.
//
// A field on the vertical axis wraps and grows with its text between the
// line limits (`.lineLimit(3)`, `.lineLimit(2, 6)`); Option+Return starts a
// new line. A TextEditor takes the space it is offered and Return starts a
// new line. Every field selects by dragging, Shift with the arrows, and
// Control+A; undoes with Control+Z and redoes with Control+Shift+Z or
// Control+Y; copies, cuts and pastes with Control+C, X and V.
#pragma once

#include "platform/ui/State.h"
#include "platform/ui/View.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QFont;

namespace ui {

enum class TextFieldStyle { automatic, plain, roundedBorder };
struct TextFieldStyleKey {
  using Value = TextFieldStyle;
  static Value defaultValue() { return TextFieldStyle::automatic; }
};

struct TextSpec;

class TextField final : public Primitive, public Component<TextField> {
 public:
  TextField(const QString &title, Binding<QString> text, std::optional<QString> prompt = std::nullopt)
      : title_(title), text_(std::move(text)), prompt_(std::move(prompt)) {}
  TextField(const QString &title, Binding<QString> text, Axis axis, std::optional<QString> prompt = std::nullopt)
      : title_(title), text_(std::move(text)), prompt_(std::move(prompt)), axis_(axis) {}

  // Dots in place of the characters, unless `revealed` holds true.
  TextField secure(std::optional<Binding<bool>> revealed = std::nullopt) const;
  // A text editor: many lines, as tall as offered, Return starts a new line.
  TextField editor() const;

  std::shared_ptr<const Primitive> resolved(const Node &node) const override;
  void build(Builder &builder, Node &node) const override;
  QSizeF sizeThatFits(Node &node, const ProposedSize &p) const override;
  void draw(const Node &node, DisplayList &list) const override;
  bool containsPoint(const Node &node, QPointF p) const override;
  bool acceptsFocus(const Node &node) const override;
  bool keyPress(Node &node, const QKeyEvent &event) const override;
  bool inputMethod(Node &node, const QInputMethodEvent &event) const override;
  void focusChanged(Node &node, bool focused) const override;
  QString text() const override { return isSecure() ? QString() : value_; }
  QString debugName() const override { return QStringLiteral("TextField"); }

  // Framework side.
  bool isSecure() const { return secure_ && !(revealed_ && revealed_->get()); }
  QString displayText() const;
  const QString &value() const { return value_; }
  const QString &title() const { return title_; }
  bool isMultiline() const { return axis_ == Axis::vertical || editor_; }
  void placeCursor(Node &node, QPointF local, bool selectAll) const;
  // Selects from where a drag started to where it is now.
  void dragSelect(Node &node, QPointF from, QPointF to) const;
  QRectF cursorRect(const Node &node) const;
  // The cursor and the other end of the selection, as positions in the text.
  std::pair<int, int> selection(const Node &node) const;
  void select(Node &node, int anchor, int cursor) const;
  // Where each shown character stands in the node, and the font they are drawn in (screen readers ask).
  std::vector<QRectF> characterBoxes(const Node &node) const;
  QFont font(const Node &node) const;

 private:
  void replace(Node &node, int from, int to, const QString &with, bool typing = false) const;
  bool undo(Node &node, bool redo) const;
  int positionAt(const Node &node, QPointF local) const;
  void submit() const;
  bool submits() const;
  QString title_;
  Binding<QString> text_;
  std::optional<QString> prompt_;
  bool secure_ = false;
  std::optional<Binding<bool>> revealed_;
  Axis axis_ = Axis::horizontal;
  bool editor_ = false;
  // Resolved from the environment and the binding for this pass.
  QString value_;
  TextFieldStyle style_ = TextFieldStyle::automatic;
  std::shared_ptr<const TextSpec> spec_;
  std::vector<std::function<void()>> submit_;
};

// How many times fields have shaped a whole text (laid it out or measured it) so far;
// tests bound it, since one long text shaped once per step costs seconds.
std::uint64_t textFieldShapings();
// The characters those layouts and measures shaped, all told: a paste that
// shows a long text shapes it about once.
std::uint64_t textFieldShapedCharacters();

// A field for secrets (a TextField shown as dots).
inline TextField SecureField(const QString &title, Binding<QString> text,
                             std::optional<Binding<bool>> revealed = std::nullopt) {
  return TextField(title, std::move(text)).secure(std::move(revealed));
}

// Long text: as many lines as it needs, scrolling inside the space it is offered.
inline TextField TextEditor(Binding<QString> text) { return TextField(QString(), std::move(text)).editor(); }

}  // namespace ui
