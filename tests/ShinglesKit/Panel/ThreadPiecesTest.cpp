// Pieces the item thread shares with the list: the one-line preview and the
// equality hosts use to skip rebuilding a thread.
#include "ShinglesKit/src/ChatTextLayout.h"
#include "ShinglesKit/src/ShingleDetailView.h"

#include <gtest/gtest.h>

namespace shingles {
namespace {

TEST(FirstLinePreview, CutsAtTheFirstNewlineWithinTheLimit) {
  const QString long200(200, QLatin1Char('a'));
  const struct {
    QString text;
    int n;
    QString expected;
  } cases[] = {
      {"", 160, ""},
      {"\nsecond line", 160, " "},
      {long200, 160, long200.left(160)},
      {"short", 160, "short"},
      {"first\nsecond", 160, "first"},
      // The newline beyond the limit plays no part: the cut is the first n characters.
      {"abcdef\nghi", 4, "abcd"},
      {"abcd", 4, "abcd"},
      {"ab\n", 3, "ab"},
  };
  for (const auto &c : cases) EXPECT_EQ(firstLinePreview(c.text, c.n), c.expected) << c.text.toStdString();
}

TEST(FirstLinePreview, CountsWhatTheReaderSeesAsOneCharacter) {
  // A flag is four UTF-16 units and an accented e two; neither is split.
  const QString flag = QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA");
  const QString accented = QStringLiteral("e") + QChar(0x0301);
  EXPECT_EQ(firstLinePreview(flag + flag + QStringLiteral("x"), 2), flag + flag);
  EXPECT_EQ(firstLinePreview(accented + accented, 1), accented);
}

TEST(ShingleDetailViewEquality, ActionsCountByPresenceAndTheItemByValue) {
  ShingleItem item;
  item.stableId = QStringLiteral("login-flow");
  item.title = QStringLiteral("Login flow");
  auto verdictA = [](bool, QString, QStringList) -> QCoro::Task<platform::Result<void>> { co_return {}; };
  auto verdictB = [](bool, QString, QStringList) -> QCoro::Task<platform::Result<void>> { co_return {}; };

  ShingleDetailView a;
  a.item = item;
  a.onPushVerdict = verdictA;
  ShingleDetailView b = a;
  b.onPushVerdict = verdictB;
  EXPECT_EQ(a, b);  // another action of the same shape changes nothing

  ShingleDetailView withoutVerdict = a;
  withoutVerdict.onPushVerdict = nullptr;
  EXPECT_NE(a, withoutVerdict);

  ShingleDetailView withDownload = a;
  withDownload.downloadMedia = [](QString) -> QCoro::Task<std::optional<QUrl>> { co_return std::nullopt; };
  EXPECT_NE(a, withDownload);

  ShingleDetailView disabled = a;
  disabled.feedbackDisabled = true;
  EXPECT_NE(a, disabled);

  ShingleDetailView otherItem = a;
  otherItem.item.title = QStringLiteral("Login flow, again");
  EXPECT_NE(a, otherItem);
}

}  // namespace
}  // namespace shingles
