/*
 * Turns the four wallet records into JSON objects and back, in either WalletCoding style. Each
 * toJson() fills a Coder field by field and takes its object; each fromJson() reads the same field
 * names through a Coder that remembers the first key that failed, and finish() then returns either
 * that error or the record. Reading goes on after a failure with default values, which don't get
 * out because finish() drops the record. Enum texts come from three tables used in both
 * directions.
 */
#include "Wallet/WalletRecords.h"

#include "platform/core/Json.h"

#include <array>
#include <utility>

namespace vantry {
namespace {

// Each case needs a row in its table: without one textOf() gives an empty text and caseOf() can't
// read it back. The first row also supplies the value enumeration() returns after a failure.
constexpr std::array kTransactionTypes{std::pair{CarrotTransactionType::deposit, "deposit"},
                                       std::pair{CarrotTransactionType::withdrawal, "withdrawal"},
                                       std::pair{CarrotTransactionType::commitment, "commitment"},
                                       std::pair{CarrotTransactionType::refund, "refund"},
                                       std::pair{CarrotTransactionType::burn, "burn"}};
constexpr std::array kStatuses{std::pair{HabitCommitmentStatus::active, "active"},
                               std::pair{HabitCommitmentStatus::settled, "settled"},
                               std::pair{HabitCommitmentStatus::cancelled, "cancelled"}};
constexpr std::array kOutcomes{std::pair{HabitCommitmentOutcome::binary, "binary"},
                               std::pair{HabitCommitmentOutcome::proportional, "proportional"}};

template <class E, size_t N>
QString textOf(const std::array<std::pair<E, const char *>, N> &table, E value) {
  for (const auto &[v, text] : table)
    if (v == value) return QString::fromLatin1(text);
  return {};
}
template <class E, size_t N>
std::optional<E> caseOf(const std::array<std::pair<E, const char *>, N> &table, const QString &text) {
  for (const auto &[v, name] : table)
    if (text == QLatin1String(name)) return v;
  return std::nullopt;
}

platform::Error decodingError(const QString &what) {
  return {QStringLiteral("DecodingError"), 4864, QStringLiteral("The data couldn't be read: ") + what};
}

// Reads and writes one record's keys under the coding's key and date strategy.
class Coder {
 public:
  Coder(WalletCoding coding, QJsonObject o = {}) : coding_(coding), o_(std::move(o)) {}

  // In snake case each capital becomes an underscore and its lower-case letter: balanceCents turns
  // into balance_cents, and id stays as it is. Capitals in a row each get an underscore, so a
  // field named userID would become user_i_d.
  QString key(const char *field) const {
    const QString name = QString::fromLatin1(field);
    if (!coding_.snakeCaseKeys) return name;
    QString out;
    for (const QChar c : name) {
      if (c.isUpper()) out += u'_';
      out += c.toLower();
    }
    return out;
  }

  // Writing.
  void put(const char *f, const QJsonValue &v) { o_.insert(key(f), v); }
  // Stored as a double, which is exact for whole numbers up to 2^53.
  void put(const char *f, qint64 v) { o_.insert(key(f), double(v)); }
  void put(const char *f, bool v) { o_.insert(key(f), v); }
  void put(const char *f, const QUuid &u) { o_.insert(key(f), platform::json::uuidText(u)); }
  // One minute past midnight UTC on 2001-01-01 is written as the number 60 for the local cache and
  // as ISO 8601 text for the backend.
  void put(const char *f, platform::Date d) {
    o_.insert(key(f), coding_.isoDates ? QJsonValue(platform::Iso8601::format(d))
                                       : QJsonValue(d.timeIntervalSinceReferenceDate()));
  }
  // An empty optional leaves its key out instead of writing null; present() treats both as absent
  // when reading.
  template <class T>
  void putOptional(const char *f, const std::optional<T> &v) {
    if (v) put(f, *v);
  }
  QJsonObject object() const { return o_; }

  // Reading: a missing or mistyped key marks the coder failed.
  bool failed() const { return !missing_.isEmpty(); }
  platform::Error error() const { return decodingError(missing_); }

  bool present(const char *f) const {
    const QJsonValue v = o_.value(key(f));
    return !v.isUndefined() && !v.isNull();
  }
  QString string(const char *f) { return required(f, platform::json::string(o_, latin(f))).value_or(QString()); }
  qint64 integer(const char *f) { return required(f, platform::json::integer(o_, latin(f))).value_or(0); }
  bool boolean(const char *f) { return required(f, platform::json::boolean(o_, latin(f))).value_or(false); }
  // QUuid::fromString() gives a null id for text it can't parse. It also takes the braced form,
  // which has 38 characters, so the length check admits just the plain one. An all-zero id is null
  // too and therefore fails.
  QUuid uuid(const char *f) {
    const auto text = platform::json::string(o_, latin(f));
    const QUuid u = text && text->size() == 36 ? QUuid::fromString(*text) : QUuid();
    if (u.isNull()) fail(f);
    return u;
  }
  platform::Date date(const char *f) { return required(f, readDate(f)).value_or(platform::Date()); }
  // Missing text and text that names no case both fail, and the table's first case is returned
  // only because a value is needed: a status of "Settled" with a capital yields active and a
  // failed coder.
  template <class E, size_t N>
  E enumeration(const char *f, const std::array<std::pair<E, const char *>, N> &table) {
    const auto text = platform::json::string(o_, latin(f));
    return required(f, text ? caseOf(table, *text) : std::nullopt).value_or(table[0].first);
  }
  // Optional keys: absent or null gives none; present with the wrong type fails.
  std::optional<QString> optionalString(const char *f) {
    // string() marks the failure itself, so a number under this key gives an empty text inside the
    // optional and a failed coder, not none.
    return present(f) ? std::optional(string(f)) : std::nullopt;
  }
  std::optional<qint64> optionalInteger(const char *f) {
    return present(f) ? std::optional(integer(f)) : std::nullopt;
  }
  std::optional<platform::Date> optionalDate(const char *f) {
    return present(f) ? std::optional(date(f)) : std::nullopt;
  }
  template <class E, size_t N>
  std::optional<E> optionalEnumeration(const char *f, const std::array<std::pair<E, const char *>, N> &table) {
    return present(f) ? std::optional(enumeration(f, table)) : std::nullopt;
  }

 private:
  // The view doesn't own its characters, so the bytes stay in keys_ for as long as the coder
  // lives. Later additions may reallocate the vector, but moving a QByteArray leaves its buffer
  // where it is, and earlier views stay valid.
  QLatin1StringView latin(const char *f) {
    keys_.push_back(key(f).toLatin1());
    return QLatin1StringView(keys_.back());
  }
  std::optional<platform::Date> readDate(const char *f) {
    return coding_.isoDates ? platform::json::isoDate(o_, latin(f)) : platform::json::referenceDate(o_, latin(f));
  }
  template <class T>
  std::optional<T> required(const char *f, std::optional<T> v) {
    if (!v) fail(f);
    return v;
  }
  // Keeps the first failure, under the name the JSON uses: a backend row lacking both user_id and
  // created_at reports user_id, which is read first.
  void fail(const char *f) {
    if (missing_.isEmpty()) missing_ = key(f);
  }

  WalletCoding coding_;
  QJsonObject o_;
  std::vector<QByteArray> keys_;  // keeps the Latin-1 views alive
  QString missing_;
};

// Has to come after the last read, since a failure marked later would be missed.
template <class T>
platform::Result<T> finish(const Coder &c, T value) {
  if (c.failed()) return c.error();
  return value;
}

}  // namespace

QString rawText(CarrotTransactionType t) { return textOf(kTransactionTypes, t); }
QString rawText(HabitCommitmentStatus s) { return textOf(kStatuses, s); }
QString rawText(HabitCommitmentOutcome o) { return textOf(kOutcomes, o); }
std::optional<CarrotTransactionType> carrotTransactionType(const QString &t) { return caseOf(kTransactionTypes, t); }
std::optional<HabitCommitmentStatus> habitCommitmentStatus(const QString &t) { return caseOf(kStatuses, t); }
std::optional<HabitCommitmentOutcome> habitCommitmentOutcome(const QString &t) { return caseOf(kOutcomes, t); }

QJsonObject CarrotWallet::toJson(WalletCoding coding) const {
  Coder c(coding);
  c.put("id", id);
  c.put("userId", userId);
  c.put("balanceCents", balanceCents);
  c.put("createdAt", createdAt);
  c.put("updatedAt", updatedAt);
  c.put("syncVersion", syncVersion);
  return c.object();
}

platform::Result<CarrotWallet> CarrotWallet::fromJson(const QJsonObject &o, WalletCoding coding) {
  Coder c(coding, o);
  CarrotWallet w;
  w.id = c.uuid("id");
  w.userId = c.string("userId");
  w.balanceCents = c.integer("balanceCents");
  w.createdAt = c.date("createdAt");
  w.updatedAt = c.date("updatedAt");
  // Required despite the field's default of 1: the compare-and-set on the backend row depends on
  // this number, so a row without it is rejected rather than given a made-up version.
  w.syncVersion = c.integer("syncVersion");
  return finish(c, w);
}

QJsonObject CarrotTransaction::toJson(WalletCoding coding) const {
  Coder c(coding);
  c.put("id", id);
  c.put("userId", userId);
  c.put("amountCents", amountCents);
  c.put("type", rawText(type));
  c.putOptional("referenceId", referenceId);
  c.putOptional("description", description);
  c.put("createdAt", createdAt);
  return c.object();
}

platform::Result<CarrotTransaction> CarrotTransaction::fromJson(const QJsonObject &o, WalletCoding coding) {
  Coder c(coding, o);
  CarrotTransaction t;
  t.id = c.uuid("id");
  t.userId = c.string("userId");
  t.amountCents = c.integer("amountCents");
  t.type = c.enumeration("type", kTransactionTypes);
  t.referenceId = c.optionalString("referenceId");
  t.description = c.optionalString("description");
  t.createdAt = c.date("createdAt");
  return finish(c, t);
}

QJsonObject HabitCommitment::toJson(WalletCoding coding) const {
  Coder c(coding);
  c.put("id", id);
  c.put("userId", userId);
  c.put("habitName", habitName);
  c.put("carrotsAmountCents", carrotsAmountCents);
  c.putOptional("month", month);
  c.putOptional("year", year);
  c.put("status", rawText(status));
  c.put("daysHit", daysHit);
  c.put("daysMissed", daysMissed);
  c.put("totalDays", totalDays);
  c.put("createdAt", createdAt);
  c.putOptional("periodStart", periodStart);
  c.putOptional("periodEnd", periodEnd);
  // A scoped enum doesn't convert to a JSON value, so putOptional() can't take it and the text is
  // looked up first.
  if (outcomeMode) c.put("outcomeMode", rawText(*outcomeMode));
  return c.object();
}

platform::Result<HabitCommitment> HabitCommitment::fromJson(const QJsonObject &o, WalletCoding coding) {
  Coder c(coding, o);
  HabitCommitment m;
  m.id = c.uuid("id");
  m.userId = c.string("userId");
  m.habitName = c.string("habitName");
  m.carrotsAmountCents = c.integer("carrotsAmountCents");
  // Month, year, both ends of the period and the outcome mode may be absent. The other fields are
  // required, so a record without its daysHit key is rejected instead of read as 0 days.
  m.month = c.optionalInteger("month");
  m.year = c.optionalInteger("year");
  m.status = c.enumeration("status", kStatuses);
  m.daysHit = c.integer("daysHit");
  m.daysMissed = c.integer("daysMissed");
  m.totalDays = c.integer("totalDays");
  m.createdAt = c.date("createdAt");
  m.periodStart = c.optionalDate("periodStart");
  m.periodEnd = c.optionalDate("periodEnd");
  m.outcomeMode = c.optionalEnumeration("outcomeMode", kOutcomes);
  return finish(c, m);
}

QJsonObject DailyHabitLog::toJson(WalletCoding coding) const {
  Coder c(coding);
  c.put("id", id);
  c.put("commitmentId", commitmentId);
  c.put("date", date);
  c.put("hit", hit);
  c.putOptional("verifiedVia", verifiedVia);
  c.put("createdAt", createdAt);
  return c.object();
}

platform::Result<DailyHabitLog> DailyHabitLog::fromJson(const QJsonObject &o, WalletCoding coding) {
  Coder c(coding, o);
  DailyHabitLog l;
  l.id = c.uuid("id");
  // Both ids must be present and non-null; of this record's fields only verifiedVia may be absent.
  l.commitmentId = c.uuid("commitmentId");
  l.date = c.date("date");
  l.hit = c.boolean("hit");
  l.verifiedVia = c.optionalString("verifiedVia");
  l.createdAt = c.date("createdAt");
  return finish(c, l);
}

}  // namespace vantry
