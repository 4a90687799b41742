/*
 * Lists the user's friends and sends the chosen one a request to waive the delay on a pending
 * change. Appearing loads the friends and the user's own waivers; body then draws from the
 * observed services and one SendState. A click on a row starts send, which moves that state from
 * sending to sent or to an error. The rows read it to show a spinner or checkmark and to block
 * further clicks. Success closes the page after a short pause, while failure leaves it open for
 * another try.
 */
#include "AskAFriendPage.h"

#include "Habits/DelayWaiverService.h"

#include "Social/SharingService.h"
#include "Kit/ColorHex.h"
#include "Kit/VTHapticButtonStyle.h"
#include "Kit/VTPalette.h"

#include "platform/core/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/ForEach.h"
#include "platform/ui/Image.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Task.h"
#include "platform/ui/Text.h"

namespace vantry {
namespace ask_friend_detail {

// At most one of sendingTo and sentTo is set, and both hold a recipient's id and not a name.
// errorText lasts until the next attempt starts.
struct SendState {
  std::optional<QString> sendingTo;
  std::optional<QString> sentTo;
  std::optional<QString> errorText;
  bool operator==(const SendState &) const = default;
};

const ui::Color &muted() {
  static const ui::Color c = colorFromHex(u"3C3C43").opacity(0.6);
  return c;
}

// Runs the two loads one after the other, so the friends the list needs are asked for first.
QCoro::Task<> loadOnAppear(platform::CancellationToken) {
  co_await SharingService::shared().loadFriends();
  co_await DelayWaiverService::shared().refreshMine();
}

// The parameters are taken by value because the coroutine outlives the click that starts it;
// references could dangle after the first co_await.
QCoro::Task<> send(ui::State<SendState> state, QString recipient, DelayWaiverTarget target, QString subject,
                   std::optional<QString> detail, platform::Date landsAt, ui::DismissAction dismiss) {
  // Done before the first suspension, so the state already blocks the rows while the request is
  // out. Setting it later would leave time for a second ask.
  state.mutate([&recipient](SendState &s) {
    s.sendingTo = recipient;
    s.errorText.reset();
  });
  const platform::Result<void> asked = co_await DelayWaiverService::shared().ask(
      recipient, target, subject, detail, landsAt, std::nullopt);
  // Clearing sendingTo enables the rows again, and returning here skips the dismiss, so the
  // message stays on view.
  if (!asked.ok()) {
    const QString text = QStringLiteral("Couldn't ask: ") + asked.error().localizedDescription();
    state.mutate([&text](SendState &s) {
      s.sendingTo.reset();
      s.errorText = text;
    });
    co_return;
  }
  // Both fields change in one mutate, so there is no moment between them with neither set and the
  // rows enabled.
  state.mutate([&recipient](SendState &s) {
    s.sendingTo.reset();
    s.sentTo = recipient;
  });
  // Gives the checkmark 0.7 seconds on screen before the page closes.
  co_await ui::sleepFor(0.7);
  dismiss();
}

// An empty optional equals no string, so an idle row gets an empty trailing view. The rows are
// disabled together, not just the one clicked, while an ask is out or once one has succeeded.
// sentTo is not cleared again, so after a success they stay disabled until the page closes.
ui::View friendRow(const QString &name, const QString &recipient, const SendState &s, std::function<void()> action) {
  ui::View trailing = ui::EmptyView();
  if (s.sendingTo == recipient)
    trailing = ui::ProgressView();
  else if (s.sentTo == recipient)
    trailing = ui::Image::system(QStringLiteral("checkmark")).foregroundColor(ui::Color::accentColor());
  return ui::Button(std::move(action),
                    ui::HStack(ui::VerticalAlignment::center(), std::nullopt,
                               {ui::Text(name)
                                    .font(ui::Font::system(17, ui::Font::Weight::medium))
                                    .foregroundColor(palette::ink()),
                                ui::Spacer(), trailing})
                        .padding(ui::Edges::horizontal(), 18)
                        .frame(std::nullopt, 56)
                        .frameMaxWidth()
                        .background(ui::RoundedRectangle(18).fill(palette::card()))
                        .contentShape(ui::AnyShape(ui::RoundedRectangle(18))))
      .buttonStyle(VTHapticButtonStyle::plainTap())
      .disabled(s.sendingTo.has_value() || s.sentTo.has_value())
      .accessibilityIdentifier(QStringLiteral("ask-friend-") + name);
}

}  // namespace ask_friend_detail

ui::View AskAFriendPage::body(ui::Context &ctx) const {
  namespace d = ask_friend_detail;
  const ui::State<d::SendState> state = ctx.state(d::SendState{});
  const ui::DismissAction dismiss = ctx.environment<ui::DismissKey>();
  SharingService &sharing = ctx.observe(SharingService::shared());
  // The returned service is not used; the call is made for the observation alone.
  ctx.observe(DelayWaiverService::shared());
  const std::vector<Friend> friends = sharing.friends.get();
  const std::optional<QString> me = platform::UserDefaults::standard().string(QStringLiteral("user_id"));
  // waiverTimeLeft takes the landing time as text, so the date is formatted first. With no result,
  // the "Lands on its own" line is left out.
  const std::optional<QString> left = waiverTimeLeft(waiverTimeText(landsAt), platform::Date::now());
  const bool hasDetail = detail && !detail->isEmpty();
  const d::SendState s = *state;
  // The row closures run after body has returned, so they hold this copy of the page and not a
  // pointer to it.
  const AskAFriendPage page = *this;

  ui::View list = ui::EmptyView();
  if (friends.empty()) {
    list = ui::Text("You haven't added any friends yet. A friend is the only thing that can let a change through "
                    "early \u2014 add one on the Friends tab.")
               .font(ui::Font::footnote())
               .foregroundColor(d::muted())
               .multilineTextAlignment(ui::TextAlignment::center)
               .padding(ui::Edges::horizontal(), 8);
  } else {
    list = ui::ScrollView(
        ui::Axes::only(ui::Axis::vertical),
        ui::VStack(ui::HorizontalAlignment::center(), 10.0,
                   {ui::ForEach(
                       friends, [](const Friend &f) { return f.id; },
                       [me, s, state, page, dismiss](const Friend &f) {
                         // A friendship names two users and the request must go to the other one.
                         // If the user is "a", a record with userId "a" and friendId "b" gives
                         // "b", and so does one with the two swapped. With no stored user id,
                         // userId is taken.
                         const QString recipient = (me && *me == f.userId) ? f.friendId : f.userId;
                         // Hands send copies of what it needs. An empty detail goes out as no
                         // detail, the same rule hasDetail applies to this page's own heading.
                         return d::friendRow(f.displayName(me), recipient, s, [=] {
                           platform::detach(d::send(state, recipient, page.target, page.subject,
                                                    page.detail && !page.detail->isEmpty() ? page.detail : std::nullopt,
                                                    page.landsAt, dismiss));
                         });
                       })}));
  }
  return ui::VStack(
             ui::HorizontalAlignment::center(), 20.0,
             {ui::VStack(ui::HorizontalAlignment::center(), 8.0,
                         {ui::Text(subject)
                              .font(ui::Font::system(24, ui::Font::Weight::regular, ui::Font::Design::serif))
                              .foregroundColor(palette::ink())
                              .multilineTextAlignment(ui::TextAlignment::center),
                          ui::when(hasDetail,
                                   [this] {
                                     return ui::Text(*detail).font(ui::Font::footnote()).foregroundColor(d::muted());
                                   }),
                          ui::when(left.has_value(),
                                   [&left] {
                                     return ui::Text(QStringLiteral("Lands on its own in ") + *left + u'.')
                                         .font(ui::Font::footnote())
                                         .foregroundColor(d::muted());
                                   })})
                  .frameMaxWidth(),
              list,
              ui::when(s.errorText.has_value(),
                       [&s] {
                         return ui::Text(*s.errorText)
                             .font(ui::Font::footnote())
                             .foregroundColor(ui::Color::red())
                             .multilineTextAlignment(ui::TextAlignment::center);
                       }),
              ui::Text("They'll see it now if their app is open, or the next time they open it \u2014 there's no push notification yet, so "
                       "this is a favour with a delay of its own.")
                  .font(ui::Font::caption())
                  .foregroundColor(d::muted())
                  .multilineTextAlignment(ui::TextAlignment::center),
              ui::Spacer(0)})
      .padding(ui::Edges::horizontal(), 24)
      .padding(ui::Edge::top, 12)
      .frameMax()
      .background(ui::View(palette::parchment()).ignoresSafeArea())
      .navigationTitle(QStringLiteral("Ask a friend"))
      .task(&d::loadOnAppear);
}

}  // namespace vantry
