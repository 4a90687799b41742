/*
 * Lets the user pick a contract's start and end dates, then whom to pay, and writes the answers
 * into one shared ContractDraft. Both steps observe that draft, so a change made through a picker
 * or a row redraws the page from the new values. Next hands the same shared pointer to the
 * following page, which therefore goes on with the same draft rather than a copy. The date step
 * leads to the who step, or past it to the document when the recipient was known beforehand. The
 * who step lists the house account first and then the friends that SharingService holds.
 */
#include "Social/Screens/ContractWindowStep.h"

#include "Social/Friend.h"
#include "Social/SharingService.h"
#include "Kit/ProductWebHost.h"
#include "Kit/VTHapticButtonStyle.h"
#include "Social/Screens/ContractDocumentPage.h"
#include "Social/ContractPalette.h"
#include "Social/Screens/ContractQuestionnaire.h"
#include "Social/FriendContractService.h"

#include "platform/core/Async.h"
#include "platform/ui/Button.h"
#include "platform/ui/ControlSize.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/ForEach.h"
#include "platform/ui/Image.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

#include <QCoroTask>

namespace vantry {
namespace {

// Spaces and tabs only (U+0020, U+0009): a nickname of those is no nickname.
QString trimmedAsciiSpacesAndTabs(const QString &s) {
  // The text kept is the half-open range from..to. On a string of blanks alone, from runs up to
  // the end, the second loop stops at once, and mid with length 0 gives an empty string.
  qsizetype from = 0, to = s.size();
  while (from < to && (s[from] == u' ' || s[from] == u'\t')) ++from;
  while (to > from && (s[to - 1] == u' ' || s[to - 1] == u'\t')) --to;
  return s.mid(from, to - from);
}

// Nothing is returned to the caller: the who step reads the list from the service it observes, so
// the rows follow once the load has changed it.
QCoro::Task<> loadFriendsForWhoStep(platform::CancellationToken) { co_await SharingService::shared().loadFriends(); }

// The outline is there in both states and merely turns transparent when unselected, and the
// checkmark is an overlay, so choosing a row doesn't change its size. The 44 points of padding on
// both sides keep the text centred and leave room for the mark at the trailing edge.
ui::View recipientRow(const QString &first, const QString &second, bool selected, std::function<void()> choose,
                      const QString &identifier) {
  const ui::View label =
      ui::VStack(ui::HorizontalAlignment::center(), 2.0,
                 {ui::Text(first).font(contractSerif(18)).foregroundColor(contractInk()).lineLimit(1).minimumScaleFactor(0.8),
                  ui::Text(second)
                      .font(ui::Font::footnote())
                      .foregroundColor(contractSecondaryInk())
                      .lineLimit(1)
                      .minimumScaleFactor(0.8)})
          .multilineTextAlignment(ui::TextAlignment::center)
          .padding(ui::EdgeInsets(16, 44, 16, 44))
          .frameMaxWidth()
          .background(ui::RoundedRectangle(18).fill(contractFill()))
          .overlay(ui::RoundedRectangle(18).stroke(contractInk().opacity(selected ? 0.9 : 0), 1.5))
          .overlay(ui::when(selected,
                            [] {
                              return ui::Image::system(QStringLiteral("checkmark"))
                                  .font(ui::Font::footnote().weight(ui::Font::Weight::bold))
                                  .foregroundColor(contractInk())
                                  .padding(ui::Edge::trailing, 16);
                            }),
                   ui::Alignment::trailing());
  return ui::Button(std::move(choose), label)
      .buttonStyle(VTHapticButtonStyle::plainTap())
      .accessibilityAddTraits(selected ? std::uint32_t(ui::AccessibilityTrait::selected) : 0u)
      .accessibilityIdentifier(identifier);
}

}  // namespace

PokeRecipient houseContractRecipient() {
  return PokeRecipient{QString(kHouseAccountId), productWebHost(), QStringLiteral("Vantry")};
}

// Picks the side that isn't the user. With userId "a" and friendId "b", me "a" gives "b", while me
// "b" gives "a". When me is absent the userId side is taken as well, since only a match with
// userId selects the friend side.
std::optional<PokeRecipient> friendContractRecipient(const Friend &f, const std::optional<QString> &me) {
  const bool first = me && *me == f.userId;
  const QString other = first ? f.friendId : f.userId;
  if (other.isEmpty()) return std::nullopt;
  // A side without a username goes by its id, so the name is filled even then.
  const QString name = first ? f.friendUsername.value_or(f.friendId) : f.userUsername.value_or(f.userId);
  std::optional<QString> nickname = first ? f.friendNickname : f.userNickname;
  // A blank nickname becomes none, so later code needs to test only for its presence. One with
  // other characters is kept as it stands, outer spaces included.
  if (nickname && trimmedAsciiSpacesAndTabs(*nickname).isEmpty()) nickname.reset();
  return PokeRecipient{other, name, nickname};
}

QString contractDayCountText(int days) {
  return QString::number(days) + QStringLiteral(" day") + (days == 1 ? QString() : QStringLiteral("s"));
}

ui::View ContractWindowStep::body(ui::Context &ctx) const {
  // The closures below capture this local pointer and not the component, so they keep the draft
  // alive even after this view value is gone.
  const std::shared_ptr<ContractDraft> d = draft;
  ctx.observe(*d);
  const auto picker = [](ui::Binding<platform::Date> value, const ContractWindow &range, const char *id,
                         const QString &name) {
    return ui::View(ui::DatePicker(ui::EmptyView(), std::move(value), ui::DateRange{range.start, range.end},
                                   ui::DatePickerComponents::date(), name))
        .datePickerStyle(ui::DatePickerStyle::compact)
        .controlSize(ui::ControlSize::large)
        .frame(ui::FrameLimits{.maxWidth = ui::infinity, .minHeight = 140, .maxHeight = 140})
        .clipped()
        .accessibilityIdentifier(QString::fromLatin1(id));
  };
  // A new start goes through moveStart, while a new end is assigned directly. Both pickers take
  // their limits from the draft, so the ranges are worked out again when body runs after a change.
  const ui::Binding<platform::Date> start([d] { return d->start(); }, [d](const platform::Date &v) { d->moveStart(v); });
  const ui::Binding<platform::Date> end([d] { return d->end(); }, [d](const platform::Date &v) { d->end = v; });

  // Centred under the centred question: a desktop date field is a small chip,
  // not a wheel across the page, and at the leading edge it would stand alone.
  const ui::View content =
      ui::VStack(ui::HorizontalAlignment::center(), 0.0,
                 {picker(start, d->startRange(), "contract-draft-start", QStringLiteral("Start date")),
                  ui::Text(QStringLiteral("to"))
                      .font(ui::Font::footnote().weight(ui::Font::Weight::semibold))
                      .foregroundColor(contractSecondaryInk())
                      .padding(ui::EdgeInsets(17, 0, 17, 0))
                      .accessibilityIdentifier(QStringLiteral("contract-draft-window-joiner")),
                  picker(end, d->endRange(), "contract-draft-end", QStringLiteral("End date")),
                  ui::Text(contractDayCountText(d->dayCount()))
                      .font(contractSerif(34, ui::Font::Weight::semibold))
                      .foregroundColor(contractInk())
                      .padding(ui::Edge::top, 44)
                      .accessibilityIdentifier(QStringLiteral("contract-draft-window"))})
          .frameMaxWidth()
          .multilineTextAlignment(ui::TextAlignment::center)
          .padding(ui::EdgeInsets(0, 20, 0, 20));
  // The total of 3 or 4 and the page behind Next both hang on this flag and have to agree: a known
  // recipient makes this the last question.
  const bool known = d->recipientWasKnown;
  const auto next = [d, known] {
    return known ? ui::View(ContractDocumentPage{{}, d}) : ui::View(ContractWhoStep{{}, d});
  };
  // The window is normalized on appearing, which keeps body itself free of writes to the draft it
  // observes.
  return ContractQuestionPage{{}, QStringLiteral("When does it run?"), 3, known ? 3 : 4, content,
                              ContractNextLink{{}, QStringLiteral("Next"), true, next}}
      .onAppear([d] { d->normalizeWindow(); })
      .accessibilityIdentifier(QStringLiteral("contract-step-end"));
}

ui::View ContractWhoStep::body(ui::Context &ctx) const {
  const std::shared_ptr<ContractDraft> d = draft;
  ctx.observe(*d);
  const std::vector<Friend> friends = ctx.observe(SharingService::shared()).friends();
  const std::optional<QString> me = FriendContractService::currentUserId();
  const std::optional<PokeRecipient> chosen = d->recipient();
  // Holds chosen by reference, so it may be used only while body runs and must not be stored in a
  // row's action.
  const auto isChosen = [&chosen](const QString &userId) { return chosen && chosen->userId == userId; };

  const PokeRecipient house = houseContractRecipient();
  ui::Views rows{recipientRow(QStringLiteral("Vantry"), house.email, chosen && isHouseAccount(chosen->userId),
                              [d, house] { d->recipient = house; }, QStringLiteral("contract-friend-house"))};
  // A friendship with no id on the other side gets no row. The action captures its own copy of the
  // recipient, because r ends with the loop pass, and the friendship's id gives the row an
  // identity that doesn't depend on its position.
  for (const Friend &f : friends) {
    const auto r = friendContractRecipient(f, me);
    if (!r) continue;
    const PokeRecipient recipient = *r;
    rows.push_back(recipientRow(f.displayName(me), recipient.email, isChosen(recipient.userId),
                                [d, recipient] { d->recipient = recipient; },
                                QStringLiteral("contract-friend-") + f.id)
                       .id(f.id));
  }
  // Tests the friend list and not the rows, which always hold the house account. The hint
  // therefore also shows while the first load is still under way.
  rows.push_back(ui::when(friends.empty(), [] {
    return ui::Text(QStringLiteral("Add a friend and they'll show up here too."))
        .font(ui::Font::footnote())
        .foregroundColor(contractSecondaryInk())
        .multilineTextAlignment(ui::TextAlignment::center)
        .padding(ui::Edge::top, 4);
  }));
  const ui::View list = ui::VStack(ui::HorizontalAlignment::center(), 10.0, rows).padding(ui::EdgeInsets(0, 20, 20, 20));
  // Next depends on a recipient being chosen. Tapping a row writes to the observed draft, which
  // runs body again and brings chosen up to date.
  return ContractQuestionPage{{},
                              QStringLiteral("Who do you want to pay if you fail?"),
                              4,
                              d->recipientWasKnown ? 3 : 4,
                              ContractFittedScrollView{{}, list},
                              ContractNextLink{{}, QStringLiteral("Next"), chosen.has_value(),
                                               [d] { return ui::View(ContractDocumentPage{{}, d}); }}}
      .task(&loadFriendsForWhoStep)
      .accessibilityIdentifier(QStringLiteral("contract-step-who"));
}

}  // namespace vantry
