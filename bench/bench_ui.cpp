// Frame costs of the UI framework on one core: a home-like screen (a scroll
// view with a two-column grid of twelve cells, each a shape, a text and a
// shadow, under a bottom tab bar of four items) at 860 x 900, and a canvas
// of 400 paths. A frame is a pass (rebuild and layout) plus painting what
// changed, as a window paints; the paint-only figures paint the whole window.
#include <benchmark/benchmark.h>

#include "BenchFrames.h"
#include "BenchPaste.h"
#include "GuiBenchmarkMain.h"

#include "platform/ui/Canvas.h"
#include "platform/ui/ForEach.h"
#include "platform/ui/Host.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Lazy.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextField.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>


#include <cmath>
#include <functional>
#include <memory>
#include <optional>

namespace {

using namespace ui;  // NOLINT: benchmark file

const Color kParchment(0.788, 0.776, 0.737);
const Color kInk(0.141, 0.110, 0.071);
const Color kCard(0.839, 0.812, 0.722);

View habitCell(int i) {
  static const Color tints[] = {Color(0.53, 0.61, 0.45), Color(0.70, 0.35, 0.33), Color(0.36, 0.46, 0.62),
                                Color(0.80, 0.62, 0.30)};
  return VStack(HorizontalAlignment::center(), 8.0,
                {RoundedRectangle(28)
                     .fill(tints[i % 4])
                     .frame(std::nullopt, 150)
                     .shadow(Color::black().opacity(0.2), 10, 0, 6),
                 Text(QStringLiteral("Habit %1").arg(i + 1)).font(Font::headline()).foregroundColor(kInk)})
      .padding(8);
}

View tabBar() {
  const char *glyphs[] = {"house.fill", "record.circle", "person.2.fill", "person.crop.circle"};
  Views items;
  for (const char *g : glyphs) {
    items.push_back(Image::system(QString::fromLatin1(g)).font(Font::system(22)).foregroundColor(kInk).frame(38, 38).frameMaxWidth());
  }
  return HStack(0, items)
      .padding(EdgeInsets(9, 6, 9, 6))
      .background(RoundedRectangle(26).fill(kParchment).shadow(Color::black().opacity(0.2), 11, 6, 6))
      .padding(EdgeInsets(0, 16, 12, 16));
}

View homeScreen() {
  return ScrollView(LazyVGrid({GridItem::flexible(), GridItem::flexible()}, HorizontalAlignment::center(), 18.0,
                              Views{ForEach::range(0, 12, habitCell)})
                        .padding(16))
      .safeAreaInset(Edge::bottom, tabBar())
      .background(kParchment);
}

// `phase` moves every path a little: a canvas is repainted whole when its drawing changes.
View canvasScene(std::shared_ptr<int> phase = std::make_shared<int>(0)) {
  return Canvas([phase](GraphicsContext &g, QSizeF size) {
    for (int i = 0; i < 400; ++i) {
      const double t = i / 400.0;
      Path p;
      const double x = std::fmod(i * 37.0 + *phase % 10, size.width()), y = std::fmod(i * 53.0, size.height());
      p.move({x, y});
      p.addCurve({x + 60, y + 20}, {x + 20, y - 40}, {x + 40, y + 60});
      p.addQuadCurve({x, y + 40}, {x + 30, y + 50});
      if (i % 2) {
        g.fill(p, Color(t, 0.4, 1 - t, 0.6));
      } else {
        g.stroke(p, Color(0.2, t, 0.5), StrokeStyle{2, LineCap::round, LineJoin::round});
      }
    }
  });
}

enum class Paint { none, changes, whole };

// `change`, run before frame n, is what makes the frame: a window paints only
// when something changed (the pass-only and whole-paint figures need none).
// The benchmark's argument is the scale unless `scale` is given.
void frameBenchmark(benchmark::State &state, View screen, bool rebuild, Paint paint,
                    const std::function<void(Host &, int)> &change = {}, std::optional<double> scale = std::nullopt) {
  if (!scale) scale = double(state.range(0));
  Host host(std::move(screen));
  host.setSize({860, 900});
  host.update();
  FrameSurface surface(host, {860, 900}, *scale);
  host.update();
  surface.paint();  // warm caches: text layouts, blurred shadows, symbols
  surface.startMeasuring();
  int n = 0;
  for (auto _ : state) {
    if (change) change(host, ++n);
    if (rebuild) {
      host.invalidate();
      host.update();
    }
    if (paint == Paint::changes) surface.paint();
    if (paint == Paint::whole) surface.paintWhole();
    benchmark::ClobberMemory();
  }
  if (paint == Paint::changes) surface.report(state);
}

// A wheel's small step each frame, `frames` steps down and as many back up.
std::function<void(Host &, int)> scrolling(int frames) {
  return [frames](Host &host, int n) { host.wheel({430, 450}, {0, (n / frames) % 2 ? 3.0 : -3.0}, 0); };
}

// A list of 1,000 cards like the recorded sessions' (a symbol, three lines of
// text, a chevron) in a lazy stack at 860 x 900. Arg 0 wraps each card in a
// group, which makes every card's view each frame (as every list did before
// lazy stacks left the rows out of view unmade); arg 1 is a plain list. Both
// at kFrameScale.
View sessionLikeCard(int i) {
  return HStack(VerticalAlignment::center(), 12.0,
                {Image::system(QStringLiteral("play.rectangle.fill")).font(Font::title2()),
                 VStack(HorizontalAlignment::leading(), 3.0,
                        {Text(QStringLiteral("Reading")).font(Font::headline()),
                         Text(i % 3 ? QStringLiteral("Verified") : QStringLiteral("Failed")).font(Font::subheadline()),
                         Text(QStringLiteral("9:%1 – 9:%2").arg(i % 60, 2, 10, QChar('0')).arg((i + 1) % 60, 2, 10, QChar('0')))
                             .font(Font::caption())}),
                 Spacer(), Image::system(QStringLiteral("chevron.right")).font(Font::caption())})
      .padding(16)
      .frameMaxWidth(infinity, Alignment::leading())
      .background(RoundedRectangle(16).fill(kCard));
}
void BM_LongListFrame(benchmark::State &state) {
  const bool plain = state.range(0) == 1;
  std::vector<int> rows(1000);
  for (int i = 0; i < 1000; ++i) rows[size_t(i)] = i;
  View list = ScrollView(LazyVStack(HorizontalAlignment::center(), 12.0,
                                    Views{ForEach(rows, [](int i) { return i; },
                                                  [plain](int i) { return plain ? sessionLikeCard(i) : View(Group({sessionLikeCard(i)})); })})
                             .padding(16))
                  .background(kParchment);
  frameBenchmark(state, std::move(list), true, Paint::changes, scrolling(1000), kFrameScale);
}

// The same list scrolled by a wheel's small step each frame (down, then back
// up at the end): the pixels move and the strip that comes into view is painted.
void BM_LongListScrollFrame(benchmark::State &state) {
  std::vector<int> rows(1000);
  for (int i = 0; i < 1000; ++i) rows[size_t(i)] = i;
  Host host(ScrollView(LazyVStack(HorizontalAlignment::center(), 12.0,
                                  Views{ForEach(rows, [](int i) { return i; }, [](int i) { return sessionLikeCard(i); })})
                           .padding(16))
                .background(kParchment));
  host.setSize({860, 900});
  FrameSurface surface(host, {860, 900}, double(state.range(0)));
  host.update();
  surface.paint();
  int step = 0;
  for (auto _ : state) {
    // 3,000 points down and back: rows come into view all the way.
    host.wheel({430, 450}, {0, (step++ / 1000) % 2 ? 3.0 : -3.0}, 0);
    host.update();
    surface.paint();
    benchmark::ClobberMemory();
  }
}

// The home scrolled 3 points a frame (its grid is about 300 points taller than the window).
void BM_HomeFrame(benchmark::State &state) { frameBenchmark(state, homeScreen(), true, Paint::changes, scrolling(60)); }
void BM_HomePassOnly(benchmark::State &state) { frameBenchmark(state, homeScreen(), true, Paint::none); }
void BM_HomePaintOnly(benchmark::State &state) { frameBenchmark(state, homeScreen(), false, Paint::whole); }
void BM_Canvas400Paths(benchmark::State &state) {
  auto phase = std::make_shared<int>(0);
  frameBenchmark(state, canvasScene(phase), true, Paint::changes, [phase](Host &, int n) { *phase = n; });
}
void BM_Canvas400PathsPaintOnly(benchmark::State &state) { frameBenchmark(state, canvasScene(), false, Paint::whole); }

// A million characters pasted into the kit's field in each form a screen uses
// it (BenchPaste.h): growing to at most five lines (a composer), one line (an
// address), a fixed editor (a note) and growing beside a button in a row, which
// asks the field's size at widths it will not get.
enum class FieldForm { growing, oneLine, editor, growingInRow };

void pasteInto(benchmark::State &state, FieldForm form) {
  auto text = std::make_shared<QString>();
  auto focused = std::make_shared<bool>(true);
  const Binding<QString> bound([text] { return *text; }, [text](const QString &v) { *text = v; });
  const Binding<bool> focus([focused] { return *focused; }, [focused](bool v) { *focused = v; });
  View field;
  switch (form) {
    case FieldForm::growing:
      field = View(TextField(QString(), bound, Axis::vertical, QStringLiteral("Message"))).lineLimit(1, 5).focused(focus);
      break;
    case FieldForm::oneLine:
      field = View(TextField(QStringLiteral("Address"), bound)).focused(focus);
      break;
    case FieldForm::editor:
      field = View(TextField(QString(), bound).editor()).focused(focus).frame(std::nullopt, 240.0);
      break;
    case FieldForm::growingInRow:
      field = HStack(VerticalAlignment::bottom(), 8.0,
                     {View(Image::system(QStringLiteral("mic.fill"))).frame(32, 32),
                      View(TextField(QString(), bound, Axis::vertical, QStringLiteral("Message")))
                          .lineLimit(1, 5)
                          .textFieldStyle(TextFieldStyle::plain)
                          .focused(focus),
                      Button(QStringLiteral("Send"), [] {})});
      break;
  }
  Host host(View(VStack({std::move(field), Spacer()})).padding(16).background(kParchment));
  millionCharacterPaste(state, host, {600, 400}, [text] { return text->size(); });
}
void BM_MillionCharacterPaste(benchmark::State &state) { pasteInto(state, FieldForm::growing); }
void BM_MillionCharacterPasteOneLine(benchmark::State &state) { pasteInto(state, FieldForm::oneLine); }
void BM_MillionCharacterPasteEditor(benchmark::State &state) { pasteInto(state, FieldForm::editor); }
void BM_MillionCharacterPasteGrowingInRow(benchmark::State &state) { pasteInto(state, FieldForm::growingInRow); }

// Qt's raster engine hands large fills to its thread pool, so the main
// thread's CPU time understates a frame: the CPU time of the whole process
// (run under `taskset -c N` for one core).
BENCHMARK(BM_HomeFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_HomePassOnly)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_HomePaintOnly)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_Canvas400Paths)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_Canvas400PathsPaintOnly)->Arg(2)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_LongListFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_LongListScrollFrame)->Arg(2)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_MillionCharacterPaste)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(3);
BENCHMARK(BM_MillionCharacterPasteOneLine)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(3);
BENCHMARK(BM_MillionCharacterPasteEditor)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(3);
BENCHMARK(BM_MillionCharacterPasteGrowingInRow)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(3);

}  // namespace

int main(int argc, char **argv) { return runGuiBenchmarks(argc, argv); }
