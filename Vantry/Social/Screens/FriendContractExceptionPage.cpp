#include "FriendContractExceptionPage.h"

#include "Social/FriendChatStyle.h"
#include "Social/FriendContractService.h"

#include "platform/core/Async.h"
#include "platform/core/Calendar.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/List.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Picker.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextField.h"

namespace vantry {
namespace {
QCoro::Task<> loadExceptionPage(platform::CancellationToken, std::shared_ptr<FriendContractExceptionModel> model) {
  co_await model->load();
}
QCoro::Task<> sendExceptionAsk(std::shared_ptr<FriendContractExceptionModel> model, ui::DismissAction dismiss) {
  const bool sent = co_await model->send();
  if (sent) dismiss();
}
using friend_chat::signedInUserId;
}  // namespace

FriendContractExceptionModel::FriendContractExceptionModel(std::vector<FriendContract> list)
    : contracts(std::move(list)) {
  day = platform::Calendar::startOfDay(platform::Date::now());
}

std::optional<FriendContract> FriendContractExceptionModel::selectedContract() const {
  if (contracts.empty()) return std::nullopt;
  for (const FriendContract &c : contracts)
    if (c.row.id == contractId.get()) return c;
  return contracts.front();
}

std::optional<int> FriendContractExceptionModel::exceptionsLeft() const {
  const auto &asks = mine.get();
  if (!asks) return std::nullopt;
  return exceptionsLeftThisMonth(*asks, signedInUserId(), day.get());
}

bool FriendContractExceptionModel::canSend() const {
  const std::optional<int> left = exceptionsLeft();
  return !sending.get() && left && *left > 0 && selectedContract();
}

void FriendContractExceptionModel::selectContract(const QString &id) {
  contractId = id;
  clampDay();
}

void FriendContractExceptionModel::clampDay() {
  const std::optional<FriendContract> c = selectedContract();
  if (!c) return;
  const auto range = c->dateRange();
  if (!range) return;
  platform::Date d = day.get();
  if (!(range->first < d)) d = range->first;
  if (range->second < d) d = range->second;
  day = d;
}

QCoro::Task<> FriendContractExceptionModel::load() {
  if (contractId.get().isEmpty() && !contracts.empty()) contractId = contracts.front().row.id;
  clampDay();
  std::optional<std::vector<FriendContractException>> loaded = co_await FriendContractService::shared().loadMyExceptions();
  // A failed load keeps what an earlier one brought; with nothing, the count stays unknown.
  if (loaded) mine = std::move(loaded);
}

QCoro::Task<bool> FriendContractExceptionModel::send() {
  const std::optional<FriendContract> contract = selectedContract();
  if (!contract || sending.get()) co_return false;
  sending = true;
  errorText = std::nullopt;
  const QString trimmed = reason.get().trimmed();
  const std::optional<QString> why = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
  const platform::Result<void> done = co_await FriendContractService::shared().requestException(*contract, day.get(), why);
  sending = false;
  if (!done.ok()) {
    errorText = QStringLiteral("Couldn't ask: ") + done.error().localizedDescription();
    co_return false;
  }
  co_return true;
}

ui::View FriendContractExceptionPage::body(ui::Context &ctx) const {
  const auto model = ctx.stateObject<FriendContractExceptionModel>(
      [list = contracts] { return new FriendContractExceptionModel(list); });
  ctx.observe(*model);
  const ui::DismissAction dismiss = ctx.environment<ui::DismissKey>();
  const std::optional<FriendContract> selected = model->selectedContract();
  const std::optional<int> left = model->exceptionsLeft();

  ui::Views sections;
  if (contracts.size() >= 2) {
    ui::Views options;
    for (const FriendContract &c : contracts)
      options.push_back(ui::Text(contractWindowText(c.startDate(), c.endDate())).tag(ui::AnyHashable(c.row.id)));
    const ui::Binding<QString> picked([model] { return model->contractId.get(); },
                                      [model](const QString &id) { model->selectContract(id); });
    sections.push_back(ui::Section(ui::Views{ui::Picker<QString>(QStringLiteral("Contract"), picked, std::move(options))}));
  }
  if (selected && selected->dateRange()) {
    const auto range = *selected->dateRange();
    const ui::Binding<platform::Date> day([model] { return model->day.get(); },
                                          [model](const platform::Date &d) { model->day = d; });
    const ui::Binding<QString> reason([model] { return model->reason.get(); },
                                      [model](const QString &r) { model->reason = r; });
    sections.push_back(ui::Section(
        QString(),
        ui::Views{ui::DatePicker(QStringLiteral("Day off"), day, ui::DateRange{range.first, range.second},
                                 ui::DatePickerComponents::date())
                      .accessibilityIdentifier(QStringLiteral("friend-contract-exception-day")),
                  // A form's row is the field's frame, as in the other rows; no box inside it.
                  ui::TextField(QStringLiteral("Why (optional)"), reason, ui::Axis::vertical)
                      .textFieldStyle(ui::TextFieldStyle::plain)
                      .lineLimit(1, 4)
                      .accessibilityIdentifier(QStringLiteral("friend-contract-exception-reason"))},
        exceptionExplainerText(friendName)));
  }
  QString countLine;
  if (!left) countLine = QStringLiteral("Couldn't load your exceptions, so how many are left is unknown.");
  else if (*left == 0) countLine = QStringLiteral("You've used all 3 exceptions this month.");
  else countLine = exceptionsLeftText(*left);
  const bool sending = model->sending.get();
  sections.push_back(ui::Section(
      QString(),
      ui::Views{ui::Button([model, dismiss] { platform::detach(sendExceptionAsk(model, dismiss)); },
                           ui::HStack(ui::VerticalAlignment::center(), std::nullopt, {
                               ui::Text(QStringLiteral("Ask ") + friendName),
                               ui::Spacer(),
                               ui::when(sending, [] { return ui::View(ui::ProgressView()).controlSize(ui::ControlSize::small); }),
                           }))
                    .disabled(!model->canSend())
                    .accessibilityIdentifier(QStringLiteral("friend-contract-exception-send"))},
      countLine));
  if (const auto error = model->errorText.get())
    sections.push_back(ui::Section(ui::Views{
        ui::Text(*error).font(ui::Font::footnote()).foregroundColor(ui::Color::red())
            .accessibilityIdentifier(QStringLiteral("friend-contract-exception-error"))}));

  return ui::Form(std::move(sections))
      .navigationTitle(QStringLiteral("Ask for an exception"))
      .task(&loadExceptionPage, model)
      .accessibilityIdentifier(QStringLiteral("friend-contract-exception-page"));
}

}  // namespace vantry
