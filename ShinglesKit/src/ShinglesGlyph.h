// The tool's own pictograms (a flask, a wrench, a microphone), drawn from
// stored outlines on a 24-unit grid rather than from the symbol font. A glyph
// has no colour of its own: it fills with the foreground style around it.
#pragma once

#include "platform/ui/Path.h"
#include "platform/ui/Shape.h"
#include "platform/ui/View.h"

#include <QString>

#include <array>
#include <optional>

namespace shingles {

enum class ShinglesGlyphKind { flask, wrench, mic };

namespace glyph_kind {
inline constexpr std::array<ShinglesGlyphKind, 3> allCases{ShinglesGlyphKind::flask, ShinglesGlyphKind::wrench,
                                                            ShinglesGlyphKind::mic};
QString rawValue(ShinglesGlyphKind kind);
// Exactly "flask", "wrench" or "mic"; anything else (other letter case too) is none.
std::optional<ShinglesGlyphKind> fromRawValue(const QString &raw);
// The Material Symbols glyph whose outline the kind reproduces.
QString symbolName(ShinglesGlyphKind kind);
// The kind's outline in the box (0, 0)–(24, 24), y down; built once.
const ui::Path &outline(ShinglesGlyphKind kind);
}  // namespace glyph_kind

class ShinglesGlyphShape final : public ui::ShapeOf<ShinglesGlyphShape> {
 public:
  explicit ShinglesGlyphShape(ShinglesGlyphKind kind) : kind_(kind) {}
  ShinglesGlyphKind kind() const { return kind_; }
  // The outline scaled uniformly to the shorter side and centred along the longer one.
  ui::Path path(const QRectF &rect) const override;
  QString debugName() const override { return QStringLiteral("ShinglesGlyphShape"); }

 private:
  ShinglesGlyphKind kind_;
};

struct ShinglesGlyph : ui::Component<ShinglesGlyph> {
  ShinglesGlyphKind kind = ShinglesGlyphKind::flask;
  double size = 16;  // points at the kit's text sizes
  ShinglesGlyph() = default;
  explicit ShinglesGlyph(ShinglesGlyphKind k, double s = 16) : kind(k), size(s) {}
  ui::View body() const;
};

}  // namespace shingles
