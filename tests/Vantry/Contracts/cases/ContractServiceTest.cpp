// The contract service against the fake backend: batch reads, proposing with
// a failure at each step (and the retry that makes no second contract),
// signing, holding, confirming with the house's countersignature, and the
// party rules on both sides.
#include "ContractScreenTest.h"

#include "Backend/TransportError.h"
#include "platform/core/Json.h"

namespace vantry::testing {
namespace {

const QString &kLinesPath = kContractLinesPath;
const QString &kSignaturesPath = kContractSignaturesPath;
const QString kExceptionsPath = QStringLiteral("/rest/v1/friend_contract_exceptions");
const QString &kHouse = kHouseId;

// The screens' fixture: me and "pal" on the fake backend, a fixed clock.
class ContractServiceTest : public ContractScreenTest {
 protected:
  static FriendContractService &service() { return FriendContractService::shared(); }
  void signInAsMe() { signIn(); }

  static std::vector<FriendContractService::DraftLine> draftLines(const QString &user) {
    FriendContractService::DraftLine walk{user, QStringLiteral("h-walk"), QStringLiteral("Walk"),
                                          QStringLiteral("8000 steps"), QStringLiteral("steps"), 300,
                                          ContractHabitTerms{3600, std::nullopt, std::nullopt}};
    FriendContractService::DraftLine read{user, std::nullopt, QStringLiteral("Read"), std::nullopt, std::nullopt, 150, std::nullopt};
    return {walk, read};
  }
  platform::Result<FriendContract> propose(const QString &signer, const QString &proposalId) {
    return asFriendOf(signer, [&] {
      return await(service().propose(signer, draftLines(me), *platform::Calendar::date(2026, 3, 3),
                                     *platform::Calendar::date(2026, 3, 9), QStringLiteral("Deal"),
                                     proposalId));
    });
  }
  // One contract with both signatures held, proposed by me to my friend.
  FriendContract liveContract() {
    const auto c = propose(pal, FriendContractService::newProposalId());
    EXPECT_TRUE(c.ok());
    EXPECT_TRUE(await(service().sign(*c, {{{0.1, 0.2}}})).ok());
    EXPECT_TRUE(await(service().hold(*c)).ok());
    signInAsPal();
    EXPECT_TRUE(await(service().sign(*c, {{{0.3, 0.4}}})).ok());
    EXPECT_TRUE(await(service().hold(*c)).ok());
    signInAsMe();
    return *c;
  }
};

TEST_F(ContractServiceTest, ProposeWritesTheContractAndItsLines) {
  const QString id = FriendContractService::newProposalId();
  const auto c = propose(pal, id);
  ASSERT_TRUE(c.ok()) << c.error().description.toStdString();
  EXPECT_EQ(c->id(), id);
  EXPECT_EQ(c->row.proposerId, me);
  EXPECT_EQ(c->row.periodStart, QStringLiteral("2026-03-03"));
  EXPECT_EQ(c->row.proposerUsername, QStringLiteral("me@vantry.test"));
  ASSERT_EQ(c->lines.size(), 2u);
  const QJsonObject read = rows("friend_contract_lines")[1];
  EXPECT_TRUE(read.value("habit_id").isNull());
  EXPECT_TRUE(read.value("edit_delay_seconds").isNull());
  const auto walk = std::find_if(c->lines.begin(), c->lines.end(),
                                 [](const FriendContractLine &l) { return l.habitName == QStringLiteral("Walk"); });
  ASSERT_NE(walk, c->lines.end());
  EXPECT_EQ(walk->editDelaySeconds, 3600);
  EXPECT_FALSE(walk->blockDelaySeconds);
  EXPECT_EQ(walk->habitGoal, QStringLiteral("8000 steps"));

  FriendContractService::DraftLine blank{me, QString(), QStringLiteral("Walk"), {}, {}, 1, {}};
  EXPECT_EQ(blank.id(), me + QStringLiteral("."));
  EXPECT_TRUE(blank.jsonObject(id).value("habit_id").isNull());
}

TEST_F(ContractServiceTest, ProposeRefusesBeforeSending) {
  const auto noLines = await(service().propose(pal, {}, platform::Date::now(), platform::Date::now(), {},
                                               FriendContractService::newProposalId()));
  ASSERT_FALSE(noLines.ok());
  EXPECT_EQ(noLines.error().code, 422);
  auth().signOut();
  ASSERT_TRUE(waitForBackgroundWork());
  server.clearLog();
  const auto signedOut = await(service().propose(pal, {}, platform::Date::now(), platform::Date::now(), {},
                                                 FriendContractService::newProposalId()));
  EXPECT_EQ(signedOut.error().code, 401);
  EXPECT_EQ(signedOut.error().description, QStringLiteral("Sign in to write a contract."));
  EXPECT_TRUE(server.log().empty());
}

TEST_F(ContractServiceTest, EachFailureOfProposeAndItsRetryMakeOneContract) {
  struct Case {
    const char *name;
    QByteArray method;
    QString path;
    fake::HttpReply reply;
    int times;
    int deletes;  // DELETEs of the contract the failure causes
    const char *sentence;  // empty: the backend's own
  };
  const std::vector<Case> cases = {
      {"contract refused", "POST", kContractsPath, fake::HttpReply::postgrestError(500, "XX000", "boom"), 1, 0, ""},
      {"empty reply", "POST", kContractsPath, fake::HttpReply::json(201, QJsonArray{}), 1, 0, "The contract didn't save."},
      {"contract reply lost", "POST", kContractsPath, fake::HttpReply::replyLost(), fake::FakeBackend::kDropTimes, 0, ""},
      {"lines refused", "POST", kLinesPath, fake::HttpReply::postgrestError(500, "XX000", "boom"), 1, 1, ""},
      {"lines reply lost", "POST", kLinesPath, fake::HttpReply::replyLost(), fake::FakeBackend::kDropTimes, 1, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    rows("friend_contracts").clear();
    rows("friend_contract_lines").clear();
    server.clearLog();
    const QString id = FriendContractService::newProposalId();
    server.scriptFailure(c.method, c.path, c.reply, c.times);
    const auto failed = propose(pal, id);
    ASSERT_FALSE(failed.ok());
    if (*c.sentence) {
      EXPECT_EQ(failed.error().description, QString::fromUtf8(c.sentence));
    }
    EXPECT_EQ(server.count("DELETE", kContractsPath), c.deletes);
    server.clearScriptedFailures();
    // The empty reply wrote nothing real; a lost reply wrote the row, which the retry finds.
    const auto retried = propose(pal, id);
    ASSERT_TRUE(retried.ok()) << retried.error().description.toStdString();
    EXPECT_EQ(rows("friend_contracts").size(), 1u);
    EXPECT_EQ(rows("friend_contract_lines").size(), 2u);
    EXPECT_EQ(retried->lines.size(), 2u);
  }
}

TEST_F(ContractServiceTest, ALostReReadStillGivesTheNewRow) {
  server.setOverride([n = 0](const fake::LoggedRequest &r) mutable -> std::optional<fake::HttpReply> {
    // The read-back before inserting answers; the final re-read fails.
    if (r.request.method == "GET" && r.request.path == kContractsPath && ++n == 2)
      return fake::HttpReply::postgrestError(500, "XX000", "boom");
    return std::nullopt;
  });
  const auto c = propose(pal, FriendContractService::newProposalId());
  server.setOverride({});
  ASSERT_TRUE(c.ok());
  EXPECT_EQ(c->row.signerId, pal);
  EXPECT_TRUE(c->lines.empty());
  EXPECT_TRUE(c->signatures.empty());
}

TEST_F(ContractServiceTest, SignHoldAndConfirmWithAFriend) {
  const auto c = propose(pal, FriendContractService::newProposalId());
  ASSERT_TRUE(c.ok());
  // Holding before signing changes nothing, and the check says so.
  EXPECT_TRUE(await(service().hold(*c)).ok());
  const auto early = await(service().confirmSignatures(*c));
  EXPECT_EQ(early.error().description,
            QStringLiteral("Your signature didn't stick on the server. Submit again — it won't make a second contract."));

  ASSERT_TRUE(await(service().sign(*c, {{{0.1, 0.2}, {0.3, 0.4}}})).ok());
  ASSERT_TRUE(await(service().sign(*c, {{{1.5, -0.2}}})).ok());  // an upsert: one row, the later strokes
  ASSERT_EQ(rows("friend_contract_signatures").size(), 1u);
  const auto prefer = server.requests("POST", kSignaturesPath).back().request.header("prefer");
  EXPECT_EQ(prefer, QByteArray("return=representation,resolution=merge-duplicates"));
  ASSERT_TRUE(await(service().hold(*c)).ok());
  const auto confirmed = await(service().confirmSignatures(*c));
  ASSERT_TRUE(confirmed.ok());
  EXPECT_EQ(confirmed->state(me, platform::Date::now()), FriendContractState::waitingOnThem);
  EXPECT_EQ(confirmed->signature(me)->strokes, (SignatureStrokes{{{1.5, -0.2}}}));

  signInAsPal();
  EXPECT_EQ(confirmed->state(pal, platform::Date::now()), FriendContractState::yourTurn);
  ASSERT_TRUE(await(service().sign(*c, {{{0.5, 0.5}}})).ok());
  ASSERT_TRUE(await(service().hold(*c)).ok());
  const auto live = await(service().fetchContract(c->id()));
  ASSERT_TRUE(live);
  EXPECT_EQ(live->state(pal, platform::Date::now()), FriendContractState::live);
}

TEST_F(ContractServiceTest, HouseCountersignatureWithheldThenGranted) {
  fake::setHouseCountersign(server, fake::HouseCountersign::withheld);
  const auto c = propose(kHouse.toUpper(), FriendContractService::newProposalId());
  ASSERT_TRUE(c.ok());
  ASSERT_TRUE(await(service().sign(*c, {{{0.1, 0.2}}})).ok());
  ASSERT_TRUE(await(service().hold(*c)).ok());
  const QString missing =
      QStringLiteral("You're signed, but Vantry's countersignature didn't land. Submit again to retry the check.");
  EXPECT_EQ(await(service().confirmSignatures(*c)).error().description, missing);

  fake::setHouseCountersign(server, fake::HouseCountersign::delayed);
  ASSERT_TRUE(await(service().hold(*c)).ok());
  EXPECT_EQ(await(service().confirmSignatures(*c)).error().description, missing);
  EXPECT_EQ(fake::grantHouseCountersignatures(server), 1);
  const auto confirmed = await(service().confirmSignatures(*c));
  ASSERT_TRUE(confirmed.ok());
  EXPECT_TRUE(confirmed->bothHeld());
  EXPECT_EQ(confirmed->state(me, platform::Date::now()), FriendContractState::live);
}

TEST_F(ContractServiceTest, BatchReadsCostThreeRequestsPlusPages) {
  const FriendContract first = liveContract();
  const auto second = propose(pal, FriendContractService::newProposalId());
  ASSERT_TRUE(second.ok());
  server.clearLog();
  await(service().fetchMine());
  EXPECT_EQ(server.log().size(), 3u);
  ASSERT_EQ(service().mine().size(), 2u);
  EXPECT_TRUE(service().loadedMine());
  const auto &loaded = service().mine();
  const auto firstLoaded = std::find_if(loaded.begin(), loaded.end(), [&first](const FriendContract &c) { return c.id() == first.id(); });
  ASSERT_NE(firstLoaded, loaded.end());
  EXPECT_EQ(firstLoaded->signatures.size(), 2u);
  EXPECT_EQ(firstLoaded->lines.size(), 2u);

  // A contract with more lines than one page holds.
  for (int i = 0; i < 520; ++i)
    server.tables().insert(QStringLiteral("friend_contract_lines"),
                           QJsonObject{{"id", newUuid()}, {"contract_id", first.id()}, {"user_id", me},
                                       {"habit_name", QStringLiteral("Extra %1").arg(i)}, {"rate_cents", 1},
                                       {"created_at", "2026-03-05T12:00:00+00:00"}});
  server.clearLog();
  const auto read = await(service().fetchContract(first.id()));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->lines.size(), 522u);
  EXPECT_EQ(server.count("GET", kLinesPath), 2);
  EXPECT_EQ(server.log().size(), 4u);

  // A failed read keeps what was loaded and still says it has loaded.
  server.scriptFailure("GET", kContractsPath, fake::HttpReply::postgrestError(500, "XX000", "boom"));
  await(service().fetchMine());
  EXPECT_EQ(service().mine().size(), 2u);
  EXPECT_TRUE(service().loadedMine());

  // A failed first read knows nothing: the list is not said to be empty.
  FriendContractService::resetSharedForTesting();
  server.scriptFailure("GET", kContractsPath, fake::HttpReply::postgrestError(500, "XX000", "boom"));
  await(service().fetchMine());
  EXPECT_FALSE(service().loadedMine());
  await(service().fetchMine());
  EXPECT_TRUE(service().loadedMine());
  EXPECT_EQ(service().mine().size(), 2u);
}

// Lines or signatures the server refused or gave no answer to fail the whole
// read: a contract without them would read as unsigned and offer a withdraw
// the backend refuses. The contracts shown stay, and the chat knows its read failed.
TEST_F(ContractServiceTest, LinesOrSignaturesThatFailFailTheWholeRead) {
  liveContract();
  await(service().fetchMine());
  ASSERT_EQ(service().mine().size(), 1u);
  ASSERT_EQ(service().mine()[0].lines.size(), 2u);
  for (const QString &path : {kLinesPath, kSignaturesPath}) {
    for (const bool answered : {true, false}) {
      SCOPED_TRACE(path.toStdString() + (answered ? ", refused" : ", no answer"));
      const auto fail = [&] {
        if (answered) server.scriptFailure("GET", path, fake::HttpReply::postgrestError(500, "XX000", "boom"));
        else server.dropNext("GET", path);
      };
      fail();
      const auto withPal = await(service().fetchContractsWithFriend(pal));
      ASSERT_FALSE(withPal.ok());
      EXPECT_EQ(isNoAnswer(withPal.error()), !answered);
      server.clearScriptedFailures();
      fail();
      await(service().fetchMine());
      ASSERT_EQ(service().mine().size(), 1u);
      EXPECT_EQ(service().mine()[0].lines.size(), 2u) << "the contract read whole before stays";
      EXPECT_FALSE(service().mine()[0].signatures.empty());
      server.clearScriptedFailures();
    }
  }
  EXPECT_EQ(await(service().fetchContractsWithFriend(pal))->size(), 1u);
  EXPECT_TRUE(await(service().fetchContractsWithFriend(newUuid()))->empty());
}

TEST_F(ContractServiceTest, SignedOutReadsSendNothing) {
  auth().signOut();
  ASSERT_TRUE(waitForBackgroundWork());
  server.clearLog();
  await(service().fetchMine());
  EXPECT_TRUE(service().loadedMine());
  EXPECT_TRUE(await(service().fetchMyExceptions()).empty());
  EXPECT_TRUE(await(service().fetchContractsWithFriend(pal))->empty());
  EXPECT_TRUE(await(service().fetchExceptionsForContracts({}))->empty());
  EXPECT_TRUE(await(service().requestException(FriendContract{}, platform::Date::now(), {})).ok());
  EXPECT_EQ(await(service().sign(FriendContract{}, {})).error(), FriendContractService::signedOutError());
  EXPECT_TRUE(server.log().empty());
}

TEST_F(ContractServiceTest, DayOffAskedAndDecidedOnlyByTheOtherSide) {
  const FriendContract c = liveContract();
  ASSERT_TRUE(await(service().requestException(c, *platform::Calendar::date(2026, 3, 6), QString())).ok());
  const QJsonObject sent = platform::json::parse(server.requests("POST", kExceptionsPath).back().request.body)->object();
  EXPECT_FALSE(sent.contains("reason"));
  EXPECT_EQ(sent.value("day").toString(), QStringLiteral("2026-03-06"));
  auto asked = *await(service().fetchExceptionsForContracts({c}));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].answererId, pal);
  EXPECT_EQ(exceptionsLeftThisMonth(await(service().fetchMyExceptions()), me, platform::Date::now()), 2);

  // The asker cannot decide: refused before sending, and by the backend too.
  server.clearLog();
  EXPECT_EQ(await(service().decideException(asked[0], true)).error().code, 403);
  EXPECT_TRUE(server.log().empty());
  const QueryItems byId{{QStringLiteral("id"), postgrest::eq(asked[0].id)}};
  const auto skipped = await(sharing().patch(QStringLiteral("friend_contract_exceptions"), byId,
                                             R"({"decided_at":"2026-03-05T12:00:00Z","approved":true})"));
  (void)skipped;  // a row the caller may not change is simply not matched
  EXPECT_FALSE(await(service().fetchMyExceptions())[0].decidedAt);

  signInAsPal();
  ASSERT_TRUE(await(service().decideException(asked[0], false)).ok());
  asked = *await(service().fetchExceptionsForContracts({c}));
  ASSERT_TRUE(asked[0].decidedAt);
  EXPECT_FALSE(asked[0].approved);
}

TEST_F(ContractServiceTest, OnlyTheProposerWithdrawsOnlyTheSignerDeclines) {
  const auto c = propose(pal, FriendContractService::newProposalId());
  ASSERT_TRUE(c.ok());
  server.clearLog();
  EXPECT_EQ(await(service().withdrawOrDecline(*c, true)).error().code, 403);
  EXPECT_TRUE(server.log().empty());

  signInAsPal();
  EXPECT_EQ(await(service().withdrawOrDecline(*c, false)).error().code, 403);
  // The backend refuses the same, and a signature in another's name.
  const QueryItems byId{{QStringLiteral("id"), postgrest::eq(c->id())}};
  EXPECT_FALSE(await(sharing().patch(QStringLiteral("friend_contracts"), byId, R"({"withdrawn_at":"2026-03-05T12:00:00Z"})")).ok());
  const QJsonArray forged{QJsonObject{{"contract_id", c->id()}, {"user_id", me}, {"signed_at", "2026-03-05T12:00:00Z"}}};
  EXPECT_FALSE(await(sharing().post(QStringLiteral("friend_contract_signatures"), platform::json::compact(forged),
                                    QStringLiteral("resolution=merge-duplicates")))
                   .ok());
  EXPECT_TRUE(rows("friend_contract_signatures").empty());

  ASSERT_TRUE(await(service().withdrawOrDecline(*c, true)).ok());
  const QJsonObject row = rows("friend_contracts")[0];
  EXPECT_TRUE(row.contains("declined_at"));
  EXPECT_FALSE(row.contains("withdrawn_at"));
  const auto read = await(service().fetchContract(c->id()));
  EXPECT_EQ(read->state(pal, platform::Date::now()), FriendContractState::declined);
}

TEST_F(ContractServiceTest, AProposalTheOtherSideSignedIsNeverDiscarded) {
  const FriendContract live = liveContract();
  EXPECT_FALSE(await(service().discardProposal(live)));
  EXPECT_EQ(rows("friend_contracts").size(), 1u);

  const auto fresh = propose(pal, FriendContractService::newProposalId());
  ASSERT_TRUE(fresh.ok());
  ASSERT_TRUE(await(service().sign(*fresh, {{{0.1, 0.1}}})).ok());
  EXPECT_TRUE(await(service().discardProposal(*fresh)));
  EXPECT_EQ(rows("friend_contracts").size(), 1u);
  EXPECT_EQ(rows("friend_contract_lines").size(), 2u);  // the live contract's only
  EXPECT_EQ(rows("friend_contract_signatures").size(), 2u);

  // Unreadable: kept.
  const auto third = propose(pal, FriendContractService::newProposalId());
  server.scriptFailure("GET", kContractsPath, fake::HttpReply::postgrestError(500, "XX000", "boom"));
  EXPECT_FALSE(await(service().discardProposal(*third)));
  EXPECT_EQ(rows("friend_contracts").size(), 2u);
}

TEST_F(ContractServiceTest, DebugText) {
  FriendContract c = liveContract();
  c = *await(service().fetchContract(c.id()));
  c.row.timeZone.reset();
  const QString text = FriendContractService::debugText(c, me, QStringLiteral("Pal"));
  const QStringList lines = text.split(u'\n');
  ASSERT_EQ(lines.size(), 13);
  EXPECT_EQ(lines[1], QStringLiteral("me: ") + me);
  EXPECT_EQ(lines[3], QStringLiteral("window: 2026-03-03 → 2026-03-09 (7 days, ?)"));
  EXPECT_EQ(lines[4], QStringLiteral("state: live  bothHeld: true"));
  EXPECT_EQ(lines[5], QStringLiteral("withdrawn: -  declined: -"));
  EXPECT_EQ(lines[6], QStringLiteral("daily: $4.50  worst case: $31.50"));
  EXPECT_TRUE(lines.contains(QStringLiteral("  · me Walk @ $3/day goal=8000 steps verify=steps habit=h-walk delay=3600 "
                                            "blockDelay=- blocks=-")));
  EXPECT_TRUE(lines.contains(QStringLiteral("  · me Read @ $1.50/day goal=- verify=- habit=- delay=- blockDelay=- blocks=-")));
  EXPECT_TRUE(lines[11].startsWith(QStringLiteral("  · ")));
  EXPECT_TRUE(text.contains(QStringLiteral("  · Pal signed=")));
  const QString out = FriendContractService::debugText(c, std::nullopt, QStringLiteral("Pal"));
  EXPECT_TRUE(out.contains(QStringLiteral("me: signed out")));
  EXPECT_FALSE(out.contains(QStringLiteral("· me ")));
}

}  // namespace
}  // namespace vantry::testing
