/*
 * Holds the answers of a contract being written and keeps its dates within their limits.
 * Candidates are rebuilt from the habits, and picks refer to them by id. The picks, rate, dates
 * and recipient together form a key that decides whether a proposal keeps its id. Changes to the
 * dates go through clamping in which the start is settled before the end.
 */
#include "Social/ContractDraft.h"

#include "Habits/HabitController.h"
#include "Habits/UserHabit.h"
#include "Social/FriendContractService.h"

#include "filter-model/src/FilterAppGroupStore.h"
#include "filter-model/src/FilterBlockSet.h"

#include "platform/core/Calendar.h"

#include <QDate>

#include <algorithm>

namespace vantry {
namespace {

using platform::Date;
namespace Calendar = platform::Calendar;

// std::clamp is undefined when the upper bound is below the lower, so a reversed window collapses
// to its start.
Date clampIntoWindow(Date d, const ContractWindow &range) { return std::clamp(d, range.start, std::max(range.start, range.end)); }
int contractWholeDays(Date from, Date to) { return std::max(0, Calendar::daysBetween(from, to)); }
int contractDaysInMonth(Date d) {
  const auto c = Calendar::components(d);
  return QDate(c.year, c.month, 1).daysInMonth();
}

}  // namespace

ContractWindow defaultContractWindow(Date now) {
  const Date today = Calendar::startOfDay(now);
  const auto c = Calendar::components(today);
  const auto first = Calendar::date(c.year, c.month, 1);
  const int monthDays = contractDaysInMonth(today);
  if (!first || monthDays <= 0) return {today, today};
  const Date last = Calendar::addingDays(*first, monthDays - 1);
  // Both ends count. On the 27th of a 31-day month five days remain and the window ends with the
  // month; on the 28th only four do, so it runs into the next month.
  if (contractWholeDays(today, last) + 1 >= 5) return {today, last};
  const Date next = Calendar::addingDays(last, 1);
  const Date lastNext = Calendar::addingDays(next, contractDaysInMonth(next) - 1);
  const Date plus30 = Calendar::addingDays(today, 30);
  // From 31 January, 30 days on falls in March, so the window ends on the last day of February
  // instead.
  return {today, std::min(plus30, lastNext)};
}

// The flag is read from r before the body moves it into the published field.
ContractDraft::ContractDraft(std::optional<PokeRecipient> r) : recipientWasKnown(r.has_value()) {
  const ContractWindow w = defaultContractWindow(Date::now());
  start = w.start;
  end = w.end;
  recipient = std::move(r);
}

void ContractDraft::loadCandidates() {
  platform::UserDefaults *suite = openFilterAppGroupSuite();
  const FilterBlockSet blockSet = loadFilterBlockSet(suite);
  std::vector<ContractHabitCandidate> list;
  for (const UserHabit &h : HabitController::shared().habits()) {
    ContractHabitCandidate c;
    if (h.id) c.habitId = h.id->toString(QUuid::WithoutBraces).toUpper();
    c.name = h.templateName;
    c.goal = h.goalText();
    c.method = h.verificationMethod.name;
    c.kind = HabitObjectKinds::make(h.templateName, h.bedWakeWindow().has_value(), h.stepGoal.has_value());
    c.colorHex = h.color;
    c.terms = ContractHabitTerms::current(h, blockSet);
    list.push_back(std::move(c));
  }
  candidates = std::move(list);
}

std::vector<ContractHabitCandidate> ContractDraft::pickedCandidates() const {
  std::vector<ContractHabitCandidate> out;
  const auto &ids = picked();
  // Goes through the candidates, so the result has their order, and a picked id that no longer has
  // a candidate is skipped.
  for (const ContractHabitCandidate &c : candidates())
    if (ids.count(c.id())) out.push_back(c);
  return out;
}

QString ContractDraft::termsKey() const {
  QStringList ids;
  for (const ContractHabitCandidate &c : pickedCandidates()) ids << c.id();
  // Sorted so that the same picks give the same key however the candidates are ordered.
  std::sort(ids.begin(), ids.end());
  const auto &r = recipient();
  return QStringList{ids.join(u','), QString::number(rateCents()), contractDayText(start()), contractDayText(end()),
                     r ? r->userId : QString()}
      .join(u'|');
}

// Counts both ends: a window that starts and ends on the same day is 1 day long.
int ContractDraft::dayCount() const { return contractWholeDays(start(), end()) + 1; }

ContractWindow ContractDraft::startRange() const {
  const Date today = Calendar::startOfDay(Date::now());
  return {today, std::max(today, Calendar::addingDays(today, 90))};
}

ContractWindow ContractDraft::endRange() const {
  const Date first = Calendar::startOfDay(start());
  // 30 days after the first makes at most 31 days with both ends counted.
  return {first, std::max(first, Calendar::addingDays(first, 30))};
}

void ContractDraft::moveStart(Date chosen) {
  const Date newStart = clampIntoWindow(Calendar::startOfDay(chosen), startRange());
  if (newStart == start()) return;
  // Taken before the start changes, so the window moves as a whole: 3 to 10 moved to 5 becomes 5
  // to 12.
  const int length = contractWholeDays(start(), end());
  start = newStart;
  end = Calendar::addingDays(newStart, length);
  normalizeWindow();
}

void ContractDraft::normalizeWindow() {
  // The start comes first because endRange() is measured from it. Each date is written only when
  // it differs, so a window already in range is not set again.
  const Date s = clampIntoWindow(Calendar::startOfDay(start()), startRange());
  if (s != start()) start = s;
  const Date e = clampIntoWindow(Calendar::startOfDay(end()), endRange());
  if (e != end()) end = e;
}

QString ContractDraft::proposalIdForCurrentTerms() {
  const QString key = termsKey();
  // Only the latest key is remembered, so changing the terms and asking for an id, then changing
  // them back and asking again, gives a new id both times. The id and its key must be replaced
  // together.
  if (proposalId.isEmpty() || proposalIdTerms != key) {
    proposalId = FriendContractService::newProposalId();
    proposalIdTerms = key;
  }
  return proposalId;
}

}  // namespace vantry
