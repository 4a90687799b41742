#include "Kit/VTGiveUpDialog.h"

#include "platform/ui/Accessibility.h"
#include "platform/ui/Color.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Testing.h"
#include "support/ReferenceImages.h"

#include <gtest/gtest.h>

#include <QKeyEvent>

#include <functional>

namespace kit_give_up_test {
using namespace vantry;

TEST(VTGiveUpDialog, TypedPhraseRule) {
  struct Row {
    const char *name;
    QString typed;
    bool accepted;
  };
  const std::vector<Row> rows = {
      {"exact", "I want to give up", true},
      {"all lower case", "i want to give up", true},
      {"all capitals", "I WANT TO GIVE UP", true},
      {"spaces before, newline after", "   I want to give up\n", true},
      {"tabs around", "\tI want to give up\t", true},
      {"full stop after", "I want to give up.", false},
      {"two spaces inside", "I want  to give up", false},
      {"missing word", "I want to give", false},
      {"empty", "", false},
      {"only spaces", "   ", false},
  };
  EXPECT_EQ(VTGiveUpDialog::phrase().size(), 17);
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(VTGiveUpDialog::canConfirm(row.typed), row.accepted);
  }
}


// A screen that presents the dialog with the Boolean form and counts what happens.
struct Presenter : ui::Component<Presenter> {
  std::shared_ptr<int> actions;
  std::shared_ptr<ui::Binding<bool>> exposed;
  ui::View body(ui::Context &ctx) const {
    const ui::State<bool> showing = ctx.state(true);
    *exposed = showing.binding();
    auto count = actions;
    return vtGiveUpDialog(ui::Color::white(), showing.binding(), QStringLiteral("Turn off the filter?"),
                          QStringLiteral("This forfeits an active staked month."), QStringLiteral("Turn off"),
                          [count] { ++*count; });
  }
};

class GiveUpDialogTest : public ::testing::Test {
 protected:
  ui::testing::Harness &host() {
    harness = std::make_unique<ui::testing::Harness>(Presenter{{}, actions, showing}, QSizeF(480, 640));
    harness->advance(0.5);
    return *harness;
  }
  void pressReturn() {
    harness->key(Qt::Key_Return, 0, QStringLiteral("\r"));
    harness->advance(0.5);
  }
  bool dialogShown() const { return bool(harness->find("give-up-field")); }

  std::shared_ptr<int> actions = std::make_shared<int>(0);
  std::shared_ptr<ui::Binding<bool>> showing = std::make_shared<ui::Binding<bool>>();
  std::unique_ptr<ui::testing::Harness> harness;
};


TEST_F(GiveUpDialogTest, ConfirmIsDisabledUntilThePhraseMatches) {
  auto &h = host();
  EXPECT_TRUE(matchesReference(h, "give-up-empty"));
  EXPECT_TRUE(h.findText("Type \u201CI want to give up\u201D to confirm."));
  EXPECT_FALSE(h.find("give-up-confirm").isEnabled());
  h.tap(h.find("give-up-confirm"));
  pressReturn();
  EXPECT_EQ(*actions, 0);
  EXPECT_TRUE(dialogShown());

  h.type(QStringLiteral("I want to give up."));
  h.update();
  EXPECT_FALSE(h.find("give-up-confirm").isEnabled());
  pressReturn();
  EXPECT_EQ(*actions, 0);
}

TEST_F(GiveUpDialogTest, FieldHasFocusAndTheConfirmButtonDismissesThenActsOnce) {
  auto &h = host();
  h.type(QStringLiteral("i want to give up"));  // typed straight away: the field took focus
  h.advance(0.3);
  EXPECT_TRUE(h.find("give-up-confirm").isEnabled());
  EXPECT_TRUE(matchesReference(h, "give-up-matched"));
  h.tap(h.find("give-up-confirm"));
  h.advance(0.5);
  EXPECT_EQ(*actions, 1);
  EXPECT_FALSE(showing->get());
  EXPECT_FALSE(dialogShown());
}

TEST_F(GiveUpDialogTest, ReturnWithTheMatchingPhraseConfirms) {
  auto &h = host();
  h.type(QStringLiteral("I WANT TO GIVE UP"));
  pressReturn();
  EXPECT_EQ(*actions, 1);
  EXPECT_FALSE(dialogShown());
}

TEST_F(GiveUpDialogTest, CancelNeverActsAndReopeningStartsEmpty) {
  auto &h = host();
  h.type(QStringLiteral("I want to give up"));
  h.tap(h.find("give-up-cancel"));
  h.advance(0.5);
  EXPECT_EQ(*actions, 0);
  EXPECT_FALSE(dialogShown());
  showing->set(true);
  h.advance(0.5);
  ASSERT_TRUE(dialogShown());
  EXPECT_EQ(h.find("give-up-field").text(), "");
  EXPECT_FALSE(h.find("give-up-confirm").isEnabled());
  h.type(QStringLiteral("I want to give up"));  // focus again on reopening
  h.update();
  EXPECT_TRUE(h.find("give-up-confirm").isEnabled());
}

// Escape cancels as the Cancel button does, with the field holding the focus and the phrase typed.
TEST_F(GiveUpDialogTest, EscapeCancelsWithoutActingWhileTheFieldHasTheFocus) {
  auto &h = host();
  h.type(QStringLiteral("I want to give up"));
  h.key(Qt::Key_Escape, 0, QStringLiteral("\x1b"));
  h.advance(0.5);
  EXPECT_EQ(*actions, 0);
  EXPECT_FALSE(showing->get());
  EXPECT_FALSE(dialogShown());
}

TEST_F(GiveUpDialogTest, OwnerClearingTheBindingDismissesWithoutAction) {
  auto &h = host();
  h.type(QStringLiteral("I want to give up"));
  showing->set(false);
  h.advance(0.5);
  EXPECT_FALSE(dialogShown());
  EXPECT_EQ(*actions, 0);
}

struct GiveUpHabit {
  QString name;
  bool operator==(const GiveUpHabit &) const = default;
};

struct ItemPresenter : ui::Component<ItemPresenter> {
  std::shared_ptr<std::vector<QString>> received;
  std::shared_ptr<std::optional<GiveUpHabit>> seenAfterClear;
  ui::View body(ui::Context &ctx) const {
    const ui::State<std::optional<GiveUpHabit>> item = ctx.state(std::optional<GiveUpHabit>(GiveUpHabit{QStringLiteral("Morning run")}));
    auto got = received;
    auto seen = seenAfterClear;
    return vtGiveUpDialog<GiveUpHabit>(
        ui::Color::white(), item.binding(), [](const GiveUpHabit &h) { return QStringLiteral("Give up ") + h.name + u'?'; },
        [](const GiveUpHabit &h) { return h.name + QStringLiteral(" and its streak will be gone."); }, QStringLiteral("Give up"),
        [got, seen, item](const GiveUpHabit &h) {
          got->push_back(h.name);
          *seen = *item;
        });
  }
};

TEST(VTGiveUpDialogItem, ActionReceivesTheShownItemAfterTheBindingClears) {
  auto received = std::make_shared<std::vector<QString>>();
  auto seen = std::make_shared<std::optional<GiveUpHabit>>(GiveUpHabit{QStringLiteral("unset")});
  ui::testing::Harness h(ItemPresenter{{}, received, seen}, {480, 640});
  h.advance(0.5);
  EXPECT_TRUE(h.findText("Give up Morning run?"));
  EXPECT_TRUE(h.findText("Morning run and its streak will be gone."));
  h.type(QStringLiteral("I want to give up"));
  h.tap(h.find("give-up-confirm"));
  h.advance(0.5);
  EXPECT_EQ(*received, (std::vector<QString>{"Morning run"}));
  EXPECT_FALSE(seen->has_value()) << "the binding is cleared before the action runs";
  EXPECT_FALSE(h.find("give-up-field"));
}

TEST(VTGiveUpDialog, LongTextsWrapInsideTheCard) {
  const QString longTitle = QStringLiteral("Turn off the filter for every device you own and every browser you use?");
  const QString longMessage = QString(QStringLiteral("This forfeits an active staked month. ")).repeated(6);
  ui::testing::Harness h(VTGiveUpDialog(longTitle, longMessage, QStringLiteral("Turn off"), [] {}, [] {}), {390, 700});
  h.update();
  const QRectF title = h.findText(longTitle).frame();
  const QRectF message = h.findText(longMessage).frame();
  EXPECT_LE(title.width(), 340 - 40 + 0.5);
  EXPECT_GT(message.height(), 60) << "wrapped onto several lines, not cut";
  EXPECT_GE(title.left(), 28);
  EXPECT_TRUE(matchesReference(h, "give-up-long"));
}

TEST(VTGiveUpDialog, DevScreenOpensWithTheDialogUp) {
  ui::testing::Harness h(VTGiveUpDialogDevScreen(), {480, 700});
  h.advance(0.5);
  EXPECT_TRUE(h.findText("Turn off the filter?"));
  EXPECT_TRUE(h.find("give-up-dev-show"));
  h.tap(h.find("give-up-cancel"));
  h.advance(0.5);
  EXPECT_FALSE(h.findText("Turn off the filter?"));
  h.tap(h.find("give-up-dev-show"));
  h.advance(0.5);
  EXPECT_TRUE(h.findText("Turn off the filter?"));
}

// A screen reader reads the dialog alone: the page's controls under its scrim
// take no clicks, so they are not on screen for it either, until it closes.
TEST(VTGiveUpDialog, WhatTheDialogCoversIsNotReadAsShowing) {
  ui::testing::Harness h(VTGiveUpDialogDevScreen(), {480, 700});
  h.advance(0.5);
  const auto inTree = [&h](const char *id) {
    bool found = false;
    std::function<void(const ui::AccessibilityTreeNode &)> walk = [&](const ui::AccessibilityTreeNode &n) {
      found = found || n.element.identifier == QLatin1String(id);
      for (const auto &c : n.children) walk(c);
    };
    h.update();
    walk(ui::accessibilityTree(h.host()));
    return found;
  };
  EXPECT_TRUE(inTree("give-up-confirm"));
  EXPECT_TRUE(inTree("give-up-field"));
  EXPECT_FALSE(inTree("give-up-dev-show")) << "the button under the scrim";
  h.tap(h.find("give-up-cancel"));
  h.advance(0.5);
  EXPECT_TRUE(inTree("give-up-dev-show"));
}

}  // namespace kit_give_up_test
