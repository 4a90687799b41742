/*
 * Builds a card that shows one growth animation at several sizes and a button that plays it. The
 * resting fraction, the playback start and the duration go unchanged to two players, which
 * therefore move in step, while the app-icon tile stays fully grown. A press writes the current
 * time through the binding, and a scheduled callback clears it once the play and its hold are
 * over. The card keeps no playback state of its own, and the helpers just build views from what
 * they are given.
 */
#include "ClayBlenderGrowthSection.h"

#include "Art/ClayObjectDrawings.h"
#include "Art/ClaySproutGrow.h"
#include "Art/SceneKit/PaperPalette.h"

#include "Kit/VTHapticButtonStyle.h"

#include "platform/ui/Accessibility.h"
#include "platform/ui/Button.h"
#include "platform/ui/Clock.h"
#include "platform/ui/EffectModifiers.h"
#include "platform/ui/Label.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

namespace vantry {
namespace blender_growth_detail {

ui::Font rounded(double size, ui::Font::Weight weight = ui::Font::Weight::regular) {
  return ui::Font::system(size, weight, ui::Font::Design::rounded);
}

// Taking the full width on offer lets two of these columns share a row evenly, whatever the length
// of their captions.
ui::View tileColumn(ui::View tile, const QString &caption, const QString &subCaption) {
  return ui::VStack(ui::HorizontalAlignment::center(), 8.0,
                    {tile,
                     ui::Text(caption).font(rounded(12, ui::Font::Weight::semibold)).foregroundColor(paperInk().opacity(0.8)),
                     ui::Text(subCaption).font(rounded(11)).foregroundColor(paperInkSoft())})
      .frameMaxWidth();
}

// 96 pt with the art at 0.78 and the corner at 0.21 of it.
ui::View appIconTile() {
  // The numbers follow from the side: 96 × 0.21 = 20.16 and 96 × 0.78 = 74.88. A new side means
  // working out both again. The growth is fixed at 1.0, so this tile ignores the slider and the
  // button.
  return ui::ZStack({ui::RoundedRectangle(20.16, ui::RoundedCornerStyle::continuous).fill(clayBody()).frame(96, 96),
                     ClaySproutGrowView(1.0).frame(74.88, 74.88)});
}

// One shape serves the fill and the border, so their corners agree. The frame is set first, which
// makes the plate 96 points square.
ui::View renderTile(const ClayBlenderGrowthSection &s) {
  const ui::RoundedRectangle shape(20, ui::RoundedCornerStyle::continuous);
  return ClaySproutGrowPlayer(s.fraction, s.playStartedAt, s.duration)
      .frame(96, 96)
      .background(shape.fill(paperPage()))
      .overlay(shape.strokeBorder(paperInk().opacity(0.12), 0.5))
      .shadow(clayShadow().opacity(0.12), 3, 0, 1);
}

}  // namespace blender_growth_detail

void ClayBlenderGrowthSection::playGrowth(const ui::Binding<std::optional<platform::Date>> &playStartedAt,
                                          double duration) {
  // The start time doubles as the play's identity: it goes into the binding and into the callback,
  // which later compares the two.
  const platform::Date started = platform::Date::now();
  playStartedAt.set(started);
  // An earlier press's end comes due during a newer play: it ends only its own.
  ui::clock::schedule(ui::clock::now() + duration + holdSeconds, [playStartedAt, started] {
    // With a duration of 1.8, a press at 0 s is due to end at 1.95 s. If a second press came at 1
    // s, the first callback finds a different start and leaves it, and the second clears it at
    // 2.95 s. A binding that is already empty does not match either.
    if (playStartedAt.get() == started) playStartedAt.set(std::nullopt);
  });
}

ui::View ClayBlenderGrowthSection::body() const {
  using namespace blender_growth_detail;
  // The button's action outlives this call, so it captures copies of the binding and the duration
  // instead of a pointer to the component.
  const auto start = playStartedAt;
  const double d = duration;
  const ui::View playButton =
      ui::Button([start, d] { playGrowth(start, d); },
                 ui::Label(QStringLiteral("Play growth"), QStringLiteral("play.fill"))
                     .font(rounded(13, ui::Font::Weight::semibold))
                     .foregroundColor(paperCream())
                     .frameMaxWidth()
                     .padding(ui::Edges::vertical(), 10)
                     .background(ui::RoundedRectangle(12, ui::RoundedCornerStyle::continuous)
                                     .fill(clayOutline().opacity(0.92))))
          .buttonStyle(VTHapticButtonStyle(VTHapticButtonStyle::Base::plain, VTHaptics::Feel::tap))
          .accessibilityLabel(QStringLiteral("Play growth animation"))
          .accessibilityIdentifier(QStringLiteral("clay-icon-lab-play-growth"));

  // The large player is given a height of 190 and takes whatever width there is. The closing text
  // is fixed in height but not in width, so it wraps to the card and is not cut short. Containing
  // the children keeps the play button reachable as an element of its own.
  return ui::VStack(
             ui::HorizontalAlignment::leading(), 12.0,
             {
                 ui::Text(QString::fromUtf8("Grown, not sliced — Blender clay"))
                     .font(rounded(12, ui::Font::Weight::semibold))
                     .foregroundColor(paperInk().opacity(0.88)),
                 ui::HStack(ui::VerticalAlignment::center(), 16.0,
                            {tileColumn(appIconTile(), QStringLiteral("App icon"), QStringLiteral("Home screen")),
                             tileColumn(renderTile(*this), QStringLiteral("3D clay render"),
                                        QStringLiteral("Animatable"))}),
                 ClaySproutGrowPlayer(fraction, playStartedAt, duration).frame(std::nullopt, 190).frameMaxWidth(),
                 playButton,
                 ui::Text(QStringLiteral(
                              "Real 3D clay modeled and rendered in Blender in the app icon's material — the stalk "
                              "grows and each leaf comes out of its joint. The % slider scrubs the same growth, so "
                              "completing a habit is the plant growing up. The same Blender rig (material + lighting) "
                              "can render every other habit icon in this style, all animatable."))
                     .font(rounded(12))
                     .foregroundColor(paperInkSoft())
                     .fixedSize(false, true),
             })
      .padding(14)
      .background(ui::RoundedRectangle(14, ui::RoundedCornerStyle::continuous).fill(paperCard().opacity(0.85)))
      .accessibilityElement(ui::AccessibilityChildren::contain)
      .accessibilityIdentifier(QStringLiteral("clay-icon-lab-blender-growth"));
}

}  // namespace vantry
