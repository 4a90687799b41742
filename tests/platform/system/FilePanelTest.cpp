// Open and save panels answered by the test: a file, a cancel, a failure.
#include "platform/system/FilePanel.h"

#include "support/Waits.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using platform::FilePanel;
using platform::FilePanelAnswer;
using platform::FilePanelRequest;

namespace {

// Drives the file panels with no window: a presenter set in SetUp records each request in `shown`
// and replies at once with whatever `answer` holds. A test therefore sets `answer` before it opens
// a panel, then waits on the event loop for the result. `exportNow` wraps that wait for exports,
// while `write` and `read` prepare and inspect files in a temporary directory. TearDown takes the
// presenter away, because it captures the fixture.
class FilePanelTest : public ::testing::Test {
 protected:
  QTemporaryDir dir{QDir::homePath() + QStringLiteral("/panels-XXXXXX")};
  std::vector<FilePanelRequest> shown;
  FilePanelAnswer answer;

  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    FilePanel::setPresenterForTesting([this](const FilePanelRequest &r, FilePanel::Handler done) {
      shown.push_back(r);
      // The presenter answers synchronously on purpose: the panel code has to put off its own
      // callback, which `exportNow` checks.
      done(answer);
    });
  }
  void TearDown() override { FilePanel::setPresenterForTesting({}); }

  QString path(const QString &name) const { return dir.filePath(name); }
  // The ASSERT macros return without a value on failure, so a helper that uses them has to return
  // void.
  static void write(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  static QByteArray read(const QString &path) {
    QFile f(path);
    // The marker tells a file that cannot be opened from an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }

  // Exports and waits for the answer, which never comes inside the call.
  platform::Result<std::optional<QString>> exportNow(const QByteArray &contents) {
    // The outer optional says whether an answer came, the Result whether it succeeded, and the
    // inner optional whether a file was chosen or the panel was cancelled.
    std::optional<platform::Result<std::optional<QString>>> result;
    FilePanel::exportDocument(contents, QStringLiteral("blocked.txt"), FilePanel::plainTextFilters(),
                              [&](auto r) { result = std::move(r); });
    EXPECT_FALSE(result) << "answered inside the call";
    EXPECT_TRUE(vantry_test::runUntil([&] { return result.has_value(); }));
    // After a timeout there is no value to unwrap, so a default result is returned and the
    // expectation above has already recorded the failure.
    return result.value_or(platform::Result<std::optional<QString>>());
  }
};

TEST_F(FilePanelTest, ExportWritesTheChosenFileAndReportsCancelAndFailure) {
  const QString target = path(QStringLiteral("blocked.txt"));
  // Earlier contents make the later comparison show that an export replaces the file and does not
  // append to it.
  write(target, "old list");

  answer = std::vector<QString>{target};
  auto written = exportNow("example.com\nsocial.test\n");
  ASSERT_TRUE(written.ok());
  EXPECT_EQ(written.value(), target);
  EXPECT_EQ(read(target), "example.com\nsocial.test\n");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].kind, FilePanelRequest::Kind::save);
  EXPECT_EQ(shown[0].suggestedName, "blocked.txt");

  answer = std::vector<QString>{};  // cancelled
  auto cancelled = exportNow("other");
  ASSERT_TRUE(cancelled.ok());
  // A cancel is a success without a path, so callers can tell it from an error.
  EXPECT_FALSE(cancelled.value());
  // The file still holds the first export, so the cancelled one wrote nothing.
  EXPECT_EQ(read(target), "example.com\nsocial.test\n");

  answer = FilePanel::error(9, QStringLiteral("The portal is gone."));
  auto failed = exportNow("other");
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().localizedDescription(), "The portal is gone.");

  // A file that cannot be written is a failure, not a saved export.
  answer = std::vector<QString>{path(QStringLiteral("no-such-folder/list.txt"))};
  auto unwritable = exportNow("other");
  ASSERT_FALSE(unwritable.ok());
  EXPECT_TRUE(unwritable.error().localizedDescription().startsWith("The file couldn’t be saved"));
}

TEST_F(FilePanelTest, OpenPanelsAskForTheirKindAndPassTheAnswerOn) {
  const QString first = path(QStringLiteral("a.png")), second = path(QStringLiteral("b.jpg"));
  answer = std::vector<QString>{first, second};
  std::optional<FilePanelAnswer> got;
  FilePanel::pickPhotos(true, [&](FilePanelAnswer a) { got = std::move(a); });
  ASSERT_TRUE(vantry_test::runUntil([&] { return got.has_value(); }));
  ASSERT_TRUE(got->ok());
  EXPECT_EQ(got->value(), (std::vector<QString>{first, second}));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].kind, FilePanelRequest::Kind::open);
  EXPECT_TRUE(shown[0].allowsMultiple);
  EXPECT_EQ(shown[0].nameFilters, FilePanel::imageFilters());

  got.reset();
  answer = FilePanel::error(1, QStringLiteral("denied"));
  FilePanel::openDocuments(FilePanel::plainTextFilters(), false, [&](FilePanelAnswer a) { got = std::move(a); });
  ASSERT_TRUE(vantry_test::runUntil([&] { return got.has_value(); }));
  EXPECT_FALSE(got->ok());
  // `shown` still holds the photo request from above, so the newest entry is the one to look at.
  EXPECT_FALSE(shown.back().allowsMultiple);
}

TEST_F(FilePanelTest, ReadsChosenDocumentsOnlyAsUtf8Text) {
  struct Row {
    const char *name;
    QByteArray bytes;
    bool ok;
    QString text;
  };
  // The bytes c3 a9 are é in UTF-8. A lone e9 opens a three-byte sequence, but a dot follows it,
  // and a c3 at the end lacks its second byte, so both are refused. Empty input is valid text.
  const std::vector<Row> rows = {
      {"plain", "a.test\nb.test\n", true, "a.test\nb.test\n"},
      {"non-ASCII", "caf\xc3\xa9.test", true, QStringLiteral("caf\u00e9.test")},
      {"empty", "", true, ""},
      {"Latin-1 bytes", "caf\xe9.test", false, ""},
      {"cut in a sequence", "caf\xc3", false, ""},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const QString file = path(QString::fromLatin1(row.name) + QStringLiteral(".txt"));
    write(file, row.bytes);
    const auto text = FilePanel::readText(file);
    ASSERT_EQ(text.ok(), row.ok);
    if (row.ok) {
      EXPECT_EQ(text.value(), row.text);
    }
  }
  EXPECT_FALSE(FilePanel::readText(path(QStringLiteral("missing.txt"))).ok());
}

}  // namespace
