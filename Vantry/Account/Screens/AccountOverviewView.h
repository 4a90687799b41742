// The Account tab's page: who is signed in (a profile card leading to the
// details page), rows for Settings, Send Feedback, Tutorial and About, and
// Log Out in the page bar. It keeps only two display strings and its
// presentation flags; everything else comes from the session store, the
// feedback service and user defaults.
#pragma once

#include "Planning/TutorialStep.h"

#include "platform/ui/Context.h"
#include "platform/ui/View.h"

#include <QString>

#include <vector>

namespace vantry {

struct AccountOverviewView : ui::Component<AccountOverviewView> {
  // The avatar's letter: the first character of the trimmed name (spaces and
  // tabs only), upper-cased; "?" when nothing is left.
  static QString profileInitial(const QString &userName);
  // The tutorial the Tutorial row starts: the opening steps and the tour with
  // at least one habit, else the first-habit steps.
  static std::vector<TutorialStep> tutorialSteps(bool hasHabits);

  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
