#include "Social/Screens/FriendContractQuestionnaire.h"

#include "Art/ClayHabitIcon.h"
#include "Habits/HabitController.h"
#include "Kit/VTHapticButtonStyle.h"
#include "Social/ContractPalette.h"
#include "Social/Screens/ContractQuestionnaire.h"

#include "platform/core/Async.h"
#include "platform/ui/Button.h"
#include "platform/ui/GeometryReader.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

#include <QCoroTask>

namespace vantry {
namespace {

QCoro::Task<> loadHabitCandidates(platform::CancellationToken, std::shared_ptr<ContractDraft> draft) {
  draft->loadCandidates();
  co_return;
}

}  // namespace

std::vector<std::vector<ContractHabitCandidate>> ContractHabitsStep::rows(const std::vector<ContractHabitCandidate> &candidates) {
  std::vector<std::vector<ContractHabitCandidate>> out;
  for (size_t i = 0; i < candidates.size(); ++i) {
    if (i % 4 == 0) out.emplace_back();
    out.back().push_back(candidates[i]);
  }
  return out;
}

ui::View ContractHabitsStep::body(ui::Context &ctx) const {
  const ui::State<double> contentWidth = ctx.state(0.0);
  const std::shared_ptr<ContractDraft> d = draft;
  ctx.observe(*d);
  const std::set<QString> picked = d->picked();
  const double cellWidth = std::max(0.0, (*contentWidth - 42) / 4);

  ui::Views gridRows;
  int position = 0;
  for (const std::vector<ContractHabitCandidate> &row : rows(d->candidates())) {
    ui::Views cells;
    for (const ContractHabitCandidate &c : row) {
      const QString id = c.id();
      const bool isPicked = picked.count(id) > 0;
      const bool pickable = c.method && !c.method->isEmpty();
      const ui::View label = ui::VStack(
          ui::HorizontalAlignment::center(), 4.0,
          {ui::View(ClayHabitIcon{{}, c.kind, isPicked ? 1.0 : 0.0, std::nullopt, colorFromHex(c.colorHex), false})
               .frame(58, 58)
               .scaleEffect(1.16),
           ui::Text(c.name)
               .font(ui::Font::caption())
               .foregroundColor(isPicked ? contractInk() : contractSecondaryInk())
               .lineLimit(2)
               .minimumScaleFactor(0.75)
               .multilineTextAlignment(ui::TextAlignment::center)})
                                    .frameMaxWidth()
                                    .contentShape(ui::Rectangle());
      cells.push_back(ui::Button(
                          [d, id, isPicked] {
                            std::set<QString> now = d->picked();
                            if (isPicked) now.erase(id);
                            else now.insert(id);
                            d->picked = now;
                          },
                          label)
                          .buttonStyle(VTHapticButtonStyle::plainTap())
                          .accessibilityIdentifier(QStringLiteral("contract-candidate-") + id)
                          .disabled(!pickable)
                          .frame(cellWidth, std::nullopt)
                          .opacity(pickable ? 1 : 0.35)
                          .id(id));
    }
    gridRows.push_back(ui::HStack(ui::VerticalAlignment::center(), 14.0, cells).id(position++));
  }
  const ui::View grid =
      ui::VStack(ui::HorizontalAlignment::center(), 18.0, gridRows)
          .frameMaxWidth()
          .background(ui::GeometryReader([](const ui::GeometryProxy &g) {
            return ui::View(ui::Color::clear()).preference<ContractContentWidthKey>(g.size().width());
          }))
          .onPreferenceChange<ContractContentWidthKey>([contentWidth](double w) { contentWidth = w; })
          .padding(ui::EdgeInsets(0, 20, 0, 20))
          .padding(ui::Edge::bottom, 20);

  // Nothing to pick: say why Next stays dimmed and where a habit comes from.
  const bool restoring = ctx.observe(HabitController::shared()).isRestoringHabits.get();
  const ui::View content =
      d->candidates().empty() && !restoring
          ? ui::View(ui::Text(QStringLiteral("You have no habits to put money on yet. Add one on the Habits tab, "
                                             "then come back here to start the contract."))
                         .font(contractSerif(17))
                         .foregroundColor(contractSecondaryInk())
                         .multilineTextAlignment(ui::TextAlignment::center)
                         .frameMaxWidth()
                         .padding(ui::EdgeInsets(0, 28, 20, 28))
                         .accessibilityIdentifier(QStringLiteral("contract-habits-empty")))
          : ui::View(ContractFittedScrollView{{}, grid});
  return ContractQuestionPage{{},
                              QStringLiteral("Which habits do you want to buy?"),
                              1,
                              d->recipientWasKnown ? 3 : 4,
                              content,
                              ContractNextLink{{}, QStringLiteral("Next"), !d->pickedCandidates().empty(),
                                               [d] { return ui::View(ContractAmountStep{{}, d}); }}}
      .task(&loadHabitCandidates, d)
      .accessibilityIdentifier(QStringLiteral("contract-step-habits"));
}

ui::View FriendContractQuestionnaire::body(ui::Context &ctx) const {
  const std::optional<PokeRecipient> r = recipient;
  const std::shared_ptr<ContractDraft> draft = ctx.stateObject<ContractDraft>([r] { return new ContractDraft(r); });
  const ui::DismissAction dismiss = ctx.environment<ui::DismissKey>();
  if (dismiss.canDismiss()) draft->leaveQuestionnaire = [dismiss] { dismiss(); };
  return ContractHabitsStep{{}, draft};
}

}  // namespace vantry
