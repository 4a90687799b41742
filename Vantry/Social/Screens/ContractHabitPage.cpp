/*
 * Shows one contract line as two cards, the terms the contract recorded and the habit as it stands
 * now, so that the two can be compared. The first card is built straight from the page's own
 * fields; the second follows a state that starts as loading and that a task attached to the page
 * fills in. The task looks for the line's habit id among the local controller's habits for the
 * user, or among the rows from the sharing service for a friend. Both cards use the same helpers,
 * so equal values read alike.
 */
#include "Social/Screens/ContractHabitPage.h"

#include "Social/FriendHabit.h"
#include "Social/SharingService.h"
#include "Habits/EditDelay.h"
#include "Habits/HabitController.h"
#include "Habits/UserHabit.h"
#include "Social/ContractPalette.h"
#include "Social/Screens/ContractPromiseBlock.h"

#include "filter-model/src/FilterAppGroupStore.h"
#include "filter-model/src/FilterBlockSet.h"

#include "platform/core/Async.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

#include <QCoroTask>
#include <QUuid>

#include <set>

namespace vantry {
namespace {

using Current = ContractHabitPage::Current;
using CurrentKind = ContractHabitPage::Current::Kind;

// Which habit the line names, now: the user's own from the habit controller,
// a friend's from their shared habits (or the cached copy when offline).
QCoro::Task<> loadContractHabitNow(platform::CancellationToken token, FriendContractLine line, bool ownerIsMe,
                                   ui::State<Current> current) {
  // Settled first because the steps below dereference the id; with no id there is nothing to
  // match, so no lookup or fetch starts.
  if (!line.habitId) {
    current = Current{CurrentKind::unlinked};
    co_return;
  }
  // Both sides are lowered before comparing, so ids that differ only in letter case still match:
  // "AB12" on the line finds "ab12".
  const QString wanted = line.habitId->toLower();
  if (ownerIsMe) {
    const std::vector<UserHabit> habits = HabitController::shared().habits();
    for (const UserHabit &h : habits) {
      // QUuid puts braces around its text by default; they are left out here so that bare id text
      // is compared. A habit without an id is passed over before the id is read.
      if (!h.id || h.id->toString(QUuid::WithoutBraces).toLower() != wanted) continue;
      // The filter settings are loaded only once the habit is found, so a missing habit costs no
      // read of them.
      const FilterBlockSet blockSet = loadFilterBlockSet(openFilterAppGroupSuite());
      current = Current{CurrentKind::mine, h.goalText(), h.verificationMethod.name, ContractHabitTerms::current(h, blockSet)};
      co_return;
    }
    // The user's own side ends here and never falls through to the friend fetch below.
    current = Current{CurrentKind::missing};
    co_return;
  }
  // The coroutine takes its parameters by value, so the line and the state handle stay valid while
  // it is suspended here.
  const std::vector<FriendHabit> rows = co_await SharingService::shared().fetchFriendHabits(line.userId);
  // The task may have been cancelled during the fetch; the state is then left as it was instead of
  // receiving a late answer. The user's own branch has no suspension and needs no such check.
  if (token.isCancelled()) co_return;
  for (const FriendHabit &row : rows) {
    if (row.id.toLower() != wanted) continue;
    const UserHabit habit = row.asUserHabit();
    // The method name sent with the row wins; the converted habit's name fills in when the row has
    // none. The terms keep their defaults, which the page does not show for a friend's habit.
    current = Current{CurrentKind::theirs, habit.goalText(), row.verificationMethodName.value_or(habit.verificationMethod.name)};
    co_return;
  }
  current = Current{CurrentKind::missing};
}

ui::View habitPageProse(const QString &text) { return contractProseText(text, 17); }

ui::View habitPageNote(const QString &text) {
  return ui::Text(text)
      .font(ui::Font::footnote())
      .foregroundColor(contractSecondaryInk())
      .multilineTextAlignment(ui::TextAlignment::leading)
      .fixedSize(false, true)
      .frameMaxWidth(ui::infinity, ui::Alignment::leading());
}

ui::View habitPageFact(const QString &label, const std::optional<QString> &value,
                       const std::optional<QString> &note = std::nullopt) {
  // An absent value and an empty string both become a dash, so a label never stands above a blank.
  const QString shown = value && !value->isEmpty() ? *value : QStringLiteral("—");
  return ui::VStack(ui::HorizontalAlignment::leading(), 2.0,
                    {ui::Text(label).font(ui::Font::caption()).foregroundColor(contractSecondaryInk()), habitPageProse(shown),
                     ui::when(note.has_value(), [&] {
                       // The note is read inside the lambda because a plain argument would be
                       // evaluated even when there is no note.
                       return ui::Text(*note).font(ui::Font::caption()).foregroundColor(contractSecondaryInk());
                     })});
}

ui::Views habitPageTerms(qint64 editDelay, const std::optional<qint64> &blockDelay,
                         const std::optional<std::vector<QString>> &blocked) {
  // The delay row is always there; the other two depend on what was recorded. An absent blocked
  // list leaves its section out, while an empty one shows the section with "Nothing".
  ui::Views out{habitPageFact(QStringLiteral("Delay"), EditDelay::durationText(double(editDelay)),
                              QStringLiteral("Anything that makes this habit easier waits this long before it counts."))};
  if (blockDelay) out.push_back(habitPageFact(QStringLiteral("Unblocking waits"), EditDelay::durationText(double(*blockDelay))));
  if (blocked) {
    ui::Views items{ui::Text(QStringLiteral("Blocks")).font(ui::Font::caption()).foregroundColor(contractSecondaryInk())};
    // Drops repeats but keeps the order of first appearance: A, B, A is shown as A, B.
    std::set<QString> seen;
    for (const QString &item : *blocked)
      if (seen.insert(item).second) items.push_back(habitPageProse(item));
    if (blocked->empty()) items.push_back(habitPageProse(QStringLiteral("Nothing")));
    out.push_back(ui::VStack(ui::HorizontalAlignment::leading(), 4.0, items));
  }
  return out;
}

ui::View habitPageCard(const QString &heading, ui::Views content) {
  ui::Views all{ui::Text(heading.toUpper())
                    .font(ui::Font::caption().weight(ui::Font::Weight::semibold))
                    .kerning(0.6)
                    .foregroundColor(contractSecondaryInk())};
  for (ui::View &v : content) all.push_back(std::move(v));
  return ui::VStack(ui::HorizontalAlignment::leading(), 14.0, all)
      .padding(16)
      .frameMaxWidth(ui::infinity, ui::Alignment::leading())
      .background(ui::RoundedRectangle(16).fill(contractFill()));
}

}  // namespace

ui::View ContractHabitPage::body(ui::Context &ctx) const {
  const ui::State<Current> current = ctx.state(Current{});
  const QString owner = ownerName;

  // The missing contract is tested first, since the second test dereferences it.
  const QString heading = !contract           ? QStringLiteral("Going into this contract")
                          : contract->bothHeld() ? QStringLiteral("Agreed in this contract")
                                                 : QStringLiteral("As written in this proposal");
  ui::Views agreed{habitPageFact(QStringLiteral("Goal"), line.habitGoal),
                   habitPageFact(QStringLiteral("Checked by"), line.verificationMethod)};
  // The edit delay stands for the whole group of recorded terms: without it the block delay and
  // blocked items are not shown either, and the note takes their place.
  if (!line.editDelaySeconds) {
    agreed.push_back(habitPageNote(QStringLiteral("This contract was written before delays and blocked items were recorded on it.")));
  } else {
    // The returned list is a temporary that lives as long as the loop, so its views can be moved
    // out.
    for (ui::View &v : habitPageTerms(*line.editDelaySeconds, line.blockDelaySeconds, line.blockedItems)) agreed.push_back(std::move(v));
  }

  ui::Views now;
  const Current c = *current;
  switch (c.kind) {
    case CurrentKind::loading:
      now.push_back(habitPageNote(QStringLiteral("Checking…")));
      break;
    case CurrentKind::mine:
      now = {habitPageFact(QStringLiteral("Goal"), c.goal), habitPageFact(QStringLiteral("Checked by"), c.method)};
      for (ui::View &v : habitPageTerms(c.terms.editDelaySeconds, c.terms.blockDelaySeconds, c.terms.blockedItems))
        now.push_back(std::move(v));
      break;
    case CurrentKind::theirs:
      // No delay or block rows here: the terms hold only defaults for a friend, and printing them
      // would present those as facts.
      now = {habitPageFact(QStringLiteral("Goal"), c.goal), habitPageFact(QStringLiteral("Checked by"), c.method),
             habitPageNote(owner + QStringLiteral("'s current delay and block list stay on their device. What the contract "
                                                  "says above is what they put in."))};
      break;
    case CurrentKind::missing:
      now.push_back(habitPageNote(
          ownerIsMe ? QStringLiteral("You've deleted this habit since. The contract still covers it as written.")
                    : QStringLiteral("This habit isn't on ") + owner +
                          QStringLiteral("'s account any more — deleted, or no longer shared with you. The contract "
                                         "still covers it as written.")));
      break;
    case CurrentKind::unlinked:
      now.push_back(habitPageNote(QStringLiteral("This line isn't linked to a habit, so there's nothing current to show.")));
      break;
  }

  const ui::View header = ui::VStack(
      ui::HorizontalAlignment::leading(), 4.0,
      {ui::Text(line.habitName).font(contractSerif(24, ui::Font::Weight::semibold)).foregroundColor(contractInk()),
       ui::Text((ownerIsMe ? QStringLiteral("Your") : owner + QStringLiteral("'s")) + QStringLiteral(" habit · ") +
                contractMoneyText(line.rateCents) + QStringLiteral(" per missed day"))
           .font(ui::Font::footnote())
           .foregroundColor(contractSecondaryInk())});
  const ui::View column =
      ui::VStack(ui::HorizontalAlignment::leading(), 26.0,
                 {header,
                  habitPageCard(heading, std::move(agreed)).accessibilityIdentifier(QStringLiteral("contract-habit-agreed")),
                  habitPageCard(QStringLiteral("The habit right now"), std::move(now))
                      .accessibilityIdentifier(QStringLiteral("contract-habit-current"))})
          .padding(ui::EdgeInsets(14, 20, 14, 20));
  return ui::View(ui::ScrollView(ui::verticalAxis, true, column))
      .background(contractPaper().ignoresSafeArea())
      .navigationTitle(line.habitName)
      .task(&loadContractHabitNow, line, ownerIsMe, current)
      .accessibilityIdentifier(QStringLiteral("contract-habit-page"));
}

}  // namespace vantry
