// Grids, views chosen by what fits, disclosure groups and paged tab views:
// frames worked out by hand, and the input that drives each.
#include <gtest/gtest.h>

#include "TestViews.h"
#include "platform/ui/Containers.h"
#include "platform/ui/Gauge.h"
#include "platform/ui/Label.h"
#include "platform/ui/Lazy.h"
#include "platform/ui/List.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Testing.h"
#include "platform/ui/Text.h"

using namespace ui;  // NOLINT: test file
using uitest::Box;

namespace {

using uitest::tagged;
// Flexible in width from minW without an upper limit, fixed in height. The ideal width is the one
// that matters when a container has to size or compare children.
Box wide(double minW, double idealW, double h) { return Box({minW, h}, {idealW, h}, {infinity, h}); }

using Row = uitest::FrameRow;
using uitest::checkRows;

TEST(Containers, GridLayout) {
  // In the first row the first column is max(40, 60) = 60 wide, so the second starts at 60 + 10 =
  // 70; the first row is 30 tall, so the next starts at 30 + 4 = 34. The spanning rule is 40 + 10
  // + 50 = 100 wide. The growing column gets 300 - 50 - 10 = 240, and ideal widths of 400 and 200
  // shrink into 300 as 200 and 100.
  checkRows({
      {"columns are as wide as their widest cell, rows as tall as their tallest",
       Grid(Alignment::topLeading(), 10, 4,
            {GridRow({tagged(Box(40, 10), "a1"), tagged(Box(20, 30), "a2")}),
             GridRow({tagged(Box(60, 10), "b1"), tagged(Box(20, 10), "b2")})})
           .fixedSize(),
       {{"a1", {0, 0, 40, 10}}, {"a2", {70, 0, 20, 30}}, {"b1", {0, 34, 60, 10}}, {"b2", {70, 34, 20, 10}}}},
      {"cells centre in their column and row by default",
       Grid(Alignment::center(), 0, 0, {GridRow({tagged(Box(40, 20), "a"), tagged(Box(10, 10), "b")}),
                               GridRow({tagged(Box(20, 10), "c")})})
           .fixedSize(),
       {{"a", {0, 0, 40, 20}}, {"b", {40, 5, 10, 10}}, {"c", {10, 20, 20, 10}}}},
      {"a row's own alignment wins over the grid's",
       Grid(Alignment::topLeading(), 0, 0,
            {GridRow(VerticalAlignment::bottom(), {tagged(Box(10, 40), "tall"), tagged(Box(10, 10), "low")})})
           .fixedSize(),
       {{"tall", {0, 0, 10, 40}}, {"low", {10, 30, 10, 10}}}},
      {"a view that is not a row spans every column",
       Grid(Alignment::topLeading(), 10, 0,
            {GridRow({Box(40, 10), Box(50, 10)}), tagged(Box::greedy().frame(std::nullopt, 2), "rule"),
             GridRow({Box(40, 10)})})
           .fixedSize(false, true),
       {{"rule", {0, 10, 100, 2}}}},
      {"flexible columns share the width the fixed ones leave",
       Grid(Alignment::topLeading(), 10, 0, {GridRow({tagged(Box(50, 10), "fixed"), tagged(wide(0, 20, 10), "grows")})}),
       {{"fixed", {0, 0, 50, 10}}, {"grows", {60, 0, 240, 10}}}},
      {"a narrow offer shrinks columns in proportion",
       Grid(Alignment::topLeading(), 0, 0, {GridRow({tagged(wide(0, 400, 10), "x"), tagged(wide(0, 200, 10), "y")})}),
       {{"x", {0, 0, 200, 10}}, {"y", {200, 0, 100, 10}}}},
  });
}

// A child is judged by its ideal size. In the third row b could shrink to 120, but its ideal of
// 350 does not fit; it is shown for being last and only then squeezed to 120. In the fourth the
// height of 500 is ignored, so tall is chosen and runs out of its 50 point frame.
TEST(Containers, ViewThatFitsChoosesTheFirstThatFits) {
  checkRows({
      {"the first child fits",
       ViewThatFits({tagged(Box(200, 10), "long"), tagged(Box(50, 10), "short")}).frame(250, std::nullopt, Alignment::topLeading()),
       {{"long", {0, 0, 200, 10}}},
       {"short"}},
      {"too wide: the next one",
       ViewThatFits({tagged(Box(200, 10), "long"), tagged(Box(50, 10), "short")}).frame(120, std::nullopt, Alignment::topLeading()),
       {{"short", {0, 0, 50, 10}}},
       {"long"}},
      {"nothing fits: the last one",
       ViewThatFits({tagged(Box(400, 10), "a"), tagged(Box({0, 10}, {350, 10}, {350, 10}), "b")}).frame(120, std::nullopt, Alignment::topLeading()),
       {{"b", {0, 0, 120, 10}}},
       {"a"}},
      {"only the constrained axis counts",
       ViewThatFits(horizontalAxis, {tagged(Box(100, 500), "tall"), tagged(Box(10, 10), "small")})
           .frame(120, 50, Alignment::topLeading()),
       {{"tall", {0, 0, 100, 500}}},
       {"small"}},
  });
}

TEST(Containers, ViewThatFitsHitsOnlyTheChosenChild) {
  int taps = 0;
  // The first child is 400 wide in a window of 200, so the second is shown. The weights tell the
  // outcomes apart: 1 is the shown child alone, 100 the other one, 101 both.
  ui::testing::Harness h(ViewThatFits({Box(400, 40).onTapGesture([&] { taps += 100; }), Box(100, 40).onTapGesture([&] { ++taps; })}),
                         {200, 40});
  h.tap(QPointF(100, 20));
  EXPECT_EQ(taps, 1);
}

TEST(Containers, DisclosureGroupOpensByTapKeyAndBinding) {
  bool external = false;
  // Builds the screen afresh from the current value of external. The first group keeps its own
  // open state, while the second reads and writes external through its binding.
  auto screen = [&] {
    return VStack(HorizontalAlignment::leading(), 4.0,
                  {tagged(DisclosureGroup(QStringLiteral("Details"), {tagged(Text("Inside"), "inside")}), "own"),
                   tagged(DisclosureGroup(QStringLiteral("Bound"), Binding<bool>([&] { return external; }, [&](bool v) { external = v; }),
                                          {tagged(Text("More"), "more")}),
                          "bound")});
  };
  ui::testing::Harness h(screen(), {300, 200});
  // The header is the button that reads as the title.
  auto headerOf = [&h](const char *title) {
    const auto found = h.findAll([title](const ui::testing::Element &e) {
      return e.label() == QString::fromLatin1(title) && e.hasTrait(AccessibilityTrait::button);
    });
    // Returns an empty element when nothing matches, so a caller can test exists() instead of
    // running into an empty list.
    return found.empty() ? ui::testing::Element() : found.front();
  };
  EXPECT_FALSE(h.find("inside").exists());
  auto header = headerOf("Details");
  ASSERT_TRUE(header.exists()) << h.dump().toStdString();
  EXPECT_EQ(header.value(), "collapsed");
  h.tap(header);
  h.advance(0.3);
  EXPECT_TRUE(h.find("inside").exists());
  // Looked up again rather than read from the element found before the tap.
  EXPECT_EQ(headerOf("Details").value(), "expanded");
  // The keyboard: Space on the focused header folds it again.
  h.key(Qt::Key_Space);
  h.advance(0.3);
  EXPECT_FALSE(h.find("inside").exists());
  // A bound group follows and writes its binding.
  EXPECT_TRUE(headerOf("Bound").performAction("Expand"));
  EXPECT_TRUE(external);
  // external is a plain bool and no component state, so writing it starts no pass. A new root
  // makes the group read it again.
  h.setRoot(screen());
  EXPECT_TRUE(h.find("more").exists());
  external = false;
  h.setRoot(screen());
  EXPECT_FALSE(h.find("more").exists());
}

struct PagedScreen : Component<PagedScreen> {
  int *selected;
  View body(Context &ctx) const {
    // The selection holds a page's tag, not its index. The tags are 0, 10 and 20, so code that
    // mixed up the two would give the wrong numbers in the steps.
    auto sel = ctx.state(0);
    *selected = *sel;
    Views pages;
    for (int i = 0; i < 3; ++i)
      pages.push_back(tagged(Text(QStringLiteral("Page %1").arg(i)).frameMax().tag(i * 10), "page"));
    return TabView(sel.binding(), pages).accessibilityIdentifier("pager");
  }
};

TEST(Containers, TabViewPagesByDragKeysAndDots) {
  int selected = 0;
  ui::testing::Harness h(PagedScreen{{}, &selected}, {200, 150});
  // The three pages share one identifier, so the frame tells which is showing. The result is an
  // empty string while no page lies at the left edge, for instance in the middle of a slide.
  auto inView = [&] {
    // The page whose frame starts at the window's left edge.
    for (auto &e : h.findAllIdentified("page"))
      if (std::abs(e.frame().x()) < 0.5) return e.text();
    return QString();
  };
  EXPECT_EQ(inView(), "Page 0");
  struct Step {
    const char *name;
    std::function<void()> act;
    int expected;
  };
  // The steps build on each other and can't be reordered: the tags run 10, 10, 20, 20, 10, 0. The
  // second and fourth check that the selection stays as it was.
  const std::vector<Step> steps = {
      {"a drag to the left shows the next page", [&] { h.drag({170, 60}, {40, 60}); }, 10},
      {"a short drag springs back", [&] { h.drag({100, 60}, {90, 60}, 8, 1.0); }, 10},
      {"the right arrow key", [&] { h.key(Qt::Key_Right); }, 20},
      {"no page past the last", [&] { h.key(Qt::Key_Right); }, 20},
      {"a drag to the right goes back", [&] { h.drag({40, 60}, {170, 60}); }, 10},
      {"a tap on the first page dot", [&] {
         // The label counts from one, so it is found only because the step before left the middle
         // page, tag 10, selected.
         const QRectF dots = h.findLabel("Page 2 of 3").frame();
         h.tap(QPointF(dots.left() + 12.5, dots.center().y()));
       }, 0},
  };
  for (const auto &s : steps) {
    SCOPED_TRACE(s.name);
    s.act();
    // Lets the slide settle, as the page is recognised by a frame within half a point of the left
    // edge.
    h.advance(0.4);
    EXPECT_EQ(selected, s.expected);
    EXPECT_EQ(inView(), QStringLiteral("Page %1").arg(s.expected / 10)) << h.dump().toStdString();
  }
}

// A page that counts taps in its own state.
struct CountingPage : Component<CountingPage> {
  QString name;
  View body(Context &ctx) const {
    // The count belongs to this page's state, so a page that was torn down while hidden would
    // start again from 0. The accessibility value makes the count readable for the test.
    auto taps = ctx.state(0);
    return Box(100, 40)
        .accessibilityIdentifier(name)
        .accessibilityValue(QString::number(*taps))
        .onTapGesture([taps] { taps = *taps + 1; });
  }
};

// The tab bar chooses the page; hidden pages keep their state and take no taps.
TEST(Containers, TabBarChoosesThePageAndKeepsTheOthers) {
  struct Screen : Component<Screen> {
    State<QString> *seen;
    View body(Context &ctx) const {
      auto tab = ctx.state(QStringLiteral("inbox"));
      *seen = tab;
      return TabView(tab.binding(),
                     {View(CountingPage{{}, "inbox-page"}).tabItem(Text("Inbox")).tag(QStringLiteral("inbox")),
                      View(CountingPage{{}, "sent-page"}).tag(QStringLiteral("sent")).tabItem(Label("Sent", "paperplane"))},
                     TabViewStyle::tabBar)
          .frame(300, 200);
    }
  };
  State<QString> seen;
  ui::testing::Harness h(Screen{{}, &seen}, {300, 200});
  // Asks for visibility and not for existence, because a hidden page remains in the tree.
  auto shown = [&](const char *id) { return !h.find(QString::fromLatin1(id)).isHidden(); };
  ASSERT_TRUE(h.findText("Inbox").exists()) << h.dump().toStdString();
  EXPECT_TRUE(shown("inbox-page"));
  EXPECT_FALSE(shown("sent-page"));
  // The tabs straddle the box's top edge, centred.
  EXPECT_NEAR(h.findText("Inbox").frame().center().y(), 13, 1);
  // The hidden page lies above the shown one and takes no tap.
  h.tap(h.find("inbox-page"));
  EXPECT_EQ(h.find("inbox-page").value(), "1");
  EXPECT_EQ(h.find("sent-page").value(), "0");

  struct Step {
    const char *name;
    std::function<void()> act;
    const char *tab;
  };
  // The two pages set their tag and tab item in opposite orders, and both have to be found by
  // their tag. The steps run in sequence: the tap in the second needs the page chosen by the
  // first.
  const std::vector<Step> steps = {
      {"a tap on a tab (a tag set before the tab item)", [&] { h.tap(h.findText("Sent")); }, "sent"},
      {"the page shown takes taps", [&] { h.tap(h.find("sent-page")); }, "sent"},
      {"the binding chooses from outside", [&] { seen = QStringLiteral("inbox"); h.update(); }, "inbox"},
  };
  for (const auto &s : steps) {
    SCOPED_TRACE(s.name);
    s.act();
    // The handle reads the state itself, so it shows the choice whether it came from a tap or from
    // a write by the test.
    EXPECT_EQ(*seen, QString::fromLatin1(s.tab));
    EXPECT_EQ(shown("sent-page"), *seen == "sent");
    EXPECT_EQ(shown("inbox-page"), *seen == "inbox");
  }
  // The count comes from the second step and has outlived the third, which hid this page again.
  EXPECT_EQ(h.find("sent-page").value(), "1");
  EXPECT_EQ(h.find("inbox-page").value(), "1");  // its state lived on while hidden
}

TEST(Containers, PinnedSectionHeadersStickUntilTheirSectionEnds) {
  auto section = [](const char *name) {
    Views rows;
    for (int i = 0; i < 6; ++i) rows.push_back(Box(100, 40));  // each section taller than the window
    return Section(tagged(Text(QString::fromLatin1(name)).frameMaxWidth().background(Color::white()), name), rows);
  };
  auto screen = [&](bool pinned) {
    return ScrollView(LazyVStack(HorizontalAlignment::leading(), 0.0, pinned ? PinnedScrollableViews::headers() : PinnedScrollableViews::none(),
                                 {tagged(section("first"), "first-section"), tagged(section("second"), "second-section")}));
  };
  ui::testing::Harness h(screen(true), {200, 300});
  // Measured before any scrolling; the expected positions below are worked out from these frames,
  // so they do not depend on font sizes.
  const QRectF first = h.find("first-section").frame();
  const QRectF second = h.find("second-section").frame();
  const double header = h.find("first").frame().height();
  ASSERT_GT(first.height(), 3 * header);
  // The sections must touch, since the end of the first is also taken as the start of the second.
  ASSERT_NEAR(second.top(), first.bottom(), 0.01);
  struct Case {
    const char *name;
    double scrolled;
    double firstTop, secondTop;  // the header texts in the window (10 points of padding above each)
  };
  const double end = first.bottom();
  // In the third case the first section ends half a header below the window's top, so its text,
  // whose bottom edge meets that end, starts at header / 2 - header = -header / 2. In the fourth
  // that end is 30 points above the window, which puts the first text at -30 - header while the
  // second stays at its 10 points of padding.
  const std::vector<Case> cases = {
      {"at rest both sit in their sections", 0, 10, end + 10},
      {"the first sticks to the top", 60, 10, end + 10 - 60},
      {"the first's end pushes it up", end - header / 2, -header / 2, header / 2 + 10},
      {"the second takes over", end + 30, -header - 30, 10},
  };
  double at = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Scrolling takes a distance and not a position, so the step is the difference from the last
    // case: going from 0 to 60 passes -60, which moves the content up.
    h.scroll({100, 100}, {0, at - c.scrolled});
    at = c.scrolled;
    EXPECT_NEAR(h.find("first").frame().top(), c.firstTop, 0.6) << h.dump().toStdString();
    EXPECT_NEAR(h.find("second").frame().top(), c.secondTop, 0.6);
  }
  // Without pinning the header scrolls away with its section.
  ui::testing::Harness plain(screen(false), {200, 300});
  // The same 60 points that left the pinned header at 10 move this one to 10 - 60 = -50.
  plain.scroll({100, 100}, {0, -60});
  EXPECT_NEAR(plain.find("first").frame().top(), 10 - 60, 0.6);
}

TEST(Gauge, FractionAndValueTable) {
  struct Case {
    double value, lo, hi, fraction;
    const char *shown;
  };
  // The fraction is (value - lo) / (hi - lo), held between 0 and 1: 15 in 10 to 20 gives 0.5,
  // while -3 and 30 in 0 to 10 give 0 and 1. An empty range such as 4 to 4, and a value that is
  // not a number, count as 0 instead of passing on a division by zero or a NaN.
  const std::vector<Case> cases = {
      {5, 0, 10, 0.5, "50%"},   {-3, 0, 10, 0, "0%"},  {30, 0, 10, 1, "100%"},
      {15, 10, 20, 0.5, "50%"}, {4, 4, 4, 0, "0%"},    {std::nan(""), 0, 1, 0, "0%"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.value);
    const Gauge g(c.value, c.lo, c.hi, Text("Load"));
    EXPECT_DOUBLE_EQ(g.fraction(), c.fraction);
    // The spoken value must not depend on how the gauge is drawn, so the same text is expected
    // from the three styles.
    for (GaugeStyle style : {GaugeStyle::linearCapacity, GaugeStyle::accessoryCircularCapacity, GaugeStyle::accessoryCircular}) {
      ui::testing::Harness h(g.gaugeStyle(style).accessibilityIdentifier("gauge"), {200, 100});
      EXPECT_EQ(h.find("gauge").value(), c.shown);
    }
  }
}

}  // namespace
