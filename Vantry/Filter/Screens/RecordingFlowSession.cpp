/*
 * Turns the names captured while recording into rows for an Allowed and a Blocked column, and runs
 * the session that collects them. A block set is folded into one table of flag bits, and a cache
 * beside it remembers the answer per name, so preparing rows again after a poll or a move stays
 * cheap. Row preparation merges captures by name, sorts them and lays the user's moves over the
 * default column. The session polls the shared controller about once a second until it is
 * cancelled or recording ends, and saving hands the changed rows to a callback. Its coroutines
 * check a liveness token after an await before they touch members again.
 */
#include "RecordingFlowView.h"

#include "BlockedDomainWatcher.h"
#include "Filter/NetworkFilterController.h"

#include "filter-model/src/FilterBuiltInTables.h"
#include "filter-model/src/FilterDomainRules.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace vantry {

using Dest = RecordingFlowView::Dest;
using PreparedRow = RecordingFlowView::PreparedRow;
using DomainStatus = FilterBlockSet::DomainStatus;

namespace {
// A free coroutine that uses only the shared controller, so it can run on after the session that
// detached it is gone. The captures that the stop returns are dropped.
QCoro::Task<> stopUnsavedRecording() { (void)co_await NetworkFilterController::shared().stopRecording(); }
}  // namespace

// The same key the blocked-site alerts match with.
QString RecordingFlowView::normalizedName(const QString &domain) { return BlockedDomainWatcher::normalizeHost(domain); }

// Folds the block set into one hash from name to flag bits, so a status needs a few lookups and no
// scan of the lists. With ads.example.com on the blocked side, that name gets blockedEntry, while
// example.com and com get blockedParent.
RecordingFlowView::Lists RecordingFlowView::Lists::of(const FilterBlockSet &blockSet) {
  Lists lists;
  const auto [allowed, blocked] = blockSet.allowedAndBlockedSets();
  // Flags are OR-ed in, because one name can be an entry on one list and a parent of an entry on
  // the other. The inner loop cuts one leading label at each dot.
  const auto mark = [&lists](const FilterNameSet &set, quint8 entry, quint8 parent) {
    for (const QString &name : set) {
      lists.names[name] |= entry;
      for (qsizetype dot = name.indexOf(QLatin1Char('.')); dot >= 0; dot = name.indexOf(QLatin1Char('.'), dot + 1))
        lists.names[name.mid(dot + 1)] |= parent;
    }
  };
  mark(allowed, allowedEntry, allowedParent);
  mark(blocked, blockedEntry, blockedParent);
  // Only the name itself is flagged here, not its parents: a parent does not become allowed
  // because a built-in name lies below it. Subdomains are still covered, since the status lookup
  // walks upwards.
  for (const QString &name : FilterBuiltInTables::alwaysAllowedDomainSet()) lists.names[name] |= alwaysAllowed;
  // Keyed by the edit's value as stored, so a row finds its edit only when its row key is spelt
  // the same. If two edits share a value, the later one in the list wins.
  for (const FilterPendingEdit &e : blockSet.pendingEdits)
    if (e.kind == FilterPendingEdit::Kind::allowDomain) lists.pendingAllow[e.value] = e.landsAt;
  return lists;
}

// For names in any spelling. Callers that already hold the lists' form use statusOfNormalized
// directly and skip the normalizing.
FilterBlockSet::DomainStatus RecordingFlowView::Lists::status(const QString &name) const {
  return statusOfNormalized(normalizeFilterDomain(name));
}

// Combines the name's own flags with those of its parents. With only example.com blocked,
// a.example.com finds blockedEntry on its parent and reads blocked, and com carries blockedParent
// and reads blocked too. An empty name is on no list.
FilterBlockSet::DomainStatus RecordingFlowView::Lists::statusOfNormalized(const QString &n) const {
  if (n.isEmpty()) return DomainStatus::none;
  const quint8 own = names.value(n, 0);
  // An address has no parent names; a name's parents are views into it (no copy per lookup).
  const bool address = isIPLiteral(n);
  quint8 above = 0;
  if (!address)
    for (qsizetype dot = n.indexOf(QLatin1Char('.')); dot >= 0; dot = n.indexOf(QLatin1Char('.'), dot + 1))
      if (dot + 1 < n.size()) above |= names.value(QString::fromRawData(n.constData() + dot + 1, n.size() - dot - 1), 0);
  const quint8 under = own | above;  // the name or a parent of it is an entry
  // Parent flags count only on the name itself, never from above: a sibling such as b.example.com
  // must not pick up the blockedParent that a.example.com left on example.com.
  const quint8 holds = address ? 0 : own;  // the name lies above an entry
  // The order of these tests is the precedence: built-in allowed names first, then Allowed, then
  // Blocked. With example.com blocked and a.example.com allowed, both read allowed, the first by
  // its allowedParent flag and the second by its allowedEntry flag.
  if (under & alwaysAllowed) return DomainStatus::allowed;
  if ((under & allowedEntry) || (holds & allowedParent)) return DomainStatus::allowed;
  if ((under & blockedEntry) || (holds & blockedParent)) return DomainStatus::blocked;
  return DomainStatus::none;
}

// Remembers what was worked out per name between calls of prepareRows. Names are only appended, so
// an index into `names` stays valid for the memo's life. Status and pending time are computed once
// per name, so a memo must not outlive a change to the lists it was filled from.
struct RecordingFlowView::Lists::Memo {
  struct Name {
    QString key;       // the row key
    QString listName;  // the key in the lists' form, which the status and the verdict judge
    DomainStatus status = DomainStatus::none;
    std::optional<platform::Date> pendingAllowAt;
    std::optional<FilterDomainVerdict::Outcome> live;
    quint32 liveRound = 0;  // `live` holds for the tunnel's lists of this round
  };
  // Spares normalizing the same spelling on every call. Several spellings may lead to one index,
  // while `byKey` has one index per row key.
  QHash<QString, quint32> byCaptured;  // a captured spelling → its name
  QHash<QString, quint32> byKey;       // a row key → its name
  std::vector<Name> names;
  // The tunnel's lists of the current round, held: while held, no other set can
  // be given their data, so the same data means the same lists.
  std::optional<FilterNameSet> liveBlocked;
  FilterNameSet liveAllowed;
  // Zero means that no lists have been taken yet. Names start at zero as well, so useLive must run
  // before liveOf, or the two would match and nothing would be judged.
  quint32 liveRound = 0;

  // Looks up the raw spelling first, then the normalized key, and computes a status only for a key
  // not met before. The index it returns is the same for all spellings of one key.
  quint32 nameOf(const QString &captured, const Lists &lists) {
    if (const auto it = byCaptured.constFind(captured); it != byCaptured.constEnd()) return *it;
    QString key = normalizedName(captured);
    quint32 n;
    if (const auto it = byKey.constFind(key); it != byKey.constEnd()) {
      n = *it;
    } else {
      // Taken before the append, so it is the index of the new element.
      n = quint32(names.size());
      Name &name = names.emplace_back();
      name.listName = normalizeFilterDomain(key);
      name.status = lists.statusOfNormalized(name.listName);
      if (const auto p = lists.pendingAllow.find(key); p != lists.pendingAllow.end()) name.pendingAllowAt = p->second;
      byKey.insert(key, n);
      // Moved last, because the pending lookup and the insert above still read the key.
      name.key = std::move(key);
    }
    byCaptured.insert(captured, n);
    return n;
  }

  // A new round when either list is not the data the verdicts were judged against.
  void useLive(const std::optional<FilterNameSet> &blocked, const FilterNameSet &allowed) {
    // Iterators of one set's data compare equal; empty sets' begins do too (nothing to judge by).
    const auto sameData = [](const FilterNameSet &a, const FilterNameSet &b) { return a.cbegin() == b.cbegin(); };
    // A missing blocked list short-circuits the comparison, so neither optional is dereferenced
    // while empty. The round check forces the first call to take the lists whatever they hold.
    const bool same = liveRound > 0 && blocked.has_value() == liveBlocked.has_value() &&
                      (!blocked || (sameData(*blocked, *liveBlocked) && sameData(allowed, liveAllowed)));
    if (same) return;
    liveBlocked = blocked;
    liveAllowed = allowed;
    // Raising the round makes all stored verdicts stale at once without touching them; liveOf
    // judges a name again when it is next asked for.
    ++liveRound;
  }

  // Needs `liveBlocked` to hold a value, which prepareRows ensures by calling useLive first. An
  // evaluation without a verdict leaves the result empty, and that too is remembered for the
  // round.
  const std::optional<FilterDomainVerdict::Outcome> &liveOf(Name &name) {
    if (name.liveRound != liveRound) {
      name.live.reset();
      if (const auto verdict = FilterDomainVerdict::evaluateNormalized(name.listName, *liveBlocked, liveAllowed))
        name.live = verdict->outcome;
      name.liveRound = liveRound;
    }
    return name.live;
  }
};

// Merges the captures to one row per name, sorts them, then fills in status, column and tunnel
// verdict. Counts are not added up: two spellings of one name with counts 3 and 5 give one row
// with the capture that has 5.
RecordingFlowView::Prepared RecordingFlowView::prepareRows(const std::vector<CapturedDomain> &captures, const Lists &lists,
                                                           const std::map<QString, Dest> &destOf,
                                                           const std::optional<FilterNameSet> &liveBlocked,
                                                           const FilterNameSet &liveAllowed) {
  if (!lists.memo) lists.memo = std::make_shared<Lists::Memo>();
  Lists::Memo &memo = *lists.memo;
  if (liveBlocked) memo.useLive(liveBlocked, liveAllowed);

  // One entry per name, in first-met order; a later capture with a higher count represents it.
  struct Entry {
    quint32 name;
    const CapturedDomain *capture;
  };
  std::vector<Entry> unique;
  // With the plus one, the zeros from resize can stand for "not met": the first unique name stores
  // 1 and is read back as unique[0].
  std::vector<quint32> position;  // per memo name: its place in `unique` plus one; 0 for a name not met yet
  unique.reserve(captures.size());
  position.resize(memo.names.size() + captures.size() / 4);
  for (const CapturedDomain &c : captures) {
    const quint32 n = memo.nameOf(c.domain, lists);
    // The starting size is only a guess. An index is always below names.size(), so doubling that
    // is enough, and it must happen before the reference to the slot is taken.
    if (n >= position.size()) position.resize(memo.names.size() * 2);
    quint32 &slot = position[n];
    if (slot == 0) {
      unique.push_back({n, &c});
      slot = quint32(unique.size());
    } else if (c.count > unique[slot - 1].capture->count) {
      unique[slot - 1].capture = &c;
    }
  }
  // Newest first, equal times in first-met order.
  struct Order {
    platform::Date at;
    quint32 entry;
  };
  std::vector<Order> order;
  order.reserve(unique.size());
  for (quint32 i = 0; i < unique.size(); ++i) order.push_back({unique[i].capture->firstSeen, i});
  // std::sort is not stable, so the entry index breaks ties; otherwise rows with equal times could
  // swap places between two calls.
  std::sort(order.begin(), order.end(), [](const Order &a, const Order &b) {
    if (b.at < a.at) return true;
    if (a.at < b.at) return false;
    return a.entry < b.entry;
  });
  // Moves by name: one lookup per move, not one per row.
  std::vector<std::optional<Dest>> moved;
  // Sized only after all captures have an index, so every index in `unique` is in range. A move
  // whose key the memo does not know is skipped here but stays in the caller's map.
  if (!destOf.empty()) {
    moved.resize(memo.names.size());
    for (const auto &[key, dest] : destOf)
      if (const auto it = memo.byKey.constFind(key); it != memo.byKey.constEnd()) moved[*it] = dest;
  }

  Prepared out;
  out.rows.reserve(unique.size());
  for (const Order &o : order) {
    const auto [n, capture] = unique[o.entry];
    Lists::Memo::Name &name = memo.names[n];
    PreparedRow &row = out.rows.emplace_back();
    row.captured = *capture;
    row.status = name.status;
    row.isPinned = capture->kind == CapturedDomain::Kind::permaBlocked;
    if (!row.isPinned) row.pendingAllowAt = name.pendingAllowAt;
    // A row goes to Blocked unless it is allowed already or has an allow edit waiting. A new name
    // therefore starts in Blocked, and a blocked name with a pending allow starts in Allowed.
    const Dest defaultDest = row.status != DomainStatus::allowed && !row.pendingAllowAt ? Dest::block : Dest::allow;
    if (row.isPinned) {
      row.dest = Dest::block;
    } else {
      const std::optional<Dest> m = moved.empty() ? std::nullopt : moved[n];
      row.dest = m.value_or(defaultDest);
      // A name on neither list counts as changed even when nobody moved it, because saving has to
      // put it on a list. A listed name moved away and back again is unchanged.
      row.isChanged = row.status == DomainStatus::none || row.dest != defaultDest;
    }
    if (liveBlocked) row.live = memo.liveOf(name);
    row.normalized = name.key;
    out.changedCount += row.isChanged ? 1 : 0;
  }
  return out;
}

// Compares the tunnel only with settled rows; a moved, new or waiting row is expected to differ
// from what is enforced. A Blocked row disagrees when the tunnel allows or does not filter it, an
// Allowed row only when the tunnel blocks it.
bool RecordingFlowView::liveDisagrees(const PreparedRow &row) {
  if (!row.live || row.pendingAllowAt || row.isChanged || row.isPinned) return false;
  const bool liveBlocks = *row.live == FilterDomainVerdict::Outcome::blocked;
  return row.dest == Dest::block ? !liveBlocks : liveBlocks;
}

// The stable sort keeps the incoming order, newest first, among rows with equal counts.
std::vector<PreparedRow> RecordingFlowView::sortRowsByCount(std::vector<PreparedRow> rows) {
  std::stable_sort(rows.begin(), rows.end(),
                   [](const PreparedRow &a, const PreparedRow &b) { return a.captured.count > b.captured.count; });
  return rows;
}

std::vector<PreparedRow> RecordingFlowView::rowsInColumn(Dest dest, const std::vector<PreparedRow> &rows) {
  std::vector<PreparedRow> out;
  for (const PreparedRow &r : rows)
    if (r.dest == dest) out.push_back(r);
  return out;
}

// Minutes are not folded into hours: 3725 seconds gives 62:05. Negative, infinite and NaN input
// gives 00:00, and is sorted out before the cast, which would be undefined for values that are not
// finite.
QString RecordingFlowView::elapsedText(double seconds) {
  const qint64 s = seconds > 0 && std::isfinite(seconds) ? qint64(seconds) : 0;
  return QStringLiteral("%1:%2").arg(s / 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
}

// The first matching case wins, so a pinned row never shows a move and a waiting edit hides one.
// The tunnel's answer follows after a tab.
QString RecordingFlowView::rowStateText(const PreparedRow &row, platform::Date now) {
  const QString arrow = QStringLiteral(" \u2192 ");
  QString state;
  if (row.isPinned) {
    state = QStringLiteral("always blocked");
  } else if (row.pendingAllowAt) {
    const double left = row.pendingAllowAt->timeIntervalSince(now);
    // Rounds down, so 119 seconds left reads 1 min, and a landing time already past reads 0.
    const qint64 minutes = left > 0 ? qint64(left / 60) : 0;
    state = QStringLiteral("blocked%1allowed, lands in %2 min (waiting out the edit delay)").arg(arrow).arg(minutes);
  } else if (row.status == DomainStatus::none) {
    state = row.captured.kind == CapturedDomain::Kind::unparsed ? QStringLiteral("address") : QStringLiteral("new");
    if (row.dest == Dest::allow) state += arrow + QStringLiteral("allowed");
  } else if (row.isChanged) {
    state = row.status == DomainStatus::allowed ? QStringLiteral("allowed") + arrow + QStringLiteral("blocked")
                                                : QStringLiteral("blocked") + arrow + QStringLiteral("allowed");
  } else {
    state = row.status == DomainStatus::allowed ? QStringLiteral("on Allowed") : QStringLiteral("on Blocked");
  }
  if (!row.live) return state + QStringLiteral("\ttunnel: no answer");
  switch (*row.live) {
    case FilterDomainVerdict::Outcome::blocked: return state + QStringLiteral("\ttunnel: blocked");
    case FilterDomainVerdict::Outcome::allowed: return state + QStringLiteral("\ttunnel: allowed (an Allowed entry wins)");
    case FilterDomainVerdict::Outcome::unfiltered: break;
  }
  return state + QStringLiteral("\ttunnel: NOT filtered");
}

// ---- The session.

RecordingFlowView::Session::Session(
    FilterBlockSet currentBlockSet, std::function<void(std::vector<CapturedDomain>, std::vector<CapturedDomain>)> onFinish,
    std::function<void()> onCancel, QString copyHint)
    : currentBlockSet(std::move(currentBlockSet)),
      onFinish(std::move(onFinish)),
      onCancel(std::move(onCancel)),
      copyHint(std::move(copyHint)),
      lists_(Lists::of(this->currentBlockSet)) {}

RecordingFlowView::Session::~Session() = default;

// Uses `lists_`, which the constructor built once from the block set; edits made to the lists
// elsewhere during the session do not show in the rows.
RecordingFlowView::Prepared RecordingFlowView::Session::prepareRows(const std::vector<CapturedDomain> &captures) const {
  return RecordingFlowView::prepareRows(captures, lists_, destOf.get(), liveBlocked.get(), liveAllowed.get());
}

// Reads the controller's captures at the moment of the call, so an action covers sites that
// arrived after the last render.
RecordingFlowView::Prepared RecordingFlowView::Session::currentRows() const {
  return prepareRows(NetworkFilterController::shared().liveCaptured.get());
}

// Records a move for each row present now, even where it equals the default. Sites captured later
// still start in their default column.
void RecordingFlowView::Session::moveAll(Dest dest) {
  const Prepared prepared = currentRows();
  destOf.mutate([&](std::map<QString, Dest> &map) {
    for (const PreparedRow &r : prepared.rows)
      if (!r.isPinned) map[r.normalized] = dest;
  });
}

// Writes the opposite of the column the given row was in, not of the current one, so a repeated
// call with the same row has no further effect.
void RecordingFlowView::Session::moveRow(const PreparedRow &row) {
  if (row.isPinned) return;
  destOf.mutate([&](std::map<QString, Dest> &map) {
    map[row.normalized] = row.dest == Dest::allow ? Dest::block : Dest::allow;
  });
}

// Polls, refreshes the tunnel's lists on ticks 0, 3, 6 and so on, then sleeps a second. It ends on
// cancellation, when the controller stops recording, or when the session is gone.
QCoro::Task<> RecordingFlowView::Session::runSession(platform::CancellationToken token) {
  auto &controller = NetworkFilterController::shared();
  // Copied into the coroutine's own frame, so it can still be asked after the session was
  // destroyed, when `this` must not be used.
  const std::weak_ptr<bool> alive = alive_;
  startDate = platform::Date::now();
  co_await controller.startRecording();
  if (alive.expired()) co_return;
  int tick = 0;
  while (!token.isCancelled() && controller.isRecording.get()) {
    co_await controller.pollCaptured();
    if (alive.expired() || token.isCancelled()) co_return;
    if (tick % 3 == 0) {
      co_await refreshLiveLists();
      if (alive.expired()) co_return;
    }
    ++tick;
    co_await platform::sleepOnClock(1, token);
    if (alive.expired()) co_return;
  }
}

QCoro::Task<> RecordingFlowView::Session::refreshLiveLists() {
  auto &controller = NetworkFilterController::shared();
  if (controller.runState.get() != FilterRunState::on) {
    // Dropping the list makes rows say that the tunnel gave no answer instead of showing an
    // outdated verdict.
    liveBlocked = std::nullopt;
    co_return;
  }
  const std::weak_ptr<bool> alive = alive_;
  FilterProviderMessage message;
  message.command = FilterProviderCommand::getEnforcedState;
  const auto reply = co_await controller.sendProviderMessage(message);
  if (alive.expired()) co_return;
  // Both lists must be present, as a verdict needs the two together. On failure the old allowed
  // list may stay, because it is read only while `liveBlocked` has a value.
  if (reply && reply->enforcedBlockedDomains && reply->enforcedAllowedDomains) {
    liveBlocked = FilterNameSet(reply->enforcedBlockedDomains->begin(), reply->enforcedBlockedDomains->end());
    liveAllowed = FilterNameSet(reply->enforcedAllowedDomains->begin(), reply->enforcedAllowedDomains->end());
  } else {
    liveBlocked = std::nullopt;
  }
}

QCoro::Task<> RecordingFlowView::Session::saveSession() {
  busy = true;
  // Set before the first await, so that a page disappearing during the stop does not run the
  // cancel path in leaveSession.
  didFinish = true;
  auto &controller = NetworkFilterController::shared();
  // What the page showed before the stop: a stop without a reply empties the
  // controller's list, and the user's moves must not go with it.
  const std::vector<CapturedDomain> shown = controller.liveCaptured.get();
  const std::weak_ptr<bool> alive = alive_;
  std::vector<CapturedDomain> captures = co_await controller.stopRecording();
  if (alive.expired()) co_return;
  const std::vector<CapturedDomain> &after = controller.liveCaptured.get();
  // The stop's result, the list after it and the list shown before it overlap. prepareRows folds
  // them to one row per name, keeping the highest count.
  captures.insert(captures.end(), after.begin(), after.end());
  captures.insert(captures.end(), shown.begin(), shown.end());
  std::vector<CapturedDomain> allow, block;
  for (const PreparedRow &r : prepareRows(captures).rows) {
    // Rows already on the right list are left out. New names nobody moved are included and go to
    // the block side.
    if (!r.isChanged) continue;
    (r.dest == Dest::allow ? allow : block).push_back(r.captured);
  }
  if (onFinish) onFinish(std::move(allow), std::move(block));
}

// Does nothing once a save has begun. Otherwise the stop is detached, and onCancel runs without
// waiting for it.
void RecordingFlowView::Session::leaveSession() {
  if (didFinish.get()) return;
  auto &controller = NetworkFilterController::shared();
  if (controller.isRecording.get()) platform::detach(stopUnsavedRecording());
  if (onCancel) onCancel();
}

// Plain text for the diagnostics report: a title, then both columns by falling count with domain,
// count and state split by tabs. One `now` serves all rows, so elapsed time and minutes left
// agree.
QStringList RecordingFlowView::Session::recordedSitesLines() const {
  auto &controller = NetworkFilterController::shared();
  const platform::Date now = platform::Date::now();
  const Prepared prepared = currentRows();
  QStringList lines{QStringLiteral("RECORDED SITES \u2014 ") + elapsedText(now.timeIntervalSince(startDate.get())) +
                    QStringLiteral(" into this session")};
  for (const Dest dest : {Dest::allow, Dest::block}) {
    const std::vector<PreparedRow> rows = sortRowsByCount(rowsInColumn(dest, prepared.rows));
    lines << QString();
    lines << QStringLiteral("%1 (%2)").arg(dest == Dest::allow ? QStringLiteral("ALLOWED") : QStringLiteral("BLOCKED")).arg(rows.size());
    for (const PreparedRow &r : rows)
      lines << r.captured.domain + QLatin1Char('\t') + QString::number(r.captured.count) + QLatin1Char('\t') +
                   rowStateText(r, now);
    if (rows.empty()) lines << QStringLiteral("(none)");
  }
  if (const int dropped = controller.liveCaptureDropped.get(); dropped > 0)
    lines << QString() << QString::number(dropped) + QStringLiteral(" more not shown \u2014 this session hit the capture limit.");
  return lines;
}

// Says why the page is still empty; an empty string means no note. The tests run from the most
// basic cause onwards, and the first match wins, so the last line is reached only when the filter
// is on but its provider does not answer.
QString RecordingFlowView::Session::listeningNote(const std::vector<PreparedRow> &rows) const {
  auto &controller = NetworkFilterController::shared();
  if (!controller.isRecording.get() || !rows.empty()) return {};
  if (controller.runState.get() != FilterRunState::on)
    return QStringLiteral(
        "The filter isn't running yet, so nothing is being recorded. It should come up in a moment \u2014 if it "
        "doesn't, turn the filter on from the previous screen.");
  if (controller.tunnelIsDeaf())
    return QStringLiteral(
               "The filter is running but no traffic is reaching it, so nothing can be recorded. Turn the filter off "
               "and back on from the previous screen; if it comes straight back, restart the computer. ") +
           copyHint;
  if (controller.liveProviderAnswering.get() && controller.liveProviderPackets.get() != 0)
    return QStringLiteral("Watching. Open a few sites and they'll appear here.");
  if (controller.liveProviderAnswering.get())
    return QStringLiteral(
               "The filter is watching but hasn't seen a single lookup yet. Open a site in your browser; if this stays "
               "at zero, the filter isn't receiving your traffic. ") +
           copyHint;
  return QStringLiteral("Waiting for the filter to answer. Nothing is being recorded until it does. ") + copyHint;
}

}  // namespace vantry
