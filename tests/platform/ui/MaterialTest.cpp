// Materials blur what lies beneath them, and a still screen reuses the blur.
#include <gtest/gtest.h>

#include "platform/ui/Color.h"
#include "platform/ui/DisplayList.h"
#include "platform/ui/Input.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Testing.h"
#include "support/ReferenceImages.h"

using namespace ui;  // NOLINT: test file

namespace {

// Hard-edged stripes, so a blur beneath the card shows as soft edges.
View materialStripes(double shift) {
  Views stripes;
  for (int i = 0; i < 12; ++i) {
    stripes.push_back(Rectangle().fill(i % 2 ? Color(0.1, 0.2, 0.8) : Color(1.0, 0.8, 0.1)).frame(20, 200));
  }
  return HStack(VerticalAlignment::center(), 0, std::move(stripes)).offset(shift, 0);
}

View materialCard(Material m) {
  return ZStack({materialStripes(0), RoundedRectangle(16).fill(ShapeStyle::material(m)).frame(160, 100)})
      .frame(240, 200);
}

struct MaterialCase {
  Material material;
  const char *name;
  const char *reference;
};

class MaterialBackdrop : public ::testing::TestWithParam<MaterialCase> {};

TEST_P(MaterialBackdrop, CardShowsABlurredBackdropUnderItsTint) {
  ui::testing::Harness h(materialCard(GetParam().material), {240, 200});
  EXPECT_TRUE(matchesReference(h, GetParam().reference, {.scale = 2}));
  // Under the card the stripes' edges are soft: neighbouring columns blend.
  const QImage img = h.render(1);
  const QColor inside = img.pixelColor(119, 100), outside = img.pixelColor(119, 10);
  const QColor nextOutside = img.pixelColor(121, 10), nextInside = img.pixelColor(121, 100);
  EXPECT_GT(std::abs(outside.blue() - nextOutside.blue()), 150);  // hard edge beside the card
  EXPECT_LT(std::abs(inside.blue() - nextInside.blue()), 40);     // blurred under it
}

INSTANTIATE_TEST_SUITE_P(Kinds, MaterialBackdrop,
                         ::testing::Values(MaterialCase{Material::ultraThin, "UltraThin", "material-ultra-thin"},
                                           MaterialCase{Material::regular, "Regular", "material-regular"},
                                           MaterialCase{Material::thick, "Thick", "material-thick"},
                                           MaterialCase{Material::bar, "Bar", "material-bar"}),
                         [](const auto &info) { return std::string(info.param.name); });

struct ShiftingStripes : Component<ShiftingStripes> {
  View body(Context &ctx) const {
    auto shift = ctx.state(0.0);
    return ZStack({materialStripes(*shift),
                   RoundedRectangle(16).fill(ShapeStyle::material(Material::regular)).frame(160, 100)})
        .frame(240, 200)
        .contentShape(Rectangle())
        .onTapGesture([shift] { shift = *shift + 7; })
        .accessibilityIdentifier("material-stripes");
  }
};

TEST(MaterialBackdropCache, StillScreenBlursOnceAndAChangeBelowBlursAgain) {
  ui::testing::Harness h(ShiftingStripes{}, {240, 200});
  h.render(1);
  const auto afterFirst = DisplayList::backdropBlurCount();
  for (int i = 0; i < 4; ++i) h.render(1);
  EXPECT_EQ(DisplayList::backdropBlurCount(), afterFirst);

  h.tap(h.find("material-stripes"));
  h.render(1);
  EXPECT_EQ(DisplayList::backdropBlurCount(), afterFirst + 1);
  for (int i = 0; i < 3; ++i) h.render(1);
  EXPECT_EQ(DisplayList::backdropBlurCount(), afterFirst + 1);
}

}  // namespace
