/*
 * Builds the fixed step lists of the intro and resolves the caption a step shows. Each list is a
 * function-local static, built on first use and then returned by reference. introSteps picks among
 * them and returns a copy the caller may change. The first-habit list also carries a live caption,
 * which asks the shared habit controller for the current habits whenever caption() runs.
 */
#include "TutorialStep.h"

#include "Habits/HabitController.h"

namespace vantry {
namespace tutorial_step_detail {

using Advance = TutorialStep::Advance;

// Fills the fields that the tables share. liveText, advancesWhenVisible and isClosing keep their
// defaults, so a step that needs them must have them set afterwards, as firstHabitSteps does. The
// text is decoded as UTF-8 because some captions contain a dash outside ASCII.
TutorialStep makeStep(const char *id, std::optional<QString> anchor, Advance advance, double corner, double inset,
                      const char *text) {
  TutorialStep step;
  step.id = QString::fromUtf8(id);
  step.anchor = std::move(anchor);
  step.advance = advance;
  step.corner = corner;
  step.inset = inset;
  step.text = QString::fromUtf8(text);
  return step;
}

std::optional<QString> anchorNamed(const char *name) { return QString::fromUtf8(name); }

// The first habit's name in front of the sentence; none without habits.
std::optional<QString> firstHabitText() {
  const std::vector<UserHabit> &habits = HabitController::shared().habits.get();
  // front() on an empty vector is undefined, and returning nothing makes caption() use the step's
  // fixed text instead.
  if (habits.empty()) return std::nullopt;
  // A habit whose templateName is "Reading" gives "Reading. That's your habit, right there on your
  // page."
  return habits.front().templateName + QStringLiteral(". That's your habit, right there on your page.");
}

}  // namespace tutorial_step_detail

// An empty std::function must not be called, hence the outer test. A callback that returns nothing
// falls through to the fixed text, so a step with liveText still needs a usable text.
QString TutorialStep::caption() const {
  if (liveText) {
    if (std::optional<QString> live = liveText()) return *live;
  }
  return text;
}

// The list is initialised once, and later calls return the same object. introSteps copies it
// before appending, so the tour is never added to this list.
const std::vector<TutorialStep> &TutorialStep::welcomeSteps() {
  namespace d = tutorial_step_detail;
  static const std::vector<TutorialStep> steps = {
      d::makeStep("welcome", std::nullopt, Advance::tapAnywhere, 22, 10,
                  "Here's the whole app in about a minute. Click anywhere to go on."),
      d::makeStep("grid", d::anchorNamed("habits-objects"), Advance::tapAnywhere, 22, 4,
                  "These are your habits. Each one fills in over the day as you hold it, and empties again tomorrow."),
  };
  return steps;
}

// The order follows the path through the app. A tapTarget step such as "open-habit", "back" or
// "friends" asks for the click that leads to the place the next caption talks about, so moving one
// means checking its neighbours. "record" is a tapAnywhere step: it describes its tab without
// asking the user to open it.
const std::vector<TutorialStep> &TutorialStep::tourSteps() {
  namespace d = tutorial_step_detail;
  static const std::vector<TutorialStep> steps = {
      d::makeStep("open-habit", d::anchorNamed("habits-first"), Advance::tapTarget, 22, 10, "Click it to open it."),
      d::makeStep("habit-page", std::nullopt, Advance::tapAnywhere, 22, 10,
                  "This is that habit on its own page: what you're aiming for, and how the app checks you did it. "
                  "It arrived already set up \u2014 change anything here and it saves as you go."),
      d::makeStep("back", d::anchorNamed("nav-back"), Advance::tapTarget, 16, 10,
                  "Every screen is a page you can back out of. Click back."),
      d::makeStep("add", d::anchorNamed("habits-add"), Advance::tapAnywhere, 22, 10,
                  "The plus adds your next habit. To give one up, right-click it and choose Delete Habit."),
      d::makeStep("record", d::anchorNamed("tab-record"), Advance::tapAnywhere, 14, 10,
                  "Record films what you just did and works out which habit it was. You don't have to tell it."),
      d::makeStep("friends", d::anchorNamed("tab-friends"), Advance::tapTarget, 14, 10,
                  "Your friends see your days, and you see theirs. Click Friends."),
      d::makeStep("add-friend", d::anchorNamed("friends-add"), Advance::tapAnywhere, 16, 10,
                  "Ask someone by email. Once they accept, you both see each other's habits."),
      d::makeStep("account", d::anchorNamed("tab-account"), Advance::tapTarget, 14, 10, "Click Account."),
      d::makeStep("settings", d::anchorNamed("btn-settings"), Advance::tapAnywhere, 16, 10,
                  "Settings is where you change how the habits page looks \u2014 how many fit in a row, and whether "
                  "they wear their names."),
      d::makeStep("replay", d::anchorNamed("btn-tutorial"), Advance::tapAnywhere, 16, 10,
                  "And this runs the tour again, any time you want it."),
      d::makeStep("home", d::anchorNamed("tab-habits"), Advance::tapTarget, 14, 10,
                  "That's all of it. Click Habits to go home."),
      d::makeStep("done", std::nullopt, Advance::tapAnywhere, 22, 10,
                  "Now go and do it. The icon fills in when you have."),
  };
  return steps;
}

// Three steps that begin with choosing a habit. The lambda lets the list be completed before it
// becomes the const static.
const std::vector<TutorialStep> &TutorialStep::firstHabitSteps() {
  namespace d = tutorial_step_detail;
  static const std::vector<TutorialStep> steps = [] {
    std::vector<TutorialStep> list = {
        d::makeStep("pick-first", std::nullopt, Advance::actOnPage, 22, 10, "Choose a habit you'd like to build."),
        d::makeStep("first-habit", d::anchorNamed("habits-first"), Advance::tapAnywhere, 22, 10,
                    "That's your habit, right there on your page."),
        d::makeStep("not-done-today", d::anchorNamed("habits-first"), Advance::tapAnywhere, 22, 10,
                    "The habit isn't completed for today, which is why the icon looks unfinished. Complete your "
                    "habit to fix the icon."),
    };
    // These three assignments address steps by position, so they must be adjusted when a step is
    // inserted or reordered. The first step is actOnPage and names the anchor "habits-objects" as
    // its signal to advance, rather than a click.
    list[0].advancesWhenVisible = QStringLiteral("habits-objects");
    list[1].liveText = &d::firstHabitText;
    list[2].isClosing = true;
    return list;
  }();
  return steps;
}

// With habits the result is the two welcome steps followed by the twelve tour steps, fourteen in
// all. The tour's first step points at "habits-first" and asks for it to be opened, which is why
// the case without habits gets its own list.
std::vector<TutorialStep> TutorialStep::introSteps(bool hasHabits) {
  if (!hasHabits) return firstHabitSteps();
  std::vector<TutorialStep> steps = welcomeSteps();
  steps.insert(steps.end(), tourSteps().begin(), tourSteps().end());
  return steps;
}

}  // namespace vantry
