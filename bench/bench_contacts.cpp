// The contacts page with 5,000 candidates: one keystroke in its search field
// (the filter, the page's pass and layout, and the frame drawn). And the
// importer's worker: 10,000 vCard contacts read into sorted, de-duplicated
// candidates.
#include <benchmark/benchmark.h>

#include "BenchFrames.h"
#include "GuiBenchmarkMain.h"

#include "Social/Screens/ImportContactsView.h"

#include "platform/ui/Clock.h"
#include "platform/ui/Host.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Fills the state as after a finished import, candidates loaded and matches resolved, instead of
// running the importer.
std::shared_ptr<vantry::ImportContactsState> fiveThousandContacts() {
  auto s = std::make_shared<vantry::ImportContactsState>();
  std::vector<vantry::ContactCandidate> candidates;
  std::map<QString, vantry::PartnerProfile> accounts;
  const QStringList first = {"Anna", "Bo", "Cleo", "Dan", "Emil", "Fay", "Gus", "Hana", "Ivo", "Jo"};
  for (int i = 0; i < 5000; ++i) {
    const QString name = first[i % first.size()] + QStringLiteral(" Person%1").arg(i, 4, 10, QLatin1Char('0'));
    const QString email = QStringLiteral("person%1@mail.test").arg(i);
    candidates.push_back({QStringLiteral("c%1").arg(i), name, email});
    // Accounts are keyed by email, so the key must be the candidate's own address. Every third
    // candidate gets one, 1,667 in all.
    if (i % 3 == 0) accounts[email] = {QStringLiteral("u%1").arg(i), email};
  }
  s->importer.candidates.set(std::move(candidates));
  s->importer.state.set({vantry::ContactsImporter::LoadState::Kind::loaded, {}});
  s->accounts = std::move(accounts);
  s->matchesResolved = true;
  return s;
}

void BM_ContactsKeystroke(benchmark::State &state) {
  ui::clock::useFake(true);
  const auto contacts = fiveThousandContacts();
  // The view and this function share one state object, which is how a write to contacts->search
  // below reaches the page.
  ui::Host host(vantry::ImportContactsView{{}, {}, contacts});
  host.setSize({860, 900});
  host.update();
  FrameSurface surface(host, {860, 900});
  // The first pass and paint happen before the loop, so building the page is not counted as a
  // keystroke.
  host.update();
  surface.paint();
  // Typing "person1" and deleting it again, one character per iteration.
  const QString word = QStringLiteral("person1");
  int step = 0;
  for (auto _ : state) {
    // The 7 characters make a cycle of 14 steps: n = 0 gives "p", 6 the whole word, 7 "person", 12
    // "p" again and 13 an empty search. Neighbouring steps differ by one character, also where the
    // cycle wraps.
    const int n = step % (2 * word.size());
    contacts->search = n < word.size() ? word.left(n + 1) : word.left(2 * word.size() - n - 1);
    ++step;
    host.update();
    surface.paint();
    benchmark::ClobberMemory();
  }
}

void BM_ContactsFilterOnly(benchmark::State &state) {
  const auto contacts = fiveThousandContacts();
  // A hundred names start with "Anna Person1", from 1000 to 1990 in tens; the query is in lower
  // case.
  contacts->search = QStringLiteral("anna person1");
  for (auto _ : state) benchmark::DoNotOptimize(contacts->sections(QStringLiteral("u3")));
}

// 10,000 cards in two exported files as a phone's export writes them: most
// with one address, some with two, one in twenty sharing an address.
void writeTenThousandCards() {
  const QString dir = platform::ContactStore::contactsDir();
  QDir().mkpath(dir);
  const QStringList first = {"Anna", "Bo", "Cleo", "Dan", "Émile", "Fay", "Gus", "Hana", "Ivo", "Jo"};
  for (int file = 0; file < 2; ++file) {
    QByteArray bytes;
    for (int i = file * 5000; i < (file + 1) * 5000; ++i) {
      // Card 20 reuses the address of card 19, and card 5000 in the second file that of card 4999
      // in the first, so duplicates also span the files. Card 0 gets person-1, which no other card
      // has.
      const int address = i % 20 == 0 ? i - 1 : i;
      bytes += "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:card-" + QByteArray::number(i) + "\r\nFN:" +
               first[i % first.size()].toUtf8() + " Person" + QByteArray::number(i) + "\r\nN:Person" +
               QByteArray::number(i) + ";" + first[i % first.size()].toUtf8() + ";;;\r\n" +
               "EMAIL;TYPE=INTERNET:person" + QByteArray::number(address) + "@mail.test\r\n";
      if (i % 4 == 0) bytes += "EMAIL;TYPE=WORK:p" + QByteArray::number(i) + "@work.test\r\n";
      bytes += "TEL;TYPE=CELL:+44 20 7946 " + QByteArray::number(1000 + i % 9000) + "\r\nEND:VCARD\r\n";
    }
    QFile f(dir + QStringLiteral("/export%1.vcf").arg(file));
    if (!f.open(QIODevice::WriteOnly)) std::abort();
    f.write(bytes);
  }
}

// The library may call this function several times to settle the iteration count, so each call
// writes its own files and removes them at the end.
void BM_TenThousandVCardContacts(benchmark::State &state) {
  writeTenThousandCards();
  std::size_t count = 0;
  for (auto _ : state) {
    const auto fetched = vantry::ContactsImporter::fetchCandidates();
    // A failed read ends the program, since timing it would give a figure for work not done.
    if (!fetched.ok()) std::abort();
    count = fetched->candidates.size();
  }
  state.counters["candidates"] = double(count);
  QDir(platform::ContactStore::contactsDir()).removeRecursively();
}

}  // namespace

BENCHMARK(BM_TenThousandVCardContacts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContactsKeystroke)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_ContactsFilterOnly)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
  // Has to outlive the run, as its destructor deletes the directory. The variables are set before
  // any case starts, so paths taken from them lead here and not to the user's own files.
  QTemporaryDir home;
  qputenv("HOME", home.path().toUtf8());
  qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
  qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
  qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
  // Only the files: no address book server is asked.
  qunsetenv("DBUS_SESSION_BUS_ADDRESS");
  return runGuiBenchmarks(argc, argv);
}
