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
  if (t == QLatin1String("oneshot")) return ShingleWorkKind::oneShot;
  return workKindFromText(t);
}

}  // namespace shingles
