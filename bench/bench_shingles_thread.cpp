// The item thread's text layout: paging a 60,000-character agent text for a
// column (goal: 3 ms cold, 20 µs on a cache hit, the hit keyed by a digest of
// the text rather than the text itself).
// Run on one core: taskset -c 2 build-release/bench/bench_shingles_thread
#include "GuiBenchmarkMain.h"

#include "ShinglesKit/src/ChatTextLayout.h"

#include <QStringList>

namespace {

using namespace shingles;

// Prose in paragraphs of a few sentences, with a list and code-like lines, as
// an agent writes them.
QString agentText(int length) {
  const QStringList words{QStringLiteral("the"),      QStringLiteral("layout"),  QStringLiteral("engine"),
                          QStringLiteral("measures"), QStringLiteral("one"),     QStringLiteral("sample"),
                          QStringLiteral("per"),      QStringLiteral("column"),  QStringLiteral("and"),
                          QStringLiteral("estimates"), QStringLiteral("breaks"), QStringLiteral("fixed:"),
                          QStringLiteral("ShingleDetailView.cpp"), QStringLiteral("—"), QStringLiteral("über")};
  QString text;
  text.reserve(length + 64);
  quint32 seed = 7;
  int sentence = 0;
  while (text.size() < length) {
    seed = seed * 1103515245u + 12345u;
    text += words[int(seed >> 16) % words.size()];
    if (seed % 11 == 0) {
      text += QStringLiteral(".");
      ++sentence;
      text += sentence % 5 == 0 ? QStringLiteral("\n\n") : sentence % 7 == 0 ? QStringLiteral("\n- ") : QStringLiteral(" ");
    } else {
      text += u' ';
    }
  }
  text.truncate(length);
  return text;
}

const QString &sixtyThousand() {
  static const QString text = agentText(60000);
  return text;
}

void BM_PageAgentTextCold(benchmark::State &state) {
  const ChatPageMetrics metrics = ChatTextLayoutCache::metrics(ui::Font::TextStyle::body, 321);
  std::size_t pages = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ChatTextLayoutCache::removeAll();
    state.ResumeTiming();
    const auto layout = ChatTextLayoutCache::layout(sixtyThousand(), 60000, 4000, true, metrics);
    pages = layout->pages.size();
    benchmark::DoNotOptimize(layout);
  }
  state.counters["pages"] = double(pages);
}
BENCHMARK(BM_PageAgentTextCold)->Unit(benchmark::kMillisecond);

// The same text with an emoji in every paragraph, which takes the boundary finder.
void BM_PageAgentTextWithEmojiCold(benchmark::State &state) {
  static const QString text = QString(sixtyThousand()).replace(QStringLiteral("\n\n"), QStringLiteral(" 👍🏽\n\n"));
  const ChatPageMetrics metrics = ChatTextLayoutCache::metrics(ui::Font::TextStyle::body, 321);
  for (auto _ : state) {
    state.PauseTiming();
    ChatTextLayoutCache::removeAll();
    state.ResumeTiming();
    benchmark::DoNotOptimize(ChatTextLayoutCache::layout(text, 60000, 4000, true, metrics));
  }
}
BENCHMARK(BM_PageAgentTextWithEmojiCold)->Unit(benchmark::kMillisecond);

void BM_PageAgentTextHit(benchmark::State &state) {
  ChatTextLayoutCache::removeAll();
  const ChatPageMetrics metrics = ChatTextLayoutCache::metrics(ui::Font::TextStyle::body, 321);
  // A copy with its own buffer, as a re-read item hands over.
  const QString again = QString(sixtyThousand().constData(), sixtyThousand().size());
  ChatTextLayoutCache::layout(sixtyThousand(), 60000, 4000, true, metrics);
  for (auto _ : state) benchmark::DoNotOptimize(ChatTextLayoutCache::layout(again, 60000, 4000, true, metrics));
}
BENCHMARK(BM_PageAgentTextHit)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) { return runGuiBenchmarksInTemporaryHome(argc, argv); }
