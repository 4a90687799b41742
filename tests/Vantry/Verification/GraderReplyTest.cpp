// Reading the grader's free-text reply into a verdict.
#include "AIChat/OpenRouterClient.h"

#include <gtest/gtest.h>

namespace vantry {
namespace {
using VC = OpenRouterClient::VideoClassification;

// Sends plain and JSON replies through parseVerdict with a list of candidate habits and a frame
// count, then checks which habit the verdict names and what reasoning it carries. The word helpers
// are tested first, on their own: one splits text into lower-case words, the other looks for a run
// of words inside another. Candidates get random ids, so a match is told by id as well as by name.
VerificationJob::Candidate named(const char *name) { return {QUuid::createUuid(), QString::fromUtf8(name), {}}; }

// Adds the outer braces, so table rows hold just the members of the object.
QString json(const QString &body) { return QStringLiteral("{") + body + QStringLiteral("}"); }

TEST(GraderReply, TokensAndRuns) {
  EXPECT_EQ(VC::tokens(QStringLiteral("Reading a book")), (QStringList{"reading", "a", "book"}));
  // Punctuation separates words and is dropped, so "N/A" gives two words and a lone dash gives
  // none.
  EXPECT_EQ(VC::tokens(QStringLiteral("N/A")), (QStringList{"n", "a"}));
  EXPECT_TRUE(VC::tokens(QStringLiteral("-")).isEmpty());
  // A longer word may stand for a shorter one within limits: "walking" passes for "walk", but
  // "run" is too short to be stretched to "running", and "walkathon" goes too far beyond "walk".
  EXPECT_TRUE(VC::containsTokenRun({"walking", "the", "dog"}, {"walk"}));
  EXPECT_FALSE(VC::containsTokenRun({"running"}, {"run"}));
  EXPECT_FALSE(VC::containsTokenRun({"walkathon"}, {"walk"}));
  // An empty run is not found anywhere; otherwise a name without words would match whatever was
  // said.
  EXPECT_FALSE(VC::containsTokenRun({"a"}, {}));
}

TEST(GraderReply, VerdictByReply) {
  // The order matters: "reading" fits both the first and the last habit, and the earlier one has
  // to win.
  const std::vector<VerificationJob::Candidate> habits{named("Reading"), named("Morning walk"), named("Morning run"),
                                                       named("Read the news")};
  struct Case {
    const char *name;
    QString reply;
    // How many frames the grader was shown. It sets how many must carry evidence, and 0 turns that
    // rule off.
    qint64 frames;
    int match;  // index into habits, -1 for none
    QString reasoning;
  };
  // A reply that doesn't parse as one object is treated as plain text and becomes the reasoning
  // itself. A named habit is still turned down for a confidence text starting with "low", for
  // evidence of "none" or "n/a", or for too few frames: 3 frames need 3, 24 need 5. Counts are cut
  // to whole numbers first, so 4.9 is 4 and fails, while 1e300 is ignored as if no count were
  // given.
  const std::vector<Case> cases{
      {"plain none", QStringLiteral("none"), 24, -1, QStringLiteral("none")},
      {"blank", QStringLiteral("  \n "), 24, -1, QStringLiteral("Didn't recognize a tracked habit.")},
      {"fenced json", QStringLiteral("Here:\n```json\n") + json(QStringLiteral("\"activity\":\"reading a novel\",\"reasoning\":\"A book.\"")) +
                          QStringLiteral("\n```\nDone."),
       24, 0, QStringLiteral("A book.")},
      {"two objects fail to parse", QStringLiteral("{\"activity\":\"reading\"} {\"x\":1}"), 24, -1,
       QStringLiteral("{\"activity\":\"reading\"} {\"x\":1}")},
      {"activity none", json(QStringLiteral("\"activity\":\"None of these\",\"reasoning\":\"r\"")), 24, -1, QStringLiteral("r")},
      {"run too short", json(QStringLiteral("\"activity\":\"running\",\"reasoning\":\"r\"")), 24, -1, QStringLiteral("r")},
      {"walking matches walk", json(QStringLiteral("\"activity\":\"morning walking\",\"reasoning\":\"r\"")), 24, 1, QStringLiteral("r")},
      {"earlier candidate wins", json(QStringLiteral("\"activity\":\"reading\",\"reasoning\":\"r\"")), 24, 0, QStringLiteral("r")},
      {"low confidence", json(QStringLiteral("\"activity\":\"reading\",\"confidence\":\"Lowish\",\"reasoning\":\"r\"")), 24, -1,
       QStringLiteral("Said \"Reading\", but the grader said it wasn't confident. r")},
      {"numeric confidence passes", json(QStringLiteral("\"activity\":\"reading\",\"confidence\":0.2,\"reasoning\":\"r\"")), 24, 0,
       QStringLiteral("r")},
      {"evidence none", json(QStringLiteral("\"activity\":\"reading\",\"evidence\":\"None visible\",\"reasoning\":\"r\"")), 24, -1,
       QStringLiteral("Said \"Reading\", but the grader couldn't name anything it saw that proves it. r")},
      {"evidence n/a", json(QStringLiteral("\"activity\":\"reading\",\"evidence\":\" N/A \",\"reasoning\":\"r\"")), 24, -1,
       QStringLiteral("Said \"Reading\", but the grader couldn't name anything it saw that proves it. r")},
      {"evidence dash passes", json(QStringLiteral("\"activity\":\"reading\",\"evidence\":\"-\",\"reasoning\":\"r\"")), 24, 0,
       QStringLiteral("r")},
      {"too few frames", json(QStringLiteral("\"activity\":\"reading\",\"frames_with_evidence\":2,\"reasoning\":\"r\"")), 3, -1,
       QStringLiteral("Said \"Reading\", but the evidence showed in only 2 of 3 frames (needs 3). r")},
      {"enough frames", json(QStringLiteral("\"activity\":\"reading\",\"frames_with_evidence\":5,\"reasoning\":\"r\"")), 24, 0,
       QStringLiteral("r")},
      {"string count truncates", json(QStringLiteral("\"activity\":\"reading\",\"frames_with_evidence\":\"4\",\"reasoning\":\"r\"")), 24, -1,
       QStringLiteral("Said \"Reading\", but the evidence showed in only 4 of 24 frames (needs 5). r")},
      {"fraction truncates", json(QStringLiteral("\"activity\":\"reading\",\"frames_with_evidence\":4.9,\"reasoning\":\"r\"")), 24, -1,
       QStringLiteral("Said \"Reading\", but the evidence showed in only 4 of 24 frames (needs 5). r")},
      {"huge count is ignored", json(QStringLiteral("\"activity\":\"reading\",\"frames_with_evidence\":1e300,\"reasoning\":\"r\"")), 24, 0,
       QStringLiteral("r")},
      {"frame count 0 skips the rule", json(QStringLiteral("\"activity\":\"reading\",\"frames_with_evidence\":1,\"reasoning\":\"r\"")), 0, 0,
       QStringLiteral("r")},
      {"observation when reasoning blank",
       json(QStringLiteral("\"activity\":\"reading\",\"reasoning\":\"  \",\"observation\":\"Two frames show a page.\"")), 24, 0,
       QStringLiteral("Two frames show a page.")},
      {"whole reply when no explanation", json(QStringLiteral("\"activity\":\"reading\"")), 24, 0,
       json(QStringLiteral("\"activity\":\"reading\""))},
  };
  for (const Case &c : cases) {
    const VerificationJob::Verdict v = VC::parseVerdict(c.reply, habits, c.frames);
    if (c.match < 0) {
      EXPECT_FALSE(v.isMatch()) << c.name;
      // Rejected habits get this same label as unrecognized ones; the name the grader gave
      // survives only in the reasoning.
      EXPECT_EQ(v.activityLabel, QStringLiteral("No tracked habit")) << c.name;
    } else {
      EXPECT_EQ(v.matchedHabitId, habits[size_t(c.match)].habitId) << c.name;
      // The label is the candidate's own name and not the grader's wording: "morning walking"
      // comes out as "Morning walk".
      EXPECT_EQ(v.activityLabel, habits[size_t(c.match)].name) << c.name;
    }
    EXPECT_EQ(v.reasoning, c.reasoning) << c.name;
  }
  // An activity that only fits the longer name: "reading" in "Read the news" is a prefix match of read.
  const auto v = VC::parseVerdict(json(QStringLiteral("\"activity\":\"reading\"")), {named("Read the news")}, 0);
  EXPECT_TRUE(v.isMatch());
}

}  // namespace
}  // namespace vantry
