// Evolution Data Server for real, on a private session bus the test starts:
// contacts stored through its client library come back through the contact
// store, beside the contacts folder's vCard files.
#include "support/ServedProcess.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs a helper program against a D-Bus session bus of the test's own and checks what it prints.
// `tool` hands the bus address over in the child's environment and returns the exit code with the
// output split into lines. The test starts the bus, adds two contacts through the helper, writes a
// vCard into the contacts folder, and then asks the helper to read everything back. The -1 default
// stays when the helper did not finish in time.
struct ToolRun {
  int exitCode = -1;
  QStringList lines;
};

ToolRun tool(const QString &bus, const QStringList &args) {
  QProcess p;
  // The address goes into a copy of the environment, so the test process keeps its own bus
  // setting.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus);
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.start(QStringLiteral(ADDRESS_BOOK_TOOL), args);
  // The first call starts the registry and the address book factory.
  if (!p.waitForFinished(90'000)) return {};
  ToolRun run{p.exitCode(), {}};
  // Output ending in a newline splits into one empty piece too many: "a\nb\n" gives "a", "b" and
  // "", and the last is dropped.
  for (const QByteArray &line : p.readAllStandardOutput().split('\n'))
    if (!line.isEmpty()) run.lines << QString::fromUtf8(line);
  return run;
}

TEST(EvolutionAddressBooksTest, ContactsStoredInEvolutionAreReadWithTheFolderFiles) {
  if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty() ||
      !QFile::exists(QStringLiteral("/usr/share/dbus-1/services/org.gnome.evolution.dataserver.Sources5.service")))
    GTEST_SKIP() << "evolution-data-server is not installed (scripts/setup installs it)";
  QTemporaryDir dir(QDir::homePath() + QStringLiteral("/eds-XXXXXX"));
  ASSERT_TRUE(dir.isValid());
  vantry_test::ServedProcess bus;
  ASSERT_TRUE(bus.startBus(dir.path(), vantry_test::ServedProcess::Activation::installedServices))
      << bus.firstLine.toStdString();

  EXPECT_EQ(tool(bus.firstLine, {"add", "ada-1", QString::fromUtf8("Ada Lövelace"), "", "ada@mail.test,ada@work.test"})
                .exitCode,
            0);
  EXPECT_EQ(tool(bus.firstLine, {"add", "acme-2", "", "Acme Ltd", "desk@acme.test"}).exitCode, 0);
  const QString folder = QDir::homePath() + QStringLiteral("/.local/share/vantry/contacts");
  ASSERT_TRUE(QDir().mkpath(folder));
  QFile card(folder + QStringLiteral("/export.vcf"));
  ASSERT_TRUE(card.open(QIODevice::WriteOnly));
  card.write("BEGIN:VCARD\nVERSION:3.0\nUID:file-3\nFN:Grace Hopper\nEMAIL:grace@navy.test\nEND:VCARD\n");
  card.close();

  const ToolRun read = tool(bus.firstLine, {"read"});
  ASSERT_EQ(read.exitCode, 0);
  QStringList contacts = read.lines.filter(QRegularExpression(QStringLiteral("^contact ")));
  // The server's order is its own; the folder's files come after it.
  ASSERT_EQ(contacts.size(), 3) << read.lines.join(u'\n').toStdString();
  // Taking the file's contact off the end checks its place and leaves just the server's two, which
  // can then be sorted.
  EXPECT_EQ(contacts.takeLast(), "contact file-3|Grace Hopper||grace@navy.test");
  contacts.sort();
  EXPECT_EQ(contacts, (QStringList{"contact acme-2||Acme Ltd|desk@acme.test",
                                   QString::fromUtf8("contact ada-1|Ada Lövelace||ada@mail.test,ada@work.test")}));
  EXPECT_TRUE(read.lines.filter(QRegularExpression(QStringLiteral("^problem "))).isEmpty()) << read.lines.join(u'\n').toStdString();
  // The card lies outside the temporary directory, whose removal does not reach it.
  QFile::remove(card.fileName());
}

}  // namespace
