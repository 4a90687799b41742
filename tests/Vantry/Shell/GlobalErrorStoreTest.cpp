#include "Shell/GlobalErrorStore.h"

#include "platform/core/Calendar.h"

#include <gtest/gtest.h>

#include "support/Waits.h"

#include <QLocale>

using namespace vantry;

namespace {
void drainMainQueue() { ASSERT_TRUE(vantry_test::deliverPostedEvents()); }
using vantry_test::runUntil;

platform::Error sampleError(const QString &text = QStringLiteral("Internet connection unavailable")) {
  return platform::Error(QStringLiteral("NSURLErrorDomain"), -1009, text);
}
}  // namespace

TEST(AppError, JsonKeysAndSeverityStrings) {
  const AppError e = AppError::make(sampleError(), "Net", "Offline");
  const QJsonObject o = e.toJson();
  EXPECT_EQ(o.keys(), (QStringList{"fullMessage", "id", "severity", "shortMessage", "source", "technicalDetails", "timestamp"}));
  EXPECT_EQ(o["severity"].toString(), "error");
  EXPECT_EQ(AppError::fromJson(o), e);
  QJsonObject missing = o;
  missing.remove("source");
  EXPECT_FALSE(AppError::fromJson(missing));
  QJsonObject badSeverity = o;
  badSeverity["severity"] = "Error";
  EXPECT_FALSE(AppError::fromJson(badSeverity));
  EXPECT_EQ(ErrorSeverities::fromRawValue("info"), ErrorSeverity::info);
  EXPECT_EQ(ErrorSeverities::capitalized(ErrorSeverity::warning), "Warning");
}

TEST(AppError, ReportTextLayout) {
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  AppError e = AppError::make(sampleError(), "NetworkSmokeTest", "No internet connection");
  e.timestamp = *platform::Calendar::date(2024, 3, 5, 14, 7, 9);
  const QString text = e.reportText();
  EXPECT_TRUE(text.startsWith("=== Error ===\nTime: 3/5/24, 2:07:09\u202FPM\nSeverity: Error\nSource: NetworkSmokeTest\n"
                              "\nShort: No internet connection\n\nFull: Internet connection unavailable\n"
                              "\nTechnical Details:\nError Domain=NSURLErrorDomain Code=-1009"))
      << text.toStdString();
  EXPECT_TRUE(text.endsWith("\n\n=== End Error ==="));
  // The locale's own medium time, not a fixed 12-hour pattern.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_TRUE(e.reportText().startsWith("=== Error ===\nTime: 05.03.24, 14:07:09\n")) << e.reportText().toStdString();
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

  e.technicalDetails.clear();
  EXPECT_TRUE(e.reportText().endsWith("\nFull: Internet connection unavailable\n\n=== End Error ==="));
  QLocale::setDefault(QLocale::c());
}

class ErrorStoreTest : public ::testing::Test {
 protected:
  ~ErrorStoreTest() override { GlobalErrorStore::resetSharedForTesting(); }
  GlobalErrorStore &store = (GlobalErrorStore::resetSharedForTesting(), GlobalErrorStore::shared());
};

TEST_F(ErrorStoreTest, ReportLandsOnTheMainQueueNewestFirst) {
  store.report(sampleError(), "A", "first");
  EXPECT_TRUE(store.errors().empty());  // queued, even from the main thread
  store.report(sampleError(), "B", "second");
  drainMainQueue();
  ASSERT_EQ(store.errors().size(), 2u);
  EXPECT_EQ(store.errors()[0].source, "B");
  EXPECT_EQ(store.errors()[1].source, "A");
  EXPECT_EQ(store.errors()[0].severity, ErrorSeverity::error);
}

TEST_F(ErrorStoreTest, ClearBeforeTheQueuedTurnDoesNotDropTheRecord) {
  store.report(sampleError(), "A", "kept");
  store.clear();
  drainMainQueue();
  EXPECT_EQ(store.errors().size(), 1u);
}

TEST_F(ErrorStoreTest, CapKeepsFiftyAndOrphanedTimersFireHarmlessly) {
  store.autoDismissSeconds = 0.2;
  std::vector<QUuid> ids;
  for (int i = 0; i < 51; ++i) {
    AppError e = AppError::make(sampleError(), "S", QString::number(i));
    ids.push_back(e.id);
    store.add(e);
  }
  drainMainQueue();
  ASSERT_EQ(store.errors().size(), 50u);
  EXPECT_EQ(store.errors().front().shortMessage, "50");
  EXPECT_EQ(store.errors().back().shortMessage, "1");
  EXPECT_TRUE(store.hasTimerFor(ids[0]));  // the dropped record keeps its timer
  EXPECT_TRUE(runUntil([&] { return store.errors().empty() && !store.hasTimerFor(ids[0]); }));
}

TEST_F(ErrorStoreTest, DismissCancelsTheTimerAndClearsTheHighlight) {
  store.autoDismissSeconds = 0.1;
  AppError e = AppError::make(sampleError(), "S", "x");
  store.add(e);
  drainMainQueue();
  store.currentError = e;
  store.dismiss(e.id);
  EXPECT_TRUE(store.errors().empty());
  EXPECT_FALSE(store.currentError());
  EXPECT_FALSE(store.hasTimerFor(e.id));
  store.dismiss(QUuid::createUuid());  // unknown id: nothing happens
}

TEST_F(ErrorStoreTest, RecordsLeaveByThemselves) {
  store.autoDismissSeconds = 0.05;
  store.report(sampleError(""), "S", "empty description still reported");
  drainMainQueue();
  ASSERT_EQ(store.errors().size(), 1u);
  EXPECT_EQ(store.errors()[0].fullMessage, "");
  EXPECT_TRUE(runUntil([&] { return store.errors().empty(); }));
}
