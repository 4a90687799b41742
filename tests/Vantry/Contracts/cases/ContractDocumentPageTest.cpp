// The document page: the contract drawn from the draft, signing in the user's
// box, and the swipe's submission with a failure at each stage followed by a
// retry that finishes the same contract (one contract, one held signature).
#include "ContractScreenTest.h"

#include "Social/Screens/ContractDocumentPage.h"
#include "Social/Screens/ContractSignature.h"

#include "platform/ui/Navigation.h"

namespace vantry::testing {
namespace {

// Tests build a draft, show it in a harness, sign, swipe, then compare what the page says with the
// rows and request log of the fake backend. The draft outlives the harness and carries the
// proposal in progress, which is what lets a retry or a second page continue the same contract.
class ContractDocumentPageTest : public ContractScreenTest {
 protected:
  void SetUp() override {
    ContractScreenTest::SetUp();
    // The page proposes to a friend.
    rows("friends").push_back(QJsonObject{{"id", "f-pal"}, {"user_id", me}, {"friend_id", pal}});
  }
  // Two habits at 150 cents over 7 days, so the worst case is 2 × 7 × 150 = 2100 cents. Walk has a
  // habitId and Read has none, which covers both forms of candidate id: the page's element ids end
  // in the UUID for Walk and in the name for Read.
  std::shared_ptr<ContractDraft> draftTo(const QString &recipientId, std::optional<QString> nickname = std::nullopt) {
    auto d = std::make_shared<ContractDraft>(PokeRecipient{recipientId, QStringLiteral("pal@vantry.test"), nickname});
    ContractHabitCandidate walk;
    walk.habitId = QStringLiteral("0B8E7C1A-2F3D-4E5F-8A9B-1C2D3E4F5A6B");
    walk.name = QStringLiteral("Walk");
    walk.goal = QStringLiteral("8000 steps");
    walk.method = QStringLiteral("Steps");
    walk.terms = ContractHabitTerms{3600, std::nullopt, std::nullopt};
    ContractHabitCandidate read;
    read.name = QStringLiteral("Read");
    read.goal = QStringLiteral("20 pages");
    read.method = QStringLiteral("Photo");
    read.terms = ContractHabitTerms{5400, 1800, std::vector<QString>{QStringLiteral("Adult sites")}};
    d->setCandidates({walk, read});
    d->picked = {walk.id(), read.id()};
    d->rateCents = 150;
    // Both end days count, so adding 6 days gives 7.
    d->end = platform::Calendar::addingDays(d->start(), 6);  // 7 days
    return d;
  }
  static ui::View page(const std::shared_ptr<ContractDraft> &d) { return ui::NavigationStack(ContractDocumentPage{{}, d}); }
  // Returns the first text holding " failed: ", or an empty string when no error shows, so a test
  // can also use it to check that a retry cleared the error.
  static QString errorLine(const ui::testing::Harness &h) {
    const auto found = h.findAll([](const ui::testing::Element &e) { return e.text().contains(QStringLiteral(" failed: ")); });
    return found.empty() ? QString() : found.front().text();
  }
  // One contract, its lines, and my one signature, held.
  void expectOneHeldContract() {
    // The size is asserted before the first row is read, here and for the signatures. A failed
    // ASSERT leaves this helper only; the calling test goes on.
    ASSERT_EQ(rows("friend_contracts").size(), 1u);
    // One line per picked habit, so this helper fits drafts that keep both Walk and Read.
    EXPECT_EQ(rows("friend_contract_lines").size(), 2u);
    ASSERT_EQ(rows("friend_contract_signatures").size(), 1u);
    EXPECT_EQ(rows("friend_contract_signatures")[0].value("user_id").toString(), me);
    // A signature that was saved but not yet held has no string here, so this tells a finished
    // submission from one that stopped before the hold.
    EXPECT_TRUE(rows("friend_contract_signatures")[0].value("held_at").isString());
  }
};

TEST_F(ContractDocumentPageTest, SignAndSwipeProposesAndShowsTheContractPage) {
  const auto d = draftTo(pal, QStringLiteral("  Palo "));
  ui::testing::Harness h(page(d), {430, 900});
  settle(h);
  EXPECT_EQ(ContractDocumentPage::worstCaseCents(*d), 2100);
  EXPECT_EQ(h.find(QStringLiteral("contract-total")).label(), QStringLiteral("If I miss all of it, that is $21."));
  EXPECT_TRUE(h.findText(QStringLiteral("I will pay $1.50 per habit per day for any missed habits.")));
  EXPECT_TRUE(h.findText(QStringLiteral("  Palo ")));  // the nickname as given
  EXPECT_TRUE(h.findText(QStringLiteral("waiting")));
  EXPECT_TRUE(h.find(QStringLiteral("contract-habit-0B8E7C1A-2F3D-4E5F-8A9B-1C2D3E4F5A6B")));
  EXPECT_TRUE(h.find(QStringLiteral("contract-habit-Read")));
  EXPECT_TRUE(h.findLabel(QStringLiteral("Sign to submit")));
  EXPECT_FALSE(h.find(QStringLiteral("contract-draft-clear")));
  EXPECT_TRUE(matchesReference(h, "contract-document-unsigned", {.scale = 1}));

  drawSignature(h);
  h.advance(0.1);
  ASSERT_TRUE(h.find(QStringLiteral("contract-draft-clear")));
  EXPECT_TRUE(h.findLabel(QStringLiteral("Drag to submit")));
  EXPECT_TRUE(matchesReference(h, "contract-document-signed", {.scale = 1}));
  h.tap(h.find(QStringLiteral("contract-draft-clear")));
  h.advance(0.1);
  EXPECT_FALSE(h.find(QStringLiteral("contract-draft-clear")));
  // Unsigned, the swipe does nothing.
  server.clearLog();
  // The action is accepted even while unsigned; the empty request log afterwards is what shows
  // that nothing was submitted.
  ASSERT_TRUE(h.findLabel(QStringLiteral("Sign to submit")).performAction(QStringLiteral("Submit")));
  settle(h);
  EXPECT_TRUE(server.log().empty());

  drawSignature(h);
  h.advance(0.1);
  swipe(h);
  // There is no settle between the two swipes, so the second arrives while the first submission is
  // still in progress. The single POST counted below shows it was ignored.
  swipe(h);  // while the first runs: nothing more
  settle(h);
  expectOneHeldContract();
  EXPECT_EQ(server.count("POST", kContractsPath), 1);
  EXPECT_EQ(rows("friend_contracts")[0].value("signer_id").toString(), pal);
  ASSERT_TRUE(h.find(QStringLiteral("contract-page")));
  EXPECT_FALSE(h.find(QStringLiteral("contract-document")));
  // The nickname is not trimmed: its two leading spaces follow the one after "on", which makes
  // three.
  EXPECT_EQ(h.find(QStringLiteral("contract-state")).label(), QStringLiteral("Signed — waiting on   Palo "));
  EXPECT_EQ(contracts().mine().size(), 1u);  // the list reloaded
  ASSERT_TRUE(d->proposed);
  EXPECT_TRUE(d->proposedCompleted);
}

// Someone without a pointer signs and proposes: Tab reaches the pad, Return
// signs it with their name, Tab reaches the swipe and Space proposes. The
// backend keeps those strokes as the signature, within its bounds.
TEST_F(ContractDocumentPageTest, TheKeyboardSignsWithTheNameAndSpaceProposes) {
  const auto d = draftTo(pal);
  ui::testing::Harness h(page(d), {430, 900});
  settle(h);
  // The typed strokes depend on the size of the pad, so that size is kept to compute the expected
  // strokes below.
  const QSizeF pad = signByKeyboard(h);
  ASSERT_TRUE(h.find(QStringLiteral("contract-draft-clear")));
  EXPECT_EQ(h.find(QStringLiteral("contract-signature-canvas")).value(), QStringLiteral("Signed"));
  EXPECT_TRUE(matchesReference(h, "contract-document-signed-by-name", {.scale = 1}));
  ASSERT_TRUE(vantry_testing::tabTo(h, QStringLiteral("Drag to submit")));
  h.key(Qt::Key_Space);
  settle(h);
  expectOneHeldContract();
  const QJsonValue stored = rows("friend_contract_signatures")[0].value("strokes");
  ASSERT_TRUE(stored.isArray());
  EXPECT_EQ(stored.toArray(), strokesJson(typedSignature(QStringLiteral("Me"), pad)));
  EXPECT_GE(stored.toArray().size(), 2);
  ASSERT_TRUE(h.find(QStringLiteral("contract-page")));
}

// The cases follow the order of a submission: contract, lines, signature, hold, check. Each one
// breaks a single step, expects the error to name its stage, then swipes again without the fault
// and expects the same end state as an undisturbed run.
TEST_F(ContractDocumentPageTest, EachStageFailsThenTheRetryFinishesOneContract) {
  struct Case {
    const char *name;
    const char *stage;
    std::function<void(fake::FakeBackend &)> arrange;
  };
  const auto failOnce = [](QByteArray method, QString path) {
    return [method, path](fake::FakeBackend &s) { s.scriptFailure(method, path, fake::HttpReply::postgrestError(500, "XX000", "boom")); };
  };
  const auto loseReply = [](QByteArray method, QString path) {
    // Unlike a refusal, which is scripted once, the lost reply is scripted kDropTimes over.
    return [method, path](fake::FakeBackend &s) { s.scriptFailure(method, path, fake::HttpReply::replyLost(), fake::FakeBackend::kDropTimes); };
  };
  const std::vector<Case> cases = {
      {"contract refused", "Saving the contract", failOnce("POST", kContractsPath)},
      {"contract reply lost", "Saving the contract", loseReply("POST", kContractsPath)},
      {"lines refused", "Saving the contract", failOnce("POST", kContractLinesPath)},
      {"signature refused", "Saving your signature", failOnce("POST", kContractSignaturesPath)},
      {"signature reply lost", "Saving your signature", loseReply("POST", kContractSignaturesPath)},
      {"hold refused", "Engaging it", failOnce("PATCH", kContractSignaturesPath)},
      {"check's read fails", "Checking the signatures",
       [](fake::FakeBackend &s) {
         // Once the signature is held, the next read of the contract fails.
         s.setOverride([&s, failed = false](const fake::LoggedRequest &r) mutable -> std::optional<fake::HttpReply> {
           // Returning nullopt leaves the request to the backend's normal handling. The captured
           // flag makes the fault fire once.
           if (failed || r.request.method != "GET" || r.request.path != kContractsPath) return std::nullopt;
           // Reads of the contract before the hold must succeed, or the failure would not belong
           // to the checking stage. A PATCH in the log marks the hold as sent.
           if (s.count("PATCH", kContractSignaturesPath) == 0) return std::nullopt;
           failed = true;
           return fake::HttpReply::postgrestError(500, "XX000", "boom");
         });
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one backend, so rows from the previous case would break the count of one
    // contract.
    for (const char *t : {"friend_contracts", "friend_contract_lines", "friend_contract_signatures"}) rows(t).clear();
    // Clearing the log also restarts count(). Without it, a PATCH from an earlier case would let
    // the override fail a read before this case's hold.
    server.clearLog();
    const auto d = draftTo(pal);
    ui::testing::Harness h(page(d), {430, 900});
    settle(h);
    drawSignature(h);
    h.advance(0.1);
    // The fault is set up after the page has loaded and been signed, so it meets the submission
    // and not the loading requests.
    c.arrange(server);
    swipe(h);
    settle(h);
    EXPECT_TRUE(errorLine(h).startsWith(QString::fromLatin1(c.stage) + QStringLiteral(" failed: "))) << errorLine(h).toStdString();
    EXPECT_TRUE(h.find(QStringLiteral("contract-document")));
    EXPECT_TRUE(h.findLabel(QStringLiteral("Drag to submit")));  // the strokes stay
    // The draft records a proposal once the contract and its lines are both saved, so "lines
    // refused" still leaves it empty. Wrapping the stage in QByteArray compares the text, not the
    // pointers.
    EXPECT_EQ(d->proposed.has_value(), QByteArray(c.stage) != "Saving the contract");
    // Drops any scripted failures still pending, so the retry gets ordinary replies.
    server.clearScriptedFailures();
    server.setOverride({});

    swipe(h);
    settle(h);
    EXPECT_TRUE(errorLine(h).isEmpty());
    ASSERT_TRUE(h.find(QStringLiteral("contract-page")));
    expectOneHeldContract();
  }
}

// The failed hold leaves a saved proposal that is not yet in force. Changing the rate from 150 to
// 250 then makes the next swipe replace it: one contract remains, with a new id and the new rate.
TEST_F(ContractDocumentPageTest, NewTermsAfterAFailureDiscardTheOldProposal) {
  const auto d = draftTo(pal);
  ui::testing::Harness h(page(d), {430, 900});
  settle(h);
  drawSignature(h);
  h.advance(0.1);
  server.scriptFailure("PATCH", kContractSignaturesPath, fake::HttpReply::postgrestError(500, "XX000", "boom"));
  swipe(h);
  settle(h);
  ASSERT_TRUE(d->proposed);
  const QString first = d->proposed->id();

  d->rateCents = 250;
  h.advance(0.1);
  swipe(h);
  settle(h);
  ASSERT_TRUE(h.find(QStringLiteral("contract-page")));
  expectOneHeldContract();
  EXPECT_NE(rows("friend_contracts")[0].value("id").toString(), first);
  EXPECT_EQ(rows("friend_contract_lines")[0].value("rate_cents").toInt(), 250);
}

// Three pages share one draft. The first engages a contract, the second submits unchanged terms,
// and the third submits changed ones. An engaged contract stays when terms change, unlike a
// proposal whose hold failed.
TEST_F(ContractDocumentPageTest, NewTermsAfterSuccessLeaveTheEngagedContractIntact) {
  const auto d = draftTo(pal);
  {
    ui::testing::Harness h(page(d), {430, 900});
    settle(h);
    drawSignature(h);
    h.advance(0.1);
    swipe(h);
    settle(h);
    ASSERT_TRUE(h.find(QStringLiteral("contract-page")));
  }
  const QString engaged = d->proposed->id();

  // A new document page with the same answers only checks again.
  {
    server.clearLog();
    ui::testing::Harness h(page(d), {430, 900});
    settle(h);
    // Strokes belong to the page, not the draft, so each new page has to be signed again before it
    // can submit.
    drawSignature(h);
    h.advance(0.1);
    swipe(h);
    settle(h);
    ASSERT_TRUE(h.find(QStringLiteral("contract-page")));
    EXPECT_EQ(server.count("POST", kContractsPath), 0);
    EXPECT_EQ(server.count("POST", kContractSignaturesPath), 0);
    expectOneHeldContract();
  }

  // New terms: a second contract beside the first, which is neither deleted nor withdrawn.
  ui::testing::Harness h(page(d), {430, 900});
  settle(h);
  // Dropping Walk changes the terms, so the recorded proposal no longer matches and a new contract
  // is made.
  d->picked = {QStringLiteral("Read")};
  drawSignature(h);
  h.advance(0.1);
  swipe(h);
  settle(h);
  ASSERT_TRUE(h.find(QStringLiteral("contract-page")));
  ASSERT_EQ(rows("friend_contracts").size(), 2u);
  // Looks the first contract up by id, so the check does not depend on row order.
  const auto kept = std::find_if(rows("friend_contracts").begin(), rows("friend_contracts").end(),
                                 [&](const QJsonObject &r) { return r.value("id").toString() == engaged; });
  ASSERT_NE(kept, rows("friend_contracts").end());
  // Both an absent withdrawn_at and a null one count as not withdrawn.
  EXPECT_FALSE(kept->contains("withdrawn_at") && kept->value("withdrawn_at").isString());
  EXPECT_EQ(rows("friend_contract_signatures").size(), 2u);
  EXPECT_NE(d->proposed->id(), engaged);
}

TEST_F(ContractDocumentPageTest, TheHouseCountersignatureWithheldThenGranted) {
  fake::setHouseCountersign(server, fake::HouseCountersign::delayed);
  // The upper-case id checks that the house is recognised whatever the letter case; the "signs
  // when you do" text below depends on it.
  const auto d = draftTo(kHouseId.toUpper());
  ui::testing::Harness h(page(d), {430, 900});
  settle(h);
  EXPECT_TRUE(h.findText(QStringLiteral("signs when you do")));
  drawSignature(h);
  h.advance(0.1);
  swipe(h);
  settle(h);
  EXPECT_EQ(errorLine(h), QStringLiteral("Checking the signatures failed: You're signed, but Vantry's countersignature "
                                         "didn't land. Submit again to retry the check."));
  server.clearLog();
  swipe(h);  // still withheld: only the check runs again
  settle(h);
  EXPECT_TRUE(errorLine(h).startsWith(QStringLiteral("Checking the signatures failed: ")));
  // My signature was saved and held by the first swipe, so a retry must neither post it nor hold
  // it again.
  EXPECT_EQ(server.count("POST", kContractSignaturesPath), 0);
  EXPECT_EQ(server.count("PATCH", kContractSignaturesPath), 0);

  // Exactly one countersignature is waiting, although the check has run twice.
  EXPECT_EQ(fake::grantHouseCountersignatures(server), 1);
  swipe(h);
  settle(h);
  ASSERT_TRUE(h.find(QStringLiteral("contract-page")));
  EXPECT_EQ(h.find(QStringLiteral("contract-state")).label(), QStringLiteral("Live"));
  EXPECT_EQ(rows("friend_contracts").size(), 1u);
  // Mine and the house's, which is why expectOneHeldContract, with its single signature, does not
  // fit here.
  EXPECT_EQ(rows("friend_contract_signatures").size(), 2u);
}

TEST_F(ContractDocumentPageTest, SignedOutSendsNothing) {
  const auto d = draftTo(pal);
  auth().signOut();
  // Lets the work started by signing out finish before the log is cleared, so that its requests
  // are not counted against the page.
  ASSERT_TRUE(waitForBackgroundWork());
  server.clearLog();
  ui::testing::Harness h(page(d), {430, 900});
  settle(h);
  // The draft has an e-mail address but no nickname, and the page shows a neutral word instead of
  // the address.
  EXPECT_TRUE(h.findText(QStringLiteral("friend")));  // the name from no e-mail
  EXPECT_FALSE(h.find(QStringLiteral("contract-habit-Read")));  // no preview lines: plain rows
  drawSignature(h);
  h.advance(0.1);
  swipe(h);
  settle(h);
  EXPECT_TRUE(h.findText(QStringLiteral("You're signed out. Sign in again, then submit.")));
  // The log was cleared before the page opened, so this covers loading as well as the swipe.
  EXPECT_TRUE(server.log().empty());
}

}  // namespace
}  // namespace vantry::testing
