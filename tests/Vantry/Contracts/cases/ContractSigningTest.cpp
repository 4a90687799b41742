// Signing with the pointer: drags become fraction strokes (never clamped), a
// press without movement and a tiny canvas add nothing, the replay stretches a
// signature to its own box; and the swipe that commits a signed contract.
#include "Social/Screens/ContractSignature.h"

#include "support/AccessibleElements.h"
#include "support/FocusOrder.h"
#include "support/ReferenceImages.h"

#include "platform/ui/Stack.h"
#include "platform/ui/Testing.h"
#include "platform/ui/WindowHost.h"
#include "platform/ui/Button.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QJsonDocument>

#include <memory>

namespace vantry {
namespace {

struct Signed {
  std::shared_ptr<SignatureStrokes> strokes = std::make_shared<SignatureStrokes>();
  int writes = 0;
  ui::Binding<SignatureStrokes> binding() {
    auto s = strokes;
    return ui::Binding<SignatureStrokes>([s] { return *s; }, [s, this](const SignatureStrokes &v) {
      *s = v;
      ++writes;
    });
  }
};

TEST(SignatureCanvasTest, DragsBecomeFractionStrokes) {
  Signed sig;
  ui::testing::Harness h(SignatureCanvas{{}, sig.binding()}, {300, 100});
  h.drag({30, 50}, {150, 30}, 4);
  ASSERT_EQ(sig.strokes->size(), 1u);
  const SignatureStroke &s = sig.strokes->front();
  ASSERT_GE(s.size(), 2u);
  EXPECT_NEAR(s.front().x, 0.1, 1e-9);
  EXPECT_NEAR(s.front().y, 0.5, 1e-9);
  EXPECT_NEAR(s.back().x, 0.5, 1e-9);
  EXPECT_NEAR(s.back().y, 0.3, 1e-9);
  EXPECT_EQ(sig.writes, 1);

  // A press without movement leaves no trace.
  h.press({200, 50});
  h.release({200, 50});
  EXPECT_EQ(sig.strokes->size(), 1u);

  // Beyond the right edge: kept as it comes.
  h.drag({150, 50}, {450, 120}, 3);
  ASSERT_EQ(sig.strokes->size(), 2u);
  EXPECT_NEAR(sig.strokes->back().back().x, 1.5, 1e-9);
  EXPECT_NEAR(sig.strokes->back().back().y, 1.2, 1e-9);
  EXPECT_TRUE(h.find(QStringLiteral("contract-signature-canvas")));

  // While a drag is out the stroke in progress shows over the finished ones;
  // the binding changes only when it ends, and emptying it clears the canvas at once.
  h.press({40, 80});
  h.move({80, 60});
  h.move({120, 85});
  EXPECT_EQ(sig.writes, 2);
  EXPECT_TRUE(matchesReference(h, "contract-signature-canvas-drawing", {.scale = 2}));
  *sig.strokes = {};
  h.move({160, 70});
  h.release({160, 70});
  ASSERT_EQ(sig.strokes->size(), 1u);
  EXPECT_EQ(sig.strokes->front().size(), 4u);
}

TEST(SignatureCanvasTest, ACanvasOfOnePointCapturesNothing) {
  Signed sig;
  ui::testing::Harness h(ui::HStack({SignatureCanvas{{}, sig.binding()}.frame(1, 100)}), {300, 100});
  const QRectF frame = h.find(QStringLiteral("contract-signature-canvas")).frame();
  h.drag(frame.center(), frame.center() + QPointF(0, 40), 4);
  EXPECT_TRUE(sig.strokes->empty());
  EXPECT_EQ(sig.writes, 0);
}

TEST(SignatureCanvasTest, ReplayStretchesToItsBox) {
  // Captured on 300×100, replayed in 150×100: half the width, the full height.
  const SignatureStrokes strokes = {{{0.1, 0.5}, {0.5, 0.5}, {0.9, 0.2}}, {{0.2, 0.8}, {1.2, 0.8}}};
  ui::testing::Harness h(SignatureReplay{{}, strokes}.background(ui::Color::white()), {150, 100});
  const QImage image = h.render(2);
  const auto inked = [&image](double x, double y) { return qGray(image.pixel(int(x * 2), int(y * 2))) < 128; };
  EXPECT_TRUE(inked(0.3 * 150, 50));    // on the first segment
  EXPECT_TRUE(inked(0.2 * 150 + 10, 80));
  EXPECT_FALSE(inked(0.3 * 150, 30));   // between the strokes
  EXPECT_FALSE(inked(0.05 * 150, 80));  // left of the second stroke's start
  EXPECT_TRUE(matchesReference(h, "contract-signature-replay", {.scale = 2}));
}

struct SwipeHost {
  int calls = 0;
  ui::View view(bool enabled, bool working) {
    return SwipeToSubmit{{}, QStringLiteral("Swipe to sign"), enabled, working, [this] { ++calls; }};
  }
};

TEST(SwipeToSubmitTest, ThresholdSpringsBackOrFiresOnce) {
  EXPECT_EQ(SwipeToSubmit::maxTravel(60), 4);
  EXPECT_EQ(SwipeToSubmit::maxTravel(50), 1);
  const double maxT = SwipeToSubmit::maxTravel(300);  // 244
  struct Case {
    double share;
    int calls;
  };
  for (const Case &c : std::vector<Case>{{0.84, 0}, {0.85, 1}, {1.4, 1}}) {
    SwipeHost host;
    ui::testing::Harness h(host.view(true, false), {300, 56});
    const QPointF from(28, 28);
    h.drag(from, from + QPointF(c.share * maxT + (c.share == 0.85 ? 0.01 : 0), 5), 6);
    h.advance(1);
    EXPECT_EQ(host.calls, c.calls) << c.share;
  }
}

TEST(SwipeToSubmitTest, DisabledOrWorkingIgnoresDragsAndTheAction) {
  for (const auto &[enabled, working] : {std::pair{false, false}, std::pair{true, true}}) {
    SwipeHost host;
    ui::testing::Harness h(host.view(enabled, working), {300, 56});
    h.drag({28, 28}, {290, 28}, 6);
    h.advance(1);
    EXPECT_TRUE(h.findLabel(QStringLiteral("Swipe to sign")).performAction(QStringLiteral("Submit")));
    EXPECT_EQ(host.calls, 0);
  }
  SwipeHost host;
  ui::testing::Harness h(host.view(true, false), {300, 56});
  EXPECT_TRUE(h.findLabel(QStringLiteral("Swipe to sign")).performAction(QStringLiteral("Submit")));
  EXPECT_EQ(host.calls, 1);
  EXPECT_TRUE(matchesReference(h, "contract-swipe-resting", {.scale = 2}));
}

// Someone who cannot drag signs too: Tab reaches the track and Space or Return
// submits once; a screen reader's Press submits, and the track says it can be
// focused. Disabled or working, it takes neither the focus nor the keys.
TEST(SwipeToSubmitTest, TheKeyboardAndAReadersPressSubmit) {
  for (const int key : {int(Qt::Key_Space), int(Qt::Key_Return)}) {
    SwipeHost host;
    ui::testing::Harness h(ui::VStack({ui::Button(QStringLiteral("Before"), [] {}), host.view(true, false)}), {300, 120});
    h.advance(0.1);
    EXPECT_EQ(vantry_testing::tabCycle(h), (QStringList{QStringLiteral("Before"), QStringLiteral("Swipe to sign")}));
    while (vantry_testing::focusedIdentifier(h) != QStringLiteral("Swipe to sign")) h.key(Qt::Key_Tab);
    h.key(key);
    h.advance(1);
    EXPECT_EQ(host.calls, 1) << key;
  }
  SwipeHost off;
  ui::testing::Harness h(ui::VStack({ui::Button(QStringLiteral("Before"), [] {}), off.view(false, false)}), {300, 120});
  h.advance(0.1);
  EXPECT_EQ(vantry_testing::tabCycle(h), QStringList{QStringLiteral("Before")});

  SwipeHost read;
  ui::WindowHost window(ui::View(read.view(true, false)).accessibilityIdentifier(QStringLiteral("swipe")));
  window.host().update();
  QAccessibleInterface *element = accessibleElementWithId(QAccessible::queryAccessibleInterface(&window), QStringLiteral("swipe"));
  ASSERT_NE(element, nullptr);
  EXPECT_TRUE(element->state().focusable);
  ASSERT_TRUE(element->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
  element->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(read.calls, 1);
}

// A name becomes strokes of the drawn format, every point on the pad, few and
// small enough for the backend's bounds (1000 strokes, 1 MiB) however long the
// name; an empty name still signs.
TEST(SignatureCanvasTest, ANameBecomesStrokesOnThePadWithinTheBackendsBounds) {
  const struct {
    const char *name;
    QString signer;
  } cases[] = {{"short", QStringLiteral("Ana")},
               {"long", QString(300, QLatin1Char('W'))},
               {"accents and spaces", QStringLiteral("  Zoë   Ærø-Ünal ")},
               {"empty", QString()}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const SignatureStrokes strokes = typedSignature(c.signer, QSizeF(300, 110));
    ASSERT_FALSE(strokes.empty());
    EXPECT_LE(strokes.size(), 1000u);
    EXPECT_LE(QJsonDocument(strokesJson(strokes)).toJson(QJsonDocument::Compact).size(), 1048576);
    for (const SignatureStroke &stroke : strokes) {
      EXPECT_GE(stroke.size(), 2u);
      for (const SignaturePoint &p : stroke) {
        EXPECT_TRUE(p.x >= 0.05 && p.x <= 0.95 && p.y >= 0.15 && p.y <= 0.85) << p.x << "," << p.y;
      }
    }
  }
  EXPECT_TRUE(typedSignature(QStringLiteral("Ana"), QSizeF(1, 110)).empty());
}

// A reader finds the pad named, and not signed yet; its Press (as
// Return or Space where it has the focus) signs an empty pad with the name and
// leaves one already signed as it is.
TEST(SignatureCanvasTest, AReaderOrTheKeyboardSignsWithTheName) {
  Signed read;
  ui::WindowHost window(ui::View(SignatureCanvas{{}, read.binding(), QStringLiteral("Ana")}).frame(300, 110));
  window.host().setSize(QSizeF(300, 110));
  window.host().update();
  QAccessibleInterface *root = QAccessible::queryAccessibleInterface(&window);
  QAccessibleInterface *pad = accessibleElementWithId(root, QStringLiteral("contract-signature-canvas"));
  ASSERT_NE(pad, nullptr);
  EXPECT_EQ(pad->text(QAccessible::Name), QStringLiteral("Signature"));
  EXPECT_EQ(pad->text(QAccessible::Value), QStringLiteral("Not signed"));
  EXPECT_TRUE(pad->state().focusable);
  ASSERT_TRUE(pad->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
  pad->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  window.host().update();
  EXPECT_EQ(*read.strokes, typedSignature(QStringLiteral("Ana"), QSizeF(300, 110)));
  pad->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(read.writes, 1);

  for (const int key : {int(Qt::Key_Return), int(Qt::Key_Space)}) {
    Signed typed;
    ui::testing::Harness h(ui::VStack({ui::Button(QStringLiteral("Before"), [] {}),
                                       ui::View(SignatureCanvas{{}, typed.binding(), QStringLiteral("Ana")}).frame(300, 110)}),
                           {300, 160});
    ASSERT_TRUE(vantry_testing::tabTo(h, QStringLiteral("contract-signature-canvas")));
    h.key(key);
    EXPECT_EQ(*typed.strokes, typedSignature(QStringLiteral("Ana"), QSizeF(300, 110))) << key;
  }
  Signed drawn;
  ui::testing::Harness h(SignatureCanvas{{}, drawn.binding(), QStringLiteral("Ana")}, {300, 100});
  h.drag({30, 50}, {150, 30}, 4);
  ASSERT_TRUE(vantry_testing::tabTo(h, QStringLiteral("contract-signature-canvas")));
  h.key(Qt::Key_Return);
  EXPECT_EQ(drawn.strokes->size(), 1u);
  EXPECT_EQ(drawn.writes, 1);
}

}  // namespace
}  // namespace vantry
