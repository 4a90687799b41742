// The work-item record and its thread: reading, writing, state and merges.
#include "ShinglesKit/core/Shingle.h"

#include "platform/core/Date.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace shingles {
namespace {

// Parses a JSON object for a test. Text that is broken or isn't an object gives an empty object
// and no error, so a slip in a sample shows up as missing keys.
QJsonObject obj(const char *json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }

// Renders a value as one line of JSON for comparison. Qt keeps object keys sorted, so expected
// texts in this file list their keys in alphabetical order, whatever order the input had.
QString compact(const QJsonValue &v) {
  // A document holds an object or an array at its top, so a bare value is wrapped: the string "x"
  // comes out as ["x"]. Both sides of a comparison go through here and get the same wrapping.
  const QJsonDocument doc = v.isObject() ? QJsonDocument(v.toObject()) : v.isArray() ? QJsonDocument(v.toArray()) : QJsonDocument(QJsonArray{v});
  return QString::fromUtf8(doc.toJson(QJsonDocument::Compact));
}

// Fixes the clock for each test, because records without a creation time take the moment they are
// read.
class Record : public ::testing::Test {
 protected:
  void SetUp() override { platform::Clock::setFixed(*platform::Iso8601::parse(QStringLiteral("2025-03-04T05:06:07.890Z"), true)); }
  void TearDown() override { platform::Clock::useSystem(); }
  // The same instant as the fixed clock, in the text form that the code under test writes.
  const QString now = QStringLiteral("2025-03-04T05:06:07.890Z");
};

// A missing key, or a value of the wrong type, leaves a default and doesn't fail the item. The one
// exception, "commit_id", has its own test below.
TEST_F(Record, ReadsEachKeyOrItsDefault) {
  struct Case {
    const char *json;
    std::function<void(const Shingle &)> check;
  };
  // In the second row the numeric "id" counts as missing, so the item takes "c1" from "commit_id".
  // In the last row "Description" is a different key from "description", so only the lower-case
  // one is read.
  const std::vector<Case> cases = {
      {R"({"commit_id":"abc"})",
       [&](const Shingle &s) {
         // No "id" and no directory name are given, so the commit id serves as the item's id.
         EXPECT_EQ(s.id, "abc");
         EXPECT_EQ(s.commitId, "abc");
         EXPECT_TRUE(s.description.isEmpty());
         EXPECT_TRUE(s.testInstructions.isEmpty() && s.results.empty() && s.imageUrls.isEmpty());
         EXPECT_EQ(s.createdAt, now);
         EXPECT_EQ(s.updatedAt, now);
       }},
      {R"({"id":7,"commit_id":"c1"})", [](const Shingle &s) { EXPECT_EQ(s.id, "c1"); }},
      {R"({"id":"x","created_at":"2025-01-01T00:00:00Z"})",
       [](const Shingle &s) {
         EXPECT_EQ(s.createdAt, "2025-01-01T00:00:00Z");
         // A missing update time follows the creation time, not the clock.
         EXPECT_EQ(s.updatedAt, "2025-01-01T00:00:00Z");
       }},
      {R"({"id":"x","critical":"yes","target":"web","work_kind":"plans"})",
       [](const Shingle &s) {
         // This asks whether a value is present. The text "yes" leaves the flag unset, which
         // differs from the explicit false in the next case.
         EXPECT_FALSE(s.critical);
         EXPECT_FALSE(s.target);
         EXPECT_FALSE(s.workKind);
       }},
      {R"({"id":"x","critical":false,"target":"flutter","work_kind":"One Shot"})",
       [](const Shingle &s) {
         EXPECT_EQ(s.critical, false);
         EXPECT_EQ(s.target, ShingleTarget::flutter);
         // The work kind is parsed leniently, so "One Shot" is accepted as a spelling of one_shot.
         EXPECT_EQ(s.workKind, ShingleWorkKind::oneShot);
       }},
      {R"({"id":"x","test_instructions":["a",2],"image_urls":"p.png","agent_id":5,"email":null,"promoted_by":"human"})",
       [](const Shingle &s) {
         // One entry that isn't a string empties the whole list; the good "a" isn't kept on its
         // own.
         EXPECT_TRUE(s.testInstructions.isEmpty());
         EXPECT_TRUE(s.imageUrls.isEmpty());
         EXPECT_FALSE(s.agentId);
         EXPECT_FALSE(s.email);
         // Who promoted the item is enough; no promotion time is needed.
         EXPECT_TRUE(s.isPromoted());
       }},
      {R"({"id":"x","Description":"upper","description":"lower","extra":1})",
       [](const Shingle &s) { EXPECT_EQ(s.description, "lower"); }},
  };
  for (const Case &c : cases) {
    // The checks run inside lambdas, so the trace is what tells which JSON a failure belongs to.
    SCOPED_TRACE(c.json);
    const platform::Result<Shingle> s = Shingle::fromJson(obj(c.json));
    ASSERT_TRUE(s.ok());
    c.check(*s);
  }
}

// A "commit_id" that is a number fails the item, while null counts as missing. An empty object is
// still an item, made up of defaults.
TEST_F(Record, FailsOnlyOnACommitIdOfAnotherTypeAndOnNonObjects) {
  EXPECT_FALSE(Shingle::fromJson(obj(R"({"id":"x","commit_id":7})")).ok());
  EXPECT_TRUE(Shingle::fromJson(obj(R"({"id":"x","commit_id":null})")).ok());
  EXPECT_FALSE(Shingle::decode("[1,2]").ok());
  EXPECT_FALSE(Shingle::decode("{not json").ok());
  EXPECT_TRUE(Shingle::decode("{}").ok());
}

// Item files are read by a direct reader that hands anything unusual to the
// document reader: for every text, both must give the same item or both fail.
TEST_F(Record, EveryItemTextReadsAsTheDocumentReaderReadsIt) {
  // Sample entries with their optional fields filled, joined into the full item below. The keys
  // aren't in alphabetical order, so the direct reader can't lean on the order that a Qt document
  // would give.
  const char *agent = R"({"kind":"agent_action","at":"2026-01-02T03:04:05Z","commit_id":"c1","commit_count":3,)"
                      R"("model":"m","model_display":"M","identified_issue":"i","summary":"s","changes":["a","b"],)"
                      R"("detailed_description":"d","image_urls":["x.png"]})";
  const char *test = R"({"kind":"test_result","at":"2026-01-02T03:04:06Z","result":"failed","notes":"n",)"
                     R"("image_urls":[],"scroll_probe":"p"})";
  // In a raw string the backslashes reach the parser as they stand, so the description tests JSON
  // escapes and not those of C++.
  const std::string full = std::string(R"({"id":"i1","commit_id":"abc","description":"Line\none \"q\" \\ \/ \t\b\f\r",)") +
                           R"("test_instructions":["one","two"],"results":[)" + agent + "," + test +
                           R"(],"image_urls":["y.png"],"created_at":"t0","updated_at":"t1","agent_id":"a",)"
                           R"("claimed_at":"c","email":"e","target":"flutter","session_id":"s","candidate_session_id":"cs",)"
                           R"("working_on":"w","transcription_model":"tm","platform":"linux","promoted_by":"human",)"
                           R"("promoted_at":"pa","work_kind":"One Shot","critical":true})";
  // Each text must be one that Qt parses as an object, even if the item in it is then refused, as
  // with the numeric "commit_id". The text with a NUL byte is given its length, 12, because a
  // plain C string would end at that byte.
  const std::string texts[] = {
      full,
      QJsonDocument::fromJson(QByteArray::fromStdString(full)).toJson(QJsonDocument::Indented).toStdString(),
      "{}",
      " \r\n\t{ \"id\" : \"x\" } \n",
      // Keys this build does not know, with values of every kind.
      R"({"id":"x","extra":{"a":[1,-2,0,true,false,null,"s\"",{"b":{}}],"c":[]},"n":-0,"z":"\/"})",
      // Nulls and other types under known keys.
      R"({"id":"x","commit_id":null,"agent_id":null,"critical":null,"target":null})",
      R"({"id":7,"description":5,"test_instructions":["a",1],"image_urls":"x"})",
      R"({"id":"x","results":{},"critical":"yes","target":"elsewhere","work_kind":3})",
      R"({"id":"x","commit_id":7})",
      // Entries the strict reader keeps as unreadable, or reads with defaults.
      R"({"id":"x","results":[{"kind":"chat","at":"t"},5,{"kind":"test_result","at":"t"}]})",
      R"({"id":"x","results":[{"kind":"agent_action","at":"t","commit_id":"c"},{"kind":"test_result","at":"t","result":"maybe"}]})",
      R"({"id":"x","results":[{"kind":"test_result","at":"t","result":"passed","notes":null,"image_urls":[1]}]})",
      R"({"id":"x","results":[{"kind":"agent_action","at":"t","commit_id":"c","summary":"s","changes":null}]})",
      // Texts a thread repeats are read once: repeated, changed to one as long, back, and empty.
      R"({"id":"x","results":[{"kind":"agent_action","at":"t1","commit_id":"c1","summary":"s","model":"m1"},)"
      R"({"kind":"agent_action","at":"t2","commit_id":"c1","summary":"s","model":"m2"},)"
      R"({"kind":"test_result","at":"t3","result":"failed","notes":"n1"},{"kind":"test_result","at":"t4","result":"passed","notes":"n2"},)"
      R"({"kind":"agent_action","at":"t5","commit_id":"c2","summary":"","model":"m1"},)"
      R"({"kind":"agent_action","at":"t6","commit_id":"c1","summary":"s","model_display":"M"},)"
      R"({"kind":"test_result","at":"t7","result":"passed","notes":"n1"},{"kind":"test_result","at":"t8","result":"passed"}]})",
      // Numbers a whole-number field may hold, or not.
      R"({"id":"x","results":[{"kind":"agent_action","at":"t","commit_id":"c","summary":"s","commit_count":-0}]})",
      R"({"id":"x","results":[{"kind":"agent_action","at":"t","commit_id":"c","summary":"s","commit_count":1.5}]})",
      R"({"id":"x","results":[{"kind":"agent_action","at":"t","commit_id":"c","summary":"s","commit_count":1e3}]})",
      R"({"id":"x","results":[{"kind":"agent_action","at":"t","commit_id":"c","summary":"s","commit_count":12345678901234567}]})",
      R"({"id":"x","results":[{"kind":"agent_action","at":"t","commit_id":"c","summary":"s","commit_count":3.0000000000000001}]})",
      R"({"id":"x","n":[0e30,0.0,-0.0,1e23,1.5e-310,9223372036854775808,-9223372036854775809]})",
      // Steps in every shape: nested values, a repeated key (the last counts), text beyond ASCII.
      R"({"id":"x","test_instructions":["a",{"b":["c"]},"d"]})", R"({"id":"x","test_instructions":["a",["b"],"c"]})",
      R"({"id":"x","test_instructions":[["a"]]})", R"({"id":"x","test_instructions":{"a":["b"]}})",
      R"({"id":"x","test_instructions":["a","b"],"test_instructions":"c"})",
      R"({"id":"x","test_instructions":"c","test_instructions":["a","b"]})",
      R"({"id":"x","test_instructions":["a","b"],"description":"d","test_instructions":["c"]})",
      R"({"id":"x","test_instructions":["a",null],"test_instructions":["b"]})",
      R"({"id":"x","test_instructions":[],"extra":{"test_instructions":["no"]}})",
      "{\"id\":\"x\",\"test_instructions\":[\"caf\xc3\xa9\",\"\",\"\\u00e9\\n\",\"\xf0\x9f\x98\x80\"]}",
      // Repeated keys, escapes, text beyond ASCII.
      R"({"id":"x","id":"y"})",
      R"({"id":"x","results":[{"kind":"test_result","at":"t","at":"u","result":"passed"}]})",
      R"({"id":"\u0078\u00e9","description":"caf\u00e9 \ud83d\ude00"})",
      "{\"id\":\"caf\xc3\xa9\",\"description\":\"\xf0\x9f\x98\x80\"}",
      // What the document reader lets through: an unknown escape, control characters, lone surrogates.
      R"({"id":"a\qb"})", "{\"id\":\"a\x01\"}", std::string("{\"id\":\"a\\\0\"}", 12),
      R"({"id":"\udc00x","test_instructions":["\udfff"]})", R"({"id":"x","description":"\ud800"})",
      // A byte order mark: the document reader drops one that opens a text, but not one escaped there.
      "{\"id\":\"\xef\xbb\xbfx\",\"email\":\"z\xef\xbb\xbf\"}", R"({"id":"\ufeffy"})",
      "\xef\xbb\xbf{\"id\":\"x\"}",
      // Entries kept as they came: keys, numbers and repeats as the document keeps them.
      R"({"id":"x","results":[{"kind":"chat","n":[1e18,-9223372036854775809,18446744073709551616,1E2,0.5],)"
      R"("\ud83d\ude00":1,"\uffff":2,"k":1,"k":{"a":null}},[true,"\u0000"],"s"]})",
      R"({"id":"x","results":[{"kind":"chat","n":[1.5e-310,0.0,-0.0]}]})",
      // Nesting deep under a key this build does not know.
      R"({"id":"x","extra":)" + std::string(300, '[') + std::string(300, ']') + "}",
      // Items without an id or a creation time.
      R"({"commit_id":"c1"})",
      R"({"description":"d","updated_at":"u"})",
  };
  for (const std::string &text : texts) {
    // Copies by length, so a NUL byte inside a text survives.
    const QByteArray bytes = QByteArray::fromStdString(text);
    // Both readers get the same directory name. Without it an item that has neither an id nor a
    // commit id would get a fresh UUID from each reader, and the two could not be equal.
    const platform::Result<Shingle> direct = Shingle::decode(bytes, QStringLiteral("dir"));
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    // Guards the table: an empty object from a failed parse would otherwise be compared as if it
    // were the sample.
    ASSERT_TRUE(doc.isObject()) << text;
    const platform::Result<Shingle> viaDocument = Shingle::fromJson(doc.object(), QStringLiteral("dir"));
    // Failing together is agreement too, so the outcomes are compared before either item is looked
    // at.
    ASSERT_EQ(direct.ok(), viaDocument.ok()) << text;
    if (direct.ok()) {
      // Missing times are filled from the clock, which is fixed, so both copies carry the same
      // ones.
      EXPECT_EQ(*direct, *viaDocument) << text;
      // An entry kept as it came is named by its text.
      for (size_t i = 0; i < direct->results.size() && i < viaDocument->results.size(); ++i)
        EXPECT_EQ(direct->results[i].id().toStdString(), viaDocument->results[i].id().toStdString()) << text;
    }
  }
  // Texts that are no JSON object fail however they are read.
  using namespace std::string_literals;
  // The s suffix keeps a NUL byte in the text, as in the two samples with something after the
  // closing brace. Numbers outside the range of a double fail at both ends: 2.4e-324 would round
  // to zero, while 1.5e-310 above is still read. Likewise 1100 nested arrays fail where 300 pass.
  const std::string broken[] = {""s, "  "s, "[1]"s, "{"s, R"({"id":"x",})"s, R"({"id":"x"} x)"s, R"({"id":"x"}})"s,
                                "{\"id\":\"\xff\"}"s,
                                R"({"id":"x","n":01})"s, R"({"id":"x","n":-})"s, R"({"id":"x","t":tru})"s,
                                R"({"results":[{"kind":"test_result",}]})"s, R"({id:"x"})"s, R"({"id":"x""d":"y"})"s,
                                R"({"id":"x","n":1e400})"s, R"({"id":"x","n":-2e308})"s, R"({"id":"x","n":1e-400})"s,
                                R"({"id":"x","n":2.4e-324})"s, "{\"id\":\"x\"}\0"s, "{\"id\":\"x\"}\0{"s,
                                R"({"id":"x","extra":)" + std::string(1100, '[') + std::string(1100, ']') + "}"};
  for (const std::string &text : broken) {
    const QByteArray bytes = QByteArray::fromStdString(text);
    const platform::Result<Shingle> item = Shingle::decode(bytes);
    ASSERT_FALSE(item.ok()) << text;
    // A text that is no JSON says what the document reader found wrong.
    QJsonParseError error;
    // The text is parsed again to get Qt's own message. "[1]" is valid JSON that merely isn't an
    // object, so it has no parse error to compare and skips this check.
    if (QJsonDocument::fromJson(bytes, &error); error.error != QJsonParseError::NoError) {
      EXPECT_EQ(item.error().description, QStringLiteral("not JSON: ") + error.errorString()) << text;
    }
  }
}

// The item's own "id" comes first, then the directory name, which wins even over a "commit_id".
// Without a directory the commit id is used, and a new UUID is the last resort.
TEST_F(Record, AnItemWithoutIdTakesItsDirectoryNameElseAFreshUuid) {
  // In the repository the folder names the item: every read agrees on it.
  EXPECT_EQ(Shingle::decode(R"({"commit_id":"c1"})", QStringLiteral("item-9"))->id, "item-9");
  EXPECT_EQ(Shingle::decode("{}", QStringLiteral("item-9"))->id, "item-9");
  EXPECT_EQ(Shingle::decode(R"({"id":"own"})", QStringLiteral("item-9"))->id, "own");
  // Outside the repository there is no folder: a fresh upper-case UUID each time.
  const QString a = Shingle::decode("{}")->id, b = Shingle::decode("{}")->id;
  EXPECT_NE(a, b);
  // Checks the grouping 8-4-4-4-12 and upper-case hex digits, not a particular UUID version.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")).match(a).hasMatch()) << a.toStdString();
}

// Optional fields that aren't set are left out, while the lists are written even when empty. The
// media paths and the load flag belong to this machine's copy and must not reach the file.
TEST_F(Record, WritesEveryPresentKeyAndNeverTheLocalOnes) {
  Shingle s{.id = QStringLiteral("i1"), .description = QStringLiteral("d"), .createdAt = QStringLiteral("t0")};
  EXPECT_EQ(s.updatedAt, "t0");
  // Both local fields are set before writing, so their absence from the text below means they were
  // left out and not just empty.
  s.mediaURLs = {QStringLiteral("root/queue/i1/a.png")};
  s.loadFailed = true;
  EXPECT_EQ(compact(s.toJson()),
            R"({"created_at":"t0","description":"d","id":"i1","image_urls":[],"results":[],"test_instructions":[],"updated_at":"t0"})");
  // A round trip through the file bytes gives the local fields back at their defaults.
  const Shingle back = *Shingle::decode(s.encode());
  EXPECT_TRUE(back.mediaURLs.isEmpty());
  EXPECT_FALSE(back.loadFailed);

  // The keys stand in sorted order and the values in the form the writer uses, so reading and
  // writing must return this very text. It includes "critical":false, which is written because the
  // flag is set, even though it is false.
  const char *full =
      R"({"agent_id":"a","candidate_session_id":"cs","claimed_at":"c","commit_id":"abcdef0123","created_at":"t0",)"
      R"("critical":false,"description":"d","email":"e","id":"i1","image_urls":["x.png"],"platform":"linux",)"
      R"("promoted_at":"pa","promoted_by":"human","results":[],"session_id":"s","target":"native_ios",)"
      R"("test_instructions":["one","two"],"transcription_model":"tm","updated_at":"t1","work_kind":"one_shot","working_on":"w"})";
  EXPECT_EQ(compact(Shingle::fromJson(obj(full))->toJson()), QString::fromLatin1(full));
  // A record read from an "id" alone is written with the reading time.
  EXPECT_EQ(compact(Shingle::fromJson(obj(R"({"id":"x","work_kind":"one-shot"})"))->toJson()),
            R"({"created_at":"2025-03-04T05:06:07.890Z","description":"","id":"x","image_urls":[],"results":[],)"
            R"("test_instructions":[],"updated_at":"2025-03-04T05:06:07.890Z","work_kind":"one_shot"})");
}

// An entry the reader can't take in full is kept as raw JSON, so that reading and saving an item
// doesn't lose or change what another writer put there.
TEST_F(Record, ThreadEntriesReadStrictlyAndAnUnreadableOneComesBackUnchanged) {
  struct Case {
    const char *entry;
    const char *written;  // nullptr: kept as it came
  };
  // Readable entries are written in a normal form: keys of the other kind are dropped, so a test
  // result loses "summary", and a bad "image_urls" becomes an empty list. Test results write that
  // empty list, agent actions leave it out. A missing "summary", a "changes" that isn't a list, a
  // "commit_count" of 1.5 or numeric "notes" makes the whole entry unreadable.
  const Case cases[] = {
      {R"({"kind":"test_result","at":"t","result":"passed"})", R"({"at":"t","image_urls":[],"kind":"test_result","result":"passed"})"},
      {R"({"kind":"test_result","at":"t","result":"failed","notes":"n","scroll_probe":"p","commit_id":"c","summary":"s"})",
       R"({"at":"t","image_urls":[],"kind":"test_result","notes":"n","result":"failed","scroll_probe":"p"})"},
      {R"({"kind":"test_result","at":"t","result":"failed","scroll_probe":3,"image_urls":[1]})",
       R"({"at":"t","image_urls":[],"kind":"test_result","result":"failed"})"},
      {R"({"kind":"agent_action","at":"t","commit_id":"c","summary":"s","image_urls":[]})",
       R"({"at":"t","commit_id":"c","kind":"agent_action","summary":"s"})"},
      {R"({"kind":"agent_action","at":"t","commit_id":"c","summary":"s","image_urls":"x","commit_count":12,"changes":["a"],"model":"m"})",
       R"({"at":"t","changes":["a"],"commit_count":12,"commit_id":"c","kind":"agent_action","model":"m","summary":"s"})"},
      {R"({"kind":"agent_action","at":"t","commit_id":"c","summary":"s","image_urls":["a.png","b.png"]})",
       R"({"at":"t","commit_id":"c","image_urls":["a.png","b.png"],"kind":"agent_action","summary":"s"})"},
      // Not readable here: kept as raw JSON.
      {R"({"kind":"agent_action","at":"t","commit_id":"c"})", nullptr},
      {R"({"kind":"agent_action","at":"t","commit_id":"c","summary":"s","changes":"fixed"})", nullptr},
      {R"({"kind":"agent_action","at":"t","commit_id":"c","summary":"s","commit_count":1.5})", nullptr},
      {R"({"kind":"test_result","at":"t","result":"maybe"})", nullptr},
      {R"({"kind":"test_result","at":"t","result":"passed","notes":4})", nullptr},
      {R"({"kind":"note","at":"t","text":"later format"})", nullptr},
      {R"({"at":"t"})", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.entry);
    const QJsonValue raw = obj(c.entry);
    const ResultEntry e = ResultEntry::fromJson(raw);
    // The entry must be held as unreadable exactly when the row gives no written form.
    EXPECT_EQ(e.unreadable() != nullptr, c.written == nullptr);
    EXPECT_EQ(compact(e.toJson()), c.written ? QString::fromLatin1(c.written) : compact(raw));
  }
  // Inside an item the readable entries stay beside the unreadable one, in order.
  const platform::Result<Shingle> s = Shingle::fromJson(obj(
      R"({"id":"x","description":"kept","results":[{"kind":"note","at":"t2"},{"kind":"test_result","at":"t1","result":"failed"},"text"]})"));
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(s->description, "kept");
  // The bare string "text" counts as an entry as well, though it isn't an object.
  ASSERT_EQ(s->results.size(), 3u);
  EXPECT_EQ(compact(s->toJson().value(QLatin1String("results"))),
            R"([{"at":"t2","kind":"note"},{"at":"t1","image_urls":[],"kind":"test_result","result":"failed"},"text"])");
  // The unreadable entry at "t2" is later but has no say in the state, which comes from the failed
  // test at "t1".
  EXPECT_EQ(s->testingState(), Shingle::TestingState::needsFix);
  // The time of an unreadable entry can still be had from its raw JSON.
  EXPECT_EQ(s->results[0].at(), "t2");
}

// Read directly, a test result or agent action fills gaps with defaults, where the same JSON
// inside a thread would be kept as unreadable.
TEST_F(Record, PayloadsOnTheirOwnTakeDefaults) {
  const TestResult t = TestResult::fromJson(obj(R"({"at":"t"})"));
  // A missing verdict reads as passed here. Inside a thread, an unknown verdict such as "maybe" is
  // not given this default.
  EXPECT_EQ(t.result, TestVerdict::passed);
  EXPECT_EQ(t.kind, ResultEntryKind::testResult);
  EXPECT_EQ(compact(t.toJson()), R"({"at":"t","image_urls":[],"kind":"test_result","result":"passed"})");
  const AgentAction a = AgentAction::fromJson(obj(R"({"summary":3,"changes":"x"})"));
  EXPECT_TRUE(a.summary.isEmpty());
  EXPECT_FALSE(a.changes);
  // The empty image list is written here, whereas an agent action read through a thread entry
  // leaves it out.
  EXPECT_EQ(compact(a.toJson()), R"({"at":"","commit_id":"","image_urls":[],"kind":"agent_action","summary":""})");

  // A to-do has no defaults to fall back on: without "created_at" there is no value at all.
  EXPECT_FALSE(AgentToDo::fromJson(obj(R"({"description":"d","test_instructions":[]})")));
  // An optional key of the wrong type also refuses the to-do; it isn't passed over.
  EXPECT_FALSE(AgentToDo::fromJson(obj(R"({"description":"d","test_instructions":[],"created_at":"c","notes":1})")));
  const std::optional<AgentToDo> todo = AgentToDo::fromJson(obj(R"({"description":"d","test_instructions":["s"],"created_at":"c"})"));
  ASSERT_TRUE(todo);
  EXPECT_EQ(compact(todo->toJson()), R"({"created_at":"c","description":"d","test_instructions":["s"]})");
}

AgentAction action(const char *at, const char *commit = "c1", const char *summary = "s") {
  return AgentAction{.at = QString::fromLatin1(at), .commitId = QString::fromLatin1(commit), .summary = QString::fromLatin1(summary)};
}
// The same for a test result, whose verdict takes the place of the commit in the entry's id.
TestResult test(const char *at, TestVerdict v) { return TestResult{.at = QString::fromLatin1(at), .result = v}; }

// An entry's id is its kind, then the verdict or the commit, then the time, joined by dashes.
// Merging treats two entries with the same id as one.
TEST_F(Record, EntryIdsAndModelLabel) {
  EXPECT_EQ(ResultEntry(test("2025-01-02T03:04:05.678Z", TestVerdict::failed)).id(), "test_result-failed-2025-01-02T03:04:05.678Z");
  EXPECT_EQ(ResultEntry(action("2025-01-02T03:04:05.678Z", "1a2b3c4")).id(), "agent_action-1a2b3c4-2025-01-02T03:04:05.678Z");
  AgentAction a = action("t");
  EXPECT_FALSE(a.modelLabel());
  a.model = QStringLiteral("m");
  // The display name is now set but empty, and the label falls back to the model name.
  a.modelDisplay = QString();
  EXPECT_EQ(a.modelLabel(), "m");
  a.modelDisplay = QStringLiteral("Model M");
  EXPECT_EQ(a.modelLabel(), "Model M");
}

// The latest test result decides: a pass completes the item, and a failure asks for a fix until an
// agent action follows it. With no test result the item waits for a tester.
TEST_F(Record, TestingStateFollowsTheLatestTestResult) {
  using S = Shingle::TestingState;
  const TestVerdict P = TestVerdict::passed, F = TestVerdict::failed;
  struct Case {
    std::vector<ResultEntry> thread;
    S state;
  };
  // In the third row the action is a day later than the pass, and the item stays completed. In the
  // fourth the action has the same time as the failure, which isn't later, so a fix is still
  // needed; one second more, in the fifth row, makes it ready to test again.
  const Case cases[] = {
      {{}, S::awaitingTester},
      {{action("2025-01-03T00:00:00.000Z")}, S::awaitingTester},
      {{action("2025-01-03T00:00:00.000Z"), test("2025-01-02T00:00:00.000Z", P)}, S::completed},
      {{action("2025-01-02T00:00:00.000Z"), test("2025-01-02T00:00:00.000Z", F)}, S::needsFix},
      {{action("2025-01-02T00:00:01.000Z"), test("2025-01-02T00:00:00.000Z", F)}, S::readyToRetest},
      // Equal times: the first in list order counts as latest.
      {{test("2025-01-02T00:00:00.000Z", F), test("2025-01-02T00:00:00.000Z", P)}, S::needsFix},
      {{test("2025-01-01T00:00:00.000Z", F), test("2025-01-02T00:00:00.000Z", P)}, S::completed},
  };
  for (const Case &c : cases) {
    Shingle s{.id = QStringLiteral("x"), .results = c.thread};
    // Prints the expected state, since the threads themselves have no short name.
    EXPECT_EQ(s.testingState(), c.state) << testingStateText(c.state).toStdString();
  }
  EXPECT_EQ(testingStateFromText(QStringLiteral("ready to re-test")), S::readyToRetest);
  // The lookup is exact, so a capital letter is enough to miss.
  EXPECT_FALSE(testingStateFromText(QStringLiteral("Completed")));
}

// The two threads are joined, duplicates by id are dropped, and the rest is sorted by time, newest
// first. The order of the input lists matters only for ties and for which duplicate stays.
TEST_F(Record, MergeResultsUnitesByIdNewestFirst) {
  // The letters don't follow the dates: C is newest, then A, then B, so the right answer differs
  // from both alphabetical and input order.
  const ResultEntry A = action("2025-01-02", "a"), B = action("2025-01-01", "b"), C = action("2025-01-03", "c");
  // Shows a thread as its commit ids. It reads each entry as an agent action without checking, so
  // it suits only threads made with action().
  const auto ids = [](const std::vector<ResultEntry> &t) {
    QStringList out;
    for (const ResultEntry &e : t) out << e.agentAction()->commitId;
    return out.join(u',');
  };
  // B is in both lists and comes out once: c of the 3rd, a of the 2nd, b of the 1st.
  EXPECT_EQ(ids(mergeResults({A, B}, {B, C})), "c,a,b");
  EXPECT_TRUE(mergeResults({}, {}).empty());
  // Duplicates within a single list are dropped too, not just those between the two.
  EXPECT_EQ(ids(mergeResults({}, {B, B})), "b");
  // Same time, different ids: the first list's entry first.
  EXPECT_EQ(ids(mergeResults({action("t", "x")}, {action("t", "y")})), "x,y");
  // Same id, different summary: the first list's copy only; equality still tells them apart.
  const ResultEntry first = action("t", "k", "one"), second = action("t", "k", "two");
  // An id leaves out the summary, so two entries can share an id and still differ. Equality can't
  // stand in for the id when merging.
  EXPECT_FALSE(first == second);
  const std::vector<ResultEntry> merged = mergeResults({first}, {second});
  ASSERT_EQ(merged.size(), 1u);
  EXPECT_EQ(merged[0].agentAction()->summary, "one");
}

// The richer copy supplies the item's own fields, and the later update time settles a tie. The
// thread is the union of both, whichever copy wins.
TEST_F(Record, MergePicksTheRicherThenLaterCopy) {
  Shingle local{.id = QStringLiteral("x"), .description = QStringLiteral("local"), .updatedAt = QStringLiteral("2025-01-05")};
  local.results = {action("2025-01-03", "a"), action("2025-01-02", "b"), action("2025-01-01", "c")};
  Shingle remote{.id = QStringLiteral("x"), .description = QStringLiteral("remote"), .updatedAt = QStringLiteral("2025-01-06")};
  remote.results = {action("2025-01-04", "d"), action("2025-01-02", "b")};
  remote.agentId = QStringLiteral("agent");
  // Three entries count 1000 each. The remote copy has two entries, 2000, and its agent id adds 1,
  // so the length of the thread outweighs such a field.
  EXPECT_EQ(local.richness(), 3000);
  EXPECT_EQ(remote.richness(), 2001);
  const Shingle m = local.merged(remote);
  EXPECT_EQ(m.description, "local");
  // Fields aren't mixed: the agent id of the poorer copy is lost, not carried over.
  EXPECT_FALSE(m.agentId);
  // The entries a, b, c and d, b share one id, which leaves four.
  EXPECT_EQ(m.results.size(), 4u);
  // The winner is the local copy, yet the later update time of the remote one is kept.
  EXPECT_EQ(m.updatedAt, "2025-01-06");

  Shingle a{.id = QStringLiteral("x"), .description = QStringLiteral("a"), .updatedAt = QStringLiteral("t")};
  Shingle b{.id = QStringLiteral("x"), .description = QStringLiteral("b"), .updatedAt = QStringLiteral("t")};
  // Equal in richness and in time: the copy passed in wins over the one it is merged into.
  EXPECT_EQ(a.merged(b).description, "b");
  b.updatedAt = QStringLiteral("s");
  // "s" sorts before "t", so a is now the later copy and keeps its own fields.
  EXPECT_EQ(a.merged(b).description, "a");
}

// Covers the helpers that are too small for a test each: the short id, the e-mail stamp, adding a
// result, voice ids and timestamps.
TEST_F(Record, SmallDerivedValues) {
  Shingle s{.id = QStringLiteral("id1")};
  EXPECT_EQ(s.shortId(), "id1");
  s.commitId = QStringLiteral("abcdef0123");
  // The short id is the first seven characters of the commit id; a shorter one is used whole, and
  // the item's id serves only when no commit id is set.
  EXPECT_EQ(s.shortId(), "abcdef0");
  s.commitId = QStringLiteral("abc");
  EXPECT_EQ(s.shortId(), "abc");
  s.commitId = QString();
  // An empty commit id that is set still counts as set, so the item's id isn't used in its place.
  EXPECT_EQ(s.shortId(), "");

  s.mediaURLs = {QStringLiteral("m")};
  // Returns a stamped copy and leaves the original alone. The copy loses the local media paths, as
  // it would when written and read back.
  const Shingle stamped = s.withEmail(QStringLiteral("a@b.c"));
  EXPECT_EQ(stamped.email, "a@b.c");
  EXPECT_TRUE(stamped.mediaURLs.isEmpty());
  EXPECT_EQ(stamped.id, s.id);

  Shingle fresh{.id = QStringLiteral("n")};
  EXPECT_EQ(fresh.createdAt, now);
  fresh.addResult(test("2025-09-09T00:00:00.000Z", TestVerdict::passed));
  ASSERT_EQ(fresh.results.size(), 1u);
  // The update time is taken from the entry, not from the clock, which still stands in March.
  EXPECT_EQ(fresh.updatedAt, "2025-09-09T00:00:00.000Z");
  fresh.addResult(action("2025-09-10T00:00:00.000Z"));
  // The newer entry comes first, so the thread stays in the newest-first order that merging
  // produces.
  EXPECT_TRUE(fresh.results[0].agentAction());

  // The suffix is the first eight hex digits of the SHA-256 of the text, so the same text gives
  // the same id each time.
  EXPECT_EQ(Shingle::voiceId(QStringLiteral("abc")), "voice-ba7816bf");
  EXPECT_EQ(isoTimestampNow(), now);
  EXPECT_TRUE(parseISOTimestamp(QStringLiteral("2025-01-02T03:04:05Z")));
  EXPECT_TRUE(parseISOTimestamp(QStringLiteral("2025-01-02T03:04:05.678Z")));
  // Both forms with a time are accepted, with or without a fraction, but a date alone isn't a
  // timestamp.
  EXPECT_FALSE(parseISOTimestamp(QStringLiteral("2025-01-02")));
  // Text order: the whole-second form sorts after the fractional one within the second.
  EXPECT_GT(QStringLiteral("2025-01-02T03:04:05Z"), QStringLiteral("2025-01-02T03:04:05.678Z"));
}

TEST(WorkKind, LenientParse) {
  // Case doesn't matter, and a dash, a space or nothing may stand between the two words. A newline
  // at the end is tolerated, a space at the start is not, and "plans" shows that a matching
  // beginning isn't enough.
  const std::pair<std::optional<QString>, std::optional<ShingleWorkKind>> cases[] = {
      {QStringLiteral("One-Shot"), ShingleWorkKind::oneShot}, {QStringLiteral("one shot"), ShingleWorkKind::oneShot},
      {QStringLiteral("ONESHOT"), ShingleWorkKind::oneShot},  {QStringLiteral("Plan\n"), ShingleWorkKind::plan},
      {QStringLiteral("iterate"), ShingleWorkKind::iterate},  {QStringLiteral(" plan"), std::nullopt},
      {QStringLiteral("plans"), std::nullopt},                {QString(), std::nullopt},
      {std::nullopt, std::nullopt},
  };
  // An absent text has no characters to print, so the message names it "(none)".
  for (const auto &[text, kind] : cases) EXPECT_EQ(parseWorkKind(text), kind) << text.value_or("(none)").toStdString();
  // The exact lookup knows the written form with the underscore and refuses "oneshot", which the
  // lenient parser takes in any case.
  EXPECT_EQ(workKindFromText(QStringLiteral("one_shot")), ShingleWorkKind::oneShot);
  EXPECT_FALSE(workKindFromText(QStringLiteral("oneshot")));
}

}  // namespace
}  // namespace shingles
