#include "DevScreensView.h"

#include "platform/ui/Button.h"
#include "platform/ui/Context.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutModifiers.h"
#include "platform/ui/List.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

#include <algorithm>

namespace shingles {

namespace {

// The list and its sheets ask for this room on a desktop window.
ui::View sized(ui::View view) {
  return std::move(view).frame(
      ui::FrameLimits{.minWidth = 520, .idealWidth = 600, .minHeight = 640, .idealHeight = 780});
}

ui::View screenLabel(const DevScreen &s) {
  return ui::HStack(ui::VerticalAlignment::center(), 10.0,
                    {ui::Image::system(s.icon).foregroundStyle(ui::ShapeStyle::tint()).frame(24, std::nullopt),
                     ui::VStack(ui::HorizontalAlignment::leading(), 2.0,
                                {ui::Text(s.name), ui::Text(s.subtitle)
                                                       .font(ui::Font::caption())
                                                       .foregroundStyle(ui::ShapeStyle::secondary())})
                         .layoutPriority(1),
                     ui::Spacer()})
      .contentShape(ui::Rectangle());  // the whole row answers, not only its texts
}

}  // namespace

std::vector<DevScreen> DevScreensView::matching(const std::vector<DevScreen> &screens, const QString &query) {
  const QString q = query.trimmed().toLower();
  if (q.isEmpty()) return screens;
  std::vector<DevScreen> out;
  for (const DevScreen &s : screens) {
    bool hit = s.name.toLower().contains(q) || s.subtitle.toLower().contains(q) || s.category.toLower().contains(q);
    for (const QString &t : s.searchTerms) hit = hit || t.contains(q);
    if (hit) out.push_back(s);
  }
  return out;
}

ui::View DevScreensView::body(ui::Context &ctx) const {
  const ui::State<QString> query = ctx.state(QString());
  const ui::State<QString> sheetScreen = ctx.state(QString());
  const std::vector<DevScreen> shown = matching(screens, *query);

  // Sections in the order their categories first occur, list order within each.
  QStringList categories;
  for (const DevScreen &s : shown)
    if (!categories.contains(s.category)) categories << s.category;
  ui::Views sections;
  for (const QString &category : categories) {
    ui::Views rows;
    for (const DevScreen &s : shown) {
      if (s.category != category) continue;
      ui::View row = ui::EmptyView();
      if (s.presentation == DevScreen::Presentation::push) {
        row = ui::NavigationLink(std::function<ui::View()>([s] { return s.make().navigationTitle(s.name); }), screenLabel(s));
      } else {
        const QString id = s.id;
        row = ui::Button([sheetScreen, id] { sheetScreen.set(id); }, screenLabel(s)).buttonStyle(ui::PlainButtonStyle());
      }
      rows.push_back(std::move(row).accessibilityIdentifier(QStringLiteral("dev-screen-") + s.id));
    }
    sections.push_back(ui::Section(category, std::move(rows)));
  }

  ui::View content = ui::List(sections);
  if (!screens.empty() && shown.empty())
    content = ui::ContentUnavailableView(QStringLiteral("No Results for “%1”").arg(query->trimmed()),
                                         QStringLiteral("magnifyingglass"),
                                         QStringLiteral("Check the spelling or try a new search."));
  if (!screens.empty()) content = std::move(content).searchable(query.binding(), QStringLiteral("Search dev tools"));

  const ui::DismissAction dismiss = ctx.environment<ui::DismissKey>();
  const std::vector<DevScreen> all = screens;
  return sized(ui::NavigationStack(
      std::move(content)
          .navigationTitle(QStringLiteral("Dev Tools"))
          .toolbar({ui::ToolbarItem{ui::ToolbarPlacement::confirmationAction,
                                    ui::Button(QStringLiteral("Done"), [dismiss] { dismiss(); })}})
          .sheet(ui::Binding<bool>([sheetScreen] { return !sheetScreen->isEmpty(); },
                                   [sheetScreen](const bool &on) {
                                     if (!on) sheetScreen.set(QString());
                                   }),
                 [sheetScreen, all] {
                   const auto s = std::find_if(all.begin(), all.end(),
                                               [&](const DevScreen &d) { return d.id == *sheetScreen; });
                   return s == all.end() || !s->make ? ui::View(ui::EmptyView()) : sized(s->make());
                 })));
}

}  // namespace shingles
