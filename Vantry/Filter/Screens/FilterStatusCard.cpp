#include "FilterStatusCard.h"

#include "FilterCommandBlock.h"
#include "FilterDetailedControlPage.h"
#include "FilterEnforcedStateView.h"
#include "FilterHistoryRow.h"
#include "Filter/FilterUptimeService.h"
#include "Filter/NetworkFilterController.h"
#include "NetworkFilterPageModel.h"
#include "NetworkFilterPageSupport.h"

#include "Kit/CentredColumn.h"
#include "Kit/ColorHex.h"
#include "Kit/NavigationLink.h"
#include "Kit/TutorialAnchorModifier.h"
#include "Kit/VTHapticButtonStyle.h"

#include "platform/core/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Gesture.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

namespace vantry {

namespace filter_page {

VANTRY_HEX_COLOR(paper, u"#C9C6BC")
VANTRY_HEX_COLOR(card, u"D6CFB8")
VANTRY_HEX_COLOR(green, u"#879C73")
VANTRY_HEX_COLOR(red, u"#B25A55")
VANTRY_HEX_COLOR(amber, u"#BE8B5D")
VANTRY_HEX_COLOR(neutral, u"#7E96A8")

ui::View rowIcon(const QString &symbol, const ui::Color &color) {
  return ui::Image::system(symbol).font(ui::Font::title2()).foregroundStyle(color).frame(kRowIconWidth, std::nullopt);
}

ui::View rowTitle(const QString &title) {
  return ui::Text(title)
      .font(ui::Font::system(ui::Font::TextStyle::callout, ui::Font::Design::rounded))
      .fontWeight(ui::Font::Weight::semibold);
}

ui::View chevron() {
  return ui::Image::system(QStringLiteral("chevron.right"))
      .font(ui::Font::caption())
      .foregroundStyle(ui::ShapeStyle::tertiary());
}

ui::View onCard(ui::View content, double vertical) {
  return content.padding(ui::EdgeInsets(vertical, 16, vertical, 16))
      .background(card(), ui::AnyShape(ui::RoundedRectangle(16)));
}

ui::View sectionHeader(const QString &text) {
  return ui::Text(text)
      .font(ui::Font::system(ui::Font::TextStyle::callout, ui::Font::Design::rounded))
      .fontWeight(ui::Font::Weight::semibold)
      .foregroundStyle(ui::ShapeStyle::secondary())
      .padding(ui::Edge::leading, 4)
      .accessibilityAddTraits(ui::AccessibilityTrait::header);
}

ui::View tapButton(std::function<void()> action, ui::View label) {
  return ui::Button(std::move(action), std::move(label))
      .buttonStyle(VTHapticButtonStyle::plainTap());
}

}  // namespace filter_page

using namespace filter_page;

QString FilterStatusPresentation::lineText() const {
  switch (line) {
    case Line::inSync: return QStringLiteral("In sync");
    case Line::catchingUp: return QStringLiteral("Catching up…");
    case Line::checking: return QStringLiteral("Checking…");
    case Line::earlierAccount: return QStringLiteral("Set up for an earlier account");
    case Line::anotherAccount: return QStringLiteral("Set up for another account");
    case Line::nothingFiltered: break;
  }
  return QStringLiteral("Nothing is being filtered");
}

FilterStatusPresentation FilterStatusPresentation::of(FilterRunState state, std::optional<bool> inSync,
                                                     bool earlierAccount, bool earlierAccountsRuns) {
  FilterStatusPresentation p;
  // Not "nothing is being filtered": that account's filter may well run, and
  // when it does it blocks this account's lookups too. Not this account's
  // switch either way.
  if (earlierAccount && earlierAccountsRuns) {
    p.iconGreen = true;
    p.title = QStringLiteral("Filter on");
    p.line = Line::anotherAccount;
    return p;
  }
  if (earlierAccount) {
    p.title = QStringLiteral("Filter off");
    p.line = Line::earlierAccount;
    return p;
  }
  switch (state) {
    case FilterRunState::on:
      p.icon = inSync == true ? Icon::check : Icon::dot;
      p.iconGreen = true;
      p.title = QStringLiteral("Filter on");
      p.line = !inSync ? Line::checking : *inSync ? Line::inSync : Line::catchingUp;
      p.switchOn = true;
      return p;
    case FilterRunState::connecting:
    case FilterRunState::disconnecting: p.titleSpinner = true; [[fallthrough]];
    case FilterRunState::disabled:
    case FilterRunState::notInstalled: p.title = QStringLiteral("Filter off"); return p;
  }
  return p;
}

namespace {

ui::View statusIcon(const FilterStatusPresentation &p) {
  const ui::Color &color = p.iconGreen ? green() : red();
  if (p.icon == FilterStatusPresentation::Icon::check)
    return ui::Image::system(QStringLiteral("checkmark.circle.fill")).font(ui::Font::title2()).foregroundStyle(color);
  return ui::Circle().fill(color).frame(10, 10);
}

ui::View statusTitle(const FilterStatusPresentation &p) {
  return ui::HStack(ui::VerticalAlignment::center(), 6.0,
                    {rowTitle(p.title), ui::when(p.titleSpinner, [] {
                       return ui::View(ui::ProgressView().controlSize(ui::ControlSize::mini));
                     })});
}

ui::View statusLine(const FilterStatusPresentation &p) {
  using Line = FilterStatusPresentation::Line;
  const auto medium = [](const QString &text, ui::ShapeStyle style) {
    return ui::View(ui::Text(text).font(ui::Font::caption2()).fontWeight(ui::Font::Weight::medium).foregroundStyle(style));
  };
  switch (p.line) {
    case Line::inSync: return medium(p.lineText(), green());
    case Line::catchingUp: return medium(p.lineText(), amber());
    case Line::checking:
      return ui::HStack(ui::VerticalAlignment::center(), 4.0,
                        {ui::ProgressView().controlSize(ui::ControlSize::mini),
                         medium(p.lineText(), ui::ShapeStyle::secondary())});
    case Line::nothingFiltered:
    case Line::earlierAccount:
    case Line::anotherAccount: break;
  }
  return ui::Text(p.lineText()).font(ui::Font::caption2()).foregroundStyle(ui::ShapeStyle::secondary());
}

ui::View enforcedStatePage() { return FilterEnforcedStateView(NetworkFilterController::shared()); }

ui::View activationErrorCard(const std::shared_ptr<NetworkFilterPageModel> &model, const QString &error, bool on,
                             bool busy) {
  ui::Views actions;
  if (!on)
    actions.push_back(tapButton([model] { model->setFilterOn(true); }, ui::Text(QStringLiteral("Try again")))
                          .disabled(busy));
  actions.push_back(NavigationLink(&enforcedStatePage, ui::Text(QStringLiteral("Details")))
                        .buttonStyle(VTHapticButtonStyle::plainTap()));
  // A command to run in a terminal stands apart, to select or copy whole.
  const std::optional<NetworkFilterController::MessageWithCommand> split =
      NetworkFilterController::splitActivationCommand(error);
  return ui::VStack(ui::HorizontalAlignment::leading(), 8.0,
                    {ui::Label(ui::Text(split ? split->text : error).textSelection(true),
                               ui::Image::system(QStringLiteral("exclamationmark.triangle.fill")))
                         .font(ui::Font::footnote())
                         .foregroundStyle(red()),
                     ui::when(split.has_value(), [&] {
                       return ui::View(FilterCommandBlock{{}, split->command, QStringLiteral("filterActivationCommand")});
                     }),
                     ui::HStack(ui::VerticalAlignment::center(), 16.0, actions)
                         .font(ui::Font::footnote())
                         .fontWeight(ui::Font::Weight::semibold)})
      .padding(ui::EdgeInsets(12, 16, 12, 16))
      .frameMaxWidth(ui::infinity, ui::Alignment::leading())
      .background(red().opacity(0.1), ui::AnyShape(ui::RoundedRectangle(16)))
      .accessibilityIdentifier(QStringLiteral("filterActivationError"));
}

}  // namespace

ui::View FilterStatusCard::body(ui::Context &) const {
  NetworkFilterController &controller = NetworkFilterController::shared();
  const FilterStatusPresentation p =
      FilterStatusPresentation::of(controller.runState.get(), model->enforcedInSync.get(),
                                   controller.setUpForEarlierAccount.get(), controller.earlierAccountsFilterRuns.get());
  const std::shared_ptr<NetworkFilterPageModel> m = model;
  ui::View icon = ui::View(statusIcon(p))
                      .frame(kRowIconWidth, std::nullopt)
                      // Ahead of the link around it: a hold flips the overlay, a tap still opens the page.
                      .highPriorityGesture(ui::LongPressGesture(1.5, 10).onEnded([m] { m->toggleDevOverlay(); }))
                      .accessibilityIdentifier(QStringLiteral("filter-status-icon"));
  ui::View label = ui::HStack(ui::VerticalAlignment::center(), kRowIconSpacing,
                              {icon,
                               ui::VStack(ui::HorizontalAlignment::leading(), 2.0, {statusTitle(p), statusLine(p)}),
                               ui::Spacer(4), chevron()})
                       .contentShape(ui::AnyShape(ui::Rectangle()));
  const bool switchOn = p.switchOn;
  ui::View toggle = ui::Toggle(ui::Binding<bool>([switchOn] { return switchOn; }, [m](const bool &on) { m->setFilterOn(on); }),
                               ui::EmptyView())
                        .toggleStyle(ui::SwitchToggleStyle())
                        .controlSize(ui::ControlSize::regular)
                        .tint(green())
                        // The switch shows no text of its own: a screen reader names it by its row.
                        .accessibilityLabel(QStringLiteral("Network filter"))
                        .accessibilityIdentifier(QStringLiteral("filter-switch"));
  ui::View card = onCard(ui::HStack(ui::VerticalAlignment::center(), kRowIconSpacing,
                                    {NavigationLink(&enforcedStatePage, label)
                                         .buttonStyle(VTHapticButtonStyle(VTHapticButtonStyle::Base::plain,
                                                                          VTHaptics::Feel::tap)),
                                     toggle}));
  return TutorialAnchorModifier(QStringLiteral("filter-switch"), card);
}

ui::View FilterMainColumn::body(ui::Context &) const {
  NetworkFilterController &controller = NetworkFilterController::shared();
  const FilterRunState state = controller.runState.get();
  const std::optional<QString> error = controller.lastError.get();
  const std::optional<QString> notice = FilterUptimeService::shared().listsNotice.get();
  const bool busy = state == FilterRunState::connecting || state == FilterRunState::disconnecting;
  return centredColumn(ui::VStack(ui::HorizontalAlignment::leading(), 16.0,
                    {sectionHeader(QStringLiteral("Status")),
                     FilterStatusCard{{}, model},
                     ui::when(error.has_value(),
                              [&] { return activationErrorCard(model, *error, state == FilterRunState::on, busy); }),
                     FilterHistoryRow{{}, model},
                     sectionHeader(QStringLiteral("Network filter")).padding(ui::Edge::top, 8),
                     FilterDetailedControlEntry{{}, model},
                     ui::when(notice.has_value() && !error.has_value(), [&] {
                       return ui::View(ui::Text(*notice).font(ui::Font::footnote()).foregroundStyle(ui::ShapeStyle::secondary()));
                     })})
      .padding(20))
      .background(ui::View(paper()).ignoresSafeArea())
      .environmentColorScheme(ui::ColorScheme::light);
}

}  // namespace vantry
