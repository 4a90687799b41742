/*
 * Builds the slider and the stepper as compositions of simpler views around a value binding. Each
 * body reads the binding to lay out the current state, and the handlers it installs write back
 * through the same binding. A drag on the slider becomes a fraction of the knob's travel, which
 * valueAt turns into a snapped, bounded value. The handlers capture copies of what they need, so
 * they don't refer back to the component that built them.
 */
#include "platform/ui/Slider.h"

#include "platform/ui/Button.h"
#include "platform/ui/ControlSize.h"
#include "platform/ui/GeometryReader.h"
#include "platform/ui/Image.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

#include <cmath>

namespace ui {

namespace slider_detail {
constexpr double kKnobRegular = 18;
constexpr double kTrackRegular = 4;
}  // namespace slider_detail

// Accepts fractions outside 0..1, as a drag past either end produces, and holds them at the ends.
double Slider::valueAt(double fraction) const {
  const double f = std::clamp(fraction, 0.0, 1.0);
  double v = lower_ + f * (upper_ - lower_);
  // Steps are counted from lower_, not from zero. For 0..1 in steps of 0.6, fraction 1 rounds to
  // two steps, or 1.2, which the final clamp brings back to 1.
  if (step_ && *step_ > 0) v = lower_ + std::round((v - lower_) / *step_) * *step_;
  // std::clamp requires low <= high, so the bounds are ordered first; this lets a slider run from
  // a larger lower_ to a smaller upper_.
  return std::clamp(v, std::min(lower_, upper_), std::max(lower_, upper_));
}

View Slider::body(Context &ctx) const {
  using namespace slider_detail;  // NOLINT: function scope
  auto editing = ctx.state(false);
  const Slider self = *this;
  const double span = upper_ - lower_;
  // An empty range puts the knob at the start instead of dividing by zero. A reversed range works
  // too: from 10 to 0, value 8 gives -2 / -10 = 0.2.
  const double fraction = span != 0 ? std::clamp((value_.get() - lower_) / span, 0.0, 1.0) : 0.0;
  const bool enabled = ctx.environment<IsEnabledKey>();
  const double knob = kKnobRegular * controlScale(ctx.environment<ControlSizeKey>());
  const double track = kTrackRegular * controlScale(ctx.environment<ControlSizeKey>());
  return GeometryReader([self, fraction, editing, knob, track](const GeometryProxy &g) {
           const double w = g.size().width();
           // The knob stays inside the width, so its left edge moves over w - knob: 182 for a
           // width of 200 and a knob of 18.
           const double travel = std::max(0.0, w - knob);
           auto setFrom = [self, travel, knob](double x) {
             // Subtracting half a knob puts the knob's centre under the pointer: at x = 100 in
             // that layout, (100 - 9) / 182 = 0.5. Without any travel the value goes to the lower
             // bound.
             const double f = travel > 0 ? (x - knob / 2) / travel : 0;
             self.value_.set(self.valueAt(f));
           };
           // The tinted bar is half a knob longer than the knob's offset, so it ends beneath the
           // knob's centre and its rounded end stays covered.
           return ZStack(Alignment::leading(),
                         {Capsule().fill(Color::black().opacity(0.12)).frame(std::nullopt, track),
                          Capsule().fill(ShapeStyle::tint()).frame(travel * fraction + knob / 2, track),
                          Circle()
                              .fill(Color::white())
                              .overlay(Circle().strokeBorder(Color::black().opacity(0.15), 0.5))
                              .shadow(Color::black().opacity(0.25), 1.5, 0, 1)
                              .frame(knob, knob)
                              .offset(travel * fraction, 0)})
               .frame(w, knob + 4)
               .contentShape(Rectangle())
               .gesture(DragGesture(0)
                            .onChanged([self, setFrom, editing](const DragValue &v) {
                              // Changes arrive repeatedly during a drag; the state flag reports
                              // the start of editing once, before the first new value is set.
                              if (!*editing) {
                                editing = true;
                                if (self.onEditingChanged_) self.onEditingChanged_(true);
                              }
                              setFrom(v.location.x());
                            })
                            .onEnded([self, editing](const DragValue &) {
                              // Ending sets no value, so the one from the last change stands.
                              editing = false;
                              if (self.onEditingChanged_) self.onEditingChanged_(false);
                            }));
         })
      .frame(FrameLimits{.minWidth = 60.0, .maxWidth = infinity, .minHeight = knob + 4, .maxHeight = knob + 4})
      .opacity(enabled ? 1.0 : 0.5)
      .accessibilityValue(QString::number(value_.get()))
      .accessibilityAddTraits(AccessibilityTrait::adjustable)
      .accessibilityAdjustableAction([self](int direction) {
        // Without a usable step, one adjustment moves a tenth of the range. In a reversed range
        // that tenth is negative, so a positive direction still heads for upper_.
        const double step = self.step_ && *self.step_ > 0 ? *self.step_ : (self.upper_ - self.lower_) / 10;
        const double v = std::clamp(self.value_.get() + direction * step, std::min(self.lower_, self.upper_),
                                    std::max(self.lower_, self.upper_));
        self.value_.set(v);
      });
}

Stepper::Stepper(const QString &title, Binding<double> value, double lower, double upper, double step)
    : label_(Text(title)), value_(std::move(value)), lower_(lower), upper_(upper), step_(step) {}

// Adapts the integer binding to the double one that body uses. Rounding to nearest, not
// truncating, keeps a result such as 2.9999999 from becoming 2.
Stepper::Stepper(const QString &title, Binding<int> value, int lower, int upper, int step)
    : label_(Text(title)),
      value_([value] { return double(value.get()); }, [value](const double &v) { value.set(int(std::lround(v))); }),
      lower_(lower),
      upper_(upper),
      step_(step) {}

View Stepper::body(Context &ctx) const {
  const Binding<double> value = value_;
  const double lo = lower_, hi = upper_, step = step_;
  const double current = value.get();
  const double k = controlScale(ctx.environment<ControlSizeKey>());
  auto part = [k](const char *symbol) {
    return Image::system(QString::fromLatin1(symbol))
        .font(Font::system(11 * k, Font::Weight::semibold))
        .frame(22 * k, 20 * k)
        .contentShape(Rectangle());
  };
  // The actions read the binding when pressed, not the value seen at build time. The 1e-9 slack
  // absorbs rounding: 0.3 less 0.1 twice is slightly under 0.1, and without it the last step down
  // to 0 would be disabled. The clamp then lands exactly on the bound.
  View control = HStack(0, {Button([value, lo, step] { value.set(std::max(lo, value.get() - step)); }, part("minus"))
                                .buttonStyle(PlainButtonStyle())
                                .disabled(current - step < lo - 1e-9)
                                .accessibilityLabel(QStringLiteral("Decrement")),
                            Rectangle().fill(Color::black().opacity(0.12)).frame(1, 14 * k),
                            Button([value, hi, step] { value.set(std::min(hi, value.get() + step)); }, part("plus"))
                                .buttonStyle(PlainButtonStyle())
                                .disabled(current + step > hi + 1e-9)
                                .accessibilityLabel(QStringLiteral("Increment"))})
                     .background(RoundedRectangle(6).fill(Color::white()).overlay(
                         RoundedRectangle(6).strokeBorder(Color::black().opacity(0.12), 0.5)))
                     .fixedSize();
  const ControlSize size = ctx.environment<ControlSizeKey>();
  // At regular size the label keeps whatever font it already has; other sizes set one.
  View label = size == ControlSize::regular ? label_ : label_.font(Font::system(controlFontSize(size)));
  return HStack(VerticalAlignment::center(), 8.0, {label, control}).accessibilityValue(QString::number(current));
}

}  // namespace ui
