/*
 * Shows a searchable list of developer features, some with a switch and the others opening a
 * sheet. The search text picks the features, their categories become the sections, and a tapped
 * row stores which sheet to show; the sheet's content is then built from that one state. Switches
 * go another way: they read and write user defaults directly. Feature ids tie the list to its
 * sheets, so an id changed in allFeatures() must change in destinationFor() or actionFor() too.
 */
#include "DevSearchScreen.h"

#include "DevScreenDestinations.h"
#include "PATEntrySheet.h"
#include "SharedShinglesViewModel.h"
#include "ShingleListView.h"

#include "ShinglesKit/src/HumanShinglesView.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/List.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

#include <set>

namespace vantry {

namespace {

// Named once because the feature list stores under it and persist() compares with it to know when
// the banner must be reloaded.
const QString kBannerKey = QStringLiteral("testing_banner_enabled");

ui::View testingPanel() { return shingles::HumanShinglesView{{}, sharedShinglesViewModel().config, {}}; }

}  // namespace

bool DevToggle::read() const {
  const QJsonValue v = platform::UserDefaults::standard().value(key);
  // The default stands in when nothing is stored or the stored value is not a boolean; a stored
  // false is kept as false.
  return v.isBool() ? v.toBool() : defaultValue;
}

// Makes the list anew on each call, so callers may move features out of it. The kind decides the
// row: a DevToggle gets a switch, a Navigation or an Action gets a button.
std::vector<DevFeature> DevFeature::allFeatures() {
  const QString testing = QStringLiteral("Testing");
  return {
      {QStringLiteral("toggle.show_what_testing"), QStringLiteral("Show What's Testing"),
       QStringLiteral("Show the testing banner and panel for pending testables"), testing, QStringLiteral("flask.fill"),
       {"testing", "human", "testable", "banner", "panel", "qa"}, DevToggle{kBannerKey, true}},
      {QStringLiteral("toggle.show_qa_tests"), QStringLiteral("Show QA Tests Button"),
       QStringLiteral("Show the QA test runner button on Account tab"), testing, QStringLiteral("testtube.2"),
       {"qa", "test", "runner", "debug", "account"}, DevToggle{QStringLiteral("showQATests"), true}},
      {QStringLiteral("action.open_testing_panel"), QStringLiteral("Open Testing Panel"),
       QStringLiteral("Open the human testing panel directly"), testing, QStringLiteral("checkmark.shield.fill"),
       {"testing", "panel", "human", "open"}, Navigation([] { return DevSearchScreen::sheetContent(DevSearchScreen::Sheet::testingPanel); })},
      {QStringLiteral("action.todo_list"), QStringLiteral("Testable Todo List"),
       QStringLiteral("Failed testables needing fixes"), testing, QStringLiteral("list.bullet.rectangle"),
       {"todo", "failed", "fix", "list"}, Navigation([] { return DevSearchScreen::sheetContent(DevSearchScreen::Sheet::todoList); })},
      {QStringLiteral("action.done_list"), QStringLiteral("Testable Done List"), QStringLiteral("Passed testables"),
       testing, QStringLiteral("checkmark.rectangle"), {"done", "passed", "complete", "list"},
       Navigation([] { return DevSearchScreen::sheetContent(DevSearchScreen::Sheet::doneList); })},
      {QStringLiteral("action.run_all_tests"), QStringLiteral("Run All Tests"),
       QStringLiteral("Open the full QA harness: smoke tests, CI suite, UI tour, screenshots"), testing,
       QStringLiteral("play.circle.fill"), {"qa", "test", "runner", "smoke", "ci", "harness", "debug", "run"},
       Navigation([] { return DevSearchScreen::sheetContent(DevSearchScreen::Sheet::qaMenu); })},
      {QStringLiteral("action.set_github_pat"), QStringLiteral("Set GitHub PAT"),
       QStringLiteral("Enter or update the GitHub PAT for syncing test results"), testing, QStringLiteral("key.fill"),
       {"pat", "github", "token", "sync", "api"}, Action([] {})},
  };
}

bool DevFeature::matches(const QString &query) const {
  // The query is compared as one piece, without regard to case: "tok" finds the GitHub feature
  // through its term "token", but "github token" finds nothing, as no single text holds both words
  // in a row. Since the category counts too, "testing" finds every feature in the list.
  const QString q = query.toLower();
  if (name.toLower().contains(q) || description.toLower().contains(q) || category.toLower().contains(q)) return true;
  for (const QString &t : searchTerms)
    if (t.toLower().contains(q)) return true;
  return false;
}

std::vector<DevFeature> DevFeature::matching(const QString &query) {
  std::vector<DevFeature> all = allFeatures();
  if (query.isEmpty()) return all;
  std::vector<DevFeature> out;
  // Moving is fine here because the list is a local copy that is dropped on return. The original
  // order is kept.
  for (DevFeature &f : all)
    if (f.matches(query)) out.push_back(std::move(f));
  return out;
}

QStringList DevSearchScreen::visibleCategories(const QString &searchText) {
  // The set drops repeats and sorts the names, so sections come in sorted order and not in feature
  // order. With the present list, the seven features give the one category "Testing".
  std::set<QString> set;
  for (const DevFeature &f : DevFeature::matching(searchText)) set.insert(f.category);
  return QStringList(set.begin(), set.end());
}

// Gives the sheet for a navigation row. An id without a match gives none, and its button then does
// nothing, so a new navigation feature needs a line here as well as in allFeatures(), where its
// closure should name the same sheet.
DevSearchScreen::Sheet DevSearchScreen::destinationFor(const QString &id) {
  if (id == QLatin1String("action.open_testing_panel")) return Sheet::testingPanel;
  if (id == QLatin1String("action.todo_list")) return Sheet::todoList;
  if (id == QLatin1String("action.done_list")) return Sheet::doneList;
  if (id == QLatin1String("action.run_all_tests")) return Sheet::qaMenu;
  return Sheet::none;
}

// The counterpart of destinationFor for action rows.
DevSearchScreen::Sheet DevSearchScreen::actionFor(const QString &id) {
  return id == QLatin1String("action.set_github_pat") ? Sheet::patSheet : Sheet::none;
}

ui::View DevSearchScreen::sheetContent(Sheet sheet) {
  switch (sheet) {
    case Sheet::testingPanel: return testingPanel();
    case Sheet::patSheet: return PATEntrySheet{};
    case Sheet::todoList: return ShingleListView::todoList();
    case Sheet::doneList: return ShingleListView::doneList();
    // The harness lives in another layer, so it is fetched by the id its builder is set under.
    case Sheet::qaMenu: return DevScreenDestinations::make(QStringLiteral("qa.harness"));
    case Sheet::none: break;
  }
  return ui::EmptyView();
}

void DevToggleSwitch::persist(const DevToggle &toggle, bool on) {
  // Stored before the reload below, so that whatever reads the setting from then on finds the new
  // value.
  platform::UserDefaults::standard().set(toggle.key, on);
  if (toggle.key == kBannerKey) sharedShinglesViewModel().reloadShowWhatTesting();
}

ui::View DevToggleSwitch::body(ui::Context &ctx) const {
  // Read once when the row is made; later changes elsewhere show on the next one.
  const ui::State<bool> isOn = ctx.stateWith<bool>([this] { return toggle.read(); });
  // A copy, because the closure below can run after this body has returned.
  const DevToggle t = toggle;
  return ui::Toggle(ui::Binding<bool>([isOn] { return *isOn; },
                                      [isOn, t](const bool &on) {
                                        // Setting the same value again ends here, without a write
                                        // to the defaults or a reload of the banner.
                                        if (*isOn == on) return;
                                        isOn.set(on);
                                        persist(t, on);
                                      }),
                    ui::EmptyView())
      .accessibilityIdentifier(QStringLiteral("devtoggle-") + t.key);
}

namespace {

ui::View featureLabel(const DevFeature &f) {
  // The icon gets a fixed width of 28 so that the names start at the same place whatever the
  // symbol's own width. The spacer at the end pushes the switch or arrow to the far side.
  return ui::HStack(ui::VerticalAlignment::center(), 8.0,
                    {ui::Image::system(f.icon).foregroundStyle(ui::ShapeStyle::tint()).frame(28, std::nullopt),
                     ui::VStack(ui::HorizontalAlignment::leading(), 2.0,
                                {ui::Text(f.name).font(ui::Font::subheadline().weight(ui::Font::Weight::medium)),
                                 ui::Text(f.description)
                                     .font(ui::Font::caption())
                                     .foregroundStyle(ui::ShapeStyle::secondary())}),
                     ui::Spacer()});
}

}  // namespace

ui::View DevSearchScreen::body(ui::Context &ctx) const {
  const ui::State<QString> searchText = ctx.state(QString());
  const ui::State<Sheet> shown = ctx.state(Sheet::none);

  // Worked out once for the whole page. visibleCategories runs the same search on the same text,
  // so each section it names has at least one row.
  const std::vector<DevFeature> found = DevFeature::matching(*searchText);
  ui::Views sections;
  for (const QString &category : visibleCategories(*searchText)) {
    ui::Views rows;
    for (const DevFeature &f : found) {
      if (f.category != category) continue;
      ui::View row = ui::EmptyView();
      if (const DevToggle *t = std::get_if<DevToggle>(&f.kind)) {
        row = ui::HStack(ui::VerticalAlignment::center(), 8.0, {featureLabel(f), DevToggleSwitch{{}, *t}});
      } else {
        const bool navigation = std::holds_alternative<DevFeature::Navigation>(f.kind);
        // The sheet is settled while the row is built, from the id; of the kind, only its type is
        // looked at, and its closure is not called.
        const Sheet sheet = navigation ? destinationFor(f.id) : actionFor(f.id);
        row = ui::Button(
            [shown, sheet] {
              if (sheet != Sheet::none) shown.set(sheet);
            },
            ui::HStack(ui::VerticalAlignment::center(), 8.0,
                       {featureLabel(f), ui::Image::system(QStringLiteral("chevron.right"))
                                             .font(ui::Font::caption())
                                             .foregroundStyle(ui::ShapeStyle::secondary())}));
      }
      // The row carries the feature's id, while the switch inside it has its own name made from
      // the settings key, so a UI test can address either.
      rows.push_back(std::move(row).accessibilityIdentifier(f.id));
    }
    sections.push_back(ui::Section(category, std::move(rows)));
  }

  const ui::DismissAction dismiss = ctx.environment<ui::DismissKey>();
  // One sheet at a time; its content is built only when it opens.
  return ui::NavigationStack(
      ui::List(sections)
          .searchable(searchText.binding(), QStringLiteral("Search dev features..."))
          .navigationTitle(QStringLiteral("Dev Features"))
          .toolbar({ui::ToolbarItem{ui::ToolbarPlacement::confirmationAction,
                                    ui::Button(QStringLiteral("Done"), [dismiss] { dismiss(); })}})
          .sheet(ui::Binding<bool>([shown] { return *shown != Sheet::none; },
                                   [shown](const bool &on) {
                                     // The sheet can only report that it closed, which clears the
                                     // state. Being told "on" changes nothing, because only a row
                                     // knows which sheet is meant.
                                     if (!on) shown.set(Sheet::none);
                                   }),
                 [shown] { return sheetContent(*shown); }));
}

}  // namespace vantry
