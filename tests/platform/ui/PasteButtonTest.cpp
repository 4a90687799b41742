// The system paste button hands the clipboard's text to its action.
#include "platform/ui/PasteButton.h"

#include "platform/ui/Testing.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <optional>

namespace {

TEST(PasteButton, HandsTheClipboardTextOverUntouchedOrNothingWhenItHoldsNone) {
  // The optional tells an action that never ran apart from one that ran with an empty list.
  std::optional<QStringList> delivered;
  ui::testing::Harness h(ui::PasteButton([&](const QStringList &texts) { delivered = texts; }).accessibilityIdentifier("paste"),
                         {200, 80});
  EXPECT_EQ(h.find("paste").label(), "Paste");

  QGuiApplication::clipboard()->setText(QStringLiteral("  ghp_token\n"));
  h.tap(h.find("paste"));
  ASSERT_TRUE(delivered);
  EXPECT_EQ(*delivered, QStringList{QStringLiteral("  ghp_token\n")});

  QGuiApplication::clipboard()->clear();
  // Without this reset the first tap's text would still be there, and the check below would pass
  // even if the second tap delivered nothing.
  delivered.reset();
  h.tap(h.find("paste"));
  ASSERT_TRUE(delivered);
  EXPECT_TRUE(delivered->isEmpty());
}

}  // namespace
