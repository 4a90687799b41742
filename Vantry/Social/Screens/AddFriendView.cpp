/*
 * Builds the add-friend page and runs the requests behind it. Typed text and picked contacts both
 * go through setEmail, whose hook drops an account card that no longer matches the field. A
 * look-up then fills in foundUser, notFound and statusMessage, from which the body decides whether
 * to show the card, the invitation or only a message. Sending works on the username in the card,
 * not on the field's text. Both coroutines share isWorking, which disables the two prominent
 * buttons and shows a spinner.
 */
#include "AddFriendView.h"

#include "Social/SharingService.h"
#include "Kit/CentredColumn.h"
#include "Kit/ColorHex.h"
#include "Kit/VTHapticButtonStyle.h"
#include "Kit/VTPalette.h"
#include "Kit/VTPushedPageChrome.h"
#include "Social/Screens/ImportContactsView.h"

#include "platform/core/Async.h"
#include "platform/core/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/ControlSize.h"
#include "platform/ui/Image.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Task.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextField.h"

namespace vantry {

void AddFriendState::contactPicked(const ContactCandidate &contact, const std::optional<PartnerProfile> &account) {
  showContacts = false;
  if (account) {
    // The account has to be in place before setEmail runs: without a match the hook would clear
    // the message set just below.
    foundUser = account;
    didAdd = false;
    notFound = false;
    statusMessage = contact.name + QStringLiteral(" is on Vantry.");
    setEmail(account->username);  // the hook keeps the card
    return;
  }
  // Cleared by hand because setEmail returns early, without running the hook, when the field
  // already holds this address.
  foundUser = std::nullopt;
  setEmail(contact.email);
  platform::detach(lookUp());
}

void AddFriendState::setEmail(const QString &text) {
  // Setting the same text again leaves the card and the message as they are.
  if (email() == text) return;
  email = text;
  emailChanged(text);
}

void AddFriendState::emailChanged(const QString &text) {
  const std::optional<PartnerProfile> &found = foundUser();
  // Case and surrounding blanks don't count, so a space typed after the found username keeps the
  // card, while one more letter drops it.
  if (found && trimmedOfSpacesAndTabs(text).compare(found->username, Qt::CaseInsensitive) == 0) return;
  foundUser = std::nullopt;
  statusMessage = std::nullopt;
  notFound = false;
}

QCoro::Task<> AddFriendState::lookUp() {
  // Each look-up takes a number. If a second one starts before the first has answered, the counter
  // is 2 when number 1 resumes, so number 1 leaves without touching anything, isWorking included,
  // which the second still needs.
  const int mine = ++lookUps_;
  // A card already on show stays up while the look-up runs; only the message goes now, and the
  // answer settles the rest.
  isWorking = true;
  statusMessage = std::nullopt;
  const platform::Result<std::optional<PartnerProfile>> found =
      co_await SharingService::shared().findUserByEmail(email());
  // A newer look-up started meanwhile: its answer is the one to show.
  if (mine != lookUps_) co_return;
  // A failed request is kept apart from an address without an account: only the latter sets
  // notFound, so a network error never brings up the invitation.
  if (!found.ok()) {
    foundUser = std::nullopt;
    notFound = false;
    statusMessage = QStringLiteral("Lookup failed: ") + found.error().localizedDescription();
  } else if (found.value()) {
    foundUser = found.value();
    notFound = false;
  } else {
    foundUser = std::nullopt;
    notFound = true;
    statusMessage = QStringLiteral("No Vantry user found with that email.");
  }
  isWorking = false;
}

// Strips only spaces and tabs from both ends; other whitespace stays. Text made up of blanks alone
// yields an empty string, which is what disables the Find button.
QString AddFriendState::trimmedOfSpacesAndTabs(const QString &text) {
  qsizetype from = 0, to = text.size();
  const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
  while (from < to && blank(text[from])) ++from;
  while (to > from && blank(text[to - 1])) --to;
  return text.mid(from, to - from);
}

// The arguments are taken by value, so they live in the coroutine's frame and stay valid after the
// button's handler has returned.
QCoro::Task<> AddFriendState::sendRequest(QString username, std::function<void()> dismiss) {
  isWorking = true;
  const platform::Result<bool> sent = co_await SharingService::shared().sendFriendRequest(username);
  // On failure the page stays open with the card still there, and clearing isWorking enables the
  // button for another try.
  if (!sent.ok()) {
    didAdd = false;
    statusMessage = QStringLiteral("Couldn't send that request: ") + sent.error().localizedDescription();
    isWorking = false;
    co_return;
  }
  didAdd = true;
  // A true value means that the other side had asked first, so the request made the two friends at
  // once; false means that it now waits for their answer.
  statusMessage = sent.value() ? username + QStringLiteral(" had already asked you — you're friends now.")
                               : QStringLiteral("Asked ") + username +
                                     QStringLiteral(". You'll see their habits once they accept.");
  // isWorking stays true during the pause, which keeps the send button disabled so that a second
  // tap can't send the request again.
  co_await ui::sleepFor(0.9);  // time to read it
  if (dismiss) dismiss();
  isWorking = false;
}

namespace add_friend_detail {

ui::Color secondaryInk() { return colorFromHex(u"3C3C43").opacity(0.6); }
const ui::Color &positive() {
  static const ui::Color c = colorFromHex(u"5B674B");
  return c;
}

ui::View caption(const QString &text) {
  return ui::Text(text)
      .font(ui::Font::caption())
      .foregroundStyle(secondaryInk())
      .padding(ui::Edges::horizontal(), 4);
}

// The label of the contacts button and of the invitation control.
ui::View rowCard(const QString &symbol, const QString &title, const QString &trailing) {
  // The symbol has a fixed width of 28, so the titles of both cards start at the same place
  // whatever the symbol's own width. The content shape spans the whole row, including the gap made
  // by the spacer.
  return ui::HStack(ui::VerticalAlignment::center(), 16.0,
                    {ui::Image::system(symbol).font(ui::Font::title2()).foregroundStyle(secondaryInk()).frame(28,
                                                                                                               std::nullopt),
                     ui::Text(title)
                         .font(ui::Font::subheadline().weight(ui::Font::Weight::semibold))
                         .foregroundStyle(palette::ink()),
                     ui::Spacer(0),
                     ui::Image::system(trailing)
                         .font(ui::Font::caption())
                         .foregroundStyle(colorFromHex(u"3C3C43").opacity(0.18))})
      .padding()
      .frame(ui::FrameLimits{.maxWidth = ui::infinity, .alignment = ui::Alignment::leading()})
      .contentShape(ui::Rectangle())
      .background(palette::card(), ui::AnyShape(ui::RoundedRectangle(16)));
}

// The full-width frame is put round whichever of the two is shown, so the button keeps its width
// when the title gives way to the spinner.
ui::View prominentLabel(bool working, const QString &title) {
  return ui::either(working, ui::View(ui::ProgressView().controlSize(ui::ControlSize::small)),
                    ui::View(ui::Text(title)))
      .frame(ui::FrameLimits{.maxWidth = ui::infinity});
}

ui::View prominent(std::function<void()> action, ui::View label) {
  return ui::Button(std::move(action), std::move(label))
      .buttonStyle(VTHapticButtonStyle(VTHapticButtonStyle::Base::borderedProminent, VTHaptics::Feel::tap))
      .controlSize(ui::ControlSize::large);
}

}  // namespace add_friend_detail

ui::View AddFriendView::body(ui::Context &ctx) const {
  namespace d = add_friend_detail;
  // The page's own state is asked for even when one was handed in; the line below then prefers the
  // one handed in.
  const std::shared_ptr<AddFriendState> owned = ctx.stateObject<AddFriendState>([] { return new AddFriendState; });
  const std::shared_ptr<AddFriendState> s = state ? state : owned;
  // What follows reads the state's current values into locals, so the body has to run again for a
  // change to show.
  ctx.observe(*s);
  const ui::DismissAction dismiss = ctx.environment<ui::DismissKey>();
  const bool working = s->isWorking();
  const std::optional<PartnerProfile> found = s->foundUser();
  // Used by the Find button and by the field's submit key. Only the button is blocked while work
  // is under way, so submit can start a second look-up on top of the first; the counter in lookUp
  // sorts out which answer counts.
  const auto lookUp = [s] { platform::detach(s->lookUp()); };

  const ui::View contacts = ui::VStack(
      ui::HorizontalAlignment::leading(), 8.0,
      {ui::Button([s] { s->showContacts = true; },
                  d::rowCard(QStringLiteral("person.crop.circle.badge.plus"), QStringLiteral("Choose from contacts"),
                             QStringLiteral("chevron.right")))
           .buttonStyle(VTHapticButtonStyle::plainTap())
           .accessibilityIdentifier(QStringLiteral("friends-add-contacts")),
       d::caption(QStringLiteral("Pick a friend from your address book instead of typing their address. Their email "
                                 "addresses are checked against existing accounts so you can see who's already here "
                                 "— Vantry doesn't store your address book."))});

  // Edits are written through setEmail and not straight into the field's value, because otherwise
  // the hook wouldn't run and an old card would stay beside a new address.
  const ui::Binding<QString> email([s] { return s->email(); }, [s](const QString &v) { s->setEmail(v); });
  const std::optional<QString> status = s->statusMessage();
  const bool added = s->didAdd();
  // The Find button shows the spinner only while no account is found; once there is a card, the
  // spinner moves to the card's button, as the running work is then usually the request.
  const ui::View address = ui::VStack(
      ui::HorizontalAlignment::leading(), 8.0,
      {ui::Text(QStringLiteral("Their email"))
           .font(ui::Font::caption().weight(ui::Font::Weight::semibold))
           .foregroundStyle(d::secondaryInk()),
       ui::TextField(QStringLiteral("Their email address"), email)
           .autocorrectionDisabled()
           .textFieldStyle(ui::TextFieldStyle::plain)
           .font(ui::Font::body())
           .foregroundStyle(palette::ink())
           .submitLabel(ui::SubmitLabel::go)
           .onSubmit(lookUp)  // also in an empty field: the service answers without a request
           .padding(ui::EdgeInsets(14, 16, 14, 16))
           .background(palette::card(), ui::AnyShape(ui::RoundedRectangle(14)))
           .accessibilityIdentifier(QStringLiteral("friends-add-email")),
       d::prominent(lookUp, d::prominentLabel(working && !found, QStringLiteral("Find user")))
           .disabled(AddFriendState::trimmedOfSpacesAndTabs(s->email()).isEmpty() || working)
           .accessibilityIdentifier(QStringLiteral("friends-add-find"))
           .padding(ui::Edge::top, 4),
       ui::when(status.has_value(), [&] {
         // The status takes the positive colour only once a request has gone through; look-up
         // results and errors use the secondary ink.
         return ui::View(ui::Text(*status)
                             .font(ui::Font::caption())
                             .foregroundStyle(added ? ui::ShapeStyle(d::positive()) : ui::ShapeStyle(d::secondaryInk()))
                             .padding(ui::Edges::horizontal(), 4)
                             .accessibilityIdentifier(QStringLiteral("friends-add-status")));
       })});

  const ui::View card = ui::when(found.has_value(), [&] {
    // Copied out of the found account so that the button's closure owns the name it sends to, even
    // if the state's account changes later.
    const QString username = found->username;
    return ui::View(
        ui::VStack(ui::HorizontalAlignment::leading(), 12.0,
                   {ui::HStack(ui::VerticalAlignment::center(), 14.0,
                               {ui::Image::system(QStringLiteral("person.crop.circle.fill"))
                                    .font(ui::Font::system(36))
                                    .foregroundStyle(d::positive()),
                                ui::Text(username)
                                    .font(ui::Font::system(18, ui::Font::Weight::regular, ui::Font::Design::serif))
                                    .foregroundStyle(palette::ink()),
                                ui::Spacer(0),
                                ui::Image::system(QStringLiteral("checkmark.circle.fill"))
                                    .font(ui::Font::title3())
                                    .foregroundStyle(d::positive())}),
                    d::prominent([s, username, dismiss] { platform::detach(s->sendRequest(username, dismiss)); },
                                 d::prominentLabel(working, QStringLiteral("Send friend request")))
                        .disabled(working)
                        .accessibilityIdentifier(QStringLiteral("friends-add-confirm")),
                    ui::Text(QStringLiteral("They'll be asked to accept. Until they do, neither of you can see the "
                                            "other's habits."))
                        .font(ui::Font::caption())
                        .foregroundStyle(d::secondaryInk())})
            .padding(16)
            .frame(ui::FrameLimits{.maxWidth = ui::infinity, .alignment = ui::Alignment::leading()})
            .background(palette::card(), ui::AnyShape(ui::RoundedRectangle(18))));
  });

  // Shown only after a look-up has come back without an account. Editing the address clears
  // notFound and so takes the invitation away again.
  const ui::View invitation = ui::when(s->notFound(), [] {
    return ui::View(ui::VStack(
        ui::HorizontalAlignment::leading(), 8.0,
        {invitationShareMenu(d::rowCard(QStringLiteral("paperplane"), QStringLiteral("Invite them to Vantry"),
                                        QStringLiteral("square.and.arrow.up")),
                             QStringLiteral("friends-add-invite"))
             .buttonStyle(VTHapticButtonStyle::plainTap()),
         d::caption(QStringLiteral("They don't have an account yet. Send them the app — once they've signed up, add "
                                   "them here."))}));
  });

  // The card and the invitation share the place below the address: the state's methods leave at
  // most one of foundUser and notFound set, so the other one takes up no content.
  const ui::View page =
      ui::ScrollView(ui::Axes::only(ui::Axis::vertical), true,
                     centredColumn(ui::VStack(ui::HorizontalAlignment::leading(), 22.0, {contacts, address, card, invitation})
                                       .padding(ui::EdgeInsets(36, 20, 20, 20))))
          .background(palette::parchment().ignoresSafeArea())
          .navigationTitle(QStringLiteral("Add Friend"))
          .accessibilityIdentifier(QStringLiteral("page-add-friend"));
  // The binding works both ways: the destination can write false when the user goes back, and
  // contactPicked sets false to close the page after a choice.
  const ui::Binding<bool> showContacts([s] { return s->showContacts(); }, [s](bool v) { s->showContacts = v; });
  return pushedPageDestination(page, showContacts, [s] {
    return ui::View(ImportContactsView{
        {}, [s](const ContactCandidate &c, const std::optional<PartnerProfile> &a) { s->contactPicked(c, a); }, {}});
  });
}

}  // namespace vantry
