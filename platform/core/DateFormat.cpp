/*
 * Turns dates, intervals and amounts into text by converting the Qt arguments to ICU types,
 * running an ICU formatter and copying the result back to a QString. Dates are written in the zone
 * localZone() finds, set on the formatter just before use. The zone, the pattern generators and
 * the template formatters are kept per thread, so they need no lock; the other formatters are
 * built for each call. When ICU reports an error, failed() logs it and the caller gets an empty
 * result.
 */
#include "DateFormat.h"

#include "Calendar.h"
#include "Log.h"

#include <unicode/datefmt.h>
#include <unicode/dtfmtsym.h>
#include <unicode/dtitvfmt.h>
#include <unicode/dtptngen.h>
#include <unicode/measfmt.h>
#include <unicode/measunit.h>
#include <unicode/measure.h>
#include <unicode/reldatefmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace platform::DateFormat {
namespace date_format_detail {

// Both libraries hold UTF-16, so the units are taken over as they are. The constructor copies
// them, so the result may outlive `s`.
icu::UnicodeString toIcu(const QString &s) {
  return icu::UnicodeString(reinterpret_cast<const UChar *>(s.utf16()), int32_t(s.size()));
}

QString fromIcu(const icu::UnicodeString &s) {
  // ICU's buffer need not end in a zero, hence the explicit length; QString copies the text, so a
  // temporary may be passed in.
  return QString(reinterpret_cast<const QChar *>(s.getBuffer()), s.length());
}

icu::Locale toIcu(const QLocale &locale) {
  // Qt's "C" locale is the neutral English one.
  if (locale.language() == QLocale::C) return icu::Locale("en_US_POSIX");
  return icu::Locale(locale.name().toLatin1().constData());
}

// Found again when TZ changes, so a process that changes it (tests do) is
// followed as Qt's local time is; finding it reads the system's zone files, so
// it is kept while TZ stays the same.
std::unique_ptr<icu::TimeZone> localZone() {
  struct Kept {
    std::optional<std::string> tz;
    std::unique_ptr<icu::TimeZone> zone;
  };
  thread_local Kept kept;
  const char *env = std::getenv("TZ");
  const std::optional<std::string> tz = env ? std::optional<std::string>(env) : std::nullopt;
  // An unset TZ is kept as nullopt, so setting or clearing the variable counts as a change just as
  // a new value does.
  if (!kept.zone || kept.tz != tz) {
    kept.zone.reset(icu::TimeZone::detectHostTimeZone());
    kept.tz = tz;
  }
  // A copy, because adoptTimeZone() takes ownership of what it is given and would otherwise delete
  // the kept zone.
  return std::unique_ptr<icu::TimeZone>(kept.zone->clone());
}

UDate toUDate(Date d) { return UDate(d.toMSecsSinceEpoch()); }

bool failed(UErrorCode status, const char *what) {
  // ICU warnings, such as falling back to default locale data, count as success here; only real
  // errors are logged.
  if (U_SUCCESS(status)) return false;
  logOnce(QStringLiteral("date-format-") + QLatin1String(what),
          QStringLiteral("Date formatting (%1) failed: %2").arg(QLatin1String(what), QLatin1String(u_errorName(status))));
  return true;
}

icu::DateFormat::EStyle icuStyle(Style s) {
  switch (s) {
    case Style::none: return icu::DateFormat::kNone;
    case Style::shortStyle: return icu::DateFormat::kShort;
    case Style::medium: return icu::DateFormat::kMedium;
    case Style::longStyle: return icu::DateFormat::kLong;
    case Style::full: return icu::DateFormat::kFull;
  }
  return icu::DateFormat::kNone;
}

// Generators are slow to build; one per locale and thread.
icu::DateTimePatternGenerator *generatorFor(const icu::Locale &locale) {
  thread_local std::map<std::string, std::unique_ptr<icu::DateTimePatternGenerator>> cache;
  auto &slot = cache[locale.getName()];
  if (!slot) {
    UErrorCode status = U_ZERO_ERROR;
    slot.reset(icu::DateTimePatternGenerator::createInstance(locale, status));
    // An empty slot is left behind after a failure, so the next call tries to build the generator
    // again.
    if (failed(status, "pattern generator")) slot.reset();
  }
  // Still owned by this thread's cache: callers must neither delete it nor hand it to another
  // thread.
  return slot.get();
}

QString format(icu::DateFormat *formatter, Date d) {
  if (!formatter) return {};
  // Set on each call, not when the formatter is built: a cached formatter may be older than the
  // last change of TZ.
  formatter->adoptTimeZone(localZone().release());
  icu::UnicodeString out;
  formatter->format(toUDate(d), out);
  return fromIcu(out);
}

}  // namespace date_format_detail

using namespace date_format_detail;

QString bestPattern(const QString &fieldTemplate, const QLocale &locale) {
  icu::DateTimePatternGenerator *generator = generatorFor(toIcu(locale));
  if (!generator) return {};
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString pattern = generator->getBestPattern(toIcu(fieldTemplate), status);
  return failed(status, "best pattern") ? QString() : fromIcu(pattern);
}

QString fromTemplate(Date d, const QString &fieldTemplate, const QLocale &locale) {
  // Formatters are slow to build and pages format on every build: one per
  // locale, template and thread (the templates are the code's own few).
  const icu::Locale icuLocale = toIcu(locale);
  thread_local std::map<std::pair<std::string, QString>, std::unique_ptr<icu::SimpleDateFormat>> cache;
  // The lookup adds an empty slot, which is filled only once the formatter has been built without
  // error. After a failure it stays empty, and the next call starts over.
  auto &slot = cache[{icuLocale.getName(), fieldTemplate}];
  if (!slot) {
    const QString pattern = bestPattern(fieldTemplate, locale);
    if (pattern.isEmpty()) return {};
    UErrorCode status = U_ZERO_ERROR;
    auto formatter = std::make_unique<icu::SimpleDateFormat>(toIcu(pattern), icuLocale, status);
    if (failed(status, "template")) return {};
    slot = std::move(formatter);
  }
  return format(slot.get(), d);
}

QString styled(Date d, Style date, Style time, const QLocale &locale) {
  std::unique_ptr<icu::DateFormat> formatter(
      icu::DateFormat::createDateTimeInstance(icuStyle(date), icuStyle(time), toIcu(locale)));
  return format(formatter.get(), d);
}

QString relativeDay(Date d, Date now, Style date, const QLocale &locale) {
  // Counted here rather than by ICU's relative styles, which read the system clock, not ours.
  const int days = Calendar::daysBetween(now, d);
  // Only -1, 0 and 1 have words of their own; two days away already gets the written date.
  if (days < -1 || days > 1) return styled(d, date, Style::none, locale);
  UErrorCode status = U_ZERO_ERROR;
  // The capitalization context asks for the form that starts a sentence, "Yesterday" rather than
  // "yesterday".
  icu::RelativeDateTimeFormatter formatter(toIcu(locale), nullptr, UDAT_STYLE_LONG,
                                           UDISPCTX_CAPITALIZATION_FOR_BEGINNING_OF_SENTENCE, status);
  if (failed(status, "relative day")) return {};
  const UDateDirection direction = days < 0 ? UDAT_DIRECTION_LAST : days > 0 ? UDAT_DIRECTION_NEXT : UDAT_DIRECTION_THIS;
  icu::UnicodeString out;
  formatter.format(direction, UDAT_ABSOLUTE_DAY, out, status);
  return failed(status, "relative day") ? QString() : fromIcu(out);
}

QString relative(Date d, Date now, const QLocale &locale) {
  struct Step {
    double seconds;
    UDateRelativeUnit unit;
  };
  // Must run from largest to smallest, as the first step that fits is taken. A month counts as 30
  // days and a year as 365, so a distance of 360 days reads as 12 months.
  static constexpr Step steps[] = {
      {365 * 86400.0, UDAT_RELATIVE_YEARS}, {30 * 86400.0, UDAT_RELATIVE_MONTHS}, {7 * 86400.0, UDAT_RELATIVE_WEEKS},
      {86400.0, UDAT_RELATIVE_DAYS},        {3600.0, UDAT_RELATIVE_HOURS},        {60.0, UDAT_RELATIVE_MINUTES},
      {1.0, UDAT_RELATIVE_SECONDS}};
  const double distance = d.timeIntervalSince(now);
  // Less than a second fits no step, so seconds are the starting choice and the amount becomes 0.
  Step step = steps[std::size(steps) - 1];
  for (const Step &s : steps) {
    if (std::fabs(distance) >= s.seconds) {
      step = s;
      break;
    }
  }
  UErrorCode status = U_ZERO_ERROR;
  icu::RelativeDateTimeFormatter formatter(toIcu(locale), status);
  if (failed(status, "relative")) return {};
  // Whole units, rounded down: -200000 s fits days, 200000 / 86400 is 2.31, and the result is "2
  // days ago". The amount has no sign; the direction carries it, and a distance of 0 counts as the
  // future.
  const double amount = std::trunc(std::fabs(distance) / step.seconds);
  icu::UnicodeString out;
  formatter.format(amount, distance < 0 ? UDAT_DIRECTION_LAST : UDAT_DIRECTION_NEXT, step.unit, out, status);
  return failed(status, "relative") ? QString() : fromIcu(out);
}

QString interval(Date from, Date to, const QString &fieldTemplate, const QLocale &locale) {
  UErrorCode status = U_ZERO_ERROR;
  // Takes the field template itself, not a pattern from bestPattern(): ICU picks the interval
  // pattern by which fields differ between the two ends.
  std::unique_ptr<icu::DateIntervalFormat> formatter(
      icu::DateIntervalFormat::createInstance(toIcu(fieldTemplate), toIcu(locale), status));
  if (failed(status, "interval")) return {};
  formatter->adoptTimeZone(localZone().release());
  // An interval given backwards is written from the earlier end.
  const icu::DateInterval span(toUDate(std::min(from, to)), toUDate(std::max(from, to)));
  icu::UnicodeString out;
  icu::FieldPosition position;
  formatter->format(&span, out, position, status);
  return failed(status, "interval") ? QString() : fromIcu(out);
}

QStringList veryShortWeekdaySymbols(const QLocale &locale) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::DateFormatSymbols symbols(toIcu(locale), status);
  if (failed(status, "weekday symbols")) return {};
  int32_t count = 0;
  // The array belongs to `symbols`, so the names are copied out before it goes. Sunday comes first
  // whatever day the locale's week starts on.
  const icu::UnicodeString *names =
      symbols.getWeekdays(count, icu::DateFormatSymbols::STANDALONE, icu::DateFormatSymbols::NARROW);
  QStringList out;
  // ICU counts from 1 (Sunday); entry 0 is empty.
  for (int32_t i = 1; i < count; ++i) out << fromIcu(names[i]);
  return out;
}

QString duration(double value, Unit unit, const QLocale &locale) {
  UErrorCode status = U_ZERO_ERROR;
  icu::MeasureUnit *measureUnit = nullptr;
  switch (unit) {
    case Unit::second: measureUnit = icu::MeasureUnit::createSecond(status); break;
    case Unit::minute: measureUnit = icu::MeasureUnit::createMinute(status); break;
    case Unit::hour: measureUnit = icu::MeasureUnit::createHour(status); break;
    case Unit::day: measureUnit = icu::MeasureUnit::createDay(status); break;
    case Unit::week: measureUnit = icu::MeasureUnit::createWeek(status); break;
    case Unit::month: measureUnit = icu::MeasureUnit::createMonth(status); break;
    case Unit::year: measureUnit = icu::MeasureUnit::createYear(status); break;
  }
  // Until a Measure adopts the unit it is ours to delete; deleting a null pointer does nothing.
  if (failed(status, "duration unit")) {
    delete measureUnit;
    return {};
  }
  // The Measure owns the unit from here on, so the later returns must not delete it. ICU calls do
  // nothing once `status` holds an error, so one check covers both constructors.
  const icu::Measure measure(icu::Formattable(value), measureUnit, status);
  icu::MeasureFormat formatter(toIcu(locale), UMEASFMT_WIDTH_WIDE, status);
  if (failed(status, "duration")) return {};
  icu::UnicodeString out;
  icu::FieldPosition position;
  formatter.formatMeasures(&measure, 1, out, position, status);
  return failed(status, "duration") ? QString() : fromIcu(out);
}

}  // namespace platform::DateFormat
