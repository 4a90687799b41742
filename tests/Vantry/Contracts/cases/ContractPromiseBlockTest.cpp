// A promise block: the shared rate stated once or a rate per row, rows with a
// contract line open the habit page (with "Delay not recorded" for old lines),
// rows without one do nothing, and the worst case.
#include "Social/Screens/ContractPromiseBlock.h"

#include "Kit/ColorHex.h"

#include "support/ReferenceImages.h"

#include "platform/core/Calendar.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Testing.h"
#include "platform/ui/Text.h"

#include <gtest/gtest.h>

namespace vantry {
namespace {

// Uses the name as the line's id too. A delay of nullopt stands for a line on which none was
// recorded, which the row must say instead of showing zero.
FriendContractLine promiseLine(const char *name, std::optional<qint64> delay) {
  FriendContractLine l;
  l.id = QString::fromLatin1(name);
  l.habitName = QString::fromLatin1(name);
  l.rateCents = 500;
  l.editDelaySeconds = delay;
  return l;
}

class ContractPromiseBlockTest : public ::testing::Test {
 protected:
  void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }
  // The default locale belongs to the whole process, so it is set to the C locale here rather than
  // left at British English for later tests.
  void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

TEST_F(ContractPromiseBlockTest, SharedRateOrARatePerRow) {
  const auto start = platform::Calendar::date(2026, 3, 3), end = platform::Calendar::date(2026, 3, 9);
  // The total is handed in, not worked out by the block: 3 habits at 500 cents over the 7 days
  // from 3 to 9 March make 10500, shown as $105. The third row has no contract line and so nothing
  // to open.
  ContractPromiseBlock shared{{}, QStringLiteral("Sam"),
                              {{QStringLiteral("a"), QStringLiteral("Walk"), 500, promiseLine("Walk", 3600)},
                               {QStringLiteral("b"), QStringLiteral("Read"), 500, promiseLine("Read", std::nullopt)},
                               {QStringLiteral("c"), QStringLiteral("Sleep"), 500, std::nullopt}},
                              true, std::nullopt, start, end, 10500, QStringLiteral("contract-total")};
  // Two different rates, 500 and 1050, force a rate onto each row. The total of 0 and the missing
  // identifier cover the other end of the worst-case sentence.
  ContractPromiseBlock mixed{{}, QStringLiteral("Vantry"),
                             {{QStringLiteral("d"), QStringLiteral("Water"), 500, std::nullopt},
                              {QStringLiteral("e"), QStringLiteral("Meditate"), 1050, std::nullopt}},
                             false, std::nullopt, start, end, 0, std::nullopt};
  // There is a shared rate only when the rows agree. The sentence "per habit per day" depends on
  // it.
  EXPECT_EQ(shared.sharedRateCents(), 500);
  EXPECT_FALSE(mixed.sharedRateCents());
  // The navigation stack gives the rows somewhere to push the habit page when tapped.
  ui::testing::Harness h(ui::NavigationStack(ui::VStack(ui::HorizontalAlignment::leading(), 24.0, {shared, mixed})
                                                 .padding(20)
                                                 .background(colorFromHex(u"C9C6BC").ignoresSafeArea())),
                         {430, 760});
  EXPECT_TRUE(h.findText(QStringLiteral("I will pay $5 per habit per day for any missed habits.")));
  EXPECT_TRUE(h.findText(QStringLiteral("Meditate · $10.50 per day")));
  EXPECT_TRUE(h.findText(QStringLiteral("Water · $5 per day")));
  EXPECT_TRUE(h.findText(QStringLiteral("Delay not recorded")));
  EXPECT_TRUE(h.findText(QStringLiteral("Delay 1 hour")));
  EXPECT_TRUE(h.findText(QStringLiteral("If I miss all of it, that is $0.")));
  EXPECT_EQ(h.find(QStringLiteral("contract-total")).label(), QStringLiteral("If I miss all of it, that is $105."));
  EXPECT_FALSE(h.find(QStringLiteral("contract-habit-c")));
  EXPECT_TRUE(matchesReference(h, "contract-promise-blocks", {.scale = 1}));

  h.tap(h.findText(QStringLiteral("Water · $5 per day")));  // no line: nothing opens
  // Gives a push time to finish, so that the missing page below means nothing opened and not that
  // it was still on its way.
  h.advance(1);
  EXPECT_FALSE(h.find(QStringLiteral("contract-habit-page")));
  // The identifier comes from the row's id "b", not from the line's id "Read". An unrecorded delay
  // does not keep the row from opening.
  h.tap(h.find(QStringLiteral("contract-habit-b")));
  h.advance(1);
  ASSERT_TRUE(h.find(QStringLiteral("contract-habit-page")));
  EXPECT_TRUE(h.findText(QStringLiteral("Read")));
  EXPECT_TRUE(h.findText(QStringLiteral("Your habit · $5 per missed day")));
}

}  // namespace
}  // namespace vantry
