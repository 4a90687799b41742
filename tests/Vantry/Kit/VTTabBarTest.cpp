#include "Kit/VTTabBar.h"

#include "platform/ui/Observable.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Testing.h"
#include "support/ReferenceImages.h"

#include <gtest/gtest.h>

namespace kit_tab_bar_test {
using namespace vantry;

std::vector<MainTab> containerTabs() {
  return {{0, "Habits", VTTabGlyphKind::habits, "tab-habits", false},
          {8, "Record", VTTabGlyphKind::record, "tab-record", true},
          {1, "Friends", VTTabGlyphKind::friends, "tab-friends", false},
          {4, "Account", VTTabGlyphKind::account, "tab-account", false}};
}

// Stands for the poke service the container observes.
struct UnreadPokes : ui::ObservableObject {
  ui::Published<long long> count{this, 0};
};

// The tab container's part: it owns the selection and records every write.
struct BarHost : ui::Component<BarHost> {
  std::shared_ptr<std::vector<int>> writes;
  int initial = 0;
  UnreadPokes *pokes = nullptr;
  ui::View body(ui::Context &ctx) const {
    const ui::State<int> selection = ctx.state(initial);
    auto log = writes;
    const ui::Binding<int> binding([selection] { return *selection; },
                                   [selection, log](const int &v) {
                                     log->push_back(v);
                                     selection.set(v);
                                   });
    return ui::VStack({ui::Spacer(), VTTabBar(containerTabs(), binding, pokes->count.get())});
  }
};

class VTTabBarTest : public ::testing::Test {
 protected:
  void TearDown() override { harness.reset(); }
  ui::testing::Harness &host(int initial = 0) {
    harness = std::make_unique<ui::testing::Harness>(BarHost{{}, writes, initial, &pokes}, QSizeF(420, 120));
    return *harness;
  }
  std::shared_ptr<std::vector<int>> writes = std::make_shared<std::vector<int>>();
  UnreadPokes pokes;
  std::unique_ptr<ui::testing::Harness> harness;
};


TEST_F(VTTabBarTest, FriendsBadgeAndAccessibilityValueFollowUnreadPokes) {
  struct Row {
    const char *name;
    int unread;
    bool badge;
    QString badgeText;
    QString value;
  };
  const std::vector<Row> rows = {{"none", 0, false, "", ""},
                                 {"one", 1, true, "1", "1 unread"},
                                 {"capped badge, full value", 120, true, "99+", "120 unread"}};
  auto &h = host();
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    pokes.count.set(row.unread);
    h.update();
    const auto friends = h.find("tab-friends");
    ASSERT_TRUE(friends);
    EXPECT_EQ(friends.value(), row.value);
    EXPECT_EQ(friends.label(), "Friends");
    const auto badges = h.findAllIdentified("unread-count");
    ASSERT_EQ(badges.size(), row.badge ? 1u : 0u);
    if (row.badge) {
      EXPECT_EQ(badges[0].text(), row.badgeText);
      EXPECT_TRUE(friends.frame().intersects(badges[0].frame()));
    }
    for (const char *other : {"tab-habits", "tab-record", "tab-account"}) EXPECT_EQ(h.find(other).value(), "");
  }
}

TEST_F(VTTabBarTest, RecordIsNeverSelectedAndWritesEightOnEveryClick) {
  auto &h = host();
  for (int i = 0; i < 3; ++i) h.tap(h.find("tab-record"));
  EXPECT_EQ(*writes, (std::vector<int>{8, 8, 8}));
  EXPECT_FALSE(h.find("tab-record").hasTrait(ui::AccessibilityTrait::selected));
  for (const char *id : {"tab-habits", "tab-friends", "tab-account"})
    EXPECT_FALSE(h.find(id).hasTrait(ui::AccessibilityTrait::selected)) << id;
}

TEST_F(VTTabBarTest, PageItemsWriteOnlyChangesAndShowSelection) {
  auto &h = host();
  EXPECT_TRUE(h.find("tab-habits").hasTrait(ui::AccessibilityTrait::selected));
  EXPECT_TRUE(h.find("tab-habits").hasTrait(ui::AccessibilityTrait::button));
  h.tap(h.find("tab-habits"));
  EXPECT_TRUE(writes->empty()) << "the selected item leaves the selection alone";
  h.tap(h.find("tab-friends"));
  h.tap(h.find("tab-friends"));
  h.tap(h.find("tab-account"));
  EXPECT_EQ(*writes, (std::vector<int>{1, 4}));
  EXPECT_TRUE(h.find("tab-account").hasTrait(ui::AccessibilityTrait::selected));
  EXPECT_FALSE(h.find("tab-habits").hasTrait(ui::AccessibilityTrait::selected));
}

TEST_F(VTTabBarTest, TappingTheSelectedItemStillPingsItsGlyph) {
  auto &h = host();
  h.advance(1);
  const QImage before = h.render(1);
  h.tap(h.find("tab-habits"));
  h.advance(0.12);
  EXPECT_NE(h.render(1), before) << "the glyph scales up";
  h.advance(1.5);
  EXPECT_EQ(h.render(1), before) << "and settles back";
  EXPECT_TRUE(writes->empty());
}

TEST_F(VTTabBarTest, ItemsShareTheRowWidthInsideTheFloatingBar) {
  auto &h = host();
  const auto bar = h.find("vt-tab-bar");
  ASSERT_TRUE(bar);
  EXPECT_TRUE(bar.hasTrait(ui::AccessibilityTrait::tabBar));
  const QRectF first = h.find("tab-habits").frame();
  const QRectF last = h.find("tab-account").frame();
  // 16 points from the sides plus 6 of inner padding; 12 from the bottom plus 9.
  EXPECT_NEAR(first.left(), 22, 0.5);
  EXPECT_NEAR(last.right(), 420 - 22, 0.5);
  EXPECT_NEAR(first.width(), (420 - 44) / 4.0, 0.5);
  EXPECT_NEAR(first.height(), 38, 0.5);
  EXPECT_NEAR(first.bottom(), 120 - 12 - 9, 0.5);
  EXPECT_NEAR(h.find("tab-record").frame().width(), first.width(), 0.5);
}

TEST_F(VTTabBarTest, RendersTheBarWithItsBadge) {
  pokes.count.set(3);
  auto &h = host(1);
  h.advance(1);
  EXPECT_TRUE(matchesReference(h, "tab-bar", {.scale = 2}));
  pokes.count.set(120);
  h.advance(1);
  EXPECT_TRUE(matchesReference(h, "tab-bar-120", {.scale = 2}));
}

TEST_F(VTTabBarTest, PressShrinksAndDimsAtOnceAndReleaseEasesBack) {
  auto &h = host();
  h.advance(1);
  // Mean lightness over the Record item's 38-point glyph frame.
  const QPointF centre = h.find("tab-record").center();
  const auto glyphLightness = [&](const QImage &img) {
    double sum = 0;
    int n = 0;
    for (int y = int((centre.y() - 19) * 2); y < int((centre.y() + 19) * 2); ++y)
      for (int x = int((centre.x() - 19) * 2); x < int((centre.x() + 19) * 2); ++x, ++n) sum += img.pixelColor(x, y).lightnessF();
    return sum / n;
  };
  const QImage rest = h.render(2);
  h.press(centre);
  h.update();
  const QImage pressed = h.render(2);
  EXPECT_GT(glyphLightness(pressed), glyphLightness(rest) + 0.02) << "smaller and dimmer at once, without waiting";
  h.release(centre);
  h.advance(0.05);
  EXPECT_NE(h.render(2).copy(QRect(int((centre.x() - 19) * 2), int((centre.y() - 19) * 2), 76, 76)),
            rest.copy(QRect(int((centre.x() - 19) * 2), int((centre.y() - 19) * 2), 76, 76)))
      << "still easing back (and pinging)";
  h.advance(1.5);
  // The Record item is back as it was (the selection, 8 here, is the container's business).
  const QRect item(int((centre.x() - 19) * 2), int((centre.y() - 19) * 2), 76, 76);
  EXPECT_EQ(h.render(2).copy(item), rest.copy(item));
  EXPECT_EQ(*writes, std::vector<int>{8});
}

}  // namespace kit_tab_bar_test
