#include "platform/ui/TextField.h"

#include "platform/ui/Accessibility.h"
#include "platform/ui/ControlSize.h"
#include "platform/ui/DisplayList.h"
#include "platform/ui/HostPrivate.h"
#include "platform/ui/Input.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextEngine.h"

#include <QClipboard>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainterPath>
#include <QRawFont>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QVariant>
#include <algorithm>
#include <array>
#include <atomic>
#include <memory>

#include <cmath>

namespace ui {

namespace text_field_detail {

// Laid-out text: one unwrapped line, or lines wrapped at a width.
struct Block {
  std::unique_ptr<QTextLayout> layout;
  double width = 0;  // the widest line
  double height = 0;
  double lineHeight = 0;
  double ascent = 0;
  int lines = 1;
};

std::atomic<std::uint64_t> shapings{0};
// Lines longer than this draw only what lies within the field, and a margin.
constexpr int kLongLine = 2048;
constexpr double kLongLineMargin = 40;
std::atomic<std::uint64_t> shapedCharacters{0};

Block layOutAfresh(const QString &text, const QFont &font, std::optional<double> wrap) {
  ++shapings;
  shapedCharacters += std::uint64_t(text.size());
  Block l;
  QString shaped = text;
  // QTextLayout breaks lines only at the line separator; the length stays the same.
  if (wrap) shaped.replace(QLatin1Char('\n'), QChar::LineSeparator);
  l.layout = std::make_unique<QTextLayout>(shaped, font, textDevice());
  QTextOption opt;
  opt.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
  opt.setUseDesignMetrics(true);
  l.layout->setTextOption(opt);
  const QFontMetricsF fm(font, textDevice());
  l.ascent = fm.ascent();
  l.lineHeight = fm.height();
  l.layout->beginLayout();
  int count = 0;
  for (;;) {
    QTextLine line = l.layout->createLine();
    if (!line.isValid()) break;
    line.setLineWidth(wrap ? std::max(1.0, *wrap) : 1e7);
    line.setPosition(QPointF(0, count * l.lineHeight));
    l.width = std::max(l.width, line.naturalTextWidth());
    ++count;
    if (!wrap) break;
  }
  l.layout->endLayout();
  l.lines = std::max(1, count);
  l.height = l.lines * l.lineHeight;
  return l;
}

// Measuring, drawing, hit testing and each caret step ask for the same few
// layouts; shaping a long text afresh for each of them cost seconds a paste.
// The field keeps its last ones by text, font and wrap width, so any change to
// those lays out anew. Long texts' layouts are large: beyond a budget of
// characters only the newest are kept.
class LayoutCache {
 public:
  std::shared_ptr<const Block> get(const QString &text, const QFont &font, std::optional<double> wrap) {
    const auto hit = std::find_if(entries_.begin(), entries_.end(), [&](const Entry &e) {
      return e.wrap == wrap && e.text.size() == text.size() && e.font == font && e.text == text;
    });
    if (hit != entries_.end()) {
      std::rotate(entries_.begin(), hit, hit + 1);
      return entries_.front().block;
    }
    entries_.insert(entries_.begin(),
                    Entry{text, font, wrap, std::make_shared<const Block>(layOutAfresh(text, font, wrap))});
    qsizetype kept = 0;
    size_t count = 0;
    while (count < entries_.size() && count < kMostEntries && (count == 0 || kept + entries_[count].text.size() <= kMostCharacters))
      kept += entries_[count++].text.size();
    entries_.resize(count);
    return entries_.front().block;
  }
  // The width of the text's widest line, unwrapped. A line of more than
  // kWidePrefix characters is wider than any window long before its end, so
  // only that much of it is measured: a stack asking a field with a pasted log
  // for its ideal width would otherwise shape the whole log as one line.
  double advance(const QString &text, const QFont &font) {
    for (const Advance &a : advances_) {
      if (a.text.size() == text.size() && a.font == font && a.text == text) return a.width;
    }
    ++shapings;
    const QFontMetricsF fm(font, textDevice());
    double width = 0;
    for (qsizetype from = 0; from <= text.size();) {
      qsizetype end = text.indexOf(QLatin1Char('\n'), from);
      if (end < 0) end = text.size();
      const QString line = prefix(text.sliced(from, end - from), kWidePrefix);
      shapedCharacters += std::uint64_t(line.size());
      width = std::max(width, fm.horizontalAdvance(line));
      from = end + 1;
    }
    advances_[next_] = Advance{text, font, width};
    next_ = (next_ + 1) % advances_.size();
    return width;
  }
  // At most `most` characters of the text, never half a surrogate pair.
  static QString prefix(const QString &text, qsizetype most) {
    if (text.size() <= most) return text;
    if (text.at(most - 1).isHighSurrogate()) --most;
    return text.first(most);
  }
  static constexpr qsizetype kWidePrefix = 16'384;

 private:
  // A row measuring a field tries it at several widths, each a small layout of
  // the text's first characters; they must not push out the text's full layout.
  static constexpr size_t kMostEntries = 16;
  static constexpr qsizetype kMostCharacters = 8'000'000;
  struct Entry {
    QString text;
    QFont font;
    std::optional<double> wrap;
    std::shared_ptr<const Block> block;
  };
  struct Advance {
    QString text;
    QFont font;
    double width = 0;
  };
  std::vector<Entry> entries_;  // the most recently used first
  std::array<Advance, 2> advances_;  // the text's and the placeholder's
  size_t next_ = 0;
};

struct Snapshot {
  QString text;
  int cursor = 0;
  int anchor = 0;
};

struct EditState {
  int cursor = -1;  // -1: at the end
  int anchor = -1;
  QString preedit;
  double scroll = 0;  // along the field's axis
  std::vector<Snapshot> undo, redo;
  bool typing = false;  // the last edit typed at the cursor: the next one joins its undo step
  std::optional<QString> known;  // the text as the field last saw or wrote it
  LayoutCache layouts;
};

// Text set from outside (a suggestion filled in, a draft restored) puts the
// caret at its end, as typing it would, not where it stood in the old text.
void followOutsideChange(EditState &st, const QString &value) {
  if (st.known && *st.known != value) {
    st.cursor = st.anchor = -1;
    st.typing = false;
  }
  st.known = value;
}

// Undo keeps this many steps; older ones are dropped.
constexpr size_t kUndoLimit = 200;

EditState &stateOf(const Node &node) { return node.persistent->extra<EditState>(); }

// The lines of a text at a width its widest line fits: one a paragraph, and one
// more for each longer than the part of it the widths are taken from (it is
// wider than any window and wraps at that width).
int unwrappedLines(const QString &text) {
  int lines = 0;
  for (qsizetype from = 0; from <= text.size();) {
    qsizetype end = text.indexOf(QLatin1Char('\n'), from);
    if (end < 0) end = text.size();
    lines += end - from > LayoutCache::kWidePrefix ? 2 : 1;
    from = end + 1;
  }
  return lines;
}

std::shared_ptr<const Block> layOut(const Node &node, const QString &text, const QFont &font,
                                    std::optional<double> wrap = std::nullopt) {
  return stateOf(node).layouts.get(text, font, wrap);
}

EdgeInsets paddingFor(TextFieldStyle s, bool editor) {
  if (editor) return EdgeInsets(4, 5, 4, 5);
  return s == TextFieldStyle::plain ? EdgeInsets() : EdgeInsets(3, 6, 3, 6);
}

QFont fontFor(const EnvironmentValues &env) {
  const ControlSize size = env.get<ControlSizeKey>();
  const Font f = size == ControlSize::regular ? environmentFont(env) : Font::system(controlFontSize(size));
  return resolveFont(f, env.get<FontWeightKey>(), std::nullopt);
}

// The line holding a text position (the last line for the end).
QTextLine lineFor(const QTextLayout &layout, int pos) {
  QTextLine line = layout.lineForTextPosition(pos);
  if (!line.isValid() && layout.lineCount() > 0) line = layout.lineAt(layout.lineCount() - 1);
  return line;
}

constexpr double kCaretWidth = 1.5;
constexpr double kCaretGap = 2;  // between the caret and the ink after it

// Where the ink of a laid-out text's first glyph begins, from its origin.
double inkLeft(const QTextLayout &layout) {
  double left = 0;
  bool any = false;
  for (const QGlyphRun &run : layout.glyphRuns()) {
    const QList<quint32> glyphs = run.glyphIndexes();
    if (glyphs.isEmpty()) continue;
    const double x =
        run.positions().first().x() + run.rawFont().pathForGlyph(glyphs.first()).boundingRect().left();
    left = any ? std::min(left, x) : x;
    any = true;
  }
  return left;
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

double alignShare(const EnvironmentValues &env) {
  const auto align = env.get<MultilineTextAlignmentKey>();
  return align == TextAlignment::center ? 0.5 : align == TextAlignment::trailing ? 1.0 : 0.0;
}

}  // namespace text_field_detail

std::uint64_t textFieldShapings() { return text_field_detail::shapings.load(); }
std::uint64_t textFieldShapedCharacters() { return text_field_detail::shapedCharacters.load(); }

TextField TextField::secure(std::optional<Binding<bool>> revealed) const {
  TextField t = *this;
  t.secure_ = true;
  t.revealed_ = std::move(revealed);
  return t;
}

TextField TextField::editor() const {
  TextField t = *this;
  t.editor_ = true;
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
  text_field_detail::followOutsideChange(text_field_detail::stateOf(node), text_.get());
  Host *host = node.host;
  const Identity id = node.id;
  auto field = [host, id]() -> std::pair<Node *, const TextField *> {
    Node *n = host ? host->impl().find(id) : nullptr;
    return {n, n ? dynamic_cast<const TextField *>(n->prim.get()) : nullptr};
  };
  auto twice = std::make_shared<GestureSpec>();
  twice->kind = GestureSpec::Kind::tap;
  twice->count = 2;
  twice->onTap = [field](QPointF p) {
    if (auto [n, tf] = field(); tf) tf->placeCursor(*n, p, true);
  };
  auto once = std::make_shared<GestureSpec>();
  once->kind = GestureSpec::Kind::tap;
  once->onTap = [field](QPointF p) {
    if (auto [n, tf] = field(); tf) tf->placeCursor(*n, p, false);
  };
  auto drag = std::make_shared<GestureSpec>();
  drag->kind = GestureSpec::Kind::drag;
  drag->minimumDistance = 3;
  drag->onChanged = [field](const DragValue &v) {
    if (auto [n, tf] = field(); tf) tf->dragSelect(*n, v.startLocation, v.location);
  };
  node.attachments().gestures.push_back(twice);
  node.attachments().gestures.push_back(once);
  node.attachments().gestures.push_back(drag);
  auto &a = node.attachments().accessibility;
  if (!a) a = std::make_shared<Accessibility>();
  // A field without a title is named by its placeholder, which is all a sighted person reads of it.
  if (!a->label) a->label = title_.isEmpty() ? prompt_.value_or(QString()) : title_;
  if (!a->value) a->value = isSecure() ? QString() : text_.get();
  a->addTraits |= std::uint32_t(AccessibilityTrait::textField);
}

bool TextField::acceptsFocus(const Node &node) const { return node.env.get<IsEnabledKey>(); }

QString TextField::displayText() const {
  return isSecure() ? QString(value_.size(), QChar(0x2022)) : value_;
}

QSizeF TextField::sizeThatFits(Node &node, const ProposedSize &p) const {
  using namespace text_field_detail;  // NOLINT: function scope
  // Lines come from their first characters (a prefix never wraps to more lines than the whole).
  constexpr qsizetype kLinesPrefix = 4096;
  const EdgeInsets pad = paddingFor(style_, editor_);
  const QFont font = fontFor(node.env);
  const QFontMetricsF fm(font, textDevice());
  const QString shown = displayText();
  const QString placeholder = editor_ ? QString() : prompt_.value_or(title_);
  if (!isMultiline()) {
    const double h = std::ceil(fm.height()) + pad.vertical();
    if (p.width) return {*p.width, h};
    LayoutCache &cache = stateOf(node).layouts;
    const double natural = std::max(cache.advance(shown, font), cache.advance(placeholder, font));
    return {std::max(60.0, std::ceil(natural) + pad.horizontal() + 2), h};
  }
  double width;
  LayoutCache &cache = stateOf(node).layouts;
  if (p.width && std::isfinite(*p.width)) {
    width = *p.width;
  } else {
    const double natural = std::max(cache.advance(shown, font), cache.advance(placeholder, font));
    width = std::max(editor_ ? 120.0 : 60.0, std::ceil(natural) + pad.horizontal() + 2);
  }
  if (editor_ && p.height && std::isfinite(*p.height)) return {width, *p.height};
  const double wrap = width - pad.horizontal() - 2;
  const QString &measured = shown.isEmpty() ? placeholder : shown;
  const std::optional<int> most = editor_ ? std::nullopt : node.env.get<LineLimitKey>();
  int lines = 0;
  // A field of at most N lines needs only to know that its text reaches N: a
  // stack trying the field at widths it will not get (none, zero) then lays
  // out a few thousand characters rather than a pasted million at each.
  if (most && measured.size() > kLinesPrefix &&
      layOut(node, LayoutCache::prefix(measured, kLinesPrefix), font, wrap)->lines >= std::max(1, *most))
    lines = std::max(1, *most);
  else if (measured.size() > kLinesPrefix && wrap >= cache.advance(measured, font) - 0.5)
    lines = unwrappedLines(measured);  // as wide as its widest line (its ideal width): nothing wraps
  else
    lines = layOut(node, measured, font, wrap)->lines;
  if (!editor_) {
    lines = std::max(lines, node.env.get<LineLimitMinimumKey>());
    if (most) lines = std::min(lines, std::max(1, *most));
  }
  return {width, std::ceil(lines * fm.height()) + pad.vertical()};
}

void TextField::draw(const Node &node, DisplayList &list) const {
  using namespace text_field_detail;  // NOLINT: function scope
  const QRectF bounds(QPointF(0, 0), node.frame.size());
  const bool focused = hasFocus(node);
  const EnvironmentValues &env = node.env;
  if (style_ != TextFieldStyle::plain || editor_) {
    QPainterPath box;
    box.addRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), editor_ ? 3 : 5, editor_ ? 3 : 5);
    list.fillPath(box, QColor(255, 255, 255));
    QColor edge = focused ? resolveBrush(ShapeStyle::tint(), env, bounds).color() : QColor(0, 0, 0, 46);
    if (focused) edge.setAlphaF(0.7f);
    list.strokePath(box, QPen(edge, focused ? 1.5 : 0.75));
  }
  const EdgeInsets pad = paddingFor(style_, editor_);
  const QRectF area = bounds.adjusted(pad.leading, pad.top, -pad.trailing, -pad.bottom);
  EditState &st = stateOf(node);
  const QString shown = displayText();
  const int cursor = clampPos(st.cursor, shown);
  const int anchor = clampPos(st.anchor, shown);
  QString full = shown;
  if (!st.preedit.isEmpty()) full.insert(cursor, st.preedit);
  const QFont font = fontFor(env);
  const bool multi = isMultiline();
  const std::optional<double> wrap = multi ? std::optional<double>(area.width() - 2) : std::nullopt;
  const std::shared_ptr<const Block> laid = layOut(node, full, font, wrap);
  const Block &block = *laid;
  const int caretPos = cursor + int(st.preedit.size());
  QTextLine caretLine = lineFor(*block.layout, caretPos);
  const double caretX = caretLine.isValid() ? caretLine.cursorToX(caretPos) : 0;
  const double caretY = caretLine.isValid() ? caretLine.y() : 0;
  // The origin of the text: short text follows the alignment, long text scrolls to keep the cursor in view.
  QPointF origin(area.left(), area.top());
  if (multi) {
    if (caretY - st.scroll > area.height() - block.lineHeight) st.scroll = caretY - area.height() + block.lineHeight;
    if (caretY - st.scroll < 0) st.scroll = caretY;
    st.scroll = std::clamp(st.scroll, 0.0, std::max(0.0, block.height - area.height()));
    origin.ry() -= st.scroll;
  } else {
    origin.setY(area.top() + (area.height() - block.lineHeight) / 2);
    if (block.width <= area.width()) {
      origin.rx() += (area.width() - block.width) * alignShare(env);
      st.scroll = 0;
    } else {
      if (caretX - st.scroll > area.width() - 2) st.scroll = caretX - area.width() + 2;
      if (caretX - st.scroll < 0) st.scroll = caretX;
      st.scroll = std::clamp(st.scroll, 0.0, std::max(0.0, block.width - area.width() + 2));
      origin.rx() -= st.scroll;
    }
  }
  // Scrolled through more lines than it shows, a field draws only whole ones:
  // a line its edge cuts would show as a sliver of descenders in the padding.
  const bool wholeLines = multi && block.height > area.height() + 0.5;
  const auto cut = [&](double top) {
    return wholeLines && (top < area.top() - 0.5 || top + block.lineHeight > area.bottom() + 0.5);
  };
  DisplayList::State clipped;
  clipped.clip = std::make_shared<const QPainterPath>([&] {
    QPainterPath p;
    p.addRect(area.adjusted(-1, -2, 1, 2));
    return p;
  }());
  list.setState(clipped);
  if (full.isEmpty() && !editor_) {
    const std::shared_ptr<const Block> laidPrompt = layOut(node, prompt_.value_or(title_), font, wrap);
    const Block &prompt = *laidPrompt;
    const QBrush dim = resolveBrush(ShapeStyle::tertiary(), env, bounds);
    QPointF at = origin;
    if (!multi) at.setX(area.left() + std::max(0.0, area.width() - prompt.width) * alignShare(env));
    if (focused) {
      // The caret stands before the placeholder, clear of its first glyph's ink
      // (an "I" begins at its advance's edge), in the field's padding if need
      // be; only a field with no room on the left moves the placeholder over.
      const double clearance = std::max(0.0, kCaretWidth / 2 + kCaretGap - inkLeft(*prompt.layout));
      const double leftmost = std::min(area.left(), (bounds.left() + area.left()) / 2 + kCaretWidth / 2);
      origin = QPointF(std::max(leftmost, at.x() - clearance), at.y());
      at.setX(origin.x() + clearance);
    }
    for (const QGlyphRun &run : prompt.layout->glyphRuns()) list.drawGlyphs(at, run, dim);
  }
  if (focused && cursor != anchor) {
    QColor sel = resolveBrush(ShapeStyle::tint(), env, bounds).color();
    sel.setAlphaF(0.28f);
    const int from = std::min(cursor, anchor), to = std::max(cursor, anchor);
    for (int i = 0; i < block.layout->lineCount(); ++i) {
      const QTextLine l = block.layout->lineAt(i);
      const int a = std::max(from, l.textStart()), b = std::min(to, l.textStart() + l.textLength());
      if (a > b || (a == b && b != to) || cut(origin.y() + l.y())) continue;
      const double x1 = l.cursorToX(a), x2 = l.cursorToX(b);
      list.fillRect(QRectF(origin.x() + x1, origin.y() + l.y(), std::max(x2 - x1, 3.0), block.lineHeight), sel);
    }
  }
  const QBrush ink = resolveBrush(ShapeStyle::foreground(), env, bounds);
  // Line by line, and only the lines that reach into the clip: QTextLayout's
  // glyphRuns() merges all lines' runs by copying, which grows with the square
  // of a long text's length.
  for (int i = 0; i < block.layout->lineCount(); ++i) {
    const QTextLine l = block.layout->lineAt(i);
    const double top = origin.y() + l.y();
    if (top + 2 * block.lineHeight < area.top() - 2 || top - block.lineHeight > area.bottom() + 2) continue;
    if (cut(top)) continue;
    // A long unwrapped line gives only the glyphs within the field's width (a
    // pasted log in a one-line field is millions of points wide).
    if (l.textLength() > kLongLine) {
      const int from = std::max(l.textStart(), l.xToCursor(area.left() - origin.x() - kLongLineMargin) - 1);
      const int to = l.xToCursor(area.right() - origin.x() + kLongLineMargin) + 1;
      for (const QGlyphRun &run : l.glyphRuns(from, std::max(0, to - from))) list.drawGlyphs(origin, run, ink);
      continue;
    }
    for (const QGlyphRun &run : l.glyphRuns()) list.drawGlyphs(origin, run, ink);
  }
  if (!st.preedit.isEmpty() && caretLine.isValid()) {
    const QTextLine l = lineFor(*block.layout, cursor);
    const double a = l.cursorToX(cursor), b = l.cursorToX(caretPos);
    list.fillRect(QRectF(origin.x() + a, origin.y() + l.y() + block.ascent + 2, b - a, 1), ink);
  }
  list.setState(DisplayList::State{});
  // Unclipped: scrolling keeps it inside the text's area, and an empty field's
  // may stand in the padding before its placeholder.
  if (focused && cursor == anchor) {
    list.fillRect(QRectF(origin.x() + caretX - kCaretWidth / 2, origin.y() + caretY + 1, kCaretWidth,
                         block.lineHeight - 2),
                  resolveBrush(ShapeStyle::tint(), env, bounds));
  }
}

int TextField::positionAt(const Node &node, QPointF local) const {
  using namespace text_field_detail;  // NOLINT: function scope
  const EditState &st = stateOf(node);
  const QString shown = displayText();
  const EdgeInsets pad = paddingFor(style_, editor_);
  const double area = node.frame.width() - pad.horizontal();
  const bool multi = isMultiline();
  const std::shared_ptr<const Block> laid = layOut(node, shown, fontFor(node.env), multi ? std::optional<double>(area - 2) : std::nullopt);
  const Block &block = *laid;
  if (block.layout->lineCount() == 0) return 0;
  if (multi) {
    const double y = local.y() - pad.top + st.scroll;
    const int index = std::clamp(int(std::floor(y / block.lineHeight)), 0, block.layout->lineCount() - 1);
    const QTextLine line = block.layout->lineAt(index);
    int pos = line.xToCursor(local.x() - pad.leading);
    // A click past a wrapped line's end stays on that line, before the next one's first character.
    const int end = line.textStart() + line.textLength();
    if (index + 1 < block.layout->lineCount() && pos >= end && end > line.textStart()) pos = end - 1;
    return std::clamp(pos, 0, int(shown.size()));
  }
  double x0 = pad.leading;
  if (block.width <= area) x0 += (area - block.width) * alignShare(node.env);
  else x0 -= st.scroll;
  return block.layout->lineAt(0).xToCursor(local.x() - x0);
}

std::vector<QRectF> TextField::characterBoxes(const Node &node) const {
  using namespace text_field_detail;  // NOLINT: function scope
  const EditState &st = stateOf(node);
  const EdgeInsets pad = paddingFor(style_, editor_);
  const QRectF area = QRectF(QPointF(0, 0), node.frame.size()).adjusted(pad.leading, pad.top, -pad.trailing, -pad.bottom);
  const QString shown = displayText();
  const bool multi = isMultiline();
  const std::shared_ptr<const Block> laid = layOut(node, shown, fontFor(node.env), multi ? std::optional<double>(area.width() - 2) : std::nullopt);
  const Block &block = *laid;
  // The text's origin as the last drawing placed it (alignment or scrolling).
  QPointF origin = area.topLeft();
  if (multi) {
    origin.ry() -= st.scroll;
  } else {
    origin.setY(area.top() + (area.height() - block.lineHeight) / 2);
    origin.rx() += block.width <= area.width() ? (area.width() - block.width) * alignShare(node.env) : -st.scroll;
  }
  std::vector<QRectF> boxes(size_t(shown.size()));
  for (int i = 0; i < block.layout->lineCount(); ++i) {
    const QTextLine line = block.layout->lineAt(i);
    for (int c = line.textStart(); c < line.textStart() + line.textLength() && c < int(shown.size()); ++c) {
      const double x1 = line.cursorToX(c), x2 = line.cursorToX(c + 1);
      boxes[size_t(c)] = QRectF(origin.x() + std::min(x1, x2), origin.y() + line.y(), std::abs(x2 - x1), block.lineHeight);
    }
  }
  return boxes;
}

QFont TextField::font(const Node &node) const { return text_field_detail::fontFor(node.env); }

QRectF TextField::cursorRect(const Node &node) const {
  using namespace text_field_detail;  // NOLINT: function scope
  const EditState &st = stateOf(node);
  const EdgeInsets pad = paddingFor(style_, editor_);
  const QString shown = displayText();
  const bool multi = isMultiline();
  const std::shared_ptr<const Block> laid = layOut(node, shown, fontFor(node.env),
                                                   multi ? std::optional<double>(node.frame.width() - pad.horizontal() - 2) : std::nullopt);
  const Block &block = *laid;
  const int pos = clampPos(st.cursor, shown);
  const QTextLine line = lineFor(*block.layout, pos);
  const double x = pad.leading + (line.isValid() ? line.cursorToX(pos) : 0) - (multi ? 0 : st.scroll);
  const double y = pad.top + (multi && line.isValid() ? line.y() - st.scroll : 0);
  return QRectF(x, y, 1, block.lineHeight);
}

void TextField::placeCursor(Node &node, QPointF local, bool selectAll) const {
  using namespace text_field_detail;  // NOLINT: function scope
  EditState &st = stateOf(node);
  st.typing = false;
  if (selectAll) {
    st.anchor = 0;
    st.cursor = int(displayText().size());
  } else {
    st.cursor = positionAt(node, local);
    st.anchor = st.cursor;
  }
  hostOf(node).invalidate();
}

void TextField::dragSelect(Node &node, QPointF from, QPointF to) const {
  using namespace text_field_detail;  // NOLINT: function scope
  EditState &st = stateOf(node);
  st.typing = false;
  st.anchor = positionAt(node, from);
  st.cursor = positionAt(node, to);
  hostOf(node).invalidate();
}

std::pair<int, int> TextField::selection(const Node &node) const {
  using namespace text_field_detail;  // NOLINT: function scope
  const EditState &st = stateOf(node);
  const QString v = text_.get();
  return {clampPos(st.cursor, v), clampPos(st.anchor, v)};
}

void TextField::select(Node &node, int anchor, int cursor) const {
  using namespace text_field_detail;  // NOLINT: function scope
  EditState &st = stateOf(node);
  const int size = int(text_.get().size());
  st.typing = false;
  st.anchor = std::clamp(anchor, 0, size);
  st.cursor = std::clamp(cursor, 0, size);
  hostOf(node).invalidate();
}

void TextField::replace(Node &node, int from, int to, const QString &with, bool typing) const {
  using namespace text_field_detail;  // NOLINT: function scope
  EditState &st = stateOf(node);
  QString v = text_.get();
  from = std::clamp(from, 0, int(v.size()));
  to = std::clamp(to, from, int(v.size()));
  // Typing runs join one undo step; anything else starts a new one.
  if (!(typing && st.typing && from == to)) {
    st.undo.push_back({v, clampPos(st.cursor, v), clampPos(st.anchor, v)});
    if (st.undo.size() > kUndoLimit) st.undo.erase(st.undo.begin());
  }
  st.redo.clear();
  st.typing = typing;
  v.replace(from, to - from, with);
  st.cursor = from + int(with.size());
  st.anchor = st.cursor;
  st.known = v;
  text_.set(v);
  hostOf(node).invalidate();
}

bool TextField::undo(Node &node, bool redo) const {
  using namespace text_field_detail;  // NOLINT: function scope
  EditState &st = stateOf(node);
  auto &from = redo ? st.redo : st.undo;
  auto &to = redo ? st.undo : st.redo;
  if (from.empty()) return true;
  const QString v = text_.get();
  to.push_back({v, clampPos(st.cursor, v), clampPos(st.anchor, v)});
  const Snapshot s = from.back();
  from.pop_back();
  st.typing = false;
  st.cursor = s.cursor;
  st.anchor = s.anchor;
  st.known = s.text;
  text_.set(s.text);
  hostOf(node).invalidate();
  return true;
}

bool TextField::submits() const {
  return std::any_of(submit_.begin(), submit_.end(), [](const auto &f) { return bool(f); });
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
  const bool multi = isMultiline();
  auto move = [&](int to) {
    st.cursor = std::clamp(to, 0, int(v.size()));
    if (!shift) st.anchor = st.cursor;
    st.typing = false;
    hostOf(node).invalidate();
    return true;
  };
  // Up and down in many lines: the same x on the line above or below.
  auto vertical = [&](int lines) {
    const EdgeInsets pad = paddingFor(style_, editor_);
    const std::shared_ptr<const Block> laid = layOut(node, displayText(), fontFor(node.env), node.frame.width() - pad.horizontal() - 2);
    const Block &block = *laid;
    const QTextLine line = lineFor(*block.layout, cursor);
    const int target = line.isValid() ? line.lineNumber() + lines : -1;
    if (target < 0) return move(0);
    if (target >= block.layout->lineCount()) return move(int(v.size()));
    const QTextLine next = block.layout->lineAt(target);
    int pos = next.xToCursor(line.cursorToX(cursor));
    const int end = next.textStart() + next.textLength();
    if (target + 1 < block.layout->lineCount() && pos >= end && end > next.textStart()) pos = end - 1;
    return move(pos);
  };
  auto lineEdge = [&](bool end) {
    const EdgeInsets pad = paddingFor(style_, editor_);
    const std::shared_ptr<const Block> laid = layOut(node, displayText(), fontFor(node.env), node.frame.width() - pad.horizontal() - 2);
    const Block &block = *laid;
    const QTextLine line = lineFor(*block.layout, cursor);
    if (!line.isValid()) return move(end ? int(v.size()) : 0);
    int pos = end ? line.textStart() + line.textLength() : line.textStart();
    if (end && pos > line.textStart() && pos <= v.size() && (v.at(pos - 1) == QLatin1Char('\n') || line.lineNumber() + 1 < block.layout->lineCount()))
      pos -= 1;  // before the break, not after it
    return move(pos);
  };
  const auto unit = word ? QTextBoundaryFinder::Word : QTextBoundaryFinder::Grapheme;
  switch (e.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Control+Return is the window's: it presses the button bound to it (a composer's send).
      if (e.modifiers() & Qt::ControlModifier) return false;
      // A growing field with no submit action of its own keeps Return for a new line.
      if (editor_ || (multi && ((e.modifiers() & (Qt::AltModifier | Qt::ShiftModifier)) || !submits()))) {
        replace(node, a, b, QStringLiteral("\n"));
        return true;
      }
      submit();
      return true;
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
    case Qt::Key_Up:
      if (multi && !(e.modifiers() & Qt::ControlModifier)) return vertical(-1);
      return move(0);
    case Qt::Key_Down:
      if (multi && !(e.modifiers() & Qt::ControlModifier)) return vertical(1);
      return move(int(v.size()));
    case Qt::Key_Home:
      if (multi && !(e.modifiers() & Qt::ControlModifier)) return lineEdge(false);
      return move(0);
    case Qt::Key_End:
      if (multi && !(e.modifiers() & Qt::ControlModifier)) return lineEdge(true);
      return move(int(v.size()));
    default: break;
  }
  if (e.modifiers() & Qt::ControlModifier) {
    switch (e.key()) {
      case Qt::Key_A:
        st.anchor = 0;
        st.cursor = int(v.size());
        st.typing = false;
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
        paste.remove(QLatin1Char('\r'));
        if (!multi) paste.replace(QLatin1Char('\n'), QLatin1Char(' '));
        if (!paste.isEmpty()) replace(node, a, b, paste);
        return true;
      }
      case Qt::Key_Z: return undo(node, shift);
      case Qt::Key_Y: return undo(node, true);
      default: return false;
    }
  }
  const QString typed = e.text();
  if (typed.isEmpty() || (e.modifiers() & Qt::MetaModifier)) return false;
  for (const QChar c : typed) {
    if (!c.isPrint()) return false;
  }
  replace(node, a, b, typed, a == b);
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
  st.typing = false;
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
