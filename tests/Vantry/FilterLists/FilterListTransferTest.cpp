/*
 * Checks how site lists leave and enter a block set as text, through a file, through the clipboard
 * and through importListText directly. The FilterListTransfer functions hold no set; they read it,
 * save it and report through hooks, which the fixture ties to its `set`, `saves` and `alerts`. A
 * presenter stands in for the file panel, records the request and replies with `answer`, so a test
 * fills in `answer` before it starts a transfer. File tests then wait for the output file, the
 * request or the alert, while the clipboard tests read the outcome straight after the call.
 */
#include "FilterListsFixture.h"

#include "Filter/FilterListTransfer.h"

#include "platform/system/FilePanel.h"
#include "platform/system/Pasteboard.h"
#include "support/Waits.h"

#include <QDir>

namespace vantry::testing {
namespace {

using platform::FilePanel;
using platform::FilePanelAnswer;
using platform::FilePanelRequest;

TEST(FilterListTransferMessages, CountsAndSentences) {
  struct Row {
    QString actual;
    const char *expected;
  };
  // Only a count of 1 takes the singular; 0 reads "0 allowed sites". The "already present" part
  // drops out at zero, and the edit delay is mentioned only when at least one site was newly
  // allowed.
  const std::vector<Row> rows = {
      {listCopiedMessage(1, FilterListSide::blocked), "Copied 1 blocked site to the clipboard."},
      {listCopiedMessage(0, FilterListSide::allowed), "Copied 0 allowed sites to the clipboard."},
      {listCopiedMessage(3, FilterListSide::blocked), "Copied 3 blocked sites to the clipboard."},
      {listImportedMessage(4, 2, FilterListSide::blocked, 60), "Imported 4 into Blocked (2 already present)."},
      {listImportedMessage(0, 5, FilterListSide::blocked, 60), "Imported 0 into Blocked (5 already present)."},
      {listImportedMessage(3, 0, FilterListSide::allowed, 60),
       "Imported 3 into Allowed. New allows wait out the edit delay before they land."},
      {listImportedMessage(0, 1, FilterListSide::allowed, 60), "Imported 0 into Allowed (1 already present)."},
  };
  for (const Row &r : rows) EXPECT_EQ(r.actual, QString::fromUtf8(r.expected));
}

class FilterListTransferTest : public FilterListsTest {
 protected:
  void SetUp() override {
    FilterListsTest::SetUp();
    // The reply is given inside the call that opens the panel, with whatever `answer` holds at
    // that moment.
    FilePanel::setPresenterForTesting([this](const FilePanelRequest &r, FilePanel::Handler done) {
      requests.push_back(r);
      done(answer);
    });
    // The save hook replaces `set`, so a later read through the first hook sees the imported list.
    // `saves` tells a write apart from no write even when the content is unchanged.
    hooks = {[this] { return set; },
             [this](const FilterBlockSet &s) {
               set = s;
               ++saves;
             },
             [this](const QString &text) { alerts.push_back(text); }};
  }
  void TearDown() override {
    // The presenter is set through a static function and captures this fixture, so it has to go
    // before the fixture does; a later test's panel would otherwise call into a destroyed object.
    FilePanel::setPresenterForTesting({});
    FilterListsTest::TearDown();
  }
  // Waits until there is an alert, not until a new one arrives, so a test that expects several
  // must clear `alerts` in between. On a time-out it returns an empty string, because back() on an
  // empty vector is undefined.
  QString lastAlert() {
    EXPECT_TRUE(vantry_test::runUntil([this] { return !alerts.empty(); }));
    return alerts.empty() ? QString() : alerts.back();
  }
  // The file is closed when `f` goes out of scope, so the bytes are written out before the caller
  // starts an import.
  void writeFile(const QString &name, const QByteArray &bytes) {
    QFile f(path(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }

  FilterBlockSet set;
  int saves = 0;
  std::vector<QString> alerts;
  std::vector<FilePanelRequest> requests;
  // An answer with no paths is what a cancelled panel gives, and it is the default here.
  FilePanelAnswer answer = std::vector<QString>{};
  FilterListTransferHooks hooks;
};

TEST_F(FilterListTransferTest, ReimportingAnExportSkipsItsHeaderAndSavesAnyway) {
  // Listed backwards so that the export's sorting shows: the text starts with a.com.
  set.customDomains = names({"e.com", "d.com", "c.com", "b.com", "a.com"});
  const QString text = set.exportText(FilterListSide::blocked);
  EXPECT_TRUE(text.startsWith(QStringLiteral("# Vantry blocked list\n# 5 sites\na.com\n")));
  const FilterListImport result = importListText(set, text, FilterListSide::blocked, now());
  EXPECT_EQ(result.message, QStringLiteral("Imported 0 into Blocked (5 already present)."));
  // An import that adds nothing still returns a set, equal to the old one. The two "#" lines add
  // nothing to the count of 5.
  ASSERT_TRUE(result.set);
  EXPECT_EQ(*result.set, set);
}

TEST_F(FilterListTransferTest, ImportOutcomes) {
  struct Row {
    const char *text;
    FilterListSide side;
    const char *message;
    std::vector<QString> customAfter;
    size_t pendingAfter;
  };
  const std::vector<Row> rows = {
      {"plain.com, https://www.Second.org/path; 10.0.0.1", FilterListSide::blocked, "Imported 3 into Blocked.",
       names({"plain.com", "second.org", "10.0.0.1"}), 0},
      {"https:///\n , ;\nsupabase.co\nok.com", FilterListSide::blocked, "Imported 1 into Blocked (1 already present).",
       names({"ok.com"}), 0},
      {"a.org\nb.org\nc.org", FilterListSide::allowed,
       "Imported 3 into Allowed. New allows wait out the edit delay before they land.", {}, 3},
      {" \n\t\n", FilterListSide::blocked,
       "No site domains found in that text. Use one domain per line (e.g. youtube.com).", {}, 0},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.text);
    const FilterBlockSet empty;
    const FilterListImport result = importListText(empty, QString::fromUtf8(r.text), r.side, now());
    EXPECT_EQ(result.message, QString::fromUtf8(r.message));
    // Text without any domain may bring back no set, so the starting set stands in for it.
    const FilterBlockSet after = result.set.value_or(empty);
    EXPECT_EQ(after.customDomains, r.customAfter);
    EXPECT_EQ(after.pendingEdits.size(), r.pendingAfter);
    // Blocked sites take effect at once, while each allowed site becomes a pending edit. The exact
    // comparison works because the clock is fixed.
    for (const auto &e : after.pendingEdits) EXPECT_EQ(e.landsAt, now().addingTimeInterval(60));
  }
}

TEST_F(FilterListTransferTest, ExportWritesTheTextOrReportsThePanelsFailure) {
  set.customDomains = names({"b.com", "a.com"});
  answer = std::vector<QString>{path(QStringLiteral("out.txt"))};
  FilterListTransfer::exportList(hooks, FilterListSide::blocked);
  ASSERT_TRUE(vantry_test::runUntil([&] { return QFile::exists(path(QStringLiteral("out.txt"))); }));
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].kind, FilePanelRequest::Kind::save);
  EXPECT_EQ(requests[0].suggestedName, QStringLiteral("blocked-sites.txt"));
  QFile f(path(QStringLiteral("out.txt")));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("# Vantry blocked list\n# 2 sites\na.com\nb.com\n"));

  // The panel's own message is shown after "Export failed: ". Neither export touches the set,
  // hence no saves at the end.
  answer = FilePanel::error(1, QStringLiteral("The portal went away."));
  FilterListTransfer::exportList(hooks, FilterListSide::allowed);
  EXPECT_EQ(lastAlert(), QStringLiteral("Export failed: The portal went away."));
  EXPECT_EQ(requests.back().suggestedName, QStringLiteral("allowed-sites.txt"));
  EXPECT_EQ(saves, 0);
}

TEST_F(FilterListTransferTest, ImportFromAFileCancelOrFailure) {
  writeFile(QStringLiteral("list.txt"), "# Vantry blocked list\n# 2 sites\nnew.com\nother.com\n");
  // In UTF-8 the byte e9 must be followed by continuation bytes, but here a full stop follows, so
  // the file cannot be decoded and nothing is imported.
  writeFile(QStringLiteral("latin1.txt"), "caf\xe9.com\n");
  struct Row {
    const char *name;
    FilePanelAnswer answer;
    std::optional<QString> alert;
    int saves;
  };
  // Alerts are compared by their beginning, which leaves the reason after "Couldn’t read that
  // file: " open.
  const std::vector<Row> rows = {
      {"cancelled", std::vector<QString>{}, std::nullopt, 0},
      {"panel failed", FilePanel::error(2, QStringLiteral("No portal.")), QStringLiteral("Import failed: No portal."), 0},
      {"not UTF-8", std::vector<QString>{path(QStringLiteral("latin1.txt"))},
       QStringLiteral("Couldn’t read that file: "), 0},
      {"missing", std::vector<QString>{path(QStringLiteral("gone.txt"))}, QStringLiteral("Couldn’t read that file: "), 0},
      {"a file", std::vector<QString>{path(QStringLiteral("list.txt"))}, QStringLiteral("Imported 2 into Blocked."), 1},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    // Without this, lastAlert() would return at once with the previous row's alert.
    alerts.clear();
    requests.clear();
    saves = 0;
    set = FilterBlockSet();
    answer = r.answer;
    FilterListTransfer::importList(hooks, FilterListSide::blocked);
    ASSERT_TRUE(vantry_test::runUntil([&] { return !requests.empty(); }));
    EXPECT_EQ(requests[0].kind, FilePanelRequest::Kind::open);
    EXPECT_FALSE(requests[0].allowsMultiple);
    if (r.alert) {
      EXPECT_TRUE(lastAlert().startsWith(*r.alert)) << lastAlert().toStdString();
    } else {
      // A cancel answers nothing: the presenter's answer was delivered and no alert followed.
      ASSERT_TRUE(vantry_test::deliverPostedEvents());
      EXPECT_TRUE(alerts.empty());
    }
    EXPECT_EQ(saves, r.saves);
  }
  // Checks what the last row left behind, since every row starts from a new set; the row that
  // imports list.txt has to stay last.
  EXPECT_EQ(set.customDomains, names({"new.com", "other.com"}));
}

TEST_F(FilterListTransferTest, CopyAndPasteGoThroughTheClipboard) {
  set.customDomains = names({"a.com"});
  set.enabledBundleIds = names({"reddit"});
  FilterListTransfer::copyList(hooks, FilterListSide::blocked);
  EXPECT_EQ(alerts.back(), QStringLiteral("Copied 2 blocked sites to the clipboard."));
  // The copied list holds the custom domains together with those of the enabled services: a.com,
  // and reddit.com from the fixture's catalogue.
  EXPECT_EQ(platform::Pasteboard::string(), QStringLiteral("# Vantry blocked list\n# 2 sites\na.com\nreddit.com\n"));

  struct Row {
    const char *clipboard;
    const char *alert;
    int saves;
  };
  // Only a paste that finds domains saves the set.
  const std::vector<Row> rows = {
      {"", "Clipboard is empty.", 0},
      {"  \n", "No site domains found in that text. Use one domain per line (e.g. youtube.com).", 0},
      {"x.org\nwww.y.org", "Imported 2 into Allowed. New allows wait out the edit delay before they land.", 1},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.clipboard);
    saves = 0;
    platform::Pasteboard::setString(QString::fromUtf8(r.clipboard));
    FilterListTransfer::pasteIntoList(hooks, FilterListSide::allowed);
    EXPECT_EQ(alerts.back(), QString::fromUtf8(r.alert));
    EXPECT_EQ(saves, r.saves);
  }
  EXPECT_TRUE(set.pendingEdit(FilterPendingEdit::Kind::allowDomain, QStringLiteral("y.org")));
}

}  // namespace
}  // namespace vantry::testing
