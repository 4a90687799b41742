// Signing out with entries the backend never received: they are pushed first
// when it answers, kept on disk as the user's outbox when it does not, and sent
// at that user's next sign-in.
#include "Vantry/Backend/BackendTestSupport.h"

#include "Habits/HabitEntryLog.h"

#include "platform/core/DocumentStore.h"

namespace vantry::testing {
namespace {

class SignOutOutboxTest : public BackendTest {
 protected:
  const QString entriesPath = platform::Paths::documentPath(QString::fromLatin1(HabitEntryLog::kFileName));
  const QUuid habit{QStringLiteral("{0b6f8a52-3c1d-4e2f-9a7b-5c6d7e8f9a0b}")};

  // The user's slice on disk: entries and unsent ids.
  QJsonObject storedSlice(const QString &userId) const {
    const auto read = platform::DocumentStore::readJson(entriesPath, platform::store_limits::habitEntries);
    return read.document.object().value(userId).toObject();
  }
  // Two completed days whose push cannot reach the backend.
  void completeTwoDaysWhileTheBackendIsDown() {
    server.scriptFailure("POST", QStringLiteral("/rest/v1/habit_entries"), fake::HttpReply::dropped(), 1000);
    HabitEntryLog::shared().completeDay(habit, QStringLiteral("2026-03-01"));
    HabitEntryLog::shared().completeDay(habit, QStringLiteral("2026-03-02"));
    ASSERT_TRUE(waitForBackgroundWork());
    ASSERT_EQ(HabitEntryLog::shared().unsent().size(), 2u);
  }
};

TEST_F(SignOutOutboxTest, UnsentEntriesOutliveSignOutAndGoAtTheNextSignIn) {
  const QString userId = signIn().id;
  HabitEntryLog::shared().loadForUser(userId);
  completeTwoDaysWhileTheBackendIsDown();

  await(auth().signOutAfterPushing(std::chrono::milliseconds(300)));
  EXPECT_FALSE(auth().isLoggedIn.get());
  EXPECT_TRUE(HabitEntryLog::shared().entries.get().empty());
  const QJsonObject outbox = storedSlice(userId);
  EXPECT_EQ(outbox.value("entries").toArray().size(), 2);
  EXPECT_EQ(outbox.value("unsent").toArray().size(), 2);
  EXPECT_TRUE(server.tables().rows(QStringLiteral("habit_entries")).empty());

  // The backend is back; the same user signs in and the outbox goes out.
  server.clearScriptedFailures();
  signIn();
  HabitEntryLog::shared().loadForUser(userId);
  ASSERT_TRUE(waitForBackgroundWork());
  EXPECT_EQ(server.tables().rows(QStringLiteral("habit_entries")).size(), 2u);
  EXPECT_TRUE(HabitEntryLog::shared().unsent().empty());
  EXPECT_TRUE(storedSlice(userId).value("unsent").toArray().isEmpty());
}

TEST_F(SignOutOutboxTest, WhatIsSentBeforeSignOutLeavesNoOutbox) {
  const QString userId = signIn().id;
  HabitEntryLog::shared().loadForUser(userId);
  completeTwoDaysWhileTheBackendIsDown();
  server.clearScriptedFailures();

  await(auth().signOutAfterPushing(std::chrono::seconds(60)));
  EXPECT_FALSE(auth().isLoggedIn.get());
  EXPECT_EQ(server.tables().rows(QStringLiteral("habit_entries")).size(), 2u);
  EXPECT_TRUE(storedSlice(userId).isEmpty());
}

}  // namespace
}  // namespace vantry::testing
