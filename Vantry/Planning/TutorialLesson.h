// The lessons that explain a habit's kind and its verification methods, each
// shown once per account after the habit is added.
#pragma once

#include "Habits/UserHabit.h"
#include "Habits/VerificationType.h"
#include "Planning/TutorialStep.h"

#include <QString>

#include <vector>

namespace vantry {

struct TutorialLesson {
  QString id;
  // Methods whose own lesson this one makes unnecessary.
  std::vector<VerificationType> teaches;
  std::vector<TutorialStep> steps;

  // The habit's kind lesson (if any), then one lesson per method it does not
  // already teach, in the habit's method order, each at most once.
  static std::vector<TutorialLesson> lessons(const UserHabit &habit);
  // Every lesson, in a fixed order; for tests and lookups by id.
  static const std::vector<TutorialLesson> &all();
};

}  // namespace vantry
