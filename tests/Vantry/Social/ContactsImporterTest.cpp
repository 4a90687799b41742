// Address-book contacts as friend candidates: which addresses are usable, the
// names, the order and the one candidate per address; and a load while the
// address book cannot be reached.
#include "Social/ContactsImporter.h"

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

namespace vantry {
namespace {

using platform::AddressBookContact;

TEST(ContactsImporterTest, UsableAddresses) {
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

TEST(ContactsImporterTest, NoAddressBookMeansNoAccess) {
  ContactsImporter importer;
  importer.candidates.set({{"c|a@b.test", "A", "a@b.test"}});
  QCoro::waitFor(importer.load());
  EXPECT_EQ(importer.state.get().kind, ContactsImporter::LoadState::Kind::noAccess);
  EXPECT_EQ(importer.candidates.get().size(), 1u);
}

}  // namespace
}  // namespace vantry
