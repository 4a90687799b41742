// A value within a range, shown as a capacity bar or a ring.
//
//   ui::Gauge(steps, 0, 10000, ui::Text("Steps"))
//       .gaugeStyle(ui::GaugeStyle::accessoryCircularCapacity)
#pragma once

#include "platform/ui/View.h"

#include <optional>

namespace ui {

enum class GaugeStyle { automatic, linearCapacity, accessoryLinearCapacity, accessoryCircularCapacity, accessoryCircular };
struct GaugeStyleKey {
  using Value = GaugeStyle;
  static Value defaultValue() { return GaugeStyle::automatic; }
};

class Gauge final : public Component<Gauge> {
 public:
  Gauge(double value, double lower, double upper, View label) : value_(value), lower_(lower), upper_(upper), label_(std::move(label)) {}
  Gauge(double value, double lower, double upper, View label, View currentValueLabel,
        std::optional<View> minimumValueLabel = std::nullopt, std::optional<View> maximumValueLabel = std::nullopt)
      : value_(value),
        lower_(lower),
        upper_(upper),
        label_(std::move(label)),
        current_(std::move(currentValueLabel)),
        minLabel_(std::move(minimumValueLabel)),
        maxLabel_(std::move(maximumValueLabel)) {}
  View body(Context &ctx) const;
  // The share of the range the value reaches, 0...1 (0 for an empty range).
  double fraction() const;

 private:
  double value_ = 0, lower_ = 0, upper_ = 1;
  View label_;
  std::optional<View> current_, minLabel_, maxLabel_;
};

}  // namespace ui
