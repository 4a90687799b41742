/*
 * Builds a searchable index of developer screens, grouped by category, and opens each one by push
 * or as a sheet. The body holds two pieces of state, the query text and the id of the screen shown
 * as a sheet, and is built from them: the query filters the list, and a non-empty id opens the
 * sheet. Pushed rows carry their own builder, while sheet rows just store an id that the sheet
 * looks up again. The list and every sheet pass through the same sizing and theming.
 */
#include "DevScreensView.h"

#include "ShinglesGlyph.h"
#include "ShinglesStyle.h"
#include "ShinglesTheme.h"

#include "platform/ui/Button.h"
#include "platform/ui/Context.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutModifiers.h"
#include "platform/ui/List.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Searchable.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

#include <algorithm>

namespace shingles {

namespace {

// The list and its sheets ask for this room on a desktop window.
ui::View sized(ui::View view) {
  return shinglesThemed(std::move(view).frame(ui::FrameLimits{.minWidth = 520,
                                                              .idealWidth = 600,
                                                              .maxWidth = std::nullopt,
                                                              .minHeight = 640,
                                                              .idealHeight = 780,
                                                              .maxHeight = std::nullopt}));
}

// Spaces and tabs only: a line break typed into the field stays part of the query.
QString trimmedHorizontally(const QString &text) {
  // Narrows the half-open range [from, to). For a space, a tab, "foo", a line feed and a space,
  // from stops at 2 and to at 6, leaving "foo" with its line feed. Blank text makes both meet,
  // giving an empty string.
  qsizetype from = 0, to = text.size();
  const auto horizontal = [](QChar c) { return c.isSpace() && c != QLatin1Char('\n') && c != QLatin1Char('\r'); };
  while (from < to && horizontal(text[from])) ++from;
  while (to > from && horizontal(text[to - 1])) --to;
  return text.mid(from, to - from);
}

ui::View screenLabel(const DevScreen &s) {
  const ShinglesTheme &t = ShinglesTheme::current();
  const ui::View tile =
      ui::Image::system(s.icon)
          .font(ui::Font::body().weight(ui::Font::Weight::medium))
          .foregroundStyle(t.onAccent)
          .frame(32, 32)
          .background(ui::RoundedRectangle(8).fill(ui::ShapeStyle::linear(
              ui::Gradient({t.accentFill, t.accentFill.opacity(0.85)}), ui::UnitPoint::top(), ui::UnitPoint::bottom())));
  // The text column gets layout priority over the fixed 32-point tile, and the subtitle stops at
  // two lines.
  return ui::HStack(ui::VerticalAlignment::center(), 12.0,
                    {tile,
                     ui::VStack(ui::HorizontalAlignment::leading(), 2.0,
                                {ui::Text(s.name).font(ui::Font::subheadline().weight(ui::Font::Weight::medium)),
                                 ui::Text(s.subtitle).font(ui::Font::caption()).foregroundStyle(t.textSecondary).lineLimit(2)})
                         .layoutPriority(1)})
      .padding(ui::Edges::vertical(), 2);
}

}  // namespace

std::vector<DevScreen> DevScreensView::matching(const std::vector<DevScreen> &screens, const QString &query) {
  // Trimming comes before the empty check, so a query of spaces lists everything.
  const QString q = trimmedHorizontally(query).toLower();
  if (q.isEmpty()) return screens;
  std::vector<DevScreen> out;
  for (const DevScreen &s : screens) {
    // Each field is tested on its own, so " FLAG " finds "Feature Flags", but a query running from
    // the end of a name into its subtitle finds nothing.
    bool hit = s.name.toLower().contains(q) || s.subtitle.toLower().contains(q) || s.category.toLower().contains(q);
    // A hit in an earlier field survives this loop, and the screen is added once however many
    // terms match.
    for (const QString &t : s.searchTerms) hit = hit || t.toLower().contains(q);
    if (hit) out.push_back(s);
  }
  return out;
}

ui::View DevScreensView::body(ui::Context &ctx) const {
  const ShinglesTheme &theme = ShinglesTheme::current();
  const ui::State<QString> query = ctx.state(QString());
  // Holds the id of the screen open as a sheet; empty means no sheet, so a sheet screen needs a
  // non-empty id.
  const ui::State<QString> sheetScreen = ctx.state(QString());
  const std::vector<DevScreen> shown = matching(screens, *query);

  // Sections in the order their categories first occur, list order within each.
  QStringList categories;
  // Built from the filtered screens, so a category without a match gets no header. Categories Net,
  // UI, Net give the sections Net, UI.
  for (const DevScreen &s : shown)
    if (!categories.contains(s.category)) categories << s.category;
  ui::Views sections;
  for (const QString &category : categories) {
    ui::Views rows;
    for (const DevScreen &s : shown) {
      if (s.category != category) continue;
      ui::View row = ui::EmptyView();
      if (s.presentation == DevScreen::Presentation::push) {
        // The builder captures the screen by value because it can run after this body has returned
        // and its filtered list is gone.
        row = ui::NavigationLink(std::function<ui::View()>([s] { return s.make().navigationTitle(s.name); }),
                                 screenLabel(s).frameMaxWidth(ui::infinity, ui::Alignment::leading()));
      } else {
        // The row stores just the id; changing that state is what presents the sheet attached
        // below.
        const QString id = s.id;
        row = ui::Button([sheetScreen, id] { sheetScreen.set(id); },
                         ui::HStack(ui::VerticalAlignment::center(), std::nullopt,
                                    {screenLabel(s), ui::Spacer(),
                                     ui::Image::system(QStringLiteral("chevron.up.chevron.down"))
                                         .font(ui::Font::caption2())
                                         .foregroundStyle(theme.textTertiary)})
                             .contentShape(ui::Rectangle()))
                  .buttonStyle(ui::PlainButtonStyle());
      }
      // Applied after the branch, so pushed and sheet rows share one identifier scheme.
      rows.push_back(shinglesListRow(std::move(row).accessibilityIdentifier(QStringLiteral("dev-screen-") + s.id)));
    }
    sections.push_back(ui::Section(shinglesSectionHeader(ui::Text(category)), std::move(rows)));
  }

  ui::View content = shinglesHiddenScrollBackground(ui::List(sections));
  // Tested before the filtered list, which is empty here too and would otherwise blame the search.
  if (screens.empty()) {
    content = ui::ContentUnavailableView(QStringLiteral("No tools yet"), ShinglesGlyph(ShinglesGlyphKind::wrench, 40),
                                         QStringLiteral("This app hasn't added any. Pass DevScreen values to ShinglesBannerView."));
  } else if (shown.empty()) {
    content = ui::ContentUnavailableView(QStringLiteral("No Results for “%1”").arg(*query),
                                         QStringLiteral("magnifyingglass"),
                                         QStringLiteral("Check the spelling or try a new search."));
  }
  // No search field over a list without screens.
  if (!screens.empty()) content = std::move(content).searchable(query.binding(), QStringLiteral("Search dev tools"));

  const ui::DismissAction dismiss = ctx.environment<ui::DismissKey>();
  // The sheet closure owns the full, unfiltered list, so an open sheet still finds its screen when
  // the query no longer matches it.
  const std::vector<DevScreen> all = screens;
  return sized(ui::NavigationStack(
      shinglesScreenStyle(std::move(content))
          .navigationTitle(QStringLiteral("Dev Tools"))
          .toolbar({ui::ToolbarItem{ui::ToolbarPlacement::confirmationAction,
                                    ui::Button(QStringLiteral("Done"), [dismiss] { dismiss(); })}})
          .sheet(ui::Binding<bool>([sheetScreen] { return !sheetScreen->isEmpty(); },
                                   [sheetScreen](const bool &on) {
                                     // The binding acts on closing alone, by clearing the id;
                                     // opening happens through a row's button.
                                     if (!on) sheetScreen.set(QString());
                                   }),
                 [sheetScreen, all] {
                   const auto s = std::find_if(all.begin(), all.end(),
                                               [&](const DevScreen &d) { return d.id == *sheetScreen; });
                   // An id no longer in the list, or a screen without a builder, yields an empty
                   // view instead of a call through an empty function.
                   return s == all.end() || !s->make ? ui::View(ui::EmptyView()) : sized(s->make());
                 })));
}

}  // namespace shingles
