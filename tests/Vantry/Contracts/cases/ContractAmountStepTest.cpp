// The amount step: the stepper's bounds, typing an amount (a decimal comma
// included) that is capped live and raised to the minimum when the field
// closes, the step counter and the Next link.
#include "Social/Screens/ContractQuestionnaire.h"

#include "support/AccessibleElements.h"
#include "support/ReferenceImages.h"

#include "platform/core/Calendar.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Testing.h"
#include "platform/ui/Text.h"
#include "platform/ui/WindowHost.h"

#include <gtest/gtest.h>

#include <QAccessible>

namespace vantry {
namespace {

class ContractAmountStepTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::Clock::setFixed(*platform::Calendar::date(2026, 3, 10, 15)); }
  void TearDown() override { platform::Clock::useSystem(); }
  static ui::View screen(const std::shared_ptr<ContractDraft> &draft) {
    return ui::NavigationStack(ContractAmountStep{{}, draft});
  }
};

TEST_F(ContractAmountStepTest, StepperStaysWithinBounds) {
  auto draft = std::make_shared<ContractDraft>();
  ui::testing::Harness h(screen(draft), {430, 760});
  EXPECT_EQ(h.find(QStringLiteral("contract-step-counter")).label(), QStringLiteral("2 of 4"));
  EXPECT_FALSE(h.find(QStringLiteral("contract-draft-rate-down")).isEnabled());  // 1000 − 1000 < 100
  h.tap(h.find(QStringLiteral("contract-draft-rate-down")));
  EXPECT_EQ(draft->rateCents(), 1000);
  EXPECT_TRUE(matchesReference(h, "contract-step-amount", {.scale = 1}));
  h.tap(h.find(QStringLiteral("contract-draft-rate-up")));
  EXPECT_EQ(draft->rateCents(), 2000);
  draft->rateCents = 49001;
  h.advance(0.1);
  EXPECT_FALSE(h.find(QStringLiteral("contract-draft-rate-up")).isEnabled());
  EXPECT_TRUE(h.find(QStringLiteral("contract-draft-rate-down")).isEnabled());

  h.tap(h.find(QStringLiteral("contract-next")));
  h.advance(1);
  EXPECT_TRUE(h.find(QStringLiteral("contract-step-end")));
}

// A reader hears what each stepper does and the amount it acts on, and the
// amount follows a press; a stepper at its bound says so by being disabled.
TEST_F(ContractAmountStepTest, AReaderHearsTheSteppersAndTheAmount) {
  auto draft = std::make_shared<ContractDraft>();
  draft->rateCents = 1000;
  ui::WindowHost window(screen(draft));
  window.host().setSize(QSizeF(430, 760));
  window.host().update();
  QAccessibleInterface *root = QAccessible::queryAccessibleInterface(&window);
  const auto element = [root](const char *id) {
    QAccessibleInterface *e = accessibleElementWithId(root, QString::fromLatin1(id));
    EXPECT_NE(e, nullptr) << id;
    return e;
  };
  const struct {
    const char *id;
    const char *name;
    bool enabled;
  } steppers[] = {{"contract-draft-rate-down", "Decrease amount", false},
                  {"contract-draft-rate-up", "Increase amount", true}};
  for (const auto &c : steppers) {
    SCOPED_TRACE(c.id);
    QAccessibleInterface *e = element(c.id);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->role(), QAccessible::Button);
    EXPECT_EQ(e->text(QAccessible::Name), QString::fromLatin1(c.name));
    EXPECT_EQ(e->text(QAccessible::Value), QStringLiteral("$10"));
    EXPECT_EQ(e->state().disabled, !c.enabled);
  }
  element("contract-draft-rate-up")->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  window.host().update();
  EXPECT_EQ(draft->rateCents(), 2000);
  EXPECT_EQ(element("contract-draft-rate-down")->text(QAccessible::Value), QStringLiteral("$20"));
  EXPECT_FALSE(element("contract-draft-rate-down")->state().disabled);
}

TEST_F(ContractAmountStepTest, TypingAnAmount) {
  auto draft = std::make_shared<ContractDraft>(PokeRecipient{QStringLiteral("u"), QStringLiteral("pal"), {}});
  draft->rateCents = 1250;
  ui::testing::Harness h(screen(draft), {430, 760});
  EXPECT_EQ(h.find(QStringLiteral("contract-step-counter")).label(), QStringLiteral("2 of 3"));
  h.tap(h.find(QStringLiteral("contract-amount-value")));
  ASSERT_TRUE(h.find(QStringLiteral("contract-amount-field")));
  EXPECT_EQ(h.find(QStringLiteral("contract-amount-field")).value(), QStringLiteral("12.50"));
  // The field wears the amount's own look, not a box of its own.
  EXPECT_TRUE(matchesReference(h, "contract-step-amount-typing", {.scale = 1}));
  h.writeArtifact("contract-step-amount-typing", 1);
  for (int i = 0; i < 5; ++i) h.key(Qt::Key_Backspace);
  h.type(QStringLiteral("7,5"));
  EXPECT_EQ(draft->rateCents(), 750);
  for (int i = 0; i < 3; ++i) h.key(Qt::Key_Backspace);
  h.type(QStringLiteral("0.4"));
  EXPECT_EQ(draft->rateCents(), 40);  // shown live, raised when the field closes
  h.key(Qt::Key_Return);
  h.advance(0.1);
  EXPECT_EQ(draft->rateCents(), 100);
  EXPECT_TRUE(h.find(QStringLiteral("contract-amount-value")));
  EXPECT_FALSE(h.find(QStringLiteral("contract-amount-field")));
}

}  // namespace
}  // namespace vantry
