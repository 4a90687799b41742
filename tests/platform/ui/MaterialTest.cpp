// Materials blur what lies beneath them, and a still screen reuses the blur;
// the blur itself equals the plain sums it stands for.
#include <gtest/gtest.h>

#include "platform/ui/Blur.h"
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
  // Twelve stripes of 20 points come to 240, the width of the frames below, so edges fall at
  // multiples of 20; odd stripes are blue, even ones yellow.
  for (int i = 0; i < 12; ++i) {
    stripes.push_back(Rectangle().fill(i % 2 ? Color(0.1, 0.2, 0.8) : Color(1.0, 0.8, 0.1)).frame(20, 200));
  }
  return HStack(VerticalAlignment::center(), 0, std::move(stripes)).offset(shift, 0);
}

// The stripes come first in the stack so that they lie beneath the card. Centred in 240 by 200,
// the card spans x 40 to 200 and y 50 to 150, which the pixel probes in the test rely on.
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
  // Columns 119 and 121 straddle the stripe edge at x = 120. Row 10 is above the card and row 100
  // runs through its middle. Unblurred, blue goes from about 204 to about 26 there, a step of some
  // 178.
  const QColor inside = img.pixelColor(119, 100), outside = img.pixelColor(119, 10);
  const QColor nextOutside = img.pixelColor(121, 10), nextInside = img.pixelColor(121, 100);
  EXPECT_GT(std::abs(outside.blue() - nextOutside.blue()), 150);  // hard edge beside the card
  EXPECT_LT(std::abs(inside.blue() - nextInside.blue()), 40);     // blurred under it
}

// The name becomes part of the test's name, where gtest takes no hyphens, so the hyphenated
// reference name is kept apart.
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
  // The count is not tied to this harness, so the test compares against a baseline and not against
  // a fixed number.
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

// The blur's fast passes against the plain sums they stand for: three box
// passes per axis, each a rounded average over its window, transparent outside.
namespace {

// Works in place on tightly packed values, rows before columns in each pass; as every step rounds,
// that order is part of the result.
void plainBoxBlur(std::vector<int> &px, int width, int height, int channels, double sigma) {
  int boxes[3];
  // The widths come from the blur's own helper, so the comparison covers the summing and not the
  // choice of widths.
  ui::blur::blur_detail::boxesFor(sigma, boxes);
  const auto at = [&](int x, int y, int c) -> int & { return px[size_t((y * width + x) * channels + c)]; };
  for (const int box : boxes) {
    const int r = (box - 1) / 2;
    if (r <= 0) continue;
    for (const bool rows : {true, false}) {
      // Each axis reads from a copy; otherwise values already averaged would leak into the sums of
      // their neighbours.
      const std::vector<int> in = px;
      const auto from = [&](int x, int y, int c) { return in[size_t((y * width + x) * channels + c)]; };
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
          for (int c = 0; c < channels; ++c) {
            int sum = 0;
            for (int d = -r; d <= r; ++d) {
              const int xx = rows ? x + d : x, yy = rows ? y : y + d;
              if (xx >= 0 && xx < width && yy >= 0 && yy < height) sum += from(xx, yy, c);
            }
            // The divisor stays the full window even where part of it lies outside, so edges fade.
            // Adding half of it rounds to nearest: a lone 255 with r = 1 gives (255 + 1) / 3 = 85
            // along the row, then 86 / 3 = 28 down the column.
            at(x, y, c) = (sum + (2 * r + 1) / 2) / (2 * r + 1);
          }
    }
  }
}

struct BlurCase {
  int width, height;
  double sigma;
};

class BlurPasses : public ::testing::TestWithParam<BlurCase> {};

TEST_P(BlurPasses, ColourAndAlphaEqualThePlainWindowSums) {
  const BlurCase c = GetParam();
  std::uint32_t seed = 12345;
  // A fixed seed makes each run repeat the same pixels; unsigned arithmetic wraps, and the top
  // eight bits give 0 to 255.
  const auto next = [&] { return (seed = seed * 1664525u + 1013904223u) >> 24; };
  QImage colour(c.width, c.height, QImage::Format_ARGB32_Premultiplied);
  QImage alpha(c.width, c.height, QImage::Format_Alpha8);
  std::vector<int> plainColour, plainAlpha;
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) {
      // Runs of one colour with hard edges, premultiplied.
      const int a = (x / 5 + y / 3) % 3 ? int(next()) : 255;
      // Scaling by alpha keeps each channel at or below it, as the premultiplied format requires:
      // 200 at alpha 128 becomes 100.
      const QRgb p = qRgba(int(next()) * a / 255, int(next()) * a / 255, int(next()) * a / 255, a);
      colour.setPixel(x, y, p);
      alpha.scanLine(y)[x] = uchar(a);
      // The expected input is read back as stored bytes, before the blur overwrites the image, so
      // channel order in memory cannot matter.
      const uchar *bytes = colour.constScanLine(y) + x * 4;
      plainColour.insert(plainColour.end(), bytes, bytes + 4);
      plainAlpha.push_back(a);
    }
  ui::blur::gaussian(colour, c.sigma);
  ui::blur::gaussianAlpha(alpha, c.sigma);
  plainBoxBlur(plainColour, c.width, c.height, 4, c.sigma);
  plainBoxBlur(plainAlpha, c.width, c.height, 1, c.sigma);
  // Mismatches are counted and asserted once, so a broken pass gives one number and not thousands
  // of failures. Images are read by scan line because their rows may be padded, while the plain
  // vectors are not.
  int differing = 0;
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) {
      for (int k = 0; k < 4; ++k)
        differing += colour.constScanLine(y)[x * 4 + k] != plainColour[size_t((y * c.width + x) * 4 + k)];
      differing += alpha.constScanLine(y)[x] != plainAlpha[size_t(y * c.width + x)];
    }
  EXPECT_EQ(differing, 0);
}

// A bar's backdrop at 2x, a small shadow, and images narrower or shorter than the window.
INSTANTIATE_TEST_SUITE_P(Sizes, BlurPasses,
                         ::testing::Values(BlurCase{97, 41, 12}, BlurCase{33, 29, 2.5}, BlurCase{7, 60, 9},
                                           BlurCase{60, 3, 9}, BlurCase{1, 1, 4}));

}  // namespace
