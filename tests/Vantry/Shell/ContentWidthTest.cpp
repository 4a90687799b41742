// On a wide window every page keeps one column in the middle: the kit's
// content width, insets included, centred in the window.
#include "ShellHomeTest.h"

#include "Account/Screens/AccountSettingsView.h"
#include "Habits/Screens/AddHabitView.h"
#include "Kit/CentredColumn.h"
#include "Shell/MainTabView.h"

#include "platform/ui/Navigation.h"
#include "platform/ui/Testing.h"

#include <gtest/gtest.h>

#include <functional>

namespace vantry::content_width_test {

using ui::testing::Element;
using vantry::testing::makeHabit;

using ContentWidth = vantry::testing::ShellHomeTest;

// The box around every shown element the predicate picks.
QRectF shownBox(const ui::testing::Harness &h, const std::function<bool(const Element &)> &pick) {
  // Stays null when no shown element matches, so a caller has to test for that before it trusts an
  // edge. The first frame replaces the null box and later ones widen it.
  QRectF box;
  for (const Element &e : h.findAll(pick))
    if (!e.isHidden()) box = box.isNull() ? e.frame() : box.united(e.frame());
  return box;
}

TEST_F(ContentWidth, EveryPageKeepsOneCentredColumnAt1600) {
  setHabits({makeHabit(QStringLiteral("Reading")), makeHabit(QStringLiteral("Meditate"))});
  const QSizeF window(1600, 1000);
  // Copies the prefix into the returned predicate, which is called long after this helper has
  // returned.
  const auto identified = [](const char *prefix) {
    return [p = QString::fromLatin1(prefix)](const Element &e) { return e.identifier().startsWith(p); };
  };
  struct Page {
    const char *name;
    std::function<ui::View()> make;
    int tab;  // selected on the tab container; -1 for a page of its own
    std::function<bool(const Element &)> column;
  };
  const std::vector<Page> pages{
      {"habit grid", [] { return ui::View(MainTabView{}); }, 0,
       [](const Element &e) {
         // The cards are found by their labels, which include the state, so the habits must be
         // ones not yet done today.
         return e.identifier() == "habits-objects" || e.label() == "Reading, not done" || e.label() == "Meditate, not done";
       }},
      {"template rows", [] { return ui::View(ui::NavigationStack(AddHabitView{})); }, -1, identified("template-")},
      {"friends", [] { return ui::View(MainTabView{}); }, 1,
       [](const Element &e) {
         return e.identifier() == "friends-self-period-card" || e.identifier() == "friends-contracts-card";
       }},
      {"settings", [] { return ui::View(ui::NavigationStack(AccountSettingsView{})); }, -1, identified("card-")},
  };
  for (const Page &page : pages) {
    SCOPED_TRACE(page.name);
    ui::testing::Harness h(page.make(), window);
    h.advance(1.0);
    // Pages with tab 0 or -1 are measured as they open. Another tab is requested through the
    // shared request object, and the harness clock then moves on so that the change has settled
    // before measuring.
    if (page.tab > 0) {
      TabSelectionRequest::shared().select(page.tab);
      h.advance(0.5);
    }
    const QRectF box = shownBox(h, page.column);
    ASSERT_FALSE(box.isNull()) << h.dump().toStdString();
    // Half of what the column leaves free lies on its left. If the maximum were 600, the column
    // would run from 500 to 1100 in the 1600 wide window.
    const double left = (window.width() - kCentredColumnMaxWidth) / 2;
    EXPECT_GE(box.left(), left - 0.5) << "the column's content starts inside it";
    EXPECT_LE(box.right(), left + kCentredColumnMaxWidth + 0.5) << "and ends inside it";
    // The two edge checks would also pass for narrow content pushed to one side of the column, so
    // the middle of the box must lie within one point of 800.
    EXPECT_NEAR(box.center().x(), window.width() / 2, 1.0) << "the column stands in the middle";
  }
}

}  // namespace vantry::content_width_test
