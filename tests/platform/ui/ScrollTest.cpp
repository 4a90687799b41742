// Scroll views, lazy stacks and grids.
#include <gtest/gtest.h>

#include "TestViews.h"
#include "platform/ui/Button.h"
#include "platform/ui/ForEach.h"
#include "platform/ui/Lazy.h"
#include "platform/ui/List.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Presentation.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Testing.h"
#include "platform/ui/Text.h"

using namespace ui;  // NOLINT: test file
using uitest::Box;

namespace {

QString rowId(int i) { return QStringLiteral("row-%1").arg(i); }

struct CountedRow : Component<CountedRow> {
  int index;
  int *appeared;
  std::map<int, State<int>> *states;
  View body(Context &ctx) const {
    auto s = ctx.state(0);
    if (states) (*states)[index] = s;
    int *a = appeared;
    return Box(300, 20).accessibilityIdentifier(rowId(index)).onAppear([a] { ++*a; });
  }
};

View longList(int *appeared, std::map<int, State<int>> *states = nullptr, int count = 100) {
  return ScrollView(LazyVStack(HorizontalAlignment::center(), 0.0,
                               Views{ForEach::range(0, count, [=](int i) { return CountedRow{{}, i, appeared, states}; })}));
}

TEST(Lazy, BuildsOnlyWhatIsInViewAndMoreAsItScrolls) {
  int appeared = 0;
  std::map<int, State<int>> states;
  ui::testing::Harness h(longList(&appeared, &states), {300, 300});
  EXPECT_TRUE(h.find(rowId(0)).exists());
  EXPECT_TRUE(h.find(rowId(14)).exists());
  EXPECT_FALSE(h.find(rowId(60)).exists());
  EXPECT_LT(appeared, 40);
  states[2] = 9;
  h.update();

  h.scroll({150, 150}, {0, -1200});
  EXPECT_TRUE(h.find(rowId(60)).exists()) << h.dump().toStdString();
  EXPECT_EQ(h.find(rowId(60)).frame().y(), 0);
  EXPECT_FALSE(h.find(rowId(2)).exists());

  // Scrolled back, row 2 has kept its state while it was away.
  h.scroll({150, 150}, {0, 1200});
  ASSERT_TRUE(h.find(rowId(2)).exists());
  EXPECT_EQ(*states[2], 9);
}

TEST(Lazy, ContentHeightCountsUnbuiltRowsAndScrollingStopsAtTheEnd) {
  int appeared = 0;
  ui::testing::Harness h(longList(&appeared), {300, 300});
  h.scroll({150, 150}, {0, -100000});
  ASSERT_TRUE(h.find(rowId(99)).exists()) << h.dump().toStdString();
  EXPECT_EQ(h.find(rowId(99)).frame().bottom(), 300);
}

TEST(Lazy, ReaderScrollsToARowThatIsNotBuiltYet) {
  int appeared = 0;
  ScrollViewProxy proxy;
  ui::testing::Harness h(ScrollViewReader([&](const ScrollViewProxy &p) {
                           proxy = p;
                           return longList(&appeared);
                         }),
                         {300, 300});
  proxy.scrollTo(AnyHashable(80), UnitPoint::top());
  h.update();
  ASSERT_TRUE(h.find(rowId(80)).exists()) << h.dump().toStdString();
  EXPECT_EQ(h.find(rowId(80)).frame().y(), 0);
  proxy.scrollTo(AnyHashable(3));  // no anchor: just enough to show it
  h.update();
  EXPECT_EQ(h.find(rowId(3)).frame().y(), 0);
}

// A long list makes only the rows it builds, frame after frame, also when a
// modifier spreads over the ForEach; rows keep their identity and measured
// lengths while unmade, so scrolling far and back lands on the same row.
TEST(Lazy, MakesOnlyTheViewsOfTheRowsItBuilds) {
  struct Case {
    const char *name;
    bool modifier;
    bool grouped;
  };
  for (const Case c : {Case{"a bare ForEach", false, false}, Case{"a ForEach under onAppear", true, false},
                       Case{"rows each wrapped in a group", false, true}}) {
    SCOPED_TRACE(c.name);
    int made = 0, appeared = 0;
    std::map<int, State<int>> states;
    View rows = ForEach::range(0, 1000, [&](int i) {
      ++made;
      const View row = CountedRow{{}, i, &appeared, &states};
      return c.grouped ? View(Group({row})) : row;
    });
    int spread = 0;
    if (c.modifier) rows = rows.onAppear([&] { ++spread; });
    ui::testing::Harness h(ScrollView(LazyVStack(HorizontalAlignment::center(), 0.0, Views{rows})), {300, 300});
    EXPECT_LT(made, 60);
    for (int frame = 0; frame < 3; ++frame) {
      made = 0;
      h.host().invalidate();
      h.update();
      EXPECT_GT(made, 14);
      EXPECT_LT(made, 60);
    }
    EXPECT_EQ(spread, c.modifier ? appeared : 0);
    states[5] = 7;
    h.update();
    h.scroll({150, 150}, {0, -12000});
    ASSERT_TRUE(h.find(rowId(600)).exists()) << h.dump().toStdString();
    EXPECT_EQ(h.find(rowId(600)).frame().y(), 0);
    EXPECT_LT(made, 200);
    h.scroll({150, 150}, {0, 12000});
    ASSERT_TRUE(h.find(rowId(5)).exists());
    EXPECT_EQ(h.find(rowId(5)).frame().y(), 100);
    EXPECT_EQ(*states[5], 7);
  }
}

// A ForEach that names its data: while the same data comes again, a pass asks
// no element for its key; new data (one row put in front) is keyed afresh and
// every row moves down by one.
struct NamedList : Component<NamedList> {
  std::shared_ptr<const std::vector<int>> *data;
  int *keyCalls;
  View body() const {
    int *calls = keyCalls;
    return ScrollView(LazyVStack(HorizontalAlignment::center(), 0.0,
                                 Views{ForEach(
                                           **data,
                                           [calls](int i) {
                                             ++*calls;
                                             return i;
                                           },
                                           [](int i) { return Box(300, 20).accessibilityIdentifier(rowId(i)); })
                                           .identifiedBy(*data)}));
  }
};

TEST(Lazy, AForEachThatNamesItsDataIsKeyedOnlyWhenItChanges) {
  auto values = std::make_shared<std::vector<int>>();
  for (int i = 0; i < 1000; ++i) values->push_back(i);
  std::shared_ptr<const std::vector<int>> data = values;
  int keyCalls = 0;
  ui::testing::Harness h(NamedList{{}, &data, &keyCalls}, {300, 300});
  EXPECT_EQ(keyCalls, 1000);
  keyCalls = 0;
  h.host().invalidate();
  h.update();
  EXPECT_EQ(keyCalls, 0);
  h.scroll({150, 150}, {0, -12000});
  ASSERT_TRUE(h.find(rowId(600)).exists()) << h.dump().toStdString();
  EXPECT_EQ(h.find(rowId(600)).frame().y(), 0);
  EXPECT_EQ(keyCalls, 0);

  auto inserted = std::make_shared<std::vector<int>>(*values);
  inserted->insert(inserted->begin(), -1);
  data = inserted;
  h.host().invalidate();
  h.update();
  EXPECT_EQ(keyCalls, 1001);
  ASSERT_TRUE(h.find(rowId(599)).exists()) << h.dump().toStdString();
  EXPECT_EQ(h.find(rowId(599)).frame().y(), 0);
  h.scroll({150, 150}, {0, 12000});
  ASSERT_TRUE(h.find(rowId(-1)).exists());
  EXPECT_EQ(h.find(rowId(-1)).frame().y(), 0);
  EXPECT_EQ(h.find(rowId(0)).frame().y(), 20);
}

// Elements that are several views each are rows of their own, as in a stack.
TEST(Lazy, ElementsOfSeveralViewsAreSeparateRows) {
  auto pair = [](int i) {
    return Group({Box(300, 20).accessibilityIdentifier(rowId(2 * i)), Box(300, 30).accessibilityIdentifier(rowId(2 * i + 1))});
  };
  ui::testing::Harness h(ScrollView(LazyVStack(HorizontalAlignment::center(), 0.0, Views{ForEach::range(0, 50, pair)})),
                         {300, 300});
  EXPECT_EQ(h.find(rowId(1)).frame(), QRectF(0, 20, 300, 30));
  EXPECT_EQ(h.find(rowId(2)).frame(), QRectF(0, 50, 300, 20));

  // Groups of one view (so rows made only when built) with one larger group
  // among them: its views all show, spaced as rows.
  auto mostlySingle = [](int i) {
    if (i != 3) return Group({Box(200, 20).accessibilityIdentifier(rowId(i))});
    return Group({Box(300, 30).accessibilityIdentifier(rowId(i)), Box(100, 10).accessibilityIdentifier(rowId(100))});
  };
  ui::testing::Harness mixed(
      ScrollView(LazyVStack(HorizontalAlignment::center(), 4.0, Views{ForEach::range(0, 50, mostlySingle)})), {300, 300});
  EXPECT_EQ(mixed.find(rowId(2)).frame(), QRectF(50, 48, 200, 20));
  EXPECT_EQ(mixed.find(rowId(3)).frame(), QRectF(0, 72, 300, 30));
  EXPECT_EQ(mixed.find(rowId(100)).frame(), QRectF(100, 106, 100, 10));
  EXPECT_EQ(mixed.find(rowId(4)).frame(), QRectF(50, 120, 200, 20));
}

// A row built lazily (during layout) can present: its context menu opens, also
// when the list lies in a sheet (a layer whose rows are built in its own layout).
TEST(Lazy, ContextMenuOfALazyRowOpens) {
  for (const bool inSheet : {false, true}) {
    SCOPED_TRACE(inSheet ? "in a sheet" : "in the window");
    QStringList log;
    auto row = [&](int i) {
      return Box(300, 20).accessibilityIdentifier(rowId(i)).contextMenu(
          {Button(QStringLiteral("Copy %1").arg(i), [&log, i] { log << QString::number(i); })});
    };
    View list = ScrollView(LazyVStack(HorizontalAlignment::center(), 0.0, Views{ForEach::range(0, 100, row)}));
    if (inSheet) list = Box(300, 300).sheet(Binding<bool>::constant(true), [list] { return list.frame(300, 200); });
    ui::testing::Harness h(list, {300, 300});
    ASSERT_TRUE(h.find(rowId(3)).exists()) << h.dump().toStdString();
    h.rightClick(h.find(rowId(3)));
    ASSERT_TRUE(h.findText("Copy 3").exists()) << h.dump().toStdString();
    // At the click (the row's centre), below the menu's padding.
    EXPECT_NEAR(h.findText("Copy 3").frame().top(), h.find(rowId(3)).frame().center().y() + 5 + 4, 1.0);
    h.tap(h.findText("Copy 3"));
    EXPECT_EQ(log, QStringList{"3"});
    EXPECT_FALSE(h.findText("Copy 3").exists());
  }
}

// Rows of a ForEach in a section of a lazy stack (pinned headers) are made only
// when built, keep their separators (none after a section's last row), and
// scrolling reaches the end of the second section under its pinned header.
TEST(Lazy, SectionRowsAreMadeOnlyWhenBuilt) {
  int made = 0;
  auto rows = [&](int base) {
    return ForEach::range(base, base + 500, [&made](int i) {
      ++made;
      return Box(300, 20).accessibilityIdentifier(rowId(i));
    });
  };
  ui::testing::Harness h(ScrollView(LazyVStack(HorizontalAlignment::leading(), 0.0, PinnedScrollableViews::headers(),
                                               {Section(QStringLiteral("First"), {rows(0)}).accessibilityIdentifier("first"),
                                                Section(QStringLiteral("Second"), {rows(1000)}, QStringLiteral("End"))})),
                         {300, 300});
  EXPECT_LT(made, 60);
  const double step = h.find(rowId(1)).frame().top() - h.find(rowId(0)).frame().top();
  EXPECT_EQ(step, 20 + 14 + 0.5);  // the row, its padding and its separator
  made = 0;
  h.scroll({150, 150}, {0, -100000});
  h.host().invalidate();  // a pass that knows the end rows as measured, not as estimated
  h.update();
  EXPECT_LT(made, 120);
  ASSERT_TRUE(h.find(rowId(1499)).exists()) << h.dump().toStdString();
  // No separator below the last row: its padding, then the section's spacing before the footer.
  EXPECT_NEAR(h.findText("End").frame().top() - h.find(rowId(1499)).frame().bottom(), 7 + 6, 0.01);
  EXPECT_FALSE(h.find(rowId(0)).exists());
  EXPECT_EQ(h.findText("Second").frame().top(), 10);
}

TEST(Lazy, GridColumns) {
  struct Case {
    const char *name;
    std::vector<GridItem> columns;
    std::vector<QRectF> cells;  // first cells, window coordinates
  };
  const std::vector<Case> cases = {
      {"two flexible columns share the width",
       {GridItem::flexible(10, infinity, 10), GridItem::flexible()},
       {{0, 0, 145, 20}, {155, 0, 145, 20}, {0, 28, 145, 20}}},
      {"a fixed column keeps its size",
       {GridItem::fixed(100, 0), GridItem::flexible()},
       {{0, 0, 100, 20}, {100, 0, 200, 20}}},
      {"adaptive columns fit as many as their minimum allows",
       {GridItem::adaptive(90)},
       {{0, 0, 94.666, 20}, {102.666, 0, 94.666, 20}, {205.333, 0, 94.666, 20}, {0, 28, 94.666, 20}}},
      {"a flexible maximum leaves the rest to the other column",
       {GridItem::flexible(10, 50, 0), GridItem::flexible()},
       {{0, 0, 50, 20}, {50, 0, 250, 20}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    auto cell = [](int i) { return Box::greedy().frame(std::nullopt, 20).accessibilityIdentifier(rowId(i)); };
    ui::testing::Harness h(LazyVGrid(c.columns, Views{ForEach::range(0, 7, cell)}).frame(300, 300, Alignment::top()),
                           {300, 300});
    for (size_t i = 0; i < c.cells.size(); ++i) {
      const QRectF f = h.find(rowId(int(i))).frame();
      EXPECT_NEAR(f.x(), c.cells[i].x(), 0.01) << i << "\n" << h.dump().toStdString();
      EXPECT_NEAR(f.y(), c.cells[i].y(), 0.01) << i;
      EXPECT_NEAR(f.width(), c.cells[i].width(), 0.01) << i;
      EXPECT_NEAR(f.height(), c.cells[i].height(), 0.01) << i;
    }
  }
}

TEST(Scroll, ABottomAnchoredViewAtItsEndStaysThereAsTheContentGrows) {
  State<int> count;
  struct Grows : Component<Grows> {
    State<int> *out;
    View body(Context &ctx) const {
      auto n = ctx.state(30);
      *out = n;
      return ScrollView(VStack(HorizontalAlignment::center(), 0.0,
                               Views{ForEach::range(0, *n, [](int i) { return Box(300, 20).accessibilityIdentifier(rowId(i)); })}))
          .defaultScrollAnchor(UnitPoint::bottom());
    }
  };
  ui::testing::Harness h(Grows{{}, &count}, {300, 200});
  EXPECT_NEAR(h.find(rowId(29)).frame().bottom(), 200, 0.5);
  count = 40;
  h.update();
  EXPECT_NEAR(h.find(rowId(39)).frame().bottom(), 200, 0.5) << "still at the end";
  // Scrolled away from the end: growth leaves the reader where they are.
  h.scroll({150, 100}, {0, 200}, true);
  h.update();
  const double before = h.find(rowId(20)).frame().top();
  count = 50;
  h.update();
  EXPECT_NEAR(h.find(rowId(20)).frame().top(), before, 0.5);
}

// A thread on a page under a pushed one gets an entry (a proposal sent from the
// page above) and asks for its end: what it asks for holds until its page shows
// again and lays out, and does not land on the frames of a page not laid out.
TEST(Scroll, AScrollAskedForUnderAPushedPageLandsWhenThePageShowsAgain) {
  State<int> count;
  State<bool> pushed;
  struct Thread : Component<Thread> {
    State<int> *out;
    State<bool> *shown;
    View body(Context &ctx) const {
      auto n = ctx.state(30);
      auto above = ctx.state(false);
      *out = n;
      *shown = above;
      const qint64 rows = *n;
      return NavigationStack(
          ScrollViewReader([rows](const ScrollViewProxy &proxy) -> View {
            const AnyHashable end(QStringLiteral("end"));
            return ScrollView(VStack(HorizontalAlignment::center(), 0.0,
                                     Views{ForEach::range(0, int(rows), [](int i) { return Box(300, 20).accessibilityIdentifier(rowId(i)); }),
                                           Box(300, 1).id(end)}))
                .defaultScrollAnchor(UnitPoint::bottom())
                .onChange(rows, [proxy, end](const qint64 &, const qint64 &) { proxy.scrollTo(end, UnitPoint::bottom()); });
          }).navigationDestination(above.binding(), [] { return View(Text("Above")); }));
    }
  };
  ui::testing::Harness h(Thread{{}, &count, &pushed}, {300, 300});
  h.advance(1);
  ASSERT_TRUE(h.find(rowId(29)).exists());
  const double end = h.find(rowId(29)).frame().bottom();
  pushed = true;
  h.advance(1);
  ASSERT_TRUE(h.findText("Above").exists());
  count = 31;
  h.advance(1);
  pushed = false;
  h.advance(1);
  ASSERT_TRUE(h.find(rowId(30)).exists()) << "the page came back at its start, not its end:\n" << h.dump().toStdString();
  EXPECT_NEAR(h.find(rowId(30)).frame().bottom(), end, 1.5);
}

// A few lazy rows, one far taller than the first that the others were
// estimated by: a view anchored at its end opens there and the wheel moves
// it. The end once fell to zero when the first layout's offset lay past every
// row of the next, and the content, measured as empty, never scrolled.
TEST(Scroll, ATallLazyRowLeavesTheEndInReachOfABottomAnchoredView) {
  const std::vector<std::vector<double>> cases = {
      {59, 2000, 40}, {59, 4359, 3419, 40}, {400, 4359, 40}, {59, 1500, 1500, 40}, {59, 59, 59, 59}};
  for (const auto &heights : cases) {
    SCOPED_TRACE(::testing::PrintToString(heights));
    Views rows;
    for (size_t i = 0; i < heights.size(); ++i)
      rows.push_back(Box(300, heights[i]).accessibilityIdentifier(rowId(int(i))));
    ui::testing::Harness h(
        ScrollView(VStack(HorizontalAlignment::leading(), 10.0,
                          {LazyVStack(HorizontalAlignment::leading(), 10.0, std::move(rows)), Box(300, 8)}))
            .defaultScrollAnchor(UnitPoint::bottom()),
        {300, 600});
    h.advance(0.5);
    const QString last = rowId(int(heights.size()) - 1);
    ASSERT_TRUE(h.find(last).exists()) << "opened away from its end";
    double total = 0;
    for (double height : heights) total += height + 10;
    if (total + 8 <= 600) continue;  // all in sight, from the top
    EXPECT_NEAR(h.find(last).frame().bottom(), 600 - 18, 0.5);
    h.scroll({150, 300}, {0, 240});
    h.advance(0.3);
    EXPECT_TRUE(!h.find(last).exists() || h.find(last).frame().bottom() > 600 - 18 + 200)
        << "the wheel did not move it";
    for (int i = 0; i < 10; ++i) {
      h.scroll({150, 300}, {0, -240});
      h.advance(0.05);
    }
    ASSERT_TRUE(h.find(last).exists()) << "the wheel did not bring the end back";
    EXPECT_NEAR(h.find(last).frame().bottom(), 600 - 18, 0.5);
  }
}

TEST(Scroll, ContentMarginsInsetTheContent) {
  int appeared = 0;
  ui::testing::Harness h(longList(&appeared).contentMargins(Edges::of(Edge::top), 20), {300, 300});
  EXPECT_EQ(h.find(rowId(0)).frame().y(), 20);
}

TEST(Scroll, DisabledScrollViewIgnoresTheWheel) {
  int appeared = 0;
  ui::testing::Harness h(longList(&appeared).scrollDisabled(), {300, 300});
  h.scroll({150, 150}, {0, -200});
  EXPECT_EQ(h.find(rowId(0)).frame().y(), 0);
}

struct Pager : Component<Pager> {
  std::optional<int> *shown;
  View body(Context &ctx) const {
    auto day = ctx.state<std::optional<int>>(std::nullopt);
    *shown = *day;
    auto page = [](int i) { return Box::greedy().containerRelativeFrame(horizontalAxis).id(i).accessibilityIdentifier(rowId(i)); };
    return ScrollView(horizontalAxis, false,
                      LazyHStack(VerticalAlignment::center(), 0.0, Views{ForEach::range(0, 5, page)}).scrollTargetLayout())
        .scrollTargetBehavior(ScrollTargetBehavior::paging)
        .scrollPosition(day.binding());
  }
};

TEST(Scroll, PagingSnapsToWholePagesAndReportsThePageInView) {
  std::optional<int> shown;
  ui::testing::Harness h(Pager{{}, &shown}, {300, 200});
  EXPECT_EQ(h.find(rowId(0)).frame(), QRectF(0, 0, 300, 200));
  h.scroll({150, 100}, {-200, 0});  // two thirds of a page
  h.advance(1.0);
  EXPECT_EQ(h.find(rowId(1)).frame().x(), 0) << h.dump().toStdString();
  ASSERT_TRUE(shown.has_value());
  EXPECT_EQ(*shown, 1);
  h.scroll({150, 100}, {100, 0});  // a third back: stays on page 1
  h.advance(1.0);
  EXPECT_EQ(h.find(rowId(1)).frame().x(), 0);
}


// A chat pager: pages one column wide (the width less 72), 72 apart, with 36
// points of content margin on each side, so the page in view sits between
// the margins and its neighbours lie just outside.
struct MarginPager : Component<MarginPager> {
  std::optional<int> *shown;
  std::optional<int> jumpTo;
  View body(Context &ctx) const {
    auto page = ctx.state<std::optional<int>>(std::nullopt);
    if (jumpTo && !page->has_value()) page.set(jumpTo);
    *shown = *page;
    auto one = [](int i) { return Box(228, 100).id(i).accessibilityIdentifier(rowId(i)); };
    return ScrollView(horizontalAxis, false,
                      HStack(VerticalAlignment::top(), 72.0, Views{ForEach::range(0, 5, one)}).scrollTargetLayout())
        .scrollTargetBehavior(ScrollTargetBehavior::viewAligned)
        .scrollPosition(page.binding())
        .contentMargins(Edges::horizontal(), 36);
  }
};

TEST(Scroll, ViewAlignedPagesSettleBetweenTheContentMargins) {
  std::optional<int> shown;
  ui::testing::Harness h(MarginPager{{}, &shown, std::nullopt}, {300, 100});
  EXPECT_EQ(h.find(rowId(0)).frame().x(), 36);
  h.scroll({150, 50}, {-200, 0});  // two thirds of the way to the next page
  h.advance(1.0);
  EXPECT_EQ(h.find(rowId(1)).frame().x(), 36) << h.dump().toStdString();
  ASSERT_TRUE(shown.has_value());
  EXPECT_EQ(*shown, 1);
  h.scroll({150, 50}, {90, 0});  // under half a page back: stays
  h.advance(1.0);
  EXPECT_EQ(h.find(rowId(1)).frame().x(), 36);
  EXPECT_EQ(*shown, 1);
  h.scroll({150, 50}, {-200, 0}, true);  // a touchpad swipe ending in one event
  h.advance(1.0);
  EXPECT_EQ(h.find(rowId(2)).frame().x(), 36);
  EXPECT_EQ(*shown, 2) << "the page settled on is reported";
  h.scroll({150, 50}, {-2000, 0});  // past the end: the last page, not beyond
  h.advance(1.0);
  EXPECT_EQ(h.find(rowId(4)).frame().x(), 36);
  EXPECT_EQ(*shown, 4);
}

TEST(Scroll, APositionSetFromOutsideShowsThatPageBetweenTheMargins) {
  std::optional<int> shown;
  ui::testing::Harness h(MarginPager{{}, &shown, 3}, {300, 100});
  h.advance(1.0);
  EXPECT_EQ(h.find(rowId(3)).frame().x(), 36) << h.dump().toStdString();
  EXPECT_EQ(shown, 3);
}

}  // namespace
