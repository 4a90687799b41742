/*
 * Gathers edits that have not landed yet into one list, each with its waiver target, two texts and
 * a landing time. It reads the filter's own delay first, then the filter's list edits, then each
 * habit's edits and delay. An edit landing exactly at the given time counts as landed and is left
 * out. The final sort, not the gathering order, decides the order of the result.
 */
#include "FriendChatWaitingChange.h"

#include "Habits/EditDelay.h"
#include "Habits/UserHabit.h"

#include "filter-model/src/FilterBlockSet.h"
#include "filter-model/src/FilterCatalog.h"

#include "platform/core/Json.h"

#include <QSet>

#include <algorithm>

namespace vantry {
namespace {
// Before and after, joined by an arrow: a dash between two lengths reads as a range.
const QString kDash = QStringLiteral(" → ");
// A missing length is worded as zero seconds.
QString length(const std::optional<double> &seconds) { return EditDelay::durationText(seconds.value_or(0)); }
}  // namespace

std::vector<FriendChatWaitingChange> FriendChatWaitingChange::collect(const std::vector<UserHabit> &habits,
                                                                      const FilterBlockSet &blockSet,
                                                                      platform::Date now) {
  std::vector<FriendChatWaitingChange> out;

  const EditDelay filterDelay = filterEditDelay(blockSet);
  if (filterDelay.changeAt && *filterDelay.changeAt > now)
    out.push_back({DelayWaiverTarget::filterDelay(),
                   QStringLiteral("Shorten the edit delay to ") + length(filterDelay.pendingSeconds),
                   QStringLiteral("Edit delay ") + EditDelay::durationText(filterDelay.seconds) + kDash +
                       length(filterDelay.pendingSeconds),
                   *filterDelay.changeAt});

  // Domains with both a waiting unblock and a waiting allow are listed once, as the allow.
  QSet<QString> allows, unblocks;
  // This pass has to finish before the next one starts, because an edit may pair with one that
  // stands later in the list.
  for (const FilterPendingEdit &e : blockSet.pendingEdits) {
    if (e.kind == FilterPendingEdit::Kind::allowDomain) allows.insert(e.value);
    if (e.kind == FilterPendingEdit::Kind::unblockDomain) unblocks.insert(e.value);
  }
  const QSet<QString> both = allows & unblocks;
  std::optional<QSet<QString>> blocked;  // computed only when an allow needs it
  for (const FilterPendingEdit &e : blockSet.pendingEdits) {
    if (!(e.landsAt > now)) continue;
    const QString &d = e.value;
    const DelayWaiverTarget target = DelayWaiverTarget::filterEdit(e.id());
    switch (e.kind) {
      case FilterPendingEdit::Kind::allowDomain: {
        // A domain in both sets is taken as blocked without a lookup. For one that is not, the set
        // is filled here, so the dereference on the next line has a value to read.
        if (!blocked && !both.contains(d)) blocked = blockSet.blockedDomains();
        const bool isBlocked = both.contains(d) || blocked->contains(d);
        out.push_back({target, QStringLiteral("Allow ") + d,
                       d + u' ' + (isBlocked ? QStringLiteral("Blocked") : QStringLiteral("Not allowed")) + kDash +
                           QStringLiteral("Allowed"),
                       e.landsAt});
        break;
      }
      case FilterPendingEdit::Kind::unblockDomain:
        // The allow entry speaks for both edits, reading "Blocked → Allowed"; a second entry would
        // show the same domain twice.
        if (both.contains(d)) break;
        out.push_back({target, QStringLiteral("Unblock ") + d, d + QStringLiteral(" Blocked") + kDash + QStringLiteral("Not blocked"),
                       e.landsAt});
        break;
      case FilterPendingEdit::Kind::removeBundle: {
        const auto bundle = FilterCatalog::bundle(d);
        // A bundle id the catalog does not know is shown as it is.
        const QString name = bundle ? bundle->displayName : d;
        out.push_back({target, QStringLiteral("Unblock ") + name, name + QStringLiteral(" Blocked") + kDash + QStringLiteral("Removed"),
                       e.landsAt});
        break;
      }
    }
  }

  for (const UserHabit &h : habits) {
    // Without an id there is no key a waiver could name the habit by, so its edits are skipped
    // too.
    if (!h.id) continue;
    const QString habitId = platform::json::uuidText(*h.id);  // upper case, as waivers name habits
    const QString &name = h.templateName;
    for (const HabitPendingEdit &e : h.pendingEdits) {
      if (!(e.landsAt > now)) continue;
      const bool goal = e.field == HabitPendingEdit::Field::goal;
      out.push_back({DelayWaiverTarget::habitEdit(habitId, e.field),
                     QStringLiteral("Change ") + name + QStringLiteral("'s ") +
                         (goal ? QStringLiteral("goal") : QStringLiteral("verification")),
                     e.fromLabel + kDash + e.toLabel, e.landsAt});
    }
    // Works on a copy, so the habit itself keeps its stored values. Both lengths are raised to the
    // minimum before they are compared, which matters when both lie below it: they become equal,
    // and the change is no longer a shortening.
    EditDelay delay = h.editDelay.value_or(EditDelay{});
    delay.seconds = std::max(delay.seconds, kMinimumEditDelaySeconds);
    if (delay.pendingSeconds) {
      delay.pendingSeconds = std::max(*delay.pendingSeconds, kMinimumEditDelaySeconds);
      if (*delay.pendingSeconds >= delay.seconds) {
        delay.pendingSeconds.reset();
        // Clearing the landing time is what keeps the dropped change out of the list, since the
        // check below looks only at that.
        delay.changeAt.reset();
      }
    }
    if (delay.changeAt && *delay.changeAt > now)
      out.push_back({DelayWaiverTarget::habitDelay(habitId),
                     QStringLiteral("Shorten ") + name + QStringLiteral("'s edit delay to ") + length(delay.pendingSeconds),
                     QStringLiteral("Edit delay ") + EditDelay::durationText(delay.seconds) + kDash +
                         length(delay.pendingSeconds),
                     *delay.changeAt});
  }

  // The key settles equal landing times, so the list does not shift with the order of habits or
  // edits.
  std::sort(out.begin(), out.end(), [](const FriendChatWaitingChange &a, const FriendChatWaitingChange &b) {
    if (a.landsAt != b.landsAt) return a.landsAt < b.landsAt;
    return a.id() < b.id();
  });
  return out;
}

}  // namespace vantry
