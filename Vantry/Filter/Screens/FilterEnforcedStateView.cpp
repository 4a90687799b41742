/*
 * Draws the page that compares what the filter enforces with what is saved. Each run of body reads
 * the model, the controller and the uptime service, then pushes cards into one column from top to
 * bottom, so the order of the pushes is the order on screen. The live snapshot decides most of
 * what follows: with it come categories, both site lists and details, without it at most a waiting
 * card. One query string feeds the site check and narrows both lists. The helpers above body only
 * build views from their arguments and keep no state.
 */
#include "FilterEnforcedStateView.h"

#include "Filter/FilterEnforcedStateModel.h"
#include "Filter/FilterSiteCheck.h"
#include "FilterSiteListPage.h"
#include "FilterStatusCard.h"
#include "Filter/FilterUptimeService.h"

#include "Kit/ColorHex.h"
#include "Kit/VTHapticButtonStyle.h"
#include "Kit/VTPageBar.h"

#include "platform/core/DateFormat.h"
#include "platform/system/Pasteboard.h"
#include "platform/ui/Button.h"
#include "platform/ui/Context.h"
#include "platform/ui/ForEach.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Lazy.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

#include <numeric>

namespace vantry {

namespace enforced_view_detail {
// Width and spacing come from filter_page, so the icons and titles in these cards line up with
// rows elsewhere that use the same two constants.
constexpr double kIconWidth = filter_page::kRowIconWidth;
constexpr double kIconSpacing = filter_page::kRowIconSpacing;

using filter_page::green;
using filter_page::red;
ui::Font cardTitleFont() { return ui::Font::callout().design(ui::Font::Design::rounded).weight(ui::Font::Weight::semibold); }

// The padding is applied before the background, so the card colour also covers the margin around
// the content. The unlimited max width stretches a card with short text to the full column.
ui::View panel(ui::Views content) {
  return ui::VStack(ui::HorizontalAlignment::leading(), 10.0, std::move(content))
      .padding(ui::EdgeInsets(12, 16, 12, 16))
      .frameMaxWidth(ui::infinity, ui::Alignment::leading())
      .background(filter_page::card(), ui::AnyShape(ui::RoundedRectangle(16)));
}

// The raised layout priority lets the two texts claim width before their neighbours in the row, so
// a long subtitle is not squeezed by the spacer or spinner beside it.
ui::View titled(const QString &title, const QString &subtitle, double spacing = 2) {
  return ui::VStack(ui::HorizontalAlignment::leading(), spacing,
                    {ui::Text(title).font(cardTitleFont()),
                     ui::Text(subtitle).font(ui::Font::caption()).foregroundStyle(ui::ShapeStyle::secondary())})
      .layoutPriority(1);
}

// Only the width is fixed; the height stays free. A 10-point dot and a title-sized symbol
// therefore take the same column, and the titles to their right start at the same place.
ui::View iconColumn(ui::View icon) { return icon.frame(kIconWidth, std::nullopt); }

// The icon follows copied and the spinner follows spinning, independently of each other, so the
// caller has to pick title and subtitle texts that suit both flags.
ui::View copyCardLabel(bool copied, const QString &title, const QString &subtitle, bool spinning) {
  ui::View icon = copied ? ui::View(ui::Image::system(QStringLiteral("checkmark.circle.fill")).foregroundColor(green()))
                         : ui::View(ui::Image::system(QStringLiteral("doc.on.doc"))
                                        .foregroundStyle(ui::ShapeStyle::secondary()));
  // The rectangular content shape makes the gap left by the spacer part of the button, not just
  // the icon and the letters.
  return ui::HStack(ui::VerticalAlignment::center(), kIconSpacing,
                    {iconColumn(icon.font(ui::Font::title3())), titled(title, subtitle), ui::Spacer(4),
                     ui::when(spinning, [] { return ui::View(ui::ProgressView().controlSize(ui::ControlSize::small)); })})
      .contentShape(ui::Rectangle());
}

// Puts a small caption above the card and leaves the card itself to the overload that takes only
// views, so a change to the card's look is made there once.
ui::View panel(const QString &header, ui::Views content) {
  return ui::VStack(ui::HorizontalAlignment::leading(), 8.0,
                    {ui::Text(header)
                         .font(ui::Font::caption().weight(ui::Font::Weight::semibold))
                         .foregroundStyle(ui::ShapeStyle::secondary())
                         .padding(ui::Edge::leading, 4),
                     panel(std::move(content))});
}

ui::View note(const QString &text) {
  return ui::Text(text).font(ui::Font::callout()).foregroundStyle(ui::ShapeStyle::secondary());
}

// A flag the snapshot doesn't carry is shown like false: both nullopt and false give "Not
// blocking" with the slashed shield, and only true gives the green label.
ui::View categoryRow(const QString &name, std::optional<bool> flag) {
  const bool on = flag.value_or(false);
  ui::View status = ui::Label(on ? QStringLiteral("Blocking") : QStringLiteral("Not blocking"),
                              on ? QStringLiteral("checkmark.shield.fill") : QStringLiteral("shield.slash"))
                        .font(ui::Font::caption().weight(ui::Font::Weight::semibold));
  status = on ? status.foregroundColor(green()) : status.foregroundStyle(ui::ShapeStyle::secondary());
  return ui::HStack(ui::VerticalAlignment::center(), 8.0,
                    {ui::Text(name).font(ui::Font::callout()), ui::Spacer(8), status});
}

// The enforced list's rows, built lazily: only the rows on screen are made.
ui::View siteRows(std::vector<QString> shown, bool blockedSide) {
  // The row builders run later, after this function has returned, so the names move into shared
  // storage that both lambdas hold. A reference to the parameter would dangle by then.
  auto names = std::make_shared<const std::vector<QString>>(std::move(shown));
  // ForEach walks indices rather than names, because the builder needs to know which row is first.
  // Three names give 0, 1, 2.
  std::vector<int> rows(names->size());
  std::iota(rows.begin(), rows.end(), 0);
  // A row's identity is its site name, not its index. When the query shortens the list and a site
  // moves from index 5 to 0, it keeps its identity. This counts on a name appearing once in the
  // list.
  return ui::LazyVStack(
      ui::HorizontalAlignment::leading(), 0.0,
      {ui::ForEach(
          rows, [names](int i) { return ui::AnyHashable((*names)[size_t(i)]); },
          [names, blockedSide](int i) {
            ui::View line =
                ui::HStack(ui::VerticalAlignment::center(), 8.0,
                           {ui::Image::system(blockedSide ? QStringLiteral("hand.raised.fill")
                                                          : QStringLiteral("checkmark.circle.fill"))
                                .font(ui::Font::caption2())
                                .foregroundColor(blockedSide ? red() : green()),
                            ui::Text((*names)[size_t(i)]).font(ui::Font::footnote().monospaced()).textSelection(true),
                            ui::Spacer()})
                    .padding(ui::Edges::vertical(), 7);
            // The divider belongs to the row below it, so the first row goes without: four rows
            // get three dividers, with none at the top or bottom edge of the card.
            if (i == 0) return line;
            return ui::View(ui::VStack(ui::HorizontalAlignment::leading(), 0.0, {ui::Divider().opacity(0.4), line}));
          })});
}

// Label and value use different font sizes, so they are aligned on the first text baseline. A
// value that wraps stays against the right edge, with its first line level with the label.
ui::View detailRow(const QString &label, const QString &value) {
  return ui::HStack(ui::VerticalAlignment::firstTextBaseline(), 8.0,
                    {ui::Text(label).font(ui::Font::caption()).foregroundStyle(ui::ShapeStyle::secondary()),
                     ui::Spacer(8),
                     ui::Text(value)
                         .font(ui::Font::footnote())
                         .multilineTextAlignment(ui::TextAlignment::trailing)
                         .textSelection(true)});
}

// Only lays out a verdict already reached. Whether it came from the live lists or the saved ones
// arrives in the live flag, which goes to the title and explanation functions so that both speak
// of the same source.
ui::View verdictCard(const FilterDomainVerdict &verdict, bool live, const std::optional<FilterDiagSnapshot> &liveSnap,
                     const FilterBlockSet &saved) {
  using O = FilterDomainVerdict::Outcome;
  // An outcome that is neither blocked nor allowed falls through to the neutral tint. The symbol
  // below is chosen by the same tests in the same order, so a new outcome needs a branch in both.
  const ui::Color tint = verdict.outcome == O::blocked   ? red()
                         : verdict.outcome == O::allowed ? green()
                                                         : filter_page::neutral();
  const QString symbol = verdict.outcome == O::blocked   ? QStringLiteral("hand.raised.fill")
                         : verdict.outcome == O::allowed ? QStringLiteral("checkmark.circle.fill")
                                                         : QStringLiteral("arrow.up.forward.circle");
  return panel({ui::HStack(ui::VerticalAlignment::center(), kIconSpacing,
                          {iconColumn(ui::Image::system(symbol).font(ui::Font::title2()).foregroundColor(tint)),
                           ui::VStack(ui::HorizontalAlignment::leading(), 3.0,
                                      {ui::Text(verdict.host).font(ui::Font::callout().monospaced()).textSelection(true),
                                       ui::Text(verdictTitle(verdict, live))
                                           .font(ui::Font::caption().weight(ui::Font::Weight::semibold))
                                           .foregroundColor(tint)}),
                           ui::Spacer(4)}),
               ui::Text(verdictExplanation(verdict, live, liveSnap, saved))
                   .font(ui::Font::caption())
                   .foregroundStyle(ui::ShapeStyle::secondary())})
      .accessibilityIdentifier(QStringLiteral("filter-verdict"));
}
}  // namespace enforced_view_detail

// Rebuilds the whole column from current state. Values that several cards share are read once near
// the top, so the cards of one pass agree with each other; button actions capture what they need
// by value because they run after body has returned.
ui::View FilterEnforcedStateView::body(ui::Context &ctx) const {
  using namespace enforced_view_detail;
  // Copied to a local so that the factory lambda below captures the controller pointer itself and
  // not this view value.
  NetworkFilterController *c = controller;
  const auto m = model ? model
                       : ctx.stateObject<FilterEnforcedStateModel>([c] { return new FilterEnforcedStateModel(*c); });
  // The text in the site field. It is used three times below: for the verdict card and to filter
  // the blocked and the allowed list.
  auto query = ctx.state(QString());
  auto searchFocused = ctx.state(false);
  // The page draws from three sources, so all three are observed: the model for the snapshot and
  // copy states, the controller and the uptime service for their error messages.
  ctx.observe(*m);
  ctx.observe(*controller);
  auto &uptime = ctx.observe(FilterUptimeService::shared());

  // inSync has three states, and the cards compare it with true or false explicitly. With the
  // filter on and inSync empty, the summary shows a green dot instead of the check mark and no
  // catching-up card appears.
  const bool on = m->filterOn();
  const std::optional<FilterDiagSnapshot> live = m->live();
  const std::optional<bool> inSync = m->inSync();
  const FilterBlockSet saved = m->savedConfig.get();

  ui::Views column;
  // Summary.
  ui::View mark = on && inSync == true
                      ? ui::View(ui::Image::system(QStringLiteral("checkmark.circle.fill"))
                                     .font(ui::Font::title2())
                                     .foregroundColor(green()))
                      : ui::View(ui::Circle().fill(on ? green() : red()).frame(10, 10));
  // The mark distinguishes three cases: a check mark for on and in sync, a green dot for on but
  // not known to be in sync, a red dot for off. The texts depend on the on state alone.
  column.push_back(panel({ui::HStack(
      ui::VerticalAlignment::center(), kIconSpacing,
      {iconColumn(mark),
       titled(on ? QStringLiteral("Filter on") : QStringLiteral("Filter off"),
              on ? QStringLiteral("Below is exactly what the filter is enforcing right now.")
                 : QStringLiteral("Nothing is being filtered right now.")),
       ui::Spacer(4)})}).accessibilityIdentifier(QStringLiteral("filter-summary")));
  // The controller's message hides the uptime service's.
  const std::optional<QString> error = controller->lastError.get() ? controller->lastError.get() : uptime.errorMessage.get();
  // The message is copied into the button's action, so the clipboard gets the text that was on
  // screen even if the error has changed or gone by the time of the tap.
  if (error)
    column.push_back(panel({ui::Text(*error).font(ui::Font::footnote()).foregroundColor(red()).textSelection(true),
                           ui::View(ui::Button([text = *error] {
                                                 // The pasteboard is cleared first, so that nothing
                                                 // from an earlier copy stays next to the new text.
                                                 platform::Pasteboard::clearContents();
                                                 platform::Pasteboard::setString(text);
                                               },
                                               ui::Label(QStringLiteral("Copy error"), QStringLiteral("doc.on.doc"))
                                                   .font(ui::Font::footnote())))
                               .buttonStyle(VTHapticButtonStyle::plainTap())}));
  // A line count being present is what marks the copy as done. With 120 the card reads "Copied"
  // and "120 lines on the clipboard"; that text wins over the gathering text, which in turn wins
  // over the plain description.
  const std::optional<int> copiedLines = m->copiedDiagnosticLines.get();
  const bool gathering = m->gatheringDiagnostics.get();
  column.push_back(panel({ui::View(ui::Button([m] { m->copyDiagnostics(); },
                                             copyCardLabel(copiedLines.has_value(),
                                                           copiedLines ? QStringLiteral("Copied")
                                                                       : QStringLiteral("Copy filter diagnostics"),
                                                           copiedLines ? QStringLiteral("%1 lines on the clipboard — paste them where you reported this.").arg(*copiedLines)
                                                           : gathering ? QStringLiteral("Asking the tunnel…")
                                                                       : QStringLiteral("The filter daemon's log and live state, as text you can paste into a bug report."),
                                                           gathering)))
                             .buttonStyle(VTHapticButtonStyle::plainTap())
                             .accessibilityIdentifier(QStringLiteral("filter-copy-diagnostics"))}));
  // Asks for the filter to be on as well, while the notice that follows asks only for inSync to be
  // false. An empty inSync shows neither.
  if (on && inSync == false) {
    const bool copied = m->copiedCatchingUp.get();
    column.push_back(panel({ui::View(ui::Button([m] { m->copyCatchingUpReport(); },
                                               copyCardLabel(copied,
                                                             copied ? QStringLiteral("Copied")
                                                                    : QStringLiteral("Copy why it’s catching up"),
                                                             copied ? QStringLiteral("Paste it where you reported this.")
                                                                    : QStringLiteral("Saved lists vs what the filter is actually enforcing."),
                                                             false)))
                               .buttonStyle(VTHapticButtonStyle::plainTap())
                               .accessibilityIdentifier(QStringLiteral("filter-copy-catching-up"))}));
  }
  if (inSync == false)
    column.push_back(panel({ui::HStack(
        ui::VerticalAlignment::top(), kIconSpacing,
        {iconColumn(ui::Image::system(QStringLiteral("clock.arrow.circlepath"))
                        .font(ui::Font::title3())
                        .foregroundColor(filter_page::amber())),
         titled(QStringLiteral("Your saved settings differ from what’s live"),
                QStringLiteral("The filter is still catching up to a recent change. It usually syncs within a few "
                               "seconds."),
                3)})}).accessibilityIdentifier(QStringLiteral("filter-catching-up")));

  // Site check.
  column.push_back(panel({searchFieldRow(QStringLiteral("Check a site, like youtube.com"), query.binding(),
                                        searchFocused.binding())})
                       .contentShape(ui::Rectangle())
                       .onTapGesture([searchFocused] { searchFocused = true; }));
  // The check is given both the live snapshot and the saved lists, and the result records in its
  // live field which kind it stands for. That field is passed on to the card so its wording
  // matches the lists that were used.
  const FilterCheckSets sets = checkSets(live, saved);
  // The verdict is optional: when the query yields none, no card is added and the column goes
  // straight on to the categories.
  if (const auto verdict = siteCheckVerdict(*query, sets)) column.push_back(verdictCard(*verdict, sets.live, live, saved));

  // Three outcomes: a snapshot shows the lists, no snapshot with the filter on shows the waiting
  // card, and no snapshot with the filter off adds nothing.
  if (live) {
    column.push_back(panel(QStringLiteral("Categories"),
                           {categoryRow(QStringLiteral("Adult sites"), live->enforcedAdultFilter),
                            ui::Divider().opacity(0.4),
                            categoryRow(QStringLiteral("VPNs & private DNS"), live->enforcedVPNFilter)}));
    // A list missing from the snapshot is treated as an empty one, so the code below needs no
    // separate case for it.
    const std::vector<QString> blocked = live->enforcedBlockedDomains.value_or(std::vector<QString>{});
    const std::vector<QString> shownBlocked = filteredByQuery(blocked, *query);
    // The full list is tested before the filtered one. With no blocked sites at all the note says
    // so; testing the filtered list first would blame the query. With 40 sites and a query
    // matching none, the second note appears; otherwise the rows do.
    ui::View blockedBody = blocked.empty()
                               ? note(QStringLiteral("No specific sites are blocked right now (the categories above still apply)."))
                           : shownBlocked.empty()
                               ? note(QStringLiteral("No blocked site matches “") + *query + QStringLiteral("”."))
                               : siteRows(shownBlocked, true);
    // The title gets both sizes, those matching the query and the full total, so the heading can
    // reflect that the list is narrowed.
    column.push_back(panel(countedTitle(QStringLiteral("Blocked sites"), shownBlocked.size(), blocked.size()),
                           {blockedBody}));
    const std::vector<QString> allowed = live->enforcedAllowedDomains.value_or(std::vector<QString>{});
    const std::vector<QString> shownAllowed = filteredByQuery(allowed, *query);
    ui::Views allowedBody;
    // Same order of tests as for the blocked list, but built as several views because the filled
    // case puts an explanation above its rows.
    if (allowed.empty())
      allowedBody.push_back(note(QStringLiteral("Your Allowed list is empty, so nothing is overriding your block rules.")));
    else if (shownAllowed.empty())
      allowedBody.push_back(note(QStringLiteral("No allowed site matches “") + *query + QStringLiteral("”.")));
    else {
      allowedBody.push_back(ui::Text(QStringLiteral("Sites you put on your Allowed list — plus Vantry’s own servers. "
                                                    "An entry here beats your block rules."))
                                .font(ui::Font::caption2())
                                .foregroundStyle(ui::ShapeStyle::secondary()));
      allowedBody.push_back(siteRows(shownAllowed, false));
    }
    column.push_back(panel(countedTitle(QStringLiteral("Allowed sites"), shownAllowed.size(), allowed.size()),
                           std::move(allowedBody)));
    // The source row is present whenever there is a snapshot. The start time is optional and
    // brings its own divider, so a lone source row has no line under it.
    ui::Views details{detailRow(QStringLiteral("Source"), configSourceLabel(live->configSource))};
    if (live->startedAt) {
      details.push_back(ui::Divider().opacity(0.4));
      details.push_back(detailRow(QStringLiteral("On since"), platform::DateFormat::styled(*live->startedAt, platform::DateFormat::Style::none, platform::DateFormat::Style::shortStyle)));
    }
    column.push_back(panel(QStringLiteral("Details"), std::move(details)));
  } else if (on) {
    // didAttempt separates the first read from a wait: before any attempt the text is "Reading the
    // filter…", afterwards it says the filter hasn't answered yet.
    column.push_back(panel({ui::HStack(ui::VerticalAlignment::center(), 10.0,
                                      {ui::ProgressView().controlSize(ui::ControlSize::small),
                                       note(m->didAttempt.get() ? QStringLiteral("The filter is on but hasn’t answered yet…")
                                                                : QStringLiteral("Reading the filter…"))})})
                         .accessibilityIdentifier(QStringLiteral("filter-reading")));
  }

  // These buttons show a symbol and no text, so the label is handed to both the help tip and
  // accessibility. The content shape comes after the frame, making the whole minimum area of 28 by
  // 30 respond.
  auto barButton = [](const QString &symbol, const QString &label, std::function<void()> action) {
    return ui::View(ui::Button(std::move(action), ui::Image::system(symbol)
                                                      .font(ui::Font::system(17, ui::Font::Weight::semibold))
                                                      .foregroundColor(colorFromHex(u"000000"))
                                                      .frame(ui::FrameLimits{.minWidth = 28, .minHeight = 30})
                                                      .contentShape(ui::Rectangle())))
        .buttonStyle(VTHapticButtonStyle::plainTap())
        .help(label)
        .accessibilityLabel(label);
  };
  // The search button opens nothing new; it puts the focus in the site field of the column.
  // Refresh is started detached, so the button's action returns without waiting for the answer.
  const ui::View trailing = ui::HStack(
      ui::VerticalAlignment::center(), 2.0,
      {barButton(QStringLiteral("magnifyingglass"), QStringLiteral("Search for a site"),
                 [searchFocused] { searchFocused = true; }),
       barButton(QStringLiteral("arrow.clockwise"), QStringLiteral("Refresh"), [m] { platform::detach(m->refresh()); })});
  // Polling is tied to the page being visible. The two handlers belong together: without the
  // second, the model would go on polling after the page is gone.
  const ui::View page =
      filterPageFrame(ui::VStack(ui::HorizontalAlignment::leading(), 16.0, std::move(column)),
                      ui::EdgeInsets(12, 20, 28, 20))
          .navigationTitle(QStringLiteral("Filtering now"))
          .onAppear([m] { m->startPolling(); })
          .onDisappear([m] { m->stopPolling(); })
          .accessibilityIdentifier(QStringLiteral("filter-enforced-state"));
  return pageBar(page, trailing);
}

}  // namespace vantry
