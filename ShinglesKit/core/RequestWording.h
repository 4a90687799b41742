// Pure readings of how an item is worded, used while rows render (word lists
// are hash sets built once; every look-around is at most four words). Any thread.
#pragma once

#include "ShinglesKit/core/StepList.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace shingles {

// Does the text ask for a session recording to be attached?
bool mentionsSessionReplay(const std::optional<QString> &text);

// Does the description with its test instructions ask for a plan rather than
// for code ("just plan it", "make a plan for …", "don't write code yet")?
bool looksLikePlanRequest(const QString &description, const StepList &testInstructions);

}  // namespace shingles
