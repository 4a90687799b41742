// Address-book contacts as friend candidates: which addresses are usable, the
// names, the order and the one candidate per address; and loads over a folder
// of vCard files, a picked export and a cancelled panel.
#include "Social/ContactsImporter.h"

#include "platform/system/FilePanel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

namespace vantry {
namespace {

using platform::AddressBookContact;

// Checks the importer in two layers: the static rules that turn contacts into candidates, then
// whole loads that end in its state, candidates and problems. A load takes the vCard files of the
// contacts folder, or asks through the file panel when the folder has none. The fixture replaces
// the panel with a presenter that records each request and replies at once with `answer`, so a
// test sets the answer before it loads. ContactStore holds state shared between importers and is
// therefore reset around each test.
TEST(ContactsImporterTest, UsableAddresses) {
  // Usable means one @ with text before it, no space, and a domain with a dot that is neither its
  // first nor its last character.
  const struct {
    const char *address;
    bool usable;
  } cases[] = {
      {"ada@mail.test", true},     {"ada", false},          {"a@b@mail.test", false}, {"@mail.test", false},
      {"ada@localhost", false},    {"ada@.mail.test", false}, {"ada@mail.test.", false}, {"ada lovelace@mail.test", false},
  };
  for (const auto &c : cases) EXPECT_EQ(ContactsImporter::isUsableAddress(QString::fromUtf8(c.address)), c.usable) << c.address;
}

TEST(ContactsImporterTest, CandidatesSortedOnePerAddress) {
  // c1 and c6 share an address once case is ignored. Aaron sorts before Zoe 10 and so takes it,
  // although c1 comes first in the input; c1's other address is unusable, so Zoe 10 vanishes from
  // the result. c5's two spellings likewise give one candidate.
  const std::vector<AddressBookContact> contacts{
      {"c1", "Zoe 10", "", {" Zoe@Mail.Test ", "broken"}},
      {"c2", "Zoe 2", "", {"zoe2@mail.test"}},
      {"c3", "", "Acme Ltd", {"desk@acme.test"}},
      {"c4", "  ", "", {"nobody@mail.test"}},
      {"c5", "Ada", "", {"ada@mail.test", "ADA@mail.test"}},
      {"c6", "Aaron", "", {"zoe@mail.test"}},  // the same address, a name that sorts first
      {"c7", "Ada", "", {"a2@mail.test"}},
  };
  const auto out = ContactsImporter::makeCandidates(contacts);
  std::vector<QString> rows;
  for (const ContactCandidate &c : out) rows.push_back(c.name + " <" + c.email + "> " + c.id);
  // An empty name falls back to the organisation, and a blank one with no organisation to the
  // address. Letter case is ignored in sorting, or "nobody" would follow "Zoe 2"; the two Adas are
  // ordered by address.
  EXPECT_EQ(rows, (std::vector<QString>{
                      "Aaron <zoe@mail.test> c6|zoe@mail.test",
                      "Acme Ltd <desk@acme.test> c3|desk@acme.test",
                      "Ada <a2@mail.test> c7|a2@mail.test",
                      "Ada <ada@mail.test> c5|ada@mail.test",
                      "nobody@mail.test <nobody@mail.test> c4|nobody@mail.test",
                      "Zoe 2 <zoe2@mail.test> c2|zoe2@mail.test",
                  }));
  // Spaces trimmed, letter case kept, the id in lower case.
  const auto single = ContactsImporter::makeCandidates({{"c1", "Zoe", "", {" Zoe@Mail.Test "}}});
  ASSERT_EQ(single.size(), 1u);
  EXPECT_EQ(single[0], (ContactCandidate{"c1|zoe@mail.test", "Zoe", "Zoe@Mail.Test"}));
}

// The contacts folder in the test's home, and the file panel answered by the test.
class ContactsImportTest : public ::testing::Test {
 protected:
  // One entry per time the panel was opened, so its size tells how often the user was asked.
  std::vector<platform::FilePanelRequest> shown;
  platform::FilePanelAnswer answer = std::vector<QString>{};  // cancelled

  // The folder goes first and the store is reset after it, so a load starts with neither files nor
  // a remembered answer.
  void SetUp() override {
    QDir(platform::ContactStore::contactsDir()).removeRecursively();
    platform::ContactStore::resetForTesting();
    platform::FilePanel::setPresenterForTesting(
        [this](const platform::FilePanelRequest &r, platform::FilePanel::Handler done) {
          shown.push_back(r);
          done(answer);
        });
  }
  void TearDown() override {
    // The presenter captures this fixture by pointer and must be gone before the fixture is
    // destroyed.
    platform::FilePanel::setPresenterForTesting({});
    platform::ContactStore::resetForTesting();
    QDir(platform::ContactStore::contactsDir()).removeRecursively();
  }
  // Creates missing parent folders, since SetUp removes the contacts folder. Writing to an
  // existing path replaces its contents. EXPECT is used because ASSERT can't return from a
  // function with a result.
  static QString writeContacts(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }
  static QString contactsFile(const QString &name) { return platform::ContactStore::contactsDir() + u'/' + name; }
  static std::vector<QString> shownRows(const std::vector<ContactCandidate> &candidates) {
    std::vector<QString> rows;
    for (const ContactCandidate &c : candidates) rows.push_back(c.name + " <" + c.email + "> " + c.id);
    return rows;
  }
};

TEST_F(ContactsImportTest, ReadsEveryFileOfTheFolder) {
  // Zoe loses her address to Aaron in work.vcf, and her work address is unusable. The second card
  // has no UID, so its id is built from the file name and the card's position, family.vcf#2; its
  // quoted-printable N holds family name then given name, shown the other way round.
  writeContacts(contactsFile("family.vcf"),
                "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:u-zoe\r\nFN:Zoe 10\r\nEMAIL;TYPE=HOME:Zoe@Mail.Test\r\n"
                "EMAIL;TYPE=WORK:not-an-address\r\nEND:VCARD\r\n"
                "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=C3=BCrgen\r\n"
                "EMAIL;INTERNET:jm@mail.test\r\nEND:VCARD\r\n");
  // The third card has a line without a colon, which costs that card alone: the two before it
  // still load. The escaped comma in ORG comes out as a plain one.
  writeContacts(contactsFile("work.vcf"),
                "BEGIN:VCARD\nVERSION:3.0\nFN:Aaron\nEMAIL:zoe@mail.test\nEND:VCARD\n"
                "BEGIN:VCARD\nVERSION:3.0\nORG:Acme\\, Ltd\nEMAIL:desk@acme.test\nEND:VCARD\n"
                "BEGIN:VCARD\nVERSION:3.0\nFN:Broken\nno colon here\nEMAIL:broken@mail.test\nEND:VCARD\n");
  // A lone E9 byte is not valid UTF-8, and it rules out the whole file, not just the name.
  writeContacts(contactsFile("old.vcf"), "BEGIN:VCARD\nVERSION:3.0\nFN:Ren\xE9\nEMAIL:rene@mail.test\nEND:VCARD\n");

  ContactsImporter importer;
  QCoro::waitFor(importer.load());
  // Skipped cards and files don't fail a load that still found contacts; they are listed in
  // problems instead.
  EXPECT_EQ(importer.state.get().kind, ContactsImporter::LoadState::Kind::loaded);
  EXPECT_TRUE(shown.empty()) << "the folder's files need no panel";
  EXPECT_EQ(shownRows(importer.candidates.get()), (std::vector<QString>{
                                                      "Aaron <zoe@mail.test> work.vcf#1|zoe@mail.test",
                                                      "Acme, Ltd <desk@acme.test> work.vcf#2|desk@acme.test",
                                                      QString::fromUtf8("Jürgen Müller <jm@mail.test> family.vcf#2|jm@mail.test"),
                                                  }));
  EXPECT_EQ(importer.problems.get(),
            (QStringList{QString::fromUtf8("“old.vcf” isn’t UTF-8 text, so its contacts weren’t read."),
                         QString::fromUtf8("1 contact in “work.vcf” couldn’t be read and was skipped.")}));

  // Only unreadable files: the load fails with the reason and keeps the last candidates.
  QFile::remove(contactsFile("family.vcf"));
  QFile::remove(contactsFile("work.vcf"));
  QCoro::waitFor(importer.load());
  EXPECT_EQ(importer.state.get(), (ContactsImporter::LoadState{ContactsImporter::LoadState::Kind::failed,
                                                              QString::fromUtf8("“old.vcf” isn’t UTF-8 text, so its contacts weren’t read.")}));
  // The three candidates come from the earlier load, whose files are deleted by now.
  EXPECT_EQ(importer.candidates.get().size(), 3u);
}

TEST_F(ContactsImportTest, WithoutContactsTheUserPicksAnExport) {
  // Cancelled: no access, the old candidates kept, and a later load does not ask again.
  ContactsImporter importer;
  // Seeded by hand so that a cancelled load that cleared the list would be noticed.
  importer.candidates.set({{"c|a@b.test", "A", "a@b.test"}});
  QCoro::waitFor(importer.load());
  EXPECT_EQ(importer.state.get().kind, ContactsImporter::LoadState::Kind::noAccess);
  EXPECT_EQ(importer.candidates.get().size(), 1u);
  QCoro::waitFor(importer.load());
  EXPECT_EQ(importer.state.get().kind, ContactsImporter::LoadState::Kind::noAccess);
  EXPECT_EQ(shown.size(), 1u);

  // Picked: the export is read; an export without usable addresses loads empty.
  platform::ContactStore::resetForTesting();
  // The reset makes the store forget the cancelled panel, so this load may ask again. The card has
  // a UID, which becomes the first part of the id in place of file name and position.
  answer = std::vector<QString>{writeContacts(QDir::homePath() + "/export.vcf",
                                              "BEGIN:VCARD\nVERSION:3.0\nUID:p1\nFN:Pat\nEMAIL:pat@mail.test\nEND:VCARD\n")};
  ContactsImporter picking;
  QCoro::waitFor(picking.load());
  EXPECT_EQ(picking.state.get().kind, ContactsImporter::LoadState::Kind::loaded);
  EXPECT_EQ(shownRows(picking.candidates.get()), std::vector<QString>{"Pat <pat@mail.test> p1|pat@mail.test"});
  EXPECT_EQ(shown.size(), 2u);
  // The same path gets a card without an address. The next load reads the file afresh without a
  // panel and replaces Pat with an empty list, unlike a failed or cancelled load, which keeps the
  // old candidates.
  writeContacts(answer->front(), "BEGIN:VCARD\nVERSION:3.0\nFN:Nobody\nEND:VCARD\n");
  QCoro::waitFor(picking.load());
  EXPECT_EQ(picking.state.get().kind, ContactsImporter::LoadState::Kind::loaded);
  EXPECT_TRUE(picking.candidates.get().empty());
  EXPECT_EQ(shown.size(), 2u);
}

}  // namespace
}  // namespace vantry
