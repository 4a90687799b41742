// The contract page from both sides: the proposer waits and may withdraw, the
// signer signs by swiping (sign, then hold) or declines, each only on their
// own side; the house's signature; failed holds; copying the account.
#include "ContractScreenTest.h"

#include "Shell/MainTabView.h"
#include "Social/Screens/ContractSignature.h"
#include "Social/Screens/FriendContractPage.h"

#include "platform/system/Pasteboard.h"
#include "platform/ui/Navigation.h"

namespace vantry::testing {
namespace {

class FriendContractPageTest : public ContractScreenTest {
 protected:
  static ui::View page(const QString &friendName, const FriendContract &c) {
    return ui::NavigationStack(FriendContractPage(friendName, c));
  }
};

TEST_F(FriendContractPageTest, TheProposerWaitsAndMayWithdrawOnce) {
  const FriendContract c = proposed(pal);
  signAndHold(c);
  ui::testing::Harness h(page(QStringLiteral("Pal"), c), {430, 1100});
  settle(h);
  EXPECT_TRUE(h.findText(QStringLiteral("You proposed a contract")));
  EXPECT_TRUE(h.findText(QStringLiteral("Deal?")));
  EXPECT_EQ(h.find(QStringLiteral("contract-state")).label(), QStringLiteral("Signed — waiting on Pal"));
  EXPECT_EQ(h.find(QStringLiteral("contract-total")).label(), QStringLiteral("If I miss all of it, that is $70."));
  EXPECT_TRUE(h.findText(QStringLiteral("Engaged")));
  EXPECT_TRUE(h.findText(QStringLiteral("Not signed")));
  EXPECT_FALSE(h.find(QStringLiteral("contract-hold")));
  ASSERT_TRUE(h.find(QStringLiteral("contract-end")));
  EXPECT_EQ(h.find(QStringLiteral("contract-end")).label(), QStringLiteral("Withdraw this contract"));
  EXPECT_TRUE(matchesReference(h, "contract-page-proposer-waiting", {.scale = 1}));

  server.clearLog();
  h.tap(h.find(QStringLiteral("contract-end")));
  h.tap(h.find(QStringLiteral("contract-end")));  // while the first runs: nothing more
  settle(h);
  EXPECT_EQ(server.count("PATCH", kContractsPath), 1);
  EXPECT_TRUE(rows("friend_contracts")[0].value("withdrawn_at").isString());
  EXPECT_EQ(h.find(QStringLiteral("contract-state")).label(), QStringLiteral("Withdrawn"));
  EXPECT_FALSE(h.find(QStringLiteral("contract-end")));
  EXPECT_TRUE(h.find(QStringLiteral("contract-copy")));
}

TEST_F(FriendContractPageTest, TheSignerSignsBySwipingAndTheContractGoesLive) {
  const FriendContract c = proposed(pal);
  signAndHold(c);
  signInAsPal();
  ui::testing::Harness h(page(QStringLiteral("Me"), c), {430, 1300});
  settle(h);
  EXPECT_TRUE(h.findText(QStringLiteral("Me proposed a contract")));
  EXPECT_EQ(h.find(QStringLiteral("contract-state")).label(), QStringLiteral("Waiting on you to sign"));
  EXPECT_EQ(h.find(QStringLiteral("contract-end")).label(), QStringLiteral("Decline it"));
  EXPECT_EQ(h.find(QStringLiteral("contract-total")).label(), QStringLiteral("If I miss all of it, that is $42."));
  EXPECT_FALSE(h.find(QStringLiteral("contract-clear")));
  EXPECT_TRUE(h.findLabel(QStringLiteral("Sign to submit")));
  // Before anything is drawn the place to sign shows as a box.
  EXPECT_TRUE(matchesReference(h, "contract-page-signer-unsigned", {.scale = 1}));
  drawSignature(h);
  h.advance(0.1);
  EXPECT_TRUE(h.find(QStringLiteral("contract-clear")));
  EXPECT_TRUE(matchesReference(h, "contract-page-signer-signing", {.scale = 1}));

  // The hold fails: the signature is stored but not held, the strokes stay.
  server.scriptFailure("PATCH", kContractSignaturesPath, fake::HttpReply::postgrestError(500, "XX000", "boom"));
  swipe(h);
  settle(h);
  EXPECT_TRUE(textStartingWith(h, QStringLiteral("Couldn't sign: ")).size() > 15);
  EXPECT_TRUE(h.find(QStringLiteral("contract-clear")));
  EXPECT_EQ(h.find(QStringLiteral("contract-state")).label(), QStringLiteral("Waiting on you to sign"));

  swipe(h);
  settle(h);
  EXPECT_TRUE(textStartingWith(h, QStringLiteral("Couldn't sign: ")).isEmpty());
  EXPECT_EQ(h.find(QStringLiteral("contract-state")).label(), QStringLiteral("Live"));
  EXPECT_FALSE(h.find(QStringLiteral("contract-hold")));
  EXPECT_FALSE(h.find(QStringLiteral("contract-end")));
  EXPECT_EQ(rows("friend_contract_signatures").size(), 2u);
  EXPECT_TRUE(matchesReference(h, "contract-page-live", {.scale = 1}));
}

// The signer without a pointer: Tab reaches the pad, Return signs it with
// their name, Tab reaches the swipe and Space signs and holds.
TEST_F(FriendContractPageTest, TheSignerSignsByKeyboardAndTheContractGoesLive) {
  const FriendContract c = proposed(pal);
  signAndHold(c);
  signInAsPal();
  ui::testing::Harness h(page(QStringLiteral("Me"), c), {430, 1300});
  settle(h);
  const QSizeF pad = signByKeyboard(h);
  EXPECT_TRUE(h.find(QStringLiteral("contract-clear")));
  ASSERT_TRUE(vantry_testing::tabTo(h, QStringLiteral("contract-hold")));
  h.key(Qt::Key_Space);
  settle(h);
  EXPECT_EQ(h.find(QStringLiteral("contract-state")).label(), QStringLiteral("Live"));
  ASSERT_EQ(rows("friend_contract_signatures").size(), 2u);
  const auto mine = std::find_if(rows("friend_contract_signatures").begin(), rows("friend_contract_signatures").end(),
                                 [this](const QJsonObject &r) { return r.value("user_id").toString() == pal; });
  ASSERT_NE(mine, rows("friend_contract_signatures").end());
  EXPECT_EQ(mine->value("strokes").toArray(), strokesJson(typedSignature(QStringLiteral("Pal"), pad)));
}

TEST_F(FriendContractPageTest, TheSignerDeclines) {
  const FriendContract c = proposed(pal);
  signAndHold(c);
  signInAsPal();
  ui::testing::Harness h(page(QStringLiteral("Me"), c), {430, 1300});
  settle(h);
  h.tap(h.find(QStringLiteral("contract-end")));
  settle(h);
  EXPECT_TRUE(rows("friend_contracts")[0].value("declined_at").isString());
  EXPECT_FALSE(rows("friend_contracts")[0].value("withdrawn_at").isString());
  EXPECT_EQ(h.find(QStringLiteral("contract-state")).label(), QStringLiteral("Declined"));
  EXPECT_FALSE(h.find(QStringLiteral("contract-hold")));
  EXPECT_FALSE(h.find(QStringLiteral("contract-end")));
  EXPECT_TRUE(matchesReference(h, "contract-page-declined", {.scale = 1}));
}

TEST_F(FriendContractPageTest, AProposerWhoHasNotHeldSignsLikeASignerAndStillWithdraws) {
  const FriendContract c = proposed(pal, false);
  ui::testing::Harness h(page(QStringLiteral("Pal"), c), {430, 1100});
  settle(h);
  EXPECT_EQ(h.find(QStringLiteral("contract-state")).label(), QStringLiteral("Waiting on you to sign"));
  EXPECT_TRUE(h.find(QStringLiteral("contract-hold")));
  EXPECT_EQ(h.find(QStringLiteral("contract-end")).label(), QStringLiteral("Withdraw this contract"));
  // One side promises nothing: one block.
  EXPECT_EQ(h.findAllIdentified(QStringLiteral("contract-total")).size(), 1u);
  EXPECT_FALSE(h.findText(QStringLiteral("Read")));
}

TEST_F(FriendContractPageTest, TheHouseSignatureAndTheCopiedAccount) {
  const FriendContract c = proposed(kHouseId.toUpper(), false);
  const auto shown = [](const ui::testing::Harness &h, const char *text) {
    return h.findAll([text](const ui::testing::Element &e) { return e.text() == QString::fromUtf8(text); }).size();
  };
  {
    ui::testing::Harness h(page(QStringLiteral("Vantry"), c), {430, 1100});
    settle(h);
    EXPECT_EQ(h.findAllIdentified(QStringLiteral("contract-total")).size(), 1u);
    EXPECT_EQ(shown(h, "Not signed"), 2u);
    EXPECT_GT(shown(h, "—"), 0u);  // the house's box until it signs
  }
  signAndHold(c);  // the fake countersigns for the house at once
  ui::testing::Harness h(page(QStringLiteral("Vantry"), c), {430, 1100});
  settle(h);
  EXPECT_EQ(h.find(QStringLiteral("contract-state")).label(), QStringLiteral("Live"));
  EXPECT_EQ(shown(h, "Engaged"), 2u);
  EXPECT_EQ(shown(h, "—"), 0u);  // "Vantry" in the house's box, the strokes in mine
  EXPECT_TRUE(matchesReference(h, "contract-page-house-live", {.scale = 1}));

  platform::Pasteboard::setString(QStringLiteral("before"));
  h.tap(h.find(QStringLiteral("contract-copy")));
  h.advance(0.1);
  EXPECT_EQ(h.find(QStringLiteral("contract-copy")).label(), QStringLiteral("Copied"));
  const QString copied = platform::Pasteboard::string();
  EXPECT_TRUE(copied.startsWith(QStringLiteral("CONTRACT ") + c.id()));
  EXPECT_TRUE(copied.contains(QStringLiteral("state: live  bothHeld: true")));
  h.tap(h.find(QStringLiteral("contract-copy")));
  h.advance(0.1);
  EXPECT_EQ(h.find(QStringLiteral("contract-copy")).label(), QStringLiteral("Copied"));
}

// In the window the signer reaches the page from the Friends tab, whose
// floating bar lies below the page. At rest the page runs on below the bar's
// edge; scrolled to its end, its last control clears the bar and takes the
// click, in a short window too.
TEST_F(FriendContractPageTest, CopyContractStateScrollsClearOfTheTabBar) {
  const FriendContract c = proposed(pal);
  signAndHold(c);
  signInAsPal();
  ui::testing::Harness h(MainTabView{}, {860, 900});
  settle(h);
  h.tap(h.find(QStringLiteral("tab-friends")));
  settle(h);
  h.tap(h.find(QStringLiteral("friends-contracts-open")));
  settle(h);
  h.tap(h.find(QStringLiteral("contracts-row")));
  settle(h);
  h.advance(1);
  ASSERT_TRUE(h.find(QStringLiteral("contract-hold")).exists());
  EXPECT_TRUE(matchesReference(h, "contract-page-signer-in-window", {.scale = 1}));
  h.writeArtifact("contract-page-signer-in-window", 1);
  // Scrolled to its end in a window as short as a 1000-pixel screen at 2x gives.
  h.resize(QSizeF(430, 480));
  h.advance(1);
  const QRectF bar = h.find(QStringLiteral("vt-tab-bar")).frame();
  for (int i = 0; i < 12; ++i) h.scroll(QPointF(430, 300), QPointF(0, -400));
  h.advance(1);
  const QRectF copy = h.find(QStringLiteral("contract-copy")).frame();
  EXPECT_LE(copy.bottom(), bar.top()) << "the copy button clears the tab bar";
  h.tap(copy.center());
  EXPECT_EQ(h.find(QStringLiteral("contract-copy")).label(), QStringLiteral("Copied"));
}

}  // namespace
}  // namespace vantry::testing
