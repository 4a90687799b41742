/*
 * Turns pokes, delay waivers, contracts and day-off asks into one time-ordered chat thread. An
 * entry pairs a kind with a copy of its row, and its id, date and side are looked up by switching
 * on that kind, so kind and payload must agree. The merge makes entries through the factories,
 * reads each one's date and id once, sorts on those, then drops the sort keys. The remaining
 * functions only build texts.
 */
#include "FriendChatEntry.h"

#include "platform/core/Calendar.h"
#include "platform/core/DateFormat.h"

#include <algorithm>

namespace vantry {
namespace {
// A present, non-empty text that reads as a backend time.
std::optional<platform::Date> stamp(const std::optional<QString> &text) { return pokeTimestamp(text); }
}  // namespace

// The prefix keeps an ask and its answer apart although both carry the same row: waiver 7 gives
// "waiver.7" and "waiver.answer.7".
QString FriendChatEntry::id() const {
  switch (kind) {
    case Kind::poke: return QStringLiteral("poke.") + poke().id;
    case Kind::waiver: return QStringLiteral("waiver.") + waiver().id;
    case Kind::waiverAnswer: return QStringLiteral("waiver.answer.") + waiver().id;
    case Kind::contract: return QStringLiteral("contract.") + contract().row.id;
    case Kind::exception: return QStringLiteral("exception.") + exception().id;
    case Kind::exceptionAnswer: return QStringLiteral("exception.answer.") + exception().id;
  }
  return {};
}

platform::Date FriendChatEntry::date() const {
  std::optional<platform::Date> d;
  switch (kind) {
    case Kind::poke: d = stamp(poke().createdAt); break;
    case Kind::waiver: d = stamp(waiver().createdAt); break;
    case Kind::waiverAnswer:
      d = stamp(waiver().decidedAt);
      // An answer whose decision time does not read takes the time of its ask.
      if (!d) d = stamp(waiver().createdAt);
      break;
    case Kind::contract: d = stamp(contract().row.createdAt); break;
    case Kind::exception: d = stamp(exception().createdAt); break;
    case Kind::exceptionAnswer:
      d = stamp(exception().decidedAt);
      if (!d) d = stamp(exception().createdAt);
      break;
  }
  // An entry with no readable time sorts to the start of the thread instead of being dropped.
  return d.value_or(platform::Date::distantPast());
}

// The reference points into this entry's payload, so it must not outlive the entry or a change of
// payload.
const QString &FriendChatEntry::sideUserId() const {
  switch (kind) {
    case Kind::poke: return poke().fromUserId;
    case Kind::waiver: return waiver().fromUserId;
    case Kind::waiverAnswer: return waiver().toUserId;
    case Kind::contract: return contract().row.proposerId;
    case Kind::exception: return exception().askerId;
    case Kind::exceptionAnswer: return exception().answererId;
  }
  return poke().fromUserId;
}

std::vector<FriendChatEntry> FriendChatEntry::timeline(const std::vector<Poke> &pokes,
                                                       const std::vector<DelayWaiver> &waivers,
                                                       const std::vector<FriendContract> &contracts,
                                                       const std::vector<FriendContractException> &exceptions) {
  struct Dated {
    platform::Date date;
    QString id;
    FriendChatEntry entry;
  };
  std::vector<Dated> all;
  // An upper bound, since a waiver or exception gives at most two entries: 2 pokes, 3 waivers and
  // 1 contract reserve 2 + 6 + 1 = 9.
  all.reserve(pokes.size() + 2 * waivers.size() + contracts.size() + 2 * exceptions.size());
  const auto add = [&all](FriendChatEntry e) {
    // Date and id have to be read before the entry is moved into the list.
    const platform::Date d = e.date();
    QString id = e.id();
    all.push_back({d, std::move(id), std::move(e)});
  };
  for (const Poke &p : pokes) add(ofPoke(p));
  for (const DelayWaiver &w : waivers) add(ofWaiver(w, false));
  for (const DelayWaiver &w : waivers)
    if (w.decidedAt) add(ofWaiver(w, true));
  for (const FriendContract &c : contracts) add(ofContract(c));
  for (const FriendContractException &e : exceptions) add(ofException(e, false));
  for (const FriendContractException &e : exceptions)
    if (e.decidedAt) add(ofException(e, true));
  // Sorting on the stored dates saves parsing timestamps in each comparison. The id breaks ties,
  // so equal times do not fall back on input order.
  std::sort(all.begin(), all.end(), [](const Dated &a, const Dated &b) {
    if (a.date != b.date) return a.date < b.date;
    return a.id < b.id;
  });
  std::vector<FriendChatEntry> out;
  out.reserve(all.size());
  for (Dated &d : all) out.push_back(std::move(d.entry));
  return out;
}

QString FriendChatEntry::dayLabel(platform::Date date, platform::Date now) {
  using platform::Calendar::isSameDay;
  if (isSameDay(date, now)) return QStringLiteral("Today");
  // Compares calendar days, not 24 hours: at 00:10, a poke from 23:50 is already "Yesterday".
  if (isSameDay(date, platform::Calendar::addingDays(now, -1))) return QStringLiteral("Yesterday");
  const bool sameYear = platform::Calendar::components(date).year == platform::Calendar::components(now).year;
  return platform::DateFormat::fromTemplate(date, sameYear ? QStringLiteral("dMMMM") : QStringLiteral("dMMMMyyyy"));
}

QString FriendChatEntry::waiverAnswerLine(bool approved, bool answeredByMe, const QString &friendName) {
  const QString who = answeredByMe ? QStringLiteral("You") : friendName;
  return who + (approved ? QStringLiteral(" let it through") : QStringLiteral(" said not now"));
}

}  // namespace vantry
