#include "ShinglesKit/src/ChatTextLayout.h"

#include "platform/ui/TextEngine.h"

#include <QFontMetricsF>
#include <QHash>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <deque>
#include <unordered_map>

namespace shingles {

namespace {

// A code unit that is a grapheme on its own whatever stands around it: Latin
// letters and the common punctuation, dashes, quotes and currency signs. No
// combining mark, joiner, control, Hangul jamo or surrogate is among them, and
// no carriage return (it joins a following line feed).
bool standsAlone(QChar c) {
  const char16_t u = c.unicode();
  if (u < 0x300) return u != u'\r';
  return (u >= 0x2010 && u <= 0x2027) || (u >= 0x2030 && u <= 0x205E) || (u >= 0x20A0 && u <= 0x20BF);
}

// Grapheme boundaries of a text. Text made only of units that stand alone
// has one grapheme per unit. Elsewhere the boundary finder runs only over each
// stretch of other units, taken with one unit either side (a mark joins the
// unit before it, a prepended sign the one after); units standing alone
// between such stretches are graphemes of their own.
class Graphemes {
 public:
  explicit Graphemes(const QString &s) : s_(s) {
    simple_ = std::all_of(s.cbegin(), s.cend(), standsAlone);
    if (simple_) return;
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
      if (standsAlone(s[i]) && (i + 1 >= n || standsAlone(s[i + 1]))) {
        starts_.push_back(i++);
        continue;
      }
      // A stretch: from i (a base or other unit) until two standing-alone units follow.
      qsizetype end = i + 1;
      while (end < n && !(standsAlone(s[end]) && (end + 1 >= n || standsAlone(s[end + 1])))) ++end;
      if (end < n) ++end;  // the unit after, for a prepended sign
      QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s.constData() + i, end - i);
      qsizetype last = 0;
      starts_.push_back(i);
      for (qsizetype p = finder.toNextBoundary(); p > 0 && p < end - i; p = finder.toNextBoundary()) {
        starts_.push_back(i + p);
        last = p;
      }
      (void)last;
      i = end;
    }
    starts_.push_back(n);
  }
  qsizetype count() const { return simple_ ? s_.size() : qsizetype(starts_.size()) - 1; }
  qsizetype start(qsizetype i) const { return simple_ ? i : starts_[size_t(i)]; }
  // The one-unit grapheme at i, or a null char when the grapheme is longer.
  QChar single(qsizetype i) const {
    if (simple_) return s_[i];
    return starts_[size_t(i) + 1] - starts_[size_t(i)] == 1 ? s_[starts_[size_t(i)]] : QChar();
  }

 private:
  const QString &s_;
  bool simple_ = true;
  std::vector<qsizetype> starts_;
};

// Spaces, tabs and the other space separators; line breaks are not among them.
bool isBlankLine(QStringView piece) {
  return std::all_of(piece.begin(), piece.end(),
                     [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; });
}

int lineCount(const QString &paragraph, int charsPerLine) {
  const Graphemes g(paragraph);
  const auto linesOf = [&](qsizetype chars) { return std::max<qsizetype>(1, (chars + charsPerLine - 1) / charsPerLine); };
  qsizetype needed = 0;
  qsizetype piece = 0;
  for (qsizetype i = 0, n = g.count(); i < n; ++i) {
    if (g.single(i) == u'\n') {
      needed += linesOf(piece);
      piece = 0;
    } else {
      ++piece;
    }
  }
  needed += linesOf(piece);
  return int(std::max<qsizetype>(1, needed));
}

}  // namespace

ChatTextPrefix chatTextPrefix(const QString &text, int maxChars, int maxLines) {
  if (maxChars < 0 || maxLines < 0) return {QString(), !text.isEmpty()};
  if (text.isEmpty()) return {text, false};
  if (maxChars == 0) return {QString(), true};
  if (text.size() <= maxChars) {
    // No more characters than code units: only the line limit can cut, and a
    // line feed after a carriage return is part of that character, no line break.
    int line = 1;
    for (qsizetype at = text.indexOf(u'\n'); at >= 0; at = text.indexOf(u'\n', at + 1)) {
      if (at > 0 && text[at - 1] == u'\r') continue;
      if (line >= maxLines) return {text.left(at), true};
      ++line;
    }
    return {text, false};
  }
  const Graphemes g(text);
  const qsizetype n = g.count();
  int line = 1;
  for (qsizetype i = 0; i < n; ++i) {
    if (g.single(i) == u'\n') {
      if (line >= maxLines) return {text.left(g.start(i)), true};
      ++line;
    }
    if (i == n - 1) return {text, false};
    if (i + 1 == maxChars) return {text.left(g.start(i + 1)), true};
  }
  return {text, false};
}

QStringList chatParagraphs(const QString &text) {
  QStringList paragraphs;
  QStringList current;
  const auto close = [&] {
    if (current.isEmpty()) return;
    paragraphs.push_back(current.join(u'\n'));
    current.clear();
  };
  for (QStringView piece : QStringView(text).split(u'\n')) {
    if (isBlankLine(piece)) {
      close();
    } else {
      current.push_back(piece.toString());
    }
  }
  close();
  if (paragraphs.isEmpty()) paragraphs.push_back(text);
  return paragraphs;
}

std::pair<QString, QString> chatLeadingLines(const QString &text, int lines, int charsPerLine) {
  if (lines < 1 || charsPerLine < 1) return {QString(), text};
  const Graphemes g(text);
  const qsizetype n = g.count();
  int line = 1;
  int budget = charsPerLine;
  qsizetype lineStart = 0;
  qsizetype lastSpace = -1;
  const auto nextLine = [&](qsizetype at) {
    ++line;
    budget = charsPerLine;
    lineStart = at;
    lastSpace = -1;
  };
  for (qsizetype i = 0; i < n; ++i) {
    const qsizetype pos = g.start(i);
    const qsizetype next = g.start(i + 1);
    const QChar c = g.single(i);
    if (c == u'\n') {
      if (line == lines) return {text.left(pos), text.mid(next)};
      nextLine(next);
      continue;
    }
    if (c == u' ') lastSpace = pos;
    if (--budget > 0) continue;
    if (line < lines) {
      nextLine(next);
      continue;
    }
    const qsizetype cut = lastSpace > lineStart ? lastSpace : next;
    qsizetype restStart = cut;
    while (restStart < text.size() && (text[restStart] == u' ' || text[restStart] == u'\n')) ++restStart;
    return {text.left(cut), text.mid(restStart)};
  }
  return {text, QString()};
}

std::vector<QStringList> chatPages(const QStringList &paragraphs, int charsPerLine, int linesPerPage) {
  if (linesPerPage < 1 || charsPerLine < 1 || paragraphs.isEmpty()) return {paragraphs};
  std::vector<QStringList> pages;
  QStringList page;
  int used = 0;
  const auto finish = [&] {
    pages.push_back(std::move(page));
    page = {};
    used = 0;
  };
  for (const QString &paragraph : paragraphs) {
    QString remaining = paragraph;
    for (;;) {
      int separator = page.isEmpty() ? 0 : 1;
      int available = linesPerPage - used - separator;
      while (available <= 0) {
        finish();
        separator = 0;
        available = linesPerPage;
      }
      const int needed = lineCount(remaining, charsPerLine);
      if (needed <= available) {
        page.push_back(remaining);
        used += needed + separator;
        break;
      }
      auto [head, rest] = chatLeadingLines(remaining, available, charsPerLine);
      if (head.isEmpty()) {
        if (!page.isEmpty()) {
          finish();
          continue;
        }
        page.push_back(remaining);
        finish();
        break;
      }
      page.push_back(head);
      finish();
      if (rest.isEmpty()) break;
      remaining = rest;
    }
  }
  if (!page.isEmpty()) finish();
  if (pages.empty()) return {paragraphs};
  return pages;
}

QFont chatMeasuringFont(ui::Font::TextStyle style) {
  return ui::resolveFont(ui::Font::system(style, ui::Font::Design::serif));
}

ChatPageMetrics ChatPageMetrics::measure(ui::Font::TextStyle style, std::optional<double> column, double lineSpacing) {
  const double width = std::max(column.value_or(320.0), 160.0);
  const QFontMetricsF fm(chatMeasuringFont(style), ui::textDevice());
  static const QString sample = QStringLiteral("abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXY ");
  const double sampleWidth = fm.horizontalAdvance(sample);
  ChatPageMetrics m;
  m.lineSpacing = lineSpacing;
  m.lineHeight = std::max(fm.leading() + fm.ascent() + fm.descent() + lineSpacing, 8.0);
  m.linesPerPage = std::clamp(int(std::floor(580.0 / m.lineHeight)) + 2, 6, 28);
  m.charsPerLine = std::max(8, int(std::floor(width / std::max(sampleWidth / 53.0, 4.0))));
  return m;
}

QString firstLinePreview(const QString &text, int n) {
  // Cut at a grapheme boundary so an emoji or an accent is never split.
  qsizetype end = 0;
  int taken = 0;
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
  while (taken < n) {
    const qsizetype next = graphemes.toNextBoundary();
    if (next < 0) break;
    end = next;
    ++taken;
  }
  if (n <= 0) end = 0;
  const QString head = text.left(end);
  const qsizetype newline = head.indexOf(QLatin1Char('\n'));
  if (newline < 0) return end >= text.size() ? text : head;
  return newline == 0 ? QStringLiteral(" ") : head.left(newline);
}

namespace ChatTextLayoutCache {

namespace {

// The text enters the key as a 128-bit digest with its length, so a hit on a
// long text costs one pass of hashing, never a comparison of the whole text.
struct LayoutKey {
  size_t digestA = 0;
  size_t digestB = 0;
  qsizetype length = 0;
  int maxChars = 0;
  int maxLines = 0;
  bool paginates = false;
  int charsPerLine = 0;
  int linesPerPage = 0;
  bool operator==(const LayoutKey &) const = default;
};

struct LayoutKeyHash {
  size_t operator()(const LayoutKey &k) const {
    return qHashMulti(k.digestB, k.length, k.maxChars, k.maxLines, k.paginates, k.charsPerLine, k.linesPerPage) ^
           k.digestA;
  }
};

struct Store {
  std::unordered_map<LayoutKey, std::shared_ptr<const ChatTextLayout>, LayoutKeyHash> layouts;
  std::deque<LayoutKey> order;
  std::unordered_map<qint64, ChatPageMetrics> metricsByKey;
};

Store &store() {
  static Store s;
  return s;
}

}  // namespace

std::shared_ptr<const ChatTextLayout> layout(const QString &text, int maxChars, int maxLines, bool paginates,
                                             const ChatPageMetrics &metrics) {
  const LayoutKey key{qHash(text, size_t(0x9e3779b97f4a7c15ULL)), qHash(text, size_t(0xc2b2ae3d27d4eb4fULL)),
                      text.size(), maxChars, maxLines, paginates, metrics.charsPerLine, metrics.linesPerPage};
  Store &s = store();
  if (auto it = s.layouts.find(key); it != s.layouts.end()) return it->second;

  auto made = std::make_shared<ChatTextLayout>();
  auto [prefix, truncated] = chatTextPrefix(text, maxChars, maxLines);
  made->paragraphs = chatParagraphs(prefix);
  made->truncated = truncated;
  made->pages = paginates ? chatPages(made->paragraphs, metrics.charsPerLine, metrics.linesPerPage)
                          : std::vector<QStringList>{made->paragraphs};
  s.layouts.emplace(key, made);
  s.order.push_back(key);
  while (s.order.size() > size_t(kCapacity)) {
    s.layouts.erase(s.order.front());
    s.order.pop_front();
  }
  return made;
}

ChatPageMetrics metrics(ui::Font::TextStyle style, double column) {
  const qint64 key = (qint64(int(style)) << 32) | quint32(qint32(std::lround(column)));
  Store &s = store();
  if (auto it = s.metricsByKey.find(key); it != s.metricsByKey.end()) return it->second;
  const ChatPageMetrics m = ChatPageMetrics::measure(style, column, 4);
  s.metricsByKey.emplace(key, m);
  return m;
}

void removeAll() {
  Store &s = store();
  s.layouts.clear();
  s.order.clear();
  s.metricsByKey.clear();
}

int layoutCount() { return int(store().layouts.size()); }

}  // namespace ChatTextLayoutCache

}  // namespace shingles
