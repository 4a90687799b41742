// Kept subtrees: a view that says its inputs are unchanged keeps what it built
// last pass, and is built and drawn again as soon as anything it depends on
// changes (its inputs, the environment, state under it, what it observed, the window).
#include <gtest/gtest.h>

#include "TestViews.h"
#include "platform/ui/Button.h"
#include "platform/ui/Color.h"
#include "platform/ui/ForEach.h"
#include "platform/ui/Lazy.h"
#include "platform/ui/Refreshable.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Testing.h"

#include <QCoroTask>
#include <QImage>

#include <map>

using namespace ui;  // NOLINT: test file
using uitest::Box;

namespace kept_test {

struct ShadeKey {
  using Value = int;
  static Value defaultValue() { return 0; }
};

struct Store : ObservableObject {
  Published<int> extra{this, 0};
};

// What the driver changes, and the handles the kept view hands out.
struct Knobs {
  int builds = 0;
  State<int> input, shade, unrelated, own, inner;
  Store store;
  bool readsStore = false;
};

// A grandchild with state of its own, inside the kept subtree.
struct Inner : Component<Inner> {
  Knobs *knobs;
  View body(Context &ctx) const {
    auto s = ctx.state(0);
    knobs->inner = s;
    return Box(10, 10 + *s).accessibilityIdentifier(QStringLiteral("inner"));
  }
};

struct Kept : Component<Kept> {
  Knobs *knobs;
  int input = 0;
  bool sameInputs(const Kept &last) const { return input == last.input && knobs == last.knobs; }
  View body(Context &ctx) const {
    ++knobs->builds;
    auto own = ctx.state(0);
    knobs->own = own;
    const int shade = ctx.environment<ShadeKey>();
    const int extra = knobs->readsStore ? knobs->store.extra.get() : 0;
    // The colour shows the input, the shade and the store; the width the own state.
    const Color fill(std::min(1.0, 40 * input / 255.0), std::min(1.0, 40 * shade / 255.0), std::min(1.0, 40 * extra / 255.0));
    return HStack(VerticalAlignment::top(), 0.0,
                  {View(fill).frame(40.0 + *own, 40.0).accessibilityIdentifier(QStringLiteral("kept")),
                   Inner{{}, knobs}});
  }
};

// Rebuilt on every pass (it reads all its state), so the kept view is met again each time.
struct Driver : Component<Driver> {
  Knobs *knobs;
  // Wraps the kept view in press styles made from the shade instead of the shade's environment value.
  View (*wrap)(View kept, int shade) = [](View kept, int shade) { return kept.environment<ShadeKey>(shade); };
  View body(Context &ctx) const {
    knobs->input = ctx.state(0);
    knobs->shade = ctx.state(0);
    knobs->unrelated = ctx.state(0);
    return VStack(HorizontalAlignment::leading(), 0.0,
                  {Box(10, 10 + *knobs->unrelated), wrap(Kept{{}, knobs, *knobs->input}, *knobs->shade)})
        .frame(300.0, 300.0, Alignment::topLeading());
  }
};

QColor keptPixel(ui::testing::Harness &h) {
  const QRectF f = h.find("kept").frame();
  return h.render(1.0).pixelColor(int(f.center().x()), int(f.center().y()));
}

TEST(KeptSubtree, AnUnchangedViewIsKeptAndLaidOutWhereItsParentPutsIt) {
  Knobs k;
  ui::testing::Harness h(Driver{{}, &k}, {300, 300});
  const int builds = k.builds;
  const auto kept = h.host().keptSubtreeCount();
  k.unrelated = 8;  // the parent rebuilds, the view's inputs stay
  h.update();
  EXPECT_EQ(k.builds, builds);
  EXPECT_EQ(h.host().keptSubtreeCount(), kept + 1);
  // Kept, yet moved down by its new sibling's height, with its children.
  EXPECT_DOUBLE_EQ(h.find("kept").frame().top(), 18);
  EXPECT_DOUBLE_EQ(h.find("inner").frame().top(), 18);
  EXPECT_EQ(keptPixel(h), QColor(0, 0, 0));
  // Its own state still works after being kept.
  k.own = 5;
  h.update();
  EXPECT_DOUBLE_EQ(h.find("kept").frame().width(), 45);
}

// Every input a kept subtree depends on, changed alone: each must rebuild the
// view and show the change on the next frame.
TEST(KeptSubtree, AChangeOfAnythingItDependsOnRebuildsAndRedrawsIt) {
  struct Case {
    const char *name;
    std::function<void(Knobs &)> change;
    std::function<void(ui::testing::Harness &)> check;
  };
  const std::vector<Case> cases = {
      {"input", [](Knobs &k) { k.input = 3; },
       [](ui::testing::Harness &h) { EXPECT_EQ(keptPixel(h), QColor(120, 0, 0)); }},
      {"environment", [](Knobs &k) { k.shade = 2; },
       [](ui::testing::Harness &h) { EXPECT_EQ(keptPixel(h), QColor(0, 80, 0)); }},
      {"own state", [](Knobs &k) { k.own = 6; },
       [](ui::testing::Harness &h) { EXPECT_DOUBLE_EQ(h.find("kept").frame().width(), 46); }},
      {"state of a view inside it", [](Knobs &k) { k.inner = 7; },
       [](ui::testing::Harness &h) { EXPECT_DOUBLE_EQ(h.find("inner").frame().height(), 17); }},
      {"an observable it read", [](Knobs &k) { k.store.extra = 4; },
       [](ui::testing::Harness &h) { EXPECT_EQ(keptPixel(h), QColor(0, 0, 160)); }},
      {"the window's size", [](Knobs &) {},
       [](ui::testing::Harness &h) { EXPECT_EQ(keptPixel(h), QColor(0, 0, 0)); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Knobs k;
    k.readsStore = true;
    ui::testing::Harness h(Driver{{}, &k}, {300, 300});
    k.unrelated = 1;  // a pass that keeps it, so the change below meets a kept subtree
    h.update();
    ASSERT_EQ(h.host().keptSubtreeCount(), 1u);
    ASSERT_EQ(keptPixel(h), QColor(0, 0, 0));
    const int builds = k.builds;
    c.change(k);
    if (std::string(c.name) == "the window's size") h.resize({320, 300});
    h.update();
    EXPECT_EQ(k.builds, builds + 1);
    c.check(h);
    // Once built anew it is kept again while nothing changes.
    k.unrelated = 2;
    h.update();
    EXPECT_EQ(k.builds, builds + 1);
    c.check(h);
  }
}

TEST(KeptSubtree, AnObservableItNeverReadDoesNotRebuildIt) {
  Knobs k;  // the view does not read the store
  ui::testing::Harness h(Driver{{}, &k}, {300, 300});
  const int builds = k.builds;
  k.store.extra = 4;
  k.unrelated = 3;
  h.update();
  EXPECT_EQ(k.builds, builds);
}

// A style set above the kept view: an equal style made anew each pass leaves
// the environment under it the same; a different one rebuilds the view.
struct TintStyle final : PrimitiveButtonStyle {
  explicit TintStyle(int tint) : tint(tint) {}
  int tint;
  View makeBody(const PrimitiveButtonStyleConfiguration &c) const override { return c.label; }
  bool operator==(const TintStyle &other) const { return tint == other.tint; }
};

TEST(KeptSubtree, UnderAStyleMadeAnewEachPassItIsKeptUntilTheStyleDiffers) {
  Knobs k;
  // Two styles of one type a pass, as a root and a page below it set.
  ui::testing::Harness h(Driver{{}, &k, [](View kept, int shade) {
                           return kept.buttonStyle(TintStyle(shade)).buttonStyle(TintStyle(-1));
                         }},
                         {300, 300});
  int builds = k.builds;
  k.unrelated = 8;  // the style is made again, equal to the last
  h.update();
  EXPECT_EQ(k.builds, builds) << "an equal style rebuilt the view under it";
  k.shade = 2;
  h.update();
  EXPECT_EQ(k.builds, ++builds) << "a different style left the view kept";
  k.unrelated = 9;
  h.update();
  EXPECT_EQ(k.builds, builds);
}

// Rows of a lazy list, built while laying out: one whose element and
// surroundings are as last pass keeps what it built; one whose element, state,
// environment or observed values changed is built again.
struct RowData {
  int id = 0;
  int value = 0;
  bool operator==(const RowData &) const = default;
};

struct ListKnobs {
  std::map<int, int> builds;  // body runs by row id
  State<std::vector<RowData>> rows;
  State<int> shade, unrelated;
  State<int> own, inner;  // row 1's state, and that of a view inside it
  Store readByRow, readByContent;
};

struct RowInner : Component<RowInner> {
  State<int> *slot;
  View body(Context &ctx) const {
    auto s = ctx.state(0);
    if (slot) *slot = s;
    return Box(10, 25 + *s);
  }
};

struct ListRow : Component<ListRow> {
  ListKnobs *knobs;
  RowData data;
  int fromContent = 0;
  View body(Context &ctx) const {
    ++knobs->builds[data.id];
    auto own = ctx.state(0);
    if (data.id == 1) knobs->own = own;
    const int shade = ctx.environment<ShadeKey>();
    const int observed = data.id == 1 ? knobs->readByRow.extra.get() : 0;
    // Red shows the element, green the environment, blue what it and its content function observed.
    const Color fill(std::min(1.0, 40 * data.value / 255.0), std::min(1.0, 40 * shade / 255.0),
                     std::min(1.0, 40 * (observed + fromContent) / 255.0));
    return HStack(VerticalAlignment::top(), 0.0,
                  {View(fill).frame(40.0 + *own, 30.0).accessibilityIdentifier(QStringLiteral("row%1").arg(data.id)),
                   RowInner{{}, data.id == 1 ? &knobs->inner : nullptr}});
  }
};

// Rebuilt on every pass, so the list and its ForEach are new values each time.
struct ListDriver : Component<ListDriver> {
  ListKnobs *knobs;
  View body(Context &ctx) const {
    knobs->rows = ctx.state(std::vector<RowData>{{1, 0}, {2, 0}, {3, 0}});
    knobs->shade = ctx.state(0);
    knobs->unrelated = ctx.state(0);
    ListKnobs *k = knobs;
    return VStack(HorizontalAlignment::leading(), 0.0,
                  {Box(10, 10 + *knobs->unrelated),
                   ScrollView(LazyVStack(HorizontalAlignment::leading(), 0.0,
                                         {ForEach(*knobs->rows, [](const RowData &r) { return r.id; },
                                                  [k](const RowData &r) {
                                                    const int read = r.id == 1 ? k->readByContent.extra.get() : 0;
                                                    return ListRow{{}, k, r, read};
                                                  })}))
                       .environment<ShadeKey>(*knobs->shade)})
        .frame(300.0, 300.0, Alignment::topLeading());
  }
};

QColor rowPixel(ui::testing::Harness &h, int id) {
  const QRectF f = h.find(QStringLiteral("row%1").arg(id)).frame();
  return h.render(1.0).pixelColor(int(f.left()) + 5, int(f.center().y()));
}

TEST(KeptSubtree, AnUnchangedLazyRowIsKeptAndPlacedWhereItsListPutsIt) {
  ListKnobs k;
  ui::testing::Harness h(ListDriver{{}, &k}, {300, 300});
  // Each row is built once in a pass, however often the list is measured.
  EXPECT_EQ(k.builds, (std::map<int, int>{{1, 1}, {2, 1}, {3, 1}}));
  const auto kept = h.host().keptSubtreeCount();
  k.unrelated = 8;  // the screen rebuilds; the elements stay equal
  h.update();
  EXPECT_EQ(k.builds, (std::map<int, int>{{1, 1}, {2, 1}, {3, 1}}));
  EXPECT_EQ(h.host().keptSubtreeCount(), kept + 3);
  EXPECT_DOUBLE_EQ(h.find("row1").frame().top(), 18);
  EXPECT_DOUBLE_EQ(h.find("row3").frame().top(), 78);
  // An element put before them: they keep what they built and move down under it.
  k.rows.mutate([](std::vector<RowData> &rows) { rows.insert(rows.begin(), RowData{4, 0}); });
  h.update();
  EXPECT_EQ(k.builds, (std::map<int, int>{{1, 1}, {2, 1}, {3, 1}, {4, 1}}));
  EXPECT_DOUBLE_EQ(h.find("row4").frame().top(), 18);
  EXPECT_DOUBLE_EQ(h.find("row1").frame().top(), 48);
  EXPECT_EQ(rowPixel(h, 1), QColor(0, 0, 0));
  // A kept row's own state still works.
  k.own = 5;
  h.update();
  EXPECT_DOUBLE_EQ(h.find("row1").frame().width(), 45);
}

TEST(KeptSubtree, AChangeALazyRowDependsOnRebuildsAndRedrawsIt) {
  struct Case {
    const char *name;
    std::function<void(ListKnobs &, ui::testing::Harness &)> change;
    std::map<int, int> builds;  // after the change
    std::function<void(ui::testing::Harness &)> check;
  };
  const std::vector<Case> cases = {
      {"its element", [](ListKnobs &k, auto &) { k.rows.mutate([](auto &rows) { rows[0].value = 3; }); },
       {{1, 2}, {2, 1}, {3, 1}}, [](auto &h) { EXPECT_EQ(rowPixel(h, 1), QColor(120, 0, 0)); }},
      {"its own state", [](ListKnobs &k, auto &) { k.own = 6; }, {{1, 2}, {2, 1}, {3, 1}},
       [](auto &h) { EXPECT_DOUBLE_EQ(h.find("row1").frame().width(), 46); }},
      {"state of a view inside it", [](ListKnobs &k, auto &) { k.inner = 7; }, {{1, 2}, {2, 1}, {3, 1}},
       [](auto &h) { EXPECT_DOUBLE_EQ(h.find("row2").frame().top() - h.find("row1").frame().top(), 32); }},
      {"the environment", [](ListKnobs &k, auto &) { k.shade = 2; }, {{1, 2}, {2, 2}, {3, 2}},
       [](auto &h) { EXPECT_EQ(rowPixel(h, 3), QColor(0, 80, 0)); }},
      {"an observable it read", [](ListKnobs &k, auto &) { k.readByRow.extra = 4; }, {{1, 2}, {2, 1}, {3, 1}},
       [](auto &h) { EXPECT_EQ(rowPixel(h, 1), QColor(0, 0, 160)); }},
      {"an observable its content function read", [](ListKnobs &k, auto &) { k.readByContent.extra = 2; },
       {{1, 2}, {2, 1}, {3, 1}}, [](auto &h) { EXPECT_EQ(rowPixel(h, 1), QColor(0, 0, 80)); }},
      {"the window's size", [](ListKnobs &, auto &h) { h.resize({320, 300}); }, {{1, 2}, {2, 2}, {3, 2}},
       [](auto &h) { EXPECT_EQ(rowPixel(h, 2), QColor(0, 0, 0)); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ListKnobs k;
    ui::testing::Harness h(ListDriver{{}, &k}, {300, 300});
    k.unrelated = 1;  // a pass that keeps the rows, so the change below meets kept ones
    h.update();
    ASSERT_EQ(k.builds, (std::map<int, int>{{1, 1}, {2, 1}, {3, 1}}));
    c.change(k, h);
    h.update();
    EXPECT_EQ(k.builds, c.builds);
    c.check(h);
    // Built anew, it is kept again while nothing changes.
    k.unrelated = 2;
    h.update();
    EXPECT_EQ(k.builds, c.builds);
    c.check(h);
  }
}

// A refresh button kept between passes under a coroutine refresh whose
// argument the page changes.
QCoro::Task<> recordRefresh(platform::CancellationToken, std::vector<int> *started, int page) {
  started->push_back(page);
  co_return;
}

struct KeptReload : Component<KeptReload> {
  int *builds;
  bool sameInputs(const KeptReload &) const { return true; }
  View body(Context &ctx) const {
    ++*builds;
    const RefreshAction refresh = ctx.environment<RefreshActionKey>();
    return Button(QStringLiteral("Reload"), [refresh] { refresh(); }).accessibilityIdentifier(QStringLiteral("reload"));
  }
};

struct RefreshingPage : Component<RefreshingPage> {
  int *builds;
  std::vector<int> *started;
  State<int> *page;
  bool plainAction = false;  // a function instead of a coroutine
  View body(Context &ctx) const {
    *page = ctx.state(1);
    View content = VStack({Box(10, 10 + **page), KeptReload{{}, builds}});
    if (plainAction) return content.refreshable([started = started, p = **page] { started->push_back(p); });
    return content.refreshable(&recordRefresh, started, **page);
  }
};

TEST(KeptSubtree, UnderARefreshItIsKeptAndRefreshesWithTheLatestArguments) {
  for (const bool plainAction : {false, true}) {
    SCOPED_TRACE(plainAction ? "a plain action" : "a coroutine");
    int builds = 0;
    std::vector<int> started;
    State<int> page;
    ui::testing::Harness h(RefreshingPage{{}, &builds, &started, &page, plainAction}, {300, 300});
    const int first = builds;
    page = 2;
    h.update();
    EXPECT_EQ(builds, first) << "the refresh in the environment differed from the last pass's";
    // The button the first pass built starts what the latest pass gave.
    h.tap(h.find(QStringLiteral("reload")));
    h.advance(0.1);
    EXPECT_EQ(started, std::vector<int>{2});
  }
}

}  // namespace kept_test
