// A point in time stored as seconds since 2001-01-01 00:00:00 UTC, the form the
// original stored files use (a coder's default date encoding), so they round-trip.
#pragma once

#include <QDateTime>
#include <QString>

#include <compare>
#include <optional>

namespace platform {

class Date {
 public:
  // Seconds between the Unix epoch and 2001-01-01 UTC.
  static constexpr double kReferenceOffset = 978307200.0;

  constexpr Date() = default;
  static constexpr Date fromReferenceSeconds(double s) { Date d; d.seconds_ = s; return d; }
  static constexpr Date fromUnixSeconds(double s) { return fromReferenceSeconds(s - kReferenceOffset); }
  static Date fromQDateTime(const QDateTime &dt);
  static Date distantPast() { return fromReferenceSeconds(-63114076800.0); }
  static Date distantFuture() { return fromReferenceSeconds(63113904000.0); }
  // The current time from the injectable clock.
  static Date now();

  constexpr double timeIntervalSinceReferenceDate() const { return seconds_; }
  constexpr double timeIntervalSince1970() const { return seconds_ + kReferenceOffset; }
  constexpr double timeIntervalSince(Date other) const { return seconds_ - other.seconds_; }
  constexpr Date addingTimeInterval(double s) const { return fromReferenceSeconds(seconds_ + s); }
  QDateTime toQDateTime() const;  // UTC
  qint64 toMSecsSinceEpoch() const;

  constexpr auto operator<=>(const Date &) const = default;
  constexpr bool operator==(const Date &) const = default;

 private:
  double seconds_ = 0;
};

// The clock every service reads. Tests fix it and advance it instead of sleeping.
namespace Clock {
Date now();
void setFixed(Date d);
void advance(double seconds);
void useSystem();
bool isFixed();
}  // namespace Clock

// Internet date-time text ("2024-03-01T08:00:00Z", with or without ".SSS").
namespace Iso8601 {
// Always UTC with "Z"; fractional gives exactly three digits.
QString format(Date d, bool fractionalSeconds = false);
// Strict: fractionalSeconds=true accepts only a form with a fraction,
// false only a form without one. A zone is "Z" or "+HH:MM"/"-HH:MM".
std::optional<Date> parse(const QString &text, bool fractionalSeconds);
// With fractional seconds first, then without: the usual reading of backend times.
std::optional<Date> parseEither(const QString &text);
}  // namespace Iso8601

}  // namespace platform
