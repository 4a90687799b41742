#include "Kit/ColorHex.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QImageReader>
#include <QBuffer>

namespace kit_color_hex_test {
using namespace vantry;

struct Rgb {
  int r, g, b;
};

Rgb rgb255(const ui::Color &color) {
  const ui::Color::Rgba c = color.components();
  return {int(std::lround(c.r * 255)), int(std::lround(c.g * 255)), int(std::lround(c.b * 255))};
}


TEST(ColorFromHex, TableOfInputs) {
  struct Row {
    const char *name;
    QString input;
    Rgb expected;
  };
  const std::vector<Row> rows = {
      {"six digits", "879C73", {0x87, 0x9C, 0x73}},
      {"leading hash", "#879C73", {0x87, 0x9C, 0x73}},
      {"hash and spaces around", "  #879C73 \n", {0x87, 0x9C, 0x73}},
      {"lower case", "c9c6bc", {0xC9, 0xC6, 0xBC}},
      {"three-digit short form is white", "#89C", {255, 255, 255}},
      {"eight digits with alpha is white", "#879C73FF", {255, 255, 255}},
      {"zero-x prefix makes eight characters: white", "0x879C73", {255, 255, 255}},
      {"empty is white", "", {255, 255, 255}},
      {"only punctuation is white", "#- ", {255, 255, 255}},
      {"six non-hex letters are black", "ghijkl", {0, 0, 0}},
      {"scan stops at the first non-hex digit", "12ab3g", {0x01, 0x2A, 0xB3}},
      {"inner dash stays and stops the scan", "#12-abc", {0x00, 0x00, 0x12}},
      {"zero-x inside six characters is a prefix", "0x12ab", {0x00, 0x12, 0xAB}},
      {"trailing punctuation is trimmed", "241C12;", {0x24, 0x1C, 0x12}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const ui::Color c = colorFromHex(row.input);
    const Rgb got = rgb255(c);
    EXPECT_EQ(got.r, row.expected.r);
    EXPECT_EQ(got.g, row.expected.g);
    EXPECT_EQ(got.b, row.expected.b);
    EXPECT_DOUBLE_EQ(c.components().a, 1.0);
  }
}

TEST(ColorFromHex, CountsCharactersNotCodeUnits) {
  // An accented letter written as letter + combining mark is one character;
  // a surrogate pair is one character too.
  EXPECT_EQ(rgb255(colorFromHex(QStringLiteral("12345e\u0301"))).b, 0x5E);
  EXPECT_EQ(rgb255(colorFromHex(QString::fromUtf8("1234\xF0\x9D\x90\x80" "5"))).r, 0x00);
  // Seven characters: white.
  EXPECT_EQ(rgb255(colorFromHex(QStringLiteral("123456e\u0301"))).r, 255);
}

TEST(Darkened, ScalesTowardsBlackAndKeepsAlpha) {
  const ui::Color base(0.5, 0.25, 1.0, 0.4);
  EXPECT_EQ(darkened(base, 0).components(), base.components());
  const ui::Color::Rgba black = darkened(base, 1).components();
  EXPECT_EQ(black.r + black.g + black.b, 0);
  EXPECT_DOUBLE_EQ(black.a, 0.4);
  const ui::Color::Rgba tint = darkened(base, 0.2).components();
  EXPECT_DOUBLE_EQ(tint.r, 0.4);
  EXPECT_DOUBLE_EQ(tint.g, 0.2);
  EXPECT_DOUBLE_EQ(tint.b, 0.8);
  EXPECT_DOUBLE_EQ(darkened(base, 3).components().r, 0);
  EXPECT_DOUBLE_EQ(darkened(base, -1).components().r, 0.5);
  // A colour made faint with opacity keeps that opacity.
  EXPECT_DOUBLE_EQ(darkened(colorFromHex(u"241C12").opacity(0.5), 0.2).components().a, 0.5);
}

TEST(EvenGradient, StopsRunFromTenthTo97Hundredths) {
  const ui::Color a = colorFromHex(u"6BA04B"), b = colorFromHex(u"3D6C44"), c = colorFromHex(u"194333");
  const auto two = evenGradient({a, b}).stops;
  ASSERT_EQ(two.size(), 2u);
  EXPECT_DOUBLE_EQ(two[0].location, 0.10);
  EXPECT_DOUBLE_EQ(two[1].location, 0.97);
  const auto three = evenGradient({a, b, c}).stops;
  ASSERT_EQ(three.size(), 3u);
  EXPECT_DOUBLE_EQ(three[0].location, 0.10);
  EXPECT_DOUBLE_EQ(three[1].location, 0.535);
  EXPECT_DOUBLE_EQ(three[2].location, 0.97);
  EXPECT_EQ(three[1].color, b);
  EXPECT_EQ(evenGradient({a}).stops.size(), 1u);
  EXPECT_TRUE(evenGradient({}).stops.empty());
}

TEST(JpegData, EncodesAtTheFactorOrReturnsNone) {
  EXPECT_FALSE(jpegData(QImage(), 0.85));
  QImage image(64, 48, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(x * 4, y * 5, (x * y) % 256));
  const auto fine = jpegData(image, 0.95);
  const auto coarse = jpegData(image, 0.1);
  ASSERT_TRUE(fine && coarse);
  EXPECT_TRUE(fine->startsWith("\xFF\xD8"));
  EXPECT_LT(coarse->size(), fine->size());
  QImage decoded = QImage::fromData(*fine, "JPEG");
  EXPECT_EQ(decoded.size(), image.size());
}

}  // namespace kit_color_hex_test
