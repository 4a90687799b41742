#include "ShinglesKit/src/ThreadSupport.h"

#include <gtest/gtest.h>

using namespace shingles;

namespace {

TestResult verdict(TestVerdict v, const char *at) {
  TestResult t;
  t.result = v;
  t.at = QString::fromLatin1(at);
  return t;
}

AgentAction action(const char *at) {
  AgentAction a;
  a.at = QString::fromLatin1(at);
  a.commitId = QStringLiteral("abc123");
  return a;
}

TEST(ThreadSupportTest, LatestTestResultIsTheLastVerdictInTheList) {
  EXPECT_EQ(latestTestResultId({}), std::nullopt);
  EXPECT_EQ(latestTestResultId({action("2026-01-01T00:00:00Z"), action("2026-01-02T00:00:00Z")}), std::nullopt);
  EXPECT_EQ(latestTestResultId({verdict(TestVerdict::passed, "T1"), action("T2"), verdict(TestVerdict::failed, "T3"),
                                action("T4")}),
            QStringLiteral("test_result-failed-T3"));
  // Equal times: the later entry wins.
  EXPECT_EQ(latestTestResultId({verdict(TestVerdict::failed, "T1"), verdict(TestVerdict::passed, "T1")}),
            QStringLiteral("test_result-passed-T1"));
  // The id carries the stored kind as it came.
  TestResult odd = verdict(TestVerdict::failed, "T5");
  odd.kind = ResultEntryKind::agentAction;
  EXPECT_EQ(latestTestResultId({odd}), QStringLiteral("agent_action-failed-T5"));
}

TEST(ThreadSupportTest, EveryViewerRequestIsNew) {
  const QUrl url(QStringLiteral("https://example.test/a.png"));
  const ViewerImageRef first{.url = url};
  const ViewerImageRef second{.url = url};
  EXPECT_NE(first, second);
  EXPECT_EQ(first, first);
  EXPECT_FALSE(first.id.isNull());
}

}  // namespace
