/*
 * Checks the text block of a chat message: its kilobyte figure, its column width, the copy button
 * for cut texts and the pager. Several tests build the view through one helper, drive it in a
 * harness by tapping, swiping and letting time pass, and then look for texts and accessibility
 * labels. The expected page count is computed with ChatTextLayoutCache instead of being written
 * down, so it follows the font in use. The clipboard outlives a single view, so the refusal case
 * first stores a known value and checks that it is still there.
 */
#include "ShinglesKit/src/ChatBodyText.h"
#include "ShinglesKit/src/ShinglesTheme.h"

#include "platform/system/Pasteboard.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Testing.h"
#include "support/ReferenceImages.h"

#include <gtest/gtest.h>

using namespace shingles;
using vantry_testing::matchesReference;

namespace {

// The default cap of 60000 characters lies far above what prose() yields in these tests, so a body
// is cut only where a test passes a smaller maxChars.
ChatBodyText body(QString text, bool paginates, int maxChars = 60000) {
  ChatBodyText b;
  b.text = std::move(text);
  b.maxChars = maxChars;
  b.paginates = paginates;
  b.color = ShinglesTheme::current().textPrimary;
  return b;
}

// Paragraphs of prose long enough to fill `pages` pages of the default column.
QString prose(int paragraphs) {
  QStringList out;
  for (int i = 0; i < paragraphs; ++i)
    out << QStringLiteral("Paragraph %1. The agent changed the sync engine so that a pull which "
                          "fails half way keeps what it had, and the next pull starts over from the "
                          "last good commit rather than from nothing.")
               .arg(i + 1);
  return out.join(QStringLiteral("\n\n"));
}

TEST(ChatBodyTextTest, KilobyteFigureAndColumnWidth) {
  // Halves round up and the figure never falls below 1: 1535 bytes is just under 1.5 KB and gives
  // 1, 1536 is exactly 1.5 and gives 2, and 2560 is 2.5 and gives 3, where rounding to even would
  // give 2.
  const std::pair<int, qint64> sizes[] = {{0, 1}, {1, 1}, {1535, 1}, {1536, 2}, {2559, 2}, {2560, 3}};
  for (const auto &[bytes, kb] : sizes) EXPECT_EQ(ChatBodyText::kilobytes(QString(bytes, u'x')), kb) << bytes;
  // Two bytes a character in UTF-8.
  EXPECT_EQ(ChatBodyText::kilobytes(QString(768, QChar(0xe9))), 2);

  // A known width loses 72 and is then held at 120 or more: 400 gives 328, while 191 would give
  // 119 and becomes 120. Without a width the column is 321.
  EXPECT_EQ(ChatBodyText::columnWidth(std::nullopt), 321);
  EXPECT_EQ(ChatBodyText::columnWidth(400), 328);
  EXPECT_EQ(ChatBodyText::columnWidth(191), 120);
  EXPECT_EQ(ChatBodyText::columnWidth(100), 120);
}

TEST(ChatBodyTextTest, CopiedOnlyWhenTheClipboardTookTheWholeText) {
  {
    ui::testing::Harness h(body(QStringLiteral("short and whole"), false), {390, 300});
    EXPECT_FALSE(h.findText(QStringLiteral("Copied")).exists());
    EXPECT_TRUE(h.findAll([](const ui::testing::Element &e) { return e.text().startsWith(u"Copy the full"); })
                    .empty());
  }
  {
    // 1508 characters against a cap of 100, so the body is cut and offers the copy. The figure is
    // that of the full text (1508 / 1024 rounds to 1), and the tail shows that the clipboard got
    // more than the visible part.
    const QString text = QString(1500, u'a') + QStringLiteral(" the end");
    ui::testing::Harness h(body(text, false, 100), {390, 600});
    const auto copy = h.findText(QStringLiteral("Copy the full 1 KB"));
    ASSERT_TRUE(copy.exists());
    h.tap(copy);
    EXPECT_TRUE(h.findText(QStringLiteral("Copied")).exists());
    EXPECT_EQ(platform::Pasteboard::string(), text);
  }
  {
    // A text of white space only is refused by the clipboard: no "Copied".
    (void)platform::Pasteboard::setString(QStringLiteral("kept"));
    // 3000 spaces round to 3 KB and exceed the cap of 10, so the button appears although the
    // clipboard will refuse the text.
    ui::testing::Harness h(body(QString(3000, u' '), false, 10), {390, 300});
    const auto copy = h.findText(QStringLiteral("Copy the full 3 KB"));
    ASSERT_TRUE(copy.exists());
    h.tap(copy);
    EXPECT_FALSE(h.findText(QStringLiteral("Copied")).exists());
    EXPECT_TRUE(h.findText(QStringLiteral("Copy the full 3 KB")).exists());
    EXPECT_EQ(platform::Pasteboard::string(), QStringLiteral("kept"));
  }
}

TEST(ChatBodyTextTest, PagerAppearsForTwoPagesAndFollowsSwipes) {
  const QString text = prose(9);
  // Non-paginating: always one paragraph stack.
  {
    ui::testing::Harness h(body(text, false), {390, 900});
    EXPECT_FALSE(h.findAll([](const ui::testing::Element &e) { return e.label().startsWith(u"Page "); }).size());
  }
  ui::testing::Harness h(body(text, true), {390, 900});
  h.advance(0.2);
  // The pager measured itself: pages are laid out for its width.
  const auto metrics = ChatTextLayoutCache::metrics(ui::Font::TextStyle::body, ChatBodyText::columnWidth(390));
  // The limits must suit the body under test (60000 is the helper's default cap), or this count
  // could differ from the one on screen.
  const int pages = int(ChatTextLayoutCache::layout(text, 60000, 4000, true, metrics)->pages.size());
  ASSERT_GE(pages, 2);
  ASSERT_LE(pages, 10);
  const QString first = QStringLiteral("Page 1 of %1").arg(pages);
  ASSERT_TRUE(h.findLabel(first).exists()) << h.dump().toStdString();
  // The drag of 260 to the left covers most of the 318 wide column (390 less 72). The second that
  // follows lets the page settle before its label is read.
  h.scroll({195, 300}, {-260, 0}, true);
  h.advance(1.0);
  EXPECT_TRUE(h.findLabel(QStringLiteral("Page 2 of %1").arg(pages)).exists()) << h.dump().toStdString();
}

TEST(ChatBodyTextTest, IndicatorDotsUpToTenThenACounter) {
  {
    // Without a current page the first one counts. Ten pages is the last count shown without the
    // "1 of 10" text, and the accessibility label reads the same on both sides of that limit.
    ui::testing::Harness h(ChatPagedBody::pageIndicator(ChatPagedBody::currentPage(std::nullopt, 10), 10), {390, 40});
    EXPECT_TRUE(h.findLabel(QStringLiteral("Page 1 of 10")).exists());
    EXPECT_FALSE(h.findText(QStringLiteral("1 of 10")).exists());
  }
  {
    ui::testing::Harness h(ChatPagedBody::pageIndicator(ChatPagedBody::currentPage(std::nullopt, 11), 11), {390, 40});
    EXPECT_TRUE(h.findLabel(QStringLiteral("Page 1 of 11")).exists());
  }
  // Page indexes start at 0 and are clamped to the pages there are: of four pages, -3 becomes 0
  // and 9 becomes 3.
  EXPECT_EQ(ChatPagedBody::currentPage(-3, 4), 0);
  EXPECT_EQ(ChatPagedBody::currentPage(2, 4), 2);
  EXPECT_EQ(ChatPagedBody::currentPage(9, 4), 3);
}

TEST(ChatBodyTextTest, PagedAgentTextLooksRight) {
  ui::testing::Harness h(ui::View(body(prose(9), true))
                             .padding(16)
                             .frame(ui::FrameLimits{.maxWidth = ui::infinity,
                                                    .maxHeight = ui::infinity,
                                                    .alignment = ui::Alignment::topLeading()})
                             .background(ShinglesTheme::current().background),
                         {390, 600});
  h.advance(0.2);
  EXPECT_TRUE(matchesReference(h, QStringLiteral("paged-agent-text"), {.scale = 2}));
}

}  // namespace
