// vCard files as the contact store reads them (folding, quoted-printable,
// charsets, escapes, several cards, broken cards, files that are not UTF-8),
// and access: the contacts folder, a picked file, a cancelled panel.
#include "platform/system/ContactStore.h"

#include "platform/system/FilePanel.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace ContactStore = platform::ContactStore;
using platform::FilePanel;
using platform::FilePanelAnswer;
using platform::FilePanelRequest;

namespace {

// Each test begins with no contacts folder and a reset store, and the real file panel is swapped
// for a presenter that replies with whatever answer holds. A test picks the panel's outcome by
// setting answer before it calls ask().
class ContactStoreTest : public ::testing::Test {
 protected:
  // Grows by one for each panel the store opens, so its size tells whether the user was asked.
  std::vector<FilePanelRequest> shown;
  // An empty list is how a cancelled panel answers, so a test that sets nothing gets a refusal.
  FilePanelAnswer answer = std::vector<QString>{};

  void SetUp() override {
    QDir(ContactStore::contactsDir()).removeRecursively();
    ContactStore::resetForTesting();
    // The lambda reads answer when a panel is shown, not when it is installed, so a test can
    // change the reply between two asks. It holds this, which is why TearDown has to replace it
    // before the fixture goes away.
    FilePanel::setPresenterForTesting([this](const FilePanelRequest &r, FilePanel::Handler done) {
      shown.push_back(r);
      done(answer);
    });
  }
  void TearDown() override {
    FilePanel::setPresenterForTesting({});
    ContactStore::resetForTesting();
    QDir(ContactStore::contactsDir()).removeRecursively();
  }

  // Makes the parent folder first, because SetUp and the table loop remove the contacts folder.
  // The bytes reach the disk when f closes on return, so the store may read the file right after.
  // Returning the path lets a test use it as the panel's answer.
  static QString writeCard(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }
  static QString inFolder(const QString &name) { return ContactStore::contactsDir() + u'/' + name; }

  static std::vector<QString> rows(const std::vector<platform::AddressBookContact> &contacts) {
    std::vector<QString> out;
    for (const auto &c : contacts)
      out.push_back(c.identifier + u'|' + c.fullName + u'|' + c.organization + u'|' +
                    QStringList(c.emails.begin(), c.emails.end()).join(u','));
    return out;
  }

  static ContactStore::Access ask() { return QCoro::waitFor(ContactStore::requestAccess()); }
};

// A card without a UID is identified by its file name and its place in the file, and broken cards
// keep their place: Seven stays "case.vcf#7" although five cards before it are skipped.
TEST_F(ContactStoreTest, ReadsVCardFiles) {
  const struct {
    const char *name;
    QByteArray bytes;
    // Unfolding drops the line break and one blank only, so "Grace", a break and two spaces before
    // "Hopper" gives "Grace Hopper". Of ORG just the first component is kept: "Acme\,
    // Inc.;Research" becomes "Acme, Inc.".
    std::vector<QString> rows;
    QStringList problems;
  } cases[] = {
      {"3.0, CRLF, TYPE params and a grouped EMAIL",
       "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:u-1\r\nFN:Ada Lovelace\r\nN:Lovelace;Ada;;;\r\n"
       "EMAIL;TYPE=INTERNET,HOME:ada@mail.test\r\nitem1.EMAIL;type=\"INTERNET:pref\";type=WORK:ada@work.test\r\n"
       "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQ\r\nEND:VCARD\r\n",
       {"u-1|Ada Lovelace||ada@mail.test,ada@work.test"},
       {}},
      {"BOM, LF, folded lines",
       "\xEF\xBB\xBF" "BEGIN:VCARD\nVERSION:3.0\nFN:Grace\n  Hopper\nEMAIL:grace@navy\n\t.test\nEND:VCARD\n",
       {"case.vcf#1|Grace Hopper||grace@navy.test"},
       {}},
      {"escaped commas, semicolons and newlines",
       "BEGIN:VCARD\nVERSION:3.0\nFN:Smith\\, Jr.\\; the third\nORG:Acme\\, Inc.;Research\nNOTE:a\\nb\nEND:VCARD\n",
       {"case.vcf#1|Smith, Jr.; the third|Acme, Inc.|"},
       {}},
      {"2.1: quoted-printable with a soft break, CHARSET, bare parameters, the name from N",
       "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=C3=BC=\r\nrgen;;Dr.;\r\n"
       "EMAIL;INTERNET;PREF:jm@mail.test\r\nEND:VCARD\r\n"
       "BEGIN:VCARD\r\nVERSION:2.1\r\nFN;CHARSET=ISO-8859-1:Ren\xE9\r\nEMAIL;HOME;INTERNET:rene@mail.test\r\nEND:VCARD\r\n"
       "BEGIN:VCARD\r\nVERSION:2.1\r\nFN;QUOTED-PRINTABLE:Zo=C3=AB\r\nEND:VCARD\r\n"
       "BEGIN:VCARD\r\nVERSION:2.1\r\nFN;CHARSET=windows-1252;ENCODING=QUOTED-PRINTABLE:=80 Fran=E7ois\r\nEND:VCARD\r\n",
       {QString::fromUtf8("case.vcf#1|Dr. Jürgen Müller||jm@mail.test"), QString::fromUtf8("case.vcf#2|René||rene@mail.test"),
        QString::fromUtf8("case.vcf#3|Zoë||"), QString::fromUtf8("case.vcf#4|€ François||")},
       {}},
      {"organisation only, no name",
       "BEGIN:VCARD\nVERSION:3.0\nORG:Acme Ltd;Sales\nEMAIL:desk@acme.test\nEND:VCARD\n",
       {"case.vcf#1||Acme Ltd|desk@acme.test"},
       {}},
      {"broken cards are skipped, the others kept",
       "BEGIN:VCARD\nVERSION:3.0\nFN:One\nEND:VCARD\n"
       "BEGIN:VCARD\nVERSION:3.0\nFN:No colon\nthis line is broken\nEND:VCARD\n"
       "BEGIN:VCARD\nVERSION:4.0\nFN:Four\nEND:VCARD\n"
       "BEGIN:VCARD\nVERSION:2.1\nFN;ENCODING=QUOTED-PRINTABLE:bad=ZZ\nEND:VCARD\n"
       "BEGIN:VCARD\nFN:No version\nEND:VCARD\n"
       "BEGIN:VCARD\nVERSION:3.0\nFN;CHARSET=NO-SUCH-CHARSET:x\nEND:VCARD\n"
       "BEGIN:VCARD\nVERSION:3.0\nFN:Seven\nEMAIL:seven@mail.test\nEND:VCARD\n"
       "BEGIN:VCARD\nVERSION:3.0\nFN:Never ended\n",
       {"case.vcf#1|One||", "case.vcf#7|Seven||seven@mail.test"},
       {QString::fromUtf8("6 contacts in “case.vcf” couldn’t be read and were skipped.")}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    QDir(ContactStore::contactsDir()).removeRecursively();
    writeCard(inFolder(QStringLiteral("case.vcf")), c.bytes);
    const auto book = ContactStore::readAll();
    // Skipped cards do not fail the read; they are reported in problems while the good ones are
    // returned.
    ASSERT_TRUE(book.ok()) << book.error().description.toStdString();
    EXPECT_EQ(rows(book->contacts), c.rows);
    // One sentence covers the whole file. In the broken-cards case it counts six: cards 2 to 6 and
    // the last one, which has no END.
    EXPECT_EQ(book->problems, c.problems);
  }
}

// The table above accepts a raw \xE9 on a line that names its charset. Here no CHARSET explains
// the byte, so the whole of latin.vcf is refused, Bob included.
TEST_F(ContactStoreTest, AFileThatIsNotUtf8IsReportedAndTheOthersKept) {
  writeCard(inFolder(QStringLiteral("a.vcf")), "BEGIN:VCARD\nVERSION:3.0\nFN:Ada\nEND:VCARD\n");
  // A valid card first: nothing of a file in another encoding is trusted.
  writeCard(inFolder(QStringLiteral("latin.vcf")),
            "BEGIN:VCARD\nVERSION:3.0\nFN:Bob\nEND:VCARD\nBEGIN:VCARD\nVERSION:3.0\nFN:Ren\xE9\nEND:VCARD\n");
  // Holds a well-formed card under another extension; it must show up neither as a contact nor as
  // a problem.
  writeCard(inFolder(QStringLiteral("notes.txt")), "BEGIN:VCARD\nVERSION:3.0\nFN:Not a vcf\nEND:VCARD\n");
  auto book = ContactStore::readAll();
  ASSERT_TRUE(book.ok());
  EXPECT_EQ(rows(book->contacts), std::vector<QString>{"a.vcf#1|Ada||"});
  EXPECT_EQ(book->problems,
            QStringList{QString::fromUtf8("“latin.vcf” isn’t UTF-8 text, so its contacts weren’t read.")});

  // When no source can be read, the read fails with the same sentence.
  QFile::remove(inFolder(QStringLiteral("a.vcf")));
  // Only latin.vcf is left as a source now, so what was a problem beside good contacts becomes the
  // error of the read.
  book = ContactStore::readAll();
  ASSERT_FALSE(book.ok());
  EXPECT_EQ(book.error().description, QString::fromUtf8("“latin.vcf” isn’t UTF-8 text, so its contacts weren’t read."));
}

// The steps build on each other: the files, the remembered pick and answer carry over from one to
// the next, so moving a step changes what the later ones expect.
TEST_F(ContactStoreTest, AccessFollowsTheFolderAndThePanel) {
  EXPECT_EQ(ContactStore::access(), ContactStore::Access::notDetermined);
  // A cancelled panel is remembered: the store does not ask again.
  EXPECT_EQ(ask(), ContactStore::Access::denied);
  // Stops the test here if no panel was shown, since shown[0] is read next.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].kind, FilePanelRequest::Kind::open);
  EXPECT_TRUE(shown[0].nameFilters.value(0).contains(QStringLiteral("*.vcf")));
  EXPECT_EQ(ContactStore::access(), ContactStore::Access::denied);
  // A failing panel is a refusal too.
  ContactStore::resetForTesting();
  answer = FilePanel::error(1, QStringLiteral("File panels are not available in this process."));
  EXPECT_EQ(ask(), ContactStore::Access::denied);

  // A picked file is read along with the folder's, once even when it lies in the folder.
  const QString exported = writeCard(QDir::homePath() + QStringLiteral("/Downloads/export.vcf"),
                                     "BEGIN:VCARD\nVERSION:3.0\nUID:x\nFN:Picked\nEND:VCARD\n");
  answer = std::vector<QString>{exported};
  // No reset comes before this ask: the refusal after a failed panel does not keep a later request
  // from succeeding.
  EXPECT_EQ(ask(), ContactStore::Access::authorized);
  EXPECT_EQ(ContactStore::access(), ContactStore::Access::authorized);
  const QString inside = writeCard(inFolder(QStringLiteral("b.vcf")), "BEGIN:VCARD\nVERSION:3.0\nFN:Folder\nEND:VCARD\n");
  auto book = ContactStore::readAll();
  ASSERT_TRUE(book.ok());
  // The folder's contacts come before the picked file's. The picked card has a UID, so its
  // identifier is "x" and not "export.vcf#1".
  EXPECT_EQ(rows(book->contacts), (std::vector<QString>{"b.vcf#1|Folder||", "x|Picked||"}));
  // Asking again while access is already granted still takes the new answer, and the new pick
  // replaces the old one: Picked is gone from the next read.
  answer = std::vector<QString>{inside};
  EXPECT_EQ(ask(), ContactStore::Access::authorized);
  book = ContactStore::readAll();
  ASSERT_TRUE(book.ok());
  EXPECT_EQ(rows(book->contacts), std::vector<QString>{"b.vcf#1|Folder||"});

  // The folder alone is enough; a picked file that is gone is not.
  ContactStore::resetForTesting();
  // The reset forgot the pick, but b.vcf still lies in the folder, so access is granted without a
  // panel.
  EXPECT_EQ(ContactStore::access(), ContactStore::Access::authorized);
  // Leaves the contacts folder in place but empty, so the access checked below rests on the picked
  // file alone.
  QFile::remove(inside);
  answer = std::vector<QString>{exported};
  EXPECT_EQ(ask(), ContactStore::Access::authorized);
  QFile::remove(exported);
  // An empty folder does not count as a source, and a vanished pick leads back to notDetermined,
  // not to denied.
  EXPECT_EQ(ContactStore::access(), ContactStore::Access::notDetermined);
}

}  // namespace
