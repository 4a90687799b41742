// Pages that carry a page bar under a titled navigation bar, opened in the
// shell as a person opens them on a wide window: the window shows one bar,
// the page bar's item sits at that bar's end, and the item still does its job
// from the keyboard.
#include "ShellHomeTest.h"

#include "Shell/MainTabView.h"

#include "platform/ui/Testing.h"
#include "support/FocusOrder.h"

#include <gtest/gtest.h>

#include <functional>

namespace vantry::one_bar_test {

using ui::testing::Element;
using ui::testing::Harness;

using OneBar = vantry::testing::ShellHomeTest;

std::vector<Element> shown(const Harness &h, const QString &identifier) {
  std::vector<Element> out;
  for (const Element &e : h.findAllIdentified(identifier))
    if (!e.isHidden()) out.push_back(e);
  return out;
}

bool near(const QColor &a, const QColor &b, int tolerance) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

TEST_F(OneBar, APageBarsItemSitsInTheNavigationBarAndStillWorks) {
  const UserHabit filter = techHabit();
  setHabits({filter});
  const auto openFilter = [id = *filter.id](Harness &h) {
    HabitOpenRequest::shared().request(id);
    h.advance(1.0);
  };
  struct Page {
    const char *name;
    std::function<void(Harness &)> open;
    const char *item;
    const char *label;
    std::function<bool(const Harness &)> pressed;
  };
  const std::vector<Page> pages{
      {"Friends",
       [](Harness &h) {
         TabSelectionRequest::shared().select(1);
         h.advance(0.5);
       },
       "friends-add", "Add friend", [](const Harness &h) { return h.find("friends-add-email").exists(); }},
      {"Network Filter", openFilter, "edit-delay-button", "Edit delay",
       [](const Harness &h) { return h.find("edit-delay-set").exists(); }},
      {"Edit delay",
       [openFilter](Harness &h) {
         openFilter(h);
         h.tap(h.find("edit-delay-button"));
         h.advance(1.0);
       },
       "edit-delay-set", "Set", [](const Harness &h) { return h.findText("Change the edit delay?").exists(); }},
  };
  for (const Page &page : pages) {
    SCOPED_TRACE(page.name);
    Harness h(MainTabView{}, {1600, 1000});
    h.advance(1.0);
    page.open(h);

    const auto bars = shown(h, "navigation-bar");
    ASSERT_EQ(bars.size(), 1u) << h.dump().toStdString();
    const QRectF bar = bars.front().frame();
    EXPECT_TRUE(h.findText(QString::fromLatin1(page.name)).isInside(bars.front())) << "the bar shows the page's title";
    const auto items = shown(h, page.item);
    ASSERT_EQ(items.size(), 1u) << "the item is drawn once";
    const Element item = items.front();
    EXPECT_TRUE(item.isInside(bars.front()));
    EXPECT_TRUE(bar.contains(item.frame()));
    EXPECT_GT(item.frame().left(), bar.center().x()) << "at the bar's trailing end";
    EXPECT_EQ(item.label(), QString::fromLatin1(page.label));
    EXPECT_TRUE(item.isEnabled());
    // No strip of the page bar's colour under the navigation bar.
    const QImage picture = h.render(1);
    const QColor under = picture.pixelColor(QPoint(4, int(bar.bottom()) + 6));
    EXPECT_FALSE(near(under, QColor(0xD6, 0xCF, 0xB8), 3)) << "a second bar under the first";

    // Tab reaches it; Space presses it.
    ASSERT_TRUE(vantry_testing::tabTo(h, QString::fromLatin1(page.item)));
    h.key(Qt::Key_Space);
    h.advance(1.0);
    EXPECT_TRUE(page.pressed(h));
  }
}

}  // namespace vantry::one_bar_test
