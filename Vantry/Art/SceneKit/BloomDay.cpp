/*
 * Supplies the day drawings with their sample habits, variant texts, date line, caption and paper.
 * Habit lists start in a fixed table: samples() copies its first rows, and a changed count builds
 * a fresh list that is merged with the current one to carry the done flags over. A tap reaches a
 * habit through its id and the caller's binding, so no habit state lives here. The only thing kept
 * between calls is the date line, one per thread.
 */
#include "BloomDay.h"

#include "ArtMath.h"
#include "TodayPalette.h"

#include "Kit/ColorHex.h"

#include "platform/core/Calendar.h"
#include "platform/core/DateFormat.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

#include <QLocale>
#include <QPainter>

#include <cmath>

namespace vantry {

namespace {
struct DaySample {
  const char16_t *name;
  const char16_t *tint;
};
// The order matters: a row's position becomes the habit's id and decides which samples start done.
// The upper limit in samples() equals the number of rows, so the two must change together.
constexpr DaySample daySamples[] = {{u"Walk", u"7F9A5E"},  {u"Sleep", u"5C6B8A"}, {u"Move", u"C0714E"},
                                    {u"Water", u"5E97A6"}, {u"Write", u"C08F35"}, {u"Teeth", u"4F6472"},
                                    {u"Meditate", u"8E7CC3"}, {u"Read", u"8B6F4E"}};
}  // namespace

std::vector<BloomDayHabit> BloomDayHabit::samples(int count) {
  // A count of 0 gives three habits and 20 gives eight, so the loop below stays inside the table.
  const int n = std::clamp(count, 3, 8);
  std::vector<BloomDayHabit> out;
  for (int i = 0; i < n; ++i) {
    out.push_back({i, QString::fromUtf16(daySamples[i].name), colorFromHex(daySamples[i].tint), i == 1 || i == 4});
  }
  return out;
}

std::vector<BloomDayHabit> bloomDayHabitsWithCount(const std::vector<BloomDayHabit> &current, int count) {
  return art::resizeKeepingDone(current, BloomDayHabit::samples(count));
}

std::optional<BloomDayVariant> bloomDayVariantFromRaw(int raw) {
  // The range is tested before the cast, so 3 or -1 yields no variant rather than an enum value
  // the switches below have no case for.
  if (raw < 0 || raw > 2) return std::nullopt;
  return BloomDayVariant(raw);
}

QString bloomDayVariantTitle(BloomDayVariant v) {
  switch (v) {
    case BloomDayVariant::radial: return QStringLiteral("Pressed bloom");
    case BloomDayVariant::wreath: return QStringLiteral("The wreath");
    case BloomDayVariant::meadow: return QStringLiteral("The meadow");
  }
  return {};
}

QString bloomDayVariantSubtitle(BloomDayVariant v) {
  switch (v) {
    case BloomDayVariant::radial: return QStringLiteral("one flower around a gold heart with the percent");
    case BloomDayVariant::wreath: return QStringLiteral("petals ringed around today's date, leaves between");
    case BloomDayVariant::meadow: return QStringLiteral("each habit a small flower on its own stem");
  }
  return {};
}

void toggleBloomDayHabit(int id, const ui::Binding<std::vector<BloomDayHabit>> &habits, double response,
                         double damping) {
  art::toggleDone(habits, id, response, damping);
}

QString todayDateLine() {
  // Every frame of a drawing asks; the locale's pattern is costly to build, and
  // the line changes once a day (or with the locale). Drawings may ask from
  // another thread, so each keeps its own.
  thread_local platform::Date day;
  thread_local QString locale, line;
  const platform::Date now = platform::Clock::now();
  const platform::Date start = platform::Calendar::startOfDay(now);
  const QString name = QLocale().name();
  // An empty line means this thread has not built one yet. Comparing starts of day lets 09:00 and
  // 17:00 share a line, while midnight or a new locale name rebuilds it.
  if (line.isEmpty() || start != day || name != locale) {
    line = platform::DateFormat::fromTemplate(now, QStringLiteral("EEEEMMMMd"));
    day = start;
    locale = name;
  }
  return line;
}

ui::View DayWhisper::body() const {
  return ui::Text(text.toUpper())
      .font(ui::Font::system(size, ui::Font::Weight::medium, ui::Font::Design::rounded))
      .tracking(size * 0.2)
      .foregroundColor(color);
}

ui::View DayPaperBackground::body() const {
  return art::glowingPage({.key = 0xDA7BA9E5ULL, .page = todayPage(), .glow = todayGold(), .glowOpacity = 0.1,
                           .glowY = 0.05, .radius = 460, .focalRadius = 10});
}

}  // namespace vantry
