// What the contract screen tests share: the fake backend with me and a friend
// ("pal"), a fixed clock (Thursday 5 March 2026, noon), and small steps on a
// hosted screen: draw a signature, swipe, wait for the backend.
#pragma once

#include "Vantry/Backend/BackendTestSupport.h"

#include "Social/FriendContractService.h"

#include "backend/local/ContractRoutes.h"

#include "support/ClayStills.h"
#include "support/FocusOrder.h"
#include "support/ReferenceImages.h"

#include "platform/core/Calendar.h"
#include "platform/ui/Testing.h"

namespace vantry::testing {

inline const QString kContractsPath = QStringLiteral("/rest/v1/friend_contracts");
inline const QString kContractLinesPath = QStringLiteral("/rest/v1/friend_contract_lines");
inline const QString kContractSignaturesPath = QStringLiteral("/rest/v1/friend_contract_signatures");
inline const QString kHouseId = QStringLiteral("00000000-0000-4000-8000-000000000001");

class ContractScreenTest : public BackendTest {
 protected:
  QString me, pal;

  void SetUp() override {
    BackendTest::SetUp();
    ASSERT_TRUE(vantry_test::loadAllClayStills());
    FriendContractService::resetSharedForTesting();
    platform::Clock::setFixed(*platform::Calendar::date(2026, 3, 5, 12, 0));
    pal = server.addUser(QStringLiteral("pal@vantry.test"), QStringLiteral("secret-1")).id;
    me = signIn().id;
  }
  void TearDown() override {
    EXPECT_TRUE(waitForBackgroundWork());
    FriendContractService::resetSharedForTesting();
    BackendTest::TearDown();
  }
  static FriendContractService &contracts() { return FriendContractService::shared(); }
  std::vector<QJsonObject> &rows(const char *table) { return server.tables().rows(QLatin1String(table)); }
  void signInAsPal() { signIn(QStringLiteral("pal@vantry.test")); }

  // Lets every request and task started by the screen end, then draws.
  void settle(ui::testing::Harness &h) {
    h.advance(0.05);
    ASSERT_TRUE(waitForBackgroundWork());
    h.advance(0.05);
    ASSERT_TRUE(waitForBackgroundWork());
    h.advance(0.05);
  }
  static void drawSignature(ui::testing::Harness &h) {
    const QRectF f = h.find(QStringLiteral("contract-signature-canvas")).frame();
    h.drag(f.topLeft() + QPointF(24, f.height() * 0.6), f.topLeft() + QPointF(f.width() * 0.5, f.height() * 0.3), 6);
    h.drag(f.topLeft() + QPointF(f.width() * 0.45, f.height() * 0.7), f.topLeft() + QPointF(f.width() * 0.8, f.height() * 0.4), 4);
  }
  // Tab to the pad and sign it with the name by Return; the pad's size, which its strokes depend on.
  static QSizeF signByKeyboard(ui::testing::Harness &h) {
    EXPECT_TRUE(vantry_testing::tabTo(h, QStringLiteral("contract-signature-canvas")));
    const QSizeF pad = h.find(QStringLiteral("contract-signature-canvas")).frame().size();
    h.key(Qt::Key_Return);
    h.advance(0.1);
    return pad;
  }
  // The swipe's own action, as a completed drag or the accessibility action runs it.
  static void swipe(ui::testing::Harness &h) {
    ASSERT_TRUE(h.findLabel(QStringLiteral("Drag to submit")).performAction(QStringLiteral("Submit")));
  }
  static QString textStartingWith(const ui::testing::Harness &h, const QString &prefix) {
    const auto found = h.findAll([&prefix](const ui::testing::Element &e) { return e.text().startsWith(prefix); });
    return found.empty() ? QString() : found.front().text();
  }

  // Contracts go between friends: a proposal made as their friend, where the
  // test holds no friendship of its own, leaves the friends table as it was.
  template <class Propose>
  auto asFriendOf(const QString &other, Propose propose) {
    const QString self = FriendContractService::currentUserId().value_or(me);
    const auto between = [&](const QJsonObject &r) {
      const QString a = r.value("user_id").toString(), b = r.value("friend_id").toString();
      return (a == self && b == other) || (a == other && b == self);
    };
    const bool lent =
        other.toLower() != kHouseId && std::none_of(rows("friends").begin(), rows("friends").end(), between);
    if (lent)
      rows("friends").push_back(QJsonObject{{"id", "f-lent"}, {"user_id", self}, {"friend_id", other}});
    auto result = propose();
    if (lent)
      std::erase_if(rows("friends"),
                    [](const QJsonObject &r) { return r.value("id") == QStringLiteral("f-lent"); });
    return result;
  }

  // A contract from me to `signer` with one line each, saved through the service.
  FriendContract proposed(const QString &signer, bool withTheirLine = true) {
    std::vector<FriendContractService::DraftLine> lines{
        {me, QStringLiteral("0B8E7C1A-2F3D-4E5F-8A9B-1C2D3E4F5A6B"), QStringLiteral("Walk"), QStringLiteral("8000 steps"),
         QStringLiteral("Steps"), 500, ContractHabitTerms{3600, std::nullopt, std::nullopt}}};
    if (withTheirLine)
      lines.push_back({signer, std::nullopt, QStringLiteral("Read"), QStringLiteral("20 pages"), QStringLiteral("Photo"), 300, std::nullopt});
    const auto c = asFriendOf(signer, [&] {
      return await(contracts().propose(signer, lines, *platform::Calendar::date(2026, 3, 3),
                                       *platform::Calendar::date(2026, 3, 16), QStringLiteral("Deal?"),
                                       FriendContractService::newProposalId()));
    });
    EXPECT_TRUE(c.ok());
    return *c;
  }
  void signAndHold(const FriendContract &c) {
    EXPECT_TRUE(await(contracts().sign(c, {{{0.1, 0.6}, {0.3, 0.2}, {0.5, 0.7}, {0.8, 0.3}}})).ok());
    EXPECT_TRUE(await(contracts().hold(c)).ok());
  }
  FriendContract reread(const FriendContract &c) { return *await(contracts().fetchContract(c.id())); }
};

}  // namespace vantry::testing
