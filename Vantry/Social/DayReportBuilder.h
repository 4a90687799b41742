// One user's evidence (graded recordings, inferred nights and naps, water)
// turned into that user's day reports, one per local day with anything to show.
#pragma once

#include "Habits/DayReport.h"
#include "Habits/VerificationJob.h"

#include "platform/core/Date.h"

#include <QString>

#include <map>
#include <utility>
#include <vector>

namespace vantry {

// Keyed by any instant of the day they belong to (normally its start).
using DayNights = std::map<platform::Date, std::pair<platform::Date, platform::Date>>;  // (fell asleep, woke)
using DayNaps = std::map<platform::Date, std::vector<DayNap>>;
using DayWater = std::map<platform::Date, qint64>;

// Ascending by day; every report carries `userId`; days with nothing are left out.
// `habitNames` maps lower-case habit ids to their current names.
std::vector<DayReport> buildDayReports(const QString &userId, const std::vector<VerificationJob> &jobs,
                                       const std::map<QString, QString> &habitNames, const DayNights &nights,
                                       const DayNaps &naps, const DayWater &water);

}  // namespace vantry
