// The amount step: the stepper's bounds, typing an amount (a decimal comma
// included) that is capped live and raised to the minimum when the field
// closes, the step counter and the Next link.
#include "Social/Screens/ContractQuestionnaire.h"

#include "support/ReferenceImages.h"

#include "platform/core/Calendar.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Testing.h"
#include "platform/ui/Text.h"

#include <gtest/gtest.h>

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

// A screen reader names the two steppers by what they do, not as two bare buttons.
TEST_F(ContractAmountStepTest, TheSteppersSayWhatTheyDo) {
  auto draft = std::make_shared<ContractDraft>();
  ui::testing::Harness h(screen(draft), {430, 760});
  EXPECT_EQ(h.find(QStringLiteral("contract-draft-rate-down")).label(), QStringLiteral("Lower the amount by $10"));
  EXPECT_EQ(h.find(QStringLiteral("contract-draft-rate-up")).label(), QStringLiteral("Raise the amount by $10"));
}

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
