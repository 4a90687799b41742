/*
 * Shows error records as cards at the bottom of a window and drives them as a person would, by
 * tapping cards, close buttons and the detail sheet. The fixture's tests put records into a store
 * of their own and hand it to the view through the environment; the tests without the fixture use
 * the shared store and reset it when they are done. A new record reaches the view once posted
 * events are delivered, so each test does that before it looks for text.
 */
#include "Shell/ErrorBannerView.h"
#include "Shell/GlobalErrorStore.h"
#include "Shell/HabitRefusalNotice.h"
#include "Shell/OpenUrlNotice.h"

#include "platform/system/OpenUrl.h"
#include "platform/system/Pasteboard.h"
#include "platform/ui/Color.h"
#include "platform/ui/InputModifiers.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Testing.h"
#include "support/ReferenceImages.h"

#include <gtest/gtest.h>

#include "support/Waits.h"

#include <QCoreApplication>

namespace kit_error_banner_test {
using namespace vantry;

// Builds a record with a fixed error, source and full message, so tests differ in the short
// message, the severity and the details. The last two are set after make() and replace whatever it
// chose; passing an empty QString gives a record without technical details.
AppError record(const QString &shortMessage, ErrorSeverity severity = ErrorSeverity::error,
                const QString &details = QStringLiteral("Error Domain=NSURLErrorDomain Code=-1009")) {
  AppError e = AppError::make(platform::Error(QStringLiteral("NSURLErrorDomain"), -1009,
                                              QStringLiteral("The Internet connection appears to be offline.")),
                              QStringLiteral("NetworkSmokeTest"), shortMessage);
  e.severity = severity;
  e.technicalDetails = details;
  return e;
}

class ErrorBannerTest : public ::testing::Test {
 protected:
  // The tests move the harness clock forward by seconds. An hour until dismissal keeps cards from
  // disappearing on their own in the middle of a test.
  void SetUp() override { store.autoDismissSeconds = 3600; }

  // Must be called before add() or closeButtons(), which both use the harness it creates. The
  // banner lies over a white area that counts its taps, so a test can tell whether a tap went
  // through to the content.
  ui::testing::Harness &host() {
    GlobalErrorStore *s = &store;
    int *t = &contentTaps;
    harness = std::make_unique<ui::testing::Harness>(
        ui::ZStack({ui::Color::white().onTapGesture([t] { ++*t; }), ErrorBannerView()})
            .environment<GlobalErrorStoreKey>(s),
        QSizeF(480, 600));
    return *harness;
  }
  // The store is changed first, then posted events are delivered, and then the harness updates, so
  // the banner is up to date when this returns.
  void add(const AppError &e) {
    store.add(e);
    ASSERT_TRUE(vantry_test::deliverPostedEvents());
    harness->update();
  }
  // Cards' close buttons from top to bottom.
  std::vector<ui::testing::Element> closeButtons() const {
    // Search results need not come in visual order, so they are sorted by position; index 0 is
    // then the newest card at the top.
    auto all = harness->findAllIdentified("error-banner-close");
    std::sort(all.begin(), all.end(), [](const auto &a, const auto &b) { return a.frame().top() < b.frame().top(); });
    return all;
  }

  // Declared before the harness, so it is destroyed after it. The view in the harness holds a
  // plain pointer to this store and must not outlive it.
  GlobalErrorStore store;
  int contentTaps = 0;
  std::unique_ptr<ui::testing::Harness> harness;
};


// One tap lands near the bottom edge, where cards would sit, and one in the middle. Both must
// reach the content, so an empty banner may not take up input with an invisible area.
TEST_F(ErrorBannerTest, EmptyStoreDrawsNothingAndLeavesContentUsable) {
  auto &h = host();
  EXPECT_TRUE(closeButtons().empty());
  h.tap(QPointF(240, 580));
  h.tap(QPointF(240, 300));
  EXPECT_EQ(contentTaps, 2);
}

// Of five records, 5, 4 and 3 are shown from top to bottom, while 2 and 1 stay in the store
// without a card.
TEST_F(ErrorBannerTest, ShowsTheThreeNewestWithTheNewestOnTop) {
  auto &h = host();
  for (int i = 1; i <= 5; ++i) add(record(QStringLiteral("Problem %1").arg(i)));
  h.advance(1);
  EXPECT_EQ(closeButtons().size(), 3u);
  EXPECT_FALSE(h.findText("Problem 2"));
  const QRectF newest = h.findText("Problem 5").frame();
  const QRectF middle = h.findText("Problem 4").frame();
  const QRectF oldestShown = h.findText("Problem 3").frame();
  EXPECT_LT(newest.top(), middle.top());
  EXPECT_LT(middle.top(), oldestShown.top());
  // The last card sits 8 points above the bottom edge.
  EXPECT_GT(oldestShown.bottom(), 600 - 8 - 12 - 40);
  EXPECT_TRUE(matchesReference(h, "error-banner"));
}

TEST_F(ErrorBannerTest, ClosingTheMiddleCardRemovesOnlyItsRecord) {
  auto &h = host();
  for (int i = 1; i <= 4; ++i) add(record(QStringLiteral("Problem %1").arg(i)));
  h.advance(1);
  ASSERT_TRUE(h.findText("Problem 3"));
  // With four records the cards read 4, 3, 2 from the top, so index 1 closes Problem 3. The cards
  // left are 4, 2 and 1, and the store is down to three records.
  h.tap(closeButtons()[1]);
  h.advance(1);
  EXPECT_FALSE(h.findText("Problem 3"));
  EXPECT_TRUE(h.findText("Problem 4"));
  EXPECT_TRUE(h.findText("Problem 2"));
  EXPECT_TRUE(h.findText("Problem 1")) << "the fourth record comes into view";
  ASSERT_EQ(store.errors.get().size(), 3u);
  EXPECT_EQ(closeButtons().size(), 3u);
}

TEST_F(ErrorBannerTest, SeveritiesDrawTheirColours) {
  auto &h = host();
  add(record(QStringLiteral("Heads up"), ErrorSeverity::info));
  add(record(QStringLiteral("Careful"), ErrorSeverity::warning));
  add(record(QStringLiteral("Broken"), ErrorSeverity::error));
  h.advance(1);
  EXPECT_TRUE(matchesReference(h, "error-banner-severities"));
  EXPECT_EQ(ErrorSeverityStyle::of(ErrorSeverity::warning).symbol, "exclamationmark.circle.fill");
}

TEST_F(ErrorBannerTest, TappingACardOpensTheDetailSheetWithoutEmptySections) {
  const FixedClock clock;  // the sheet shows when the error happened
  auto &h = host();
  // The empty details are the point of this record: its sheet must leave out the Technical Details
  // heading instead of showing it over nothing.
  add(record(QStringLiteral("Sync failed"), ErrorSeverity::warning, QString()));
  h.advance(1);
  h.tap(h.findText("Sync failed"));
  h.advance(1);
  EXPECT_TRUE(h.findText("Error Details"));
  EXPECT_TRUE(h.findText("Warning"));
  EXPECT_TRUE(h.findText("NetworkSmokeTest"));
  EXPECT_TRUE(h.findText("Short Message"));
  EXPECT_TRUE(h.findText("Full Message"));
  EXPECT_TRUE(h.findText("The Internet connection appears to be offline."));
  EXPECT_FALSE(h.findText("Technical Details"));
  EXPECT_TRUE(matchesReference(h, "error-detail-sheet"));
  h.tap(h.findText("Dismiss"));
  h.advance(1);
  EXPECT_FALSE(h.findText("Error Details"));
  EXPECT_EQ(store.errors.get().size(), 1u) << "closing the sheet keeps the record";
}

TEST_F(ErrorBannerTest, CopyPutsExactlyTheReportOnThePasteboardAndSaysCopiedForTwoSeconds) {
  auto &h = host();
  const AppError e = record(QStringLiteral("Upload failed"));
  add(e);
  h.advance(1);
  h.tap(h.findText("Upload failed"));
  h.advance(1);
  EXPECT_TRUE(h.findText("Technical Details"));
  // Puts other text on the pasteboard first, so the comparison below can't pass on something left
  // there earlier.
  platform::Pasteboard::setString(QStringLiteral("something else"));
  h.tap(h.findText("Copy"));
  EXPECT_EQ(platform::Pasteboard::string(), e.reportText());
  EXPECT_TRUE(h.findText("Copied!"));
  // The second press comes at 1.0 s. At 1.95 s the button must still say Copied!, and at 2.05 s it
  // must be back to Copy. Had the second press restarted the two seconds, the word would stay
  // until 3.0 s.
  h.advance(1.0);
  h.tap(h.findText("Copied!"));  // a second press does not extend the first press's reset
  h.advance(0.95);
  EXPECT_TRUE(h.findText("Copied!"));
  h.advance(0.1);
  EXPECT_FALSE(h.findText("Copied!"));
  EXPECT_TRUE(h.findText("Copy"));
}

// No store is placed in the environment here, so the view has to find the shared one. The inner
// block ends the harness before the shared store is reset, so the view never looks at a store that
// is gone.
TEST(ErrorBannerWithoutStore, FallsBackToTheSharedStore) {
  {
    GlobalErrorStore::shared().autoDismissSeconds = 3600;
    ui::testing::Harness h(ErrorBannerView(), {480, 400});
    GlobalErrorStore::shared().add(record(QStringLiteral("Shown anyway")));
    ASSERT_TRUE(vantry_test::deliverPostedEvents());
    h.advance(0.5);
    EXPECT_TRUE(h.findText("Shown anyway"));
  }
  GlobalErrorStore::resetSharedForTesting();
}

// A link nothing could open ("Visit Website" without a browser): the card
// names the address, so it can be copied into a browser by hand.
TEST(ErrorBannerWithoutStore, ALinkNothingOpenedNamesItsAddress) {
  {
    GlobalErrorStore::shared().autoDismissSeconds = 3600;
    OpenUrlNotice::resetForTesting();
    OpenUrlNotice::install();
    // Setting an empty handler returns the one that install() had put in place. The test can then
    // call it directly with a made-up failure and doesn't have to try opening a link on the
    // machine.
    const platform::OpenUrlFailureHandler installed = platform::setOpenUrlFailureHandler({});
    ASSERT_TRUE(installed);
    ui::testing::Harness h(ErrorBannerView(), {480, 400});
    installed(QUrl(QStringLiteral("https://vantry.example/")), QStringLiteral("Nothing opened it."));
    ASSERT_TRUE(vantry_test::deliverPostedEvents());
    h.advance(0.5);
    EXPECT_TRUE(h.findText(QStringLiteral("No program opened https://vantry.example/")).exists()) << qPrintable(h.dump());
  }
  // Both resets matter to later tests: one undoes the installed notice, the other drops the record
  // and the changed dismissal time.
  OpenUrlNotice::resetForTesting();
  GlobalErrorStore::resetSharedForTesting();
}

// A write of a habit the backend refused: the card says what was not kept,
// its sheet the backend's refusal in words and what the habit shows now.
TEST(ErrorBannerWithoutStore, AHabitWriteTheBackendRefusedSaysWhyInWords) {
  {
    // The sheet opened below shows when the refusal happened, so the time is held still for the
    // reference image.
    const FixedClock clock;
    GlobalErrorStore::shared().autoDismissSeconds = 3600;
    ui::testing::Harness h(ErrorBannerView(), {480, 600});
    const HabitController::WriteRefusal refusal{
        QUuid::createUuid(), QStringLiteral("Your change to Diet wasn't saved"),
        QStringLiteral("A habit's goal keeps at most 10,000 characters. Shorten it and try again."),
        QStringLiteral("Diet shows what the server keeps.")};
    GlobalErrorStore::shared().add(HabitRefusalNotice::record(refusal));
    ASSERT_TRUE(vantry_test::deliverPostedEvents());
    h.advance(0.5);
    EXPECT_TRUE(matchesReference(h, "error-banner-habit-refused"));
    // The card joins the title and the reason with a full stop and a space. The title in the
    // refusal has no full stop of its own, so the joining has to add it.
    const QString card = QStringLiteral(
        "Your change to Diet wasn't saved. A habit's goal keeps at most 10,000 characters. Shorten it and try again.");
    h.tap(h.findText(card));
    h.advance(1);
    EXPECT_TRUE(h.findText("Warning"));
    EXPECT_TRUE(h.findText("Habits"));
    EXPECT_TRUE(h.findText(card)) << qPrintable(h.dump());
    // What the habit shows now appears in the sheet as a text of its own, apart from the sentence
    // on the card.
    EXPECT_TRUE(h.findText(refusal.shown));
    // A refusal in words carries no technical details, so the sheet must leave that section out
    // here as well.
    EXPECT_FALSE(h.findText("Technical Details"));
    EXPECT_TRUE(matchesReference(h, "error-detail-sheet-habit-refused"));
  }
  GlobalErrorStore::resetSharedForTesting();
}

}  // namespace kit_error_banner_test
