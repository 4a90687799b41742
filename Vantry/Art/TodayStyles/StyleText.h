// Small pieces the today styles build their texts and lines from.
#pragma once

#include "Art/SceneKit/TodayPalette.h"
#include "Art/TodayStyles/HabitTodayData.h"
#include "Art/TodayStyles/TodayReadings.h"

#include "platform/ui/Font.h"
#include "platform/ui/LayoutModifiers.h"
#include "platform/ui/Text.h"
#include "platform/ui/View.h"

#include <algorithm>
#include <cmath>

namespace vantry::ht {

using Weight = ui::Font::Weight;

// A text in the rounded system font.
inline ui::Text label(const QString &s, double size, Weight weight, const ui::Color &color) {
  return ui::Text(s).font(ui::Font::system(size, weight, ui::Font::Design::rounded)).foregroundColor(color);
}

// A one-line text that may shrink to `scale` of its size to fit.
inline ui::View oneLine(const QString &s, double size, Weight weight, const ui::Color &color, double scale) {
  return label(s, size, weight, color).lineLimit(1).minimumScaleFactor(scale);
}

// The line of explanation at a style's foot.
inline ui::View footnote(const QString &text) {
  return label(text, 11, Weight::regular, htInkFaint()).padding(ui::Edge::bottom, 36);
}
// The same in centred lines between side margins.
inline ui::View centredFootnote(const QString &text, double sides) {
  return label(text, 11, Weight::regular, htInkFaint())
      .multilineTextAlignment(ui::TextAlignment::center)
      .padding(ui::Edges::horizontal(), sides)
      .padding(ui::Edge::bottom, 36);
}

// The figure a style shows for the span: its today text, else the percent text.
inline QString spanFigure(const HabitTodaySnapshot &h, HabitSpan span, const QString &today) {
  return span == HabitSpan::today ? today : h.percentText(span);
}

// The first measure's clock, the second's, … ("none" when it is missing).
inline std::optional<QString> clockOf(const HabitTodaySnapshot &h, size_t i) {
  return i < h.measures.size() ? h.measures[i].clock : std::nullopt;
}

// A reading's share of the day for the stems and chimes: a timed measure by
// its minutes off (early and late alike, full on time), never below
// `timedFloor`; any other by its fraction, never below `floor`.
inline double htTimedShare(const HabitTodayMeasure &m, double timedFloor, double floor) {
  return m.minutesOff ? std::max(1 - std::abs(*m.minutesOff) / 120.0, timedFloor) : std::max(m.fraction, floor);
}

}  // namespace vantry::ht
