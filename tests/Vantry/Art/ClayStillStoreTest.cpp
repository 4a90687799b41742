// The clay still store: what a prewarm starts (and what it never starts
// twice), that nothing decodes before it returns, where the results land, and
// that a still that cannot load stays unavailable.
#include "Art/ClayStillStore.h"

#include "support/Waits.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace vantry;

namespace {

// Drives the shared store by kind and by name, then reads back its load counter and the state it
// keeps for each name. The store is one object for the whole process, so the fixture resets it
// around each test and first waits for loads that are still under way. Tests that look at a load
// in progress keep a PoolHold alive, then let it go and run events until the stills settle. The
// failing and small pictures are written into temporary folders, so those results do not depend on
// the art that ships.
class ClayStillStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { ClayStillStore::resetSharedForTesting(); }
  void TearDown() override {
    // Waiting comes before the reset, so that a load begun by this test cannot land in the next
    // one. The result is dropped here; tests that rely on the wait assert it themselves.
    waitForLoads();
    ClayStillStore::resetSharedForTesting();
  }
  static ClayStillStore &store() { return ClayStillStore::shared(); }
  // The wait asks name by name: the stills of each kind, plus the two made-up names of the failure
  // test. A test that loads some other name has to add it here, or the wait can end while that
  // load is still running.
  static bool waitForLoads() {
    return vantry_test::runUntil([] {
      for (HabitObjectKind kind : HabitObjectKinds::allCases)
        for (const QString &name : ClayStillStore::stillNames(kind))
          if (store().isInFlight(name)) return false;
      return !store().isInFlight(QStringLiteral("ClayNoSuchStill")) &&
             !store().isInFlight(QStringLiteral("ClayBroken"));
    });
  }
};

}  // namespace

TEST_F(ClayStillStoreTest, PrewarmStartsOneLoadPerStillOfTheKindsInUse) {
  using K = HabitObjectKind;
  struct Row {
    const char *what;
    std::vector<K> kinds;
    int loads;
  };
  // Expected loads count distinct stills, not habits: water's two and the four of tech use make 6,
  // while the second water and the kind without stills add nothing.
  const std::vector<Row> rows = {
      {"no habits", {}, 0},
      {"only kinds without stills", {K::other, K::other}, 0},
      {"tech use: its four stills", {K::techUse}, 4},
      {"two habits of one kind", {K::walk, K::walk}, 2},
      {"kinds mixed", {K::water, K::other, K::techUse, K::water}, 6},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    ClayStillStore::resetSharedForTesting();
    // While the hold lives the stills stay in flight, so the second prewarm meets loads that have
    // begun but not landed. It ends with each row.
    const ClayStillStore::PoolHold hold;
    store().prewarm(row.kinds);
    EXPECT_EQ(store().loadsStarted(), row.loads);
    store().prewarm(row.kinds);
    EXPECT_EQ(store().loadsStarted(), row.loads) << "a second prewarm while loading starts nothing";
  }
  // The same question without a hold: the four stills have landed, and neither a prewarm by kind
  // nor a load by name may raise the count.
  ClayStillStore::resetSharedForTesting();
  store().prewarm({K::techUse});
  ASSERT_TRUE(waitForLoads());
  store().prewarm({K::techUse});
  store().load({QStringLiteral("ClayTechUseDamaged")});
  EXPECT_EQ(store().loadsStarted(), 4) << "loaded stills are never loaded again";
  EXPECT_TRUE(store().isSettled(ClayStillStore::stillNames(K::techUse)));
  EXPECT_TRUE(store().isSettled({})) << "nothing to wait for";
}

TEST_F(ClayStillStoreTest, PrewarmReturnsBeforeAnyDecodeAndEachStillLandsOnceOnTheMainThread) {
  const std::vector<QString> names = ClayStillStore::stillNames(HabitObjectKind::techUse);
  int heard = 0;
  bool offMain = false;
  store().subscribe([&] {
    ++heard;
    // The flag is sticky: a single call on another thread leaves it true for the check at the end.
    offMain = offMain || QThread::currentThread() != QCoreApplication::instance()->thread();
  });
  {
    // The block's end releases the hold. Were it to live on, the wait further down could not see
    // the stills settle.
    const ClayStillStore::PoolHold hold;
    store().prewarm({HabitObjectKind::techUse});
    // Events are delivered while the hold is on, so a result that had been posted too early would
    // show up in the checks that follow.
    EXPECT_TRUE(vantry_test::deliverPostedEvents());
    EXPECT_FALSE(store().isSettled(names));
    for (const QString &name : names) {
      EXPECT_TRUE(store().isInFlight(name)) << name.toStdString();
      EXPECT_FALSE(store().still(name)) << name.toStdString();
    }
  }
  // Calls heard up to here are set aside, so that the difference covers the landings alone: four
  // stills, two calls each, make 8.
  const int heardBefore = heard;
  ASSERT_TRUE(vantry_test::runUntil([&] { return store().isSettled(names); }));
  EXPECT_FALSE(offMain);
  EXPECT_EQ(heard - heardBefore, 2 * int(names.size())) << "each landing leaves flight, then arrives";
  for (const QString &name : names) {
    const std::optional<QImage> still = store().still(name);
    ASSERT_TRUE(still) << name.toStdString();
    // Only the longer side has to match the target, since the picture keeps its proportions. At a
    // display scale of 2 the target is 320 pixels.
    EXPECT_EQ(std::max(still->width(), still->height()), int(store().targetPixels())) << "downsized to the icons' pixels";
    EXPECT_DOUBLE_EQ(still->devicePixelRatio(), store().displayScale());
    EXPECT_FALSE(store().isInFlight(name));
  }
  EXPECT_DOUBLE_EQ(store().targetPixels(), 160 * store().displayScale());
}

TEST_F(ClayStillStoreTest, AStillThatCannotLoadIsUnavailableForGood) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QFile broken(QDir(dir.path()).filePath(QStringLiteral("ClayBroken.png")));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  // The bytes begin with the PNG signature and then break off into text, so the file is found and
  // looks like a PNG, yet holds no image to decode.
  broken.write("\x89PNG\r\n\x1a\nnot a picture");
  broken.close();
  // A second reset hands the store the temporary folder to look in. One of the names has no file
  // there, the other has an unreadable one.
  ClayStillStore::resetSharedForTesting({dir.path()});

  const std::vector<QString> names = {QStringLiteral("ClayNoSuchStill"), QStringLiteral("ClayBroken")};
  store().load(names);
  ASSERT_TRUE(waitForLoads());
  for (const QString &name : names) {
    EXPECT_TRUE(store().isUnavailable(name)) << name.toStdString();
    EXPECT_FALSE(store().still(name)) << name.toStdString();
  }
  EXPECT_TRUE(store().isSettled(names)) << "an unavailable still is settled";
  const int loads = store().loadsStarted();
  store().load(names);
  EXPECT_EQ(store().loadsStarted(), loads) << "no retry";
}

TEST_F(ClayStillStoreTest, ASmallerNamedPictureIsNeverEnlarged) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QImage small(40, 20, QImage::Format_ARGB32_Premultiplied);
  small.fill(Qt::red);
  ASSERT_TRUE(small.save(QDir(dir.path()).filePath(QStringLiteral("ClaySmall.png"))));
  // The longer side, 40, is below the target of 320, so the size stays as it is; the pixel ratio
  // of 2 is set all the same.
  const QImage decoded = ClayStillStore::decode({dir.path()}, QStringLiteral("ClaySmall"), 320, 2);
  EXPECT_EQ(decoded.size(), QSize(40, 20));
  EXPECT_DOUBLE_EQ(decoded.devicePixelRatio(), 2);
  // With a target of 10 the longer side shrinks from 40 to 10, a quarter, and the shorter one
  // follows from 20 to 5.
  EXPECT_EQ(ClayStillStore::decode({dir.path()}, QStringLiteral("ClaySmall"), 10, 1).size(), QSize(10, 5));
}
