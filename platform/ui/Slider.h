// A value picked along a track by dragging its knob, optionally in steps.
#pragma once

#include "platform/ui/State.h"
#include "platform/ui/View.h"

#include <functional>
#include <optional>

namespace ui {

class Slider final : public Component<Slider> {
 public:
  Slider(Binding<double> value, double lower = 0, double upper = 1, std::optional<double> step = std::nullopt,
         std::function<void(bool)> onEditingChanged = {})
      : value_(std::move(value)), lower_(lower), upper_(upper), step_(step), onEditingChanged_(std::move(onEditingChanged)) {}
  View body(Context &ctx) const;
  // The value the knob lands on for a fraction of the track (snapped to the step).
  double valueAt(double fraction) const;

 private:
  Binding<double> value_;
  double lower_, upper_;
  std::optional<double> step_;
  std::function<void(bool)> onEditingChanged_;
};

// Increments and decrements a value by a step within bounds.
class Stepper final : public Component<Stepper> {
 public:
  Stepper(View label, Binding<double> value, double lower, double upper, double step = 1)
      : label_(std::move(label)), value_(std::move(value)), lower_(lower), upper_(upper), step_(step) {}
  Stepper(const QString &title, Binding<double> value, double lower, double upper, double step = 1);
  // An integer value.
  Stepper(const QString &title, Binding<int> value, int lower, int upper, int step = 1);
  View body(Context &ctx) const;

 private:
  View label_;
  Binding<double> value_;
  double lower_, upper_, step_;
};

}  // namespace ui
