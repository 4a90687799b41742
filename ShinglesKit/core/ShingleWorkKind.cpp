/*
 * Converts kinds of work to and from text and settles which kind an item has. Stored text is
 * written by workKindText, and both readers end in a comparison with it, so a changed spelling
 * there changes what is recognised. resolveWorkKind tries its sources from firmest to weakest: the
 * stored kind, the history, then the wording.
 */
#include "ShingleWorkKind.h"

namespace shingles {

QString workKindText(ShingleWorkKind kind) {
  switch (kind) {
    case ShingleWorkKind::plan: return QStringLiteral("plan");
    case ShingleWorkKind::oneShot: return QStringLiteral("one_shot");
    case ShingleWorkKind::iterate: return QStringLiteral("iterate");
  }
  return {};
}

std::optional<ShingleWorkKind> workKindFromText(const QString &text) {
  for (ShingleWorkKind k : {ShingleWorkKind::plan, ShingleWorkKind::oneShot, ShingleWorkKind::iterate})
    if (text == workKindText(k)) return k;
  return std::nullopt;
}

std::optional<ShingleWorkKind> parseWorkKind(const std::optional<QString> &text) {
  if (!text) return std::nullopt;
  QString t = text->toLower();
  t.replace(QLatin1Char('-'), QLatin1Char('_'));
  t.replace(QLatin1Char(' '), QLatin1Char('_'));
  t = t.trimmed();
  // "One-Shot" has already become "one_shot", but "OneShot" has no separator to replace and needs
  // this case of its own.
  if (t == QLatin1String("oneshot")) return ShingleWorkKind::oneShot;
  return workKindFromText(t);
}

QString workKindLabel(ShingleWorkKind kind) {
  switch (kind) {
    case ShingleWorkKind::plan: return QStringLiteral("Plan");
    case ShingleWorkKind::oneShot: return QStringLiteral("One shot");
    case ShingleWorkKind::iterate: return QStringLiteral("Iterate");
  }
  return {};
}

QString workKindSymbol(ShingleWorkKind kind) {
  switch (kind) {
    case ShingleWorkKind::plan: return QStringLiteral("scroll");
    case ShingleWorkKind::oneShot: return QStringLiteral("drop.fill");
    case ShingleWorkKind::iterate: return QStringLiteral("arrow.triangle.2.circlepath");
  }
  return {};
}

bool testResultFollowedByAgentAction(const std::vector<ResultEntry> &results) {
  // Written as i + 1 < size because size() - 1 would wrap around to a huge number on an empty
  // history.
  for (size_t i = 0; i + 1 < results.size(); ++i)
    if (results[i].testResult() && results[i + 1].agentAction()) return true;
  return false;
}

ShingleWorkKind resolveWorkKind(const std::optional<ShingleWorkKind> &stored, const std::vector<ResultEntry> &results,
                                const QString &description, const StepList &testInstructions,
                                PlanRequestTest looksLikePlan) {
  if (stored) return *stored;
  for (const ResultEntry &entry : results) {
    const AgentAction *action = entry.agentAction();
    if (!action) continue;
    // Only the first listed action is judged, hence the break below; an older action without
    // changes does not make the item a plan.
    if (!action->changes || action->changes->isEmpty()) return ShingleWorkKind::plan;
    break;
  }
  // With changes made, the newest-first history test, action gives iterate, while action, test
  // falls through to the wording: nobody has tested the latest work yet.
  if (testResultFollowedByAgentAction(results)) return ShingleWorkKind::iterate;
  if (looksLikePlan && looksLikePlan(description, testInstructions)) return ShingleWorkKind::plan;
  return ShingleWorkKind::oneShot;
}

}  // namespace shingles
