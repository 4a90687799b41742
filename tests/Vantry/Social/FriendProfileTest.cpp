// Friends' private pictures (the store and the avatar) and the friend profile
// page against the fake backend: the nickname saved once and trimmed, the
// picture picked and removed, and removing the friend (a refusal keeps all).
#include "Vantry/Backend/BackendTestSupport.h"

#include "Social/Screens/FriendPhotoStore.h"
#include "Social/Screens/FriendProfilePage.h"

#include "platform/core/Paths.h"
#include "platform/system/FilePanel.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Testing.h"
#include "support/ClayStills.h"
#include "support/ReferenceImages.h"
#include "support/Waits.h"

#include <QDir>
#include <QFile>
#include <QPainter>

namespace vantry::testing {
namespace {

using vantry_testing::matchesReference;

QImage friendPicture(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(QColor(0x8A, 0x65, 0x43));
  // A zero width or height makes a null QImage, which a QPainter cannot paint on.
  if (w > 0 && h > 0) {
    QPainter p(&image);
    p.setBrush(QColor(0xF2, 0xD0, 0x8A));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(w * 0.25, h * 0.2, w * 0.5, h * 0.5));
  }
  return image;
}

class FriendPhotoStoreTest : public ::testing::Test {
 protected:
  // The store is shared across the process and remembers what it looked up, so it is dropped
  // before and after each test.
  void SetUp() override { FriendPhotoStore::resetSharedForTesting(); }
  void TearDown() override {
    FriendPhotoStore::resetSharedForTesting();
    QDir(platform::Paths::documentsDir()).removeRecursively();
  }
  // Asks shared() afresh on each call, so that after resetSharedForTesting() the tests reach the
  // new store and not a reference to the old one.
  static FriendPhotoStore &photos() { return FriendPhotoStore::shared(); }
};

TEST_F(FriendPhotoStoreTest, StoresDownscaledRemovesAndRemembers) {
  const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
  // Only a UUID names a file, so no crafted id reaches a path.
  EXPECT_EQ(FriendPhotoStore::photoPath(QStringLiteral("../a.b/c")), std::nullopt);
  ASSERT_TRUE(FriendPhotoStore::photoPath(id));
  EXPECT_TRUE(FriendPhotoStore::photoPath(id)->endsWith(QStringLiteral("/friend_photos/") + id + QStringLiteral(".jpg")));
  // A refused id leaves the version alone; it rises when a picture is stored or removed.
  photos().setPhoto(friendPicture(10, 10), QStringLiteral("../escape"));
  EXPECT_EQ(photos().version.get(), 0);
  EXPECT_EQ(photos().photo(QStringLiteral("../escape")), std::nullopt);

  // The longer side is capped at 512 and the proportions stay: 1024 by 512 is halved, 300 by 200
  // fits and is not enlarged, and a null image stays null.
  EXPECT_EQ(FriendPhotoStore::downscaled(friendPicture(1024, 512)).size(), QSize(512, 256));
  EXPECT_EQ(FriendPhotoStore::downscaled(friendPicture(300, 200)).size(), QSize(300, 200));
  EXPECT_TRUE(FriendPhotoStore::downscaled(QImage()).isNull());

  photos().setPhoto(friendPicture(1024, 512), id);
  EXPECT_EQ(photos().version.get(), 1);
  // Read straight from disk, so it proves the downscaled size was written and not merely held in
  // memory.
  EXPECT_EQ(QImage(*FriendPhotoStore::photoPath(id)).size(), QSize(512, 256));
  // A fresh store reads the file once.
  FriendPhotoStore::resetSharedForTesting();
  ASSERT_TRUE(photos().photo(id));
  EXPECT_EQ(photos().photo(id)->size(), QSize(512, 256));

  // A picture that cannot be encoded changes nothing.
  photos().setPhoto(QImage(), id);
  // Counting began again at 0 with the store made after the reset above; the earlier 1 belonged to
  // the old one.
  EXPECT_EQ(photos().version.get(), 0);

  photos().setPhoto(std::nullopt, id);
  EXPECT_EQ(photos().version.get(), 1);
  EXPECT_FALSE(QFile::exists(*FriendPhotoStore::photoPath(id)));
  // The absence is remembered even when a file of that name comes back.
  QDir().mkpath(QFileInfo(*FriendPhotoStore::photoPath(id)).path());
  // Saved behind the store's back, without setPhoto(), so the store is not told and its remembered
  // absence stands.
  friendPicture(20, 20).save(*FriendPhotoStore::photoPath(id), "JPEG");
  EXPECT_EQ(photos().photo(id), std::nullopt);
}

TEST_F(FriendPhotoStoreTest, AvatarFallsBackToTheInitialOrASymbol) {
  const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
  const auto shows = [](FriendAvatarView v, const QString &text) {
    ui::testing::Harness h(v, {60, 60});
    return h.findText(text).exists();
  };
  // The initial is the first letter after trimming, in upper case: " ada" gives "A". A name of
  // blanks has none and must not be drawn as blank text.
  EXPECT_TRUE(shows({{}, QStringLiteral(" ada"), id, 44}, QStringLiteral("A")));
  EXPECT_FALSE(shows({{}, QStringLiteral("  "), id, 44}, QStringLiteral(" ")));
  // From here a picture exists for id, so the initial gives way to it; without an id the avatar
  // cannot look it up and shows the initial again.
  photos().setPhoto(friendPicture(64, 64), id);
  EXPECT_FALSE(shows({{}, QStringLiteral("ada"), id, 44}, QStringLiteral("A")));
  EXPECT_TRUE(shows({{}, QStringLiteral("ada"), std::nullopt, 44}, QStringLiteral("A")));
}

class FriendProfilePageTest : public BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    ASSERT_TRUE(vantry_test::loadAllClayStills());
    FriendPhotoStore::resetSharedForTesting();
    // The panel answers at once with whatever picked holds when the button is tapped, so a test
    // sets picked before the tap.
    platform::FilePanel::setPresenterForTesting(
        [this](const platform::FilePanelRequest &, platform::FilePanel::Handler done) { done(std::vector<QString>{picked}); });
  }
  void TearDown() override {
    // The page goes first, while the presenter, the photo store and the backend it uses are still
    // there.
    harness.reset();
    platform::FilePanel::setPresenterForTesting({});
    FriendPhotoStore::resetSharedForTesting();
    BackendTest::TearDown();
  }
  // Signed in with one friend, Ada, and her profile shown.
  void openAdaProfile() {
    const fake::FakeUser &me = signIn();
    ada = newUuid();
    friendshipId = newUuid();
    // The row goes straight into the table, with no request to accept. loadFriends() then has to
    // finish before the page is shown, since the page takes its friend from the loaded list.
    server.tables().insert(QStringLiteral("friends"),
                           QJsonObject{{"id", friendshipId}, {"user_id", me.id}, {"friend_id", ada},
                                       {"user_username", "me@vantry.test"}, {"friend_username", "ada.lovelace@mail.test"}});
    await(sharing().loadFriends());
    show(friendshipId);
  }
  void show(const QString &id) {
    harness = std::make_unique<ui::testing::Harness>(
        ui::NavigationStack(ui::View(FriendProfilePage{{}, id, [this] { ++removedCalls; }})), QSizeF(420, 720));
    harness->update();
  }
  void settle() {
    EXPECT_TRUE(waitForBackgroundWork());
    harness->update();
  }
  int nicknameCalls() { return int(server.requests("POST", QStringLiteral("/rest/v1/rpc/set_friend_nickname")).size()); }
  QString writeFile(const QString &name, const QByteArray &bytes) {
    const QString path = QDir::home().filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    // Returning destroys f, which flushes and closes the file before the page opens it.
    return path;
  }

  std::unique_ptr<ui::testing::Harness> harness;
  // ada is the friend's user id and the key of her picture; friendshipId names the table row and
  // the page.
  QString ada, friendshipId, picked;
  int removedCalls = 0;
};

TEST_F(FriendProfilePageTest, NicknameIsSavedTrimmedAndOnce) {
  openAdaProfile();
  auto &h = *harness;
  EXPECT_TRUE(h.findText(QStringLiteral("Ada")).exists());  // the title from the e-mail
  EXPECT_TRUE(h.findText(QStringLiteral("ada.lovelace@mail.test")).exists());
  h.tap(h.find(QStringLiteral("friend-profile-nickname-field")));
  h.type(QStringLiteral("  Countess "));
  h.key(Qt::Key_Return);
  settle();
  ASSERT_EQ(nicknameCalls(), 1);
  EXPECT_EQ(server.requests("POST", QStringLiteral("/rest/v1/rpc/set_friend_nickname"))[0].request.jsonObject().value("nickname"),
            QStringLiteral("Countess"));
  EXPECT_TRUE(h.findText(QStringLiteral("Countess")).exists());
  h.key(Qt::Key_Return);
  settle();
  EXPECT_EQ(nicknameCalls(), 1) << "nothing changed, nothing sent";

  // A refused save keeps the typed text and says why.
  server.scriptFailure("POST", QStringLiteral("/rest/v1/rpc/set_friend_nickname"), fake::HttpReply::text(500, "down"));
  // The extra character makes the text differ from the saved name; without it Return would send
  // nothing and the refusal would never be met.
  h.type(QStringLiteral("!"));
  h.key(Qt::Key_Return);
  settle();
  EXPECT_EQ(nicknameCalls(), 2);
  EXPECT_FALSE(h.findAll([](const ui::testing::Element &e) { return e.text().startsWith(QStringLiteral("Couldn't save that name: ")); }).empty());
}

TEST_F(FriendProfilePageTest, PictureIsPickedAndRemoved) {
  openAdaProfile();
  auto &h = *harness;
  EXPECT_EQ(h.find(QStringLiteral("friend-profile-photo-pick")).label(), QStringLiteral("Add photo"));
  picked = writeFile(QStringLiteral("notes.txt"), "not a picture");
  h.tap(h.find(QStringLiteral("friend-profile-photo-pick")));
  settle();
  EXPECT_TRUE(h.findText(QStringLiteral("Couldn't read that photo.")).exists());
  EXPECT_FALSE(FriendPhotoStore::shared().photo(ada));

  picked = QDir::home().filePath(QStringLiteral("ada.png"));
  friendPicture(900, 600).save(picked);
  h.tap(h.find(QStringLiteral("friend-profile-photo-pick")));
  settle();
  EXPECT_FALSE(h.findText(QStringLiteral("Couldn't read that photo.")).exists());
  // 900 by 600 scaled to a width of 512 gives a height of 600 * 512 / 900 = 341.3, which becomes
  // 341.
  EXPECT_EQ(FriendPhotoStore::shared().photo(ada)->size(), QSize(512, 341));
  EXPECT_EQ(h.find(QStringLiteral("friend-profile-photo-pick")).label(), QStringLiteral("Change photo"));
  EXPECT_TRUE(matchesReference(h, QStringLiteral("friend-profile")));

  h.tap(h.find(QStringLiteral("friend-profile-photo-clear")));
  // Clearing is done at once, with no background work to wait for, so one update is enough.
  h.update();
  EXPECT_EQ(h.find(QStringLiteral("friend-profile-photo-pick")).label(), QStringLiteral("Add photo"));
  EXPECT_FALSE(h.find(QStringLiteral("friend-profile-photo-clear")).exists());
}

TEST_F(FriendProfilePageTest, RemovingTheFriend) {
  openAdaProfile();
  auto &h = *harness;
  FriendPhotoStore::shared().setPhoto(friendPicture(64, 64), ada);
  h.update();

  // Refused: the page stays open with its picture and shows the error.
  server.scriptFailure("DELETE", QStringLiteral("/rest/v1/friends"), fake::HttpReply::text(500, "boom"));
  // The first tap only brings up the confirmation; the update in between lets its button be found.
  h.tap(h.find(QStringLiteral("friend-profile-remove")));
  h.update();
  h.tap(h.find(QStringLiteral("friend-profile-remove-confirm")));
  settle();
  EXPECT_EQ(removedCalls, 0);
  EXPECT_TRUE(FriendPhotoStore::shared().photo(ada));
  EXPECT_TRUE(h.findText(QStringLiteral("Couldn't remove friend: boom")).exists());

  // The scripted failure served a single request, so the same two taps now reach the table.
  h.tap(h.find(QStringLiteral("friend-profile-remove")));
  h.update();
  h.tap(h.find(QStringLiteral("friend-profile-remove-confirm")));
  settle();
  EXPECT_EQ(removedCalls, 1);
  // Her picture goes only once the server has agreed to the removal; after the refusal above it
  // was still there.
  EXPECT_FALSE(FriendPhotoStore::shared().photo(ada));
  EXPECT_TRUE(server.tables().rows(QStringLiteral("friends")).empty());

  // A friendship no longer listed: "Friend", and nothing to remove.
  show(friendshipId);
  // show() replaced the harness that h referred to, so the checks use harness itself from here on.
  EXPECT_TRUE(harness->findText(QStringLiteral("Friend")).exists());
  EXPECT_FALSE(harness->find(QStringLiteral("friend-profile-remove")).isEnabled());
}

}  // namespace
}  // namespace vantry::testing
