// Sheets, alerts, dialogs, menus, overlays and navigation stacks.
#include <gtest/gtest.h>

#include "TestViews.h"
#include "platform/ui/Button.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Presentation.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Testing.h"
#include "platform/ui/Text.h"

#include <QKeyEvent>

using namespace ui;  // NOLINT: test file
using uitest::Box;

namespace {

struct SheetScreen : Component<SheetScreen> {
  // Counts how often the sheet's closing callback ran. The owner of the counter must outlive the
  // harness.
  int *dismissed;
  bool lockDismiss = false;
  std::vector<PresentationDetent> detents;
  View body(Context &ctx) const {
    auto shown = ctx.state(false);
    // The closures below run after this call of body has returned, so they take copies of the
    // fields and do not capture this.
    int *d = dismissed;
    const bool lock = lockDismiss;
    const auto sizes = detents;
    return Button([shown] { shown = true; }, Text("Open"))
        .accessibilityIdentifier("open")
        .sheet(
            shown.binding(),
            [lock, sizes] {
              // A component of its own, because its body runs inside the sheet: the dismiss action
              // it reads there closes the sheet. Read in the outer body, the environment would be
              // that of the screen behind.
              struct Content : Component<Content> {
                View body(Context &ctx) const {
                  const DismissAction dismiss = ctx.environment<DismissKey>();
                  return VStack({Text("In the sheet"), Button([dismiss] { dismiss(); }, Text("Done")).accessibilityIdentifier("done")})
                      .accessibilityIdentifier("sheet-content");
                }
              };
              // Both modifiers sit on the content and not on the button, so the sheet learns its
              // rules from the view it presents.
              return Content{}.interactiveDismissDisabled(lock).presentationDetents(sizes);
            },
            [d] { ++*d; });
  }
};

TEST(Sheets, OpenCloseThroughDismissAndEscape) {
  int dismissed = 0;
  ui::testing::Harness h(SheetScreen{{}, &dismissed}, {600, 500});
  EXPECT_FALSE(h.find("sheet-content").exists());
  h.tap(h.find("open"));
  ASSERT_TRUE(h.find("sheet-content").exists());
  // A presented sheet adds one layer root to the host. A second one would mean that it was opened
  // twice.
  EXPECT_EQ(h.host().layerRoots().size(), 1u);
  // The sheet is modal: the button below takes no taps now.
  h.tap(h.find("open"));
  EXPECT_EQ(h.host().layerRoots().size(), 1u);
  h.tap(h.find("done"));
  EXPECT_FALSE(h.find("sheet-content").exists());
  // The callback ran once for the tap on Done, which closes by way of the dismiss action. Escape
  // must take the count to 2, so both ways report the closing alike.
  EXPECT_EQ(dismissed, 1);

  h.tap(h.find("open"));
  h.key(Qt::Key_Escape);
  EXPECT_FALSE(h.find("sheet-content").exists());
  EXPECT_EQ(dismissed, 2);
}

TEST(Sheets, InteractiveDismissCanBeTurnedOffAndDetentsSizeTheCard) {
  int dismissed = 0;
  // The third value locks interactive dismissal, and the list offers two detents, of which the
  // card takes the larger.
  ui::testing::Harness h(SheetScreen{{}, &dismissed, true, {PresentationDetent::medium(), PresentationDetent::large()}},
                         {600, 500});
  h.tap(h.find("open"));
  h.key(Qt::Key_Escape);
  EXPECT_TRUE(h.find("sheet-content").exists());
  // The largest detent offered: the window's height less the margin.
  Node *layer = h.host().layerRoots().front();
  Node *card = nullptr;
  // Walks the layer's nodes for the card by its debug name. The walk is held in a std::function
  // because the lambda has to call itself, and it captures card by reference to hand the result
  // out.
  std::function<void(Node &)> findCard = [&](Node &n) {
    if (n.prim && n.prim->debugName() == "SheetCard") card = &n;
    for (auto &c : n.children) findCard(*c);
  };
  findCard(*layer);
  ASSERT_NE(card, nullptr);
  // The window is 500 high, so the margin comes to 40 points.
  EXPECT_EQ(card->globalFrame().height(), 460);
}

TEST(Alerts, ButtonsRunTheirActionAndCloseAndEscapeCancels) {
  QStringList log;
  struct Screen : Component<Screen> {
    QStringList *log;
    View body(Context &ctx) const {
      // Starts out true, so the alert is up from the first build and the test needs no button to
      // open it.
      auto shown = ctx.state(true);
      QStringList *l = log;
      return Text("Behind").alert(QStringLiteral("Delete the habit?"), shown.binding(),
                                  {{QStringLiteral("Delete"), ButtonRole::destructive, [l] { *l << "delete"; }, QStringLiteral("delete")},
                                   {QStringLiteral("Cancel"), ButtonRole::cancel, [l] { *l << "cancel"; }, {}}},
                                  QStringLiteral("This cannot be undone."));
    }
  };
  ui::testing::Harness h(Screen{{}, &log}, {500, 400});
  EXPECT_TRUE(h.findText("Delete the habit?").exists());
  EXPECT_TRUE(h.findText("This cannot be undone.").exists());
  h.key(Qt::Key_Escape);
  // Escape does more than close the alert: it runs the action of the button with the cancel role.
  // Delete must leave no entry.
  EXPECT_EQ(log, QStringList{"cancel"});
  EXPECT_FALSE(h.findText("Delete the habit?").exists());
}

TEST(Alerts, DestructiveButtonRuns) {
  QStringList log;
  bool shown = true;
  auto screen = [&] {
    // The binding leads to a local of the test, so the dialog's closing can be read from the
    // variable itself. The last value of the button, "give-up", is the identifier it is found by.
    return Text("Behind").confirmationDialog(QStringLiteral("Give up?"), Binding<bool>([&] { return shown; }, [&](const bool &v) { shown = v; }),
                                             {{QStringLiteral("Give up"), ButtonRole::destructive, [&] { log << "gave up"; }, QStringLiteral("give-up")}});
  };
  ui::testing::Harness h(screen(), {500, 400});
  h.tap(h.find("give-up"));
  EXPECT_EQ(log, QStringList{"gave up"});
  EXPECT_FALSE(shown);
}

TEST(Menus, OpenRunAnItemAndCloseOnAClickOutside) {
  QStringList log;
  ui::testing::Harness h(VStack({Menu(QStringLiteral("Actions"), {Button("Rename", [&] { log << "rename"; }), Divider(),
                                                                  Button("Delete", [&] { log << "delete"; }, ButtonRole::destructive)})
                                     .accessibilityIdentifier("menu"),
                                 Spacer()}),
                         {400, 300});
  h.tap(h.find("menu"));
  ASSERT_TRUE(h.findText("Rename").exists());
  // The panel opens below the button.
  EXPECT_GT(h.findText("Rename").frame().top(), h.find("menu").frame().bottom());
  h.tap(h.findText("Delete"));
  EXPECT_EQ(log, QStringList{"delete"});
  EXPECT_FALSE(h.findText("Rename").exists());
  // Opened again for the other way out: a click in the far corner closes the panel and must run no
  // item, so the log keeps its single entry.
  h.tap(h.find("menu"));
  h.tap(QPointF(390, 290));
  EXPECT_FALSE(h.findText("Rename").exists());
  EXPECT_EQ(log, QStringList{"delete"});
}

TEST(Menus, ContextMenuOpensWhereTheSecondaryClickWas) {
  QStringList log;
  ui::testing::Harness h(Box(300, 200).contextMenu({Button("Copy", [&] { log << "copy"; })}).accessibilityIdentifier("area"),
                         {400, 300});
  h.rightClick(h.find("area"));
  ASSERT_TRUE(h.findText("Copy").exists());
  // The secondary click lands in the middle of the box. The box is centred in the 300 high window,
  // so that is at height 150, and the text starts 9 points lower.
  EXPECT_NEAR(h.findText("Copy").frame().top(), 150 + 5 + 4, 1.0);
  h.tap(h.findText("Copy"));
  EXPECT_EQ(log, QStringList{"copy"});
}

TEST(Overlays, ScrimBlocksTheContentBelowAndCanDismiss) {
  int below = 0;
  bool shown = true;
  auto screen = [&] {
    // The box fills the window, so any tap the overlay let through would be counted.
    return Box(400, 300).onTapGesture([&] { ++below; }).fullWindowOverlay(
        Binding<bool>([&] { return shown; }, [&](const bool &v) { shown = v; }),
        [] { return Text("Card").padding(20).background(Color::white()); }, 0.3, true);
  };
  ui::testing::Harness h(screen(), {400, 300});
  EXPECT_TRUE(h.findText("Card").exists());
  // Near the corner, away from the card. One tap proves both halves: it does not reach the box
  // below, and it sets the bound flag to false.
  h.tap(QPointF(10, 10));
  EXPECT_EQ(below, 0);
  EXPECT_FALSE(shown);
}

// --- navigation

struct Counter : Component<Counter> {
  // Hands the state itself to the test, not a copy of its number, so the test can change the count
  // from outside.
  State<int> *out;
  View body(Context &ctx) const {
    auto n = ctx.state(0);
    *out = n;
    return Text(QStringLiteral("count %1").arg(*n));
  }
};

TEST(Navigation, LinksPushPagesForValuesAndTheBarPopsThem) {
  State<int> rootCount;
  // The link carries nothing but the value 7. The page comes from the destination declared for
  // int, so a link with a value of that type needs no page of its own.
  ui::testing::Harness h(NavigationStack(VStack({Counter{{}, &rootCount},
                                                 NavigationLink(AnyHashable(7), Text("Seven")).accessibilityIdentifier("seven")})
                                             .navigationTitle(QStringLiteral("Home"))
                                             .navigationDestination<int>([](int v) {
                                               return Text(QStringLiteral("Page %1").arg(v)).navigationTitle(QStringLiteral("Detail"));
                                             })),
                         {500, 400});
  EXPECT_TRUE(h.findText("Home").exists());
  EXPECT_FALSE(h.findLabel("Back").exists());
  // Assigning a number writes through to the page's state and does not replace the handle. The
  // update then rebuilds the page with count 5.
  rootCount = 5;
  h.update();
  h.tap(h.find("seven"));
  h.advance(0.5);
  EXPECT_TRUE(h.findText("Page 7").exists());
  EXPECT_TRUE(h.findText("Detail").exists());
  EXPECT_FALSE(h.findText("count 5").exists());  // the root page is covered
  h.tap(h.findLabel("Back"));
  h.advance(0.5);
  EXPECT_FALSE(h.findText("Page 7").exists());
  // A root page built afresh would start again at count 0, so finding 5 shows that the covered
  // page lived on.
  EXPECT_TRUE(h.findText("count 5").exists());  // and kept its state
}

TEST(Navigation, BoundPathDismissAndBooleanDestinations) {
  std::vector<int> path;
  bool showSettings = false;
  // The path and the flag are plain variables, and changing them tells the stack nothing. The test
  // therefore builds the screen again and hands it over after each change of its own.
  auto screen = [&] {
    Binding<std::vector<int>> p([&] { return path; }, [&](const std::vector<int> &v) { path = v; });
    Binding<bool> settings([&] { return showSettings; }, [&](const bool &v) { showSettings = v; });
    struct Page : Component<Page> {
      int value;
      View body(Context &ctx) const {
        // Within a stack the dismiss action pops the page that reads it, where inside a sheet it
        // closes the sheet.
        const DismissAction dismiss = ctx.environment<DismissKey>();
        return VStack({Text(QStringLiteral("Page %1").arg(value)),
                       Button([dismiss] { dismiss(); }, Text(QStringLiteral("Close %1").arg(value)))});
      }
    };
    return NavigationStack(p, Text("Root")
                                  .navigationDestination<int>([](int v) { return Page{{}, v}; })
                                  .navigationDestination(settings, [] { return Text("Settings page"); })
                                  .toolbar({ToolbarItem{ToolbarPlacement::primaryAction, Text("Edit")}}));
  };
  ui::testing::Harness h(screen(), {500, 400});
  EXPECT_TRUE(h.findText("Edit").exists());
  // Two pages arrive at once without a link being tapped, and the last value in the path is the
  // page on top.
  path = {1, 2};
  h.setRoot(screen());
  EXPECT_TRUE(h.findText("Page 2").exists());
  h.tap(h.findText("Close 2"));
  // The pop is written back through the binding: {1, 2} becomes {1}, and the Back button then
  // empties it.
  EXPECT_EQ(path, std::vector<int>{1});
  h.tap(h.findLabel("Back"));
  EXPECT_TRUE(path.empty());
  showSettings = true;
  h.setRoot(screen());
  EXPECT_TRUE(h.findText("Settings page").exists());
  // This page was raised by the flag and has no entry in the path, so going back clears the flag
  // instead.
  h.tap(h.findLabel("Back"));
  EXPECT_FALSE(showSettings);
}

TEST(Navigation, LinkWithADestinationViewAndAHiddenBackButton) {
  // The link brings its own page builder, so the stack needs no declared destination here.
  ui::testing::Harness h(NavigationStack(NavigationLink("Open", [] {
                           return Text("Pushed").navigationBarBackButtonHidden();
                         })),
                         {500, 400});
  h.tap(h.findText("Open"));
  EXPECT_TRUE(h.findText("Pushed").exists());
  EXPECT_FALSE(h.findLabel("Back").exists());
  h.key(Qt::Key_BracketLeft, Qt::ControlModifier, QStringLiteral("["));
  EXPECT_TRUE(h.findText("Pushed").exists());  // no back button, no shortcut
}

}  // namespace
