/*
 * Lists the user's changes that are waiting out a delay and asks one friend to let a chosen one
 * through. When the page appears, the model collects the changes and has DelayWaiverService
 * refresh the user's own asks; each row then combines both sources. A tap starts a detached ask,
 * during which the model's sending value holds the id of the change and disables the rows. Success
 * dismisses the page, while a failure leaves it open with the error under the list.
 */
#include "FriendChatAskPage.h"

#include "Habits/DelayWaiverService.h"
#include "Habits/HabitController.h"
#include "Kit/ColorHex.h"
#include "Kit/VTHapticButtonStyle.h"
#include "Habits/DisplayNameFromEmail.h"
#include "Social/FriendChatStyle.h"
#include "Social/PokeService.h"

#include "filter-model/src/FilterAppGroupStore.h"

#include "platform/core/Async.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

namespace vantry {
namespace {
using friend_chat::secondaryInk;

// The model is taken by value, so the coroutine's frame shares ownership and the model outlives
// the load even if the page is gone by then.
QCoro::Task<> loadAskPage(platform::CancellationToken, std::shared_ptr<FriendChatAskModel> model) {
  co_await model->loadChanges();
}
QCoro::Task<> askTask(std::shared_ptr<FriendChatAskModel> model, PokeRecipient recipient,
                      FriendChatWaitingChange change, ui::DismissAction dismiss) {
  // False covers both a failed ask and a tap that came while another ask was running. Neither may
  // close the page: the first has an error to show, the second is not finished.
  const bool asked = co_await model->askFriend(std::move(recipient), std::move(change));
  if (asked) dismiss();
}
}  // namespace

QCoro::Task<> FriendChatAskModel::loadChanges() {
  const platform::Date now = platform::Date::now();
  // The list is filled before the first await, so it can show without waiting for the refresh.
  // Rows switch to "Asked …" when the service's data has come in.
  changes = FriendChatWaitingChange::collect(HabitController::shared().habits.get(),
                                             loadFilterBlockSet(&platform::UserDefaults::appGroup()), now);
  co_await DelayWaiverService::shared().refreshMine();
}

QCoro::Task<bool> FriendChatAskModel::askFriend(PokeRecipient recipient, FriendChatWaitingChange change) {
  // A disabled button only takes effect with the next pass, so a second tap can still get this
  // far. There is no await between this check and the assignment below, so two calls on the same
  // thread cannot both pass.
  if (sending.get()) co_return false;
  sending = change.id();
  errorText = std::nullopt;
  // Passed as a filled optional even when the text is empty.
  const std::optional<QString> detail = change.detail;
  const std::optional<platform::Date> landsAt = change.landsAt;
  const platform::Result<void> asked = co_await DelayWaiverService::shared().ask(
      recipient.userId, change.target, change.subject, detail, landsAt, std::nullopt);
  // Cleared before the result is looked at, so both ways out enable the rows again.
  sending = std::nullopt;
  if (!asked.ok()) {
    errorText = QStringLiteral("Couldn't ask: ") + asked.error().localizedDescription();
    co_return false;
  }
  // Reached only once an ask has gone out; a failed one does not lead to the permission request.
  PokeService::requestNotificationPermission();
  co_return true;
}

// The trimmed nickname is only used for the blank test. A nickname of three spaces falls through
// to the e-mail name, while " Ace " is returned with its spaces.
QString FriendChatAskPage::recipientName(const PokeRecipient &recipient) {
  if (recipient.nickname && !recipient.nickname->trimmed().isEmpty()) return *recipient.nickname;
  return displayNameFromEmail(recipient.email);
}

ui::View FriendChatAskPage::body(ui::Context &ctx) const {
  // Created once and kept between passes, so a running ask and its error survive a rebuild of the
  // page.
  const auto model = ctx.stateObject<FriendChatAskModel>([] { return new FriendChatAskModel; });
  ctx.observe(*model);
  DelayWaiverService &waivers = ctx.observe(DelayWaiverService::shared());
  waivers.mine.get();
  const ui::DismissAction dismiss = ctx.environment<ui::DismissKey>();
  const QString name = recipientName(recipient);
  const platform::Date now = platform::Date::now();
  const std::optional<QString> sending = model->sending.get();
  const std::vector<FriendChatWaitingChange> changes = model->changes.get();

  ui::Views rows;
  for (const FriendChatWaitingChange &c : changes) {
    std::optional<QString> askedName;
    // The lookup goes by the change, not by this page's friend. A change already asked of someone
    // else shows that person's name, and its row is disabled here as well.
    if (const auto open = waivers.waiverFor(c.target)) askedName = waivers.friendName(open->toUserId);
    // An empty optional equals no id, so no row shows a spinner while nothing is being sent.
    const bool sendingThis = sending == c.id();
    ui::View status = ui::EmptyView();
    // An open ask takes precedence over the time left; with neither, the status stays an empty
    // view. waiverTimeLeft reads the moment as text, hence the ISO 8601 formatting.
    if (askedName)
      status = ui::Text(QStringLiteral("Asked ") + *askedName).font(ui::Font::caption()).fontWeight(ui::Font::Weight::semibold).foregroundColor(secondaryInk());
    else if (const auto left = waiverTimeLeft(platform::Iso8601::format(c.landsAt), now))
      status = ui::Text(QStringLiteral("Lands on its own in ") + *left + u'.').font(ui::Font::caption()).foregroundColor(secondaryInk());
    const ui::View label =
        ui::VStack(ui::HorizontalAlignment::leading(), 4.0, {
            ui::HStack(ui::VerticalAlignment::center(), std::nullopt, {
                ui::Text(c.subject).font(ui::Font::system(17, ui::Font::Weight::medium)).foregroundColor(friend_chat::ink()).layoutPriority(1),
                ui::Spacer(8),
                ui::when(sendingThis, [] { return ui::View(ui::ProgressView()); }),
            }),
            ui::Text(c.detail).font(ui::Font::footnote()).foregroundColor(secondaryInk()),
            status,
        })
            .padding(ui::EdgeInsets(12, 16, 12, 16))
            .frame(ui::FrameLimits{.maxWidth = ui::infinity, .alignment = ui::Alignment::leading()})
            .background(friend_chat::cardFill(), ui::AnyShape(ui::RoundedRectangle(18)));
    // A local copy for the closure. Capturing the member directly would capture this, and the tap
    // comes after body has returned.
    const PokeRecipient to = recipient;
    // One ask at a time: while any change is being sent all rows are disabled, not just the tapped
    // one.
    rows.push_back(ui::Button([model, to, c, dismiss] { platform::detach(askTask(model, to, c, dismiss)); }, label)
                       .buttonStyle(VTHapticButtonStyle::plainTap())
                       .disabled(sending.has_value() || askedName.has_value())
                       .accessibilityIdentifier(QStringLiteral("friend-chat-ask-") + c.id()));
  }

  // The rows are moved out in the second branch, so they must not be used after this point.
  const ui::View list =
      changes.empty()
          ? ui::View(ui::VStack(ui::HorizontalAlignment::center(), std::nullopt, {
                ui::Spacer(),
                ui::Text(QStringLiteral("Nothing of yours is waiting out a delay right now. When something is, this is where you ask ") +
                         name + QStringLiteral(" to let it through."))
                    .font(ui::Font::footnote())
                    .foregroundColor(secondaryInk())
                    .multilineTextAlignment(ui::TextAlignment::center)
                    .padding(ui::Edges::horizontal(), 24),
                ui::Spacer(),
            }))
          : ui::View(ui::ScrollView(ui::verticalAxis, true,
                                    ui::VStack(ui::HorizontalAlignment::center(), 10.0, std::move(rows))
                                        .padding(ui::EdgeInsets(8, 20, 0, 20))));
  const std::optional<QString> error = model->errorText.get();
  return ui::VStack(ui::HorizontalAlignment::center(), 16.0, {
             list,
             ui::when(error.has_value(), [&] {
               return ui::View(ui::Text(*error).font(ui::Font::footnote()).foregroundColor(ui::Color::red())
                                   .multilineTextAlignment(ui::TextAlignment::center).padding(ui::Edges::horizontal(), 20))
                   .accessibilityIdentifier(QStringLiteral("friend-chat-ask-error"));
             }),
             ui::Text(QStringLiteral("They'll see it now if their app is open, or the next time they open it — there's no push notification yet, so this is a favour with a delay of its own."))
                 .font(ui::Font::caption())
                 .foregroundColor(secondaryInk())
                 .multilineTextAlignment(ui::TextAlignment::center)
                 .padding(ui::EdgeInsets(0, 24, 10, 24)),
         })
      .frameMax()
      .background(ui::View(friend_chat::pageBackground()).ignoresSafeArea())
      .navigationTitle(QStringLiteral("Ask ") + name)
      .task(&loadAskPage, model)
      .accessibilityIdentifier(QStringLiteral("friend-chat-ask-page"));
}

}  // namespace vantry
