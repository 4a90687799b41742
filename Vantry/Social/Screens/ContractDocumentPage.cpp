/*
 * Shows the drafted contract for signing and carries out the swipe that submits it. The body
 * collects strokes, a sending flag, an error text and the engaged contract as page state, and
 * hands the first three to submitContract along with a callback. That coroutine goes through
 * propose, sign, hold and confirm in this order, and notes its progress in the shared draft so
 * that a later swipe can take up a kept proposal. When all stages succeed, the callback either
 * replaces the questionnaire with the contract page or switches this page over to it.
 */
#include "Social/Screens/ContractDocumentPage.h"

#include "Social/SharingService.h"
#include "Kit/VTHapticButtonStyle.h"
#include "Social/ContractPalette.h"
#include "Social/Screens/ContractPromiseBlock.h"
#include "Social/Screens/ContractSignature.h"
#include "Habits/DisplayNameFromEmail.h"
#include "Social/Screens/FriendContractPage.h"
#include "Social/FriendContractService.h"

#include "platform/core/Async.h"
#include "platform/ui/Button.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

#include <QCoroTask>

namespace vantry {
namespace {

using ErrorText = std::optional<QString>;
using Engaged = std::optional<FriendContract>;

const QString kDocumentSignedOut = QStringLiteral("You're signed out. Sign in again, then submit.");

// Wraps the fetch in a task of its own that can be detached, so that the swipe doesn't wait for
// the list.
QCoro::Task<> reloadMineAfterProposal() { co_await FriendContractService::shared().fetchMine(); }

std::vector<FriendContractService::DraftLine> proposalLines(const ContractDraft &d, const QString &me) {
  std::vector<FriendContractService::DraftLine> lines;
  // Each picked habit becomes one line under the same user, and all lines carry the draft's single
  // rate.
  for (const ContractHabitCandidate &c : d.pickedCandidates())
    lines.push_back({me, c.habitId, c.name, c.goal, c.method, d.rateCents(), c.terms});
  return lines;
}

// The swipe: propose (or reuse the kept proposal), sign, engage, check. Every
// stage that fails leaves the draft's memory so the next swipe resumes.
QCoro::Task<> submitContract(std::shared_ptr<ContractDraft> d, ui::State<SignatureStrokes> strokes,
                             ui::State<bool> sending, ui::State<ErrorText> errorText,
                             std::function<void(const FriendContract &)> engaged) {
  // Stops a second swipe during a running one. No co_await lies between this check and the line
  // that sets the flag, so two swipes can't both get past it.
  if (*sending) co_return;
  const std::optional<QString> me = FriendContractService::currentUserId();
  const std::optional<PokeRecipient> recipient = d->recipient();
  if (!me || !recipient) {
    errorText = ErrorText(kDocumentSignedOut);
    co_return;
  }
  sending = true;
  errorText = ErrorText();
  FriendContractService &contracts = FriendContractService::shared();
  // Shows the stage's error and frees the bar for another swipe. It doesn't end the coroutine, so
  // each call must be followed by co_return.
  const auto fail = [&](const char *stage, const platform::Error &error) {
    errorText = ErrorText(QString::fromLatin1(stage) + QStringLiteral(" failed: ") + error.description);
    sending = false;
  };

  // Identifies the terms as they are at the swipe; a kept proposal is reused only if it was made
  // with an equal key.
  const QString key = d->termsKey();
  FriendContract contract;
  if (d->proposed && d->proposedTerms == key) {
    const QString keptId = d->proposed->id();
    // Fetched again because the kept copy dates from before signing, and an earlier swipe may have
    // got as far as a held signature. If nothing comes back, the kept copy has to do.
    const std::optional<FriendContract> fresh = co_await contracts.fetchContract(keptId);
    contract = fresh ? *fresh : *d->proposed;
  } else {
    // A finished contract is the user's own now: new terms make a new one beside it.
    if (d->proposed && !d->proposedCompleted) {
      const FriendContract replaced = *d->proposed;
      // Awaited, so the old proposal's withdrawal has ended before the new one is made. The
      // outcome isn't used: a failed withdrawal doesn't stop the submission.
      const bool discarded = co_await contracts.discardProposal(replaced);
      (void)discarded;
    }
    // Forgotten before the new proposal is attempted, so if that fails, the next swipe comes back
    // to this branch without withdrawing the old one a second time.
    d->proposed.reset();
    d->proposedCompleted = false;
    const std::vector<FriendContractService::DraftLine> lines = proposalLines(*d, *me);
    const QString proposalId = d->proposalIdForCurrentTerms();
    const QString signer = recipient->userId;
    const platform::Date start = d->start(), end = d->end();
    const std::optional<QString> noMessage;
    const platform::Result<FriendContract> saved = co_await contracts.propose(signer, lines, start, end, noMessage, proposalId);
    if (!saved) {
      fail("Saving the contract", saved.error());
      co_return;
    }
    contract = *saved;
    // Kept before anything is signed: if signing, holding or checking fails, the next swipe with
    // the same terms finds this proposal and makes no second one.
    d->proposed = contract;
    d->proposedTerms = key;  // the terms it was made with, even if they changed meanwhile
  }

  const std::optional<FriendContractSignature> own = contract.signature(me);
  // A signature that is already held skips both steps. One that was saved but not held goes
  // through both again, since the two are only run together.
  if (!own || !own->held()) {
    // A copy, so drawing on or clearing the box during the request doesn't change the strokes
    // handed over.
    const SignatureStrokes drawn = *strokes;
    const platform::Result<void> signedIt = co_await contracts.sign(contract, drawn);
    if (!signedIt) {
      fail("Saving your signature", signedIt.error());
      co_return;
    }
    const platform::Result<void> held = co_await contracts.hold(contract);
    if (!held) {
      fail("Engaging it", held.error());
      co_return;
    }
  }
  const platform::Result<FriendContract> checked = co_await contracts.confirmSignatures(contract);
  if (!checked) {
    fail("Checking the signatures", checked.error());
    co_return;
  }
  // The draft may hold another proposal by now, hence the comparison of ids. The mark keeps a
  // later swipe with new terms from withdrawing this finished contract.
  if (d->proposed && d->proposed->id() == checked->id()) d->proposedCompleted = true;
  sending = false;
  platform::detach(reloadMineAfterProposal());
  // Comes last because the callback may take the questionnaire, and this page with it, off the
  // stack.
  engaged(*checked);
}

ui::View contractSignatureLine() {
  return ui::Rectangle()
      .fill(contractSecondaryInk())
      .opacity(0.35)
      .frame(std::nullopt, 1)
      .padding(ui::EdgeInsets(0, 10, 12, 10));
}

// Both texts stay on one line and shrink to as little as 80% of their size to fit a long name into
// half the width or less.
ui::View contractSignerCaption(const QString &name, const QString &role) {
  return ui::VStack(ui::HorizontalAlignment::leading(), 1.0,
                    {ui::Text(name)
                         .font(ui::Font::caption().weight(ui::Font::Weight::semibold))
                         .foregroundColor(contractInk())
                         .lineLimit(1)
                         .minimumScaleFactor(0.8),
                     ui::Text(role).font(ui::Font::caption2()).foregroundColor(contractSecondaryInk()).lineLimit(1).minimumScaleFactor(0.8)});
}

// The height is fixed at 96, so the two parties' boxes match although one holds a canvas and the
// other a short text. The line is laid over the clipped content and therefore stays visible above
// the strokes.
ui::View documentSignatureBox(ui::View content) {
  return content.frame(ui::FrameLimits{.maxWidth = ui::infinity, .minHeight = 96, .maxHeight = 96})
      .background(ui::RoundedRectangle(14).fill(contractFill()))
      .clipShape(ui::RoundedRectangle(14))
      .overlay(contractSignatureLine(), ui::Alignment::bottom());
}

}  // namespace

// Prefers a nickname that isn't blank and otherwise derives a name from the e-mail address.
// Without a recipient the name is empty.
QString ContractDocumentPage::friendName(const ContractDraft &draft) {
  const auto &r = draft.recipient();
  if (!r) return QString();
  if (r->nickname && !r->nickname->trimmed().isEmpty()) return *r->nickname;
  return displayNameFromEmail(r->email);
}

bool ContractDocumentPage::isHouse(const ContractDraft &draft) {
  const auto &r = draft.recipient();
  return r && isHouseAccount(r->userId);
}

// The total if every picked habit is missed on every day: 500 cents, 3 habits and 10 days give
// 15000 cents. Both counts are widened to qint64 before they are multiplied.
qint64 ContractDocumentPage::worstCaseCents(const ContractDraft &draft) {
  return draft.rateCents() * qint64(draft.pickedCandidates().size()) * qint64(draft.dayCount());
}

ui::View ContractDocumentPage::body(ui::Context &ctx) const {
  // These handles are captured by value in the closures below and in submitContract; writing
  // through a copy changes the same page state.
  const ui::State<SignatureStrokes> strokes = ctx.state(SignatureStrokes{});
  const ui::State<bool> sending = ctx.state(false);
  const ui::State<ErrorText> errorText = ctx.state(ErrorText());
  const ui::State<Engaged> engaged = ctx.state(Engaged());
  const std::shared_ptr<ContractDraft> d = draft;
  ctx.observe(*d);
  ctx.observe(SharingService::shared());
  ctx.observe(FriendContractService::shared());
  const QString otherName = friendName(*d);
  // Set only by the callback's in-place path; from then on the page shows the contract and no
  // longer the draft.
  if (*engaged) return FriendContractPage(otherName, **engaged);

  const std::optional<QString> me = FriendContractService::currentUserId();
  const QString myName = displayNameFromEmail(FriendContractService::currentUserEmail());
  // The bar needs a drawn signature, at least one habit and a recipient. Being signed in isn't
  // part of this; submitContract checks it at the swipe and reports it as an error.
  const bool canPropose = !strokes->empty() && !d->pickedCandidates().empty() && d->recipient().has_value();

  std::vector<ContractPromiseHabit> habits;
  for (const ContractHabitCandidate &c : d->pickedCandidates()) {
    std::optional<FriendContractLine> preview;
    // A line needs a user id, so when signed out the habit is listed without a preview. The values
    // are those that proposalLines sends, so what is read here matches what gets proposed.
    if (me) {
      FriendContractLine l;
      l.id = c.id();
      l.userId = *me;
      l.habitId = c.habitId;
      l.habitName = c.name;
      l.habitGoal = c.goal;
      l.verificationMethod = c.method;
      l.rateCents = d->rateCents();
      // A habit without terms leaves the delays and blocked items at the line's defaults.
      if (c.terms) {
        l.editDelaySeconds = c.terms->editDelaySeconds;
        l.blockDelaySeconds = c.terms->blockDelaySeconds;
        l.blockedItems = c.terms->blockedItems;
      }
      preview = l;
    }
    habits.push_back({c.id(), c.name, d->rateCents(), preview});
  }
  const ui::View promise = ContractPromiseBlock{{},     myName,   habits, true, std::nullopt, d->start(), d->end(),
                                                worstCaseCents(*d), QStringLiteral("contract-total")}
                               .accessibilityIdentifier(QStringLiteral("contract-promise"));

  // The canvas writes into the page's strokes, which also decide whether the Clear button shows
  // and what the bar says.
  const ui::View myBox = documentSignatureBox(SignatureCanvas{{}, strokes.binding(), myName});
  // The other party can't sign here, so their box holds only a text, which differs for a house
  // account.
  const ui::View theirBox = documentSignatureBox(
      ui::Text(isHouse(*d) ? QStringLiteral("signs when you do") : QStringLiteral("waiting"))
          .font(ui::Font::caption())
          .foregroundColor(contractSecondaryInk()));
  const ui::View signatures = ui::VStack(
      ui::HorizontalAlignment::leading(), 18.0,
      {ui::VStack(ui::HorizontalAlignment::leading(), 4.0,
                  {myBox, contractSignerCaption(myName, QStringLiteral("doing the habits")),
                   ui::when(!strokes->empty(),
                            [&] {
                              // Emptying the strokes also hides this button and turns the bar back
                              // to "Sign to submit".
                              return ui::Button([strokes] { strokes = SignatureStrokes{}; },
                                                ui::Text(QStringLiteral("Clear"))
                                                    .font(ui::Font::caption())
                                                    .foregroundColor(contractSecondaryInk()))
                                  .buttonStyle(VTHapticButtonStyle::plainTap())
                                  .accessibilityIdentifier(QStringLiteral("contract-draft-clear"));
                            })}),
       ui::VStack(ui::HorizontalAlignment::leading(), 4.0,
                  {theirBox, contractSignerCaption(otherName, QStringLiteral("receiving the money"))})});

  const ui::View document =
      ui::VStack(ui::HorizontalAlignment::leading(), 22.0,
                 {promise, signatures, ui::when(errorText->has_value(), [&] {
                    return ui::Text(**errorText).font(ui::Font::footnote()).foregroundColor(ui::Color::red());
                  })})
          .padding(ui::EdgeInsets(10, 20, 20, 20));

  const std::shared_ptr<ContractDraft> forSwipe = d;
  // The questionnaire leaves the stack and the contract page takes its place,
  // so Back goes to where it was opened; shown on its own, the page changes in place.
  const std::shared_ptr<ui::NavigationContext> nav = ctx.environment<ui::NavigationContextKey>();
  const std::function<void(const FriendContract &)> onEngaged =
      [forSwipe, nav, otherName, engaged](const FriendContract &contract) {
        // Both are needed for the swap: a way to leave the questionnaire and a stack to push onto.
        // If either is missing, the page changes in place.
        if (!forSwipe->leaveQuestionnaire || !nav) {
          engaged = Engaged(contract);
          return;
        }
        // Copied first, so the function being called doesn't depend on the draft keeping its
        // member while the questionnaire goes away.
        const std::function<void()> leave = forSwipe->leaveQuestionnaire;
        leave();
        nav->pushView([otherName, contract] { return ui::View(FriendContractPage(otherName, contract)); });
      };
  const ui::View bar =
      SwipeToSubmit{{},
                    strokes->empty() ? QStringLiteral("Sign to submit") : QStringLiteral("Drag to submit"),
                    canPropose,
                    *sending,
                    [forSwipe, strokes, sending, errorText, onEngaged] {
                      // Detached, since the swipe's handler can't wait. The coroutine holds its
                      // own reference to the draft, which keeps it alive until the last stage.
                      platform::detach(submitContract(forSwipe, strokes, sending, errorText, onEngaged));
                    }}
          .padding(ui::EdgeInsets(10, 20, 8, 20))
          .background(contractPaper().ignoresSafeArea())
          .accessibilityIdentifier(QStringLiteral("contract-propose"));

  // The bar is an inset of the scroll view and not part of the document, so it stays in reach
  // however long the contract is.
  return ui::View(ui::ScrollView(ui::verticalAxis, true, document))
      .safeAreaInset(ui::Edge::bottom, bar)
      .background(contractPaper().ignoresSafeArea())
      .navigationTitle(QStringLiteral("The contract"))
      .accessibilityIdentifier(QStringLiteral("contract-document"));
}

}  // namespace vantry
