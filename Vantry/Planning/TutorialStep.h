// One step of a tutorial run: a caption, the anchor it spotlights (if any) and
// how the step is left; and the built-in step lists of the intro tour.
#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace vantry {

struct TutorialStep {
  enum class Advance { tapTarget, tapAnywhere, actOnPage };

  QString id;
  std::optional<QString> anchor;
  QString text;
  // When set and giving a text, shown instead of `text` each time the caption is drawn.
  std::function<std::optional<QString>()> liveText;
  Advance advance = Advance::tapAnywhere;
  std::optional<QString> advancesWhenVisible;
  double corner = 22;
  double inset = 10;
  bool isClosing = false;

  // The caption as it reads now.
  QString caption() const;

  // The two opening steps ("welcome", "grid").
  static const std::vector<TutorialStep> &welcomeSteps();
  // The twelve-step tour of the app ("open-habit" … "done").
  static const std::vector<TutorialStep> &tourSteps();
  // The three steps for a user without habits ("pick-first", "first-habit", "not-done-today").
  static const std::vector<TutorialStep> &firstHabitSteps();
  // The intro: the first-habit steps while there is no habit, else the welcome and the tour.
  static std::vector<TutorialStep> introSteps(bool hasHabits);
};

}  // namespace vantry
