// What a screen reader finds in a window is what the window shows: a page a
// navigation covered or left, pages a pager keeps beside the one in view and
// views scrolled or clipped away are not read out, and a press always reaches
// the element on screen.
#include <gtest/gtest.h>

#include "platform/ui/Button.h"
#include "platform/ui/Clock.h"
#include "platform/ui/Color.h"
#include "platform/ui/Context.h"
#include "platform/ui/Gesture.h"
#include "platform/ui/ForEach.h"
#include "platform/ui/Lazy.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Stack.h"
#include "platform/ui/State.h"
#include "platform/ui/Text.h"
#include "platform/ui/WindowHost.h"

#include "support/Waits.h"

#include <QAccessible>
#include <QCoreApplication>

#include <vector>

using namespace ui;  // NOLINT: test file

namespace {

// A window on the fake UI clock, read through its accessible interfaces.
class ReadWindow {
 public:
  explicit ReadWindow(View root) : fake_(clock::isFake()), window_((clock::useFake(true), std::move(root)), options()) {
    window_.show();
    EXPECT_TRUE(vantry_test::runUntil([&] { return window_.host().passCount() >= 1; }));
  }
  ~ReadWindow() {
    window_.close();
    if (!fake_) clock::useFake(false);
  }

  // Every element under the window, depth first.
  std::vector<QAccessibleInterface *> elements() {
    std::vector<QAccessibleInterface *> out;
    walk(QAccessible::queryAccessibleInterface(&window_), out);
    return out;
  }
  std::vector<QAccessibleInterface *> named(const QString &name) {
    std::vector<QAccessibleInterface *> out;
    for (auto *e : elements()) {
      if (e->text(QAccessible::Name) == name) out.push_back(e);
    }
    return out;
  }
  int count(const QString &name) { return int(named(name).size()); }
  // Presses the one pressable element of that name.
  void press(const QString &name) {
    std::vector<QAccessibleInterface *> found;
    for (auto *e : named(name)) {
      if (e->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction())) found.push_back(e);
    }
    ASSERT_EQ(found.size(), 1u) << name.toStdString();
    found.front()->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  }
  // Presses and lets the slide it starts end.
  void pressAndSettle(const QString &name);
  void advance(double seconds) {
    for (double left = seconds; left > 1e-9; left -= 1.0 / 60) {
      clock::advance(1.0 / 60);
      QCoreApplication::processEvents();
      window_.host().update();
      window_.host().tick();
    }
  }
  QRect rect() const { return QAccessible::queryAccessibleInterface(const_cast<WindowHost *>(&window_))->rect(); }

 private:
  static WindowHost::Options options() {
    WindowHost::Options o;
    o.defaultSize = QSize(300, 400);
    return o;
  }
  static void walk(QAccessibleInterface *n, std::vector<QAccessibleInterface *> &out) {
    for (int i = 0; n && i < n->childCount(); ++i) {
      out.push_back(n->child(i));
      walk(n->child(i), out);
    }
  }
  bool fake_;
  WindowHost window_;
};

// Longer than the stack's slide.
constexpr double kSlide = 0.5;

void ReadWindow::pressAndSettle(const QString &name) {
  press(name);
  advance(kSlide);
}

struct TwoPages : Component<TwoPages> {
  int *presses;
  View body(Context &ctx) const {
    auto firstTaps = ctx.state(0);
    int *count = presses;
    return NavigationStack(VStack({Text("First page"),
                                   Button("Count", [firstTaps] { firstTaps = *firstTaps + 1; }),
                                   Text(QStringLiteral("Counted %1").arg(*firstTaps)),
                                   NavigationLink(QStringLiteral("Next"), [count] {
                                     return View(VStack({Text("Second page"), Button("Go", [count] { ++*count; })}));
                                   })}));
  }
};

TEST(NavigationAccessibility, APushedPageHidesThePageBeneathAndAPopBringsItBackOnce) {
  int presses = 0;
  ReadWindow w(TwoPages{{}, &presses});
  ASSERT_EQ(w.count("First page"), 1);
  // Held across the push, as a screen reader holds the element it read last.
  QAccessibleInterface *count = w.named("Count").front();

  w.pressAndSettle("Next");
  // The covered page's button takes no press, though the reader has not looked again since the push.
  count->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(w.count("First page"), 0);
  EXPECT_EQ(w.count("Count"), 0);
  EXPECT_EQ(w.count("Second page"), 1);
  for (auto *e : w.elements()) {
    const QRect r = e->rect();
    EXPECT_TRUE(r.isEmpty() ? w.rect().contains(r.topLeft()) : w.rect().intersects(r))
        << e->text(QAccessible::Name).toStdString() << " lies off the window";
  }
  w.press("Go");
  EXPECT_EQ(presses, 1);

  w.press("Back");
  w.advance(kSlide / 4);  // the second page is still sliding out: it reads as gone already
  EXPECT_EQ(w.count("Second page"), 0);
  EXPECT_EQ(w.count("First page"), 1);
  w.advance(kSlide);
  EXPECT_EQ(w.count("Second page"), 0);
  EXPECT_EQ(w.count("Go"), 0);
  EXPECT_EQ(w.count("First page"), 1);
  EXPECT_EQ(w.count("Counted 0"), 1);
  w.press("Count");
  w.advance(0.1);
  EXPECT_EQ(w.count("Counted 1"), 1);
}

// A button that slides up into the window under an animation, and a change
// that makes a pass without changing what a reader finds (as a Tab does).
struct Sliding : Component<Sliding> {
  View body(Context &ctx) const {
    auto far = ctx.state(true);
    auto passes = ctx.state(1);
    return VStack({Button("Pull", [far] { withAnimation(Animation::easeInOut(0.3), [&] { far = false; }); }),
                   Button("Pass", [passes] { passes = *passes + 1; }), Color::clear().frame(double(*passes), *far ? 500 : 0),
                   Button("Later", [] {})});
  }
};

TEST(NavigationAccessibility, AMovingElementReadsWhereItWillRestAtOnce) {
  ReadWindow w(View(Sliding{}).frame(300, 400, Alignment::topLeading()));
  const auto read = [&w] {
    std::vector<std::pair<QString, QRect>> out;
    for (auto *e : w.elements()) out.emplace_back(e->text(QAccessible::Name), e->rect());
    return out;
  };
  EXPECT_EQ(w.count("Later"), 0);
  w.press("Pull");
  const auto atOnce = read();
  EXPECT_EQ(w.count("Later"), 1) << "still drawn below the window, but on its way in";
  w.advance(0.5);
  const auto settled = read();
  w.press("Pass");
  w.advance(0.05);
  const auto afterAPass = read();
  EXPECT_EQ(settled, afterAPass) << "the tree read once the slide ended is not the one read after the next pass";
  EXPECT_EQ(atOnce, afterAPass);
}

struct SeenTaps {
  int count = 0;
};

// The app's links carry a tap that runs alongside the link (tutorial anchors watch for it).
View watchedLink(const QString &title, std::function<View()> page, SeenTaps *seen) {
  return NavigationLink(title, std::move(page)).simultaneousGesture(TapGesture().onEnded([seen] { ++seen->count; }));
}

// A habit's page shown through a Boolean destination, with days in a pager, and
// on each day a link to a further page.
struct DayPages : Component<DayPages> {
  SeenTaps *seen;
  View body() const {
    const std::vector<int> days{1, 2, 3};
    SeenTaps *taps = seen;
    const View pages = ForEach(days, [](int d) { return d; }, [taps](int d) {
      return View(VStack({Text(QStringLiteral("Day %1").arg(d)),
                          watchedLink(QStringLiteral("Alarms"), [] { return View(Text("Alarms page")); }, taps)})
                      .containerRelativeFrame(horizontalAxis));
    });
    return ScrollView(horizontalAxis, false, LazyHStack(VerticalAlignment::center(), 0.0, Views{pages}));
  }
};

struct Home : Component<Home> {
  SeenTaps *seen;
  View body(Context &ctx) const {
    auto showDays = ctx.state(false);
    SeenTaps *taps = seen;
    return NavigationStack(VStack({Text("Home"), Button("Sleep", [showDays] { showDays = true; })})
                               .navigationDestination(showDays.binding(), [taps] { return View(DayPages{{}, taps}); }));
  }
};

TEST(NavigationAccessibility, APressedLinkOnADestinationPagePushesItsPageOnTop) {
  SeenTaps seen;
  ReadWindow w{Home{{}, &seen}};
  w.pressAndSettle("Sleep");
  EXPECT_EQ(w.count("Home"), 0);
  // The pager also keeps the next day built beside the one in view.
  EXPECT_EQ(w.count("Day 1"), 1);
  EXPECT_EQ(w.count("Day 2"), 0);
  EXPECT_EQ(w.count("Alarms"), 1);

  w.pressAndSettle("Alarms");
  // The press runs the link and the tap alongside it, as a click does.
  EXPECT_EQ(seen.count, 1);
  EXPECT_EQ(w.count("Alarms page"), 1);
  EXPECT_EQ(w.count("Day 1"), 0);
  EXPECT_EQ(w.count("Alarms"), 0);

  w.pressAndSettle("Back");
  EXPECT_EQ(w.count("Alarms page"), 0);
  EXPECT_EQ(w.count("Day 1"), 1);
  w.pressAndSettle("Back");
  EXPECT_EQ(w.count("Home"), 1);
  EXPECT_EQ(w.count("Day 1"), 0);
}

struct ShownCase {
  const char *name;
  View screen;
  std::vector<const char *> shown, notShown;
};

void PrintTo(const ShownCase &c, std::ostream *os) { *os << c.name; }

class ShownElements : public ::testing::TestWithParam<ShownCase> {};

TEST_P(ShownElements, AreTheOnesInTheWindow) {
  const ShownCase &c = GetParam();
  ReadWindow w(c.screen.frame(300, 400, Alignment::topLeading()));
  for (const char *name : c.shown) EXPECT_EQ(w.count(name), 1) << name;
  for (const char *name : c.notShown) EXPECT_EQ(w.count(name), 0) << name;
}

View rows(int count, double height) {
  Views out;
  for (int i = 0; i < count; ++i) out.push_back(Text(QStringLiteral("Row %1").arg(i)).frame(200, height));
  return VStack(HorizontalAlignment::leading(), 0.0, out);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShownElements,
    ::testing::Values(
        // Rows 0-2 of 40 points fill the 100-point view (row 2 in part); row 3 lies below it.
        ShownCase{"ScrolledAway", ScrollView(rows(8, 40)).frame(300, 100), {"Row 0", "Row 2"}, {"Row 3", "Row 7"}},
        ShownCase{"ClippedAway",
                  VStack(HorizontalAlignment::leading(), 0.0, {Text("Inside").frame(100, 20), Text("Cut off").frame(100, 20)})
                      .frame(100, 20, Alignment::top())
                      .clipped(),
                  {"Inside"},
                  {"Cut off"}},
        ShownCase{"MovedOffTheWindow",
                  ZStack({Text("Left").frame(100, 20).offset(-100, 0), Text("Right").frame(100, 20).offset(300, 0),
                          Text("Half").frame(100, 20).offset(250, 40), Text("Edge").frame(0, 0).offset(0, 80)}),
                  {"Half", "Edge"},
                  {"Left", "Right"}},
        // An unclipped view reaches as far as the window.
        ShownCase{"OverflowingAFrame", Text("Wide").frame(600, 20).frame(100, 20), {"Wide"}, {}},
        // A bar inset over a scroll view covers the rows that scroll under it:
        // rows 0-1 show above the 60-point bar at the bottom of 140 points (row 2
        // wholly under it), the bar's own text shows.
        ShownCase{"UnderABar",
                  ScrollView(rows(8, 40))
                      .safeAreaInset(Edge::bottom, Text("Bar").frame(300, 60).background(Color::white()), 0.0)
                      .frame(300, 140),
                  {"Row 0", "Row 1", "Bar"},
                  {"Row 2", "Row 3"}}),
    [](const ::testing::TestParamInfo<ShownCase> &info) { return std::string(info.param.name); });

}  // namespace
