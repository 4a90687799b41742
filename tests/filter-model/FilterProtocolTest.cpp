/*
 * Pins down the JSON exchanged with the filter provider: command messages going one way and
 * diagnostic snapshots coming back. Messages are encoded to bytes, decoded and compared, and the
 * exact text is checked where the other side depends on it. Decoding is all or nothing: a missing
 * required key, an unknown raw value or a wrong type gives an empty optional instead of a partly
 * filled record. Optional keys are left out when unset, which keeps the smallest message and the
 * smallest snapshot valid.
 */
#include "FilterModelFixture.h"

#include "FilterDiagSnapshot.h"
#include "FilterProviderMessage.h"

namespace vantry::testing {
namespace {

using FilterProtocolTest = FilterModelTest;

// The smallest snapshot that decodes, and also exactly what a default one encodes to. Tests parse
// a fresh copy and change one key, so a refusal can be traced to that key.
const char *kRequiredSnapshot =
    R"({"events":[],"counts":{},"totalPackets":0,"loadedBlockedCount":0,"loadedAllowCount":0,"capturing":false,)"
    R"("appGroupReadable":false,"configSource":"default","upstreamResolver":"","capturedDomains":[]})";

TEST_F(FilterProtocolTest, MessageWithOnlyACommandDecodes) {
  const auto m = FilterProviderMessage::decode(R"({"command":"getDiag"})");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->command, FilterProviderCommand::getDiag);
  EXPECT_FALSE(m->blockSet);
  EXPECT_FALSE(m->blockStarts);
  EXPECT_FALSE(m->enforcedLists);
  // Unset optionals leave no key behind, so the encoded bytes equal the input.
  EXPECT_EQ(m->encode(), QByteArray(R"({"command":"getDiag"})"));
}

TEST_F(FilterProtocolTest, CommandsMatchTheirRawTextExactly) {
  // Walking the full command list means a new command is covered as soon as it joins that list.
  for (FilterProviderCommand c : kAllFilterProviderCommands) {
    SCOPED_TRACE(rawValue(c).toStdString());
    EXPECT_EQ(fromRaw<FilterProviderCommand>(rawValue(c)), c);
  }
  // Raw text is case sensitive, and a message without a command is refused even when its other
  // keys are present.
  EXPECT_FALSE(FilterProviderMessage::decode(R"({"command":"GetDiag"})"));
  EXPECT_FALSE(FilterProviderMessage::decode(R"({"command":"reboot"})"));
  EXPECT_FALSE(FilterProviderMessage::decode(R"({"blockSet":""})"));
}

TEST_F(FilterProtocolTest, ApplyMessageCarriesTheBlockSetAsBase64AndTheLists) {
  FilterBlockSet s;
  s.customDomains = {QStringLiteral("example.com")};
  const FilterProviderMessage m = FilterProviderMessage::applying(s);
  const QJsonObject o = parseObject(m.encode());
  EXPECT_EQ(o.value(QLatin1String("command")).toString(), QStringLiteral("applyBlockSet"));
  // JSON cannot hold raw bytes, so the encoded block set travels as base64 text. After decoding,
  // blockSet holds the plain bytes again, ready for FilterBlockSet::decode.
  EXPECT_EQ(o.value(QLatin1String("blockSet")).toString(), QString::fromLatin1(s.encode().toBase64()));
  const auto back = FilterProviderMessage::decode(m.encode());
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, m);
  EXPECT_EQ(back->blockSet, s.encode());
  EXPECT_EQ(FilterBlockSet::decode(*back->blockSet), s);
  // One custom domain was set, yet more than one blocked name arrives: the message carries the
  // resolved list, not just what the user typed.
  EXPECT_TRUE(back->enforcedLists->blocked.size() > 1);
  // Bad base64 refuses the whole message instead of dropping the block set and keeping the
  // command.
  EXPECT_FALSE(FilterProviderMessage::decode(R"({"command":"applyBlockSet","blockSet":"not base64!"})"));
}

TEST_F(FilterProtocolTest, InstantsRoundTripExactly) {
  FilterProviderMessage m;
  m.command = FilterProviderCommand::ackTrafficBlocks;
  // Dates are written as seconds from 2001-01-01 UTC, so Unix time 0 becomes -978307200. The sum
  // 0.1 + 0.2 is 0.30000000000000004 as a double and survives only if all its digits are written.
  m.blockStarts = {platform::Date::fromReferenceSeconds(0), platform::Date::fromUnixSeconds(0),
                   platform::Date::fromUnixSeconds(1765432100.0), platform::Date::fromReferenceSeconds(0.1 + 0.2)};
  const QByteArray json = m.encode();
  EXPECT_TRUE(json.contains("[0,-978307200,"));
  const auto back = FilterProviderMessage::decode(json);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->blockStarts, m.blockStarts);
}

TEST_F(FilterProtocolTest, DefaultSnapshotEncodesOnlyRequiredKeys) {
  const QJsonObject o = FilterDiagSnapshot().toJson();
  EXPECT_EQ(o, parseObject(kRequiredSnapshot));
}

TEST_F(FilterProtocolTest, SnapshotDecodingIsStrict) {
  const auto minimal = FilterDiagSnapshot::decode(kRequiredSnapshot);
  ASSERT_TRUE(minimal);
  EXPECT_FALSE(minimal->startedAt);
  EXPECT_FALSE(minimal->trafficBlocks);
  EXPECT_FALSE(minimal->providerLog);

  QJsonObject noSource = parseObject(kRequiredSnapshot);
  noSource.remove(QLatin1String("configSource"));
  EXPECT_FALSE(FilterDiagSnapshot::fromJson(noSource));

  QJsonObject badEvent = parseObject(kRequiredSnapshot);
  // The raw verdict is "blocked" in lower case. One event with an unknown verdict refuses the
  // snapshot as a whole.
  badEvent.insert(QLatin1String("events"),
                  QJsonArray{parseObject(R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","at":1,"label":"x",)"
                                         R"("verdict":"Blocked","detail":""})")});
  EXPECT_FALSE(FilterDiagSnapshot::fromJson(badEvent));

  QJsonObject nullOptional = parseObject(kRequiredSnapshot);
  // Null in an optional key is accepted, but a value of the wrong type is not: the number 1 is no
  // boolean for readOutstanding.
  nullOptional.insert(QLatin1String("upstreamFailureStreak"), QJsonValue::Null);
  EXPECT_TRUE(FilterDiagSnapshot::fromJson(nullOptional));
  QJsonObject wrongOptional = parseObject(kRequiredSnapshot);
  wrongOptional.insert(QLatin1String("readOutstanding"), 1);
  EXPECT_FALSE(FilterDiagSnapshot::fromJson(wrongOptional));
  // Counts inside a map must be whole, non-negative numbers. Text is refused even when it spells a
  // number.
  for (const QJsonValue &count : {QJsonValue(-1), QJsonValue(1.5), QJsonValue(QStringLiteral("3"))}) {
    QJsonObject wrongCount = parseObject(kRequiredSnapshot);
    wrongCount.insert(QLatin1String("admissionRefusals"), QJsonObject{{QStringLiteral("uid 0"), count}});
    EXPECT_FALSE(FilterDiagSnapshot::fromJson(wrongCount)) << count.toVariant().toString().toStdString();
  }
}

TEST_F(FilterProtocolTest, FullSnapshotRoundTrips) {
  FilterDiagSnapshot s;
  s.events = {FilterDiagEvent::make(platform::Date::fromReferenceSeconds(5.25), QStringLiteral("ads.example.com"),
                                    FilterDiagEvent::Verdict::blocked, QStringLiteral("suffix example.com"))};
  s.counts = {{QStringLiteral("blocked"), 1}};
  s.totalPackets = 12;
  s.startedAt = platform::Date::fromReferenceSeconds(1);
  s.configSource = QStringLiteral("providerConfig");
  s.upstreamResolver = QStringLiteral("1.1.1.3");
  // Zero here, and false for readOutstanding below, are values that were set, which is different
  // from an optional left empty.
  s.upstreamFailureStreak = 0;
  s.capturedDomains = {{QStringLiteral("a.com"), 2, platform::Date::fromReferenceSeconds(1),
                        platform::Date::fromReferenceSeconds(2), CapturedDomain::Kind::site}};
  // The distinct count is 3 while the domain list is empty. The two are carried independently and
  // are not checked against each other.
  s.trafficBlocks = std::vector<FilterTrafficBlock>{{platform::Date::fromUnixSeconds(900), 3, {}, 10, std::nullopt}};
  s.readOutstanding = false;
  s.enforcedBlockedDomains = std::vector<QString>{QStringLiteral("a.com")};
  s.catalogVersion = 4;
  s.providerLog = std::vector<QString>{QStringLiteral("12:00:00.000 started")};
  s.admissionRefusals = std::map<QString, qint64>{{QStringLiteral("uid 1000"), 7}, {QStringLiteral("uid ?"), 2}};
  const auto back = FilterDiagSnapshot::decode(s.encode());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->toJson(), s.toJson());
  EXPECT_EQ(back->events, s.events);
  const QJsonObject event = parseObject(s.encode()).value(QLatin1String("events")).toArray().first().toObject();
  // QUuid writes lower case by itself, so the encoder has to raise the id to upper case.
  EXPECT_EQ(event.value(QLatin1String("id")).toString(), event.value(QLatin1String("id")).toString().toUpper());
}

TEST_F(FilterProtocolTest, VerdictsInOrder) {
  QStringList all;
  // Joining the raw values fixes both their spelling and their order, so reordering the verdict
  // list fails here.
  for (auto v : FilterDiagEvent::kAllVerdicts) all << rawValue(v);
  EXPECT_EQ(all.join(u','),
            QStringLiteral("blocked,forwarded,captured,answered,noReply,droppedNonDNS,droppedIPv6,parseFail"));
}

}  // namespace
}  // namespace vantry::testing
