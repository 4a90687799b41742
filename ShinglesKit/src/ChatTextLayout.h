// How the detail thread lays out message bodies (and the one-line preview
// the list rows show): a text is cut to a number of
// characters (user-perceived, via QTextBoundaryFinder) and lines, split into
// paragraphs and, when asked, grouped into pages for a text column. Lines and
// pages are estimated from one measured sample per text style and column, not
// measured line by line. Layouts and metrics are cached process-wide; the
// caches belong to the main thread.
#pragma once

#include "platform/ui/Font.h"

#include <QFont>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace shingles {

struct ChatPageMetrics {
  int charsPerLine = 0;
  int linesPerPage = 0;
  double lineHeight = 0;
  double lineSpacing = 0;
  bool operator==(const ChatPageMetrics &) const = default;

  // A column below 160 points is measured as 160; no column means 320.
  static ChatPageMetrics measure(ui::Font::TextStyle style, std::optional<double> column, double lineSpacing);
};

struct ChatTextLayout {
  QStringList paragraphs;
  std::vector<QStringList> pages;  // one page of all paragraphs when not paginating
  bool truncated = false;
};

struct ChatTextPrefix {
  QString prefix;
  bool truncated = false;
  bool operator==(const ChatTextPrefix &) const = default;
};

// The text cut to `maxChars` characters and `maxLines` lines.
ChatTextPrefix chatTextPrefix(const QString &text, int maxChars, int maxLines);
// Paragraphs split at blank lines; indentation and single newlines stay.
QStringList chatParagraphs(const QString &text);
// Paragraphs grouped into pages of `linesPerPage` estimated lines.
std::vector<QStringList> chatPages(const QStringList &paragraphs, int charsPerLine, int linesPerPage);
// The first `lines` estimated lines of a text and the rest.
std::pair<QString, QString> chatLeadingLines(const QString &text, int lines, int charsPerLine);
// The kit's serif font at the style's size, which page metrics are measured with.
QFont chatMeasuringFont(ui::Font::TextStyle style);

// The first n characters (user-perceived) of the text, cut at its first
// newline; the whole text when it is shorter; one space when the cut leaves
// nothing, so a row never collapses.
QString firstLinePreview(const QString &text, int n);

namespace ChatTextLayoutCache {
inline constexpr int kCapacity = 96;
// Cached by a digest of the text with its limits and metrics; the oldest of
// more than 96 layouts goes first, whether it was read since or not.
std::shared_ptr<const ChatTextLayout> layout(const QString &text, int maxChars, int maxLines, bool paginates,
                                             const ChatPageMetrics &metrics);
// Cached per text style and column rounded to a whole point.
ChatPageMetrics metrics(ui::Font::TextStyle style, double column);
void removeAll();
// Tests and benchmarks: how many layouts are held.
int layoutCount();
}  // namespace ChatTextLayoutCache

}  // namespace shingles
