// The live "time since" text of a date: the two largest units that are not
// zero, as "2 min, 5 sec" or "3 hr, 12 min". Dates in the future read the same
// way, as time until.
#pragma once

#include "platform/core/Date.h"

#include <QString>

namespace platform {

QString relativeTimeText(Date date, Date now);

}  // namespace platform
