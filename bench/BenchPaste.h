// A million characters pasted into the focused text field of a screen (a log
// pasted into a composer): the key, the pass and the paint that show it. The
// field is emptied again between iterations, untimed, and each iteration's
// text differs from the last in its first character: a field keeps the layouts
// of texts it has shown, and a person's paste is of a text it has not.
#pragma once

#include "BenchFrames.h"

#include "platform/ui/Host.h"
#include "platform/ui/TextField.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <benchmark/benchmark.h>

#include <functional>

inline constexpr qsizetype kPastedCharacters = 1'000'001;

inline void millionCharacterPaste(benchmark::State &state, ui::Host &host, QSizeF size,
                                  const std::function<qsizetype()> &fieldLength, QColor clear = Qt::white) {
  host.setSize(size);
  FrameSurface surface(host, size, double(state.range(0)), clear);
  host.update();
  surface.paint();
  QString pasted = QStringLiteral("word ").repeated(kPastedCharacters / 5) + QLatin1Char('!');
  int iteration = 0;
  const auto press = [&host](int key, Qt::KeyboardModifiers modifiers) {
    host.keyPress(QKeyEvent(QEvent::KeyPress, key, modifiers));
    host.update();
  };
  const std::uint64_t shapingsBefore = ui::textFieldShapings();
  const std::uint64_t charactersBefore = ui::textFieldShapedCharacters();
  for (auto _ : state) {
    state.PauseTiming();
    pasted[0] = QChar(u'a' + iteration++ % 26);
    QGuiApplication::clipboard()->setText(pasted);
    state.ResumeTiming();
    press(Qt::Key_V, Qt::ControlModifier);
    surface.paint();
    state.PauseTiming();
    if (fieldLength() != kPastedCharacters) {
      state.SkipWithError("the paste did not reach the field");
      break;
    }
    press(Qt::Key_A, Qt::ControlModifier);
    press(Qt::Key_Backspace, Qt::NoModifier);
    surface.paint();
    state.ResumeTiming();
  }
  state.counters["shapings"] =
      benchmark::Counter(double(ui::textFieldShapings() - shapingsBefore), benchmark::Counter::kAvgIterations);
  state.counters["shaped_characters"] =
      benchmark::Counter(double(ui::textFieldShapedCharacters() - charactersBefore), benchmark::Counter::kAvgIterations);
}
