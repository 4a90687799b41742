// Text shaping and layout, fonts, symbols and images.
#include <gtest/gtest.h>

#include "TestViews.h"
#include "platform/core/Log.h"
#include "platform/ui/Image.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Testing.h"
#include "support/ReferenceImages.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextEngine.h"

#include <QImage>
#include <QPainter>

using namespace ui;  // NOLINT: test file

namespace {

std::shared_ptr<const TextLines> laidOut(const Text &text, std::optional<double> width,
                                         std::optional<double> height = std::nullopt,
                                         std::function<void(EnvironmentValues &)> edit = {}) {
  EnvironmentValues env;
  if (edit) edit(env);
  return layoutText(*text.specFor(env), width, height);
}

TEST(Font, TextStylesUseThePlatformsSizes) {
  struct Row {
    Font::TextStyle style;
    double size;
    Font::Weight weight;
  };
  const std::vector<Row> rows = {
      {Font::TextStyle::largeTitle, 26, Font::Weight::regular}, {Font::TextStyle::title, 22, Font::Weight::regular},
      {Font::TextStyle::title2, 17, Font::Weight::regular},     {Font::TextStyle::title3, 15, Font::Weight::regular},
      {Font::TextStyle::headline, 13, Font::Weight::bold},      {Font::TextStyle::subheadline, 11, Font::Weight::regular},
      {Font::TextStyle::body, 13, Font::Weight::regular},       {Font::TextStyle::callout, 12, Font::Weight::regular},
      {Font::TextStyle::footnote, 10, Font::Weight::regular},   {Font::TextStyle::caption, 10, Font::Weight::regular},
      {Font::TextStyle::caption2, 10, Font::Weight::medium},
  };
  for (const auto &r : rows) {
    EXPECT_EQ(Font::system(r.style).pointSize(), r.size);
    EXPECT_EQ(Font::system(r.style).weightValue(), r.weight);
  }
  // A point is a pixel of layout: a 20-point line is about 24 points tall in Inter.
  const auto lines = laidOut(Text("Hg").font(Font::system(20)), std::nullopt);
  EXPECT_NEAR(lines->size.height(), 24.2, 1.0);
}

TEST(TextLayout, WrapsToTheOfferAndTakesOnlyTheWidthItNeeds) {
  const Text t("The quick brown fox jumps over the lazy dog");
  const auto one = laidOut(t, std::nullopt);
  ASSERT_EQ(one->lines.size(), 1u);
  const auto wrapped = laidOut(t, 120.0);
  EXPECT_GT(wrapped->lines.size(), 2u);
  EXPECT_LE(wrapped->size.width(), 120.0);
  EXPECT_FALSE(wrapped->truncated);
  // An offer wider than the text changes nothing.
  EXPECT_EQ(laidOut(t, one->size.width() + 50)->size, one->size);
}

TEST(TextLayout, LineLimitAndHeightTruncateWithAnEllipsis) {
  const Text t("The quick brown fox jumps over the lazy dog");
  const auto limited = laidOut(t, 120.0, std::nullopt, [](EnvironmentValues &e) { e.set<LineLimitKey>(2); });
  EXPECT_EQ(limited->lines.size(), 2u);
  EXPECT_TRUE(limited->truncated);
  EXPECT_LE(limited->lines.back().width, 120.0);
  const double lineHeight = laidOut(t, std::nullopt)->size.height();
  const auto byHeight = laidOut(t, 120.0, lineHeight * 1.5);
  EXPECT_EQ(byHeight->lines.size(), 1u);
  EXPECT_TRUE(byHeight->truncated);
}

TEST(TextLayout, MinimumScaleFactorShrinksBeforeTruncating) {
  const Text t("Scaled down to fit");
  const double natural = laidOut(t, std::nullopt)->size.width();
  const auto scaled = laidOut(t, natural * 0.75, std::nullopt, [](EnvironmentValues &e) {
    e.set<LineLimitKey>(1);
    e.set<MinimumScaleFactorKey>(0.5);
  });
  EXPECT_FALSE(scaled->truncated);
  EXPECT_LT(scaled->scale, 0.8);
  EXPECT_GT(scaled->scale, 0.6);
  const auto floor = laidOut(t, natural * 0.2, std::nullopt, [](EnvironmentValues &e) {
    e.set<LineLimitKey>(1);
    e.set<MinimumScaleFactorKey>(0.5);
  });
  EXPECT_TRUE(floor->truncated);  // even at half size it does not fit
}

TEST(TextLayout, MonospacedDigitsShareOneWidth) {
  const auto ones = laidOut(Text("1111").monospacedDigit(), std::nullopt);
  const auto eights = laidOut(Text("8888").monospacedDigit(), std::nullopt);
  EXPECT_NEAR(ones->size.width(), eights->size.width(), 0.3);
  EXPECT_LT(laidOut(Text("1111"), std::nullopt)->size.width(), laidOut(Text("8888"), std::nullopt)->size.width() - 1);
}

TEST(TextLayout, ConcatenatedRunsKeepTheirFonts) {
  const auto plain = laidOut(Text("Total ") + Text("42"), std::nullopt);
  const auto bold = laidOut(Text("Total ") + Text("42").font(Font::system(30, Font::Weight::bold)), std::nullopt);
  EXPECT_GT(bold->size.height(), plain->size.height() + 10);
  EXPECT_EQ((Text("a") + Text("b")).string(), "ab");
}

TEST(TextLayout, NarrowTextInARowTruncatesTheLongerText) {
  ui::testing::Harness h(HStack(0, {Text("Short").accessibilityIdentifier("short"),
                                    Text("A considerably longer piece of text").lineLimit(1).accessibilityIdentifier("long")})
                             .frame(150, 40),
                         {150, 40});
  const double shortWidth = laidOut(Text("Short"), std::nullopt)->size.width();
  EXPECT_NEAR(h.find("short").frame().width(), shortWidth, 0.5);
  EXPECT_NEAR(h.find("long").frame().width(), 150 - shortWidth, 1.0);
}

TEST(TextLayout, RowAlignsFirstBaselines) {
  ui::testing::Harness h(HStack(VerticalAlignment::firstTextBaseline(), 4.0,
                                {Text("Big").font(Font::largeTitle()).accessibilityIdentifier("big"),
                                 Text("small").font(Font::caption()).accessibilityIdentifier("small")}),
                         {300, 100});
  const auto big = laidOut(Text("Big").font(Font::largeTitle()), std::nullopt);
  const auto small = laidOut(Text("small").font(Font::caption()), std::nullopt);
  const double bigBaseline = h.find("big").frame().y() + big->firstBaseline;
  const double smallBaseline = h.find("small").frame().y() + small->firstBaseline;
  EXPECT_NEAR(bigBaseline, smallBaseline, 0.01);
}

TEST(Symbols, EveryNameTheScreensUseHasADrawing) {
  const QStringList used = {
    "alarm.fill", "arrow.clockwise", "arrow.clockwise.circle", "arrow.down", "arrow.down.circle",
    "arrow.down.circle.fill", "arrow.left.circle", "arrow.right", "arrow.right.circle",
    "arrow.triangle.2.circlepath", "arrow.trianglehead.2.clockwise", "arrow.up", "arrow.up.circle",
    "arrow.up.circle.fill", "arrow.up.forward.circle", "arrow.up.forward.square", "arrow.up.right",
    "arrow.uturn.forward", "arrow.uturn.left.circle", "bed.double.fill", "bell.badge", "bell.badge.fill",
    "bell.fill", "bell.slash.fill", "bolt", "bolt.fill", "book.closed", "book.fill", "brain.head.profile",
    "briefcase.fill", "bubble.left.and.bubble.right", "calendar", "calendar.badge.minus", "camera.fill",
    "camera.macro", "camera.viewfinder", "checkmark", "checkmark.circle", "checkmark.circle.fill",
    "checkmark.rectangle", "checkmark.seal.fill", "checkmark.shield.fill", "chevron.backward", "chevron.left",
    "chevron.left.forwardslash.chevron.right", "chevron.right", "chevron.up", "chevron.up.chevron.down",
    "circle", "circle.fill", "circle.hexagongrid", "clock", "clock.arrow.circlepath", "cloud.fill", "cpu",
    "doc.on.clipboard", "doc.on.doc", "doc.text", "doc.text.fill", "dollarsign", "dollarsign.circle",
    "dollarsign.circle.fill", "drop.fill", "dumbbell.fill", "exclamationmark.circle.fill",
    "exclamationmark.icloud", "exclamationmark.triangle", "exclamationmark.triangle.fill", "eye.slash",
    "figure.mind.and.body", "figure.run", "figure.walk", "figure.walk.motion", "film", "film.stack", "flame",
    "flame.fill", "flask.fill", "fork.knife", "fork.knife.circle.fill", "forward.circle.fill", "gearshape",
    "hammer.fill", "hand", "hand.point.right.fill", "hand.raised", "hand.raised.fill", "heart.fill",
    "heart.text.square.fill", "hourglass", "house.fill", "icloud.and.arrow.up", "info.circle",
    "info.circle.fill", "iphone", "iphone.gen3.badge.play", "key.fill", "key.horizontal.fill", "key.slash",
    "laptopcomputer", "leaf", "leaf.circle", "leaf.fill", "list.bullet.rectangle", "location.fill",
    "lock.badge.clock.fill", "lock.fill", "lock.open", "lock.open.fill", "lock.open.rotation", "lock.shield",
    "lock.shield.fill", "lock.slash", "macos", "magnifyingglass", "mappin", "mappin.and.ellipse",
    "mappin.circle", "mappin.circle.fill", "mic.fill", "minus", "minus.circle.fill", "moon.fill", "moon.stars",
    "moon.stars.fill", "moon.zzz.fill", "moonphase.first.quarter", "mouth.fill", "paperplane", "pause.fill",
    "pencil.line", "person.2.fill", "person.badge.keyplate.fill", "person.badge.minus", "person.badge.plus",
    "person.crop.circle", "person.crop.circle.badge.checkmark", "person.crop.circle.badge.plus",
    "person.crop.circle.badge.xmark", "person.crop.circle.fill", "person.fill", "person.fill.xmark",
    "phone.bubble.fill", "photo", "photo.badge.exclamationmark", "photo.fill", "photo.on.rectangle",
    "photo.on.rectangle.angled", "pills.fill", "play.circle.fill", "play.fill", "play.rectangle.fill", "plus",
    "plus.circle", "plus.circle.fill", "questionmark.circle", "record.circle", "record.circle.fill",
    "rectangle.stack", "scroll", "seal", "shield.lefthalf.filled", "shield.slash", "shield.slash.fill",
    "shippingbox", "shoeprints.fill", "signature", "sleep", "slider.horizontal.3", "sparkle", "sparkle.magnifyingglass",
    "sparkles", "square.and.arrow.down", "square.and.arrow.up", "square.dashed", "square.grid.2x2",
    "square.grid.2x2.fill", "square.stack.3d.up", "star.fill", "stop.circle", "stop.circle.fill", "stop.fill",
    "sun.horizon", "sun.max", "sun.max.fill", "sunrise.fill", "switch.2", "tent.fill", "testtube.2",
    "text.alignleft", "text.bubble", "timer", "trash", "tray", "video.fill", "viewfinder", "vision.pro",
    "waveform", "waveform.badge.magnifyingglass", "waveform.path.ecg", "wifi.slash", "wrench.and.screwdriver",
    "xmark", "xmark.circle", "xmark.circle.fill", "xmark.octagon.fill",
  };
  QStringList missing;
  for (const QString &n : used) {
    if (!symbols::has(n)) missing << n;
  }
  EXPECT_TRUE(missing.isEmpty()) << missing.join(QLatin1Char(' ')).toStdString();
}

TEST(Symbols, AnUnknownNameDrawsAPlaceholderAndIsLoggedOnce) {
  QStringList logged;
  auto previous = platform::setLogSink([&](platform::LogLevel, const QString &m) { logged << m; });
  const Image a = Image::system(QStringLiteral("no.such.symbol"));
  const Image b = Image::system(QStringLiteral("no.such.symbol"));
  platform::setLogSink(previous);
  EXPECT_TRUE(a.isMissing());
  EXPECT_EQ(logged.size(), 1);
  ui::testing::Harness h(a.foregroundColor(Color::black()).font(Font::system(40)).padding(10), {80, 80});
  const QImage img = h.render(1);
  int dark = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) dark += qGray(img.pixel(x, y)) < 200;
  EXPECT_GT(dark, 20);  // the placeholder shows something
}

TEST(Images, ResizableImagesFitAndFill) {
  QImage pixels(40, 20, QImage::Format_ARGB32);
  pixels.fill(Qt::red);
  const Image img = Image::fromQImage(pixels);
  struct Row {
    const char *name;
    View view;
    QSizeF expected;
  };
  const std::vector<Row> rows = {
      {"natural size", img, {40, 20}},
      {"two pixels per point", Image::fromQImage(pixels, 2), {20, 10}},
      {"resizable fills the offer", img.resizable(), {100, 100}},
      {"scaled to fit keeps the ratio", img.resizable().scaledToFit(), {100, 50}},
      {"scaled to fill covers the offer", img.resizable().scaledToFill(), {200, 100}},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    ui::testing::Harness h(r.view.accessibilityIdentifier("img"), {100, 100});
    EXPECT_EQ(h.find("img").frame().size(), r.expected);
  }
}

TEST(Text, SampleRendersAsExpected) {
  const Color ink(0.14, 0.11, 0.07);
  View sample =
      VStack(HorizontalAlignment::leading(), 10.0,
             {Text("Large title").font(Font::largeTitle()),
              Text("Headline in bold, body below").font(Font::headline()),
              Text("Body text wraps when it is offered a narrower width than it needs, and stays readable.")
                  .frame(FrameLimits{.maxWidth = 260.0, .alignment = Alignment::leading()}),
              HStack(12, {Text("Rounded").font(Font::system(17, Font::Weight::semibold, Font::Design::rounded)),
                          Text("Serif").font(Font::system(17, Font::Weight::regular, Font::Design::serif)),
                          Text("Mono 0123").font(Font::system(15, Font::Weight::regular, Font::Design::monospaced))}),
              Text(QString::fromUtf8("Emoji 🌱🔥 and 12:45")).font(Font::title3()),
              Text("A line that is far too long to fit is cut with an ellipsis at its end").lineLimit(1).frame(260.0, std::nullopt),
              Text("Centred\nmultiline text").multilineTextAlignment(TextAlignment::center).frame(260.0, std::nullopt),
              HStack(14, {Image::system("chevron.backward").font(Font::system(16, Font::Weight::semibold)),
                          Image::system("xmark.circle.fill").font(Font::title3()),
                          Image::system("exclamationmark.triangle.fill").font(Font::title3()).foregroundColor(Color::red()),
                          Image::system("checkmark.circle.fill").font(Font::title3()).foregroundColor(Color::green()),
                          Image::system("lock.fill").font(Font::title3()), Image::system("bell.fill").font(Font::title3()),
                          Image::system("house.fill").font(Font::title3()), Image::system("person.2.fill").font(Font::title3()),
                          Image::system("sparkles").font(Font::title3()).foregroundColor(Color::orange()),
                          Image::system("flame.fill").font(Font::title3()).foregroundColor(Color::orange()),
                          Image::system("doc.on.doc").font(Font::title3())}),
              HStack(VerticalAlignment::firstTextBaseline(), 6.0,
                     {Image::system("info.circle.fill"), Text("Symbol beside text"), Text("baseline").font(Font::caption())})})
          .foregroundColor(ink)
          .padding(16)
          .frame(400, 420, Alignment::topLeading())  // wide enough for the row of symbols
          .background(Color(0.79, 0.78, 0.74));
  ui::testing::Harness h(sample, {400, 420});
  EXPECT_TRUE(matchesReference(h, "text-sample", {.scale = 2}));
}

}  // namespace
