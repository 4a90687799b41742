// Two homes on one fake code host: an item filed on one is moved and
// answered on the other, and both end with the same record.
#include "EngineFixture.h"

using namespace engine_test;

namespace {

// Runs one item through two engines that share only the fake host: home A files it with a picture,
// home B pulls, moves and answers it, and A then pulls the outcome. Each step ends in a sync,
// because changes travel only through the host.
class TwoHomes : public EngineTest {};

TEST_F(TwoHomes, FiledHereMovedAndAnsweredThereBothConverge) {
  seed({{QStringLiteral("README.md"), "items below"}});
  auto a = newEngine({}, QStringLiteral("a-"));
  auto b = newEngine({}, QStringLiteral("b-"));

  Shingle filed = item(QStringLiteral("t1"), "2025-12-29T09:00:00Z", "The button does nothing");
  ASSERT_TRUE(a->apply(SyncChange::upsert(filed, ShingleFolder::human, {{png("voice"), QStringLiteral("note.png")}})));
  run(a->syncNow());
  ASSERT_TRUE(a->pendingIds().empty());

  platform::Clock::advance(60);
  run(b->syncNow());
  ASSERT_EQ(ids(b->shingles(ShingleFolder::human)), QStringList{"t1"});
  ASSERT_TRUE(b->apply(SyncChange::move(QStringLiteral("t1"), ShingleFolder::agent)));
  // Copied after the move so that it carries the promotion stamp; an earlier copy would write the
  // item back without it.
  Shingle answered = b->records().at(QStringLiteral("t1")).shingle;
  answered.addResult(testEntry(SyncEngine::isoTimestamp(platform::Clock::now()), TestVerdict::failed));
  ASSERT_TRUE(b->apply(SyncChange::upsert(answered, ShingleFolder::agent)));
  run(b->syncNow());
  ASSERT_TRUE(b->pendingIds().empty());

  platform::Clock::advance(300);  // past the grace of A's own push
  run(a->syncNow());
  // B syncs once more, to show that A's pull sent back nothing that alters the result.
  run(b->syncNow());
  for (const auto &engine : {a, b}) {
    const ShingleRecord &r = engine->records().at(QStringLiteral("t1"));
    EXPECT_EQ(r.folder, ShingleFolder::agent);
    EXPECT_FALSE(r.dirty.has_value());
    EXPECT_EQ(r.remoteFolders, std::set<ShingleFolder>{ShingleFolder::agent});
    EXPECT_EQ(r.shingle.results.size(), 1u);
    EXPECT_EQ(r.shingle.promotedBy, QStringLiteral("human"));
  }
  // Only the items' JSON is compared, since bookkeeping such as the push time belongs to each
  // home.
  EXPECT_EQ(a->records().at(QStringLiteral("t1")).shingle.toJson(), b->records().at(QStringLiteral("t1")).shingle.toJson());
  EXPECT_TRUE(hostHas(ShingleFolder::agent, QStringLiteral("t1")));
  EXPECT_TRUE(hostHas(ShingleFolder::agent, QStringLiteral("t1"), QStringLiteral("note.png")));
  // The move must also clear the old folder, picture included.
  EXPECT_FALSE(hostHas(ShingleFolder::human, QStringLiteral("t1")));
  EXPECT_FALSE(hostHas(ShingleFolder::human, QStringLiteral("t1"), QStringLiteral("note.png")));
}

}  // namespace
