// Progress: an indeterminate spinner, or a bar (or ring) for a fraction done.
#pragma once

#include "platform/ui/View.h"

#include <optional>

namespace ui {

// With automatic, the value decides the shape: a spinner without one, a bar with one.
enum class ProgressViewStyle { automatic, circular, linear };
struct ProgressViewStyleKey {
  using Value = ProgressViewStyle;
  static Value defaultValue() { return ProgressViewStyle::automatic; }
};

class ProgressView final : public Component<ProgressView> {
 public:
  ProgressView() = default;
  explicit ProgressView(double value, double total = 1.0) : value_(value), total_(total) {}
  ProgressView(View label, std::optional<double> value = std::nullopt, double total = 1.0)
      : label_(std::move(label)), value_(value), total_(total) {}
  View body(Context &ctx) const;

 private:
  std::optional<View> label_;
  // Empty means indeterminate, which differs from 0: zero draws an empty track and reads as 0%.
  // The label constructor leaves it empty unless a value is passed.
  std::optional<double> value_;
  double total_ = 1.0;
};

}  // namespace ui
