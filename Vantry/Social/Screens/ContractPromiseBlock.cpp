/*
 * Sets out one person's promise as prose, ending in a total that the caller supplies and this code
 * does not compute. One decision shapes the wording: when all habits cost the same, the rate is
 * stated once below the rows, otherwise each row carries its own. A row that has a contract line
 * becomes a link to the habit's page, with a summary of its terms beneath the name; a row without
 * one stays plain text.
 */
#include "Social/Screens/ContractPromiseBlock.h"

#include "Kit/ColorHex.h"
#include "Kit/NavigationLink.h"
#include "Kit/VTHapticButtonStyle.h"
#include "Social/Screens/ContractHabitPage.h"

#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

#include <set>

namespace vantry {
namespace {

ui::Color promiseInk() { return colorFromHex(u"241C12"); }
ui::Color promiseSecondary() { return colorFromHex(u"3C3C43").opacity(0.6); }

ui::View inkHeading(const QString &text) {
  return ui::Text(text)
      .font(ui::Font::system(19, ui::Font::Weight::semibold, ui::Font::Design::serif))
      .foregroundColor(promiseInk())
      .fixedSize(false, true)
      .frameMaxWidth(ui::infinity, ui::Alignment::leading());
}

}  // namespace

ui::View contractProseText(const QString &text, double size) {
  // The vertical fixed size lets long text wrap to its full height instead of being cut to the
  // height on offer.
  return ui::Text(text)
      .font(ui::Font::system(size, ui::Font::Weight::regular, ui::Font::Design::serif))
      .foregroundColor(promiseInk())
      .multilineTextAlignment(ui::TextAlignment::leading)
      .fixedSize(false, true)
      .frameMaxWidth(ui::infinity, ui::Alignment::leading());
}

std::optional<qint64> ContractPromiseBlock::sharedRateCents() const {
  // A set keeps each distinct rate once, so one element means all habits agree: 500 and 500 give
  // 500, while 500 and 700 give nothing. No habits leave the set empty and also give nothing, so
  // begin() is never read from an empty set.
  std::set<qint64> rates;
  for (const ContractPromiseHabit &h : habits) rates.insert(h.rateCents);
  if (rates.size() != 1) return std::nullopt;
  return *rates.begin();
}

ui::View ContractPromiseBlock::body() const {
  const auto shared = sharedRateCents();
  ui::Views rows;
  for (const ContractPromiseHabit &h : habits) {
    const QString label =
        shared ? h.name : h.name + QStringLiteral(" · ") + contractMoneyText(h.rateCents) + QStringLiteral(" per day");
    // Without a line there is no page to open. The padding equals that of the linked rows, so both
    // kinds line up.
    if (!h.line) {
      rows.push_back(contractProseText(label, 19).padding(ui::EdgeInsets(0, 16, 0, 0)));
      continue;
    }
    const FriendContractLine line = *h.line;
    // The edit delay decides whether terms count as recorded; the block delay and blocked items
    // are passed on still optional.
    const QString terms = line.editDelaySeconds
                              ? ContractHabitTerms::summaryText(*line.editDelaySeconds, line.blockDelaySeconds,
                                                                line.blockedItems)
                              : QStringLiteral("Delay not recorded");
    // The rectangular content shape makes the gaps between the text and the chevron respond to a
    // tap as well.
    const ui::View rowLabel =
        ui::HStack(ui::VerticalAlignment::firstTextBaseline(), 8.0,
                   {ui::VStack(ui::HorizontalAlignment::leading(), 2.0,
                               {contractProseText(label, 19),
                                ui::Text(terms)
                                    .font(ui::Font::footnote())
                                    .foregroundColor(promiseSecondary())
                                    .multilineTextAlignment(ui::TextAlignment::leading)
                                    .fixedSize(false, true)
                                    .frameMaxWidth(ui::infinity, ui::Alignment::leading())}),
                    ui::Image::system(QStringLiteral("chevron.right"))
                        .font(ui::Font::footnote().weight(ui::Font::Weight::semibold))
                        .foregroundColor(promiseSecondary())})
            .contentShape(ui::Rectangle());
    // Copied into locals so that the destination lambda owns what it needs; it can be called after
    // this body has returned, when the loop variable is gone.
    const QString owner = name;
    const bool mine = ownerIsMe;
    const auto saved = contract;
    rows.push_back(NavigationLink([line, owner, mine, saved] { return ui::View(ContractHabitPage(line, owner, mine, saved)); },
                                  rowLabel)
                       .buttonStyle(VTHapticButtonStyle::plainTap())
                       .accessibilityIdentifier(QStringLiteral("contract-habit-") + h.id)
                       .padding(ui::EdgeInsets(0, 16, 0, 0)));
  }

  ui::View total = inkHeading(QStringLiteral("If I miss all of it, that is ") + contractMoneyText(worstCaseCents) + u'.');
  if (totalIdentifier) total = total.accessibilityIdentifier(*totalIdentifier);
  return ui::VStack(ui::HorizontalAlignment::leading(), 10.0,
                    {inkHeading(name), contractProseText(contractPromiseOpeningText(start, end), 19),
                     ui::VStack(ui::HorizontalAlignment::leading(), 4.0, rows),
                     ui::when(shared.has_value(),
                              [&] {
                                // Read inside the lambda because the shared rate has no value when
                                // the habits' rates differ.
                                return contractProseText(QStringLiteral("I will pay ") + contractMoneyText(*shared) +
                                                             QStringLiteral(" per habit per day for any missed habits."),
                                                         19);
                              }),
                     total})
      .frameMaxWidth(ui::infinity, ui::Alignment::leading());
}

}  // namespace vantry
