#include "VTTabBar.h"

#include "Kit/VTTabGlyph.h"
#include "Kit/QATapModifier.h"
#include "Kit/TutorialAnchorModifier.h"
#include "Kit/VTGrainOverlay.h"
#include "Kit/VTPalette.h"
#include "Kit/VTTabBarButtonStyle.h"
#include "Kit/UnreadCountBadge.h"

#include "platform/ui/Animation.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"

namespace vantry {
namespace tab_bar_detail {

struct VTTabBarItem : ui::Component<VTTabBarItem> {
  MainTab tab;
  bool isSelected = false;
  long long badge = 0;
  std::function<void()> action;

  ui::View body(ui::Context &ctx) const {
    const ui::State<int> pingCount = ctx.state(0);
    const auto run = action;
    VTTabGlyph glyph;
    glyph.kind = tab.glyph;
    glyph.isSelected = isSelected;
    glyph.pingCount = *pingCount;
    glyph.size = 25;
    const ui::View label =
        glyph.frame(38, 38)
            .overlay(ui::when(badge >= 1, [&] { return UnreadCountBadge(badge).offset(6, -2); }),
                     ui::Alignment::topTrailing())
            .frameMaxWidth()
            .contentShape(ui::Rectangle());
    std::uint32_t traits = std::uint32_t(ui::AccessibilityTrait::button);
    if (isSelected) traits |= std::uint32_t(ui::AccessibilityTrait::selected);
    return ui::Button(
               [pingCount, run] {
                 pingCount.set(*pingCount + 1);
                 if (run) run();
               },
               label)
        .buttonStyle(VTTabBarButtonStyle())
        .accessibilityLabel(tab.title)
        .accessibilityValue(VTTabBar::accessibilityValue(badge))
        .accessibilityIdentifier(tab.id)
        .accessibilityAddTraits(traits);
  }
};

}  // namespace tab_bar_detail

const ui::Color &VTTabBar::fillColor() { return palette::parchment(); }

const ui::Color &VTTabBar::shadowColor() {
  static const ui::Color c = ui::Color::black().opacity(0.2);
  return c;
}

void VTTabBar::select(const MainTab &tab, const ui::Binding<int> &selection, const std::function<void(int)> &reselected) {
  if (tab.isAction || selection.get() != tab.tag) selection.set(tab.tag);
  else if (reselected) reselected(tab.tag);
}

QString VTTabBar::accessibilityValue(long long badge) {
  if (badge < 1) return QString();
  return QString::asprintf("%lld", badge) + QStringLiteral(" unread");
}

ui::View VTTabBar::body(ui::Context &) const {
  const long long unread = friendsUnread;
  const int selected = selection.get();

  ui::Views items;
  for (const MainTab &tab : tabs) {
    const auto sel = selection;
    tab_bar_detail::VTTabBarItem item;
    item.tab = tab;
    item.isSelected = !tab.isAction && selected == tab.tag;
    item.badge = tab.tag == 1 ? unread : 0;
    item.action = [tab, sel, again = reselected] { select(tab, sel, again); };
    items.push_back(TutorialAnchorModifier(tab.id, QATapModifier(tab.id, item)).id(tab.id));
  }

  const ui::RoundedRectangle barShape(26, ui::RoundedCornerStyle::continuous);
  return ui::HStack(ui::VerticalAlignment::center(), 0.0, std::move(items))
      .padding(ui::Edges::horizontal(), 6)
      .padding(ui::Edges::vertical(), 9)
      .background(ui::ZStack({barShape.fill(fillColor()).shadow(shadowColor(), 11, 6, 6),
                              VTGrainOverlay().clipShape(barShape)}))
      .padding(ui::Edges::horizontal(), 16)
      .padding(ui::Edge::bottom, 12)
      .animation(ui::Animation::spring(0.22, 0.77), selected)
      .accessibilityElement(ui::AccessibilityChildren::contain)
      .accessibilityAddTraits(std::uint32_t(ui::AccessibilityTrait::tabBar))
      .accessibilityIdentifier(QStringLiteral("vt-tab-bar"));
}

}  // namespace vantry
