// The view contract and host: state by identity, observation, environment,
// preferences and lifecycle actions.
#include <gtest/gtest.h>

#include "TestViews.h"
#include "platform/core/Async.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Text.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Task.h"
#include "platform/ui/Testing.h"

#include <QCoroTask>

using namespace ui;  // NOLINT: test file
using uitest::Box;

namespace {

struct CounterView : Component<CounterView> {
  std::function<void(State<int>)> expose;
  View body(Context &ctx) const {
    auto count = ctx.state(0);
    if (expose) expose(count);
    return Box(10 + *count, 10).accessibilityIdentifier(QStringLiteral("counter"));
  }
};

TEST(HostState, StateSurvivesRebuildsAndTriggersOnePassPerWrite) {
  State<int> handle;
  ui::testing::Harness h(CounterView{{}, [&](State<int> s) { handle = s; }});
  const auto passes = h.host().passCount();
  handle = 3;
  handle = 4;  // two writes before the frame: one pass
  EXPECT_TRUE(h.host().needsUpdate());
  h.update();
  EXPECT_EQ(h.host().passCount(), passes + 1);
  EXPECT_EQ(*handle, 4);
  EXPECT_DOUBLE_EQ(h.find("counter").frame().width(), 14);
  // Writing the same value schedules nothing.
  handle = 4;
  EXPECT_FALSE(h.host().needsUpdate());
}

struct IdentitySwitch : Component<IdentitySwitch> {
  State<int> *key;
  std::function<void(State<int>)> expose;
  View body(Context &ctx) const {
    auto k = ctx.state(0);
    *key = k;
    return VStack({CounterView{{}, expose}.id(*k)});
  }
};

TEST(HostState, StateResetsWhenIdentityChanges) {
  State<int> key, counter;
  ui::testing::Harness h(IdentitySwitch{{}, &key, [&](State<int> s) { counter = s; }});
  counter = 5;
  h.update();
  EXPECT_EQ(*counter, 5);
  key = 1;  // a new explicit id is a new view
  h.update();
  EXPECT_EQ(*counter, 0);
  counter = 2;
  h.update();
  key = 0;  // back to the first id: its state is gone, not restored
  h.update();
  EXPECT_EQ(*counter, 0);
}

struct PositionalChildren : Component<PositionalChildren> {
  bool showFirst;
  std::vector<State<int>> *out;
  View body(Context &) const {
    auto expose = [o = out](State<int> s) { o->push_back(s); };
    return VStack({when(showFirst, CounterView{{}, expose}), CounterView{{}, expose}});
  }
};

TEST(HostState, ConditionalChildKeepsItsSlotSoSiblingsKeepState) {
  std::vector<State<int>> states;
  ui::testing::Harness h(PositionalChildren{{}, true, &states});
  ASSERT_EQ(states.size(), 2u);
  states[1] = 7;
  h.update();
  states.clear();
  h.setRoot(PositionalChildren{{}, false, &states});
  ASSERT_EQ(states.size(), 1u);
  EXPECT_EQ(*states[0], 7);  // the second child kept its identity and state
}

class Store : public ObservableObject {
 public:
  Published<int> value{this, 1};
};

struct StoreReader : Component<StoreReader> {
  Store *store;
  int *bodies;
  View body(Context &) const {
    ++*bodies;
    return Box(store->value.get(), 10).accessibilityIdentifier(QStringLiteral("reader"));
  }
};

TEST(HostObservation, ReadingSubscribesAndChangesCoalesce) {
  Store store;
  int bodies = 0;
  ui::testing::Harness h(StoreReader{{}, &store, &bodies});
  EXPECT_EQ(bodies, 1);
  store.value = 20;
  store.value = 30;
  EXPECT_TRUE(h.host().needsUpdate());
  h.update();
  EXPECT_EQ(bodies, 2);
  EXPECT_DOUBLE_EQ(h.find("reader").frame().width(), 30);
}

TEST(HostObservation, ObjectNoLongerReadStopsSchedulingPasses) {
  Store store;
  int bodies = 0;
  ui::testing::Harness h(StoreReader{{}, &store, &bodies});
  h.setRoot(Box(5, 5));
  store.value = 3;
  EXPECT_FALSE(h.host().needsUpdate());
}

struct AccentKey {
  using Value = QString;
  static Value defaultValue() { return QStringLiteral("none"); }
};

struct AccentReader : Component<AccentReader> {
  QString *seen;
  View body(Context &ctx) const {
    *seen = ctx.environment<AccentKey>();
    return Box(1, 1);
  }
};

TEST(HostEnvironment, ValuesFlowDownAndTheInnerValueWins) {
  QString outer, inner, plain;
  ui::testing::Harness h(VStack({
      AccentReader{{}, &plain},
      VStack({AccentReader{{}, &outer}, AccentReader{{}, &inner}.environment<AccentKey>(QStringLiteral("inner"))})
          .environment<AccentKey>(QStringLiteral("outer")),
  }));
  EXPECT_EQ(plain, "none");
  EXPECT_EQ(outer, "outer");
  EXPECT_EQ(inner, "inner");
}

TEST(HostEnvironment, HostEnvironmentReachesViews) {
  bool reduce = false;
  struct Reader : Component<Reader> {
    bool *out;
    View body(Context &ctx) const {
      *out = ctx.environment<ReduceMotionKey>();
      return Box(1, 1);
    }
  };
  ui::testing::Harness h(Reader{{}, &reduce});
  EXPECT_FALSE(reduce);
  h.host().setReduceMotion(true);
  h.update();
  EXPECT_TRUE(reduce);
}

struct OwnsBackKey {
  using Value = bool;
  static Value defaultValue() { return false; }
  static void reduce(Value &value, const Value &next) {
    if (!value) value = next;
  }
};

struct NamesKey {
  using Value = QStringList;
  static Value defaultValue() { return {}; }
  static void reduce(Value &value, const Value &next) { value += next; }
};

TEST(HostPreferences, ValuesReduceUpwardInTreeOrderAndChangesReachTheObserver) {
  std::vector<QStringList> seen;
  std::vector<bool> owns;
  auto screen = [&](bool second) {
    return VStack({
                      Box(1, 1).preference<NamesKey>({QStringLiteral("a")}),
                      VStack({Box(1, 1).preference<NamesKey>({QStringLiteral("b")}),
                              when(second, Box(1, 1).preference<OwnsBackKey>(true))}),
                      Box(1, 1).preference<NamesKey>({QStringLiteral("c")}).preference<OwnsBackKey>(false),
                  })
        .onPreferenceChange<NamesKey>([&](const QStringList &v) { seen.push_back(v); })
        .onPreferenceChange<OwnsBackKey>([&](bool v) { owns.push_back(v); });
  };
  ui::testing::Harness h(screen(false));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], (QStringList{"a", "b", "c"}));
  EXPECT_TRUE(owns.empty());  // still the default
  h.setRoot(screen(true));
  EXPECT_EQ(seen.size(), 1u);  // unchanged names: no call
  ASSERT_EQ(owns.size(), 1u);
  EXPECT_TRUE(owns[0]);
  h.setRoot(screen(false));
  ASSERT_EQ(owns.size(), 2u);
  EXPECT_FALSE(owns[1]);
}

struct Lifecycle : Component<Lifecycle> {
  bool show;
  int value;
  QStringList *log;
  View body(Context &) const {
    auto *l = log;
    return VStack({when(show, Box(1, 1)
                                  .onAppear([l] { *l << "appear"; })
                                  .onDisappear([l] { *l << "disappear"; })
                                  .onChange(value, [l](const int &a, const int &b) {
                                    *l << QStringLiteral("change %1->%2").arg(a).arg(b);
                                  }))});
  }
};

TEST(HostLifecycle, AppearChangeAndDisappearRunOnceEach) {
  QStringList log;
  ui::testing::Harness h(Lifecycle{{}, true, 1, &log});
  EXPECT_EQ(log, QStringList{"appear"});
  h.setRoot(Lifecycle{{}, true, 1, &log});
  EXPECT_EQ(log, QStringList{"appear"});
  h.setRoot(Lifecycle{{}, true, 2, &log});
  EXPECT_EQ(log, (QStringList{"appear", "change 1->2"}));
  h.setRoot(Lifecycle{{}, false, 2, &log});
  EXPECT_EQ(log, (QStringList{"appear", "change 1->2", "disappear"}));
  h.setRoot(Lifecycle{{}, true, 5, &log});
  EXPECT_EQ(log.last(), "appear");  // a new appearance, no change against the old life
}

// A page covered by a pushed one disappears and appears again on Back, once
// each, keeping its state; the pushed page's hooks run as it comes and goes.
TEST(HostLifecycle, APageCoveredByAPushedOneDisappearsAndAppearsAgainOnBack) {
  QStringList log;
  auto *l = &log;
  ui::testing::Harness h(NavigationStack(VStack({NavigationLink(QStringLiteral("Open"), [l] {
                                                   return View(Text(QStringLiteral("Pushed"))
                                                                   .onAppear([l] { *l << "pushed appear"; })
                                                                   .onDisappear([l] { *l << "pushed disappear"; }));
                                                 })})
                                             .onAppear([l] { *l << "appear"; })
                                             .onDisappear([l] { *l << "disappear"; })),
                         {300, 400});
  EXPECT_EQ(log, QStringList{"appear"});
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    log.clear();
    h.tap(h.findText(QStringLiteral("Open")));
    h.advance(0.5);
    log.sort();
    EXPECT_EQ(log, (QStringList{"disappear", "pushed appear"}));
    log.clear();
    h.tap(h.findLabel(QStringLiteral("Back")));
    h.advance(0.5);
    log.sort();
    EXPECT_EQ(log, (QStringList{"appear", "pushed disappear"}));
  }
}

TEST(HostLifecycle, ChangeWithInitialFiresOnFirstPass) {
  std::vector<std::pair<int, int>> calls;
  ui::testing::Harness h(Box(1, 1).onChange(3, [&](const int &a, const int &b) { calls.push_back({a, b}); }, true));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], std::make_pair(3, 3));
}

QCoro::Task<> sleepThenMark(platform::CancellationToken token, QStringList *log) {
  *log << "started";
  const bool finished = co_await ui::sleepFor(1.0, token);
  *log << (finished ? QStringLiteral("finished") : QStringLiteral("cancelled"));
}

TEST(HostLifecycle, TaskStartsOnAppearAndIsCancelledOnDisappear) {
  QStringList log;
  auto screen = [&](bool show) { return VStack({when(show, Box(1, 1).task(&sleepThenMark, &log))}); };
  ui::testing::Harness h(screen(true));
  EXPECT_EQ(log, QStringList{"started"});
  h.advance(0.5);
  h.setRoot(screen(false));
  h.advance(0.1);
  EXPECT_EQ(log, (QStringList{"started", "cancelled"}));
  h.setRoot(screen(true));
  h.advance(1.5);
  EXPECT_EQ(log, (QStringList{"started", "cancelled", "started", "finished"}));
}

TEST(HostLifecycle, TaskWithIdRestartsWhenTheIdChanges) {
  QStringList log;
  auto screen = [&](int id) { return Box(1, 1).task(AnyHashable(id), &sleepThenMark, &log); };
  ui::testing::Harness h(screen(1));
  h.setRoot(screen(2));
  h.advance(0.1);
  // The old task wakes up cancelled after the new one has started.
  EXPECT_EQ(log, (QStringList{"started", "started", "cancelled"}));
}

struct BindingChild : Component<BindingChild> {
  Binding<int> value;
  View body() const { return Box(1, 1).onAppear([v = value] { v = v.get() + 10; }); }
};

struct BindingParent : Component<BindingParent> {
  int *seen;
  View body(Context &ctx) const {
    auto v = ctx.state(1);
    *seen = *v;
    return BindingChild{{}, v.binding()};
  }
};

TEST(HostState, BindingWritesTheOwnersState) {
  int seen = 0;
  ui::testing::Harness h(BindingParent{{}, &seen});
  EXPECT_EQ(seen, 11);  // the child's onAppear wrote through the binding; the pass re-ran
}

}  // namespace
