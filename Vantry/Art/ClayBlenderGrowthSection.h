// The clay icon lab's first card: the pre-rendered growth of the clay sprout
// three ways (grown on an app-icon tile, small, and large), resting at the
// lab's percent and played once from the start by its button. The lab owns the
// playback start; the card only writes it.
#pragma once

#include "platform/core/Date.h"
#include "platform/ui/State.h"
#include "platform/ui/View.h"

#include <optional>

namespace vantry {

struct ClayBlenderGrowthSection : ui::Component<ClayBlenderGrowthSection> {
  ClayBlenderGrowthSection(double fraction, ui::Binding<std::optional<platform::Date>> playStartedAt, double duration)
      : fraction(fraction), playStartedAt(std::move(playStartedAt)), duration(duration) {}
  double fraction = 0;  // resting growth, passed on unclamped
  ui::Binding<std::optional<platform::Date>> playStartedAt;
  double duration = 1.8;

  // The players hold the grown frame this long after a play before resting again.
  static constexpr double holdSeconds = 0.15;

  // Starts a play now and ends it `duration` + 0.15 s later, unless a newer press has restarted it.
  static void playGrowth(const ui::Binding<std::optional<platform::Date>> &playStartedAt, double duration);

  ui::View body() const;
};

}  // namespace vantry
