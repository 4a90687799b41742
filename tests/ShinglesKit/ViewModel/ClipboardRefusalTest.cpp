// A clipboard that does not take the text: this program is a console process,
// which has no clipboard at all, so every copy is refused for real.
#include "ShinglesKit/src/ShinglesClipboard.h"

#include "platform/system/Pasteboard.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

namespace {

using shingles::ShinglesClipboard;

TEST(ShinglesClipboardRefusal, ACopyTheClipboardRefusesIsAFailureThatSaysSo) {
  ASSERT_EQ(qobject_cast<QGuiApplication *>(QCoreApplication::instance()), nullptr);
  const ShinglesClipboard::Outcome refused = ShinglesClipboard::copy(QStringLiteral("GitHub server error."));
  EXPECT_FALSE(refused.copied);
  EXPECT_EQ(refused.message(), "Couldn't copy: the clipboard didn't take the text.");
  EXPECT_EQ(platform::Pasteboard::string(), QString());
  // A blank text is refused before the clipboard is asked.
  EXPECT_EQ(ShinglesClipboard::copy(QStringLiteral("  \n")).message(), "Nothing to copy.");
}

}  // namespace
