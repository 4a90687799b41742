// Who counts as one sender at the door: the account a uid belongs to, read
// from a password file and a subordinate-uid file as useradd writes them.
#include "SenderAccounts.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace sievegate_test {
namespace sender_accounts_test {

using vantry::SenderAccounts;

class SenderAccountsTest : public ::testing::Test {
 protected:
  void write(const char *name, const QByteArray &text) {
    QFile f(dir_.filePath(QLatin1String(name)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
  }
  std::string path(const char *name) const { return dir_.filePath(QLatin1String(name)).toStdString(); }
  QTemporaryDir dir_;
};

TEST_F(SenderAccountsTest, AUidCountsAsTheAccountItBelongsTo) {
  write("passwd",
        "root:x:0:0:root:/root:/bin/bash\n"
        "alice:x:1000:1000::/home/alice:/bin/bash\n"
        "bob:x:1001:1001::/home/bob:/bin/bash\n"
        "broken line\n"
        "carol:x:1002:1002::/home/carol:/bin/bash\n");
  write("subuid",
        "alice:100000:65536\n"
        "1001:165536:65536\n"     // by uid, as usermod may write it
        "carol:200000:0\n"        // an empty range
        "dave:300000:10\n"        // no such account
        "bob:150000:20000\n"      // overlaps alice's end: alice keeps hers
        "carol:1002:5\n");        // an account's own uid in a range stays its own
  SenderAccounts accounts(path("passwd"), path("subuid"), std::chrono::milliseconds(0));
  struct Row {
    std::uint32_t uid, account;
  };
  for (const Row row : {Row{0, 0}, Row{1000, 1000}, Row{1002, 1002}, Row{1003, 1002}, Row{100000, 1000},
                        Row{165535, 1000}, Row{165536, 1001}, Row{231071, 1001}, Row{231072, SenderAccounts::kNoAccount},
                        Row{99999, SenderAccounts::kNoAccount}, Row{300001, SenderAccounts::kNoAccount},
                        Row{4242, SenderAccounts::kNoAccount}})
    EXPECT_EQ(accounts.accountOf(row.uid), row.account) << row.uid;
}

// The files are read again once either changes: a range given later counts,
// one taken away no longer does; no file at all is no account at all.
TEST_F(SenderAccountsTest, ChangedFilesAreReadAgain) {
  write("passwd", "alice:x:1000:1000::/home/alice:/bin/bash\n");
  SenderAccounts accounts(path("passwd"), path("subuid"), std::chrono::milliseconds(0));
  EXPECT_EQ(accounts.accountOf(100000), SenderAccounts::kNoAccount);
  write("subuid", "alice:100000:65536\n");
  EXPECT_EQ(accounts.accountOf(100000), 1000u);
  write("subuid", "");
  EXPECT_EQ(accounts.accountOf(100000), SenderAccounts::kNoAccount);
  QFile::remove(dir_.filePath(QStringLiteral("passwd")));
  EXPECT_EQ(accounts.accountOf(1000), SenderAccounts::kNoAccount);
}

}  // namespace sender_accounts_test
}  // namespace sievegate_test
