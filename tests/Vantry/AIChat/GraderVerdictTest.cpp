// The grader reply parse: the cases the verification tests leave out, and the
// worked example, as one table.
#include "AIChat/OpenRouterClient.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace vantry::testing {
namespace {
using VC = OpenRouterClient::VideoClassification;

// Each candidate gets a fresh random id, so the tests can tell by id alone which one was credited;
// the third field stays empty.
VideoCandidate named(const char *name) { return {QUuid::createUuid(), QString::fromUtf8(name), {}}; }

TEST(GraderVerdict, EdgeCases) {
  // The cases below refer to these habits by position, so a new one belongs at the end. The names
  // overlap on purpose: "walking the dog" must pick "Walk" at 3 and not "Morning walk" at 1, and
  // "news" must find "Read the news" at 2. "None" is a real habit here, yet the activity "none"
  // must still match nothing.
  const std::vector<VideoCandidate> habits{named("Reading"), named("Morning walk"), named("Read the news"),
                                                       named("Walk"), named("None")};
  struct Case {
    const char *name;
    QString reply;
    // Passed to parseVerdict as the number of frames in the clip. The number of frames that must
    // show evidence depends on it: 5 of 24, but all 3 of 3.
    qint64 frames;
    int match;  // index into habits, -1 for none
    QString reasoning;
  };
  // Builds the reasoning expected after a refusal: the habit's own name, the reason, then the
  // grader's explanation. The habit is spelled as the user has it, so an activity of "reading a
  // novel" is reported as "Reading".
  const auto refused = [](const char *habit, const char *why, const char *rest) {
    return QStringLiteral("Said \"%1\", but %2. %3").arg(QString::fromUtf8(habit), QString::fromUtf8(why), QString::fromUtf8(rest));
  };
  const char *noEvidence = "the grader couldn't name anything it saw that proves it";
  // The optional fields refuse a match only when they are present and usable. Evidence that is
  // empty or only whitespace refuses, while a reply without the key passes; a frame count given as
  // the word "two" is ignored, while the number 2 of 24 refuses.
  const std::vector<Case> cases{
      {"worked example",
       QStringLiteral("I looked at the clip.\n```json\n{\"activity\":\"reading a novel\",\"confidence\":\"high\",\"evidence\":"
                      "\"an open book held in view\",\"frames_with_evidence\":2,\"reasoning\":\"A book is visible.\"}\n```"),
       24, -1, QStringLiteral("Said \"Reading\", but the evidence showed in only 2 of 24 frames (needs 5). A book is visible.")},
      {"single token inside the name", QStringLiteral("{\"activity\":\"news\",\"reasoning\":\"r\"}"), 24, 2, QStringLiteral("r")},
      {"walk in walking the dog", QStringLiteral("{\"activity\":\"walking the dog\",\"reasoning\":\"r\"}"), 24, 3, QStringLiteral("r")},
      {"none even with a None habit", QStringLiteral("{\"activity\":\"none\",\"reasoning\":\"r\"}"), 24, -1, QStringLiteral("r")},
      {"medium confidence passes", QStringLiteral("{\"activity\":\"reading\",\"confidence\":\"Medium\",\"reasoning\":\"r\"}"), 24, 0,
       QStringLiteral("r")},
      {"empty evidence", QStringLiteral("{\"activity\":\"reading\",\"evidence\":\"\",\"reasoning\":\"r\"}"), 24, -1,
       refused("Reading", noEvidence, "r")},
      {"blank evidence", QStringLiteral("{\"activity\":\"reading\",\"evidence\":\" \\n \",\"reasoning\":\"r\"}"), 24, -1,
       refused("Reading", noEvidence, "r")},
      {"evidence absent", QStringLiteral("{\"activity\":\"reading\",\"reasoning\":\"r\"}"), 24, 0, QStringLiteral("r")},
      {"frames as a word", QStringLiteral("{\"activity\":\"reading\",\"frames_with_evidence\":\"two\",\"reasoning\":\"r\"}"), 24, 0,
       QStringLiteral("r")},
      {"frames 2 of 3", QStringLiteral("{\"activity\":\"reading\",\"frames_with_evidence\":2,\"reasoning\":\"r\"}"), 3, -1,
       refused("Reading", "the evidence showed in only 2 of 3 frames (needs 3)", "r")},
      {"refusal without explanation trims the end",
       QStringLiteral("{\"activity\":\"reading\",\"confidence\":\"low\",\"reasoning\":\" \",\"observation\":\"\"}"), 24, -1,
       QStringLiteral("Said \"Reading\", but the grader said it wasn't confident. {\"activity\":\"reading\",\"confidence\":\"low\","
                      "\"reasoning\":\" \",\"observation\":\"\"}")},
  };
  for (const Case &c : cases) {
    const VideoVerdict v = VC::parseVerdict(c.reply, habits, c.frames);
    // A refused or unmatched reply must carry neither an id nor the habit's name as its label; a
    // refused habit is mentioned in the reasoning alone.
    if (c.match < 0) {
      EXPECT_FALSE(v.matchedHabitId.has_value()) << c.name;
      EXPECT_EQ(v.activityLabel, QStringLiteral("No tracked habit")) << c.name;
    } else {
      EXPECT_EQ(v.matchedHabitId, std::optional<QUuid>(habits[size_t(c.match)].habitId)) << c.name;
      EXPECT_EQ(v.activityLabel, habits[size_t(c.match)].name) << c.name;
    }
    EXPECT_EQ(v.reasoning, c.reasoning) << c.name;
  }
}

// One table with the backend's functions (backend/tests/activity-matches.tsv):
// a negated activity, or one naming two habits, names none.
TEST(GraderVerdict, ActivitiesNameCandidatesAsTheBackendReadsThem) {
  // The macro has to expand to a string literal, because QStringLiteral needs its text at compile
  // time.
  QFile f(QStringLiteral(VANTRY_ACTIVITY_MATCHES));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  int cases = 0;
  for (const QString &line : QString::fromUtf8(f.readAll()).split(u'\n')) {
    // This also drops the empty piece that split leaves after the file's last newline.
    if (line.isEmpty() || line.startsWith(u'#')) continue;
    const QStringList c = line.split(u'\t');
    // The columns are a case label, the candidate names separated by "|", the activity, and the
    // expected index or "-" for none. The assertion stops the test before a short row is indexed
    // out of range.
    ASSERT_EQ(c.size(), 4) << line.toStdString();
    std::vector<VideoCandidate> candidates;
    for (const QString &name : c[1].split(u'|')) candidates.push_back({QUuid::createUuid(), name, {}});
    // The result points into the candidates vector, so the comparison below is by identity. The
    // vector must not grow after this call, or both pointers could dangle.
    const VideoCandidate *got = VC::namedCandidate(c[2], candidates);
    const VideoCandidate *want = c[3] == u"-" ? nullptr : &candidates[c[3].toUInt()];
    EXPECT_EQ(got, want) << c[0].toStdString();
    // The whole parse credits the same habit.
    const VideoVerdict v = VC::parseVerdict(QStringLiteral("{\"activity\": %1}").arg(QString::fromUtf8(
                                                QJsonDocument(QJsonArray{c[2]}).toJson(QJsonDocument::Compact).mid(1).chopped(1))),
                                            candidates, 0);
    // The activity was encoded as a one-element JSON array and stripped of its brackets, which
    // leaves a quoted string with its special characters escaped. The reply holds no confidence,
    // evidence or frame count, so the name match alone decides, even with 0 frames.
    EXPECT_EQ(v.matchedHabitId, want ? std::optional<QUuid>(want->habitId) : std::nullopt) << c[0].toStdString();
    ++cases;
  }
  // Without a lower bound, a file that held nothing but comments would pass with no case checked.
  EXPECT_GE(cases, 10);
}

}  // namespace
}  // namespace vantry::testing
