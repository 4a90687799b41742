/*
 * Builds the rows that lead from the filter page to its finer tools, and the column that holds
 * those tools. A tap does no work here: it sets a flag on NetworkFilterPageModel or calls one of
 * its methods. Counts and the switch position are read from the model while a body runs, so they
 * are as fresh as the last render. The actions capture a shared_ptr to the model and not the view
 * struct, so they stay valid after the struct is gone.
 */
#include "FilterDetailedControlPage.h"

#include "FilterStatusCard.h"
#include "NetworkFilterPageModel.h"

#include "Kit/CentredColumn.h"
#include "Kit/TutorialAnchorModifier.h"

#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

namespace vantry {

using namespace filter_page;

namespace {

// An entry button: symbol, title, an optional count, the chevron.
ui::View entryButton(const QString &symbol, const ui::Color &color, const QString &title,
                     const std::optional<QString> &count, std::function<void()> action) {
  // No count leaves the chevron alone, but a count of zero is still a value and is shown. Both
  // arms are ui::View so that the conditional has one type.
  ui::View trailing = count ? ui::View(ui::HStack(ui::VerticalAlignment::center(), 8.0,
                                                  {ui::Text(*count).font(ui::Font::callout()).foregroundStyle(
                                                       ui::ShapeStyle::secondary()),
                                                   chevron()}))
                            : chevron();
  // The spacer draws nothing, so it is the rectangular content shape that lets the empty middle of
  // the row take taps too.
  ui::View label = onCard(ui::HStack(ui::VerticalAlignment::center(), kRowIconSpacing,
                                     {rowIcon(symbol, color), rowTitle(title), ui::Spacer(8), trailing}))
                       .contentShape(ui::AnyShape(ui::Rectangle()));
  return tapButton(std::move(action), std::move(label));
}

// Builds both list rows, with allowed choosing the count, title, symbol, colour, sheet and
// identifier together. Anything else that should differ between the two lists has to hang on the
// same flag.
ui::View listEntry(const std::shared_ptr<NetworkFilterPageModel> &model, bool allowed) {
  const int count = allowed ? model->allowedListCount() : model->blockedListCount();
  const QString title = allowed ? QStringLiteral("Allowed") : QStringLiteral("Blocked");
  // The row draws the bare number while the accessibility value adds the unit: a count of 12 is
  // shown as 12 and read out as "12 sites".
  return entryButton(allowed ? QStringLiteral("checkmark.circle") : QStringLiteral("xmark.circle"),
                     allowed ? green() : red(), title, QString::number(count),
                     [model, allowed] { (allowed ? model->showAllowSheet : model->showBlockSheet).set(true); })
      .accessibilityLabel(title)
      .accessibilityValue(QString::number(count) + QStringLiteral(" sites"))
      .accessibilityHint(QStringLiteral("Opens the list in a sheet where you can search and edit"))
      .accessibilityIdentifier(allowed ? QStringLiteral("filter-allowed-entry") : QStringLiteral("filter-blocked-entry"));
}

}  // namespace

ui::View FilterDetailedControlEntry::body() const {
  const std::shared_ptr<NetworkFilterPageModel> m = model;
  // This row has no count of its own, hence nullopt; the live counts appear one level down.
  ui::View entry = entryButton(QStringLiteral("slider.horizontal.3"), neutral(), QStringLiteral("Detailed control"),
                               std::nullopt, [m] { m->showDetailedControl.set(true); })
                       .accessibilityHint(QStringLiteral("Opens common distractions, recording, and your allowed and blocked sites"))
                       .accessibilityIdentifier(QStringLiteral("filter-detailed-control"));
  return TutorialAnchorModifier(QStringLiteral("filter-detail"), entry);
}

// Draws the card only and has no action: the caller wraps it in a tapButton, as
// FilterDetailedControlContent does to open the recording flow. Fixing the vertical size lets the
// help line wrap to its full height instead of being cut short.
ui::View recordSitesEntry() {
  return onCard(ui::HStack(ui::VerticalAlignment::center(), kRowIconSpacing,
                           {rowIcon(QStringLiteral("record.circle"), neutral()),
                            ui::VStack(ui::HorizontalAlignment::leading(), 6.0,
                                       {rowTitle(QStringLiteral("Record your sites")),
                                        ui::Text(QStringLiteral("Use the websites or apps you want to block or allow."))
                                            .font(ui::Font::caption())
                                            .foregroundStyle(ui::ShapeStyle::secondary())
                                            .fixedSize(false, true)}),
                            ui::Spacer(4), chevron()}),
                14)
      .contentShape(ui::AnyShape(ui::Rectangle()));
}

// A single messagingState() read feeds both the caption and the switch, so the two agree within a
// render. While a change is pending the caption speaks of the edit delay, whichever way the switch
// stands.
ui::View FilterMessagingAllowToggle::body(ui::Context &) const {
  const NetworkFilterPageModel::MessagingState state = model->messagingState();
  const std::shared_ptr<NetworkFilterPageModel> m = model;
  const bool on = state.isOn();
  ui::View label = ui::HStack(
      ui::VerticalAlignment::center(), kRowIconSpacing,
      {rowIcon(QStringLiteral("phone.bubble.fill"), neutral()),
       ui::VStack(ui::HorizontalAlignment::leading(), 2.0,
                  {rowTitle(QStringLiteral("Allow WhatsApp")),
                   ui::Text(state.pending ? QStringLiteral("Waiting out your edit delay")
                                          : QStringLiteral("Works even while Facebook and Instagram are blocked"))
                       .font(ui::Font::caption())
                       .foregroundStyle(ui::ShapeStyle::secondary())})})
                             // The label takes the row, so the switch sits at its trailing end.
                             .frame(ui::FrameLimits{.maxWidth = ui::infinity, .alignment = ui::Alignment::leading()});
  // The getter returns the value captured above and the setter goes to the model, so a flip is a
  // request: the switch follows only once a later render reads a changed messagingState().
  return onCard(ui::Toggle(ui::Binding<bool>([on] { return on; }, [m](const bool &v) { m->setMessagingAllowed(v); }),
                           label)
                    .toggleStyle(ui::SwitchToggleStyle())
                    .tint(green())
                    .accessibilityIdentifier(QStringLiteral("filter-messaging-switch"))
                    .frameMaxWidth(ui::infinity));
}

ui::View FilterDetailedControlContent::body(ui::Context &) const {
  const std::shared_ptr<NetworkFilterPageModel> m = model;
  // The enabled count comes first and the catalogue size second; swapping the names would turn
  // 3/40 into 40/3.
  const auto [enabled, catalogue] = model->catalogCounts();
  // With 3 of 40 services enabled the row shows "3/40" and is read out as "3 of 40 blocked".
  ui::View distractions = entryButton(QStringLiteral("square.grid.2x2"), red(), QStringLiteral("Common distractions"),
                                      QString::number(enabled) + u'/' + QString::number(catalogue),
                                      [m] { m->showCatalogPage.set(true); })
                              .accessibilityLabel(QStringLiteral("Common distractions"))
                              .accessibilityValue(QString::number(enabled) + QStringLiteral(" of ") +
                                                  QString::number(catalogue) + QStringLiteral(" blocked"))
                              .accessibilityHint(QStringLiteral("Opens the catalog of blockable services"))
                              .accessibilityIdentifier(QStringLiteral("filter-catalog-entry"));
  // The empty braces in FilterMessagingAllowToggle initialise its Component base, which aggregate
  // initialisation puts ahead of the model.
  return centredColumn(ui::VStack(ui::HorizontalAlignment::leading(), 16.0,
                    {distractions,
                     tapButton([m] { m->openRecordingFlow(); }, recordSitesEntry())
                         .accessibilityIdentifier(QStringLiteral("filter-record-sites")),
                     listEntry(model, true), listEntry(model, false), FilterMessagingAllowToggle{{}, model}})
      .padding(20));
}

}  // namespace vantry
