// The model sheet and the offline chat tab, driven through ui::testing
// against the fake catalogue and file host.
#include "AIChatTestSupport.h"

#include "AIChat/Screens/ChatModelSheet.h"
#include "AIChat/ChatModelStore.h"
#include "AIChat/Screens/LocalChatTabView.h"
#include "platform/system/FilePanel.h"
#include "platform/ui/Testing.h"
#include "support/ReferenceImages.h"

#include <QJsonArray>

namespace vantry::testing {
namespace {

using Element = ui::testing::Element;
using Phase = ModelDownloadState::Phase;

// Drives the model sheet and the chat tab as a user would, by tapping and typing in a test
// harness, and compares what is on screen with the shared store and the files on disk. SetUp
// serves three downloadable models and two unpublished ones. A test calls show(), which builds the
// harness and lets pending work finish; the row helpers then look controls up by model. After an
// action that starts background work, call settle() or wait for a condition before checking the
// outcome.
class ChatScreensTest : public AIChatTest {
 protected:
  void SetUp() override {
    AIChatTest::SetUp();
    ChatModelStore::resetSharedForTesting();
    QJsonArray models;
    for (const char *id : {"Alpha", "Beta", "Gamma"}) {
      const QString name = QString::fromLatin1(id);
      const QString path = QStringLiteral("/api/model/") + name + QStringLiteral("/") + name.toLower() + QStringLiteral(".gguf");
      // The file is 2000000 bytes long, the same size that record() states, which the rows show as
      // "2 MB". The name seeds the content.
      host.addFile(path, fake::FakeModelHost::generated(2 * 1000 * 1000, qHash(name)));
      host.setManifest(name, host.manifest(QStringLiteral("v1"), {{name.toLower() + QStringLiteral(".gguf"), path}}));
      models.append(record(name, true, {}));
    }
    models.append(record(QStringLiteral("Gated"), false, QStringLiteral("Not yet downloadable.")));
    models.append(record(QStringLiteral("Quiet"), false, {}));
    host.setCatalog(QJsonObject{{"models", models}});
    // Only the defaults know this choice for now; "Alpha" becomes an entry of the store once a
    // refresh has read the fake catalogue.
    defaults().set(QString::fromLatin1(ChatModelStore::kSelectedModelKey), QStringLiteral("Alpha"));
  }
  void TearDown() override {
    // The views go first, while the store and the panel presenter they may use are still in place.
    harness.reset();
    // The presenter outlives the test body, and the photo test's one captures local variables by
    // reference, so it must not stay installed.
    platform::FilePanel::setPresenterForTesting({});
    ChatModelStore::resetSharedForTesting();
    AIChatTest::TearDown();
  }
  static QJsonObject record(const QString &id, bool published, const QString &note) {
    CatalogModel m{id, id + QStringLiteral(" VL"), QStringLiteral("~2B"), QStringLiteral("MIT"), QStringLiteral("v1"),
                   2000000, published, {}};
    // The note is set only when there is text, which gives the sheet both kinds of unpublished
    // model: "Gated" with a note and "Quiet" without one.
    if (!note.isEmpty()) m.note = note;
    return m.toJson();
  }
  static ChatModelStore &store() { return ChatModelStore::shared(); }
  // at() throws for an id that is not cached, so the fake models can be asked for only after a
  // refresh. Each call looks in the current store; a pointer kept from before a reset is not the
  // new store's entry.
  std::shared_ptr<DownloadableModel> model(const QString &id) { return store().cache().at(id); }

  void show(ui::View root, QSizeF size = {420, 640}) {
    harness = std::make_unique<ui::testing::Harness>(std::move(root), size);
    settle();
  }
  void settle() {
    // One round may not be enough: finished work can need a frame to reach the views, and that
    // frame can start more work.
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(vantry_test::waitForBackgroundWork());
      harness->advance(0.3);
    }
  }
  // The control with this label inside a model's row.
  Element inRow(const QString &id, const QString &label) {
    const QRectF row = harness->find(QStringLiteral("model-row-") + id).frame();
    // Labels such as "Download" repeat from row to row, so the match is decided by whether the
    // control's centre lies within the row's frame. With no match an empty element comes back,
    // which tests as false.
    for (const Element &e : harness->findAll([&](const Element &e) { return e.label() == label; }))
      if (row.contains(e.center())) return e;
    return {};
  }
  // The result follows the order of the list below, not the order on screen, so expected lists
  // must name "Use this model" before "Delete".
  QStringList controlsOf(const QString &id) {
    QStringList out;
    for (const QString &label : {QStringLiteral("Cancel"), QStringLiteral("Use this model"), QStringLiteral("Delete"),
                                 QStringLiteral("Download")})
      if (inRow(id, label)) out << label;
    return out;
  }
  // Reads the text from the entry itself, not from the screen.
  QString detailOf(const QString &id) { return model(id)->detailText(&modelByteCountText); }

  std::unique_ptr<ui::testing::Harness> harness;
};

TEST_F(ChatScreensTest, SheetRowsFollowTheirPhaseAndPickTheModel) {
  await(store().refresh());
  await(model(QStringLiteral("Alpha"))->download());
  await(model(QStringLiteral("Beta"))->download());
  ChatModelStore::resetSharedForTesting();  // a fresh start: installed is learned by the sheet's refresh
  show(ChatModelSheet{});
  auto &h = *harness;
  // The refresh's installed checks end with the last entry's.
  ASSERT_TRUE(vantry_test::runUntil([&] {
    // count() has to come first: until the sheet's refresh has cached "Beta", model() would throw.
    return store().cache().count(QStringLiteral("Beta")) && model(QStringLiteral("Beta"))->installed() &&
           host.requestsTo(QStringLiteral("/api/model-manifest")).size() >= 5;
  }));
  settle();
  EXPECT_TRUE(h.findText(QStringLiteral("Models")).exists());
  EXPECT_TRUE(h.findText(QStringLiteral("Offline models")).exists());
  // The rows differ by state: "Alpha" is installed and already chosen, so it offers no "Use this
  // model"; "Beta" is installed but not chosen; "Gamma" has no files yet.
  EXPECT_EQ(controlsOf(QStringLiteral("Alpha")), QStringList{QStringLiteral("Delete")});
  EXPECT_EQ(controlsOf(QStringLiteral("Beta")), (QStringList{QStringLiteral("Use this model"), QStringLiteral("Delete")}));
  EXPECT_EQ(controlsOf(QStringLiteral("Gamma")), QStringList{QStringLiteral("Download")});
  EXPECT_TRUE(controlsOf(QStringLiteral("Gated")).isEmpty());
  EXPECT_TRUE(h.findText(QStringLiteral("Not yet downloadable.")).exists());
  EXPECT_TRUE(controlsOf(QStringLiteral("Quiet")).isEmpty());
  // An entry found on disk after a reset reads plain "Ready"; one downloaded within the same store
  // also shows its version, as in "Ready · v1".
  EXPECT_TRUE(h.findText(QStringLiteral("~2B · 2 MB · Ready")).exists());
  EXPECT_TRUE(h.findText(QStringLiteral("~2B · 2 MB · Unavailable")).exists());
  EXPECT_TRUE(matchesReference(h, "model-sheet-idle"));

  // Tapping a line that is not installed does nothing; "Use this model" picks; the sheet stays.
  h.tap(h.findText(QStringLiteral("Gamma VL")));
  h.advance(0.3);
  EXPECT_EQ(store().selectedModelID(), QStringLiteral("Alpha"));
  h.tap(inRow(QStringLiteral("Beta"), QStringLiteral("Use this model")));
  h.advance(0.3);
  EXPECT_EQ(store().selectedModelID(), QStringLiteral("Beta"));
  // Picking a model writes the choice to the defaults as well, so it outlasts this store.
  EXPECT_EQ(defaults().string(QString::fromLatin1(ChatModelStore::kSelectedModelKey)), std::optional<QString>(QStringLiteral("Beta")));
  EXPECT_EQ(controlsOf(QStringLiteral("Alpha")), (QStringList{QStringLiteral("Use this model"), QStringLiteral("Delete")}));
  // Tapping an installed line picks it too.
  h.tap(h.findText(QStringLiteral("Alpha VL")));
  h.advance(0.3);
  EXPECT_EQ(store().selectedModelID(), QStringLiteral("Alpha"));

  // Delete on the chosen model: files gone, still chosen, "Download" offered.
  h.tap(inRow(QStringLiteral("Alpha"), QStringLiteral("Delete")));
  settle();
  EXPECT_EQ(store().selectedModelID(), QStringLiteral("Alpha"));
  EXPECT_FALSE(QDir(ModelDownloadManager::modelDirectory(QStringLiteral("Alpha"))).exists());
  EXPECT_EQ(controlsOf(QStringLiteral("Alpha")), QStringList{QStringLiteral("Download")});
}

TEST_F(ChatScreensTest, SheetDownloadShowsProgressAndCancelLeavesIdle) {
  // Slows the file down so that the download is still running when the test looks at the row and
  // taps "Cancel".
  host.file(QStringLiteral("/api/model/Gamma/gamma.gguf")).chunkDelayMs = 40;
  show(ChatModelSheet{});
  auto &h = *harness;
  const auto gamma = model(QStringLiteral("Gamma"));
  h.tap(inRow(QStringLiteral("Gamma"), QStringLiteral("Download")));
  // Waits for more than 100000 of the 2000000 bytes, about 5 percent, so the checks below meet a
  // download that is truly under way.
  ASSERT_TRUE(vantry_test::runUntil([&] { return gamma->downloadState->downloadedBytes() > 100000; }));
  h.advance(0.2);
  EXPECT_EQ(controlsOf(QStringLiteral("Gamma")), QStringList{QStringLiteral("Cancel")});
  EXPECT_TRUE(detailOf(QStringLiteral("Gamma")).startsWith(QStringLiteral("Downloading ")));
  // A line that is downloading is not picked by a tap.
  h.tap(h.findText(QStringLiteral("Gamma VL")));
  EXPECT_EQ(store().selectedModelID(), QStringLiteral("Alpha"));
  h.writeArtifact(QStringLiteral("model-sheet-downloading"), 2);

  h.tap(inRow(QStringLiteral("Gamma"), QStringLiteral("Cancel")));
  settle();
  EXPECT_EQ(gamma->downloadState->phase(), Phase::idle());
  EXPECT_EQ(controlsOf(QStringLiteral("Gamma")), QStringList{QStringLiteral("Download")});

  // Without the delay the second try runs to its end, which shows that a cancelled download can be
  // started again.
  host.file(QStringLiteral("/api/model/Gamma/gamma.gguf")).chunkDelayMs = 0;
  h.tap(inRow(QStringLiteral("Gamma"), QStringLiteral("Download")));
  ASSERT_TRUE(vantry_test::runUntil([&] { return gamma->installed(); }));
  settle();
  EXPECT_EQ(controlsOf(QStringLiteral("Gamma")), (QStringList{QStringLiteral("Use this model"), QStringLiteral("Delete")}));
  EXPECT_EQ(detailOf(QStringLiteral("Gamma")), QStringLiteral("~2B · 2 MB · Ready · v1"));
  EXPECT_TRUE(matchesReference(h, "model-sheet-ready"));
}

// No model files exist here, so the answer to a message is the load error. This lets the test
// follow the whole path from typing to reply without a model.
TEST_F(ChatScreensTest, ChatTabSendsAndAnswersWithTheLoadError) {
  show(LocalChatTabView{}, {420, 640});
  auto &h = *harness;
  EXPECT_TRUE(h.findText(LocalChatTabView::greeting()).exists());
  // The stored choice is "Alpha", but the tab has only the built-in catalogue, so the chip falls
  // back to the first entry's name.
  EXPECT_EQ(h.find(QStringLiteral("chat-model-chip")).text(), QStringLiteral("LFM2.5-VL-1.6B"));
  EXPECT_FALSE(h.find(QStringLiteral("chat-send")).isEnabled());
  EXPECT_TRUE(matchesReference(h, "chat-tab-greeting"));

  h.tap(h.find(QStringLiteral("chat-field")));
  h.type(QStringLiteral("   "));
  EXPECT_FALSE(h.find(QStringLiteral("chat-send")).isEnabled());
  // Return is a second way to send, apart from the disabled button, and it must ignore a blank
  // message too.
  h.key(Qt::Key_Return);
  h.advance(0.1);
  EXPECT_FALSE(h.find(QStringLiteral("chat-responding")).exists());

  h.type(QStringLiteral("what is this?  "));
  ASSERT_TRUE(h.find(QStringLiteral("chat-send")).isEnabled());
  h.tap(h.find(QStringLiteral("chat-send")));
  // A short step, to see the user's own message on screen before settle() lets the reply arrive.
  h.advance(0.05);
  EXPECT_TRUE(h.findText(QStringLiteral("what is this?")).exists());
  settle();
  // "Alpha" is not in the store until a refresh: the first model's folder is used.
  const QString folder = ModelDownloadManager::modelDirectory(QStringLiteral("LFM2.5-VL-1.6B"));
  EXPECT_TRUE(h.findText(QStringLiteral("⚠️ Could not find the model and mmproj .gguf files in ") + folder + u'.').exists());
  EXPECT_FALSE(h.find(QStringLiteral("chat-responding")).exists());
  EXPECT_EQ(h.find(QStringLiteral("chat-field")).value(), QString());
}

TEST_F(ChatScreensTest, ChatTabAttachesAPhotoAndSendsItWithText) {
  const QString photo = platform::Paths::home() + QStringLiteral("/photo.jpg");
  QImage image(64, 48, QImage::Format_RGB32);
  image.fill(QColor(30, 120, 200));
  ASSERT_TRUE(image.save(photo, "JPEG", 90));
  int panels = 0;
  // Stands in for the file dialog and answers at once with the photo, so no window opens; the
  // counter shows that one tap asks for one panel.
  platform::FilePanel::setPresenterForTesting([&](const platform::FilePanelRequest &, platform::FilePanel::Handler done) {
    ++panels;
    done(std::vector<QString>{photo});
  });
  // The folder holds a model pair, so the reply is the bridge's own error.
  const QString folder = ModelDownloadManager::modelDirectory(QStringLiteral("LFM2.5-VL-1.6B"));
  QDir().mkpath(folder);
  // Opening for writing creates the files, and they stay empty. Their names are enough to get past
  // the "Could not find" error that the previous test meets.
  for (const char *name : {"m.gguf", "mmproj-m.gguf"}) QFile(folder + u'/' + QLatin1String(name)).open(QIODevice::WriteOnly);
  // With no stored choice the store selects its first built-in model, whose folder was just
  // filled.
  defaults().remove(QString::fromLatin1(ChatModelStore::kSelectedModelKey));

  show(LocalChatTabView{}, {420, 640});
  auto &h = *harness;
  h.tap(h.find(QStringLiteral("chat-attach-photo")));
  settle();
  EXPECT_EQ(panels, 1);
  EXPECT_TRUE(h.findText(QStringLiteral("Photo attached")).exists());
  EXPECT_FALSE(h.find(QStringLiteral("chat-send")).isEnabled()) << "a photo alone is not sent";

  h.tap(h.find(QStringLiteral("chat-field")));
  h.type(QStringLiteral("look"));
  h.tap(h.find(QStringLiteral("chat-send")));
  h.advance(0.05);
  // Sending takes the photo out of the composer right away, before the reply is there.
  EXPECT_FALSE(h.findText(QStringLiteral("Photo attached")).exists());
  settle();
  EXPECT_TRUE(h.findText(QStringLiteral("⚠️ LlamaVLM was built without the mtmd/llama backend (offline-vision #5).")).exists());
  EXPECT_TRUE(matchesReference(h, "chat-tab-photo-sent"));

  // The clear button drops the attachment and the pick, so the same photo attaches again.
  h.tap(h.find(QStringLiteral("chat-attach-photo")));
  settle();
  ASSERT_TRUE(h.find(QStringLiteral("chat-clear-photo")).exists());
  h.tap(h.find(QStringLiteral("chat-clear-photo")));
  h.advance(0.2);
  EXPECT_FALSE(h.findText(QStringLiteral("Photo attached")).exists());
  h.tap(h.find(QStringLiteral("chat-attach-photo")));
  settle();
  // The label has to come back although the panel returned the same path as before; a pick left
  // over from the last time would look like no change.
  EXPECT_TRUE(h.findText(QStringLiteral("Photo attached")).exists());
  EXPECT_EQ(LocalChatTabView::jpegData(image).has_value(), true);
}

}  // namespace
}  // namespace vantry::testing
