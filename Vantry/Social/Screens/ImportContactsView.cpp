/*
 * Builds the page that turns the address book into rows from which a friend can be picked. Each
 * showing refreshes the friend requests, then reads the contacts unless they are already loaded,
 * and looks up the accounts behind their addresses. The state object publishes the results, and
 * the body observes it, the importer and the sharing service, so the page redraws as each of them
 * changes. Sections and row states are derived anew on each drawing instead of being stored. A tap
 * on a row leaves through onPick, while invitations are handled here by a share menu.
 */
#include "ImportContactsView.h"

#include "Social/SharingService.h"
#include "Kit/ColorHex.h"
#include "Kit/ProductWebHost.h"
#include "Kit/VTPalette.h"

#include "platform/core/UserDefaults.h"
#include "platform/system/Share.h"
#include "platform/ui/Button.h"
#include "platform/ui/ForEach.h"
#include "platform/ui/Image.h"
#include "platform/ui/List.h"
#include "platform/ui/Presentation.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

namespace vantry {

// The host comes from productWebHost(), so the invitation names no address of its own. Both
// entries of the share menu use this one text.
QString friendInvitationText() {
  return QStringLiteral("Join me on Vantry — we can keep each other's habits on track. Get the app at ") +
         productWebHost() + QStringLiteral(" and add me as a friend.");
}

// The text is built when an entry is picked, not when the menu is drawn.
ui::View invitationShareMenu(ui::View label, const QString &identifier) {
  return ui::Menu(std::move(label),
                  {ui::Button(QStringLiteral("Copy invitation"), [] { platform::Share::copy(friendInvitationText()); }),
                   ui::Button(QStringLiteral("E-mail invitation"),
                              [] { platform::Share::email(QString(), friendInvitationText()); })})
      .accessibilityIdentifier(identifier);
}

// The requests are loaded ahead of the early return because they can change between two showings,
// even when the contacts do not: rowState() reads the outgoing ones to mark a row "Request sent".
QCoro::Task<> ImportContactsState::loadAndMatch() {
  co_await SharingService::shared().loadFriendRequests();
  // A book already read is neither read nor looked up again.
  if (importer.state().kind == ContactsImporter::LoadState::Kind::loaded) co_return;
  // No result is checked here. The body shows a refusal or a failure from the importer's own
  // state, and matchAccounts() returns at once when there are no candidates.
  co_await importer.load();
  co_await matchAccounts();
}

// isMatching is raised just for the look-up, and each way out after that has to lower it, or the
// "Checking" pill would stay over the list. matchesResolved separates an answered look-up from a
// missing answer: while it is false, a contact without an account is unknown, not unregistered.
QCoro::Task<> ImportContactsState::matchAccounts() {
  std::vector<QString> emails;
  for (const ContactCandidate &c : importer.candidates()) emails.push_back(c.email);
  // With nobody to ask about, both flags keep their values, so no pill flashes up.
  if (emails.empty()) co_return;
  isMatching = true;
  const platform::Result<std::vector<PartnerProfile>> found =
      co_await SharingService::shared().findUsersByEmails(std::move(emails));
  // The accounts of an earlier answer stay in place, but matchesResolved is withdrawn. The list
  // then falls back to the plain "Contacts" heading and offers no invitation to people who may
  // already have an account.
  if (!found.ok()) {
    matchesResolved = false;
    isMatching = false;
    co_return;
  }
  // Keys are lower-cased here because accountFor() and sections() search by the contact's
  // lower-cased address; changing one side alone would lose matches. If two profiles differ only
  // in case, the later one in the answer wins.
  std::map<QString, PartnerProfile> byName;
  for (const PartnerProfile &p : found.value()) byName.insert_or_assign(p.username.toLower(), p);
  // The finished map is published in one assignment, so observers never meet a half-filled one. It
  // comes before matchesResolved, so that whoever reacts to the flag already finds the new
  // accounts.
  accounts = std::move(byName);
  matchesResolved = true;
  isMatching = false;
}

// Returns a copy, so a row's tap handler keeps its profile even after a new look-up replaces the
// map.
std::optional<PartnerProfile> ImportContactsState::accountFor(const ContactCandidate &c) const {
  const std::map<QString, PartnerProfile> &known = accounts();
  const auto it = known.find(c.email.toLower());
  if (it == known.end()) return std::nullopt;
  return it->second;
}

// Keeps the importer's order. For a book with Ann, who has an account, and Bob, who has none, the
// search " an " is trimmed to "an" and leaves Ann in visible and matched and nothing in unmatched,
// provided Bob's address does not contain "an" either.
ImportContactsState::Sections ImportContactsState::sections(const std::optional<QString> &me) const {
  const QString query = search().trimmed();
  const std::map<QString, PartnerProfile> &known = accounts();
  Sections out;
  for (const ContactCandidate &c : importer.candidates()) {
    const auto account = known.find(c.email.toLower());
    const bool matched = account != known.end();
    // The user's own card can be told only by the account it matches, so it is still listed until
    // the look-up has answered, or when no user id is stored.
    if (me && matched && account->second.id == *me) continue;  // the user's own card
    if (!query.isEmpty() && !c.name.contains(query, Qt::CaseInsensitive) &&
        !c.email.contains(query, Qt::CaseInsensitive))
      continue;
    // Each visible contact also goes into exactly one of the other two lists, so their sizes add
    // up to that of visible.
    out.visible.push_back(c);
    (matched ? out.matched : out.unmatched).push_back(c);
  }
  return out;
}

// Reads the service's current lists on each call. An existing friendship takes precedence over a
// request that is still listed.
ImportContactsState::RowState ImportContactsState::rowState(const PartnerProfile &account) {
  SharingService &sharing = SharingService::shared();
  // The account may stand on either side of a friendship, so both ids are compared.
  for (const Friend &f : sharing.friends())
    if (f.userId == account.id || f.friendId == account.id) return RowState::alreadyFriend;
  // Only requests the user sent are looked at; a person who has asked the user still counts as
  // open here.
  for (const FriendRequest &r : sharing.outgoingRequests())
    if (r.toUser == account.id) return RowState::requestPending;
  return RowState::open;
}

namespace import_contacts_detail {

ui::Color secondaryInk() { return colorFromHex(u"3C3C43").opacity(0.6); }

// The unlimited frame makes the column fill the page, which centres it and lets the parchment
// reach the edges.
ui::View centred(ui::View column) {
  return column.frame(ui::FrameLimits{.maxWidth = ui::infinity, .maxHeight = ui::infinity})
      .background(palette::parchment().ignoresSafeArea());
}

ui::View statusText(const QString &text) {
  return ui::Text(text).font(ui::Font::caption()).foregroundStyle(ui::ShapeStyle::secondary());
}

// One state drives both the trailing view and the tap. A friend or a pending request gets a status
// text and a disabled row; an account that is still open gets no trailing view; a contact without
// an account gets the Invite menu, but only once the look-up has answered.
ui::View contactRow(const ContactCandidate &c, const std::optional<PartnerProfile> &account, bool resolved,
                    const ImportContactsView::OnPick &onPick) {
  using RowState = ImportContactsState::RowState;
  const RowState state = account ? ImportContactsState::rowState(*account) : RowState::open;
  const QString key = c.email.toLower();
  const ui::View icon = account ? ui::View(ui::Image::system(QStringLiteral("person.crop.circle.badge.checkmark"))
                                               .foregroundStyle(ui::Color::green()))
                                : ui::View(ui::Image::system(QStringLiteral("person.crop.circle"))
                                               .foregroundStyle(secondaryInk()));
  // The rectangular content shape lets the empty stretch beside the name take the tap as well.
  const ui::View label =
      ui::HStack(ui::VerticalAlignment::center(), 12.0,
                 {icon,
                  ui::VStack(ui::HorizontalAlignment::leading(), 2.0,
                             {ui::Text(c.name).foregroundStyle(colorFromHex(u"000000")),
                              ui::Text(c.email).font(ui::Font::footnote()).foregroundStyle(ui::ShapeStyle::secondary())}),
                  ui::Spacer(8)})
          .contentShape(ui::Rectangle());
  ui::View trailing = ui::EmptyView();
  if (state == RowState::alreadyFriend)
    trailing = statusText(QStringLiteral("Already a friend"));
  else if (state == RowState::requestPending)
    trailing = statusText(QStringLiteral("Request sent"));
  else if (!account && resolved)
    trailing = invitationShareMenu(ui::Text(QStringLiteral("Invite"))
                                       .font(ui::Font::caption().weight(ui::Font::Weight::semibold)),
                                   QStringLiteral("friends-invite-") + key)
                   .buttonStyle(ui::BorderlessButtonStyle());
  // The closure owns copies of the contact, the account and the callback, because it runs long
  // after this function has returned. With an empty onPick the tap does nothing.
  const ui::View row = ui::Button([onPick, c, account] { if (onPick) onPick(c, account); }, label)
                           .buttonStyle(ui::PlainButtonStyle())
                           .disabled(state != RowState::open)
                           .accessibilityIdentifier(QStringLiteral("friends-contact-") + key);
  // The menu stands beside the button, not inside its label, so opening it does not also pick the
  // contact.
  return ui::HStack(ui::VerticalAlignment::center(), 0.0, {row, trailing});
}

ui::View contactsList(const std::shared_ptr<ImportContactsState> &state, const ImportContactsView::OnPick &onPick) {
  const ImportContactsState &s = *state;
  const ImportContactsState::Sections sections =
      s.sections(platform::UserDefaults::standard().string(QStringLiteral("user_id")));
  const bool resolved = s.matchesResolved();
  ui::Views parts;
  // An empty list has two explanations: no candidates in the book at all, or none left after
  // filtering. The importer's unfiltered list tells them apart.
  if (sections.visible.empty()) {
    const QString text = s.importer.candidates().empty()
                             ? QStringLiteral("None of your contacts have an email address, so there's nobody to "
                                              "look up here. Add a friend by typing their email instead.")
                             : QStringLiteral("No contact matches “") + s.search() + QStringLiteral("”.");
    parts.push_back(ui::Section({ui::Text(text).foregroundStyle(ui::ShapeStyle::secondary())}));
  }
  if (!sections.matched.empty())
    parts.push_back(ui::Section(
        QStringLiteral("On Vantry"),
        {ui::ForEach(
            sections.matched, [](const ContactCandidate &c) { return c.id; },
            [state, resolved, onPick](const ContactCandidate &c) {
              // The account is looked up when the row is built, through the shared state the
              // closure holds.
              return contactRow(c, state->accountFor(c), resolved, onPick);
            })},
        QStringLiteral("These contacts already have an account. Adding one shares every habit between you both ways.")));
  // Before an answer this section holds people who may well have accounts, so its heading stays
  // neutral and it has no footer.
  if (!sections.unmatched.empty())
    parts.push_back(ui::Section(
        resolved ? QStringLiteral("Not on Vantry yet") : QStringLiteral("Contacts"),
        {ui::ForEach(
            sections.unmatched, [](const ContactCandidate &c) { return c.id; },
            [resolved, onPick](const ContactCandidate &c) { return contactRow(c, std::nullopt, resolved, onPick); })},
        resolved ? std::optional<QString>(QStringLiteral("No account uses these addresses. Click Invite to send someone "
                                                         "the app — they'll show up here once they've signed up."))
                 : std::nullopt));
  // The pill lies over the list instead of being a row in it, so the contacts do not shift when it
  // comes and goes.
  const ui::View pill = ui::when(s.isMatching(), [] {
    return ui::View(ui::HStack(ui::VerticalAlignment::center(), 8.0,
                               {ui::ProgressView(),
                                ui::Text(QStringLiteral("Checking who's on Vantry…")).font(ui::Font::footnote())})
                        .padding(ui::EdgeInsets(8, 14, 8, 14))
                        .background(palette::card(), ui::AnyShape(ui::Capsule()))
                        .padding(ui::Edge::top, 8));
  });
  return ui::List(std::move(parts))
      .accessibilityIdentifier(QStringLiteral("friends-import-contacts-list"))
      .overlay(pill, ui::Alignment::top());
}

// The pointer is taken by value, so the coroutine's frame keeps the state alive until the loading
// ends, even if the page is gone by then.
QCoro::Task<> shown(platform::CancellationToken, std::shared_ptr<ImportContactsState> state) {
  co_await state->loadAndMatch();
}

}  // namespace import_contacts_detail

ui::View ImportContactsView::body(ui::Context &ctx) const {
  namespace d = import_contacts_detail;
  // The page's own state is requested even when one was handed in; the line below then chooses
  // which of the two is used.
  const std::shared_ptr<ImportContactsState> owned =
      ctx.stateObject<ImportContactsState>([] { return new ImportContactsState; });
  const std::shared_ptr<ImportContactsState> s = state ? state : owned;
  ctx.observe(*s);
  ctx.observe(s->importer);
  ctx.observe(SharingService::shared());

  using Kind = ContactsImporter::LoadState::Kind;
  const ContactsImporter::LoadState load = s->importer.state();
  ui::View content = ui::EmptyView();
  switch (load.kind) {
    // Idle looks like loading because the task attached at the end of this function is what starts
    // the reading.
    case Kind::idle:
    case Kind::loading:
      content = d::centred(ui::VStack(ui::HorizontalAlignment::center(), 12.0,
                                      {ui::ProgressView(), ui::Text(QStringLiteral("Reading your contacts…"))
                                                               .font(ui::Font::subheadline())
                                                               .foregroundStyle(ui::ShapeStyle::secondary())}));
      break;
    case Kind::noAccess:
      content = d::centred(
                    ui::VStack(ui::HorizontalAlignment::center(), 14.0,
                               {ui::Image::system(QStringLiteral("person.crop.circle.badge.xmark"))
                                    .font(ui::Font::system(34))
                                    .foregroundStyle(ui::ShapeStyle::secondary()),
                                ui::Text(QStringLiteral("Vantry can't see your contacts")).font(ui::Font::headline()),
                                ui::Text(QStringLiteral("Turn Contacts on for Vantry in Settings to pick a friend from "
                                                        "your address book. You can always add someone by typing "
                                                        "their email instead."))
                                    .font(ui::Font::subheadline())
                                    .foregroundStyle(ui::ShapeStyle::secondary())
                                    .multilineTextAlignment(ui::TextAlignment::center)})
                        .padding(28)
                        .frame(ui::FrameLimits{.maxWidth = 460}))
                    .accessibilityIdentifier(QStringLiteral("friends-contacts-no-access"));
      break;
    case Kind::failed:
      content = d::centred(ui::VStack(ui::HorizontalAlignment::center(), 10.0,
                                      {ui::Text(QStringLiteral("Couldn't read your contacts")).font(ui::Font::headline()),
                                       ui::Text(load.error)
                                           .font(ui::Font::subheadline())
                                           .foregroundStyle(ui::ShapeStyle::secondary())
                                           .multilineTextAlignment(ui::TextAlignment::center)})
                               .padding(28));
      break;
    case Kind::loaded: {
      // The search text lives in the state, so typing publishes a change and the sections are
      // filtered again.
      const ui::Binding<QString> search([s] { return s->search(); }, [s](const QString &v) { s->search = v; });
      content = d::contactsList(s, onPick)
                    .searchable(search, QStringLiteral("Search contacts"))
                    .background(palette::parchment().ignoresSafeArea());
      break;
    }
  }
  return content.navigationTitle(QStringLiteral("Import Contacts")).task(&d::shown, s);
}

}  // namespace vantry
