// Swipe actions on a row (drags and sideways touchpad scrolls, full swipes),
// the exit command, a long press that must come before a drag, and the turn
// in space drawn with perspective.
#include <gtest/gtest.h>

#include "platform/ui/Button.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/List.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/SwipeActions.h"
#include "platform/ui/Testing.h"
#include "platform/ui/Text.h"
#include "support/ReferenceImages.h"

#include <QKeyEvent>

#include <memory>

using namespace ui;  // NOLINT: test file

namespace {

// Counters the action closures write to. Tests hold it in a shared_ptr and each closure captures
// its own copy of the pointer, so the counts stay valid however long the views keep the closures.
struct Ran {
  int leading = 0, trailing = 0, taps = 0;
};

// The first list belongs to the leading side and is shown by positive offsets, the second to the
// trailing side, shown by negative ones. The closing true is the full swipe permission that one
// test below switches off.
SwipeEdges twoEdges(std::shared_ptr<Ran> ran) {
  return SwipeEdges{{SwipeAction{"Archive", "checkmark.circle", Color::green(), ButtonRole::none, [ran] { ++ran->leading; }}},
                    {SwipeAction{"Delete", "trash", std::nullopt, ButtonRole::destructive, [ran] { ++ran->trailing; }}},
                    true};
}

// The identifier sits on the content inside swipeActions, not on the whole row, so the left edge
// of its frame reads as the current slide: 0 when closed, one button width when open on the
// leading side.
View swipeRow(std::shared_ptr<Ran> ran, SwipeEdges edges) {
  return swipeActions(Text("A row to swipe")
                          .frameMaxWidth(infinity, Alignment::leading())
                          .padding(14)
                          .background(Color::white())
                          .contentShape(AnyShape(Rectangle()))
                          .onTapGesture([ran] { ++ran->taps; })
                          .accessibilityIdentifier("swipe-row-content"),
                      std::move(edges));
}

TEST(SwipeOutcomeTest, RestsOpenClosedOrRunsTheOutermostButton) {
  auto ran = std::make_shared<Ran>();
  const SwipeEdges e = twoEdges(ran);
  // Two thresholds follow from the metrics: from half of reveal the row stays open, and from full
  // on it runs the button. The cases sit on both sides of each, so moving a boundary or turning an
  // inclusive comparison into a strict one fails here.
  const double reveal = SwipeMetrics::buttonWidth, full = reveal + SwipeMetrics::fullSwipeBeyond;
  // Offsets are signed, and rest carries the same sign as the offset that opened the row. A full
  // swipe rests at 0, because the row closes once its action runs. A null action means that the
  // outcome must name none.
  struct Case {
    double offset;
    SwipeOutcome::Kind kind;
    double rest;
    const char *action;
  } cases[] = {
      {0, SwipeOutcome::Kind::closed, 0, nullptr},
      {reveal / 2 - 1, SwipeOutcome::Kind::closed, 0, nullptr},
      {reveal / 2, SwipeOutcome::Kind::open, reveal, nullptr},
      {-(full - 1), SwipeOutcome::Kind::open, -reveal, nullptr},
      {full, SwipeOutcome::Kind::fullSwipe, 0, "Archive"},
      {-full - 40, SwipeOutcome::Kind::fullSwipe, 0, "Delete"},
  };
  for (const auto &c : cases) {
    const SwipeOutcome out = swipeOutcome(e, c.offset);
    EXPECT_EQ(out.kind, c.kind) << c.offset;
    EXPECT_DOUBLE_EQ(out.restOffset, c.rest) << c.offset;
    // Both sides turn a missing action into an empty QString, so the null cases compare equal
    // without dereferencing anything.
    EXPECT_EQ(out.action ? out.action->title : QString(), c.action ? QString(c.action) : QString()) << c.offset;
  }
  // No buttons on a side: the row does not slide that way; without full swipes it only opens.
  SwipeEdges leadingOnly = e;
  leadingOnly.trailing.clear();
  // The side without buttons is checked in both functions: clamping turns -300 into 0, and the
  // outcome for the same raw offset is closed, not a full swipe with no button to run.
  EXPECT_EQ(clampedSwipeOffset(leadingOnly, -300), 0);
  EXPECT_EQ(swipeOutcome(leadingOnly, -300).kind, SwipeOutcome::Kind::closed);
  SwipeEdges noFull = e;
  noFull.allowsFullSwipe = false;
  EXPECT_EQ(swipeOutcome(noFull, -500).kind, SwipeOutcome::Kind::open);
}

TEST(SwipeActionsTest, FullDragRunsTheEdgeButtonOnceAndAShortOneOpensTheRow) {
  auto ran = std::make_shared<Ran>();
  ui::testing::Harness h(VStack({swipeRow(ran, twoEdges(ran)), Spacer()}), {400, 300});
  const QPointF c = h.find("swipe-row-content").center();
  h.drag(c, c - QPointF(260, 0));
  // Gives the row time to settle before its frame is read. The counts must be exact: an action
  // fired on every move past the threshold would give more than 1, and a drag also taken for a tap
  // would show in taps.
  h.advance(0.5);
  EXPECT_EQ(ran->trailing, 1);
  EXPECT_EQ(ran->leading, 0);
  EXPECT_EQ(ran->taps, 0);
  EXPECT_NEAR(h.find("swipe-row-content").frame().left(), 0, 0.5) << "a full swipe closes the row";

  // A short drag toward the trailing side leaves the leading button showing; pressing it runs it.
  h.drag(c, c + QPointF(60, 0));
  h.advance(0.5);
  // The row rests at the button's width, not at the 60 points dragged: releasing settles it on the
  // outcome's rest offset.
  EXPECT_NEAR(h.find("swipe-row-content").frame().left(), SwipeMetrics::buttonWidth, 0.5);
  EXPECT_EQ(ran->leading, 0);
  // The picture has to be taken here, after the row has settled open and before the tap below
  // closes it.
  EXPECT_TRUE(matchesReference(h, "swipe-row-open"));
  h.tap(h.find("swipe-Archive"));
  h.advance(0.5);
  EXPECT_EQ(ran->leading, 1);
  EXPECT_NEAR(h.find("swipe-row-content").frame().left(), 0, 0.5);

  // A tap still reaches the row's content.
  h.tap(h.find("swipe-row-content"));
  EXPECT_EQ(ran->taps, 1);
}

TEST(SwipeActionsTest, SidewaysTouchpadScrollSwipesAndVerticalScrollReachesTheList) {
  auto ran = std::make_shared<Ran>();
  std::vector<View> rows;
  rows.push_back(swipeRow(ran, twoEdges(ran)));
  // The filler rows make the content taller than the 300 point window, so the vertical scroll
  // further down has somewhere to go.
  for (int i = 0; i < 30; ++i) rows.push_back(Text(QString("Filler %1").arg(i)).padding(14));
  ui::testing::Harness h(ScrollView(VStack(HorizontalAlignment::leading(), 0, rows)), {400, 300});
  const QPointF c = h.find("swipe-row-content").center();
  const double topBefore = h.find("swipe-row-content").frame().top();
  // Ten events of -30 add up to one sideways swipe of -300. The zero event with true then ends the
  // gesture, and the action must have run once, not once per event.
  for (int i = 0; i < 10; ++i) h.scroll(c, QPointF(-30, 0));
  h.scroll(c, QPointF(0, 0), true);
  h.advance(0.5);
  EXPECT_EQ(ran->trailing, 1);

  h.scroll(c, QPointF(0, -80), true);
  h.advance(0.2);
  // Half of the 80 points scrolled is enough to show that the list moved. The trailing count
  // staying at 1 shows that the row did not take this scroll for another swipe.
  EXPECT_LT(h.find("swipe-row-content").frame().top(), topBefore - 40) << "vertical scrolls move the list";
  EXPECT_EQ(ran->trailing, 1);
}

TEST(SwipeActionsTest, ButtonsAreNamedAccessibilityActions) {
  auto ran = std::make_shared<Ran>();
  ui::testing::Harness h(swipeRow(ran, twoEdges(ran)).accessibilityIdentifier("swipe-row"), {400, 100});
  // The actions are found by button title on the outer row and run while it is closed, so they
  // need no swipe first.
  EXPECT_TRUE(h.find("swipe-row").performAction("Delete"));
  EXPECT_TRUE(h.find("swipe-row").performAction("Archive"));
  EXPECT_EQ(ran->trailing, 1);
  EXPECT_EQ(ran->leading, 1);
}

TEST(ExitCommandTest, EscapeRunsTheAction) {
  int exits = 0;
  ui::testing::Harness h(onExitCommand(Text("Panel").padding(), [&exits] { ++exits; }), {200, 100});
  h.key(Qt::Key_Escape);
  EXPECT_EQ(exits, 1);
  // An ordinary key must leave the count at 1, so the handler answers to Escape and not to any key
  // press.
  h.key(Qt::Key_A, 0, "a");
  EXPECT_EQ(exits, 1);
}

struct PinnedSquare : Component<PinnedSquare> {
  std::shared_ptr<std::vector<QString>> log;
  View body(Context &) const {
    // The closures capture this local pointer instead of the component, so they do not depend on
    // the component object outliving the call to body.
    auto l = log;
    return longPressThenDrag(Rectangle()
                                 .fill(Color::blue())
                                 .frame(60, 60)
                                 .onTapGesture([l] { l->push_back("tap"); })
                                 .accessibilityIdentifier("pinned-square"),
                             LongPressDrag{0.45, 12, [l] { l->push_back("began"); },
                                           [l](const DragValue &v) { l->push_back(QString("move %1").arg(v.translation.x())); },
                                           [l](const DragValue &v) { l->push_back(QString("end %1").arg(v.translation.x())); }});
  }
};

TEST(LongPressDragTest, ADragMovesOnlyAfterTheLongPressAndATapStillTaps) {
  auto log = std::make_shared<std::vector<QString>>();
  ui::testing::Harness h(VStack({PinnedSquare{{}, log}, Spacer()}), {300, 300});
  const QPointF c = h.find("pinned-square").center();

  // Dragged at once: nothing moves.
  h.drag(c, c + QPointF(80, 0), 8, 0.2);
  EXPECT_TRUE(log->empty()) << log->size();

  h.tap(h.find("pinned-square"));
  EXPECT_EQ(*log, std::vector<QString>{"tap"});
  log->clear();

  // Held, then dragged: the press begins it, the moves follow from the press.
  h.press(c);
  // The wait of 0.5 is longer than the 0.45 given to LongPressDrag, so the press has begun the
  // drag before any move. The log must hold "began" alone at this point.
  h.advance(0.5);
  ASSERT_EQ(*log, std::vector<QString>{"began"});
  h.move(c + QPointF(20, 0));
  h.move(c + QPointF(50, 0));
  h.release(c + QPointF(50, 0));
  // Stops the test before the index size() - 2 below could wrap around on a short log.
  ASSERT_GE(log->size(), 3u);
  // Translations count from the press point, not from the previous move: moves to 20 and then 50
  // end at 50, not at 70. The release must not log a tap either.
  EXPECT_EQ(log->back(), "end 50");
  EXPECT_EQ((*log)[log->size() - 2], "move 50");
  EXPECT_EQ(std::count(log->begin(), log->end(), QString("tap")), 0);

  // The next drag without a hold moves nothing again.
  log->clear();
  h.drag(c, c + QPointF(80, 0), 8, 0.2);
  EXPECT_TRUE(log->empty()) << log->size();
}

TEST(Rotation3DTest, AQuarterTurnIsEdgeOnAndPerspectiveMakesTheNearSideLarger) {
  const QSizeF size(100, 100);
  // No turn: identity.
  const QTransform none = rotation3DTransform(size, Angle::degrees(0), {0, 1, 0}, UnitPoint::center(), 0, 0.5);
  EXPECT_TRUE(none.map(QPointF(10, 20)) == QPointF(10, 20));
  // Half a turn about the vertical axis mirrors horizontally about the centre.
  const QTransform half = rotation3DTransform(size, Angle::degrees(180), {0, 1, 0}, UnitPoint::center(), 0, 0.5);
  // The point at x 10 lies 40 left of the centre at 50, so the mirror image lies 40 right of it,
  // at 90.
  EXPECT_NEAR(half.map(QPointF(10, 50)).x(), 90, 1e-3);
  // A quarter turn shows the view edge-on: every point lands on the centre line.
  const QTransform quarter = rotation3DTransform(size, Angle::degrees(90), {0, 1, 0}, UnitPoint::center(), 0, 0.5);
  EXPECT_NEAR(quarter.map(QPointF(0, 50)).x(), 50, 1e-3);
  EXPECT_NEAR(quarter.map(QPointF(100, 50)).x(), 50, 1e-3);
  // A partial turn: one side comes nearer (taller), the other recedes; stronger
  // perspective (a larger factor) makes the difference larger.
  auto edgeHeights = [&](double perspective) {
    // Each edge is 100 high before the turn, so the mapped heights directly show how much
    // perspective enlarges or shrinks each side.
    const QTransform t = rotation3DTransform(size, Angle::degrees(40), {0, 1, 0}, UnitPoint::center(), 0, perspective);
    const double left = t.map(QPointF(0, 100)).y() - t.map(QPointF(0, 0)).y();
    const double right = t.map(QPointF(100, 100)).y() - t.map(QPointF(100, 0)).y();
    return std::pair{left, right};
  };
  const auto [l1, r1] = edgeHeights(0.5);
  const auto [l2, r2] = edgeHeights(1.0);
  // Only a difference is required, so the test does not fix which side comes nearer.
  EXPECT_NE(l1, r1);
  EXPECT_GT(std::abs(l2 - r2), std::abs(l1 - r1));
  // With a relative depth d the edges measure 100/(1-d) and 100/(1+d), which add up to 200/(1-d²).
  // That is slightly over 200 for a small d, hence the wide tolerance.
  EXPECT_NEAR(l1 + r1, 200, 20) << "the middle stays the same height";
}

TEST(Rotation3DTest, DrawsTheTurnedView) {
  // The squares turn opposite ways with factors 0.5 and 1, so one image covers both directions and
  // two strengths. Two widths of 120 and 20 of padding on each side fill the 280 exactly.
  ui::testing::Harness h(HStack(0, {rotation3DEffect(Rectangle().fill(Color::orange()).frame(120, 120), Angle::degrees(50), {0, 1, 0},
                                                 UnitPoint::center(), 0, 0.5),
                                rotation3DEffect(Rectangle().fill(Color::blue()).frame(120, 120), Angle::degrees(-50), {0, 1, 0},
                                                 UnitPoint::center(), 0, 1)})
                         .padding(20),
                     {280, 160});
  EXPECT_TRUE(matchesReference(h, "rotation3d-perspective"));
}

}  // namespace
namespace {

// Entries that carry a symbol keep their titles on one line, so each entry is
// where it looks and a click on its title runs it.
TEST(ContextMenuEntriesTest, SymbolEntriesKeepTheirTitleOnOneLine) {
  // Declared before the harness because the button closures hold a reference to it, so it is
  // destroyed after them.
  QStringList ran;
  ui::testing::Harness h(VStack({Text("Row").padding(20).frameMaxWidth().background(Color::white()).contextMenu(
                                     {Button(QStringLiteral("Mark Critical"), QStringLiteral("exclamationmark.triangle.fill"), [&ran] { ran << "critical"; }),
                                      Button(QStringLiteral("Move to Queue"), QStringLiteral("tray"), [&ran] { ran << "queue"; })})
                                     .accessibilityIdentifier("r"),
                                 Spacer()}),
                         {500, 300});
  h.rightClick(h.find("r"));
  h.advance(0.3);
  const QRectF first = h.findText("Mark Critical").frame(), second = h.findText("Move to Queue").frame();
  // A title wrapped onto a second line would be taller than this. The next check makes sure that
  // the entries do not overlap, so the tap on the first title cannot land on the second entry.
  EXPECT_LT(first.height(), 20);
  EXPECT_LE(first.bottom(), second.top());
  h.tap(h.findText("Mark Critical"));
  EXPECT_EQ(ran, QStringList{"critical"});
}

}  // namespace
