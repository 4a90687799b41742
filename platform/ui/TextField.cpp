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
#include <QHash>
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
#include <unordered_map>

#include <cmath>

namespace ui {

namespace text_field_detail {

// Laid-out text: one unwrapped line, or lines wrapped at a width. A long
// wrapped text (over kLongText characters) has no layout of its own: its lines
// are broken from the widths of its words, and each is laid out when it is
// drawn or asked for a caret x, so a pasted million shapes only what shows.
struct Block {
  std::unique_ptr<QTextLayout> layout;  // none for a long wrapped text
  double width = 0;  // the widest line
  double height = 0;
  double lineHeight = 0;
  double ascent = 0;
  int lines = 1;
  // A long wrapped text: where each line starts.
  QString text;
  QFont font;
  std::vector<int> starts;
  mutable std::unordered_map<int, std::unique_ptr<QTextLayout>> laidLines;

  int lineCount() const { return layout ? layout->lineCount() : int(starts.size()); }
  int start(int i) const { return layout ? layout->lineAt(i).textStart() : starts[size_t(i)]; }
  // With its break (a space, a new line) if it has one.
  int length(int i) const {
    if (layout) return layout->lineAt(i).textLength();
    return (size_t(i) + 1 < starts.size() ? starts[size_t(i) + 1] : int(text.size())) - starts[size_t(i)];
  }
  double y(int i) const { return layout ? layout->lineAt(i).y() : i * lineHeight; }
  // The line holding a text position (the last line for the end), -1 when there are none.
  int lineOf(int pos) const {
    if (layout) {
      QTextLine line = layout->lineForTextPosition(pos);
      if (!line.isValid() && layout->lineCount() > 0) line = layout->lineAt(layout->lineCount() - 1);
      return line.isValid() ? line.lineNumber() : -1;
    }
    return std::max(0, int(std::upper_bound(starts.begin(), starts.end(), pos) - starts.begin()) - 1);
  }
  double cursorToX(int i, int pos) const {
    if (layout) return layout->lineAt(i).cursorToX(pos);
    const QTextLine l = line(i);
    return l.cursorToX(std::clamp(pos - start(i), 0, l.textLength()));
  }
  int xToCursor(int i, double x) const { return layout ? layout->lineAt(i).xToCursor(x) : start(i) + line(i).xToCursor(x); }
  QList<QGlyphRun> glyphRuns(int i, int from = -1, int count = -1) const {
    if (layout) return layout->lineAt(i).glyphRuns(from, count);
    return line(i).glyphRuns(from < 0 ? -1 : std::max(0, from - start(i)), count);
  }

 private:
  QTextLine line(int i) const;
};

std::atomic<std::uint64_t> shapings{0};
// Lines longer than this draw only what lies within the field, and a margin; a
// one-line field lays out only that much of them (LineView).
constexpr int kLongLine = 2048;
constexpr double kLongLineMargin = 40;
// Wrapped texts longer than this break their lines from word widths (Block).
constexpr qsizetype kLongText = 16'384;
std::atomic<std::uint64_t> shapedCharacters{0};

QTextOption layoutOption(bool wrap) {
  QTextOption opt;
  opt.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
  opt.setUseDesignMetrics(true);
  return opt;
}

bool isSeparator(QChar c) { return c == QChar::LineSeparator || c == QChar::ParagraphSeparator; }

QTextLine Block::line(int i) const {
  std::unique_ptr<QTextLayout> &laid = laidLines[i];
  if (!laid) {
    // Lines in view come and go as it scrolls: beyond a few screens' worth, start again.
    if (laidLines.size() > 512) {
      laidLines.clear();
      return line(i);
    }
    int n = length(i);
    if (n > 0 && (text.at(start(i) + n - 1) == QLatin1Char('\n') || isSeparator(text.at(start(i) + n - 1)))) --n;
    shapedCharacters += std::uint64_t(n);
    laid = std::make_unique<QTextLayout>(text.mid(start(i), n), font, textDevice());
    laid->setTextOption(layoutOption(false));
    laid->setCacheEnabled(true);
    laid->beginLayout();
    QTextLine l = laid->createLine();
    l.setLineWidth(1e7);
    l.setPosition(QPointF(0, y(i)));  // glyphs drawn where a whole layout puts them
    laid->endLayout();
  }
  return laid->lineAt(0);
}

// The widths of the words of long texts, by font: a pasted log repeats its words.
class WordWidths {
 public:
  double of(QStringView word, const QFont &font) {
    if (!(font == font_)) {
      widths_.clear();
      font_ = font;
    }
    const QString key = word.toString();
    const auto hit = widths_.constFind(key);
    if (hit != widths_.constEnd()) return *hit;
    if (widths_.size() > 200'000) widths_.clear();
    shapedCharacters += std::uint64_t(word.size());
    const double w = QFontMetricsF(font, textDevice()).horizontalAdvance(key, layoutOption(false));
    widths_.insert(key, w);
    return w;
  }

 private:
  QFont font_;
  QHash<QString, double> widths_;
};

// Breaks a long text into lines `wrap` wide as QTextLayout would: at a line
// break opportunity where the next word (its spaces hang past the edge) would
// not fit, and inside a word only where it alone is wider than a line.
Block breakLongText(const QString &text, const QFont &font, double wrap, WordWidths &widths) {
  Block l;
  l.text = text;
  l.font = font;
  const QFontMetricsF fm(font, textDevice());
  l.ascent = fm.ascent();
  l.lineHeight = fm.height();
  l.width = wrap;
  l.starts.push_back(0);
  for (qsizetype from = 0; from <= text.size();) {
    qsizetype end = text.indexOf(QLatin1Char('\n'), from);
    if (end < 0) end = text.size();
    const QStringView paragraph = QStringView(text).sliced(from, end - from);
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, paragraph.data(), paragraph.size());
    double x = 0;
    bool filled = false;  // the line holds something besides spaces
    const auto breakAt = [&](qsizetype at) {
      l.starts.push_back(int(from + at));
      x = 0;
      filled = false;
    };
    for (qsizetype s = 0, e = breaks.toNextBoundary(); e > 0; s = e, e = breaks.toNextBoundary()) {
      qsizetype w = e;
      while (w > s && paragraph.at(w - 1).isSpace()) --w;
      const double word = w > s ? widths.of(paragraph.sliced(s, w - s), font) : 0;
      if (filled && x + word > wrap) breakAt(s);
      if (word > wrap) {
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, paragraph.data() + s, w - s);
        for (qsizetype c = 0, next = graphemes.toNextBoundary(); next > 0; c = next, next = graphemes.toNextBoundary()) {
          const double g = widths.of(paragraph.sliced(s + c, next - c), font);
          if (filled && x + g > wrap) breakAt(s + c);
          x += g;
          filled = true;
        }
      } else {
        x += word;
        filled = filled || w > s;
      }
      if (e > w) x += widths.of(paragraph.sliced(w, e - w), font);
      // A line or paragraph separator ends its line, as in a whole layout.
      if (isSeparator(paragraph.at(e - 1))) breakAt(e);
    }
    if (end < text.size()) l.starts.push_back(int(end + 1));
    from = end + 1;
  }
  l.lines = int(l.starts.size());
  l.height = l.lines * l.lineHeight;
  return l;
}

Block layOutAfresh(const QString &text, const QFont &font, std::optional<double> wrap, bool whole, WordWidths &widths) {
  if (whole) ++shapings;
  if (wrap && text.size() > kLongText) return breakLongText(text, font, std::max(1.0, *wrap), widths);
  shapedCharacters += std::uint64_t(text.size());
  Block l;
  QString shaped = text;
  // QTextLayout breaks lines only at the line separator; the length stays the same.
  if (wrap) shaped.replace(QLatin1Char('\n'), QChar::LineSeparator);
  l.layout = std::make_unique<QTextLayout>(shaped, font, textDevice());
  l.layout->setTextOption(layoutOption(bool(wrap)));
  // An unwrapped layout is one line: without its glyphs kept, every caret x and
  // hit test on it shapes the whole line again.
  l.layout->setCacheEnabled(!wrap);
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
  // `whole`: the field's whole text (or a prefix it measures), not a window of a long line.
  std::shared_ptr<const Block> get(const QString &text, const QFont &font, std::optional<double> wrap, bool whole = true) {
    const auto hit = std::find_if(entries_.begin(), entries_.end(), [&](const Entry &e) {
      return e.wrap == wrap && e.text.size() == text.size() && e.font == font && e.text == text;
    });
    if (hit != entries_.end()) {
      std::rotate(entries_.begin(), hit, hit + 1);
      return entries_.front().block;
    }
    entries_.insert(entries_.begin(),
                    Entry{text, font, wrap, std::make_shared<const Block>(layOutAfresh(text, font, wrap, whole, words_))});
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
  WordWidths words_;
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
  double scroll = 0;  // along the field's axis: past the start, or on one line past character scrollFrom
  int scrollFrom = 0;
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

// The lines of a text drawn from `top` that reach into the area, and a few
// more: all of a short text's, since only a long one's are laid out line by line.
std::pair<int, int> linesIn(const Block &block, double top, const QRectF &area) {
  if (block.layout) return {0, block.lineCount()};
  const double h = std::max(1.0, block.lineHeight);
  const int first = int(std::floor((area.top() - top) / h)) - 4;
  const int last = int(std::ceil((area.bottom() - top) / h)) + 4;
  return {std::clamp(first, 0, block.lineCount()), std::clamp(last, 0, block.lineCount())};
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
  // Boundaries are found in a stretch around the position (a finder over a
  // pasted million reads it all for each caret step), widened until the
  // answer lies inside it rather than at an edge it cut.
  for (qsizetype reach = 256;; reach *= 4) {
    const qsizetype from = std::max<qsizetype>(0, pos - reach), to = std::min<qsizetype>(s.size(), pos + reach);
    QTextBoundaryFinder f(type, s.constData() + from, to - from);
    f.setPosition(pos - from);
    qsizetype next = forward ? f.toNextBoundary() : f.toPreviousBoundary();
    if (type == QTextBoundaryFinder::Word) {
      // Skip over the spaces between words.
      while (next > 0 && next < to - from && forward && s.at(from + next - 1).isSpace()) next = f.toNextBoundary();
    }
    const bool cut = next < 0 || (forward ? (next == to - from && to < s.size()) : (next == 0 && from > 0));
    if (cut && (from > 0 || to < s.size())) continue;
    if (next < 0) return forward ? int(s.size()) : 0;
    return int(from + next);
  }
}

double alignShare(const EnvironmentValues &env) {
  const auto align = env.get<MultilineTextAlignmentKey>();
  return align == TextAlignment::center ? 0.5 : align == TextAlignment::trailing ? 1.0 : 0.0;
}

// A one-line field shows at most its width of a long line: it lays out only
// the characters around what it shows (a window), and keeps where it scrolled
// to as the character at the area's left edge and the distance past it, so no
// step needs the x of a character a million glyphs away.
struct LineView {
  std::shared_ptr<const Block> block;
  int from = 0;  // the window's first character in the text
  int to = 0;    // past its last
  double left = 0;  // the area's left edge, in the window's x
  QTextLine line() const { return block->layout->lineAt(0); }
  double x(int pos) const { return line().cursorToX(std::clamp(pos, from, to) - from); }
  int at(double x) const { return from + line().xToCursor(x); }
};

// Where a window may end near `pos`: after a space close before it, else not
// inside a surrogate pair nor before a combining mark.
int cutNear(const QString &s, int pos) {
  pos = std::clamp(pos, 0, int(s.size()));
  for (int i = pos; i > std::max(0, pos - 32); --i) {
    if (s.at(i - 1).isSpace()) return i;
  }
  while (pos > 0 && pos < s.size() && (s.at(pos).isLowSurrogate() || s.at(pos).isMark())) --pos;
  return pos;
}

// A window holding character `a` and at least `before` points of the line
// before it and `after` after it (or up to the line's ends).
LineView windowAround(LayoutCache &cache, const QString &text, const QFont &font, int a, double before, double after) {
  const int n = int(text.size());
  const double average = std::max(1.0, QFontMetricsF(font, textDevice()).averageCharWidth());
  qsizetype back = qsizetype(before / average) + 16, ahead = qsizetype(after / average) + 16;
  for (;;) {
    LineView v;
    v.from = cutNear(text, int(std::max<qsizetype>(0, a - back)));
    v.to = a + ahead >= n ? n : std::max(a, cutNear(text, int(a + ahead)));
    v.block = cache.get(text.sliced(v.from, v.to - v.from), font, std::nullopt, false);
    const double xa = v.x(a);
    const bool enoughBefore = v.from == 0 || xa >= before;
    const bool enoughAfter = v.to == n || v.x(v.to) - xa >= after;
    if (enoughBefore && enoughAfter) return v;
    if (!enoughBefore) back *= 2;
    if (!enoughAfter) ahead *= 2;
  }
}

// The view the field last showed of a long line `width` wide.
LineView shownView(EditState &st, const QString &text, const QFont &font, double width, double share) {
  const int a = std::clamp(st.scrollFrom, 0, int(text.size()));
  LineView v = windowAround(st.layouts, text, font, a, kLongLineMargin + std::max(0.0, -st.scroll),
                            std::max(0.0, st.scroll) + width + kLongLineMargin);
  // The whole line in the window and no wider than the area: it follows the alignment.
  if (v.from == 0 && v.to == text.size() && v.block->width <= width) v.left = -(width - v.block->width) * share;
  else v.left = v.x(a) + st.scroll;
  return v;
}

// Scrolls a long line as a short one scrolls: only when the caret leaves the
// area, just far enough to bring it back, and never leaving room after the end.
LineView followCaret(EditState &st, const QString &text, const QFont &font, int caret, double width, double share) {
  const int n = int(text.size());
  LineView v = shownView(st, text, font, width, share);
  if (v.from == 0 && v.to == n && v.block->width <= width) {
    st.scrollFrom = 0;
    st.scroll = 0;
    return v;
  }
  if (caret < v.from || (caret <= v.to && v.x(caret) < v.left)) {
    v = windowAround(st.layouts, text, font, caret, kLongLineMargin, width + kLongLineMargin);
    v.left = v.x(caret);
  } else if (caret > v.to || v.x(caret) - v.left > width - 2) {
    v = windowAround(st.layouts, text, font, caret, width + kLongLineMargin, kLongLineMargin);
    v.left = v.x(caret) - (width - 2);
  }
  if (v.to == n) v.left = std::min(v.left, v.x(n) - (width - 2));
  if (v.from == 0) v.left = std::max(v.left, 0.0);
  const int a = std::clamp(v.at(v.left), v.from, v.to);
  st.scrollFrom = a;
  st.scroll = v.left - v.x(a);
  // Pulled back from the end past the window's start: lay out what now shows.
  if (v.from > 0 && v.left < kLongLineMargin) v = shownView(st, text, font, width, share);
  return v;
}

// A short line's scroll from its start (it may have been a long line's last time).
double scrollOf(const EditState &st, const QTextLine &line) {
  return st.scroll + (st.scrollFrom > 0 && line.isValid() ? line.cursorToX(std::min(st.scrollFrom, line.textLength())) : 0);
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
  const int caretPos = cursor + int(st.preedit.size());
  // A long line is laid out only around what shows; `base` is where that window starts.
  const bool longLine = !multi && full.size() > kLongLine;
  LineView view;
  if (longLine) view = followCaret(st, full, font, caretPos, area.width(), alignShare(env));
  const std::shared_ptr<const Block> laid = longLine ? view.block : layOut(node, full, font, wrap);
  const Block &block = *laid;
  const int base = view.from;
  const int laidLength = block.layout ? int(block.layout->text().size()) : int(block.text.size());
  const int caretLine = block.lineOf(caretPos - base);
  const double caretX = caretLine >= 0 ? block.cursorToX(caretLine, caretPos - base) : 0;
  const double caretY = caretLine >= 0 ? block.y(caretLine) : 0;
  // The origin of the text: short text follows the alignment, long text scrolls to keep the cursor in view.
  QPointF origin(area.left(), area.top());
  if (longLine) {
    origin.setY(area.top() + (area.height() - block.lineHeight) / 2);
    origin.rx() -= view.left;
  } else if (multi) {
    if (caretY - st.scroll > area.height() - block.lineHeight) st.scroll = caretY - area.height() + block.lineHeight;
    if (caretY - st.scroll < 0) st.scroll = caretY;
    st.scroll = std::clamp(st.scroll, 0.0, std::max(0.0, block.height - area.height()));
    origin.ry() -= st.scroll;
  } else {
    origin.setY(area.top() + (area.height() - block.lineHeight) / 2);
    st.scroll = scrollOf(st, lineFor(*block.layout, caretPos));
    st.scrollFrom = 0;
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
      const double clearance = std::max(0.0, kCaretWidth / 2 + kCaretGap - (prompt.layout ? inkLeft(*prompt.layout) : 0.0));
      const double leftmost = std::min(area.left(), (bounds.left() + area.left()) / 2 + kCaretWidth / 2);
      origin = QPointF(std::max(leftmost, at.x() - clearance), at.y());
      at.setX(origin.x() + clearance);
    }
    for (const QGlyphRun &run : prompt.layout->glyphRuns()) list.drawGlyphs(at, run, dim);
  }
  const std::pair<int, int> inView = linesIn(block, origin.y(), area);
  if (focused && cursor != anchor) {
    QColor sel = resolveBrush(ShapeStyle::tint(), env, bounds).color();
    sel.setAlphaF(0.28f);
    const int from = std::clamp(std::min(cursor, anchor) - base, 0, laidLength);
    const int to = std::clamp(std::max(cursor, anchor) - base, 0, laidLength);
    for (int i = inView.first; i < inView.second; ++i) {
      const int a = std::max(from, block.start(i)), b = std::min(to, block.start(i) + block.length(i));
      if (a > b || (a == b && b != to) || cut(origin.y() + block.y(i))) continue;
      const double x1 = block.cursorToX(i, a), x2 = block.cursorToX(i, b);
      list.fillRect(QRectF(origin.x() + x1, origin.y() + block.y(i), std::max(x2 - x1, 3.0), block.lineHeight), sel);
    }
  }
  const QBrush ink = resolveBrush(ShapeStyle::foreground(), env, bounds);
  // Line by line, and only the lines that reach into the clip: QTextLayout's
  // glyphRuns() merges all lines' runs by copying, which grows with the square
  // of a long text's length.
  for (int i = inView.first; i < inView.second; ++i) {
    const double top = origin.y() + block.y(i);
    if (top + 2 * block.lineHeight < area.top() - 2 || top - block.lineHeight > area.bottom() + 2) continue;
    if (cut(top)) continue;
    // A long unwrapped line gives only the glyphs within the field's width (a
    // pasted log in a one-line field is millions of points wide).
    if (block.length(i) > kLongLine) {
      const int from = std::max(block.start(i), block.xToCursor(i, area.left() - origin.x() - kLongLineMargin) - 1);
      const int to = block.xToCursor(i, area.right() - origin.x() + kLongLineMargin) + 1;
      for (const QGlyphRun &run : block.glyphRuns(i, from, std::max(0, to - from))) list.drawGlyphs(origin, run, ink);
      continue;
    }
    for (const QGlyphRun &run : block.glyphRuns(i)) list.drawGlyphs(origin, run, ink);
  }
  if (!st.preedit.isEmpty() && caretLine >= 0) {
    const int l = block.lineOf(cursor - base);
    const double a = block.cursorToX(l, std::max(0, cursor - base)), b = block.cursorToX(l, caretPos - base);
    list.fillRect(QRectF(origin.x() + a, origin.y() + block.y(l) + block.ascent + 2, b - a, 1), ink);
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
  if (!multi && shown.size() > kLongLine) {
    const LineView v = shownView(stateOf(node), shown, fontFor(node.env), area, alignShare(node.env));
    return std::clamp(v.at(local.x() - pad.leading + v.left), 0, int(shown.size()));
  }
  const std::shared_ptr<const Block> laid = layOut(node, shown, fontFor(node.env), multi ? std::optional<double>(area - 2) : std::nullopt);
  const Block &block = *laid;
  if (block.lineCount() == 0) return 0;
  if (multi) {
    const double y = local.y() - pad.top + st.scroll;
    const int index = std::clamp(int(std::floor(y / block.lineHeight)), 0, block.lineCount() - 1);
    int pos = block.xToCursor(index, local.x() - pad.leading);
    // A click past a wrapped line's end stays on that line, before the next one's first character.
    const int end = block.start(index) + block.length(index);
    if (index + 1 < block.lineCount() && pos >= end && end > block.start(index)) pos = end - 1;
    return std::clamp(pos, 0, int(shown.size()));
  }
  double x0 = pad.leading;
  if (block.width <= area) x0 += (area - block.width) * alignShare(node.env);
  else x0 -= scrollOf(st, block.layout->lineAt(0));
  return block.layout->lineAt(0).xToCursor(local.x() - x0);
}

std::vector<QRectF> TextField::characterBoxes(const Node &node) const {
  using namespace text_field_detail;  // NOLINT: function scope
  const EditState &st = stateOf(node);
  const EdgeInsets pad = paddingFor(style_, editor_);
  const QRectF area = QRectF(QPointF(0, 0), node.frame.size()).adjusted(pad.leading, pad.top, -pad.trailing, -pad.bottom);
  const QString shown = displayText();
  const bool multi = isMultiline();
  // A long line's characters outside the window around what shows get no box, as if cut off.
  const bool longLine = !multi && shown.size() > kLongLine;
  LineView view;
  if (longLine) view = shownView(stateOf(node), shown, fontFor(node.env), area.width(), alignShare(node.env));
  const std::shared_ptr<const Block> laid =
      longLine ? view.block : layOut(node, shown, fontFor(node.env), multi ? std::optional<double>(area.width() - 2) : std::nullopt);
  const Block &block = *laid;
  // The text's origin as the last drawing placed it (alignment or scrolling).
  QPointF origin = area.topLeft();
  if (multi) {
    origin.ry() -= st.scroll;
  } else {
    origin.setY(area.top() + (area.height() - block.lineHeight) / 2);
    if (longLine) origin.rx() -= view.left;
    else origin.rx() += block.width <= area.width() ? (area.width() - block.width) * alignShare(node.env) : -scrollOf(st, block.layout->lineAt(0));
  }
  std::vector<QRectF> boxes(size_t(shown.size()));
  // A long wrapped text's lines out of view get no box either.
  const auto [first, last] = linesIn(block, origin.y(), area);
  for (int i = first; i < last; ++i) {
    for (int c = block.start(i); c < block.start(i) + block.length(i) && view.from + c < int(shown.size()); ++c) {
      const double x1 = block.cursorToX(i, c), x2 = block.cursorToX(i, c + 1);
      boxes[size_t(view.from + c)] = QRectF(origin.x() + std::min(x1, x2), origin.y() + block.y(i), std::abs(x2 - x1), block.lineHeight);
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
  const int pos = clampPos(st.cursor, shown);
  if (!multi && shown.size() > kLongLine) {
    const LineView v = shownView(stateOf(node), shown, fontFor(node.env), node.frame.width() - pad.horizontal(), alignShare(node.env));
    return QRectF(pad.leading + v.x(pos) - v.left, pad.top, 1, v.block->lineHeight);
  }
  const std::shared_ptr<const Block> laid = layOut(node, shown, fontFor(node.env),
                                                   multi ? std::optional<double>(node.frame.width() - pad.horizontal() - 2) : std::nullopt);
  const Block &block = *laid;
  const int line = block.lineOf(pos);
  const double x = pad.leading + (line >= 0 ? block.cursorToX(line, pos) : 0) - (multi ? 0 : scrollOf(st, lineFor(*block.layout, pos)));
  const double y = pad.top + (multi && line >= 0 ? block.y(line) - st.scroll : 0);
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
    const int line = block.lineOf(cursor);
    const int target = line >= 0 ? line + lines : -1;
    if (target < 0) return move(0);
    if (target >= block.lineCount()) return move(int(v.size()));
    int pos = block.xToCursor(target, block.cursorToX(line, cursor));
    const int end = block.start(target) + block.length(target);
    if (target + 1 < block.lineCount() && pos >= end && end > block.start(target)) pos = end - 1;
    return move(pos);
  };
  auto lineEdge = [&](bool end) {
    const EdgeInsets pad = paddingFor(style_, editor_);
    const std::shared_ptr<const Block> laid = layOut(node, displayText(), fontFor(node.env), node.frame.width() - pad.horizontal() - 2);
    const Block &block = *laid;
    const int line = block.lineOf(cursor);
    if (line < 0) return move(end ? int(v.size()) : 0);
    int pos = end ? block.start(line) + block.length(line) : block.start(line);
    if (end && pos > block.start(line) && pos <= v.size() && (v.at(pos - 1) == QLatin1Char('\n') || line + 1 < block.lineCount()))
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
