// The kind of work an item asks for.
#pragma once

#include "ShinglesKit/core/ResultEntry.h"
#include "ShinglesKit/core/StepList.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace shingles {

enum class ShingleWorkKind { plan, oneShot, iterate };

// "plan", "one_shot", "iterate": the stored form.
QString workKindText(ShingleWorkKind kind);
// Exactly one of the stored texts.
std::optional<ShingleWorkKind> workKindFromText(const QString &text);

// The lenient reading item files get: lower-cased, "-" and " " made "_", then
// trimmed; "oneshot" is accepted too. Blanks become "_" before the trim, so a
// leading space leaves "_plan", which is not recognised.
std::optional<ShingleWorkKind> parseWorkKind(const std::optional<QString> &text);

// "Plan", "One shot", "Iterate".
QString workKindLabel(ShingleWorkKind kind);
// The symbol rows show beside the label.
QString workKindSymbol(ShingleWorkKind kind);

// Does an item's wording ask for a plan rather than for code?
using PlanRequestTest = bool (*)(const QString &description, const StepList &testInstructions);

// Some test result is followed, next in the newest-first history, by an
// agent's action: a test came right after the agent's work.
bool testResultFollowedByAgentAction(const std::vector<ResultEntry> &results);
// The stored kind when there is one; else a plan when the newest agent action
// changed nothing; else iterate after a test of the agent's work; else what
// the wording asks for (`looksLikePlan`, none: not a plan).
ShingleWorkKind resolveWorkKind(const std::optional<ShingleWorkKind> &stored, const std::vector<ResultEntry> &results,
                                const QString &description, const StepList &testInstructions,
                                PlanRequestTest looksLikePlan);

}  // namespace shingles
