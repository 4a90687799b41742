/*
 * Turns the raw counts of an hour into readings: active or not, a kind, a fullness and a few short
 * facts. Whether an hour is active is decided from that hour alone; the day then takes its first
 * and last active hours as the waking span. The kind of an inactive hour is read against that
 * span, so a change to the activity test also moves the line between asleep and quiet and the
 * day's count of active hours. The sample day fills the same records by hand and goes through the
 * same readings.
 */
#include "ProtoDay.h"

#include <algorithm>

namespace vantry {
namespace {
// An absent count never passes a comparison.
bool above(const std::optional<qint64> &count, qint64 floor) { return count && *count > floor; }

// An absent count gives 0 and a large one stops at 1: 15 of 30 is 0.5, 45 of 30 is 1.
double share(const std::optional<qint64> &count, double full) {
  return count ? std::min(double(*count) / full, 1.0) : 0.0;
}
}  // namespace

// Seconds are whole, so more than 59 means 60 or more. Each device is tested alone: 40 seconds on
// two of them do not make a minute.
bool ProtoHour::unlockedAMinute() const {
  return above(remotePhoneUnlockedSeconds, 59) || above(unlockedSeconds, 59) || above(computerUnlockedSeconds, 59);
}

bool ProtoHour::isActive() const {
  if (hasData && (steps > 20 || unlockedAMinute())) return true;
  // Recordings and being away count even without hub data.
  return !recordings.empty() || isAway.value_or(false);
}

// The order of the tests is the priority: an hour with a recording and 500 steps is habit, not
// walking.
ProtoHour::Kind ProtoHour::baseKind() const {
  if (!hasData) return Kind::future;
  if (!recordings.empty()) return Kind::habit;
  if (above(remotePhoneUnlockedSeconds, 59)) return Kind::phone;
  if (above(unlockedSeconds, 59) || above(computerUnlockedSeconds, 59)) return Kind::computer;
  if (steps > 20) return Kind::walking;
  if (above(phoneDomains, 0) || above(queryCount, 0)) return Kind::background;
  return Kind::quiet;
}

ProtoHour::Kind ProtoHour::kind(const ProtoDay &day) const {
  // Comes first so that an inactive hour without data is future, not asleep.
  if (!hasData) return Kind::future;
  if (isActive()) return baseKind();
  const auto first = day.firstActiveHour(), last = day.lastActiveHour();
  // With no active hour at all, every hour with data is asleep. The sample day is active from 7 to
  // 19, so hour 14 is quiet and hour 23 asleep.
  if (!first || !last || hour < *first || hour > *last) return Kind::asleep;
  return Kind::quiet;
}

double ProtoHour::intensity() const {
  if (!hasData) return 0;
  // The strongest measure counts, not the sum. Sample hour 8 has 120 steps (0.2) and 12 sites
  // (0.4), and its recording lifts it to 0.45.
  const double fullest = std::max({std::min(double(steps) / 600, 1.0), share(phoneDomains, 30), share(computerDomains, 30)});
  return recordings.empty() ? fullest : std::max(fullest, 0.45);
}

std::vector<QString> ProtoHour::chips() const {
  std::vector<QString> chips;
  if (steps >= 1) chips.push_back(QStringLiteral("%1 steps").arg(steps));
  if (above(phoneDomains, 0)) chips.push_back(QStringLiteral("%1 sites").arg(*phoneDomains));
  if (above(computerDomains, 0)) chips.push_back(QStringLiteral("💻 %1").arg(*computerDomains));
  chips.insert(chips.end(), recordings.begin(), recordings.end());
  chips.insert(chips.end(), domains.begin(), domains.begin() + std::min<std::ptrdiff_t>(2, std::ssize(domains)));
  // Cuts from the end, so domains go first: sample hour 8 keeps its steps, sites, Workout and
  // slack.com, and loses github.com.
  if (chips.size() > 4) chips.resize(4);
  return chips;
}

ProtoDay ProtoDay::empty() {
  ProtoDay day;
  for (int h = 0; h < 24; ++h) day.hours.push_back(ProtoHour{.hour = h});
  return day;
}

const ProtoDay &ProtoDay::sample() {
  static const ProtoDay day = [] {
    struct Row {
      int hour;
      qint64 steps;
      std::optional<qint64> phone, computer, queries;
      std::vector<QString> domains, recordings;
    };
    const std::vector<Row> rows = {
        {7, 340, 6, {}, 18, {"nytimes.com", "mail.proton.me"}, {}},
        {8, 120, 12, {}, 36, {"slack.com", "github.com"}, {"Workout"}},
        {9, 0, 4, 18, 12, {"github.com", "figma.com"}, {}},
        {10, 0, {}, 22, {}, {"github.com"}, {}},
        {11, 0, 9, 14, 27, {"youtube.com", "docs.google.com"}, {}},
        {12, 620, 3, {}, 9, {"maps.google.com"}, {}},
        {13, 0, {}, 16, {}, {"notion.so"}, {}},
        {15, 0, 15, 8, 45, {"reddit.com", "mastodon.social"}, {}},
        {17, 410, 5, {}, 15, {"open.spotify.com"}, {}},
        {19, 0, 20, {}, 60, {"netflix.com", "flickr.com"}, {"Read"}},
        {21, 0, 8, {}, 24, {"messages.google.com"}, {}},
        {22, 0, 3, {}, 9, {"goodreads.com"}, {}},
    };
    ProtoDay d = empty();
    // Hours without a row below also get data, otherwise they would read as future.
    for (ProtoHour &h : d.hours) h.hasData = true;
    for (const Row &r : rows) {
      ProtoHour &h = d.hours[size_t(r.hour)];
      h.steps = r.steps;
      h.phoneDomains = r.phone;
      h.computerDomains = r.computer;
      h.queryCount = r.queries;
      h.domains = r.domains;
      h.recordings = r.recordings;
    }
    return d;
  }();
  return day;
}

std::optional<int> ProtoDay::firstActiveHour() const {
  for (const ProtoHour &h : hours)
    if (h.isActive()) return h.hour;
  return std::nullopt;
}

std::optional<int> ProtoDay::lastActiveHour() const {
  for (auto it = hours.rbegin(); it != hours.rend(); ++it)
    if (it->isActive()) return it->hour;
  return std::nullopt;
}

int ProtoDay::activeHours() const {
  const auto first = firstActiveHour(), last = lastActiveHour();
  if (!first || !last) return 0;
  // Quiet hours between the first and last active ones count too: the sample day gives 13 (7 to
  // 19), though only five are active themselves.
  return int(std::count_if(hours.begin(), hours.end(), [&](const ProtoHour &h) {
    return h.hasData && (h.isActive() || (h.hour >= *first && h.hour <= *last));
  }));
}

}  // namespace vantry
