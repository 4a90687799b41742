/*
 * Holds the fixed catalogue of tutorial lessons and picks those that fit a habit. buildAll writes
 * the lessons as rows of literals, which makeLesson turns into steps; the list is built once and
 * shared. For a habit, lessons() puts the lesson for its kind first, if there is one, then one for
 * each way of verifying it, leaving out what the kind's lesson already teaches. Ids tie the parts
 * together: the two lookup functions return them, named() finds them in the catalogue, and
 * TutorialController records them as seen.
 */
#include "TutorialLesson.h"

#include "Habits/HabitKinds.h"

#include <algorithm>

namespace vantry {
namespace tutorial_lesson_detail {

using Advance = TutorialStep::Advance;

// One step as written in the table. The pointers are to string literals, so rows can be copied
// freely and nothing has to be released.
struct StepRow {
  const char *id;
  const char *anchor;  // nullptr: no spotlight
  Advance advance;
  double corner;
  const char *text;
};

// Builds a lesson from its rows, in the order given, which is the order the steps are shown.
// teaches lists the verification types this lesson already explains, so that lessons() does not
// add their method lessons after it. An empty list suppresses nothing.
TutorialLesson makeLesson(const char *id, std::vector<VerificationType> teaches, std::initializer_list<StepRow> rows) {
  TutorialLesson lesson{QString::fromUtf8(id), std::move(teaches), {}};
  for (const StepRow &row : rows) {
    TutorialStep step;
    step.id = QString::fromUtf8(row.id);
    // A null anchor is skipped rather than turned into an empty string, so the step keeps its
    // default anchor and names no view.
    if (row.anchor) step.anchor = QString::fromUtf8(row.anchor);
    step.advance = row.advance;
    step.corner = row.corner;
    step.inset = 10;
    step.text = QString::fromUtf8(row.text);
    lesson.steps.push_back(std::move(step));
  }
  return lesson;
}

// Names the home cell of whichever habit TutorialController's lessonHabitId holds, so the same
// rows serve any habit. That id has to be set before steps using this anchor are shown.
constexpr const char *kLessonCell = "habits-lesson";

// Lists every lesson there is. An id is also what progress is stored under, so changing one makes
// its lesson count as unseen for accounts that finished it, and the same string must be changed in
// methodLessonId or kindLessonId. Step order matters where a lesson walks through pages: in the
// tech-use lesson the tech-open tap opens the habit's page, the three filter anchors are then
// pointed at, and tech-back asks for the tap that leaves it.
std::vector<TutorialLesson> buildAll() {
  const Advance any = Advance::tapAnywhere;
  // Steps with this value are the ones isTapTarget accepts, so a tap on their anchor moves the run
  // on after kTapDelay. They therefore need an anchor; a row with nullptr could never match a tap.
  const Advance tap = Advance::tapTarget;
  return {
      makeLesson("habit.sleep", {VerificationType::activity},
                 {{"sleep-what", kLessonCell, any, 22,
                   "Nothing to do for this one. It works out from this computer's use whether the night matched "
                   "your times."},
                  {"sleep-page", kLessonCell, any, 22,
                   "Open Sleep to move the times. Last night is painted on the same dial."}}),
      makeLesson(
          "habit.tech-use.v2", {VerificationType::video},
          {{"tech-what", kLessonCell, any, 22,
            "Vadezav Urer Ide isn't something you do at a particular moment. It's a filter you leave running on your "
            "devices, blocking the sites you've decided you don't want."},
           {"tech-on-is-the-habit", nullptr, any, 22,
            "So the habit is simply the filter being on. The day fills as it stays on, across every device you've "
            "set it up on, and turning it off is the only thing that empties it."},
           {"tech-damage", kLessonCell, any, 22,
            "The icon keeps the score. A quarter of an hour with the filter off and it cracks; an hour and the "
            "cracks run deep; longer than that and it's broken for the day."},
           {"tech-open", kLessonCell, tap, 22, "This habit's page is the filter itself. Click it to open it."},
           {"tech-switch", "filter-switch", any, 16,
            "Here it is, and the switch is the whole habit. The first time you turn it on, this computer asks for "
            "an administrator's password \u2014 that's the only way anything gets to see which sites you're reaching."},
           {"tech-detail", "filter-detail", any, 16,
            "Detailed control holds the rest. Record your sites watches while you use this computer and writes the "
            "list down for you, so you never need a site's address \u2014 and the Allowed and Blocked lists it "
            "fills are yours to search and edit any time."},
           {"tech-padlock", "filter-lock", any, 16,
            "The padlock is the part that makes it hold. Give it a delay and the lists turn one-way \u2014 "
            "blocking more happens straight away, unblocking has to wait out the hours you chose."},
           {"tech-back", "nav-back", tap, 16, "That's the whole of it. Click back, and leave the filter on."}}),
      makeLesson("habit.exercise", {},
                 {{"exercise-goal", kLessonCell, any, 22,
                   "Exercise is a number of minutes a day. Open it to change how many \u2014 the big dial on its "
                   "page is the goal, and it saves as you turn it."},
                  {"exercise-two-ways", nullptr, any, 22,
                   "It's the habit with two ways to prove it: record the workout, or be at the place you work out. "
                   "Either one on its own finishes the day, so use whichever suits the session."}}),
      makeLesson("method.video", {},
                 {{"video-what", nullptr, any, 22,
                   "This one is proved by recording it. Face the camera, do the thing, and stop when "
                   "you're done. A habit with minutes on it only passes if the recording ran that long \u2014 "
                   "longer is fine."},
                  {"video-starts-itself", nullptr, any, 22,
                   "It starts rolling the moment the camera opens; there's no second button to hunt for. The X "
                   "throws the take away, the stop button keeps it."},
                  {"video-graded-later", nullptr, any, 22,
                   "Nothing is judged while you record. Stopping sends a handful of frames off to be graded and "
                   "gives you the computer back \u2014 the habit ticks itself off a moment later, or the next time "
                   "you're online."},
                  {"video-record-tab", "tab-record", any, 14,
                   "And you never have to say which habit you were doing. Record is for all of them: whatever the "
                   "grading recognises is the habit that gets finished."}}),
      makeLesson("method.location", {},
                 {{"location-what", nullptr, any, 22,
                   "This one is proved by being somewhere. You pick the place \u2014 the gym, the pool, the park "
                   "\u2014 and the app measures how far off you are."},
                  {"location-circle", nullptr, any, 22,
                   "You have to be inside the circle drawn around it, as this computer's location service places "
                   "you, and the habit's page shows the distance whenever that service answers. No camera and no "
                   "recording: the distance is the whole of it."}}),
      makeLesson("method.step-count", {},
                 {{"steps-what", kLessonCell, any, 22,
                   "This one counts itself. The steps your devices count do the work, and you never open the app "
                   "for it."},
                  {"steps-window", nullptr, any, 22,
                   "It's steps inside a single half hour, not the day's total \u2014 reach the number within any "
                   "thirty minutes and the habit finishes itself. Steps trickled across a whole day aren't a walk."}}),
      makeLesson("method.check-off", {},
                 {{"check-off-what", kLessonCell, any, 22,
                   "This is the one habit you can just tick off. Open it and press Check it off, and the day is "
                   "done."},
                  {"check-off-why", nullptr, any, 22,
                   "A swallowed pill leaves nothing to point a camera at, so asking you to prove it would only be "
                   "asking you to perform it. No other habit works this way."},
                  {"check-off-or-record", nullptr, any, 22,
                   "Recording still works if you'd rather have the proof \u2014 point the camera at what you're "
                   "taking and let it be graded like anything else."}}),
      makeLesson("method.water", {},
                 {{"water-what", kLessonCell, any, 22,
                   "This one counts the water your other devices report to your account. Whatever logs your "
                   "water there \u2014 a smart bottle, another app \u2014 is what this habit counts."},
                  {"water-auto", nullptr, any, 22,
                   "The moment your devices report you've reached the day's goal, the habit finishes itself."}}),
  };
}

// Looks a lesson up by id. The id must be one from buildAll, as the result of the search is
// dereferenced without a check; the ids passed in lessons() come from the two functions below,
// which return only catalogue ids. The reference stays valid because all() keeps its list for the
// life of the program.
const TutorialLesson &named(const QString &id) {
  const std::vector<TutorialLesson> &all = TutorialLesson::all();
  return *std::find_if(all.begin(), all.end(), [&id](const TutorialLesson &l) { return l.id == id; });
}

// Gives the lesson for one way of verifying, or nullopt for a type that has none. The habit
// matters only for manual.
std::optional<QString> methodLessonId(VerificationType type, const UserHabit &habit) {
  switch (type) {
    case VerificationType::stepCount: return QStringLiteral("method.step-count");
    case VerificationType::water: return QStringLiteral("method.water");
    case VerificationType::location: return QStringLiteral("method.location");
    case VerificationType::video: return QStringLiteral("method.video");
    case VerificationType::manual:
      // Manual checking is explained only for supplement habits, since the lesson's text speaks of
      // a swallowed pill. Any other habit with a manual method gets no lesson for it.
      if (isSupplementHabitName(habit.templateName)) return QStringLiteral("method.check-off");
      return std::nullopt;
    default: return std::nullopt;
  }
}

// Gives at most one lesson for the habit's kind, and the first match wins. A habit with a bed and
// wake window gets the sleep lesson whatever its name, even one that would also match tech use or
// exercise.
std::optional<QString> kindLessonId(const UserHabit &habit) {
  const QString &name = habit.templateName;
  if (habit.bedWakeWindow() || isSleepHabitName(name)) return QStringLiteral("habit.sleep");
  if (isTechUseHabitName(name)) return QStringLiteral("habit.tech-use.v2");
  // The exercise lesson tells of two ways to prove the habit, so both must be in use. With video
  // alone the habit gets just method.video.
  if (isExerciseHabitName(name) && habit.usesVerificationType(VerificationType::video) &&
      habit.usesVerificationType(VerificationType::location))
    return QStringLiteral("habit.exercise");
  return std::nullopt;
}

}  // namespace tutorial_lesson_detail

const std::vector<TutorialLesson> &TutorialLesson::all() {
  // Built on the first call and kept; later calls return the same list, and C++ makes the first
  // build happen once even with several threads.
  static const std::vector<TutorialLesson> lessons = tutorial_lesson_detail::buildAll();
  return lessons;
}

// Returns the lessons in the order startHabitLessons joins their steps. An exercise habit with
// video and location gets habit.exercise, then both method lessons in the order of its methods, as
// that lesson's teaches is empty. The result is empty when nothing fits, and startHabitLessons
// then does nothing.
std::vector<TutorialLesson> TutorialLesson::lessons(const UserHabit &habit) {
  namespace d = tutorial_lesson_detail;
  std::vector<TutorialLesson> result;
  std::vector<VerificationType> taught;
  if (const std::optional<QString> kind = d::kindLessonId(habit)) {
    result.push_back(d::named(*kind));
    // A tech-use habit verified by video stops at habit.tech-use.v2: video is now taught, so
    // method.video, which is about filming, is not added.
    taught = result.front().teaches;
  }
  std::vector<VerificationMethod> methods = habit.verificationMethods;
  // A habit without a list of methods falls back on its single one, so the loop has at least one
  // method to look at.
  if (methods.empty()) methods.push_back(habit.verificationMethod);
  for (const VerificationMethod &method : methods) {
    if (std::find(taught.begin(), taught.end(), method.type) != taught.end()) continue;
    const std::optional<QString> id = d::methodLessonId(method.type, habit);
    if (!id) continue;
    // Two methods of the same type, such as two places, lead to the same id, and the lesson is
    // added once.
    const bool present =
        std::any_of(result.begin(), result.end(), [&id](const TutorialLesson &l) { return l.id == *id; });
    if (!present) result.push_back(d::named(*id));
  }
  return result;
}

}  // namespace vantry
