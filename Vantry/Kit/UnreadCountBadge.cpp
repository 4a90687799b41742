#include "UnreadCountBadge.h"

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Text.h"

namespace vantry {

QString UnreadCountBadge::text(long long count) {
  if (count >= 100) return QStringLiteral("99+");
  return QString::asprintf("%lld", count);
}

ui::View UnreadCountBadge::body() const {
  ui::FrameLimits atLeast;
  atLeast.minWidth = 17;
  atLeast.minHeight = 17;
  return ui::Text(text(count))
      .font(ui::Font::system(11, ui::Font::Weight::bold).monospacedDigit())
      .foregroundColor(ui::Color::white())
      .padding(ui::Edges::horizontal(), count > 9 ? 5 : 0)
      .frame(atLeast)
      .background(ui::Capsule(ui::RoundedCornerStyle::continuous).fill(ui::Color::red()))
      .accessibilityIdentifier(QStringLiteral("unread-count"));
}

}  // namespace vantry
