/*
 * Decodes friend contracts and their lines, signatures and day-off exceptions from backend JSON,
 * then derives state, money and wording from them. Days and timestamps stay text in the records,
 * and days are parsed on demand, so one that does not read shows up as an empty optional in the
 * later functions. The state of a contract rests on its row and held signatures, and the functions
 * for contracts in force filter on that state before they count or add. Money is in whole cents
 * until it is turned into text.
 */
#include "Social/FriendContract.h"

#include "Backend/RowDecoding.h"
#include "Habits/EditDelay.h"
#include "Habits/HabitKinds.h"
#include "Habits/HabitPendingEditRules.h"
#include "Habits/UserHabit.h"

#include "filter-model/src/FilterBlockSet.h"
#include "filter-model/src/FilterCatalog.h"
#include "filter-model/src/FilterDomainRules.h"

#include "platform/core/Calendar.h"
#include "platform/core/DateFormat.h"
#include "platform/core/JsonReader.h"

#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <set>

namespace vantry {
namespace {

using platform::json::Reader;
// The view does not copy its text, so the key must outlive it; the callers pass literals.
QLatin1StringView contractKey(const char *key) { return QLatin1StringView(key); }

// The record parsers read their fields first and ask the reader only here whether one failed, so a
// half-filled record is never returned. The error pointer may be null.
template <class T>
std::optional<T> finishContractRecord(Reader &r, T value, QString *error) {
  if (!r.ok()) {
    if (error) *error = r.error();
    return std::nullopt;
  }
  return value;
}

}  // namespace

// Only the argument is lowered, so the constant has to be in lower case to match.
bool isHouseAccount(const QString &userId) { return userId.toLower() == kHouseAccountId; }

// ---- Records

std::optional<SignaturePoint> SignaturePoint::fromJson(const QJsonValue &value, QString *error) {
  Reader r = Reader::of(value);
  SignaturePoint p;
  p.x = r.number(contractKey("x"));
  p.y = r.number(contractKey("y"));
  return finishContractRecord(r, p, error);
}

// Writes one array per stroke, each holding x and y objects in drawing order, which is the shape
// strokesFromJson reads back.
QJsonArray strokesJson(const SignatureStrokes &strokes) {
  QJsonArray out;
  for (const SignatureStroke &stroke : strokes) {
    QJsonArray points;
    for (const SignaturePoint &p : stroke) points.append(QJsonObject{{QStringLiteral("x"), p.x}, {QStringLiteral("y"), p.y}});
    out.append(points);
  }
  return out;
}

// One bad point or stroke rejects the whole signature. Empty arrays pass, as no strokes or as a
// stroke without points.
std::optional<SignatureStrokes> strokesFromJson(const QJsonValue &value, QString *error) {
  if (!value.isArray()) {
    if (error) *error = QStringLiteral("strokes: expected an array");
    return std::nullopt;
  }
  SignatureStrokes out;
  for (const QJsonValue &strokeValue : value.toArray()) {
    if (!strokeValue.isArray()) {
      if (error) *error = QStringLiteral("strokes: expected an array of points");
      return std::nullopt;
    }
    SignatureStroke stroke;
    for (const QJsonValue &pointValue : strokeValue.toArray()) {
      // On failure the point's parser has been given the error pointer, so no message is added
      // here.
      auto p = SignaturePoint::fromJson(pointValue, error);
      if (!p) return std::nullopt;
      stroke.push_back(*p);
    }
    out.push_back(std::move(stroke));
  }
  return out;
}

std::optional<FriendContractRow> FriendContractRow::fromJson(const QJsonValue &value, QString *error) {
  Reader r = Reader::of(value);
  FriendContractRow row;
  row.id = r.string(contractKey("id"));
  row.proposerId = r.string(contractKey("proposer_id"));
  row.signerId = r.string(contractKey("signer_id"));
  row.proposerUsername = r.optString(contractKey("proposer_username"));
  // The period is kept as text, so a row whose day does not parse still decodes; only startDate or
  // endDate then comes back empty.
  row.periodStart = r.string(contractKey("period_start"));
  row.periodEnd = r.string(contractKey("period_end"));
  row.timeZone = r.optString(contractKey("time_zone"));
  row.message = r.optString(contractKey("message"));
  row.createdAt = r.optString(contractKey("created_at"));
  row.withdrawnAt = r.optString(contractKey("withdrawn_at"));
  row.declinedAt = r.optString(contractKey("declined_at"));
  return finishContractRecord(r, std::move(row), error);
}

std::optional<FriendContractLine> FriendContractLine::fromJson(const QJsonValue &value, QString *error) {
  Reader r = Reader::of(value);
  FriendContractLine line;
  line.id = r.string(contractKey("id"));
  line.contractId = r.string(contractKey("contract_id"));
  line.userId = r.string(contractKey("user_id"));
  line.habitId = r.optString(contractKey("habit_id"));
  line.habitName = r.string(contractKey("habit_name"));
  line.habitGoal = r.optString(contractKey("habit_goal"));
  line.verificationMethod = r.optString(contractKey("verification_method"));
  line.rateCents = r.integer(contractKey("rate_cents"));
  line.editDelaySeconds = r.optInteger(contractKey("edit_delay_seconds"));
  line.blockDelaySeconds = r.optInteger(contractKey("block_delay_seconds"));
  line.blockedItems = r.optStringList(contractKey("blocked_items"));
  return finishContractRecord(r, std::move(line), error);
}

std::optional<FriendContractSignature> FriendContractSignature::fromJson(const QJsonValue &value,
                                                                         QString *error) {
  Reader r = Reader::of(value);
  FriendContractSignature s;
  s.contractId = r.string(contractKey("contract_id"));
  s.userId = r.string(contractKey("user_id"));
  s.strokes = r.nested<SignatureStrokes>(contractKey("strokes"), strokesFromJson, false);
  s.signedAt = r.optString(contractKey("signed_at"));
  s.heldAt = r.optString(contractKey("held_at"));
  return finishContractRecord(r, std::move(s), error);
}

std::optional<FriendContractException> FriendContractException::fromJson(const QJsonValue &value,
                                                                         QString *error) {
  Reader r = Reader::of(value);
  FriendContractException e;
  e.id = r.string(contractKey("id"));
  e.contractId = r.string(contractKey("contract_id"));
  e.askerId = r.string(contractKey("asker_id"));
  e.answererId = r.string(contractKey("answerer_id"));
  e.askerUsername = r.optString(contractKey("asker_username"));
  e.day = r.string(contractKey("day"));
  e.reason = r.optString(contractKey("reason"));
  e.createdAt = r.optString(contractKey("created_at"));
  e.decidedAt = r.optString(contractKey("decided_at"));
  // This flag means something only once decidedAt is set: false without a decision is an open ask,
  // not a refusal.
  e.approved = r.boolean(contractKey("approved"));
  return finishContractRecord(r, std::move(e), error);
}

std::optional<std::vector<FriendContractRow>> decodeContractRows(const QByteArray &body) {
  return decodeBackendRows<FriendContractRow>(body, FriendContractRow::fromJson);
}
std::optional<std::vector<FriendContractLine>> decodeContractLines(const QByteArray &body) {
  return decodeBackendRows<FriendContractLine>(body, FriendContractLine::fromJson);
}
std::optional<std::vector<FriendContractSignature>> decodeContractSignatures(const QByteArray &body) {
  return decodeBackendRows<FriendContractSignature>(body, FriendContractSignature::fromJson);
}
std::optional<std::vector<FriendContractException>> decodeContractExceptions(const QByteArray &body) {
  return decodeBackendRows<FriendContractException>(body, FriendContractException::fromJson);
}

// ---- Days and state

std::optional<platform::Date> contractDay(const QString &text) {
  if (text.isEmpty()) return std::nullopt;
  // Only the first ten characters count, enough for a year-month-day text, so a time after the day
  // is ignored.
  return platform::Calendar::dateFromDayKey(text.left(10));
}

QString contractDayText(platform::Date day) { return platform::Calendar::dayKey(day); }

std::optional<platform::Date> FriendContract::startDate() const { return contractDay(row.periodStart); }
std::optional<platform::Date> FriendContract::endDate() const { return contractDay(row.periodEnd); }

// Counts both end days: 1 to 7 March is 6 days apart, plus 1, so 7. A day that does not read gives
// 0, which also makes worstCaseCents 0.
int FriendContract::dayCount() const {
  const auto start = startDate();
  const auto end = endDate();
  if (!start || !end) return 0;
  return std::max(0, platform::Calendar::daysBetween(*start, *end)) + 1;
}

// Start and end may be the same day. A reversed period gives no range, so callers get either two
// ordered days or nothing.
std::optional<std::pair<platform::Date, platform::Date>> FriendContract::dateRange() const {
  const auto start = startDate();
  const auto end = endDate();
  if (!start || !end || *start > *end) return std::nullopt;
  return std::pair{*start, *end};
}

// The two flags alone are not enough: if proposer and signer were the same id, a single held
// signature would set both. The count asks for two held signatures as well.
bool FriendContract::bothHeld() const {
  int held = 0;
  bool proposer = false, signer = false;
  for (const FriendContractSignature &s : signatures) {
    if (!s.held()) continue;
    ++held;
    proposer = proposer || s.userId == row.proposerId;
    signer = signer || s.userId == row.signerId;
  }
  return held >= 2 && proposer && signer;
}

// Returns a copy of the first match, so the result does not depend on the contract staying alive.
std::optional<FriendContractSignature> FriendContract::signature(const std::optional<QString> &userId) const {
  if (!userId) return std::nullopt;
  for (const FriendContractSignature &s : signatures)
    if (s.userId == *userId) return s;
  return std::nullopt;
}

// The order of the checks is the rule: withdrawn and declined win over held signatures, and only a
// contract not held by both sides depends on who is looking. Without a user id such a contract
// reads as yourTurn.
FriendContractState FriendContract::state(const std::optional<QString> &userId, platform::Date at) const {
  if (row.withdrawnAt) return FriendContractState::withdrawn;
  if (row.declinedAt) return FriendContractState::declined;
  if (bothHeld()) {
    const auto end = endDate();
    // Compares with the start of the day, so a contract ending today is live until midnight and
    // ended from tomorrow. The start day plays no part here.
    if (end && *end < platform::Calendar::startOfDay(at)) return FriendContractState::ended;
    return FriendContractState::live;
  }
  const auto mine = signature(userId);
  if (mine && mine->held()) return FriendContractState::waitingOnThem;
  return FriendContractState::yourTurn;
}

// The cost if this user misses every line on every day: lines of 500 and 250 cents over 7 days
// give 750 * 7 = 5250.
qint64 FriendContract::worstCaseCents(const std::optional<QString> &userId) const {
  if (!userId) return 0;
  qint64 sum = 0;
  for (const FriendContractLine &line : lines)
    if (line.userId == *userId) sum += line.rateCents;
  return sum * dayCount();
}

// Adds the lines of both people, unlike worstCaseCents, which takes one user's.
qint64 FriendContract::dailyCentsAllLines() const {
  qint64 sum = 0;
  for (const FriendContractLine &line : lines) sum += line.rateCents;
  return sum;
}

QString FriendContract::habitsText() const {
  QStringList names;
  for (const FriendContractLine &line : lines)
    if (const QString n = line.habitName.trimmed(); !n.isEmpty() && !names.contains(n)) names << n;
  // The backend gives lines in no set order: alphabetical keeps a card's name the same.
  names.sort(Qt::CaseInsensitive);
  // With no usable name, value(0) gives an empty string rather than reading past the end;
  // contractCardName relies on that.
  if (names.size() <= 1) return names.value(0);
  // The last name has to leave the list before the join, or it would appear twice: three names
  // become "Gym, Read and Walk".
  const QString last = names.takeLast();
  return names.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

// Returns the enumerator's own spelling; stateLabel has the wording for people. Neither switch has
// a default, so compilers can warn when a new state is not handled.
QString caseName(FriendContractState state) {
  switch (state) {
    case FriendContractState::withdrawn: return QStringLiteral("withdrawn");
    case FriendContractState::declined: return QStringLiteral("declined");
    case FriendContractState::yourTurn: return QStringLiteral("yourTurn");
    case FriendContractState::waitingOnThem: return QStringLiteral("waitingOnThem");
    case FriendContractState::live: return QStringLiteral("live");
    case FriendContractState::ended: return QStringLiteral("ended");
  }
  return {};
}

QString stateLabel(FriendContractState state, const QString &otherName) {
  switch (state) {
    case FriendContractState::withdrawn: return QStringLiteral("Withdrawn");
    case FriendContractState::declined: return QStringLiteral("Declined");
    case FriendContractState::yourTurn: return QStringLiteral("Waiting on you to sign");
    case FriendContractState::waitingOnThem: return QStringLiteral("Signed — waiting on ") + otherName;
    case FriendContractState::live: return QStringLiteral("Live");
    case FriendContractState::ended: return QStringLiteral("Finished");
  }
  return {};
}

// Each result holds a contract together with one of the user's lines, so a contract with two such
// lines appears twice.
std::vector<ContractLineInForce> liveContractLines(const std::vector<FriendContract> &contracts,
                                                   const std::optional<QString> &userId, platform::Date at) {
  std::vector<ContractLineInForce> out;
  if (!userId) return out;
  for (const FriendContract &c : contracts) {
    if (c.state(userId, at) != FriendContractState::live) continue;
    for (const FriendContractLine &line : c.lines)
      if (line.userId == *userId) out.push_back({c, line});
  }
  return out;
}

// Gives each live contract at most once, with its lines whole, the other person's included; the
// user's lines only decide whether it is listed.
std::vector<FriendContract> contractLinesInForce(const std::vector<FriendContract> &contracts,
                                                 const std::optional<QString> &userId, platform::Date at) {
  std::vector<FriendContract> out;
  if (!userId) return out;
  for (const FriendContract &c : contracts) {
    if (c.state(userId, at) != FriendContractState::live) continue;
    const bool hasLine = std::any_of(c.lines.begin(), c.lines.end(),
                                     [&userId](const FriendContractLine &l) { return l.userId == *userId; });
    if (hasLine) out.push_back(c);
  }
  return out;
}

int liveContractHabitCount(const std::vector<FriendContract> &contracts, const std::optional<QString> &userId,
                           platform::Date at) {
  // Keys are habit ids, or names for lines without an id, in lower case. A habit on two live
  // contracts therefore counts once.
  QSet<QString> keys;
  for (const ContractLineInForce &l : liveContractLines(contracts, userId, at))
    keys.insert(l.line.habitId.value_or(l.line.habitName).toLower());
  return int(keys.size());
}

// Nothing is merged here, as a missed day costs on each contract: one habit at 300 and 200 cents
// adds up to 500, while liveContractHabitCount says 1.
qint64 liveContractRateCentsTotal(const std::vector<FriendContract> &contracts,
                                  const std::optional<QString> &userId, platform::Date at) {
  qint64 sum = 0;
  for (const ContractLineInForce &l : liveContractLines(contracts, userId, at)) sum += l.line.rateCents;
  return sum;
}

int exceptionsLeftThisMonth(const std::vector<FriendContractException> &exceptions,
                            const std::optional<QString> &userId, platform::Date at) {
  if (!userId) return 0;
  const platform::DateComponents now = platform::Calendar::components(at);
  int used = 0;
  for (const FriendContractException &e : exceptions) {
    if (e.askerId != *userId) continue;
    // Open asks use up an exception just as approved ones do; only a refusal gives it back.
    if (e.decidedAt && !e.approved) continue;
    const auto day = contractDay(e.day);
    if (!day) continue;
    const platform::DateComponents c = platform::Calendar::components(*day);
    // The month is that of the day asked for, not the day of asking, so an ask made in March for a
    // day in April counts in April. The year is compared too, so the same month of another year
    // stays out.
    if (c.year == now.year && c.month == now.month) ++used;
  }
  // Held at zero, since the list may contain more asks than the monthly allowance.
  return std::max(0, kContractExceptionsPerMonth - used);
}

// ---- Terms

std::vector<QString> contractBlockedItems(const FilterBlockSet &blockSet) {
  // The order is fixed: the two named filters, then bundles, then domains, the last two sorted
  // within their group. The same settings thus give the same list however the block set stores
  // them.
  std::vector<QString> items;
  if (blockSet.adultFilterEnabled) items.push_back(QStringLiteral("Adult sites"));
  if (blockSet.vpnFilterEnabled) items.push_back(QStringLiteral("VPNs"));

  const FilterCatalog catalog = FilterCatalog::current();
  std::vector<QString> bundles;
  for (const QString &id : blockSet.enabledBundleIds) {
    const auto found = std::find_if(catalog.bundles.begin(), catalog.bundles.end(),
                                    [&id](const FilterBlockBundle &b) { return b.id == id; });
    // An enabled id missing from the catalog has no display name and is left out.
    if (found != catalog.bundles.end()) bundles.push_back(found->displayName);
  }
  std::stable_sort(bundles.begin(), bundles.end(), [](const QString &a, const QString &b) {
    return QString::localeAwareCompare(a.toCaseFolded(), b.toCaseFolded()) < 0;
  });
  items.insert(items.end(), bundles.begin(), bundles.end());

  std::vector<QString> domains;
  for (const QString &entry : blockSet.customDomains) {
    QString d = entry.trimmed().toLower();
    if (const qsizetype scheme = d.indexOf(QLatin1StringView("://")); scheme >= 0) d = d.mid(scheme + 3);
    if (const qsizetype slash = d.indexOf(u'/'); slash >= 0) d.truncate(slash);
    if (const auto ip = canonicalIPLiteral(d)) d = *ip;
    else if (d.startsWith(QLatin1StringView("www."))) d = d.mid(4);
    if (!d.isEmpty()) domains.push_back(d);
  }
  std::sort(domains.begin(), domains.end());
  items.insert(items.end(), domains.begin(), domains.end());

  // Removes repeats across the groups without regard to case. The first one stays, so a bundle
  // wins over a domain of the same name.
  std::vector<QString> unique;
  QSet<QString> seen;
  for (const QString &item : items)
    if (!seen.contains(item.toLower())) {
      seen.insert(item.toLower());
      unique.push_back(item);
    }
  return unique;
}

ContractHabitTerms ContractHabitTerms::current(const UserHabit &habit, const FilterBlockSet &blockSet) {
  ContractHabitTerms terms;
  // The qualifier is needed: inside this class the plain name would find the field, not the free
  // function.
  terms.editDelaySeconds = qint64(vantry::editDelaySeconds(habit));
  // Only these habits carry blocking terms; for others both fields keep their defaults.
  if (isTechUseHabitName(habit.templateName)) {
    // Holds the delay between one minute and one day: 30 seconds becomes 60, and 100000 becomes
    // 86400.
    terms.blockDelaySeconds = qint64(std::clamp(blockSet.lockDelaySeconds, 60.0, 86400.0));
    terms.blockedItems = contractBlockedItems(blockSet);
  }
  return terms;
}

// The block delay is accepted but not shown. Four items A to D end in "Blocks A, B +2"; with no
// items that part is left out.
QString ContractHabitTerms::summaryText(qint64 editDelaySeconds, std::optional<qint64>,
                                        const std::optional<std::vector<QString>> &blockedItems) {
  QString text = QStringLiteral("Delay ") + EditDelay::durationText(double(editDelaySeconds));
  if (blockedItems && !blockedItems->empty()) {
    const auto &items = *blockedItems;
    text += QStringLiteral(" · Blocks ") + items[0];
    if (items.size() > 1) text += QStringLiteral(", ") + items[1];
    if (items.size() > 2) text += QStringLiteral(" +%1").arg(items.size() - 2);
  }
  return text;
}

// ---- Texts

QString contractMoneyText(qint64 cents) {
  // Whole dollars drop the decimals: 500 cents is "$5", 550 is "$5.50".
  if (cents % 100 == 0) return QStringLiteral("$") + QString::number(cents / 100);
  return QString::asprintf("$%.2f", double(cents) / 100.0);
}

QString contractCardName(const QString &title, const FriendContract &contract, const QStringList &lines) {
  const QString habits = contract.habitsText();
  // Blank lines are skipped below so that the joined text has no doubled commas. A result may read
  // "Contract for Gym and Read, Live".
  QStringList parts{habits.isEmpty() ? title : title + QStringLiteral(" for ") + habits};
  for (const QString &l : lines)
    if (!l.isEmpty()) parts << l;
  return parts.join(QStringLiteral(", "));
}

QString contractRateSummaryText(qint64 centsPerDay, int days, qint64 worstCaseCents) {
  // For 500, 7 and 3500 this gives "$5/day · 7 days · $35 at worst". The worst case is taken as
  // passed, not worked out from the other two. The empty plural must still be passed for one day,
  // or its marker would stay in the text.
  return QStringLiteral("%1/day · %2 day%3 · %4 at worst")
      .arg(contractMoneyText(centsPerDay))
      .arg(days)
      .arg(days == 1 ? QString() : QStringLiteral("s"))
      .arg(contractMoneyText(worstCaseCents));
}

QString contractWindowText(std::optional<platform::Date> start, std::optional<platform::Date> end) {
  using platform::DateFormat::fromTemplate;
  if (!start || !end) return QString();
  const auto a = platform::Calendar::components(*start);
  const auto b = platform::Calendar::components(*end);
  const bool sameYear = a.year == b.year;
  // The month counts as shared only within one year, so March of two years is not folded together.
  const bool sameMonth = sameYear && a.month == b.month;
  const QString second = sameYear ? QStringLiteral("dMMMM") : QStringLiteral("dMMMMyyyy");
  // Names a shared month once, as in "3–9 March". Otherwise both ends are written out, with years
  // only when the years differ.
  if (sameMonth) return fromTemplate(*start, QStringLiteral("d")) + u'–' + fromTemplate(*end, second);
  return fromTemplate(*start, second) + QStringLiteral(" – ") + fromTemplate(*end, second);
}

QString contractWindowPhrase(std::optional<platform::Date> start, std::optional<platform::Date> end) {
  using platform::DateFormat::fromTemplate;
  // The phrase hangs on the end day: a start alone gives nothing, an end alone gives "through 9
  // March".
  if (!end) return QString();
  QString phrase = QStringLiteral("through ") + fromTemplate(*end, QStringLiteral("dMMMM"));
  if (start) phrase = QStringLiteral("from ") + fromTemplate(*start, QStringLiteral("dMMMM")) + u' ' + phrase;
  return phrase;
}

QString contractPromiseOpeningText(std::optional<platform::Date> start, std::optional<platform::Date> end) {
  const QString phrase = contractWindowPhrase(start, end);
  // An empty phrase gets its own sentence, which avoids a stray space before the colon.
  if (phrase.isEmpty()) return QStringLiteral("I will do these habits every day:");
  return QStringLiteral("I will do these habits every day ") + phrase + u':';
}

QString FriendContractException::dayText() const {
  const auto date = contractDay(day);
  // A day that does not parse is shown as received, without " off".
  if (!date) return day;
  return platform::DateFormat::fromTemplate(*date, QStringLiteral("EEEEdMMMM")) + QStringLiteral(" off");
}

QString FriendContractException::decisionText(bool approved, bool decidedByViewer, const QString &otherName) {
  if (decidedByViewer)
    return approved ? QStringLiteral("You gave the day off") : QStringLiteral("You said no to the day off");
  return otherName + (approved ? QStringLiteral(" gave the day off") : QStringLiteral(" said no to the day off"));
}

QString exceptionExplainerText(const QString &otherName) {
  // The number is filled into the literal before the name is joined on, so a name containing "%1"
  // stays as it is.
  return otherName +
         QStringLiteral(" decides. If they say yes, your habits on this contract don't count that day. You get %1"
                        " a month, and one they say no to doesn't use one up.")
             .arg(kContractExceptionsPerMonth);
}

QString exceptionsLeftText(int count) {
  // Only exactly one takes the singular; zero reads "0 exceptions left this month".
  if (count == 1) return QStringLiteral("1 exception left this month");
  return QStringLiteral("%1 exceptions left this month").arg(count);
}

QString underContractSummaryText(int habitCount, qint64 cents) {
  // With no habits the amount is ignored. Otherwise 2 habits and 800 cents give "2 habits · $8 a
  // missed day".
  if (habitCount < 1) return QStringLiteral("Nothing under contract");
  return QStringLiteral("%1 habit%2 · %3 a missed day")
      .arg(habitCount)
      .arg(habitCount == 1 ? QString() : QStringLiteral("s"))
      .arg(contractMoneyText(cents));
}

}  // namespace vantry
