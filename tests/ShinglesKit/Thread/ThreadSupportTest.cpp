/*
 * Checks the helpers that turn a shingle's stored results into thread rows, captions, spoken
 * texts, details and media paths. Small builders make verdicts and agent actions with little more
 * than a time, and flattening helpers turn the outcome into string lists that compare in one go.
 * Many times are short texts such as "T1", since ids carry the time as stored and text that
 * doesn't parse is shown unchanged. The timestamp test pins the process-wide clock and has to
 * release it at the end; the media test works on real files in a temporary folder.
 */
#include "ShinglesKit/src/ThreadSupport.h"

#include "platform/core/Date.h"
#include <QTemporaryDir>

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace shingles;

namespace {

// Sets the verdict and its time and leaves the rest at its defaults, so a test shows exactly which
// other fields matter to it.
TestResult verdict(TestVerdict v, const char *at) {
  TestResult t;
  t.result = v;
  t.at = QString::fromLatin1(at);
  return t;
}

// The commit id is the same for every action, so the ids of two actions differ by their time
// alone, as in agent_action-abc123-T2 and agent_action-abc123-T4.
AgentAction action(const char *at) {
  AgentAction a;
  a.at = QString::fromLatin1(at);
  a.commitId = QStringLiteral("abc123");
  return a;
}

// The search goes by place in the list and steps over agent actions: with passed T1, an action,
// failed T3 and another action, it gives the failed T3. A list without a verdict gives no id at
// all.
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
  // The entry is still found as a verdict, because its type decides that, while the prefix of its
  // id comes from the kind field.
  odd.kind = ResultEntryKind::agentAction;
  EXPECT_EQ(latestTestResultId({odd}), QStringLiteral("agent_action-failed-T5"));
}

// Each request gets an id of its own when it is built, and the id takes part in the comparison.
// Asking for the same picture twice therefore counts as a change, while a request still equals
// itself.
TEST(ThreadSupportTest, EveryViewerRequestIsNew) {
  const QUrl url(QStringLiteral("https://example.test/a.png"));
  const ViewerImageRef first{.url = url};
  const ViewerImageRef second{.url = url};
  EXPECT_NE(first, second);
  EXPECT_EQ(first, first);
  EXPECT_FALSE(first.id.isNull());
}


// Copies the row ids into a plain vector so that the whole order is compared at once.
std::vector<QString> rowTexts(const ThreadResults &r) {
  std::vector<QString> out;
  for (const QString &id : r.rowIds) out.push_back(id);
  return out;
}

TEST(ThreadSupportTest, ResultsSeedOldestFirstEachRowWithAnIdentityOfItsOwn) {
  // An entry of a kind this code can't read. It sits in the middle of the list and must leave no
  // row: seven entries go in and six rows come out.
  const ResultEntry unreadable{UnreadableEntry{QJsonValue(QStringLiteral("future kind"))}};
  // Stored newest first, with a repeated verdict and a tie between kinds.
  const ThreadResults r = ThreadResults::seeded({verdict(TestVerdict::failed, "2026-01-03T00:00:00Z"),
                                                 action("2026-01-02T00:00:00Z"), unreadable,
                                                 verdict(TestVerdict::failed, "2026-01-03T00:00:00Z"),
                                                 verdict(TestVerdict::passed, "2026-01-02T00:00:00Z"),
                                                 action("2026-01-01T00:00:00.500Z"), action("2026-01-01T00:00:00Z")});
  // Times are ordered as text, not as moments, so 00:00:00.500Z comes above 00:00:00Z although it
  // is half a second later. The repeated verdict keeps both rows, and the second gets "#2" so that
  // ids stay unique.
  EXPECT_EQ(rowTexts(r), (std::vector<QString>{
                             QStringLiteral("agent_action-abc123-2026-01-01T00:00:00.500Z"),  // "." sorts before "Z"
                             QStringLiteral("agent_action-abc123-2026-01-01T00:00:00Z"),
                             QStringLiteral("agent_action-abc123-2026-01-02T00:00:00Z"),  // equal times keep stored order
                             QStringLiteral("test_result-passed-2026-01-02T00:00:00Z"),
                             QStringLiteral("test_result-failed-2026-01-03T00:00:00Z"),
                             QStringLiteral("test_result-failed-2026-01-03T00:00:00Z#2"),
                         }));
  // The newest verdict is one row, not both copies.
  EXPECT_EQ(r.latestTestRowId, QStringLiteral("test_result-failed-2026-01-03T00:00:00Z#2"));
  // The two lists run in parallel, the id at an index naming the entry at that index, so an entry
  // that is dropped has to be dropped from both.
  EXPECT_EQ(r.entries.size(), r.rowIds.size());

  EXPECT_EQ(ThreadResults::seeded({}).latestTestRowId, std::nullopt);
  EXPECT_EQ(ThreadResults::seeded({action("T2"), action("T1")}).latestTestRowId, std::nullopt);
  // The first use of a key keeps it as it is, and later ones are numbered from 2, counted per key:
  // the "b" in between doesn't affect the numbers of "a".
  EXPECT_EQ(distinctKeys({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("a")}),
            (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a#2"), QStringLiteral("a#3")}));
}

TEST(ThreadSupportTest, TimestampsParseStrictlyAndAgeInWholeUnits) {
  const platform::Date now = *platform::Iso8601::parse(QStringLiteral("2026-03-10T12:00:00Z"), false);
  // With the clock pinned, the ages below are exact to the second and boundaries such as 59 and 60
  // can be tested.
  platform::Clock::setFixed(now);
  // Goes through text on purpose, since the function under test takes the stored string and has to
  // parse it.
  const auto ago = [&](double seconds) { return platform::Iso8601::format(now.addingTimeInterval(-seconds), true); };
  // Each pair sits at or next to a change of unit. Units are cut, not rounded: 3599 s is 59.98
  // minutes and reads 59m, and 86399 s still reads 23h. A time 300 s in the future counts as now.
  const std::pair<double, const char *> ages[] = {
      {59, "just now"}, {60, "1m ago"},   {3599, "59m ago"}, {3600, "1h ago"},
      {86399, "23h ago"}, {86400, "1d ago"}, {-300, "just now"}, {5 * 86400 + 7, "5d ago"}};
  for (const auto &[age, text] : ages) EXPECT_EQ(relativeTimestamp(ago(age)), QString::fromUtf8(text)) << age;

  // With and without a fraction, and with an offset, the caption is "absolute · relative".
  for (const char *parses : {"2026-03-10T11:55:00.250Z", "2026-03-10T11:55:00Z", "2026-03-10T13:55:00+02:00"}) {
    // All three mean 11:55 UTC, the last one through its offset of two hours. The one with a
    // fraction is 299.75 s old, which cuts to 4 minutes, while the others are exactly 5, so either
    // ending is accepted.
    const QString caption = timestampCaption(QString::fromLatin1(parses));
    EXPECT_TRUE(caption.endsWith(QStringLiteral(" \u00b7 4m ago")) || caption.endsWith(QStringLiteral(" \u00b7 5m ago")))
        << caption.toStdString();
    EXPECT_TRUE(caption.startsWith(QStringLiteral("Mar 10"))) << caption.toStdString();
    EXPECT_FALSE(caption.contains(QStringLiteral("2026"))) << "no year";
  }
  // A space for the "T", or no zone: shown as stored, alone.
  for (const char *stored : {"2026-03-10 11:55:00", "2026-03-10T11:55:00", "", "yesterday"}) {
    // Text that doesn't parse passes through all three functions unchanged, and the caption adds
    // no separator or age to it.
    const QString text = QString::fromLatin1(stored);
    EXPECT_EQ(timestampCaption(text), text);
    EXPECT_EQ(absoluteTimestamp(text), text);
    EXPECT_EQ(relativeTimestamp(text), text);
  }
  // The pinned clock is shared by the whole process, so later tests would otherwise go on living
  // in March 2026.
  platform::Clock::useSystem();
}

TEST(ThreadSupportTest, SpokenTextsAndAgentBodies) {
  TestResult passed = verdict(TestVerdict::passed, "T1");
  EXPECT_EQ(spokenText(passed), QStringLiteral("Looks good."));
  EXPECT_EQ(spokenText(verdict(TestVerdict::failed, "T1")), QStringLiteral("Didn\u2019t work."));
  passed.notes = QString();
  // An attachment switches off the stock sentence: this passing verdict read "Looks good." before
  // it had one.
  passed.imageUrls = {QStringLiteral("a.jpg")};
  EXPECT_EQ(spokenText(passed), QString()) << "attachments without notes read nothing";
  // Written notes are read out whether or not there are attachments.
  passed.notes = QStringLiteral("Still crashes");
  EXPECT_EQ(spokenText(passed), QStringLiteral("Still crashes"));

  // The thread and the details sheet treat a repeated description differently: the thread shows
  // "Fixed it" once, the details keep it twice. An empty summary leaves no blank lines above the
  // description.
  const struct {
    const char *summary;
    std::optional<QString> description;
    const char *shown;
    const char *detailsBody;
  } bodies[] = {
      {"Fixed it", std::nullopt, "Fixed it", "Fixed it"},
      {"Fixed it", QStringLiteral("Fixed it"), "Fixed it", "Fixed it\n\nFixed it"},
      {"Fixed it", QStringLiteral("Moved the call"), "Fixed it\n\nMoved the call", "Fixed it\n\nMoved the call"},
      {"", QStringLiteral("Only this"), "Only this", "Only this"},
      {"", std::nullopt, "", ""},
  };
  for (const auto &b : bodies) {
    AgentAction a = action("T1");
    a.summary = QString::fromUtf8(b.summary);
    a.detailedDescription = b.description;
    EXPECT_EQ(agentActionBodyText(a), QString::fromUtf8(b.shown));
    EXPECT_EQ(agentActionDetails(a, a.id()).body, QString::fromUtf8(b.detailsBody));
  }
}

// Puts facts first and sections after them in square brackets, so one comparison covers labels,
// values, order and which of the two groups an entry is in.
QStringList factLines(const SGMessageDetails &d) {
  QStringList out;
  for (const auto &f : d.facts) out << f.label + QStringLiteral(": ") + f.value;
  for (const auto &s : d.sections) out << QStringLiteral("[") + s.label + QStringLiteral("] ") + s.value;
  return out;
}

TEST(ThreadSupportTest, DetailsOfTheReportAgentActionsAndVerdicts) {
  ShingleItem item;
  item.stableId = QStringLiteral("crash-on-save");
  item.title = QStringLiteral("It crashes when I save");
  // A time that doesn't parse is shown as stored, which keeps the expected line free of the clock
  // and the time zone.
  item.updatedAt = QStringLiteral("not a time");
  // Present but empty values must add no fact, so the bare report lists just its id and its update
  // time.
  item.audioFilename = QString();
  item.transcriptionModel = QString();
  const SGMessageDetails bare = reportDetails(item);
  EXPECT_EQ(bare.speaker, QStringLiteral("You"));
  EXPECT_EQ(bare.id, QStringLiteral("report-crash-on-save"));
  EXPECT_EQ(factLines(bare), (QStringList{QStringLiteral("Shingle: crash-on-save"), QStringLiteral("Updated: not a time")}));
  item.email = QStringLiteral("tess@example.test");
  item.platform = QStringLiteral("macos");
  item.transcriptionModel = QStringLiteral("whisper");
  item.audioFilename = QStringLiteral("note.m4a");
  // A known email address takes the place of "You" as the speaker.
  EXPECT_EQ(reportDetails(item).speaker, QStringLiteral("tess@example.test"));
  // Skips the two facts checked on the bare report. The platform is stored as "macos" and shown as
  // "macOS".
  EXPECT_EQ(factLines(reportDetails(item)).mid(2),
            (QStringList{QStringLiteral("Reported on: macOS"), QStringLiteral("Transcribed with: whisper"),
                         QStringLiteral("Voice note: note.m4a")}));

  // A count of 0 is shown as #0, while a missing count adds nothing. The commit id "PENDING" is
  // left out but "pending" is shown, so that match minds case, and a 40-character id is cut to its
  // first 12. The display name wins as subtitle, with the model as fallback; the model id gets its
  // own fact when both are given and differ.
  const struct {
    std::optional<qint64> count;
    const char *commitId;
    std::optional<QString> model, display;
    std::optional<QStringList> changes;
    std::optional<QString> subtitle;
    QStringList facts;  // after "Sent"
    int sections;
  } actions[] = {
      {0, "PENDING", QStringLiteral("gpt-x"), std::nullopt, QStringList{}, QStringLiteral("gpt-x"),
       {QStringLiteral("Commit: #0")}, 0},
      {std::nullopt, "", std::nullopt, QString(), std::nullopt, std::nullopt, {}, 0},
      {7, "pending", QStringLiteral("gpt-x"), QStringLiteral("GPT X"),
       QStringList{QStringLiteral("a.cpp"), QStringLiteral("b.cpp"), QStringLiteral("c.h")}, QStringLiteral("GPT X"),
       {QStringLiteral("Commit: #7"), QStringLiteral("Commit id: pending"), QStringLiteral("Model id: gpt-x")}, 1},
      {std::nullopt, "0123456789abcdef0123456789abcdef01234567", QString(), QStringLiteral("Same"), std::nullopt,
       QStringLiteral("Same"), {QStringLiteral("Commit id: 0123456789ab")}, 0},
  };
  for (const auto &c : actions) {
    AgentAction a = action("not parsed");
    a.commitCount = c.count;
    a.commitId = QString::fromLatin1(c.commitId);
    a.model = c.model;
    a.modelDisplay = c.display;
    a.changes = c.changes;
    const SGMessageDetails d = agentActionDetails(a, QStringLiteral("row"));
    EXPECT_EQ(d.speaker, QStringLiteral("Agent"));
    EXPECT_EQ(d.subtitle, c.subtitle) << c.commitId;
    QStringList lines = factLines(d);
    // Takes the time off the front, so the rest lines up with the facts in the table.
    EXPECT_EQ(lines.takeFirst(), QStringLiteral("Sent: not parsed"));
    // Compares just as many lines as the row has facts, because the lines of a section, if there
    // is one, follow in the same list.
    EXPECT_EQ(lines.mid(0, c.facts.size()), c.facts) << c.commitId;
    EXPECT_EQ(int(d.sections.size()), c.sections);
  }
  AgentAction identified = action("T");
  // The changed files share one section, a line each, and come before the identified issue. The
  // two lines skipped below are the time and the commit id.
  identified.changes = QStringList{QStringLiteral("a"), QStringLiteral("b")};
  identified.identifiedIssue = QStringLiteral("A race");
  const SGMessageDetails withSections = agentActionDetails(identified, QStringLiteral("row"));
  EXPECT_EQ(factLines(withSections).mid(2),
            (QStringList{QStringLiteral("[Files changed] a\nb"), QStringLiteral("[What the agent identified] A race")}));

  TestResult failed = verdict(TestVerdict::failed, "T9");
  // Attachments are listed in one fact with their stored paths, the upper-case extension included.
  // The empty probe set below adds no section.
  failed.imageUrls = {QStringLiteral("x/voice.M4A"), QStringLiteral("x/shot.jpg")};
  failed.scrollProbe = QString();
  // The details take the row id they are given instead of working one out from the verdict, so the
  // second copy of a repeated verdict keeps its "#2".
  const SGMessageDetails v = testResultDetails(failed, item, QStringLiteral("row#2"));
  EXPECT_EQ(v.id, QStringLiteral("row#2"));
  EXPECT_EQ(v.subtitle, QStringLiteral("Input for agent"));
  EXPECT_EQ(factLines(v), (QStringList{QStringLiteral("Sent: T9"), QStringLiteral("Kind: Input for agent"),
                                       QStringLiteral("Attachments: x/voice.M4A\nx/shot.jpg"),
                                       QStringLiteral("Shingle: crash-on-save")}));
  // A probe with content adds the one section, and the passing verdict changes the subtitle from
  // "Input for agent" to "Shipped".
  failed.scrollProbe = QStringLiteral("frames: 120");
  failed.result = TestVerdict::passed;
  EXPECT_EQ(testResultDetails(failed, item, QStringLiteral("r")).subtitle, QStringLiteral("Shipped"));
  EXPECT_EQ(testResultDetails(failed, item, QStringLiteral("r")).sections.size(), 1u);
}

TEST(ThreadSupportTest, CopyTextPutsTheBodyBetweenFactsAndSections) {
  SGMessageDetails d;
  d.speaker = QStringLiteral("You");
  EXPECT_EQ(d.copyText(), QStringLiteral("You"));
  // A subtitle that is set but empty still brings its separator; without a subtitle the line is
  // the speaker alone. Being set is what counts, not having text.
  d.subtitle = QString();
  EXPECT_EQ(d.copyText(), QStringLiteral("You \u00b7 "));
  d.subtitle = QStringLiteral("Shipped");
  d.facts = {{QStringLiteral("Sent"), QStringLiteral("now")}};
  d.body = QStringLiteral("line one\nline two");
  d.sections = {{QStringLiteral("A"), QStringLiteral("1")}, {QStringLiteral("B"), QStringLiteral("2")}};
  // Facts follow the heading directly, one to a line. The body comes after a blank line, and so
  // does each section, with its label and a colon on a line above the value.
  EXPECT_EQ(d.copyText(), QStringLiteral("You \u00b7 Shipped\nSent: now\n\nline one\nline two\n\nA:\n1\n\nB:\n2"));
  // Equal texts, distinct rows.
  EXPECT_NE(SGMessageDetails::Fact(QStringLiteral("a"), QStringLiteral("b")).id,
            SGMessageDetails::Fact(QStringLiteral("a"), QStringLiteral("b")).id);
}

TEST(ThreadSupportTest, UpdateNoteCountsCommits) {
  // Only a positive count is worth naming. Missing, zero and negative counts all give the general
  // sentence, and 1 takes the singular "commit".
  const std::pair<std::optional<qint64>, const char *> cases[] = {
      {std::nullopt, "This fix is in a newer build. Update the app to send feedback."},
      {0, "This fix is in a newer build. Update the app to send feedback."},
      {-3, "This fix is in a newer build. Update the app to send feedback."},
      {1, "This fix landed 1 commit ahead of your build. Update the app to send feedback."},
      {2, "This fix landed 2 commits ahead of your build. Update the app to send feedback."},
  };
  for (const auto &[n, text] : cases) EXPECT_EQ(feedbackGateMessage(n), QString::fromUtf8(text));
}

TEST(ThreadSupportTest, MediaPathsStayInTheirFolders) {
  // The last extension decides, in upper or lower case. A name such as "m4a" without a dot has no
  // extension, and "a.m4a.jpg" is a picture.
  for (const char *audio : {"a.m4a", "A.M4A", "x/b.Mp3", "c.wav"}) EXPECT_TRUE(isAudioPath(QString::fromLatin1(audio)));
  for (const char *picture : {"a.m4a.jpg", "m4a", "clip.aac", ""}) EXPECT_FALSE(isAudioPath(QString::fromLatin1(picture)));
  // A slash at the end is ignored, so "a/b/" gives "b", but a path that is nothing but a slash
  // stays as it is.
  const std::pair<const char *, const char *> components[] = {
      {"a/b/c.jpg", "c.jpg"}, {"a/b/", "b"}, {"c.jpg", "c.jpg"}, {"", ""}, {"/", "/"}};
  for (const auto &[path, last] : components) EXPECT_EQ(lastPathComponent(QString::fromLatin1(path)), QString::fromLatin1(last));

  QTemporaryDir docs;
  const QString root = docs.path();
  EXPECT_EQ(imageFilePath(QStringLiteral("shots/a.jpg"), root), root + QStringLiteral("/ShingleImages/shots/a.jpg"));
  // A path has to end up below ShingleImages. In "a/../../secret.jpg" the first ".." cancels "a"
  // and the second leaves the folder, while "." names the folder itself, which is no file either.
  for (const char *outside : {"../secret.jpg", "a/../../secret.jpg", "", "..", "."})
    EXPECT_EQ(imageFilePath(QString::fromLatin1(outside), root), std::nullopt) << outside;

  ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("ShingleImages")));
  // The file lies directly in the folder while the item asks for "s/here.jpg": a local copy is
  // looked up by the last part of its path alone.
  QFile present(root + QStringLiteral("/ShingleImages/here.jpg"));
  ASSERT_TRUE(present.open(QIODevice::WriteOnly));
  present.close();
  ShingleItem item;
  item.audioUrl = QString();
  item.reportImagePaths = {QStringLiteral("s/here.jpg"), QStringLiteral("s/gone.jpg"), QStringLiteral("s/gone.jpg")};
  item.agentImagePaths = {QStringLiteral("s/dir/"), QStringLiteral("t/voice.m4a")};
  // Filtered once before any request: duplicates stay, an empty audio path is always asked for.
  EXPECT_EQ(missingThreadMedia(item, root), (QStringList{QString(), QStringLiteral("s/gone.jpg"), QStringLiteral("s/gone.jpg"),
                                                         QStringLiteral("s/dir/"), QStringLiteral("t/voice.m4a")}));
  // Now both lists hold a path ending in voice.m4a, one under "r" and one under "t", so the answer
  // shows which list is searched first.
  item.reportImagePaths << QStringLiteral("r/voice.m4a");
  EXPECT_EQ(remoteMediaPath(item, QStringLiteral("voice.m4a")), QStringLiteral("t/voice.m4a")) << "agents' paths first";
  // The file name has to match exactly, case included, unlike the extension in the audio check.
  EXPECT_EQ(remoteMediaPath(item, QStringLiteral("Voice.m4a")), std::nullopt);
}

}  // namespace
