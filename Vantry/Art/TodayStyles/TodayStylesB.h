// The today styles from the branch to the empty room, and the one-line today
// texts they share. Every style is a pure function of the day's data and the
// span: no state, no timers.
#pragma once

#include "Art/TodayStyles/HabitTodayData.h"
#include "Art/TodayStyles/TodayReadings.h"

#include "platform/ui/View.h"

#include <QPointF>
#include <QString>

#include <vector>

namespace vantry {

// Both clocks of the night in short form ("10:45p · 6:30a"); tech use adds
// "on" or "off"; any other habit its today figure.
QString htTodayGlance(const HabitTodaySnapshot &h);
// The bedtime alone for sleep; any other habit its today figure.
QString htBedClockValue(const HabitTodaySnapshot &h);
// Bed and wake in short form joined by a space for sleep.
QString htClockPairValue(const HabitTodaySnapshot &h);
// The first three letters of the bed and wake words ("on /lat") for sleep.
QString htWordPairValue(const HabitTodaySnapshot &h);
// One quiet line of the whisper for a reading.
QString htWhisperLine(const HTReading &r);
// The habits placed around the night: every one but sleep, in order.
std::vector<HabitTodaySnapshot> htDayHabits(const HabitTodayData &data);
// The clay tablet's carving of one habit.
QString htTabletText(const HabitTodaySnapshot &h, HabitSpan span);
// The empty room's bottom line: every habit but sleep and tech use.
QString htEmptyRoomRestLine(const HabitTodayData &data, HabitSpan span);

// How tall a meadow stem stands today (0...1 of its full height): a timed
// reading by its minutes off (full on time, 0.15 from 102 off), else its
// fraction from 0.08.
double htMeadowStemShare(const HTReading &r);
// How long a wind chime hangs today: the same with floors 0.2 and 0.12.
double htChimeShare(const HTReading &r);
// A stone carries the pale mark when the span holds half days but no full days.
bool htStoneHalfOnly(const HabitTodaySnapshot &h, HabitSpan span);

// Where the constellation sets its day stars, from the sky's centre.
std::vector<QPointF> htDefaultStarOffsets();

ui::View htBranchView(const HabitTodayData &data, HabitSpan span);
ui::View htCloudBankView(const HabitTodayData &data, HabitSpan span);
ui::View htStillWaterView(const HabitTodayData &data, HabitSpan span);
ui::View htLanternsView(const HabitTodayData &data, HabitSpan span);
ui::View htTideView(const HabitTodayData &data, HabitSpan span);
ui::View htSevenStonesView(const HabitTodayData &data, HabitSpan span);
ui::View htSoftLeavesView(const HabitTodayData &data, HabitSpan span);
ui::View htMeadowView(const HabitTodayData &data, HabitSpan span);
ui::View htPrayerBeadsView(const HabitTodayData &data, HabitSpan span);
ui::View htWhisperView(const HabitTodayData &data, HabitSpan span);
ui::View htCompassView(const HabitTodayData &data, HabitSpan span);
ui::View htConstellationView(const HabitTodayData &data, HabitSpan span,
                             const std::vector<QPointF> &offsets = htDefaultStarOffsets());
ui::View htSeedCupsView(const HabitTodayData &data, HabitSpan span);
ui::View htWindBarsView(const HabitTodayData &data, HabitSpan span);
ui::View htClayTabletsView(const HabitTodayData &data, HabitSpan span);
ui::View htMossBedsView(const HabitTodayData &data, HabitSpan span);
ui::View htEmptyRoomView(const HabitTodayData &data, HabitSpan span);

}  // namespace vantry
