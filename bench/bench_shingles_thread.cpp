// The item thread's text layout: paging a 60,000-character agent text for a
// column (goal: 3 ms cold, 20 µs on a cache hit, the hit keyed by a digest of
// the text rather than the text itself).
// The thread itself: a frame of a 1,000-message thread while it scrolls, built
// and painted at 2x (goal: 8 ms), and the longest the main thread stalls while
// a 12-megapixel picture opens in the viewer (goal: never over 16 ms).
// Run on one core: taskset -c 2 build-release/bench/bench_shingles_thread
#include "BenchFrames.h"
#include "BenchPaste.h"
#include "GuiBenchmarkMain.h"

#include "ShinglesKit/src/ChatTextLayout.h"
#include "ShinglesKit/src/ImageViewerView.h"
#include "ShinglesKit/src/SGChatComposer.h"
#include "ShinglesKit/src/ShingleDetailView.h"

#include "platform/media/AudioRecorder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>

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

ShingleItem thousandMessageItem() {
  ShingleItem item;
  item.stableId = QStringLiteral("long-thread");
  item.title = QStringLiteral("The list jumps when a habit is ticked off twice in a row.");
  std::vector<ResultEntry> results;
  for (int i = 0; i < 1000; ++i) {
    const QString at = QStringLiteral("2026-01-01T00:%1:%2Z").arg(i / 60, 2, 10, QChar(u'0')).arg(i % 60, 2, 10, QChar(u'0'));
    if (i % 2 == 0) {
      AgentAction a;
      a.at = at;
      a.commitId = QStringLiteral("c%1").arg(i);
      a.summary = QStringLiteral("Round %1: the row keeps its identity while the list reloads, so the tick does not move it.").arg(i);
      results.push_back(a);
    } else {
      TestResult t;
      t.at = at;
      t.result = i % 3 ? TestVerdict::failed : TestVerdict::passed;
      if (i % 5) t.notes = QStringLiteral("Tried it again on the second list; it still jumps by one row.");
      results.push_back(t);
    }
  }
  item.results = ResultHistory(std::move(results));
  return item;
}

void BM_ThreadOfThousandMessagesScrollingFrame(benchmark::State &state) {
  ShingleDetailView view;
  view.item = thousandMessageItem();
  ui::Host host(view);
  host.setSize({600, 860});
  host.update();
  host.update();  // the seeded rows
  double delta = -40;
  int frame = 0;
  measureFrames(state, host, {600, 860}, 2, [&] {
    if (++frame % 60 == 0) delta = -delta;
    host.wheel({300, 400}, {0, delta}, 0);
  });
}
BENCHMARK(BM_ThreadOfThousandMessagesScrollingFrame)->Unit(benchmark::kMillisecond);

// The main thread's longest stall, from asking the viewer for a 4000x3000
// JPEG until the picture is on screen: a 1 ms timer notes every gap. The
// viewer is opened once untimed first, as in the app, where the fonts and
// the kit's caches were warmed by everything drawn before a picture is opened.
void BM_OpenTwelveMegapixelPictureMainThreadStall(benchmark::State &state) {
  QTemporaryDir dir;
  QImage image(4000, 3000, QImage::Format_RGB32);
  {
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 4000, 3000);
    gradient.setColorAt(0, QColor(30, 90, 160));
    gradient.setColorAt(1, QColor(220, 170, 60));
    painter.fillRect(image.rect(), gradient);
  }
  const QString path = dir.filePath(QStringLiteral("photo.jpg"));
  image.save(path, "JPEG", 90);
  const QColor centre = image.pixelColor(2000, 1500);
  // The longest gap between two turns of the loop while the picture opens.
  const auto open = [&] {
    QElapsedTimer clock;
    ui::Host host(ImageViewerView{{}, QUrl::fromLocalFile(path)});
    host.setSize({800, 600});
    host.setDisplayScale(2);  // as a window host says of the frame below
    clock.start();
    qint64 last = 0;
    double stall = 0;
    QImage frame(QSize(800, 600) * 2, QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(2);
    for (;;) {
      host.update();
      {
        QPainter p(&frame);
        ui::renderCleared(host, p, QColor(Qt::white));
      }
      QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
      const qint64 now = clock.nsecsElapsed();
      stall = std::max(stall, double(now - last) / 1e6);
      last = now;
      const QColor c = frame.pixelColor(800, 600);
      const bool shown = std::abs(c.red() - centre.red()) + std::abs(c.green() - centre.green()) +
                             std::abs(c.blue() - centre.blue()) < 30;
      if (shown || clock.elapsed() > 5000) break;
    }
    return stall;
  };
  (void)open();
  double worst = 0;
  for (auto _ : state) worst = std::max(worst, open());
  state.counters["worst_stall_ms"] = worst;
}
BENCHMARK(BM_OpenTwelveMegapixelPictureMainThreadStall)->Unit(benchmark::kMillisecond)->Iterations(5);

// A million characters pasted into the thread's reply composer (its field of up
// to five lines between the voice and photo buttons, the send button beside).
void BM_MillionCharacterPasteIntoThreadComposer(benchmark::State &state) {
  QTemporaryDir takes;
  platform::AudioRecorder recorder(takes.path());
  auto made = std::make_shared<ThreadReplyDraft *>(nullptr);
  auto focused = std::make_shared<bool>(true);
  SGChatComposer composer;
  composer.focused = ui::Binding<bool>([focused] { return *focused; }, [focused](bool v) { *focused = v; });
  composer.makeDraft = [rec = &recorder, made] { return *made = new ThreadReplyDraft(rec); };
  ui::Host host(composer);
  millionCharacterPaste(state, host, {600, 200}, [made] { return *made ? (*made)->inputText.get().size() : 0; });
}
BENCHMARK(BM_MillionCharacterPasteIntoThreadComposer)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(3);

}  // namespace

int main(int argc, char **argv) { return runGuiBenchmarksInTemporaryHome(argc, argv); }
