// The contacts page with 5,000 candidates: one keystroke in its search field
// (the filter, the page's pass and layout, and the frame drawn).
#include <benchmark/benchmark.h>

#include "GuiBenchmarkMain.h"

#include "Social/ImportContactsView.h"

#include "platform/ui/Clock.h"
#include "platform/ui/Host.h"
#include "platform/ui/HostRender.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

namespace {

std::shared_ptr<vantry::ImportContactsState> fiveThousandContacts() {
  auto s = std::make_shared<vantry::ImportContactsState>();
  std::vector<vantry::ContactCandidate> candidates;
  std::map<QString, vantry::PartnerProfile> accounts;
  const QStringList first = {"Anna", "Bo", "Cleo", "Dan", "Emil", "Fay", "Gus", "Hana", "Ivo", "Jo"};
  for (int i = 0; i < 5000; ++i) {
    const QString name = first[i % first.size()] + QStringLiteral(" Person%1").arg(i, 4, 10, QLatin1Char('0'));
    const QString email = QStringLiteral("person%1@mail.test").arg(i);
    candidates.push_back({QStringLiteral("c%1").arg(i), name, email});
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
  ui::Host host(vantry::ImportContactsView{{}, {}, contacts});
  host.setSize({860, 900});
  host.update();
  QImage image(QSize(860, 900), QImage::Format_ARGB32_Premultiplied);
  auto paint = [&] {
    QPainter p(&image);
    ui::renderCleared(host, p, QColor(Qt::white));
  };
  paint();
  // Typing "person1" and deleting it again, one character per iteration.
  const QString word = QStringLiteral("person1");
  int step = 0;
  for (auto _ : state) {
    const int n = step % (2 * word.size());
    contacts->search = n < word.size() ? word.left(n + 1) : word.left(2 * word.size() - n - 1);
    ++step;
    host.update();
    paint();
    benchmark::ClobberMemory();
  }
}

void BM_ContactsFilterOnly(benchmark::State &state) {
  const auto contacts = fiveThousandContacts();
  contacts->search = QStringLiteral("anna person1");
  for (auto _ : state) benchmark::DoNotOptimize(contacts->sections(QStringLiteral("u3")));
}

}  // namespace

BENCHMARK(BM_ContactsKeystroke)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_ContactsFilterOnly)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
  QTemporaryDir home;
  qputenv("HOME", home.path().toUtf8());
  qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
  qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
  qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
  return runGuiBenchmarks(argc, argv);
}
