/*
 * Draws a count as a red capsule with white bold digits, its label capped so that the badge stays
 * narrow.
 */
#include "UnreadCountBadge.h"

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Text.h"

namespace vantry {

QString UnreadCountBadge::text(long long count) {
  // 99 is the last count shown exactly: 100 and 5000 both read 99+, while zero and negative counts
  // are printed as they are.
  if (count >= 100) return QStringLiteral("99+");
  return QString::asprintf("%lld", count);
}

ui::View UnreadCountBadge::body() const {
  return ui::Text(text(count))
      .font(ui::Font::system(11, ui::Font::Weight::bold).monospacedDigit())
      .foregroundColor(ui::Color::white())
      .padding(ui::Edges::horizontal(), count > 9 ? 5 : 0)
      .frame(ui::FrameLimits{.minWidth = 17, .minHeight = 17})
      .background(ui::Capsule(ui::RoundedCornerStyle::continuous).fill(ui::Color::red()))
      .accessibilityIdentifier(QStringLiteral("unread-count"));
}

}  // namespace vantry
