/*
 * Checks how chat text becomes pages: it is cut to a number of characters and lines, split into
 * paragraphs at blank lines, and spread over pages by a line budget measured from the font. The
 * early tests feed tables of small strings to the plain functions for each step, and the last one
 * runs the steps together through the layout cache. That cache is static and shared by the tests,
 * so those that depend on its content empty it first.
 */
#include "ShinglesKit/src/ChatTextLayout.h"

#include <gtest/gtest.h>

using namespace shingles;

namespace {

struct PrefixCase {
  const char *name;
  QString text;
  int maxChars;
  int maxLines;
  QString prefix;
  bool truncated;
};

TEST(ChatTextLayoutTest, CutsToCharactersAndLines) {
  const QString family = QStringLiteral("👨‍👩‍👧");  // one character of five code points
  const QString accented = QStringLiteral("e\u0301");
  // Each row gives the text, the character and line limits, the expected prefix and whether
  // anything was cut. A negative limit acts like zero, and an empty text is never reported as cut.
  // In "two of three lines" the cut falls before the newline, so the prefix is "a\nb" without a
  // trailing break.
  const PrefixCase cases[] = {
      {"empty", "", 10, 10, "", false},
      {"negative chars", "abc", -1, 10, "", true},
      {"negative lines of empty", "", 5, -1, "", false},
      {"zero chars", "abc", 0, 10, "", true},
      {"exactly maxChars", "abcde", 5, 10, "abcde", false},
      {"one more", "abcdef", 5, 10, "abcde", true},
      {"two of three lines", "a\nb\nc", 100, 2, "a\nb", true},
      {"zero lines cuts like one", "a\nb", 100, 0, "a", true},
      {"trailing newline on last allowed line", "a\nb\n", 100, 2, "a\nb", true},
      {"graphemes count once", family + family + family, 2, 10, family + family, true},
      {"combining mark kept with its letter", accented + accented, 1, 10, accented, true},
      {"dashes stand alone, accents join", QStringLiteral("a\u2014e\u0301b"), 3, 10, QStringLiteral("a\u2014e\u0301"), true},
      {"clusters among plain letters", QStringLiteral("ab👍🏽cde\u0301f\u0600gh"), 8, 100,
       QStringLiteral("ab👍🏽cde\u0301f\u0600g"), true},
      {"crlf is one character", QStringLiteral("a\r\nb"), 2, 10, QStringLiteral("a\r\n"), true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = chatTextPrefix(c.text, c.maxChars, c.maxLines);
    EXPECT_EQ(got.prefix, c.prefix);
    EXPECT_EQ(got.truncated, c.truncated);
  }
}

TEST(ChatTextLayoutTest, SplitsParagraphsAtBlankLines) {
  EXPECT_EQ(chatParagraphs(QStringLiteral("  first\nsecond\n\n \n\tthird\n")),
            (QStringList{QStringLiteral("  first\nsecond"), QStringLiteral("\tthird")}));
  // Text made only of newlines comes back whole as one paragraph, and an empty text gives one
  // empty paragraph, so in both cases the list still has an entry.
  EXPECT_EQ(chatParagraphs(QStringLiteral("\n\n\n")), QStringList{QStringLiteral("\n\n\n")});
  EXPECT_EQ(chatParagraphs(QString()), QStringList{QString()});
  // A no-break space line is blank too; runs of blank lines are one separator.
  EXPECT_EQ(chatParagraphs(QStringLiteral("\n\na\n\u00a0\n\n\nb\n\n")), (QStringList{"a", "b"}));
}

TEST(ChatTextLayoutTest, LeadingLinesCutAtTheLastSpaceOrMidWord) {
  struct Case {
    const char *name;
    QString text;
    int lines;
    int chars;
    QString head;
    QString rest;
  } cases[] = {
      {"cut on the tenth character, a space", "abcd efgh ijkl mnop", 1, 10, "abcd efgh", "ijkl mnop"},
      {"no space: hard cut", "abcdefghijklmno", 1, 10, "abcdefghij", "klmno"},
      {"space only at the line's start is not a cut", " abcdefghijklmno", 1, 10, " abcdefghi", "jklmno"},
      {"newline ends the last line", "ab\ncd\nef", 2, 10, "ab\ncd", "ef"},
      {"hard wrap before the last line", "abcdefghijkl mn", 2, 5, "abcdefghij", "kl mn"},
      {"whole text fits", "short", 3, 10, "short", ""},
      {"rest loses leading spaces and newlines", "abcd  \n\nefgh", 1, 5, "abcd", "efgh"},
      {"no lines", "abc", 0, 10, "", "abc"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // In "hard wrap before the last line" the five-character lines are "abcde" and "fghij".
    // Neither holds a space, so both are cut mid-word and "kl mn" is left over. Where the cut
    // falls at white space, as in "abcd efgh ijkl mnop", that space belongs to neither half.
    const auto [head, rest] = chatLeadingLines(c.text, c.lines, c.chars);
    EXPECT_EQ(head, c.head);
    EXPECT_EQ(rest, c.rest);
  }
}

TEST(ChatTextLayoutTest, PagesFollowTheLineBudget) {
  const QString long24(24, u'x');
  // 24 characters at 10 a line take three lines, which fills the first page and pushes both short
  // paragraphs to the second.
  EXPECT_EQ(chatPages({long24, "ab", "cd"}, 10, 3), (std::vector<QStringList>{{long24}, {"ab", "cd"}}));
  // The gap between paragraphs uses up a line as well: "ab", gap and "cd" make three, so "ef"
  // starts a new page although only two lines of text stand on the first.
  EXPECT_EQ(chatPages({"ab", "cd", "ef", "gh"}, 10, 3), (std::vector<QStringList>{{"ab", "cd"}, {"ef", "gh"}}));
  // A paragraph longer than the room left is broken across pages at a space.
  EXPECT_EQ(chatPages({"aaaa bbbb cccc dddd eeee"}, 10, 2),
            (std::vector<QStringList>{{"aaaa bbbb cccc dddd"}, {"eeee"}}));
  // Lines inside a paragraph count by piece: "a\nb" needs two.
  EXPECT_EQ(chatPages({"a\nb", "c"}, 10, 3), (std::vector<QStringList>{{"a\nb"}, {"c"}}));
  // Nothing to page with: one page of all paragraphs.
  EXPECT_EQ(chatPages({"a", "b"}, 0, 3), (std::vector<QStringList>{{"a", "b"}}));
  // No paragraphs still give one page, an empty one, so a caller never gets zero pages here.
  EXPECT_EQ(chatPages({}, 10, 3), (std::vector<QStringList>{{}}));
}

TEST(ChatTextLayoutTest, MetricsComeFromTheSerifFontWithAFloor) {
  using Style = ui::Font::TextStyle;
  // A width of 100 measures the same as 160: the floor keeps a very narrow column from yielding
  // uselessly short lines.
  const auto narrow = ChatPageMetrics::measure(Style::body, 100, 4);
  EXPECT_EQ(narrow, ChatPageMetrics::measure(Style::body, 160, 4));
  const auto wide = ChatPageMetrics::measure(Style::body, 600, 4);
  EXPECT_GT(wide.charsPerLine, narrow.charsPerLine);
  EXPECT_GE(narrow.charsPerLine, 8);
  EXPECT_GE(wide.linesPerPage, 6);
  EXPECT_LE(wide.linesPerPage, 28);
  EXPECT_DOUBLE_EQ(wide.lineSpacing, 4);
  // Bigger type: fewer characters per line and lines per page.
  const auto title = ChatPageMetrics::measure(Style::largeTitle, 600, 4);
  // Both styles are measured at width 600, so the difference comes from the type size alone.
  EXPECT_LT(title.charsPerLine, wide.charsPerLine);
  EXPECT_GT(title.lineHeight, wide.lineHeight);
  EXPECT_TRUE(chatMeasuringFont(Style::body).family().contains(QStringLiteral("Serif")))
      << chatMeasuringFont(Style::body).family().toStdString();
}

TEST(ChatTextLayoutTest, CacheEvictsTheOldestOfNinetySevenLayouts) {
  ChatTextLayoutCache::removeAll();
  const ChatPageMetrics m{10, 3, 20, 4};
  const auto first = ChatTextLayoutCache::layout(QStringLiteral("text 0"), 100, 100, true, m);
  // "text 0" is already stored, so the loop adds 95 more and fills the cache exactly to its
  // capacity of 96.
  for (int i = 1; i < ChatTextLayoutCache::kCapacity; ++i)
    ChatTextLayoutCache::layout(QStringLiteral("text %1").arg(i), 100, 100, true, m);
  EXPECT_EQ(ChatTextLayoutCache::layoutCount(), 96);
  // A hit hands back the stored layout and does not protect it.
  EXPECT_EQ(ChatTextLayoutCache::layout(QStringLiteral("text 0"), 100, 100, true, m), first);
  // The 97th text pushes out "text 0", the first stored, even though it was the last one asked
  // for: eviction goes by age of entry, not by use.
  ChatTextLayoutCache::layout(QStringLiteral("text 96"), 100, 100, true, m);
  EXPECT_EQ(ChatTextLayoutCache::layoutCount(), 96);
  // Equal text and limits would give equal content, so the inequality shows that handles are
  // compared by identity and that the layout was built anew.
  EXPECT_NE(ChatTextLayoutCache::layout(QStringLiteral("text 0"), 100, 100, true, m), first);
  // Limits, the paginate flag and the metrics are part of the key.
  const auto paged = ChatTextLayoutCache::layout(QStringLiteral("a\n\nb"), 100, 100, true, {1, 1, 20, 4});
  // With one line a page, "a" and "b" take a page each when paginating. Were the flag not part of
  // the key, this call would get the two-page layout back.
  const auto flat = ChatTextLayoutCache::layout(QStringLiteral("a\n\nb"), 100, 100, false, {1, 1, 20, 4});
  EXPECT_EQ(paged->pages.size(), 2u);
  EXPECT_EQ(flat->pages.size(), 1u);
  EXPECT_TRUE(ChatTextLayoutCache::layout(QStringLiteral("abc"), 2, 100, false, m)->truncated);
  EXPECT_FALSE(ChatTextLayoutCache::layout(QStringLiteral("abc"), 3, 100, false, m)->truncated);

  // The fraction of the width is dropped before measuring, so 300.4 and 300 share their metrics.
  // The line spacing used is 4.
  const auto metrics = ChatTextLayoutCache::metrics(ui::Font::TextStyle::body, 300.4);
  EXPECT_EQ(metrics, ChatPageMetrics::measure(ui::Font::TextStyle::body, 300, 4));
  ChatTextLayoutCache::removeAll();
  EXPECT_EQ(ChatTextLayoutCache::layoutCount(), 0);
}

TEST(ChatTextLayoutTest, LayoutCutsThenPages) {
  ChatTextLayoutCache::removeAll();
  const QString text = QStringLiteral("one\n\ntwo\n\nthree\n\nfour");
  // Blank lines count toward the limit of five: "one", blank, "two", blank, "three" uses it up and
  // "four" is dropped. Paging then sees only the cut text, and three lines a page hold "one", a
  // gap and "two".
  const auto layout = ChatTextLayoutCache::layout(text, 100, 5, true, {10, 3, 20, 4});
  EXPECT_TRUE(layout->truncated);
  EXPECT_EQ(layout->paragraphs, (QStringList{"one", "two", "three"}));
  EXPECT_EQ(layout->pages, (std::vector<QStringList>{{"one", "two"}, {"three"}}));
}

}  // namespace
