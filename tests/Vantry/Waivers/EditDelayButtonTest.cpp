// The padlock button: the delay in short form, the waiting dot, the tap.
#include "Habits/Screens/EditDelay/EditDelayViews.h"

#include "platform/ui/Stack.h"
#include "platform/ui/Testing.h"

#include "support/ReferenceImages.h"

#include <gtest/gtest.h>

#include <memory>

namespace vantry {
namespace {

TEST(EditDelayButton, ShortTextDotAndValue) {
  const platform::Date t = platform::Date::fromReferenceSeconds(700000000);
  const ui::Color accent = ui::Color::orange();
  struct Row {
    EditDelay delay;
    int pending;
    const char *value;
  };
  const std::vector<Row> rows{{{7200, {}, {}}, 0, "2 hours"},
                              {{5400, {}, {}}, 2, "1h 30m"},
                              {{3600, 600.0, t}, 0, "1 hour"},
                              {{0, {}, {}}, 0, "Off"}};
  auto taps = std::make_shared<int>(0);
  ui::Views buttons;
  for (const Row &r : rows) {
    ui::testing::Harness one(EditDelayBarButton{{}, r.delay, r.pending, accent, [taps] { ++*taps; }}, QSizeF(120, 50));
    const auto button = one.find(QStringLiteral("edit-delay-button"));
    ASSERT_TRUE(button);
    EXPECT_EQ(button.value(), r.value);
    EXPECT_EQ(button.label(), "Edit delay");
    EXPECT_EQ(button.hint(), "Opens the edit delay page");
    one.tap(button);
    buttons.push_back(ui::View(EditDelayBarButton{{}, r.delay, r.pending, accent, [] {}}));
  }
  EXPECT_EQ(*taps, 4);
  // 2 with no dot; 1h30 with a dot; 1 with a dot (a shorter delay waits); the open padlock.
  ui::testing::Harness all(ui::HStack(ui::VerticalAlignment::center(), 24.0, buttons).padding(12), QSizeF(320, 60));
  EXPECT_TRUE(matchesReference(all, "edit-delay-buttons"));
}

}  // namespace
}  // namespace vantry
