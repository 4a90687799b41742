// Counts the view work the QA tool's screens do while the user scrolls: list,
// row, thread, page and overlay builds, item mappings, drags and keyboard
// dismissals, inside a recording window the host opens and closes. Its text
// report goes into diagnostics. Main thread only; a count is one flag test and
// one increment.
#pragma once

#include "platform/core/Date.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace shingles {

class ScrollPerfProbe {
 public:
  enum class ScrollPhaseEvent { began, coasting, ended };

  static ScrollPerfProbe &shared();

  bool isRecording = false;
  std::optional<platform::Date> startedAt;
  double stoppedAfter = 0;
  std::int64_t listBodyBuilds = 0, rowBodyBuilds = 0, itemMappings = 0, scrollDragEvents = 0, keyboardDismissals = 0,
               chatPageBuilds = 0, chatThreadBuilds = 0, chatPagerSettles = 0, overlayRootBuilds = 0, panelBuilds = 0,
               sheetContentBuilds = 0, composerBuilds = 0;
  QString surface = QStringLiteral("?");
  // Frame sampling: nothing on this platform writes these.
  std::int64_t frames = 0, hitches = 0, severeHitches = 0;
  double worstFrameMs = 0, expectedFrameMs = 0, lastFrameAt = 0, lastDragAt = 0;
  bool autoArmed = false;

  // Zeroes the counters and opens a window (also while one is open).
  void start();
  void stop();

  void noteListBodyBuild() { bump(listBodyBuilds); }
  void noteRowBodyBuild() { bump(rowBodyBuilds); }
  void noteItemMapping() { bump(itemMappings); }
  void noteKeyboardDismissal() { bump(keyboardDismissals); }
  void noteChatPageBuild() { bump(chatPageBuilds); }
  void noteChatThreadBuild() { bump(chatThreadBuilds); }
  void noteChatPagerSettle() { bump(chatPagerSettles); }
  void noteOverlayRootBuild() { bump(overlayRootBuilds); }
  void notePanelBuild() { bump(panelBuilds); }
  void noteSheetContentBuild() { bump(sheetContentBuilds); }
  void noteComposerBuild() { bump(composerBuilds); }
  void noteScrollDrag() { bump(scrollDragEvents); }
  void noteScrollPhase(ScrollPhaseEvent phase) {
    if (phase == ScrollPhaseEvent::began) bump(scrollDragEvents);
  }

  // Drags or frames were seen.
  bool hasSamples() const { return frames > 0 || scrollDragEvents > 0; }
  std::optional<QString> reportTextIfAny() const;
  QString reportText() const;

  // Tests: a fresh process's probe.
  void resetForTesting() { *this = ScrollPerfProbe(); }

 private:
  void bump(std::int64_t &counter) {
    if (isRecording) ++counter;
  }
};

}  // namespace shingles
