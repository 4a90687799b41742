// The today styles on screen: the gallery and a style's page with their span
// picker, the prototypes hub, and every style drawn for each span.
#include "Art/SceneKit/TodayPalette.h"
#include "Art/TodayStyles/TodayGallery.h"
#include "Art/TodayStyles/TodayStylePages.h"

#include "platform/ui/Canvas.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Testing.h"
#include "support/ReferenceImages.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QSet>

using namespace vantry;
using vantry_testing::matchesReference;

namespace today_gallery_test {

// The samples with one day moved on: sleep came in on time, reading slipped,
// the week's counts changed.
HabitTodayData anotherDay() {
  // This is a copy, so the edits below leave the samples themselves as they were for the other
  // tests.
  HabitTodayData data = HabitTodayData::samples();
  for (HabitTodaySnapshot &h : data.habits) {
    const bool done = h.kind == HabitTodayKind::sleep || h.kind == HabitTodayKind::mindfulness;
    h.measures = HabitTodayMeasure::todayMeasures(h.kind, done, std::nullopt);
    // The texts are built from the measures, so the measures have to be replaced first. Line,
    // value and fraction then tell the same story as met.
    const auto texts = HabitTodaySnapshot::todayTexts(h.kind, done, h.measures);
    h.met = done;
    h.fraction = texts.fraction;
    h.todayLine = texts.line;
    h.todayValue = texts.value;
    // Modulo 8 keeps the count within 0 to 7 while moving it: 3 becomes 6, and 5 wraps round to 0.
    // The month does the same within 0 to 30.
    h.weekDaysMet = (h.weekDaysMet + 3) % 8;
    h.monthDaysMet = (h.monthDaysMet + 11) % 31;
    // Whole and half days share the same seven days, so the half days give way to the new count.
    // With 6 days met, at most 1 half day is left.
    h.weekHalfDays = std::min(h.weekHalfDays, 7 - h.weekDaysMet);
    h.monthHalfDays = std::min(h.monthHalfDays, h.monthTracked - h.monthDaysMet);
  }
  return data;
}

// The samples with three habits taken out and the rest unchanged, so a picture that differs from
// the samples' does so because of the habits shown.
HabitTodayData fewerHabits() {
  HabitTodayData data = HabitTodayData::samples();
  // The end of the range is exclusive, so indexes 2, 3 and 4 go. The samples must hold at least
  // five habits in this order, or the range runs past the end.
  data.habits.erase(data.habits.begin() + 2, data.habits.begin() + 5);  // exercise, reading, teeth
  return data;
}

// A style's page on the plain ground, without the gallery around it. Pictures made from it share
// the same background, so a comparison between two of them measures only what the styles draw.
ui::View stylePage(HabitTodayStyle style, const HabitTodayData &data, HabitSpan span) {
  return HabitTodayStylePage{{}, style, data, span}.background(ui::View(htGround()).ignoresSafeArea());
}

// Builds a fresh harness for one picture. At scale 1 the image is 860 by 900 pixels, which the
// column width of the sheets and the thresholds on differing shares rely on.
QImage renderStyle(HabitTodayStyle style, const HabitTodayData &data, HabitSpan span, double scale) {
  ui::testing::Harness h(stylePage(style, data, span), {860, 900});
  h.update();
  return h.render(scale);
}

// The name is made from the style's raw value and serves both the sheets and the reference
// pictures, so a changed raw value also needs its reference picture renamed.
QString styleName(HabitTodayStyle style) { return QStringLiteral("today-style-%1").arg(rawValue(style)); }

// Finds the chip by the span's raw value, 0 for today and 1 for week, then lets half a second pass
// so that the page has changed before a test looks for its texts.
void tapSpan(ui::testing::Harness &h, HabitSpan span) {
  h.tap(h.find(QStringLiteral("today-span-%1").arg(rawValue(span))));
  h.advance(0.5);
}

// Installs a data source for the length of a scope. The source is set through a free function and
// would otherwise stay in place for later tests. The destructor clears it instead of putting back
// an earlier one, so guards should not be nested.
struct DataSourceGuard {
  explicit DataSourceGuard(HabitTodayData data) {
    // The closure keeps its own copy of the data, so the source stays valid after the
    // constructor's parameter is gone.
    setHabitTodayDataSource([data] { return data; });
  }
  ~DataSourceGuard() { setHabitTodayDataSource({}); }
};

}  // namespace today_gallery_test

using namespace today_gallery_test;

// Each of the thirty styles has its own page, once and in the enumeration's order.
TEST(TodayGallery, EveryStyleHasItsEntryInOrder) {
  // An assertion that stops the test, because the loop indexes the list up to kTodayStyleCount and
  // would read past the end of a shorter one.
  ASSERT_EQ(int(todayStyles().size()), kTodayStyleCount);
  for (int i = 0; i < kTodayStyleCount; ++i) {
    const auto style = static_cast<HabitTodayStyle>(i);
    ASSERT_NE(todayStyleEntry(style), nullptr) << i;
    // Compares addresses, not contents: looking up a style must lead to the very element at its
    // own number, so a swapped or repeated entry fails here.
    EXPECT_EQ(todayStyleEntry(style), &todayStyles()[size_t(i)]) << i;
    EXPECT_TRUE(bool(todayStyles()[size_t(i)].view)) << i;
  }
}

// Walks from the first style to the last and one step back. Counter, title, dots and a text from
// the page itself are checked together, so a header that moves without its page is noticed.
TEST(TodayGallery, StepsThroughTheStylesOneAtATime) {
  ui::testing::Harness h(ui::NavigationStack(HabitTodayGalleryView{}), {860, 900});
  h.update();
  EXPECT_EQ(h.find(QStringLiteral("today-gallery-counter")).text(), QStringLiteral("1 of 30"));
  EXPECT_EQ(h.find(QStringLiteral("today-gallery-title")).text(), QStringLiteral("The wall tally"));
  // The ends do not wrap round: the first style has no way back, and further down the last has no
  // way on.
  EXPECT_FALSE(h.find(QStringLiteral("today-gallery-previous")).isEnabled());
  EXPECT_TRUE(h.find(QStringLiteral("today-gallery-next")).isEnabled());
  EXPECT_EQ(h.find(QStringLiteral("today-gallery-dots")).value(), QStringLiteral("1"));
  EXPECT_TRUE(h.findText(QStringLiteral("SCRATCHED UP TODAY")).exists());

  h.tap(h.find(QStringLiteral("today-gallery-next")));
  h.advance(0.5);
  EXPECT_EQ(h.find(QStringLiteral("today-gallery-counter")).text(), QStringLiteral("2 of 30"));
  EXPECT_EQ(h.find(QStringLiteral("today-gallery-title")).text(), QStringLiteral("The postcard"));
  EXPECT_TRUE(h.find(QStringLiteral("today-gallery-previous")).isEnabled());
  EXPECT_TRUE(h.findText(QStringLiteral("Dear you,")).exists());

  // Starting from style 2, 28 taps reach style 30. The other 12 passes find the button disabled
  // and tap nothing. The button is looked up again on every pass because its state changes with
  // the page.
  for (int i = 0; i < 40; ++i) {  // more taps than styles: the last one holds
    const auto next = h.find(QStringLiteral("today-gallery-next"));
    if (next.isEnabled()) h.tap(next);
    h.update();
  }
  EXPECT_EQ(h.find(QStringLiteral("today-gallery-counter")).text(), QStringLiteral("30 of 30"));
  EXPECT_FALSE(h.find(QStringLiteral("today-gallery-next")).isEnabled());
  EXPECT_EQ(h.find(QStringLiteral("today-gallery-dots")).value(), QStringLiteral("30"));
  h.tap(h.find(QStringLiteral("today-gallery-previous")));
  h.update();
  EXPECT_EQ(h.find(QStringLiteral("today-gallery-counter")).text(), QStringLiteral("29 of 30"));
}

// The headings looked for belong to the tally's page, so they show that the page itself received
// the span and not just that a chip lit up.
TEST(TodayGallery, SpanChipsSwitchThePageAndKeepTheStyle) {
  ui::testing::Harness h(ui::NavigationStack(HabitTodayGalleryView{}), {860, 900});
  h.update();
  EXPECT_TRUE(h.find(QStringLiteral("today-span-0")).hasTrait(ui::AccessibilityTrait::selected));
  tapSpan(h, HabitSpan::week);
  EXPECT_TRUE(h.find(QStringLiteral("today-span-1")).hasTrait(ui::AccessibilityTrait::selected));
  EXPECT_FALSE(h.find(QStringLiteral("today-span-0")).hasTrait(ui::AccessibilityTrait::selected));
  EXPECT_TRUE(h.findText(QStringLiteral("KEPT THIS WEEK")).exists());
  tapSpan(h, HabitSpan::week);  // the chosen one again: nothing moves
  EXPECT_TRUE(h.findText(QStringLiteral("KEPT THIS WEEK")).exists());
  tapSpan(h, HabitSpan::month);
  EXPECT_TRUE(h.findText(QStringLiteral("KEPT THIS MONTH")).exists());
  // Three taps on the chips must leave the gallery on the style it started with.
  EXPECT_EQ(h.find(QStringLiteral("today-gallery-counter")).text(), QStringLiteral("1 of 30"));
}

TEST(TodayGallery, DrawsTheInstalledDataElseTheSamples) {
  {
    // The inner block ends this harness before the source is installed, so this gallery can only
    // have read the samples.
    ui::testing::Harness h(ui::NavigationStack(HabitTodayGalleryView{}), {860, 900});
    h.update();
    EXPECT_TRUE(h.findText(QStringLiteral("95m later")).exists());  // the sample night
  }
  // Declared before the second harness and so destroyed after it: the source stays installed for
  // as long as the gallery that reads it exists.
  const DataSourceGuard guard(anotherDay());
  ui::testing::Harness h(ui::NavigationStack(HabitTodayGalleryView{}), {860, 900});
  h.update();
  // The missing text alone would also pass on a blank page, so the next check asks for the bedtime
  // that anotherDay gives once sleep counts as done.
  EXPECT_FALSE(h.findText(QStringLiteral("95m later")).exists());
  EXPECT_TRUE(h.findText(QStringLiteral("10:35 PM")).exists());
}

TEST(TodayStyleDetail, ShowsOneStyleWithItsSpanPicker) {
  ui::testing::Harness h(ui::NavigationStack(HabitTodayStyleDetailView{{}, HabitTodayStyle::postcard}), {860, 900});
  h.update();
  EXPECT_TRUE(h.findText(QString::fromUtf8("a short note home — almost empty")).exists());
  EXPECT_TRUE(h.findText(QStringLiteral("Dear you,")).exists());
  tapSpan(h, HabitSpan::month);
  EXPECT_TRUE(h.findText(QStringLiteral("This month,")).exists());
  // The page of a single style has the span chips but no stepping, so the gallery's counter must
  // not appear.
  EXPECT_FALSE(h.find(QStringLiteral("today-gallery-counter")).exists());
}

// Every style in every span, once with the samples and once with another day;
// a sheet per style (today, week, month side by side) to look at.
TEST(TodayStyles, EveryStyleDrawsEverySpan) {
  for (const TodayStyleEntry &entry : todayStyles()) {
    for (const auto &[name, data] : {std::pair{QStringLiteral("samples"), HabitTodayData::samples()},
                                     std::pair{QStringLiteral("another-day"), anotherDay()}}) {
      // The sheet is not filled beforehand. The three pictures, 860 wide each, cover it
      // completely.
      QImage sheet(3 * 860, 900, QImage::Format_RGB32);
      QPainter p(&sheet);
      for (HabitSpan span : allHabitSpans) {
        // The picture is measured against the same style without habits, so the ground and fixed
        // decoration cancel out. The floor of 0.001 is about 774 of the 774,000 pixels.
        const QImage image = renderStyle(entry.style, data, span, 1);
        p.drawImage(rawValue(span) * 860, 0, image);
        // The compass and the constellation draw little by design: a few dots and small texts.
        EXPECT_GT(differingShare(image, renderStyle(entry.style, HabitTodayData{}, span, 1)), 0.001)
            << entry.title.toStdString() << " draws nothing of its data";
      }
      p.end();
      ui::testing::writeArtifact(sheet, styleName(entry.style) + u'-' + name);
    }
  }
}

// Each style changes with the habit count and with the day it is given.
TEST(TodayStyles, EachStyleFollowsItsHabitsAndDay) {
  for (const TodayStyleEntry &entry : todayStyles()) {
    for (HabitSpan span : allHabitSpans) {
      // The base is drawn once per style and span and compared twice, first with habits removed
      // and then with the same habits on another day. A style may pass one and fail the other.
      const QImage base = renderStyle(entry.style, HabitTodayData::samples(), span, 1);
      EXPECT_GT(differingShare(base, renderStyle(entry.style, fewerHabits(), span, 1)), 0.0005)
          << entry.title.toStdString() << " span " << rawValue(span) << " ignores the habit count";
      EXPECT_GT(differingShare(base, renderStyle(entry.style, anotherDay(), span, 1)), 0.0005)
          << entry.title.toStdString() << " span " << rawValue(span) << " ignores the day";
    }
  }
}

// No two styles look alike: a floor on the share of the page every pair draws
// differently (the sparsest, all text, still differ on more than 0.5%).
TEST(TodayStyles, NoTwoStylesLookAlike) {
  // All pictures are drawn first and compared afterwards. Thirty styles need 30 drawings for their
  // 435 pairs, and starting j at i + 1 leaves out self-comparisons and mirrored pairs.
  std::vector<std::pair<QString, QImage>> pictures;
  for (const TodayStyleEntry &entry : todayStyles())
    pictures.emplace_back(entry.title, renderStyle(entry.style, HabitTodayData::samples(), HabitSpan::today, 1));
  for (std::size_t i = 0; i < pictures.size(); ++i)
    for (std::size_t j = i + 1; j < pictures.size(); ++j)
      EXPECT_GT(differingShare(pictures[i].second, pictures[j].second), 0.003)
          << pictures[i].first.toStdString() << " and " << pictures[j].first.toStdString();
}

TEST(TodayStyles, ReferencePictures) {
  // Only these three styles are held to stored pictures, in the today span. The tests above check
  // the others by how they differ.
  for (HabitTodayStyle style : {HabitTodayStyle::tally, HabitTodayStyle::fogLine, HabitTodayStyle::ringGarden}) {
    ui::testing::Harness h(stylePage(style, HabitTodayData::samples(), HabitSpan::today), {860, 900});
    h.update();
    EXPECT_TRUE(matchesReference(h, styleName(style) + QStringLiteral("-today")));
  }
}

// A style's static layer is painted once per style, span, size, scale and
// habits shown, and again when any of them changes.
TEST(TodayStyles, StaticLayerIsKeptPerStyleSpanSizeAndHabits) {
  int painted = 0;
  // The inner closure runs only when the layer really has to be painted, so painted counts
  // paintings and not renders. The data is captured by value because some callers pass a local
  // that is gone by the time the canvas draws.
  auto page = [&painted](HabitTodayStyle style, HabitSpan span, const HabitTodayData &data) {
    return ui::Canvas([&painted, style, span, data](ui::GraphicsContext &g, QSizeF) {
      htStaticLayer(g, style, span, data, [&painted](ui::GraphicsContext &c) {
        ++painted;
        c.fill(ui::Path::ellipse({10, 10, 40, 40}), htInk());
      });
    });
  };
  const HabitTodayData &samples = HabitTodayData::samples();
  ui::testing::Harness h(page(HabitTodayStyle::branch, HabitSpan::week, samples), {200, 100});
  h.host().setDisplayScale(2);
  h.render(2);
  h.render(2);
  EXPECT_EQ(painted, 1);
  const QImage first = h.render(2);
  // At scale 2 the pixel 60, 60 is the point 30, 30, the middle of the ellipse that spans 10 to
  // 50. This render comes after the layer was painted, so the ink must come from the kept copy.
  EXPECT_EQ(first.pixelColor(60, 60), QColor(0x24, 0x1C, 0x12)) << "the kept layer lands where it was drawn";

  struct Change {
    const char *what;
    std::function<void()> apply;
  };
  HabitTodayData otherDay = samples;  // the same habits on another day: the layer stays
  otherDay.habits[0].met = !otherDay.habits[0].met;
  h.setRoot(page(HabitTodayStyle::branch, HabitSpan::week, otherDay));
  h.render(2);
  EXPECT_EQ(painted, 1);
  // The changes build on one another: each starts from the page the one before it left and alters
  // a single part of the key. Reordering them would change two parts at once and no longer show
  // which one caused the repaint.
  const std::vector<Change> changes{
      {"span", [&] { h.setRoot(page(HabitTodayStyle::branch, HabitSpan::month, samples)); }},
      {"style", [&] { h.setRoot(page(HabitTodayStyle::cloudBank, HabitSpan::month, samples)); }},
      {"habits", [&] {
         HabitTodayData fewer = samples;
         fewer.habits.pop_back();
         h.setRoot(page(HabitTodayStyle::cloudBank, HabitSpan::month, fewer));
       }},
      {"size", [&] { h.resize({220, 100}); }},
  };
  // One painting has happened so far. Each of the four changes must add exactly one, giving 5, and
  // the new scale below makes it 6.
  int expected = 1;
  for (const Change &c : changes) {
    c.apply();
    h.render(2);
    EXPECT_EQ(painted, ++expected) << c.what;
  }
  // Display scale and render scale are raised together, as they were both 2 before.
  h.host().setDisplayScale(3);
  h.render(3);
  EXPECT_EQ(painted, ++expected) << "scale";
}
