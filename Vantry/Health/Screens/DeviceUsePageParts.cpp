/*
 * Builds the paper-and-card look out of plain view functions that hold no state: callers make
 * rows, wrap them with section and hand the sections to paperList. The colours are fixed and do
 * not follow the dark scheme.
 */
#include "DeviceUsePageParts.h"

#include "Kit/ColorHex.h"

#include "platform/core/Calendar.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

namespace vantry::device_use_pages {

ui::Color paper() { return colorFromHex(u"#C9C6BC"); }
ui::Color card() { return colorFromHex(u"D6CFB8"); }
ui::Color ink() { return colorFromHex(u"000000"); }

// Rows are taken by value and moved into the stack with a divider before each but the first, so
// three rows become five views; no rows give an empty card between the header and footer.
ui::View section(const std::optional<QString> &header, ui::Views rows, const std::optional<QString> &footer,
                 bool onCard) {
  ui::Views separated;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i > 0) separated.push_back(ui::Divider().padding(ui::Edge::leading, 16));
    separated.push_back(std::move(rows[i]).padding(ui::EdgeInsets(11, 16, 11, 16)).frameMaxWidth(ui::infinity, ui::Alignment::leading()));
  }
  ui::View card = ui::VStack(ui::HorizontalAlignment::leading(), 0.0, std::move(separated));
  // The qualified name is needed because the local view called card hides the colour function.
  if (onCard) card = std::move(card).background(device_use_pages::card(), ui::AnyShape(ui::RoundedRectangle(10)));
  // The header gets 6 points below and the footer 6 above, so both keep that gap to the card; the
  // 16 at the sides lines them up with the rows' text.
  const auto note = [](const QString &text, double top, double bottom) {
    return ui::Text(text)
        .font(ui::Font::footnote())
        .foregroundStyle(ui::ShapeStyle::secondary())
        .padding(ui::EdgeInsets(top, 16, bottom, 16))
        .frameMaxWidth(ui::infinity, ui::Alignment::leading());
  };
  return ui::VStack(ui::HorizontalAlignment::leading(), 0.0,
                    {ui::when(bool(header), [&] { return note(header->toUpper(), 0, 6); }), std::move(card),
                     ui::when(bool(footer), [&] { return note(*footer, 6, 0); })});
}

ui::View paperList(ui::Views sections) {
  return ui::ScrollView(ui::verticalAxis, true,
                        ui::VStack(ui::HorizontalAlignment::leading(), 28.0, std::move(sections))
                            .padding(ui::EdgeInsets(16, 20, 24, 20)))
      .background(paper());
}

ui::View swatch(const ui::Color &color) { return ui::RoundedRectangle(3).fill(color).frame(14, 14); }

ui::View timeRow(platform::Date at, const QString &detail) {
  return ui::HStack(ui::VerticalAlignment::center(), std::optional<double>(),
                    ui::Views{ui::Text(platform::Format::shortTime(at)).foregroundColor(ink()),
                     ui::Spacer(), ui::Text(detail).foregroundStyle(ui::ShapeStyle::secondary())})
      .font(ui::Font::subheadline());
}

QString stretchTimeText(platform::Date start, platform::Date end) {
  return platform::Format::shortTime(start) + QStringLiteral(" – ") + platform::Format::shortTime(end);
}

}  // namespace vantry::device_use_pages
