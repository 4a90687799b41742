#include "platform/ui/TextField.h"

#include "platform/ui/Accessibility.h"
#include "platform/ui/DisplayList.h"
#include "platform/ui/HostPrivate.h"
#include "platform/ui/Input.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextEngine.h"

#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QVariant>

#include <cmath>

namespace ui {

namespace text_field_detail {

struct EditState {
  int cursor = -1;  // -1: at the end
  int anchor = -1;
  QString preedit;
  double scroll = 0;
};

EditState &stateOf(const Node &node) { return node.persistent->extra<EditState>(); }

EdgeInsets paddingFor(TextFieldStyle s) {
  return s == TextFieldStyle::plain ? EdgeInsets() : EdgeInsets(3, 6, 3, 6);
}

QFont fontFor(const EnvironmentValues &env) {
  const Font f = environmentFont(env);
  return resolveFont(f, env.get<FontWeightKey>(), std::nullopt);
}

struct Line {
  std::unique_ptr<QTextLayout> layout;
  double width = 0;
  double ascent = 0;
  double height = 0;
};

Line layOut(const QString &text, const QFont &font) {
  Line l;
  l.layout = std::make_unique<QTextLayout>(text, font, textDevice());
  QTextOption opt;
  opt.setWrapMode(QTextOption::NoWrap);
  opt.setUseDesignMetrics(true);
  l.layout->setTextOption(opt);
  l.layout->beginLayout();
  QTextLine line = l.layout->createLine();
  if (line.isValid()) {
    line.setLineWidth(1e7);
    line.setPosition(QPointF(0, 0));
  }
  l.layout->endLayout();
  const QFontMetricsF fm(font, textDevice());
  l.ascent = fm.ascent();
  l.height = fm.height();
  if (line.isValid()) l.width = line.naturalTextWidth();
  return l;
}

int clampPos(int p, const QString &s) { return p < 0 ? int(s.size()) : std::min(p, int(s.size())); }

int boundary(const QString &s, int pos, bool forward, QTextBoundaryFinder::BoundaryType type) {
  QTextBoundaryFinder f(type, s);
  f.setPosition(pos);
  int next = forward ? int(f.toNextBoundary()) : int(f.toPreviousBoundary());
  if (type == QTextBoundaryFinder::Word) {
    // Skip over the spaces between words.
    while (next > 0 && next < s.size() && forward && s.at(next - 1).isSpace()) next = int(f.toNextBoundary());
  }
  if (next < 0) next = forward ? int(s.size()) : 0;
  return next;
}

}  // namespace text_field_detail

TextField TextField::secure(std::optional<Binding<bool>> revealed) const {
  TextField t = *this;
  t.secure_ = true;
  t.revealed_ = std::move(revealed);
  return t;
}

std::shared_ptr<const Primitive> TextField::resolved(const Node &node) const {
  auto out = std::make_shared<TextField>(*this);
  out->value_ = text_.get();
  out->style_ = node.env.get<TextFieldStyleKey>();
  out->submit_ = node.env.get<SubmitActionsKey>();
  out->spec_ = Text(title_).specFor(node.env);
  return out;
}

void TextField::build(Builder &, Node &node) const {
  Host *host = node.host;
  const Identity id = node.id;
  auto place = [host, id](QPointF p, bool all) {
    Node *n = host ? host->impl().find(id) : nullptr;
    if (!n) return;
    if (auto *tf = dynamic_cast<const TextField *>(n->prim.get())) tf->placeCursor(*n, p, all);
  };
  auto twice = std::make_shared<GestureSpec>();
  twice->kind = GestureSpec::Kind::tap;
  twice->count = 2;
  twice->onTap = [place](QPointF p) { place(p, true); };
  auto once = std::make_shared<GestureSpec>();
  once->kind = GestureSpec::Kind::tap;
  once->onTap = [place](QPointF p) { place(p, false); };
  node.attachments().gestures.push_back(twice);
  node.attachments().gestures.push_back(once);
  auto &a = node.attachments().accessibility;
  if (!a) a = std::make_shared<Accessibility>();
  if (!a->label) a->label = title_;
  if (!a->value) a->value = isSecure() ? QString() : text_.get();
  a->addTraits |= std::uint32_t(AccessibilityTrait::textField);
}

bool TextField::acceptsFocus(const Node &node) const { return node.env.get<IsEnabledKey>(); }

QString TextField::displayText() const {
  return isSecure() ? QString(value_.size(), QChar(0x2022)) : value_;
}

QSizeF TextField::sizeThatFits(Node &node, const ProposedSize &p) const {
  using namespace text_field_detail;  // NOLINT: function scope
  const EdgeInsets pad = paddingFor(style_);
  const QFont font = fontFor(node.env);
  const QFontMetricsF fm(font, textDevice());
  const double h = std::ceil(fm.height()) + pad.vertical();
  if (p.width) return {*p.width, h};
  const double natural = std::max(fm.horizontalAdvance(displayText()), fm.horizontalAdvance(prompt_.value_or(title_)));
  return {std::max(60.0, std::ceil(natural) + pad.horizontal() + 2), h};
}

void TextField::draw(const Node &node, DisplayList &list) const {
  using namespace text_field_detail;  // NOLINT: function scope
  const QRectF bounds(QPointF(0, 0), node.frame.size());
  const bool focused = hasFocus(node);
  const EnvironmentValues &env = node.env;
  if (style_ != TextFieldStyle::plain) {
    QPainterPath box;
    box.addRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    list.fillPath(box, QColor(255, 255, 255));
    QColor edge = focused ? resolveBrush(ShapeStyle::tint(), env, bounds).color() : QColor(0, 0, 0, 46);
    if (focused) edge.setAlphaF(0.7f);
    list.strokePath(box, QPen(edge, focused ? 1.5 : 0.75));
  }
  const EdgeInsets pad = paddingFor(style_);
  const QRectF area = bounds.adjusted(pad.leading, pad.top, -pad.trailing, -pad.bottom);
  EditState &st = stateOf(node);
  const QString shown = displayText();
  const int cursor = clampPos(st.cursor, shown);
  const int anchor = clampPos(st.anchor, shown);
  QString full = shown;
  if (!st.preedit.isEmpty()) full.insert(cursor, st.preedit);
  const QFont font = fontFor(env);
  const Line line = layOut(full, font);
  const double y = area.top() + (area.height() - line.height) / 2;
  QTextLine tl = line.layout->lineAt(0);
  const double cursorX = tl.isValid() ? tl.cursorToX(cursor + int(st.preedit.size())) : 0;
  // Keep the cursor in view; short text follows the text alignment.
  double x0 = area.left();
  if (line.width <= area.width()) {
    const auto align = env.get<MultilineTextAlignmentKey>();
    x0 += (area.width() - line.width) * (align == TextAlignment::center ? 0.5 : align == TextAlignment::trailing ? 1.0 : 0.0);
    st.scroll = 0;
  } else {
    if (cursorX - st.scroll > area.width() - 2) st.scroll = cursorX - area.width() + 2;
    if (cursorX - st.scroll < 0) st.scroll = cursorX;
    st.scroll = std::clamp(st.scroll, 0.0, std::max(0.0, line.width - area.width() + 2));
    x0 -= st.scroll;
  }
  DisplayList::State clipped;
  clipped.clip = std::make_shared<const QPainterPath>([&] {
    QPainterPath p;
    p.addRect(area.adjusted(-1, -2, 1, 2));
    return p;
  }());
  list.setState(clipped);
  if (full.isEmpty()) {
    const Line prompt = layOut(prompt_.value_or(title_), font);
    const QBrush dim = resolveBrush(ShapeStyle::tertiary(), env, bounds);
    double px = area.left();
    const auto align = env.get<MultilineTextAlignmentKey>();
    px += std::max(0.0, area.width() - prompt.width) * (align == TextAlignment::center ? 0.5 : align == TextAlignment::trailing ? 1.0 : 0.0);
    for (const QGlyphRun &run : prompt.layout->glyphRuns()) list.drawGlyphs(QPointF(px, y), run, dim);
    if (focused) x0 = px;
  }
  if (focused && cursor != anchor && tl.isValid()) {
    const double a = tl.cursorToX(std::min(cursor, anchor)), b = tl.cursorToX(std::max(cursor, anchor));
    QColor sel = resolveBrush(ShapeStyle::tint(), env, bounds).color();
    sel.setAlphaF(0.28f);
    list.fillRect(QRectF(x0 + a, y, b - a, line.height), sel);
  }
  const QBrush ink = resolveBrush(ShapeStyle::foreground(), env, bounds);
  for (const QGlyphRun &run : line.layout->glyphRuns()) list.drawGlyphs(QPointF(x0, y), run, ink);
  if (!st.preedit.isEmpty() && tl.isValid()) {
    const double a = tl.cursorToX(cursor), b = tl.cursorToX(cursor + int(st.preedit.size()));
    list.fillRect(QRectF(x0 + a, y + line.ascent + 2, b - a, 1), ink);
  }
  if (focused && cursor == anchor) {
    list.fillRect(QRectF(x0 + cursorX - 0.75, y + 1, 1.5, line.height - 2), resolveBrush(ShapeStyle::tint(), env, bounds));
  }
  list.setState(DisplayList::State{});
}

QRectF TextField::cursorRect(const Node &node) const {
  using namespace text_field_detail;  // NOLINT: function scope
  const EditState &st = stateOf(node);
  const EdgeInsets pad = paddingFor(style_);
  const QString shown = displayText();
  const Line line = layOut(shown, fontFor(node.env));
  QTextLine tl = line.layout->lineAt(0);
  const double x = pad.leading + (tl.isValid() ? tl.cursorToX(clampPos(st.cursor, shown)) : 0) - st.scroll;
  return QRectF(x, pad.top, 1, line.height);
}

void TextField::placeCursor(Node &node, QPointF local, bool selectAll) const {
  using namespace text_field_detail;  // NOLINT: function scope
  EditState &st = stateOf(node);
  const QString shown = displayText();
  if (selectAll) {
    st.anchor = 0;
    st.cursor = int(shown.size());
  } else {
    const EdgeInsets pad = paddingFor(style_);
    const Line line = layOut(shown, fontFor(node.env));
    QTextLine tl = line.layout->lineAt(0);
    double x0 = pad.leading;
    const double area = node.frame.width() - pad.horizontal();
    if (line.width <= area) {
      const auto align = node.env.get<MultilineTextAlignmentKey>();
      x0 += (area - line.width) * (align == TextAlignment::center ? 0.5 : align == TextAlignment::trailing ? 1.0 : 0.0);
    } else {
      x0 -= st.scroll;
    }
    st.cursor = tl.isValid() ? tl.xToCursor(local.x() - x0) : 0;
    st.anchor = st.cursor;
  }
  hostOf(node).invalidate();
}

void TextField::replace(Node &node, int from, int to, const QString &with) const {
  using namespace text_field_detail;  // NOLINT: function scope
  EditState &st = stateOf(node);
  QString v = text_.get();
  from = std::clamp(from, 0, int(v.size()));
  to = std::clamp(to, from, int(v.size()));
  v.replace(from, to - from, with);
  st.cursor = from + int(with.size());
  st.anchor = st.cursor;
  text_.set(v);
  hostOf(node).invalidate();
}

void TextField::submit() const {
  for (const auto &f : submit_) {
    if (f) f();
  }
}

bool TextField::keyPress(Node &node, const QKeyEvent &e) const {
  using namespace text_field_detail;  // NOLINT: function scope
  EditState &st = stateOf(node);
  const QString v = text_.get();
  int cursor = clampPos(st.cursor, v), anchor = clampPos(st.anchor, v);
  const int a = std::min(cursor, anchor), b = std::max(cursor, anchor);
  const bool shift = e.modifiers() & Qt::ShiftModifier;
  const bool word = e.modifiers() & (Qt::ControlModifier | Qt::AltModifier);
  auto move = [&](int to) {
    st.cursor = std::clamp(to, 0, int(v.size()));
    if (!shift) st.anchor = st.cursor;
    hostOf(node).invalidate();
    return true;
  };
  const auto unit = word ? QTextBoundaryFinder::Word : QTextBoundaryFinder::Grapheme;
  switch (e.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: submit(); return true;
    case Qt::Key_Backspace:
      if (a != b) replace(node, a, b, {});
      else if (cursor > 0) replace(node, boundary(v, cursor, false, unit), cursor, {});
      return true;
    case Qt::Key_Delete:
      if (a != b) replace(node, a, b, {});
      else if (cursor < v.size()) replace(node, cursor, boundary(v, cursor, true, unit), {});
      return true;
    case Qt::Key_Left:
      if (!shift && a != b) return move(a);
      return move(cursor > 0 ? boundary(v, cursor, false, unit) : 0);
    case Qt::Key_Right:
      if (!shift && a != b) return move(b);
      return move(cursor < v.size() ? boundary(v, cursor, true, unit) : int(v.size()));
    case Qt::Key_Home:
    case Qt::Key_Up: return move(0);
    case Qt::Key_End:
    case Qt::Key_Down: return move(int(v.size()));
    default: break;
  }
  if (e.modifiers() & Qt::ControlModifier) {
    switch (e.key()) {
      case Qt::Key_A:
        st.anchor = 0;
        st.cursor = int(v.size());
        hostOf(node).invalidate();
        return true;
      case Qt::Key_C:
        if (!secure_ && a != b) QGuiApplication::clipboard()->setText(v.mid(a, b - a));
        return true;
      case Qt::Key_X:
        if (!secure_ && a != b) {
          QGuiApplication::clipboard()->setText(v.mid(a, b - a));
          replace(node, a, b, {});
        }
        return true;
      case Qt::Key_V: {
        QString paste = QGuiApplication::clipboard()->text();
        paste.replace(QLatin1Char('\n'), QLatin1Char(' ')).remove(QLatin1Char('\r'));
        if (!paste.isEmpty()) replace(node, a, b, paste);
        return true;
      }
      default: return false;
    }
  }
  const QString typed = e.text();
  if (typed.isEmpty() || (e.modifiers() & Qt::MetaModifier)) return false;
  for (const QChar c : typed) {
    if (!c.isPrint()) return false;
  }
  replace(node, a, b, typed);
  return true;
}

bool TextField::inputMethod(Node &node, const QInputMethodEvent &e) const {
  using namespace text_field_detail;  // NOLINT: function scope
  EditState &st = stateOf(node);
  const QString v = text_.get();
  const int cursor = clampPos(st.cursor, v), anchor = clampPos(st.anchor, v);
  int from = std::min(cursor, anchor), to = std::max(cursor, anchor);
  if (e.replacementLength() > 0 || e.replacementStart() != 0) {
    from = std::clamp(cursor + e.replacementStart(), 0, int(v.size()));
    to = std::clamp(from + e.replacementLength(), from, int(v.size()));
  }
  if (!e.commitString().isEmpty() || from != to) replace(node, from, to, e.commitString());
  st.preedit = e.preeditString();
  hostOf(node).invalidate();
  return true;
}

void TextField::focusChanged(Node &node, bool focused) const {
  using namespace text_field_detail;  // NOLINT: function scope
  EditState &st = stateOf(node);
  if (focused) {
    st.cursor = int(text_.get().size());
    st.anchor = st.cursor;
  } else {
    st.preedit.clear();
    st.anchor = st.cursor;
  }
}

QVariant textInputQuery(const Node &node, int query) {
  auto *tf = dynamic_cast<const TextField *>(node.prim.get());
  if (!tf) return {};
  const auto &st = text_field_detail::stateOf(node);
  const QString v = tf->value();
  const int cursor = text_field_detail::clampPos(st.cursor, v);
  const int anchor = text_field_detail::clampPos(st.anchor, v);
  switch (Qt::InputMethodQuery(query)) {
    case Qt::ImEnabled: return true;
    case Qt::ImCursorRectangle: return node.globalTransform().mapRect(tf->cursorRect(node)).toRect();
    case Qt::ImSurroundingText: return tf->isSecure() ? QString() : v;
    case Qt::ImCursorPosition: return cursor;
    case Qt::ImAnchorPosition: return anchor;
    case Qt::ImCurrentSelection:
      return tf->isSecure() ? QString() : v.mid(std::min(cursor, anchor), std::abs(cursor - anchor));
    case Qt::ImHints:
      return int(tf->isSecure() ? (Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase)
                                : Qt::ImhNone);
    default: return {};
  }
}

namespace detail {
View makeTextFieldStyle(View content, TextFieldStyle style) {
  return makeEnvironment(std::move(content), [style](EnvironmentValues &e) { e.set<TextFieldStyleKey>(style); });
}
}  // namespace detail

bool TextField::containsPoint(const Node &node, QPointF p) const { return node.bounds().contains(p); }

}  // namespace ui
