// Copying from the QA tool: the clipboard call and the copyable-error wrapper.
#include "ShinglesKit/src/ShinglesClipboard.h"

#include "platform/system/Pasteboard.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Testing.h"
#include "platform/ui/Text.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

namespace shingles {
namespace {

TEST(ShinglesClipboardTest, CopiesTheTrimmedTextInPlaceOfEverythingTheClipboardHeld) {
  // Not deleted here: setMimeData() hands ownership to the clipboard. Both HTML and plain text are
  // set, because a copy that replaced the plain text alone would leave the old HTML to be pasted
  // by rich-text targets.
  auto *old = new QMimeData;
  old->setHtml(QStringLiteral("<b>old</b>"));
  old->setText(QStringLiteral("old"));
  QGuiApplication::clipboard()->setMimeData(old);

  EXPECT_EQ(ShinglesClipboard::copy(QStringLiteral("\n  404 Not Found \t\n")), ShinglesClipboard::Outcome::success());
  EXPECT_EQ(platform::Pasteboard::string(), "404 Not Found");
  EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->hasHtml());
  EXPECT_EQ(ShinglesClipboard::Outcome::success().message(), "Copied");
}

TEST(ShinglesClipboardTest, ABlankTextCopiesNothingAndLeavesTheClipboard) {
  (void)platform::Pasteboard::setString(QStringLiteral("kept"));
  // Covers a null string and one that is empty only after trimming.
  for (const QString &blank : {QString(), QStringLiteral(" \n\t ")}) {
    const ShinglesClipboard::Outcome outcome = ShinglesClipboard::copy(blank);
    EXPECT_FALSE(outcome.copied);
    EXPECT_EQ(outcome.message(), "Nothing to copy.");
  }
  EXPECT_EQ(platform::Pasteboard::string(), "kept");
}

// Without an error text the line reads "fine". The wrapper gets the optional itself, since it
// decides from that whether copying is offered.
ui::View errorLine(const std::optional<QString> &text) {
  return ui::VStack({shinglesCopyableError(ui::Text(text.value_or(QStringLiteral("fine"))), text)
                         .accessibilityIdentifier("error"),
                     ui::Spacer()});
}

TEST(ShinglesCopyableErrorTest, NoTextOrABlankOneLeavesTheViewAsItWas) {
  for (const std::optional<QString> &text : {std::optional<QString>(), std::optional<QString>(QStringLiteral("  \n"))}) {
    ui::testing::Harness h(errorLine(text), {300, 120});
    EXPECT_FALSE(h.find("error").actionNames().contains(kCopyErrorTitle));
    (void)platform::Pasteboard::setString(QStringLiteral("kept"));
    // The tap must do nothing: the clipboard was set to "kept" just before, so a copy of the blank
    // text or of the visible "fine" would show.
    h.tap(h.find("error"));
    EXPECT_EQ(platform::Pasteboard::string(), "kept");
  }
}

TEST(ShinglesCopyableErrorTest, EachWayOfCopyingCopiesAndNotesIt) {
  enum class Way { tap, action, menu };
  // A new harness for each way, so a "Copied" note left by the previous one cannot satisfy the
  // check.
  for (const Way way : {Way::tap, Way::action, Way::menu}) {
    SCOPED_TRACE(int(way));
    (void)platform::Pasteboard::setString(QStringLiteral("before"));
    ui::testing::Harness h(errorLine(QStringLiteral(" push failed: 422 \n")), {300, 160});
    const ui::testing::Element error = h.find("error");
    switch (way) {
      case Way::tap: h.tap(error); break;
      case Way::action: EXPECT_TRUE(error.performAction(kCopyErrorTitle)); break;
      case Way::menu:
        h.rightClick(error);
        // The menu entry must exist before it can be tapped, hence an assertion.
        ASSERT_TRUE(h.findLabel(kCopyErrorTitle));
        h.tap(h.findLabel(kCopyErrorTitle));
        break;
    }
    EXPECT_EQ(platform::Pasteboard::string(), "push failed: 422");
    EXPECT_TRUE(h.findText("Copied"));
  }
}

TEST(ShinglesCopyableErrorTest, TheNoteStaysThreeSecondsAfterTheLastCopy) {
  ui::testing::Harness h(errorLine(QStringLiteral("sync failed")), {300, 160});
  h.tap(h.find("error"));
  h.advance(2);
  // The second copy, at 2 s, restarts the three seconds, so the note is due to go at 5 s. It is
  // still there at 2 + 2.5 = 4.5 s, when the first copy's time is long over, and gone at 4.5 + 0.6
  // = 5.1 s.
  h.tap(h.find("error"));
  h.advance(2.5);  // past the first copy's three seconds
  EXPECT_TRUE(h.findText("Copied"));
  h.advance(0.6);
  EXPECT_FALSE(h.findText("Copied"));
}

}  // namespace
}  // namespace shingles
