// The repository client's pure parts: blob ids, media checks, the layout,
// errors and their texts, GitHub's answers, the breaker, the counters and the
// request log.
#include "ShinglesKit/core/GitBlob.h"
#include "ShinglesKit/core/GitHubClientError.h"
#include "ShinglesKit/core/GitHubRequestLog.h"
#include "ShinglesKit/core/GitHubRequestMetrics.h"
#include "ShinglesKit/core/GitHubShinglesClient.h"
#include "ShinglesKit/core/LocalRequestBreaker.h"
#include "ShinglesKit/core/ShingleFolder.h"
#include "ShinglesKit/core/SyncRemote.h"

#include "platform/core/Date.h"
#include "platform/core/Paths.h"
#include "platform/core/UserDefaults.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cstring>

#include "Printers.h"


using namespace shingles;
using platform::Date;
using Kind = GitHubClientError::Kind;

namespace {

TEST(GitBlob, IdsAreGitsOwn) {
  // What `git hash-object` gives the same bytes.
  EXPECT_EQ(GitBlob::sha({}), "e69de29bb2d1d6434b8b29ae775ad8c2e48c5391");
  // Git hashes a header, here `blob 6` and a NUL, ahead of the six bytes, so a plain SHA-1 of the
  // content would not match.
  EXPECT_EQ(GitBlob::sha("hello\n"), "ce013625030ba8dba906f756967f9e9ca394464a");
  // The explicit length 3 keeps the NUL and the `b`; taken as a C string, the input would end
  // after `a`.
  EXPECT_EQ(GitBlob::sha(QByteArray("a\0b", 3)), "20b5be91886d0b6f26dc98a225c0dac05fe2c86e");
}

// The extension, in either case, picks the signature that the first bytes must carry; names with
// no known media extension pass with whatever they hold. The test for a server's error body
// applies to every name, so even `note.txt` fails with `errorBody`, and `photo.jpg` reports the
// server error rather than a bad JPEG.
TEST(MediaIntegrity, ChecksByExtension) {
  const QByteArray errorBody = R"({"message":"Bad credentials","documentation_url":"https://x","status":"401"})";
  // A message without a status is not taken for a server error. As `a.png` it therefore falls
  // through to the signature check and gets the PNG text.
  const QByteArray messageOnly = R"({"message":"hi"})";
  // `ftyp` has to sit at offset 4, behind a four-byte length. The explicit 4 keeps the leading
  // NULs, which would otherwise end the string at once.
  const QByteArray movie = QByteArray("\0\0\0\x18", 4) + "ftypqt  ";
  const struct {
    const char *name;
    QByteArray data;
    // nullopt means that the data is accepted.
    std::optional<QString> problem;
  } rows[] = {
      {"clip.MOV", movie, std::nullopt},
      {"clip.MOV", QByteArray(12, 'x'), QStringLiteral("isn't a valid mov file (missing ftyp header)")},
      {"a.m4a", QByteArray("\0\0\0", 3), QStringLiteral("isn't a valid m4a file (missing ftyp header)")},
      {"photo.jpg", errorBody, QStringLiteral("contains a server error response instead of media (upload corruption)")},
      {"note.txt", errorBody, QStringLiteral("contains a server error response instead of media (upload corruption)")},
      {"a.png", messageOnly, QStringLiteral("isn't a valid PNG")},
      {"a.png", QByteArray("\x89PNG\r\n", 6), std::nullopt},
      {"a.jpg", QByteArray("\xFF\xD8", 2), QStringLiteral("isn't a valid JPEG")},
      {"a.JPEG", QByteArray("\xFF\xD8\xFF\xE0", 4), std::nullopt},
      {"v.wav", "RIFF....", std::nullopt},
      {"v.wav", "RIF", QStringLiteral("isn't a valid WAV")},
      {"note.txt", "anything", std::nullopt},
      {"noextension", "", std::nullopt},
  };
  for (const auto &row : rows)
    EXPECT_EQ(MediaIntegrity::problem(row.data, QString::fromLatin1(row.name)), row.problem) << row.name;
  // Only small inputs are taken for error bodies.
  EXPECT_FALSE(MediaIntegrity::looksLikeServerError(errorBody + QByteArray(2048, ' ')));
  // Both member names are there, but they hold numbers where `errorBody` has strings: the names
  // alone don't make an error body.
  EXPECT_FALSE(MediaIntegrity::looksLikeServerError(R"({"message":1,"status":1})"));
}

// `shingles` and `testables` stand in for each other as the last part of the root, so
// `qa/shingles` also yields `qa/testables`. The configured root comes first. `items` and the
// capitalized `Shingles` have no such twin and yield just themselves, and slashes at either end
// are dropped.
TEST(RepositoryLayout, RootsFoldersAndLegacyNames) {
  const struct {
    const char *root;
    QStringList roots;
  } rootRows[] = {
      {"shingles", {"shingles", "testables"}},
      {"testables", {"testables", "shingles"}},
      {"qa/shingles", {"qa/shingles", "qa/testables"}},
      {"items", {"items"}},
      {"/shingles/", {"shingles", "testables"}},
      {"Shingles", {"Shingles"}},
  };
  for (const auto &row : rootRows) EXPECT_EQ(RepositoryLayout::rootPaths(QString::fromLatin1(row.root)), row.roots) << row.root;

  EXPECT_EQ(RepositoryLayout::folderPath(QStringLiteral("shingles"), ShingleFolder::queue), "shingles/queue");
  // Writes use the root as configured; listings trim it.
  EXPECT_EQ(RepositoryLayout::folderPath(QStringLiteral("shingles/"), ShingleFolder::queue), "shingles//queue");
  EXPECT_EQ(RepositoryLayout::folderPaths(QStringLiteral("shingles/"), ShingleFolder::queue).first(), "shingles/queue");
  // The order is part of the contract: the configured root goes before its twin, and within a root
  // the current folder name goes before the older one. Two roots times two names (`agent`,
  // `to_test`) give four paths, while `done` has one name and gives two.
  EXPECT_EQ(RepositoryLayout::folderPaths(QStringLiteral("shingles"), ShingleFolder::agent),
            QStringList({"shingles/agent", "shingles/to_test", "testables/agent", "testables/to_test"}));
  EXPECT_EQ(RepositoryLayout::folderPaths(QStringLiteral("shingles"), ShingleFolder::done),
            QStringList({"shingles/done", "testables/done"}));
  EXPECT_EQ(RepositoryLayout::folderPaths(QStringLiteral("items"), ShingleFolder::human), QStringList({"items/human"}));
  EXPECT_EQ(RepositoryLayout::folderPaths(QStringLiteral("items"), ShingleFolder::queue),
            QStringList({"items/queue", "items/todo"}));

  // Raw values must survive the trip out and back for every folder in the list.
  for (ShingleFolder f : kAllShingleFolders) EXPECT_EQ(shingleFolderFromRaw(rawValue(f)), f);
  for (const char *bad : {"Agent", "todo", "to_test", "", "queue "})
    EXPECT_FALSE(shingleFolderFromRaw(QString::fromLatin1(bad))) << bad;
}

// Dots count by the whole name: `...` and `.hidden` are ordinary names, while `.` and `..` would
// change the directory. Either kind of slash is refused, since it would add a level, and so are
// the newline and the tab.
TEST(RepositoryLayout, OnlyOnePathComponentReachesAPath) {
  for (const char *good : {"a1", "A-1_b.c", "a#1", "b c", "é", "...", ".hidden"})
    EXPECT_TRUE(isOnePathComponent(QString::fromUtf8(good))) << good;
  for (const char *bad : {"", ".", "..", "a/b", "../x", "a\\b", "a\nb", "a\tb"})
    EXPECT_FALSE(isOnePathComponent(QString::fromUtf8(bad))) << bad;
}

TEST(GitHubClientError, SentencesPlaceholderReasonsAndTheTripThroughError) {
  // The description prints the time in the local zone, so the input is built as local time and the
  // row holds wherever the test runs. The 59 seconds are cut, not rounded: 14:05:59 reads 14:05.
  QDateTime local(QDate(2026, 3, 1), QTime(14, 5, 59), Qt::LocalTime);
  const Date at = Date::fromQDateTime(local);
  // The placeholder reason prints the same kind of error in UTC with its offset, hence a second
  // date and a separate row for it.
  const QDateTime utc(QDate(2024, 5, 1), QTime(12, 0, 0), Qt::UTC);
  const struct {
    GitHubClientError error;
    const char *description;
    // A null in either text column leaves that text unchecked. The two rate-limit rows need this,
    // as each has a time zone that suits just one of the texts.
    const char *reason;
  } rows[] = {
      {GitHubClientError::network(QStringLiteral("Connection refused")), "Network error: Connection refused",
       "network: Connection refused"},
      {GitHubClientError::decoding(QStringLiteral("bad")), "Failed to parse response: bad", "decode failed (bad)"},
      {GitHubClientError::http(404), "GitHub API error 404: unknown", "HTTP 404"},
      {GitHubClientError::http(422, QStringLiteral("M")), "GitHub API error 422: M", "HTTP 422: M"},
      {GitHubClientError::rateLimited(at), "GitHub rate limit reached. Polling resumes at 14:05.", nullptr},
      {GitHubClientError::rateLimited(Date::fromQDateTime(utc)), nullptr, "rate limited until 2024-05-01 12:00:00 +0000"},
      {GitHubClientError::of(Kind::invalidURL), "Invalid GitHub URL.", "bad URL"},
      {GitHubClientError::of(Kind::noPAT), "No GitHub PAT configured.", "no PAT"},
      {GitHubClientError::of(Kind::fileNotFound), "File not found on GitHub.", "missing shingle.json"},
      {GitHubClientError::of(Kind::repoInaccessible), "Can't access repo — token missing, expired, or lacks access.",
       "repo inaccessible (check token)"},
      {GitHubClientError::of(Kind::conflict), "File was modified by someone else. Please retry.", "conflict"},
      {GitHubClientError::of(Kind::serverError), "GitHub server error.", "server 5xx"},
  };
  for (const auto &row : rows) {
    if (row.description) {
      EXPECT_EQ(row.error.description(), QString::fromUtf8(row.description));
    }
    if (row.reason) {
      EXPECT_EQ(row.error.placeholderReason(), QString::fromUtf8(row.reason));
    }
    // The conversion to the general error must carry enough to rebuild the client's own: same text
    // on the way out, same kind and text on the way back.
    const platform::Error carried = row.error;
    EXPECT_EQ(carried.localizedDescription(), row.error.description());
    const std::optional<GitHubClientError> back = GitHubClientError::of(carried);
    // Ends the test here when nothing comes back, because the lines below dereference the
    // optional.
    ASSERT_TRUE(back);
    EXPECT_EQ(back->kind, row.error.kind);
    EXPECT_EQ(back->description(), row.error.description());
  }
  // An error that did not start as a client error gives nothing back, rather than some default
  // kind.
  EXPECT_FALSE(GitHubClientError::of(platform::Error(QStringLiteral("Other"), 2, QStringLiteral("x"))));
}

TEST(LoadFailurePlaceholder, NamesTheItemAndTheReasonAndIsFlagged) {
  // The placeholder takes its times from the clock. The .123 shows that milliseconds are kept in
  // `createdAt`.
  platform::Clock::setFixed(Date::fromUnixSeconds(1714564800.123));
  // A file that fails to load still yields a listed item: its id is in the description, its path
  // in the instructions. For a client error the reason is the short placeholder text, `HTTP 422:
  // M`, not the longer `GitHub API error 422: M`.
  const Shingle http = loadFailurePlaceholder(QStringLiteral("a1"), QStringLiteral("s/agent/a1/shingle.json"),
                                              GitHubClientError::http(422, QStringLiteral("M")));
  EXPECT_EQ(http.id, "a1");
  EXPECT_EQ(http.description, QStringLiteral("⚠️ a1 — HTTP 422: M"));
  EXPECT_EQ(http.testInstructions, QStringList{QStringLiteral("Failed to load this shingle. Path: s/agent/a1/shingle.json")});
  EXPECT_EQ(http.createdAt, "2024-05-01T12:00:00.123Z");
  EXPECT_EQ(http.updatedAt, http.createdAt);
  EXPECT_TRUE(http.loadFailed);
  // The `||` chain expects all four to be unset: the placeholder claims nothing about an item
  // whose file could not be read.
  EXPECT_FALSE(http.commitId || http.critical || http.workKind || http.agentId);
  // Its flag never reaches the item's JSON.
  Shingle unflagged = http;
  // The copy differs from the original in the flag alone, so equal encodings prove that the flag
  // is left out.
  unflagged.loadFailed = false;
  EXPECT_EQ(http.encode(), unflagged.encode());
  const Shingle other = loadFailurePlaceholder(QStringLiteral("b"), QStringLiteral("p"),
                                               platform::Error(QStringLiteral("X"), 3, QStringLiteral("disk on fire")));
  // With no client error inside, the reason falls back to the error's own text.
  EXPECT_EQ(other.description, QStringLiteral("⚠️ b — disk on fire"));
  // The clock is shared by the whole process; left fixed, it would stop time for the tests that
  // run afterwards.
  platform::Clock::useSystem();
}

TEST(ListingOrder, UpdateTimesOrderAsTextNewestFirstAndStable) {
  std::vector<Shingle> items(4);
  items[0].id = "whole";
  items[0].updatedAt = "2024-05-01T12:00:00Z";
  items[1].id = "fraction";
  // Half a second later than `whole` as an instant, yet it must come second. The strings first
  // differ at the 20th character, where `.` is 0x2E and `Z` is 0x5A.
  items[1].updatedAt = "2024-05-01T12:00:00.500Z";
  items[2].id = "tie-first";
  items[2].updatedAt = "2024-04-01T00:00:00Z";
  items[3].id = "tie-second";
  // Equal to the time before it, so the expected order of the two ties holds just because the sort
  // is stable.
  items[3].updatedAt = "2024-04-01T00:00:00Z";
  sortByUpdatedDescending(items);
  QStringList ids;
  for (const Shingle &s : items) ids << s.id;
  // "Z" sorts after "." as text, so the whole second comes first.
  EXPECT_EQ(ids, QStringList({"whole", "fraction", "tie-first", "tie-second"}));
}

TEST(GitHubRecords, RequiredMembersAndTypes) {
  const auto doc = [](const char *json) { return QJsonDocument::fromJson(QByteArray(json)); };
  // An empty tree is fine in itself; this one is refused because `truncated` is absent, and
  // without it a caller could not tell a complete listing from a cut one.
  EXPECT_FALSE(GitHubRecords::tree(doc(R"({"tree":[]})")));
  EXPECT_FALSE(GitHubRecords::tree(doc(R"({"tree":[{"path":"a","type":"blob"}],"truncated":false})")));
  // A member of the wrong type counts as badly as an absent one: the number 1 is not turned into
  // text.
  EXPECT_FALSE(GitHubRecords::tree(doc(R"({"tree":[{"path":"a","type":"blob","sha":1}],"truncated":false})")));
  const auto tree = GitHubRecords::tree(doc(R"({"sha":"x","tree":[{"path":"a","type":"blob","sha":"s","size":3}],"truncated":true})"));
  ASSERT_TRUE(tree);
  EXPECT_TRUE(tree->truncated);
  // Just path, type and sha are kept from a node. The `size` and the outer `sha` in the input are
  // passed over without failing it.
  EXPECT_EQ(tree->tree, (GitTree{{"a", "blob", "s"}}));

  // The answer's bytes are read plainly where they can be: always as their document reads.
  using namespace std::string_literals;
  // Each answer below goes through three readers: straight from bytes, through a QJsonDocument,
  // and from a file. The document's result is the yardstick, so a new row needs no expected value.
  // Rows that depend on special bytes use plain literals instead of raw ones, and the `s` suffix
  // on the last keeps its final NUL in the string.
  const std::string answers[] = {
      R"({"sha":"x","url":"u","tree":[{"path":"a/b.json","mode":"100644","type":"blob","sha":"s","size":3,"url":"u"},)"
      R"({"path":"a","mode":"040000","type":"tree","sha":"t","url":"u"}],"truncated":false})",
      R"({"tree":[],"truncated":true})",
      R"({"tree":[{"path":"caf\u00e9 \"x\"","type":"blob","sha":"s"}],"truncated":false})",
      "{\"tree\":[{\"path\":\"caf\xc3\xa9\",\"type\":\"blob\",\"sha\":\"s\"}],\"truncated\":false}",
      R"({"tree":[{"path":"a","type":"blob","sha":"s","sha":"t"}],"truncated":false})",
      R"({"tree":[{"path":"a","type":"blob","sha":null}],"truncated":false})",
      R"({"tree":[{"path":"a","type":"blob","sha":"s"}],"truncated":null})",
      R"({"tree":[{"path":"a","type":"blob","sha":"s"}]})",
      R"({"tree":{},"truncated":false})",
      R"({"tree":[5],"truncated":false})",
      // Read as they stream past: the last of a repeated member counts, the first bad node fails.
      R"({"tree":[5],"truncated":false,"tree":[{"path":"a","type":"commit","sha":"s"}]})",
      R"({"tree":[{"path":"a","type":"blob","sha":"s"}],"truncated":false,"tree":7})",
      R"({"truncated":true,"truncated":false,"tree":[{"path":"a","type":"blob","sha":"s","path":"b"}]})",
      R"({"tree":[{"path":"a","type":{"k":"blob"},"sha":"s"},{"sha":1}],"truncated":false})",
      R"({"tree":[{"x":{"tree":[],"path":"p"},"path":"a","type":"blob","sha":"s","y":[{"sha":2}]}],"truncated":false})",
      R"({"tree":[{"path":"a","type":"blob","sha":"s"},[{"path":"b"}],{"type":"blob"}],"truncated":false})",
      R"({"x":{"tree":[],"truncated":false}})",
      R"([{"tree":[],"truncated":false}])",
      R"({"tree":[{"path":"a","type":"blob","sha":"0123456789abcdef0123456789abcdef01234567"},)"
      R"({"path":"b","type":"blob","sha":"0123456789ABCDEF0123456789abcdef01234567"}],"truncated":false})",
      R"({"tree":[],"truncated":false} [)",
      "",
      // Read as the document reads them, whichever reader reads them.
      R"({"tree":[{"path":"a\qb","type":"blob","sha":"s"}],"truncated":false})",
      R"({"tree":[{"path":"\udc00","type":"blob","sha":"s"}],"truncated":false})",
      R"({"tree":[{"path":"\ufeffa","type":"blob","sha":"s"}],"truncated":false})",
      "{\"tree\":[{\"path\":\"\xff\",\"type\":\"blob\",\"sha\":\"s\"}],\"truncated\":false}",
      R"({"tree":[{"path":"a","type":"blob","sha":"s","size":2e308}],"truncated":false})",
      R"({"tree":[],"truncated":false,"x":)" + std::string(300, '[') + std::string(300, ']') + "}",
      R"({"tree":[],"truncated":false,"x":)" + std::string(1100, '[') + std::string(1100, ']') + "}",
      "{\"tree\":[],\"truncated\":false}\0"s,
  };
  // The same from a file, read a piece at a time (the answer as saved).
  const QString saved = platform::Paths::documentPath(QStringLiteral("tree-answer.json"));
  // Writes one answer to the shared path and reads it back through the file reader. Each call
  // replaces the answer before it, so the result has to be taken before the next call.
  const auto fromFile = [&](const QByteArray &bytes) {
    platform::Paths::ensureDir(platform::Paths::documentsDir());
    QFile file(saved);
    // Truncate matters as the answers differ in length: a short one would otherwise keep the tail
    // of a longer one.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    // QFile buffers its writes; closing puts the bytes in the file before the reader opens it by
    // path.
    file.close();
    return GitHubRecords::treeFile(saved, {"a tree answer", 64 * 1024 * 1024, false});
  };
  for (const std::string &answer : answers) {
    // Converts by length, not up to the first NUL, so the answer that ends in one arrives whole.
    const QByteArray bytes = QByteArray::fromStdString(answer);
    const auto plain = GitHubRecords::tree(bytes), viaDocument = GitHubRecords::tree(QJsonDocument::fromJson(bytes));
    const auto filed = fromFile(bytes);
    // Agreement on success has to be settled first, and with ASSERT: the branches below take
    // values or errors from all three results on the strength of `plain` alone.
    ASSERT_EQ(bool(plain), bool(viaDocument)) << answer;
    ASSERT_EQ(bool(filed), bool(viaDocument)) << answer;
    if (plain) {
      EXPECT_EQ(plain->tree, viaDocument->tree) << answer;
      EXPECT_EQ(filed->tree, viaDocument->tree) << answer;
      EXPECT_EQ(plain->truncated, viaDocument->truncated) << answer;
      EXPECT_EQ(filed->truncated, viaDocument->truncated) << answer;
    } else {
      // Failures must agree in their wording too, so the message does not depend on which reader
      // met the bad answer.
      EXPECT_EQ(plain.error().description, viaDocument.error().description) << answer;
      EXPECT_EQ(filed.error().description, viaDocument.error().description) << answer;
    }
  }
  // A large answer only the document reader takes would cost several times its
  // size there: it is refused, as a large broken one is.
  for (const char *odd : {R"({"path":"a\qb","type":"blob","sha":"s"})", R"({"path":"a","type":"blob","sha":"s"})"}) {
    // The first node makes the difference between the two rounds; the filler nodes that follow are
    // plain and push the size past 9 MiB, about 9.4 million bytes, which the message gives as 9
    // MB.
    QByteArray large = "{\"tree\":[" + QByteArray(odd);
    while (large.size() < 9 * 1024 * 1024) large += R"(,{"path":"assets/some/picture.png","type":"blob","sha":"s"})";
    // The backslash tells the two cases apart. The answer with the odd escape is closed properly,
    // so the escape is its one peculiarity; the other has plain nodes throughout and breaks off
    // inside `false`.
    large += std::strchr(odd, '\\') ? "],\"truncated\":false}" : "],\"truncated\":fals";
    const auto refused = fromFile(large);
    ASSERT_FALSE(refused) << odd;
    // Both cases must give this one text: above this size the reader doesn't go on to find out
    // whether the answer is odd or broken.
    EXPECT_EQ(refused.error().description,
              QStringLiteral("The data couldn't be read: it is no JSON this reader takes, and at 9 MB it is too large to read "
                             "another way."));
  }

  // A contents answer read from its bytes gives what the document gives.
  for (const std::string &answer : std::vector<std::string>{
           R"({"content":"aGk=\n","sha":"s"})", R"({"content":"aGk="})", R"({"content":5,"sha":"s"})",
           R"({"sha":"s","content":null})", R"({"sha":5,"content":"aGk="})", R"({"content":"a","content":"b","sha":"s"})",
           R"({"content":{"x":"a"},"sha":"s"})", R"({"content":"a","sha":["s"]})", R"({"x":{"content":"zz","sha":"t"},"sha":"s"})",
           R"({"content":"a\u0041","sha":"s\u00e9"})", R"(["content","sha"])", R"("s")", "",
           R"({"content":"a\qb","sha":"s"})", "{\"content\":\"\xff\",\"sha\":\"s\"}"}) {
    const QByteArray bytes = QByteArray::fromStdString(answer);
    const auto plain = GitHubRecords::contents(bytes);
    const auto viaDocument = GitHubRecords::contents(QJsonDocument::fromJson(bytes));
    // As with the trees, the document reader sets the expected outcome, including for repeated
    // members, nested ones of the same name, and bytes that are not UTF-8.
    ASSERT_EQ(bool(plain), bool(viaDocument)) << answer;
    if (!plain) {
      EXPECT_EQ(plain.error().description, viaDocument.error().description) << answer;
      // Both readers failed with the same text, so there are no values left to compare.
      continue;
    }
    EXPECT_EQ(plain->sha, viaDocument->sha) << answer;
    // Success and content are separate questions: an answer can be valid and yet have no content.
    // Both readers must agree on that before either content is dereferenced.
    ASSERT_EQ(bool(plain->content), bool(viaDocument->content)) << answer;
    if (plain->content) {
      // The byte reader keeps content as bytes and the document reader as text, so one side is
      // converted for the comparison.
      EXPECT_EQ(*plain->content, viaDocument->content->toLatin1()) << answer;
    }
  }
  // The sha is required: content alone does not make a record.
  EXPECT_FALSE(GitHubRecords::contents(doc(R"({"content":"aGk="})")));
  EXPECT_FALSE(GitHubRecords::contents(doc(R"({"content":5,"sha":"s"})")));
  // Null is accepted where the number 5 above is refused. It means that there is no content, and
  // the record still carries its sha.
  const auto noContent = GitHubRecords::contents(doc(R"({"sha":"s","content":null})"));
  ASSERT_TRUE(noContent);
  EXPECT_FALSE(noContent->content);

  // The entry lacks `name`, and one incomplete entry fails the listing.
  EXPECT_FALSE(GitHubRecords::directory(doc(R"([{"path":"p","sha":"s","type":"file"}])")));
  // All four members are present here, but the answer is an object. A directory has to be an
  // array, even for a single entry.
  EXPECT_FALSE(GitHubRecords::directory(doc(R"({"name":"n","path":"p","sha":"s","type":"file"})")));
  // An empty array is a valid directory with nothing in it, distinct from a failed read.
  EXPECT_TRUE(GitHubRecords::directory(doc(R"([])")));

  // After a write, an absent sha is no failure: the record is read and `storedSha` is just unset.
  // The same goes for an empty `content` object.
  EXPECT_FALSE(GitHubRecords::putContents(doc(R"({})"))->storedSha);
  EXPECT_FALSE(GitHubRecords::putContents(doc(R"({"content":{}})"))->storedSha);
  EXPECT_EQ(GitHubRecords::putContents(doc(R"({"content":{"sha":"abc"}})"))->storedSha, "abc");
  // Unlike an absent sha, one of the wrong type fails the whole record.
  EXPECT_FALSE(GitHubRecords::putContents(doc(R"({"content":{"sha":7}})")));
}

TEST(LocalRequestBreaker, HourlyCeilingSlidesAndCooldownFollowsTransportFailures) {
  const Date t0 = Date::fromUnixSeconds(1'800'000'000);
  LocalRequestBreaker b;
  // Bills 999 requests a second apart, at t0 up to t0+998. That is one short of the ceiling, so
  // the check at t0+1000 still lets a request through.
  for (int i = 0; i < 999; ++i) b.recordBilled(t0.addingTimeInterval(i));
  const Date now = t0.addingTimeInterval(1000);
  EXPECT_FALSE(b.check(now));
  b.recordBilled(now);
  // The request just billed is the thousandth within the hour. The refusal names the moment when
  // the oldest one, at t0, is 3600 seconds old and makes room.
  EXPECT_EQ(b.check(now), (LocalRequestBreaker::Refusal{LocalRequestBreaker::Refusal::Kind::hourlyCeiling, t0.addingTimeInterval(3600)}));
  // Exactly one window old leaves; a second younger stays.
  EXPECT_FALSE(b.check(t0.addingTimeInterval(3600)));
  // The check itself drops times that have left the window: 1000 less the one at t0 leaves 999,
  // and t0+1 becomes the oldest.
  EXPECT_EQ(b.billedTimes.size(), 999u);
  EXPECT_EQ(b.billedTimes.front(), t0.addingTimeInterval(1));

  LocalRequestBreaker c;
  // A ceiling of zero refuses even with nothing billed. With no oldest request to count from, the
  // wait runs from the time of the check, a full hour.
  c.hourlyCeiling = 0;
  EXPECT_EQ(c.check(t0)->date, t0.addingTimeInterval(3600));

  LocalRequestBreaker f;
  // Four failures in a row are still tolerated; the fifth, below, starts the cooldown.
  for (int i = 0; i < 4; ++i) f.recordTransportFailure(t0);
  EXPECT_FALSE(f.check(t0));
  f.recordTransportFailure(t0.addingTimeInterval(5));
  // The cooldown runs 60 seconds from the latest failure: t0+5 gives t0+65, not a time counted
  // from the first failure at t0. The refusal holds at t0+64 and is gone at t0+65 exactly.
  const LocalRequestBreaker::Refusal cooling{LocalRequestBreaker::Refusal::Kind::transportCooldown, t0.addingTimeInterval(65)};
  EXPECT_EQ(f.check(t0.addingTimeInterval(64)), cooling);
  // Past the cooldown the next request goes, and one more failure cools at once.
  EXPECT_FALSE(f.check(t0.addingTimeInterval(65)));
  // The end of a cooldown does not reset the streak. This is the sixth failure in a row, so it
  // cools at once, until t0+130.
  f.recordTransportFailure(t0.addingTimeInterval(70));
  EXPECT_EQ(f.check(t0.addingTimeInterval(71))->date, t0.addingTimeInterval(130));
  // Any HTTP answer ends the streak and the cooldown.
  f.recordHttpResponse();
  EXPECT_EQ(f.consecutiveTransportFailures, 0);
  // Well before t0+130, so the pass is due to the HTTP answer and not to time running out.
  EXPECT_FALSE(f.check(t0.addingTimeInterval(72)));
}

TEST(GitHubRequestMetrics, CategoriesAndCounters) {
  using C = GitHubRequestMetrics::Category;
  // The trailing slash is needed: `resolved` replaces whatever follows the last slash, so without
  // it `git/trees` would take the place of `n`.
  const QUrl base(QStringLiteral("https://api.github.com/repos/o/n/"));
  // The method decides before the path does: a POST to `git/trees` is a write, while a GET of a
  // tree counts as a tree.
  EXPECT_EQ(GitHubRequestMetrics::categoryOf("POST", base.resolved(QUrl("git/trees"))), C::write);
  EXPECT_EQ(GitHubRequestMetrics::categoryOf("GET", base.resolved(QUrl("git/trees/main?recursive=1"))), C::tree);
  EXPECT_EQ(GitHubRequestMetrics::categoryOf("", base.resolved(QUrl("git/blobs/abc"))), C::read);
  // Whatever is neither a known write nor a tree falls to `read`, even with an empty URL.
  EXPECT_EQ(GitHubRequestMetrics::categoryOf("GET", QUrl()), C::read);
  EXPECT_EQ(GitHubRequestMetrics::categoryOf("patch", base), C::read);  // methods are matched exactly

  // Counts still held in memory from earlier tests have to go out before the keys are removed;
  // flushed later, they would be added to this test's numbers.
  GitHubRequestMetrics::flush();
  platform::UserDefaults &d = platform::UserDefaults::standard();
  for (const char *k : {"ghReqTotal", "ghReqBilled", "ghReqSince", "ghTreeBilled", "ghReadBilled", "ghWriteBilled", "ghBlobHit", "ghBlobMiss"})
    d.remove(QString::fromLatin1(k));
  platform::Clock::setFixed(Date::fromUnixSeconds(1'700'000'000));
  // The first argument marks a free request, not a billed one: of the four recorded here, the
  // three with false are billed, one in each category.
  GitHubRequestMetrics::record(true, C::tree);
  GitHubRequestMetrics::record(false, C::tree);
  GitHubRequestMetrics::record(false, C::write);
  // Moves the time on, so that a start overwritten by the later request would show as 10 seconds
  // too late.
  platform::Clock::advance(10);
  GitHubRequestMetrics::record(false, C::read);
  GitHubRequestMetrics::recordBlob(true);
  GitHubRequestMetrics::recordBlob(false);
  GitHubRequestMetrics::recordBlob(false);
  // Gathered in memory, stored together.
  EXPECT_FALSE(d.contains(QStringLiteral("ghReqTotal")));
  GitHubRequestMetrics::flush();
  // Free requests count in the total, blob hits and misses do not: four requests and three blob
  // lookups give 4.
  EXPECT_EQ(d.integer(QStringLiteral("ghReqTotal")), 4);
  EXPECT_EQ(d.integer(QStringLiteral("ghReqBilled")), 3);
  EXPECT_EQ(d.integer(QStringLiteral("ghTreeBilled")), 1);
  EXPECT_EQ(d.integer(QStringLiteral("ghWriteBilled")), 1);
  EXPECT_EQ(d.integer(QStringLiteral("ghReadBilled")), 1);
  EXPECT_EQ(d.integer(QStringLiteral("ghBlobHit")), 1);
  EXPECT_EQ(d.integer(QStringLiteral("ghBlobMiss")), 2);
  // The first booked request set the start; later ones leave it.
  EXPECT_EQ(d.doubleValue(QStringLiteral("ghReqSince")), 1'700'000'000.0);
  // They are in the file, and later updates add to what is stored.
  platform::UserDefaults::resetForTesting();
  // One more billed read on top of what was stored: the total goes from 4 to 5 and the reads from
  // 1 to 2. Counting anew after the reset would give 1 for both.
  GitHubRequestMetrics::record(false, C::read);
  GitHubRequestMetrics::flush();
  EXPECT_EQ(platform::UserDefaults::standard().integer(QStringLiteral("ghReqTotal")), 5);
  EXPECT_EQ(platform::UserDefaults::standard().integer(QStringLiteral("ghReadBilled")), 2);
  platform::Clock::useSystem();
}

// The tests here share one path. `SetUp` runs before each of them and removes the file, so a log
// starts empty, and it makes sure that the directory exists before a log writes there.
class RequestLog : public ::testing::Test {
 protected:
  QString path = platform::Paths::documentPath(QStringLiteral("request-log-test.jsonl"));
  void SetUp() override {
    QFile::remove(path);
    platform::Paths::ensureDir(platform::Paths::documentsDir());
  }
  // A file that can't be opened reads as no lines, the same as an empty one; a test that cares
  // about the difference has to check that the file exists.
  static QList<QByteArray> fileLines(const QString &p) {
    QFile f(p);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QList<QByteArray> lines = f.readAll().split('\n');
    // A closing newline leaves an empty piece after the split, which is not a record: `a\nb\n`
    // gives three pieces and two lines. A blank line further up would still be counted.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
  }
  // Paths are numbered from `p0` again in each call, which lets a test tell from the first and
  // last path which records were kept.
  static void add(GitHubRequestLog &log, int n, Date at = Date::fromUnixSeconds(1'800'000'000)) {
    for (int i = 0; i < n; ++i)
      log.record(QStringLiteral("t"), QStringLiteral("c"), QStringLiteral("GET"), QStringLiteral("p%1").arg(i), 200, true, 7, at);
  }
};

TEST_F(RequestLog, StatusLabelsAndTriggerPaths) {
  // 304 reads as free even with `billed` set, so the status goes before the flag. The negative
  // statuses stand for requests that got no HTTP answer: -1 was refused, -2 ended in a network
  // error. Other statuses show their number, with `billed` added when the flag is set.
  const struct {
    qint64 status;
    bool billed;
    const char *label;
  } rows[] = {{304, true, "304 free"}, {-1, false, "REFUSED"}, {-2, false, "NETERR"}, {200, true, "200 billed"}, {404, false, "404"}};
  for (const auto &row : rows) {
    GitHubRequestRecord r;
    r.status = row.status;
    r.billed = row.billed;
    EXPECT_EQ(r.statusLabel(), QString::fromLatin1(row.label));
  }
  EXPECT_EQ(requestTriggerPath(QStringLiteral("sync"), QStringLiteral("media:a.jpg")), "sync > media:a.jpg");
  EXPECT_EQ(requestTriggerPath(std::nullopt, QStringLiteral("media:a.jpg")), "media:a.jpg");
  // An optional that holds a null string counts like an empty optional. Otherwise the path would
  // begin with a bare ` > `.
  EXPECT_EQ(requestTriggerPath(QString(), QStringLiteral("media:a.jpg")), "media:a.jpg");
}

TEST_F(RequestLog, CapTrimsToTheNewestFourThousandAndRewritesTheFile) {
  GitHubRequestLog log(path);
  // 5000 records are still within the cap, so nothing is dropped and the file has a line for each.
  add(log, 5000);
  EXPECT_EQ(fileLines(path).size(), 5000);
  // Record 5001 triggers the trim to 4000. The oldest 1001 go, `p0` to `p1000`, which puts `p1001`
  // in front; the last is `p0` from this second call.
  add(log, 1);
  const std::vector<GitHubRequestRecord> kept = log.snapshot();
  ASSERT_EQ(kept.size(), 4000u);
  EXPECT_EQ(kept.front().path, "p1001");
  EXPECT_EQ(kept.back().path, "p0");
  // The file follows the trim at once; if it were merely appended to, it would have 5001 lines.
  EXPECT_EQ(fileLines(path).size(), 4000);
  // The next trim comes 1001 records later.
  add(log, 1000);
  // From 4000 the log has to grow past 5000 again before it trims, so the file is rewritten once
  // in 1001 records and not at every record after the cap.
  EXPECT_EQ(log.snapshot().size(), 5000u);
  add(log, 1);
  EXPECT_EQ(log.snapshot().size(), 4000u);
}

TEST_F(RequestLog, LoadsTheNewestFiveThousandSkippingBadLinesWithoutRewriting) {
  {
    // The inner scope ends the writer before the file is changed by hand.
    GitHubRequestLog writer(path);
    add(writer, 3000);
  }
  // The same 3000 lines twice, as another tool might leave them, with bad lines between.
  QFile f(path);
  // ReadWrite opens the file without emptying it, and `readAll` leaves the position at the end, so
  // the writes below append to the first 3000 lines.
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  const QByteArray lines = f.readAll();
  f.write("{broken\n");
  // Complete but for the fraction in its time, which the loader does not take. The path marks the
  // line so that the loop below can show that it was skipped.
  f.write(R"({"id":"6F9619FF-8B86-D011-B42D-00CF4FC964FF","at":"2026-12-15T09:05:19.250Z","trigger":"t","caller":"c","method":"GET","path":"fraction","status":200,"billed":true})" "\n");
  // Its time has the accepted form, but the path is absent.
  f.write(R"({"id":"6F9619FF-8B86-D011-B42D-00CF4FC964FF","at":"2026-12-15T09:05:19Z","trigger":"t","caller":"c","method":"GET","status":200,"billed":true})" "\n");
  f.write(lines);
  f.close();
  // 3000 lines, three bad ones, and the same 3000 again.
  ASSERT_EQ(fileLines(path).size(), 6003);
  GitHubRequestLog reader(path);
  const std::vector<GitHubRequestRecord> loaded = reader.snapshot();
  ASSERT_EQ(loaded.size(), 5000u);
  // Of 6000 good records the oldest 1000 are passed over, `p0` to `p999`. A bad line counted among
  // the records would move the front to `p1001`. The repeated lines share their ids and are still
  // all kept.
  EXPECT_EQ(loaded.front().path, "p1000");
  for (const GitHubRequestRecord &r : loaded) EXPECT_NE(r.path, "fraction");
  EXPECT_EQ(fileLines(path).size(), 6003);  // not rewritten by loading
  // The loaded 5000 and this one exceed the cap, so the first append rewrites the file, and the
  // bad lines go with it.
  add(reader, 1);
  EXPECT_EQ(fileLines(path).size(), 4000);
}

TEST_F(RequestLog, FileFormatClearAndReport) {
  // The .75 shows how times are stored: the file has second 19, so the fraction is cut and not
  // rounded up to 20.
  platform::Clock::setFixed(Date::fromUnixSeconds(1'765'789'519.75));
  GitHubRequestLog log(path);
  // No trigger is given; the record is stored as `(untagged)`, the name under which the report
  // later groups it.
  log.record(std::nullopt, QStringLiteral("fetchRepoTreeChecked()"), QStringLiteral("GET"), QStringLiteral("git/trees/main?recursive=1"),
             200, true, 4999, platform::Clock::now());
  log.record(QStringLiteral("sync"), QStringLiteral("fetchRepoTreeChecked()"), QStringLiteral("GET"),
             QStringLiteral("git/trees/main?recursive=1"), 304, false, std::nullopt, platform::Clock::now());
  // A refused request: status -1, and dashes in place of a method and path.
  log.record(QStringLiteral("sync"), QStringLiteral("putRawFile(_:data:sha:recoverFromStaleSha:)"), QStringLiteral("-"),
             QStringLiteral("-"), -1, false, 100, platform::Clock::now());
  const QList<QByteArray> lines = fileLines(path);
  ASSERT_EQ(lines.size(), 3);
  const QJsonObject first = QJsonDocument::fromJson(lines[0]).object();
  EXPECT_EQ(first.value("at").toString(), "2025-12-15T09:05:19Z");
  EXPECT_EQ(first.value("trigger").toString(), "(untagged)");
  EXPECT_EQ(first.value("rateRemaining").toInt(), 4999);
  // Ids are random, so the test checks their form: text equal to its own upper case has no small
  // letters.
  EXPECT_EQ(first.value("id").toString(), first.value("id").toString().toUpper());
  // An unknown remainder leaves the member out of the line instead of writing null or zero.
  EXPECT_FALSE(QJsonDocument::fromJson(lines[1]).object().contains("rateRemaining"));

  // Read back, the time has lost its fraction.
  GitHubRequestLog again(path);
  const QString report = again.report();
  // The spending sections list billed requests alone: of the three records just the untagged one
  // appears there, though the `sync` records count as free and refused in the summary line.
  const QString expectedHead = QStringLiteral(
      "# GitHub request capture\n"
      "generated: 2025-12-15T09:05:19Z\n"
      "records: 3  spanning 2025-12-15T09:05:19Z → 2025-12-15T09:05:19Z\n"
      "billed: 1   free 304s: 1   refused: 1   net errors: 0\n\n"
      "## Billed by trigger (who is spending)\n"
      "  1       (untagged)\n"
      "\n## Billed by caller (which client function)\n"
      "  1       fetchRepoTreeChecked()\n"
      "\n## Requests (oldest first)\n");
  EXPECT_TRUE(report.startsWith(expectedHead)) << report.toStdString();
  // Request lines print local time, so the expected text is worked out in the machine's zone. It
  // starts from the whole second, as the record was read back from the file.
  const QString localTime = Date::fromUnixSeconds(1'765'789'519).toQDateTime().toLocalTime().toString(QStringLiteral("HH:mm:ss.zzz"));
  EXPECT_TRUE(report.contains(localTime + QStringLiteral("  200 billed   GET     git/trees/main?recursive=1\n"
                                                          "    ← fetchRepoTreeChecked()   [(untagged)]   remaining=4999\n")))
      << report.toStdString();
  EXPECT_TRUE(report.contains(QStringLiteral("  REFUSED      -       -\n")));
  // Ties the request line checked above to a time without its fraction; a record straight from
  // memory would have had .750.
  EXPECT_TRUE(localTime.endsWith(QStringLiteral(".000")));

  // Clearing removes the file as well as the records in memory, and the log stays usable: the next
  // record creates the file again with one line.
  again.clear();
  EXPECT_FALSE(QFile::exists(path));
  EXPECT_TRUE(again.snapshot().empty());
  add(again, 1);
  EXPECT_EQ(fileLines(path).size(), 1);

  const QString empty = GitHubRequestLog::reportText({}, platform::Clock::now());
  // With no records there is no first or last time, so the `spanning` part of the line is left
  // out.
  EXPECT_TRUE(empty.contains(QStringLiteral("\nrecords: 0\nbilled: 0   free 304s: 0   refused: 0   net errors: 0\n\n")));
  // One `(none)` for each of the two billed sections; the list of requests just ends after its
  // heading.
  EXPECT_EQ(empty.count(QStringLiteral("  (none)\n")), 2);
  EXPECT_TRUE(empty.endsWith(QStringLiteral("## Requests (oldest first)\n")));
  platform::Clock::useSystem();
}

TEST(GitHubShinglesClient, RegistryKeysCacheFilesAndFingerprints) {
  ShinglesConfig a;
  a.githubRepo = QStringLiteral("acme/tool");
  a.githubBranch = QStringLiteral("release/1.0");
  a.shinglesPath = QStringLiteral("shingles");
  ShinglesConfig otherRoot = a;
  otherRoot.shinglesPath = QStringLiteral("items");
  ShinglesConfig otherBranch = a;
  otherBranch.githubBranch = QStringLiteral("main");
  // Comparing addresses shows which settings share a client: repository and branch make the key,
  // the root does not. `otherRoot` therefore gets the client that `a` created, while `otherBranch`
  // gets another.
  GitHubShinglesClient *first = &GitHubShinglesClient::shared(a);
  EXPECT_EQ(first, &GitHubShinglesClient::shared(otherRoot));
  EXPECT_NE(first, &GitHubShinglesClient::shared(otherBranch));
  EXPECT_EQ(GitHubShinglesClient::shared(otherRoot).config().shinglesPath, "shingles");  // the first settings stay
  ShinglesConfig bare;
  bare.githubRepo = QStringLiteral("solo");
  bare.githubBranch = QStringLiteral("main");
  // A repository name without a slash serves as both owner and name.
  EXPECT_EQ(GitHubShinglesClient::registryKey(bare), "solo/solo/main");
  bare.githubRepo.clear();
  EXPECT_EQ(GitHubShinglesClient::registryKey(bare), "//main");

  const GitHubShinglesClient &client = GitHubShinglesClient::shared(a);
  // Slashes can't stay in a file name, as they would make directories: the one in the repository
  // becomes `-`, the one in the branch `_`.
  EXPECT_EQ(client.cacheKey(), "acme-tool-release_1.0");
  EXPECT_TRUE(client.treeCachePath().endsWith(QStringLiteral("/Documents/Cache/shingle-tree-acme-tool-release_1.0.json")));
  EXPECT_TRUE(client.folderSnapshotsPath().endsWith(QStringLiteral("/Cache/shingle-folders-acme-tool-release_1.0.json")));

  using E = GitTree::Node;
  const std::vector<E> nodes{{"shingles/agent/a1/shingle.json", "blob", "1111"},
                             {"shingles/agent/a1", "tree", "9999"},
                             {"testables/to_test/a4/testable.json", "blob", "4444"},
                             {"shingles/human/h1/shingle.json", "blob", "5555"}};
  const GitTree tree(nodes);
  // The same four nodes backwards, plus a file outside the folder and a directory node inside it.
  // Neither addition nor the order may change the fingerprint.
  const GitTree reordered{nodes[3], nodes[2], nodes[1], nodes[0], {"README.md", "blob", "7777"},
                          {"shingles/agent/sub", "tree", "8888"}};
  EXPECT_EQ(client.folderFingerprint(ShingleFolder::agent, tree), client.folderFingerprint(ShingleFolder::agent, reordered));
  std::vector<E> changedNodes = nodes;
  // This blob lies in `testables/to_test`, the twin root and older name of `agent`. It has to
  // change that folder's fingerprint and leave `human` as it was.
  changedNodes[2].sha = "4445";
  const GitTree changed(changedNodes);
  EXPECT_NE(client.folderFingerprint(ShingleFolder::agent, tree), client.folderFingerprint(ShingleFolder::agent, changed));
  EXPECT_EQ(client.folderFingerprint(ShingleFolder::human, tree), client.folderFingerprint(ShingleFolder::human, changed));
  EXPECT_EQ(client.folderFingerprint(ShingleFolder::done, tree), GitBlob::sha({}));
  // The hashed text is a path, a NUL and the sha for each blob, joined by newlines with none at
  // the end: 36 bytes with the newline, then 39, make 75. The literals are split after `\0`
  // because digits that follow directly would join the octal escape: `\01111` would read as a tab
  // and `11`.
  EXPECT_EQ(client.folderFingerprint(ShingleFolder::agent, tree),
            GitBlob::sha(QByteArray("shingles/agent/a1/shingle.json\0" "1111\ntestables/to_test/a4/testable.json\0" "4444", 75)));

  // The lines go in the order of their UTF-8 bytes, whatever UTF-16 would say:
  // a path that starts another first, a character past U+FFFF after U+FF5E.
  std::vector<E> unusual;
  // U+1F600 is what tells the two orders apart. In UTF-16 it begins with 0xD83D and would sort
  // before U+E000 and U+FF5E; in UTF-8 it begins with 0xF0 and sorts after their 0xEE and 0xEF.
  int n = 0;
  for (const char8_t *tail : {u8"a\u20ac", u8"a", u8"a\U0001F600", u8"a\uFF5E", u8"a.b", u8"a\uE000"})
    unusual.push_back({QStringLiteral("shingles/agent/q/") + QString::fromUtf8(tail), "blob", QString::number(++n)});
  std::vector<QByteArray> lines;
  // The NUL after the path is lower than any other byte, which puts `a` ahead of `a.b` whatever
  // their shas are.
  for (const E &e : unusual) lines.push_back(e.path.toUtf8() + '\0' + e.sha.toUtf8());
  std::sort(lines.begin(), lines.end());
  QByteArray joined;
  // The newline goes between lines only, matching the form checked above.
  for (const QByteArray &line : lines) joined += (joined.isEmpty() ? "" : "\n") + line;
  EXPECT_EQ(client.folderFingerprint(ShingleFolder::agent, GitTree(unusual)), GitBlob::sha(joined));

  // An id comes from a directory with a blob somewhere below it, or from a `.json` file directly
  // in the folder. `a` is found both ways and listed once, and `b` counts though it has just a
  // media file. The text file and the bare directory node `c` give no id.
  const GitTree ids{{"shingles/agent/a/shingle.json", "blob", "1"}, {"shingles/agent/a.json", "blob", "2"},
                           {"shingles/agent/b/media/x.png", "blob", "3"}, {"shingles/agent/notes.txt", "blob", "4"},
                           {"shingles/agent/c", "tree", "5"}};
  EXPECT_EQ(client.itemIds(ShingleFolder::agent, ids), (std::set<QString>{"a", "b"}));
}

}  // namespace
