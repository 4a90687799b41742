// The celebration card's texts and seeded confetti, and which page a chosen
// habit opens.
#include "HabitControllerTestSupport.h"

#include "Filter/SeededGenerator.h"
#include "Habits/ConfettiPiece.h"
#include "Habits/HabitCelebrationCard.h"
#include "Habits/Screens/HabitCelebrationOverlay.h"
#include "Habits/Screens/HabitDetailView.h"

#include "platform/ui/Testing.h"

#include "support/ClayStills.h"
#include "support/ReferenceImages.h"

namespace vantry::testing {
namespace {

// A shower is a pure function of its seed: equal seeds must agree piece by piece, and a
// neighbouring seed must not give the same positions.
TEST(Confetti, TheSameSeedGivesTheSameShowerWithinTheRanges) {
  const auto a = confettiPieces(7), b = confettiPieces(7), c = confettiPieces(8);
  ASSERT_EQ(a.size(), 44u);
  bool differs = false;
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].x, b[i].x);
    EXPECT_EQ(a[i].spin, b[i].spin);
    EXPECT_EQ(a[i].colorIndex, b[i].colorIndex);
    // One piece at another x is enough; single pieces may coincide by chance.
    differs = differs || a[i].x != c[i].x;
    EXPECT_GE(a[i].width, 5);
    EXPECT_LE(a[i].width, 10);
    // The height is bound to the piece's own width. A width of 5 allows 6 to 12, and a width of 10
    // allows 12 to 24.
    EXPECT_GE(a[i].height, a[i].width * 1.2);
    EXPECT_LE(a[i].height, a[i].width * 2.4);
    EXPECT_GE(a[i].delay, 0);
    EXPECT_LE(a[i].delay, 0.7);
    EXPECT_GE(a[i].duration, 1.8);
    EXPECT_LE(a[i].duration, 3.0);
    EXPECT_GE(a[i].spin, -6);
    EXPECT_LE(a[i].spin, 6);
    EXPECT_GE(a[i].colorIndex, 0);
    EXPECT_LT(a[i].colorIndex, 6);
  }
  EXPECT_TRUE(differs);
}

// The state must never be zero: the shifts and exclusive-ors in next() turn zero into zero, so the
// generator would be stuck there.
TEST(Confetti, TheOneSeedThatMixesToZeroStartsElsewhere) {
  // The seed s with s × 0x5851F42D4C957F2D + 1 = 0 (mod 2^64): minus the multiplier's inverse.
  const quint64 m = 0x5851F42D4C957F2DULL;
  // The multiplier is odd, so it is its own inverse in the lowest 3 bits. The rounds then give 6,
  // 12, 24, 48 and 96 correct bits, so six rounds more than cover 64.
  quint64 inverse = m;  // Newton's iteration doubles the correct low bits each round
  for (int i = 0; i < 6; ++i) inverse *= 2 - m * inverse;
  ASSERT_EQ(m * inverse, 1u);
  // The multiplier times this seed is -1 modulo 2^64, so adding 1 gives zero. Unsigned wraparound
  // makes the arithmetic well defined.
  const quint64 seed = 0 - inverse;
  EXPECT_EQ(SeededGenerator(seed).state(), 0x9E3779B97F4A7C15ULL);
  EXPECT_EQ(SeededGenerator(1).state(), m + 1);
  SeededGenerator r(1);
  // One step done by hand from the state that seed 1 mixes to. next() returns the new state
  // itself, with no further scrambling.
  quint64 s = m + 1;
  s ^= s << 13;
  s ^= s >> 7;
  s ^= s << 17;
  EXPECT_EQ(r.next(), s);
}

// Times passed to frameAt count from the start of the shower. This piece is visible strictly
// between 0.5 and 2.5 seconds, its delay and its delay plus duration; outside that there is no
// frame at all.
TEST(Confetti, APieceFallsFromAboveTheTopToBelowTheBottomAndFades) {
  ConfettiPiece p;
  p.x = 0.5;
  p.delay = 0.5;
  p.duration = 2;
  p.height = 10;
  EXPECT_FALSE(p.frameAt(0.5, 400, 600));  // still waiting
  // At exactly the delay there is still no frame, so the start position is sampled a hair later,
  // with a tolerance to match.
  const auto start = p.frameAt(0.5 + 1e-9, 400, 600);
  ASSERT_TRUE(start);
  EXPECT_NEAR(start->y, -30, 1e-3);
  EXPECT_DOUBLE_EQ(start->x, 200);
  const auto late = p.frameAt(0.5 + 1.8, 400, 600);  // p = 0.9
  ASSERT_TRUE(late);
  EXPECT_NEAR(late->opacity, 0.4, 1e-9);
  // Over a height of 600 the piece travels 680, from -30 to 650. At 0.9 of the way it is at 612 -
  // 30 = 582.
  EXPECT_NEAR(late->y, 680 * 0.9 - 30, 1e-9);
  EXPECT_FALSE(p.frameAt(2.5, 400, 600));  // fallen
  EXPECT_NEAR(p.frameAt(1.0, 400, 600)->drawnHeight, 10, 1e-9);  // no spin: full height
}

// A streak of one day gives no text at all rather than a singular form, so the card needs no
// wording for it.
TEST(CelebrationCard, StreakLineFromTwoDaysOn) {
  EXPECT_FALSE(HabitCelebrationCard::streakText(0));
  EXPECT_FALSE(HabitCelebrationCard::streakText(1));
  EXPECT_EQ(HabitCelebrationCard::streakText(2), QStringLiteral("2 day streak"));
  HabitCelebration c;
  c.habitName = QStringLiteral("Reading");
  EXPECT_EQ(HabitCelebrationCard::accessibilityLabel(c), QStringLiteral("Reading checked off"));
}

class HabitDetailTest : public ControllerTest {};

// The page is chosen from the resolved habit in two steps: the view looks up its habit, then
// pageFor picks by goal and name. No habit at all leads to the not-found page.
TEST_F(HabitDetailTest, EachHabitOpensThePageThatSuitsIt) {
  using Page = HabitDetailView::Page;
  const UserHabit reading = makeHabit(QStringLiteral("Reading"));
  // The name holds no sleep word, so only the time window in the goal can lead this habit to the
  // sleep page.
  const UserHabit window = makeHabit(QStringLiteral("Lights Out"), VerificationType::activity, QStringLiteral("23:00-07:00"));
  const UserHabit tech = makeHabit(QStringLiteral("Vadezav Urer Ide"));
  const UserHabit both = makeHabit(QStringLiteral("Sleep Distraction"));
  const UserHabit distraction = makeHabit(QStringLiteral("Less Distraction"));
  controller().habits.set({reading, window, tech, both, distraction});

  struct Row {
    const char *name;
    HabitDetailView view;
    Page page;
  };
  // In the last row the id alone would give the goal page, as the second row shows. The habit
  // handed to the view leads to the sleep page instead.
  const std::vector<Row> rows{
      {"an unknown id", HabitDetailView{{}, QUuid::createUuid()}, Page::notFound},
      {"a reading habit", HabitDetailView{{}, reading.id}, Page::goalVerification},
      {"a bed and wake window under any name", HabitDetailView{{}, window.id}, Page::sleepGoal},
      {"sleep wins over tech use", HabitDetailView{{}, both.id}, Page::sleepGoal},
      {"a tech-use name", HabitDetailView{{}, distraction.id}, Page::networkFilter},
      {"a provided habit wins over the id", HabitDetailView{{}, reading.id, window, true}, Page::sleepGoal},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(HabitDetailView::pageFor(row.view.habit(controller())), row.page);
  }
  // The built-in tech-use habit opens the filter page although its name holds no kind word.
  EXPECT_EQ(HabitDetailView::pageFor(tech), Page::networkFilter);

  // A deleted habit turns the open page into "Habit not found".
  const HabitDetailView open{{}, reading.id};
  controller().deleteHabit(reading);
  EXPECT_EQ(HabitDetailView::pageFor(open.habit(controller())), Page::notFound);
}

class CelebrationOverlayTest : public ControllerTest {
 protected:
  void SetUp() override {
    ControllerTest::SetUp();
    // A fatal failure in SetUp keeps the test body from running, so no picture is compared without
    // the stills.
    ASSERT_TRUE(vantry_test::loadAllClayStills());
    // Creates the center before the clock moves, so that the 10 seconds carry it past its quiet
    // window.
    HabitCelebrationCenter::shared();
    platform::Clock::advance(10);
  }
};

TEST_F(CelebrationOverlayTest, TheCardShowsTheCurrentCelebrationAndATapDismissesIt) {
  ui::testing::Harness h(HabitCelebrationOverlay{}, QSizeF(860, 900));
  EXPECT_FALSE(h.findText(QStringLiteral("Checked off")));

  HabitCelebrationCenter::shared().celebrate(QStringLiteral("Reading"), HabitObjectKind::reading, 5, platform::Date::now());
  // Reading is already showing, so this one waits in the queue. Its streak of 1 is there for the
  // missing streak line checked at the end.
  HabitCelebrationCenter::shared().celebrate(QStringLiteral("Writing"), HabitObjectKind::writing, 1, platform::Date::now());
  h.advance(0.5);
  EXPECT_TRUE(h.findText(QStringLiteral("Reading")));
  EXPECT_TRUE(h.findText(QStringLiteral("Checked off")));
  EXPECT_TRUE(h.findText(QStringLiteral("5 day streak")));
  EXPECT_TRUE(h.findLabel(QStringLiteral("Reading checked off")));
  EXPECT_TRUE(matchesReference(h, "celebration-card"));  // the confetti half a second into its fall

  // A tap anywhere, confetti included, brings the next card; it has no streak line.
  h.tap(QPointF(20, 20));
  h.advance(0.5);
  // Both the center and the drawn text are checked: the tap must have reached the center, and the
  // overlay must have followed it.
  EXPECT_EQ(HabitCelebrationCenter::shared().current.get()->habitName, QStringLiteral("Writing"));
  EXPECT_TRUE(h.findText(QStringLiteral("Writing")));
  EXPECT_FALSE(h.findText(QStringLiteral("1 day streak")));
}

class HabitDetailViewTest : public ControllerTest {};

TEST_F(HabitDetailViewTest, AnUnknownHabitShowsNotFound) {
  // The random id is in no list, so the lookup yields no habit.
  ui::testing::Harness h(HabitDetailView{{}, QUuid::createUuid()}, QSizeF(860, 900));
  h.advance(0.1);
  EXPECT_TRUE(h.findText(QStringLiteral("Habit not found")));
  EXPECT_TRUE(matchesReference(h, "habit-detail-not-found"));
}

}  // namespace
}  // namespace vantry::testing
