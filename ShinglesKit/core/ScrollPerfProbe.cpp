/*
 * Opens and closes the recording window and turns its counts into report text. start zeroes the
 * counts, the header's note methods raise them while isRecording is set, and stop freezes the
 * window's length but leaves the counts for reportText to read.
 */
#include "ScrollPerfProbe.h"

namespace shingles {

ScrollPerfProbe &ScrollPerfProbe::shared() {
  static ScrollPerfProbe probe;
  return probe;
}

void ScrollPerfProbe::start() {
  // surface, lastDragAt and autoArmed are not reset, so they carry over from the window before.
  listBodyBuilds = rowBodyBuilds = itemMappings = scrollDragEvents = keyboardDismissals = chatPageBuilds =
      chatThreadBuilds = chatPagerSettles = overlayRootBuilds = panelBuilds = sheetContentBuilds = composerBuilds = 0;
  frames = hitches = severeHitches = 0;
  worstFrameMs = expectedFrameMs = lastFrameAt = stoppedAfter = 0;
  isRecording = true;
  startedAt = platform::Clock::now();
}

void ScrollPerfProbe::stop() {
  // A second stop must not measure again, or stoppedAfter would grow by the time since the first.
  if (!isRecording) return;
  isRecording = false;
  autoArmed = false;
  stoppedAfter = startedAt ? platform::Clock::now().timeIntervalSince(*startedAt) : 0;
}

std::optional<QString> ScrollPerfProbe::reportTextIfAny() const {
  // List or row builds alone are not samples; it takes a drag or a frame.
  if (!hasSamples()) return std::nullopt;
  return reportText();
}

QString ScrollPerfProbe::reportText() const {
  const double elapsed =
      isRecording ? (startedAt ? platform::Clock::now().timeIntervalSince(*startedAt) : 0) : stoppedAfter;
  // reportTextIfAny filters this case out, so the sentence appears for direct callers of
  // reportText.
  if (frames < 1 && scrollDragEvents < 1) return QStringLiteral("Shingles scroll probe — nothing scrolled yet this launch");
  const auto n = [](std::int64_t v) { return QString::number(v); };
  QStringList lines;
  // One arg call fills all three places in a single pass, so a "%2" inside surface stays as text.
  // 12.34 seconds shows as "12.3s".
  lines << QStringLiteral("Shingles scroll probe — last %1 scroll, %2s%3")
               .arg(surface, QString::asprintf("%.1f", elapsed),
                    isRecording ? QStringLiteral(" (still recording)") : QString());
  lines << QStringLiteral("frames: not sampled on this platform");
  lines << QStringLiteral("list rebuilds %1 · row builds %2 · item mappings %3")
               .arg(n(listBodyBuilds), n(rowBodyBuilds), n(itemMappings));
  lines << QStringLiteral("chat thread rebuilds %1 · pager settles %2 · page builds %3")
               .arg(n(chatThreadBuilds), n(chatPagerSettles), n(chatPageBuilds));
  lines << QStringLiteral("above the thread: overlay root %1 · panel %2 · sheet content %3 · composer %4")
               .arg(n(overlayRootBuilds), n(panelBuilds), n(sheetContentBuilds), n(composerBuilds));
  lines << QStringLiteral("drag events %1 · keyboard dismisses %2").arg(n(scrollDragEvents), n(keyboardDismissals));
  return lines.join(QLatin1Char('\n'));
}

}  // namespace shingles
