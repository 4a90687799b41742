// Reading an item's wording: does it ask for a session recording, or for a plan?
#include "ShinglesKit/core/RequestWording.h"

#include <gtest/gtest.h>

namespace shingles {
namespace {

TEST(RequestWording, SessionReplay) {
  EXPECT_FALSE(mentionsSessionReplay(std::nullopt));
  EXPECT_FALSE(mentionsSessionReplay(QString()));
  for (const char *yes : {"Check PostHog", "see the SESSION REPLAY", "please attach my session", "look at the session"})
    EXPECT_TRUE(mentionsSessionReplay(QString::fromLatin1(yes))) << yes;
  for (const char *no : {"attach the logs", "session timeout error"})
    EXPECT_FALSE(mentionsSessionReplay(QString::fromLatin1(no))) << no;
}

TEST(RequestWording, PlanRequests) {
  struct Case {
    const char *text;
    bool plan;
  };
  const std::vector<Case> cases = {
      {"Just plan the release", true},
      {"plan first", true},
      {"Make a plan for onboarding", true},
      {"We have a plan for it", false},
      {"a plan for the release", true},
      {"plan, not code", true},
      {"Please don't write code yet", true},
      {"do not build it yet", true},
      {"don't build the app", false},
      {"I don't think so", false},
      {"no code changes", true},
      {"without writing any code", false},
      {"Fix the login button", false},
      {"don\u2019t implement", true},
      {"don't implement", true},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(looksLikePlanRequest(QString::fromUtf8(c.text), {}), c.plan) << c.text;
    // The same words as the last steps of a long list, a word a step, wherever
    // they fall against the stretches of words the reading takes at a time.
    for (const int before : {1, 4090, 4095, 4100, 4104, 4108, 4112, 4120, 9000}) {
      StepList steps;
      for (int i = 0; i < before; ++i) steps.append(u"x");
      for (const QString &word : QString::fromUtf8(c.text).split(u' ')) steps.append(word);
      EXPECT_EQ(looksLikePlanRequest(QStringLiteral("Item"), steps), c.plan) << c.text << " after " << before;
    }
  }
  // The test instructions are read too, after the description.
  EXPECT_TRUE(looksLikePlanRequest("Onboarding rework", {"Open the app", "Only plan it"}));
  EXPECT_FALSE(looksLikePlanRequest("Onboarding rework", {"Open the app"}));
  // A phrase early in a long list is found; words in the description and the
  // first step read as neighbours.
  StepList long_;
  long_.append(u"plan");
  for (int i = 0; i < 20000; ++i) long_.append(u"x y");
  EXPECT_TRUE(looksLikePlanRequest("Just", long_));
  EXPECT_FALSE(looksLikePlanRequest("Fix", long_));
}

}  // namespace
}  // namespace shingles
