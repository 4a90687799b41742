// The kind of work an item asks for.
#pragma once

#include <QString>

#include <optional>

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

}  // namespace shingles
