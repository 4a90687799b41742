// The one sentence the grader checks a recording's frames against.
#include "UserHabit.h"

#include "HabitAmounts.h"

namespace vantry {

// The user's own description comes first, then a sentence chosen by a keyword in the lower-cased
// name, then a general one. The keywords are tried from top to bottom and the first hit wins, so a
// habit named "Reading workout" gets the exercise sentence, and moving a branch can change the
// answer for such names.
QString UserHabit::imageTaskDescription() const {
  if (verificationDescription) {
    const QString own = trimmedWhitespaceAndNewlines(*verificationDescription);
    // A description of nothing but spaces or line breaks counts as none and falls through to the
    // name.
    if (!own.isEmpty()) return own;
  }
  const QString name = templateName.toLower();
  // The stem covers both "Meditate" and "Meditation".
  if (name.contains(QLatin1String("medit")))
    return QStringLiteral(
        "There is a person present in the image and they are simply sitting still \u2014 for example sitting "
        "on the floor, on a cushion, or on a chair without doing anything else. If the person is moving "
        "around, doing some other activity, or if there is no person in the image at all, then they are NOT "
        "doing this.");
  if (name.contains(QLatin1String("exercise")) || name.contains(QLatin1String("workout")))
    return QStringLiteral(
        "There is a person present in the image and they are physically exercising \u2014 for example "
        "lifting "
        "weights, doing push-ups, sit-ups or other calisthenics, running or jogging in place, cycling, doing "
        "yoga, or stretching. If the person is sitting still doing nothing, on their phone, doing an "
        "unrelated activity, or if there is no person in the image at all, then they are NOT doing this.");
  if (name.contains(QLatin1String("read")))
    return QStringLiteral(
        "There is a person present in the image and they are reading \u2014 holding an open book, e-reader, "
        "or printed material and looking at it. If the person is on their phone, doing an unrelated "
        "activity, or if there is no person or reading material in the image at all, then they are NOT doing "
        "this.");
  // Either word is enough: "Brush teeth" has no "tooth" in it and matches through "brush".
  if (name.contains(QLatin1String("tooth")) || name.contains(QLatin1String("brush")))
    return QStringLiteral(
        "There is a person present in the image and they are brushing their teeth \u2014 holding a "
        "toothbrush "
        "at or in their mouth, actively brushing. If the person is just holding a toothbrush without "
        "brushing, doing an unrelated activity, or if there is no person or toothbrush in the image at all, "
        "then they are NOT doing this.");
  // Uses the name as stored, not the lower-cased copy: "Piano" ends as doing "Piano" right now.
  return QStringLiteral("There is a person present in the image and they are clearly and actively doing \"") +
         templateName + QStringLiteral("\" right now.");
}

}  // namespace vantry
