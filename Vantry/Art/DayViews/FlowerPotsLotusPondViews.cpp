/*
 * Draws a binary day as two grids, six cells to a row: flower pots and lotus flowers on a pond.
 * Each grid runs over day.hours and passes an hour to potCell() or lotusCell(), which choose
 * layers from its elapsed, awake, walked and device flags. Cells are stacks of small shapes, where
 * later layers cover earlier ones. dayPictureBody() adds the caption that explains the signs.
 */
#include "FlowerPotsLotusPondViews.h"

#include "DayArtKit.h"
#include "DayViewBits.h"

#include "Kit/ColorHex.h"

#include "platform/ui/ForEach.h"
#include "platform/ui/Lazy.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

namespace vantry {

using namespace dayart;

namespace {

VANTRY_HEX_COLOR(potClay, u"#B08968")
VANTRY_HEX_COLOR(potRim, u"#9A7355")
VANTRY_HEX_COLOR(stemGreen, u"#5D8A63")
VANTRY_HEX_COLOR(seedBrown, u"#4E3B2A")
VANTRY_HEX_COLOR(pondTop, u"#1E4D5C")
VANTRY_HEX_COLOR(pondBottom, u"#153843")
VANTRY_HEX_COLOR(lotusPetal, u"#F2C4CE")
VANTRY_HEX_COLOR(lotusHeart, u"#F5D547")
VANTRY_HEX_COLOR(lotusBud, u"#D68A9E")
VANTRY_HEX_COLOR(pondStone, u"#9A9A94")

std::vector<ui::GridItem> sixColumns() { return std::vector<ui::GridItem>(6, ui::GridItem::flexible(10)); }

// Five orange petals round a white heart, the first straight above it.
ui::View bloom() {
  ui::Views layers;
  // The offset comes before the rotation: a petal first moves 4 up, then swings round the old
  // centre by 0, 72, 144, 216 or 288 degrees. The other way round, the petals would all land on
  // the same spot.
  for (int i = 0; i < 5; ++i)
    layers.push_back(ui::Circle().fill(walkedOrange()).frame(5, 5).offset(0, -4).rotationEffect(
        ui::Angle::degrees(i * 72.0), ui::UnitPoint::center()));
  layers.push_back(ui::Circle().fill(ui::Color::white()).frame(3, 3));
  return ui::ZStack(std::move(layers));
}

// Bloom and firefly are drawn only on an awake hour, since they belong to the sprout. An elapsed
// hour without waking shows a seed, and one still to come shows bare soil.
ui::View plantArea(const BinaryDay::Hour &h) {
  // This clear layer keeps the area 26 high even when nothing grows, so the pots in a row stay
  // level.
  ui::Views layers{ui::Color::clear().frame(30, 26)};
  if (h.awake) {
    layers.push_back(ui::Capsule().fill(stemGreen()).frame(2, 15));
    layers.push_back(ui::Ellipse().fill(awakeGreen()).frame(8, 4).rotationEffect(ui::Angle::degrees(-38)).offset(-5, -7));
    layers.push_back(ui::Ellipse().fill(awakeGreen()).frame(8, 4).rotationEffect(ui::Angle::degrees(38)).offset(5, -10));
    // Layers are aligned at the bottom, so offsets count up from the soil: 16 puts the bloom just
    // above the stem, which is 15 tall.
    if (h.walked) layers.push_back(bloom().offset(0, -16));
    if (h.device)
      layers.push_back(
          ui::Circle().fill(deviceBlue()).frame(4.5, 4.5).shadow(deviceBlue().opacity(0.9), 3).offset(10, -18));
  } else if (h.elapsed) {
    layers.push_back(ui::Circle().fill(seedBrown().opacity(0.5)).frame(5, 3).offset(0, -1));
  }
  return ui::ZStack(ui::Alignment::bottom(), std::move(layers));
}

ui::View pot(const BinaryDay::Hour &h) {
  // Pots for hours still to come are grey; the clay colour marks an elapsed hour, awake or not.
  const ui::Color body = h.elapsed ? potClay().opacity(0.8) : trackGrey().opacity(0.5);
  const ui::Color rim = h.elapsed ? potRim() : trackGrey();
  // The rim is 24 wide on a body of 20, so it juts out by 2 on either side. As an overlay it does
  // not widen the pot's layout.
  return ui::UnevenRoundedRectangle(0, 4, 4, 0)
      .fill(body)
      .frame(20, 13)
      .overlay(ui::Rectangle().fill(rim).frame(24, 3.5).offset(0, -1), ui::Alignment::top());
}

ui::View potCell(const BinaryDay::Hour &h) {
  return ui::VStack(ui::HorizontalAlignment::center(), 3,
                    {
                        ui::VStack(ui::HorizontalAlignment::center(), 0, {plantArea(h), pot(h)}),
                        ui::Text(hourLabel(h.hour))
                            .font(ui::Font::system(8, ui::Font::Weight::regular, ui::Font::Design::rounded))
                            .foregroundStyle(ui::ShapeStyle::tertiary()),
                    });
}

// Unlike the pots, ripples and stone do not depend on the awake flag: a closed bud can have both.
// Ripples come first to lie under the flower, the stone last to lie on top.
ui::View lotusCell(const BinaryDay::Hour &h) {
  ui::Views layers;
  if (h.device) {
    layers.push_back(ui::Circle().stroke(ui::Color::white().opacity(0.35), 1).frame(30, 30));
    layers.push_back(ui::Circle().stroke(ui::Color::white().opacity(0.18), 1).frame(40, 40));
  }
  // Tested before awake, so an hour still to come is a faint dot whatever its other flags say.
  if (!h.elapsed) {
    layers.push_back(ui::Circle().fill(ui::Color::white().opacity(0.06)).frame(6, 6));
  } else if (h.awake) {
    ui::Views flower;
    // Six petals, 60 degrees apart, are moved up by half their height before they turn, so their
    // inner ends meet at the centre, which the yellow heart then covers.
    for (int i = 0; i < 6; ++i)
      flower.push_back(ui::Ellipse().fill(lotusPetal().opacity(0.95)).frame(7, 12).offset(0, -6).rotationEffect(
          ui::Angle::degrees(i * 60.0)));
    flower.push_back(ui::Circle().fill(lotusHeart()).frame(6, 6));
    layers.push_back(ui::ZStack(std::move(flower)));
  } else {
    layers.push_back(ui::Ellipse().fill(lotusBud().opacity(0.8)).frame(7, 11));
  }
  if (h.walked) layers.push_back(ui::Ellipse().fill(pondStone()).frame(12, 6).offset(13, 12));
  // The height is fixed at 34 so that cells with and without ripples take the same room; the outer
  // ripple, 40 across, spills 3 over the top and bottom into the row spacing. The width is left to
  // the column.
  return ui::ZStack(std::move(layers)).frame(std::nullopt, 34);
}

}  // namespace

ui::View BFlowerPotsView::body() const {
  // Cells are identified by their hour, so the hours in the list must be distinct. Twenty-four of
  // them fill four rows.
  ui::View grid = ui::LazyVGrid(sixColumns(), ui::HorizontalAlignment::center(), 18,
                                {ui::ForEach(day.hours, [](const BinaryDay::Hour &h) { return h.hour; }, potCell)})
                      .padding(ui::Edges::horizontal(), 22)
                      .frameMaxHeight();
  return dayPictureBody(grid, std::nullopt, QStringLiteral("a sprout when awake, a bloom where you walked, a firefly where a screen was on"));
}

ui::View BLotusPondView::body() const {
  // Has the same corner radius as the water below, so clipping trims whatever reaches past the
  // pond's rounded edge without cutting into its fill.
  const ui::AnyShape pond(ui::RoundedRectangle(34));
  ui::View grid = ui::LazyVGrid(sixColumns(), ui::HorizontalAlignment::center(), 22,
                                {ui::ForEach(day.hours, [](const BinaryDay::Hour &h) { return h.hour; }, lotusCell)})
                      .padding(22);
  ui::View picture = ui::ZStack({
                                    ui::RoundedRectangle(34).fill(ui::ShapeStyle::linear(
                                        ui::Gradient{pondTop(), pondBottom()}, ui::UnitPoint::top(), ui::UnitPoint::bottom())),
                                    grid,
                                })
                         .clipShape(pond)
                         .frameMax();
  return dayPictureBody(picture, std::nullopt,
                     QStringLiteral("open lotus awake, closed bud asleep — a stone where you walked, ripples where a screen was on"));
}

}  // namespace vantry
