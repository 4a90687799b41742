#include "Social/Screens/FriendContractPage.h"

#include "Social/SharingService.h"
#include "Filter/FilterStatusRealtime.h"
#include "Kit/VTHapticButtonStyle.h"
#include "Social/ContractPalette.h"
#include "Social/Screens/ContractPromiseBlock.h"
#include "Social/Screens/ContractSignature.h"
#include "Habits/DisplayNameFromEmail.h"
#include "Social/FriendContractService.h"

#include "platform/core/Async.h"
#include "platform/system/Pasteboard.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

#include <QCoroTask>

namespace vantry {
namespace {

using PageError = std::optional<QString>;

struct ContractSide {
  QString userId;
  QString name;
  std::vector<ContractPromiseHabit> habits;
};

// Replaces the shown contract with a fresh read; a failed read changes nothing.
QCoro::Task<> reloadShownContract(ui::State<FriendContract> shown) {
  const QString id = shown->id();
  const std::optional<FriendContract> fresh = co_await FriendContractService::shared().fetchContract(id);
  if (fresh) shown = *fresh;
}

QCoro::Task<> reloadContractOnAppear(platform::CancellationToken, ui::State<FriendContract> shown) {
  co_await reloadShownContract(shown);
}

void reloadContractLater(ui::State<FriendContract> shown) { platform::detach(reloadShownContract(shown)); }

// Every completed swipe signs, then holds.
QCoro::Task<> submitContractSignature(ui::State<FriendContract> shown, ui::State<SignatureStrokes> strokes,
                                      ui::State<bool> working, ui::State<PageError> errorText) {
  if (*working) co_return;
  working = true;
  errorText = PageError();
  FriendContractService &contracts = FriendContractService::shared();
  const FriendContract contract = *shown;
  const SignatureStrokes drawn = *strokes;
  const platform::Result<void> signedIt = co_await contracts.sign(contract, drawn);
  if (!signedIt) {
    errorText = PageError(QStringLiteral("Couldn't sign: ") + signedIt.error().description);
    working = false;
    co_return;
  }
  const platform::Result<void> held = co_await contracts.hold(contract);
  if (!held) {
    errorText = PageError(QStringLiteral("Couldn't sign: ") + held.error().description);
    working = false;
    co_return;
  }
  co_await reloadShownContract(shown);
  strokes = SignatureStrokes{};
  working = false;
}

// Withdraws (the proposer) or declines (the signer). A press while an action
// runs sends nothing, so a double press makes one request.
QCoro::Task<> endShownContract(ui::State<FriendContract> shown, bool withdraw, ui::State<bool> working,
                               ui::State<PageError> errorText) {
  if (*working) co_return;
  working = true;
  errorText = PageError();
  const FriendContract contract = *shown;
  const platform::Result<void> done = co_await FriendContractService::shared().withdrawOrDecline(contract, !withdraw);
  if (!done) {
    errorText = PageError(QStringLiteral("Couldn't do that: ") + done.error().description);
    working = false;
    co_return;
  }
  co_await reloadShownContract(shown);
  working = false;
}

std::vector<ContractSide> contractSides(const FriendContract &c, const std::optional<QString> &me, const QString &friendName) {
  std::vector<ContractSide> sides;
  for (const QString &id : {c.row.proposerId, c.row.signerId}) {
    ContractSide side{id, me && *me == id ? displayNameFromEmail(FriendContractService::currentUserEmail()) : friendName, {}};
    for (const FriendContractLine &l : c.lines)
      if (l.userId == id) side.habits.push_back({l.id, l.habitName, l.rateCents, l});
    if (!side.habits.empty()) sides.push_back(std::move(side));
  }
  return sides;
}

ui::View contractPageSignatureRow(const std::optional<FriendContractSignature> &sig, const QString &userId,
                                  const QString &name) {
  ui::View inBox;
  if (sig && sig->strokes && !sig->strokes->empty()) {
    inBox = SignatureReplay{{}, *sig->strokes};
  } else if (sig && isHouseAccount(userId)) {
    inBox = ui::Text(QStringLiteral("Vantry")).font(contractSerif(17).italic()).foregroundColor(contractInk());
  } else {
    inBox = ui::Text(QStringLiteral("—")).font(ui::Font::footnote()).foregroundColor(contractSecondaryInk());
  }
  const QString status = !sig ? QStringLiteral("Not signed") : sig->held() ? QStringLiteral("Engaged") : QStringLiteral("Signed, not held");
  return ui::VStack(ui::HorizontalAlignment::leading(), 4.0,
                    {inBox.frame(ui::FrameLimits{.maxWidth = ui::infinity, .minHeight = 56, .maxHeight = 56})
                         .background(ui::RoundedRectangle(14).fill(contractFill())),
                     ui::Text(name).font(ui::Font::caption().weight(ui::Font::Weight::semibold)).foregroundColor(contractInk()),
                     ui::Text(status).font(ui::Font::caption2()).foregroundColor(contractSecondaryInk())});
}

ui::View contractPageSmallText(const QString &text) {
  return ui::Text(text).font(ui::Font::footnote()).foregroundColor(contractSecondaryInk());
}

}  // namespace

ui::View FriendContractPage::body(ui::Context &ctx) const {
  const ui::State<FriendContract> shown = ctx.state(contract);
  const ui::State<SignatureStrokes> strokes = ctx.state(SignatureStrokes{});
  const ui::State<bool> working = ctx.state(false);
  const ui::State<PageError> errorText = ctx.state(PageError());
  const ui::State<bool> copied = ctx.state(false);
  ctx.observe(FriendContractService::shared());
  ctx.observe(SharingService::shared());
  const qint64 friendsData = ctx.observe(FilterStatusRealtime::shared()).friendsDataSeq.get();

  const FriendContract c = *shown;
  const std::optional<QString> me = FriendContractService::currentUserId();
  const bool isProposer = me && *me == c.row.proposerId;
  const QString theirId = isProposer ? c.row.signerId : c.row.proposerId;
  const FriendContractState state = c.state(me, platform::Date::now());
  const bool bothHeld = c.bothHeld();
  const QString name = friendName;

  // 1. State card
  const bool hasMessage = c.row.message && !c.row.message->isEmpty();
  const ui::View stateCard = ui::VStack(
      ui::HorizontalAlignment::leading(), 6.0,
      {ui::Text(isProposer ? QStringLiteral("You proposed a contract") : name + QStringLiteral(" proposed a contract"))
           .font(contractSerif(20))
           .foregroundColor(contractInk()),
       contractPageSmallText(c.startDate() && c.endDate() ? contractWindowText(c.startDate(), c.endDate()) : QString()),
       ui::Text(stateLabel(state, name))
           .font(ui::Font::caption().weight(ui::Font::Weight::semibold))
           .foregroundColor(bothHeld ? contractGold() : contractSecondaryInk())
           .accessibilityIdentifier(QStringLiteral("contract-state")),
       ui::when(hasMessage, [&] {
         return ui::Text(*c.row.message).font(ui::Font::system(16)).foregroundColor(contractInk()).padding(ui::Edge::top, 2);
       })});

  // 2. Promise blocks
  ui::Views blocks;
  for (const ContractSide &side : contractSides(c, me, name)) {
    const bool mine = me && *me == side.userId;
    blocks.push_back(ContractPromiseBlock{{},
                                          side.name,
                                          side.habits,
                                          mine,
                                          c,
                                          c.startDate(),
                                          c.endDate(),
                                          c.worstCaseCents(side.userId),
                                          mine ? std::optional<QString>(QStringLiteral("contract-total")) : std::nullopt}
                         .id(side.userId));
  }

  // 3. Signatures, the viewer's first
  const ui::View signatures = ui::VStack(
      ui::HorizontalAlignment::leading(), 18.0,
      {contractPageSignatureRow(c.signature(me), me.value_or(QString()), QStringLiteral("You")),
       contractPageSignatureRow(c.signature(theirId), theirId, name)});

  // 4. Signing area
  const ui::View signing = ui::when(state == FriendContractState::yourTurn, [&] {
    const ui::View baseline = ui::Rectangle()
                                  .fill(contractSecondaryInk())
                                  .opacity(0.35)
                                  .frame(std::nullopt, 1)
                                  .padding(ui::EdgeInsets(0, 12, 10, 12));
    return ui::VStack(
        ui::HorizontalAlignment::leading(), 6.0,
        {ui::HStack({contractPageSmallText(QStringLiteral("Sign here")), ui::Spacer(8),
                     ui::when(!strokes->empty(),
                              [&] {
                                return ui::Button([strokes] { strokes = SignatureStrokes{}; },
                                                  contractPageSmallText(QStringLiteral("Clear")))
                                    .buttonStyle(VTHapticButtonStyle::plainTap())
                                    .accessibilityIdentifier(QStringLiteral("contract-clear"));
                              })}),
         // On the signature rows' card, so the place to sign shows before anything is drawn.
         ui::View(SignatureCanvas{{}, strokes.binding(), displayNameFromEmail(FriendContractService::currentUserEmail())})
             .frame(std::nullopt, 110)
             .background(ui::RoundedRectangle(14).fill(contractFill()))
             .clipShape(ui::RoundedRectangle(14))
             .overlay(baseline, ui::Alignment::bottom()),
         SwipeToSubmit{{},
                       strokes->empty() ? QStringLiteral("Sign to submit") : QStringLiteral("Drag to submit"),
                       !strokes->empty(),
                       *working,
                       [shown, strokes, working, errorText] {
                         platform::detach(submitContractSignature(shown, strokes, working, errorText));
                       }}
             .accessibilityIdentifier(QStringLiteral("contract-hold"))
             .padding(ui::Edge::top, 4)});
  });

  // 5. Error line, 6. End button
  const ui::View error = ui::when(errorText->has_value(), [&] {
    return ui::Text(**errorText).font(ui::Font::footnote()).foregroundColor(ui::Color::red());
  });
  const bool pending = state == FriendContractState::yourTurn || state == FriendContractState::waitingOnThem;
  const ui::View endButton = ui::when(pending && !bothHeld, [&] {
    const bool withdraw = isProposer;
    return ui::Button([shown, withdraw, working, errorText] { platform::detach(endShownContract(shown, withdraw, working, errorText)); },
                      ui::Text(withdraw ? QStringLiteral("Withdraw this contract") : QStringLiteral("Decline it"))
                          .font(ui::Font::footnote().weight(ui::Font::Weight::semibold))
                          .foregroundColor(ui::Color::red()),
                      ui::ButtonRole::destructive)
        .buttonStyle(VTHapticButtonStyle::plainTap())
        .accessibilityIdentifier(QStringLiteral("contract-end"));
  });

  // 7. Copy area
  const ui::View copyArea = ui::VStack(
      ui::HorizontalAlignment::leading(), 10.0,
      {ui::Text(QStringLiteral("Nothing is scored or charged yet. When the window ends you'll still have to work out the "
                               "misses between you."))
           .font(ui::Font::caption())
           .foregroundColor(contractSecondaryInk()),
       ui::Button(
           [shown, name, copied] {
             const FriendContract now = *shown;
             platform::Pasteboard::clearContents();
             if (platform::Pasteboard::setString(
                     FriendContractService::debugText(now, FriendContractService::currentUserId(), name)))
               copied = true;
           },
           ui::HStack(ui::VerticalAlignment::center(), 4.0,
                      {ui::Image::system(*copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc")),
                       ui::Text(*copied ? QStringLiteral("Copied") : QStringLiteral("Copy contract state"))})
               .font(ui::Font::footnote().weight(ui::Font::Weight::semibold))
               .foregroundColor(ui::Color::accentColor()))
           .buttonStyle(VTHapticButtonStyle::plainTap())
           .accessibilityIdentifier(QStringLiteral("contract-copy"))});

  const ui::View column =
      ui::VStack(ui::HorizontalAlignment::leading(), 18.0,
                 {stateCard, ui::VStack(ui::HorizontalAlignment::leading(), 22.0, blocks), signatures, signing, error,
                  endButton, copyArea})
          .padding(ui::EdgeInsets(14, 20, 14, 20));
  return ui::View(ui::ScrollView(ui::verticalAxis, true, column))
      .background(contractPaper().ignoresSafeArea())
      .navigationTitle(QStringLiteral("Contract"))
      .task(&reloadContractOnAppear, shown)
      .refreshable(&reloadContractOnAppear, shown)
      // The other party's signature, withdrawal or refusal shows while the page is open.
      .onChange(friendsData, [shown](const qint64 &, const qint64 &) { reloadContractLater(shown); })
      .accessibilityIdentifier(QStringLiteral("contract-page"));
}

}  // namespace vantry
