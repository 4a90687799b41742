// The gallery that steps through the thirty today styles and the page of one
// style, both with the span picker over the person's data.
#include "TodayGallery.h"

#include "TodayStylePages.h"

#include "Art/GalleryHeader.h"
#include "Art/SceneKit/TodayPalette.h"
#include "Art/TodayStyles/TodayReadings.h"
#include "Kit/VTHapticButtonStyle.h"

#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

namespace vantry {

namespace {

// Returns a reference to one slot that the setter and the reader share. Being local, it is built
// at first use, so a source may be set however early.
std::function<HabitTodayData()> &todayDataSource() {
  static std::function<HabitTodayData()> source;
  return source;
}

ui::Font roundedFont(ui::Font::TextStyle style, ui::Font::Weight weight) {
  return ui::Font::system(style, ui::Font::Design::rounded).weight(weight);
}

ui::View blurbText(const QString &blurb, double sidePadding) {
  return ui::Text(blurb)
      .font(ui::Font::footnote())
      .foregroundColor(htInkSoft())
      .multilineTextAlignment(ui::TextAlignment::center)
      .padding(ui::Edges::horizontal(), sidePadding);
}

// Compares the loop's index with the style's raw value, so the raw values have to run from 0
// without gaps; otherwise no dot, or the wrong one, would be lit.
ui::View pageDots(HabitTodayStyle current) {
  ui::Views dots;
  for (int i = 0; i < kTodayStyleCount; ++i) {
    const bool on = i == rawValue(current);
    dots.push_back(ui::Capsule(ui::RoundedCornerStyle::continuous)
                       .fill(on ? htInk() : htInkFaint().opacity(0.5))
                       .frame(on ? 10.0 : 3.0, 3.0));
  }
  // The animation is tied to the style's number, so the long dot glides when the style changes and
  // not on other redraws. For accessibility the dots are a single element whose value counts from
  // 1, like the counter text.
  return ui::HStack(ui::VerticalAlignment::center(), 2.0, dots)
      .padding(ui::Edges::horizontal(), 16)
      .animation(ui::Animation::spring(0.3, 1, 0), rawValue(current))
      .accessibilityElement(ui::AccessibilityChildren::ignore)
      .accessibilityIdentifier(QStringLiteral("today-gallery-dots"))
      .accessibilityValue(QString::number(rawValue(current) + 1));
}

// Only shows and reports the step; the caller decides when it is enabled and keeps the index in
// range.
ui::View stepButton(const QString &symbol, const QString &identifier, bool enabled, std::function<void()> action) {
  return ui::Button(std::move(action), ui::Image::system(symbol))
      .buttonStyle(VTHapticButtonStyle(VTHapticButtonStyle::Base::borderless, VTHaptics::Feel::tap))
      .disabled(!enabled)
      .accessibilityIdentifier(identifier);
}

}  // namespace

// Stores the function without calling it, replacing the one before. Passing an empty function
// brings the samples back.
void setHabitTodayDataSource(std::function<HabitTodayData()> source) { todayDataSource() = std::move(source); }

// Asks the source anew on each call and keeps nothing, so a page built later sees later data.
// Until a source is set, the screens show the samples.
HabitTodayData habitTodayDataForScreens() {
  const auto &source = todayDataSource();
  return source ? source() : HabitTodayData::samples();
}

ui::View HabitTodayStylePage::body() const {
  const TodayStyleEntry *entry = todayStyleEntry(style);
  // Every style has its entry (the gallery's tests hold that), so there is no other page to show.
  ui::View view = entry ? entry->view(data, span) : ui::View(ui::EmptyView());
  // Fills the space it is given and pins the style to the top, so a short style doesn't float in
  // the middle under the header.
  return view.frame(ui::FrameLimits{.maxWidth = ui::infinity, .maxHeight = ui::infinity, .alignment = ui::Alignment::top()});
}

// Holds the two choices the gallery needs, the style and the span. The span is kept apart from the
// style, so stepping to the next style stays on the week or month that was picked.
ui::View HabitTodayGalleryView::body(ui::Context &ctx) const {
  // Kept as a plain number because the step buttons add to it and compare it with the count.
  const ui::State<int> style = ctx.state(rawValue(HabitTodayStyle::tally));
  const ui::State<HabitSpan> span = ctx.state(HabitSpan::today);
  // The cast needs the number to be a real style, which the bounds in the step actions below
  // ensure: they keep it between 0 and kTodayStyleCount - 1.
  const auto current = static_cast<HabitTodayStyle>(*style);
  // May be null, so title and blurb fall back to empty texts while the header keeps its shape.
  const TodayStyleEntry *entry = todayStyleEntry(current);
  const QString title = entry ? entry->title : QString();
  const QString blurb = entry ? entry->blurb : QString();

  // The step buttons are bounded twice: each is disabled at its end, and its action clamps as
  // well, so at 0 a step back gives max(-1, 0) = 0. The actions hold a copy of the state handle
  // and read the number when pressed, not when built.
  ui::View header =
      ui::VStack(ui::HorizontalAlignment::center(), 12.0,
                 {
                     ui::Text(title)
                         .font(roundedFont(ui::Font::TextStyle::title2, ui::Font::Weight::semibold))
                         .foregroundColor(htInk())
                         .accessibilityIdentifier(QStringLiteral("today-gallery-title")),
                     blurbText(blurb, 28),
                     ui::Text(htTr("%1 of %2").arg(*style + 1).arg(kTodayStyleCount))
                         .font(ui::Font::system(11, ui::Font::Weight::medium, ui::Font::Design::rounded))
                         .foregroundColor(htInkFaint())
                         .accessibilityIdentifier(QStringLiteral("today-gallery-counter")),
                     pageDots(current),
                     todaySpanPicker(span.binding()).padding(ui::Edge::top, 2),
                     ui::HStack(ui::VerticalAlignment::center(), 24.0,
                                {
                                    stepButton(QStringLiteral("chevron.left"), QStringLiteral("today-gallery-previous"),
                                               *style > 0, [style] { style = std::max(*style - 1, 0); }),
                                    stepButton(QStringLiteral("chevron.right"), QStringLiteral("today-gallery-next"),
                                               *style < kTodayStyleCount - 1,
                                               [style] { style = std::min(*style + 1, kTodayStyleCount - 1); }),
                                })
                         .padding(ui::Edge::top, 2),
                 })
          .padding(ui::EdgeInsets(14, 0, 10, 0))
          .frameMaxWidth();

  // The page gets its data and span by value each time this body runs. The empty braces in its
  // initialiser stand for the component base, which comes before the fields. The ground colour
  // runs under the safe areas while the content keeps within them.
  return ui::VStack(ui::HorizontalAlignment::center(), 0.0,
                    {
                        std::move(header),
                        HabitTodayStylePage{{}, current, habitTodayDataForScreens(), *span}.frameMax(),
                    })
      .background(ui::View(htGround()).ignoresSafeArea())
      .navigationTitle(htTr("Today, thirty ways"));
}

// The style is fixed by the caller and only the span is state here. It starts at today and has
// nothing to do with the span chosen in the gallery.
ui::View HabitTodayStyleDetailView::body(ui::Context &ctx) const {
  const ui::State<HabitSpan> span = ctx.state(HabitSpan::today);
  // Checked for null at each use below, for the blurb as well as the navigation title.
  const TodayStyleEntry *entry = todayStyleEntry(style);
  return ui::VStack(ui::HorizontalAlignment::center(), 0.0,
                    {
                        ui::VStack(ui::HorizontalAlignment::center(), 10.0,
                                   {blurbText(entry ? entry->blurb : QString(), 24), todaySpanPicker(span.binding())})
                            .padding(ui::EdgeInsets(12, 0, 8, 0)),
                        HabitTodayStylePage{{}, style, habitTodayDataForScreens(), *span}.frameMax(
                            ui::Alignment::top()),
                    })
      .background(ui::View(htGround()).ignoresSafeArea())
      .navigationTitle(entry ? entry->title : QString());
}

}  // namespace vantry
