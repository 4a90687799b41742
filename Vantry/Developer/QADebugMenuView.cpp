/*
 * Builds the QA sheet: buttons that start test suites and the UI tour, rows for the items people
 * test by hand, results, screenshots, logs and build details. Test results, tour progress and
 * screenshots live in shared stores, so they outlast the sheet and are there when it opens again;
 * only the sheet flags, the suite choice and the share text belong to one presentation. Button
 * closures start long work with platform::detach() and return at once. body() then draws whatever
 * the stores hold, choosing the suite to show through displayedSuite().
 */
#include "QADebugMenuView.h"

#include "BuildInfo.h"
#include "QARunnerStore.h"
#include "QAScreenshotStore.h"
#include "QAUITour.h"
#include "ScreenshotGalleryView.h"
#include "SharedShinglesViewModel.h"
#include "ShingleListView.h"

#include "platform/core/Async.h"
#include "platform/core/Date.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/ForEach.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/List.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Presentation.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Task.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

#include <QLocale>

#include <algorithm>

namespace vantry {

namespace {

using ui::Font;
using ui::ShapeStyle;
using Active = QADebugMenuView::ActiveSuite;

// Pending and running results have no final duration yet, so resultRow() prints a time only when
// this holds.
bool hasEnded(SmokeTestStatus s) {
  return s == SmokeTestStatus::pass || s == SmokeTestStatus::fail || s == SmokeTestStatus::skipped;
}

// The state of one presentation: everything starts afresh when the screen opens again.
struct HarnessState {
  ui::State<bool> showShareSheet;
  ui::State<QString> shareText;
  // Stays none until a suite is started from this presentation; until then displayedSuite() falls
  // back on a running suite or stored results.
  ui::State<Active> activeSuite;
  ui::State<bool> showScreenshots;
  ui::State<bool> showTodoList;
  ui::State<bool> showDoneList;
  // Shared by both list rows: a load started from either one shows a spinner in both.
  ui::State<bool> loadingTodoDone;
  // Never reset within a presentation, so after the first load the counts replace "click to load"
  // for good.
  ui::State<bool> todoDoneLoaded;
};

// Both list rows show a spinner while the QA tool's items load, then their counts.
QCoro::Task<> loadTodoDone(HarnessState s, ui::State<bool> sheet) {
  // The parameters are taken by value so that the coroutine frame owns them: the press handler
  // returns at the first suspension, while the state handles are still needed afterwards.
  shingles::ShinglesViewModel &vm = sharedShinglesViewModel();
  s.loadingTodoDone = true;
  QCoro::Task<> refreshing = vm.refresh();
  co_await std::move(refreshing);
  QCoro::Task<> reloading = vm.reload();
  co_await std::move(reloading);
  s.loadingTodoDone = false;
  s.todoDoneLoaded = true;
  sheet = true;
}

QCoro::Task<> postOpenTestingPanelSoon() {
  // After the sheet has begun to close, so the banner opens its panel over the app.
  auto pause = ui::sleepFor(0.35);
  // The wait has to go on after the sheet is dismissed, so the caller detaches this task and it
  // uses nothing that belongs to the view.
  co_await std::move(pause);
  shingles::ShinglesViewModel::postOpenTestingPanel();
}

// Gives an empty string when no address is stored; the sign-in button then reads "Test: Sign In
// ()".
QString testEmail() {
  return platform::UserDefaults::standard().string(QString::fromLatin1(QAUITour::testEmailKey)).value_or(QString());
}

// A list row that reads as a button: the whole row takes the press.
ui::View rowButton(std::function<void()> action, ui::View label) {
  // The order counts: the label is first stretched to the row's width, then the rectangle covers
  // that stretched frame, including the empty part beside the text.
  return ui::Button(std::move(action), std::move(label)
                                           .frameMaxWidth(ui::infinity, ui::Alignment::leading())
                                           .contentShape(ui::Rectangle()))
      .buttonStyle(ui::PlainButtonStyle());
}

// A full-row button: a white label with its symbol, a spacer and what follows.
ui::View colouredRunButton(const QString &title, const QString &symbol, ui::Color background, ui::View trailing,
                           bool disabled, const QString &identifier, std::function<void()> action) {
  ui::View label = ui::HStack(ui::VerticalAlignment::center(), 8.0,
                              {ui::Label(title, symbol).foregroundStyle(ui::Color::white()), ui::Spacer(),
                               std::move(trailing)})
                       .padding(ui::Edges::vertical(), 6);
  // The colour is applied to the finished button as a list row background, so it belongs to the
  // row and not just to the padded label.
  return ui::listRowBackground(rowButton(std::move(action), std::move(label))
                                   .disabled(disabled)
                                   .accessibilityIdentifier(identifier),
                               ui::View(background));
}

ui::View spinnerWhile(bool running) {
  // Tinted white because it sits on the red and green run buttons.
  return ui::when(running, [] {
    return ui::ProgressView().progressViewStyle(ui::ProgressViewStyle::circular).tint(ui::Color::white());
  });
}

ui::View countText(long long n, ui::Color colour) {
  return ui::Text(QString::number(n)).font(Font::caption()).bold().foregroundStyle(colour);
}

// "Testable Todo List" and "Testable Done List".
ui::View listButton(const QString &title, const QString &symbol, const QString &folder, ui::Color colour,
                    const HarnessState &s, const ui::State<bool> &sheet, const QString &identifier) {
  // Loading is tested before loaded, otherwise a second load would keep showing the old count. The
  // count is read from the engine on each build instead of being stored, so it follows the items
  // the view model holds.
  ui::View trailing;
  if (*s.loadingTodoDone)
    trailing = ui::ProgressView();
  else if (*s.todoDoneLoaded)
    trailing = countText(qint64(sharedShinglesViewModel().engine().shingles(folder).size()), colour);
  else
    trailing = ui::Text(QStringLiteral("click to load")).font(Font::caption()).foregroundStyle(ShapeStyle::secondary());
  // Each press loads again, even when counts are already shown. The flag passed as sheet decides
  // which list opens once the load is done.
  return rowButton([s, sheet] { platform::detach(loadTodoDone(s, sheet)); },
                   ui::HStack(ui::VerticalAlignment::center(), 8.0,
                              {ui::Label(title, symbol).font(Font::subheadline()), ui::Spacer(), std::move(trailing)}))
      .accessibilityIdentifier(identifier);
}

ui::View statusGlyph(SmokeTestStatus status) {
  // There is no default case, so a compiler can warn when a new status is added without a glyph.
  // The EmptyView below is reached only by a value outside the enumerators.
  switch (status) {
    case SmokeTestStatus::pending:
      return ui::Image::system(QStringLiteral("circle")).foregroundStyle(ShapeStyle::secondary());
    case SmokeTestStatus::running:
      return ui::Image::system(QStringLiteral("arrow.trianglehead.2.clockwise")).foregroundStyle(ui::Color::blue());
    case SmokeTestStatus::pass:
      return ui::Image::system(QStringLiteral("checkmark.circle.fill")).foregroundStyle(ui::Color::green());
    case SmokeTestStatus::fail:
      return ui::Image::system(QStringLiteral("xmark.circle.fill")).foregroundStyle(ui::Color::red());
    case SmokeTestStatus::skipped:
      return ui::Image::system(QStringLiteral("forward.circle.fill")).foregroundStyle(ShapeStyle::secondary());
  }
  return ui::EmptyView();
}

// One line with glyph, name and time, then a bar while the test runs, then the error if there is
// one. All rows carry the same accessibility identifier; a UI test tells them apart by the label,
// which is the test's name, and reads the outcome from the value.
ui::View resultRow(const SmokeTestResult &r) {
  return ui::VStack(
             ui::HorizontalAlignment::leading(), 0.0,
             {ui::HStack(ui::VerticalAlignment::center(), 8.0,
                         {statusGlyph(r.status), ui::Text(r.name).font(Font::subheadline()), ui::Spacer(),
                          ui::when(hasEnded(r.status), [&] {
                            // Duration is held in seconds and shown in whole milliseconds: 0.0123
                            // becomes "12ms".
                            return ui::Text(QString::asprintf("%.0fms", r.duration * 1000))
                                .font(Font::caption2())
                                .foregroundStyle(ShapeStyle::secondary());
                          })}),
              ui::when(r.status == SmokeTestStatus::running,
                       [] {
                         return ui::ProgressView()
                             .progressViewStyle(ui::ProgressViewStyle::linear)
                             .tint(ui::Color::blue())
                             .padding(ui::Edge::top, 2);
                       }),
              ui::when(r.errorMessage.has_value(), [&] {
                return ui::Text(r.errorMessage.value_or(QString()))
                    .font(Font::caption())
                    .foregroundStyle(ui::Color::red())
                    .padding(ui::Edge::top, 2);
              })})
      .padding(ui::Edges::vertical(), 2)
      .accessibilityIdentifier(QStringLiteral("qa-result-row"))
      .accessibilityLabel(r.name)
      .accessibilityValue(rawValue(r.status));
}

ui::View resultsSection(const SmokeTestSuite &suite) {
  const bool running = suite.isRunning.get();
  const int total = int(suite.tests.get().size());
  const int completed = suite.completedCount();
  // An empty suite would divide by zero, so it counts as 0. With 3 of 12 tests done the fraction
  // is 0.25, the label reads "Running test 4 of 12..." and the caption "25%". The caption's cast
  // cuts off decimals, so 2 of 3 shows "66%".
  const double fraction = total > 0 ? double(completed) / double(total) : 0.0;
  const QString label = running ? QStringLiteral("Running test %1 of %2...").arg(completed + 1).arg(total)
                                : QStringLiteral("Complete");
  const int failed = suite.failedCount();
  const int skipped = suite.skippedCount();

  // One failure is enough to turn the bar orange, even in the middle of a run; skipped tests leave
  // it green.
  ui::View progress =
      ui::VStack(ui::HorizontalAlignment::leading(), 4.0,
                 {ui::ProgressView(ui::Text(label), fraction, 1.0).tint(failed == 0 ? ui::Color::green() : ui::Color::orange()),
                  ui::Text(QStringLiteral("%1%").arg(qint64(fraction * 100)))
                      .font(Font::caption())
                      .foregroundStyle(ShapeStyle::secondary())})
          .accessibilityIdentifier(QStringLiteral("qa-results-progress"));
  ui::View summary =
      ui::HStack(ui::VerticalAlignment::center(), 16.0,
                 {ui::Label(QString::number(suite.passedCount()), QStringLiteral("checkmark.circle.fill"))
                      .foregroundStyle(ui::Color::green()),
                  ui::Label(QString::number(failed), QStringLiteral("xmark.circle.fill")).foregroundStyle(ui::Color::red()),
                  ui::when(skipped >= 1, [&] {
                    return ui::Label(QString::number(skipped), QStringLiteral("forward.circle.fill"))
                        .foregroundStyle(ShapeStyle::secondary());
                  }),
                  ui::Spacer(),
                  ui::Text(QString::asprintf("%.1fs", suite.totalDuration()))
                      .font(Font::caption())
                      .foregroundStyle(ShapeStyle::secondary())})
          .font(Font::subheadline())
          .accessibilityIdentifier(QStringLiteral("qa-results-summary"));
  ui::Views rows{std::move(progress), std::move(summary)};
  // Rows are keyed by the result's id rather than its position, so a row keeps its identity while
  // live results are added or change status.
  rows.push_back(ui::ForEach(
      suite.results.get(), [](const SmokeTestResult &r) { return ui::AnyHashable(r.id.toString()); },
      [](const SmokeTestResult &r) { return resultRow(r); }));
  return ui::Section(running ? QStringLiteral("⚡ Live Results") : QStringLiteral("Results"), std::move(rows));
}

ui::View configRow(const QString &label, const QString &value, bool caption = false) {
  ui::View text = ui::Text(value).foregroundStyle(ShapeStyle::secondary());
  if (caption) text = std::move(text).font(Font::caption());
  return ui::HStack(ui::VerticalAlignment::center(), 8.0, {ui::Text(label), ui::Spacer(), std::move(text)});
}

void appendBlocks(QStringList &lines, const std::vector<SmokeTestResult> &results) {
  for (const SmokeTestResult &r : results) {
    // The three texts go into one arg() call, which fills all places in a single pass; with
    // chained calls a test name containing "%3" would itself be filled in. Times keep two decimals
    // here, so 0.0123 seconds gives "(12.30ms)" where the screen shows "12ms".
    lines << QStringLiteral("[%1] %2 (%3ms)")
                 .arg(rawValue(r.status).toUpper(), r.name, QString::asprintf("%.2f", r.duration * 1000));
    if (r.errorMessage) lines << QStringLiteral("  Error: ") + *r.errorMessage;
  }
}

}  // namespace

// Picks the suite for the results section in three rounds, with smoke ahead of CI in each. A
// running suite wins over everything, then the one started from this presentation, then one with
// stored results. So after the sheet is reopened, active is none and a finished CI run still
// shows, provided the smoke suite has no results. Null means there is nothing to show.
SmokeTestSuite *QADebugMenuView::displayedSuite(QARunnerStore &runner, ActiveSuite active) {
  if (runner.smokeSuite.isRunning.get()) return &runner.smokeSuite;
  if (runner.ciSuite.isRunning.get()) return &runner.ciSuite;
  if (active == ActiveSuite::smoke) return &runner.smokeSuite;
  if (active == ActiveSuite::ci) return &runner.ciSuite;
  if (!runner.smokeSuite.results.get().empty()) return &runner.smokeSuite;
  if (!runner.ciSuite.results.get().empty()) return &runner.ciSuite;
  return nullptr;
}

// The time is a parameter, so a caller can fix it, but its format still follows the default locale
// and the local time zone. A suite without results leaves out its heading as well; with no results
// at all, the title and the time are the only text.
QString QADebugMenuView::logText(const QARunnerStore &runner, const platform::Date &now) {
  QStringList lines{QStringLiteral("Vantry QA Logs"),
                    QStringLiteral("Generated: ") +
                        QLocale().toString(now.toQDateTime().toLocalTime(), QLocale::ShortFormat),
                    QString()};
  const std::vector<SmokeTestResult> &smoke = runner.smokeSuite.results.get();
  if (!smoke.empty()) {
    lines << QStringLiteral("=== Smoke Tests ===");
    appendBlocks(lines, smoke);
    // The empty line separates this block from the CI block that may follow.
    lines << QString();
  }
  const std::vector<SmokeTestResult> &ci = runner.ciSuite.results.get();
  if (!ci.empty()) {
    lines << QStringLiteral("=== CI Suite ===");
    appendBlocks(lines, ci);
  }
  return lines.join(QLatin1Char('\n'));
}

// Each missing part gets its own placeholder: version 1.4 with build 212 gives "1.4 (212)", and
// with neither known the text is "?.? (?)".
QString QADebugMenuView::versionText() {
  const AppBundleInfo bundle = AppBundleInfo::current();
  return bundle.shortVersion.value_or(QStringLiteral("?.?")) + QStringLiteral(" (") +
         bundle.buildVersion.value_or(QStringLiteral("?")) + QStringLiteral(")");
}

ui::View QADebugMenuView::body(ui::Context &ctx) const {
  // Filled by position, so these calls must keep the order of the fields in HarnessState. Closures
  // below capture s by value and write through it, which works because copies refer to the same
  // state.
  const HarnessState s{ctx.state(false), ctx.state(QString()), ctx.state(Active::none), ctx.state(false),
                       ctx.state(false), ctx.state(false),     ctx.state(false),        ctx.state(false)};
  QARunnerStore &runner = QARunnerStore::shared();
  QAUITour &tour = QAUITour::shared();
  QAScreenshotStore &screenshots = QAScreenshotStore::shared();
  shingles::ShinglesViewModel &vm = sharedShinglesViewModel();
  const ui::DismissAction dismiss = ctx.environment<ui::DismissKey>();

  const bool smokeRunning = runner.smokeSuite.isRunning.get();
  const bool ciRunning = runner.ciSuite.isRunning.get();
  // One suite at a time: while either runs, both suite buttons, both tour starters and log sharing
  // are disabled.
  const bool eitherRunning = smokeRunning || ciRunning;

  ui::Views sections;
  sections.push_back(ui::Section(
      QStringLiteral("Run Tests"),
      {colouredRunButton(QStringLiteral("Run Smoke Tests"), QStringLiteral("flame.fill"), ui::Color::red(),
                         spinnerWhile(smokeRunning), eitherRunning, QStringLiteral("qa-run-smoke"),
                         [s] {
                           // Recorded so that the section stays on this suite after the run ends,
                           // even when the other suite holds earlier results.
                           s.activeSuite = Active::smoke;
                           platform::detach(QARunnerStore::shared().smokeSuite.runAll());
                         }),
       colouredRunButton(QStringLiteral("Run Full CI Suite"), QStringLiteral("checkmark.seal.fill"),
                         ui::Color::green(), spinnerWhile(ciRunning), eitherRunning, QStringLiteral("qa-run-ci"), [s] {
                           s.activeSuite = Active::ci;
                           platform::detach(QARunnerStore::shared().ciSuite.runAll());
                         })}));

  const int pending = vm.pendingCount();
  ui::Views humanRows{
      ui::Toggle(ui::Binding<bool>([] { return sharedShinglesViewModel().showWhatTesting(); },
                                   [](const bool &on) {
                                     // The comparison keeps a write of the value already held from
                                     // reaching the view model's setter.
                                     if (on != sharedShinglesViewModel().showWhatTesting())
                                       sharedShinglesViewModel().setShowWhatTesting(on);
                                   }),
                 ui::VStack(ui::HorizontalAlignment::leading(), 2.0,
                            {ui::Text(QStringLiteral("Show Testing Banner"))
                                 .font(Font::subheadline().weight(Font::Weight::medium)),
                             ui::Text(QStringLiteral("Floating banner on all screens"))
                                 .font(Font::caption())
                                 .foregroundStyle(ShapeStyle::secondary())}))
          .toggleStyle(ui::SwitchToggleStyle())
          .tint(ui::Color::orange())
          .accessibilityIdentifier(QStringLiteral("qa-testing-banner")),
      ui::HStack(ui::VerticalAlignment::center(), 8.0,
                 {ui::Image::system(QStringLiteral("flask.fill")).foregroundStyle(ui::Color::orange()),
                  ui::Text(QStringLiteral("Pending Shingles")), ui::Spacer(),
                  ui::Text(QString::number(pending))
                      .bold()
                      .foregroundStyle(pending >= 1 ? ShapeStyle(ui::Color::orange()) : ShapeStyle::secondary())})
          .font(Font::subheadline())
          .accessibilityIdentifier(QStringLiteral("qa-pending-shingles"))};
  // With nothing pending there is no way into the panel from here, and the count above turns from
  // orange to grey.
  if (pending >= 1) {
    humanRows.push_back(rowButton(
                            [dismiss] {
                              // Dismissal comes first because the panel opens over the app; the
                              // detached task waits for the sheet to start closing before it posts
                              // the request.
                              dismiss();
                              platform::detach(postOpenTestingPanelSoon());
                            },
                            ui::Label(QStringLiteral("Open Testing Panel"), QStringLiteral("arrow.up.forward.square"))
                                .font(Font::subheadline()))
                            .accessibilityIdentifier(QStringLiteral("qa-open-testing-panel")));
  }
  // Both rows share s and therefore the load state, but each passes its own folder for the count
  // and its own flag for the sheet to open.
  humanRows.push_back(listButton(QStringLiteral("Testable Todo List"), QStringLiteral("list.bullet.rectangle"),
                                 ShingleListView::folder(ShingleListView::ListKind::todo), ui::Color::orange(), s,
                                 s.showTodoList, QStringLiteral("qa-todo-list")));
  humanRows.push_back(listButton(QStringLiteral("Testable Done List"), QStringLiteral("checkmark.rectangle"),
                                 ShingleListView::folder(ShingleListView::ListKind::done), ui::Color::green(), s,
                                 s.showDoneList, QStringLiteral("qa-done-list")));
  sections.push_back(ui::Section(QStringLiteral("Human Testing"), std::move(humanRows),
                                 QStringLiteral("Todo and Done lists load from GitHub on the first click.")));

  ui::Views tourRows;
  // Progress and Stop take the place of the start buttons, so no second tour can be started from
  // here while one runs. The values come from the shared tour, so a screen opened midway shows the
  // current step.
  if (tour.isRunning.get()) {
    const int steps = tour.stepCount.get();
    // Counts finished steps: with 2 of 8 done the bar stands at 0.25 and the text reads "Step 3 of
    // 8". The max() below keeps the division defined while the step count is 0.
    const int done = tour.completedCount.get();
    tourRows.push_back(
        ui::VStack(ui::HorizontalAlignment::leading(), 8.0,
                   {ui::HStack(ui::VerticalAlignment::center(), 8.0,
                               {ui::ProgressView(), ui::Text(tour.currentStep.get())
                                                        .font(Font::subheadline().weight(Font::Weight::medium))}),
                    ui::ProgressView(double(done) / double(std::max(steps, 1)), 1.0).tint(ui::Color::blue()),
                    ui::Text(QStringLiteral("Step %1 of %2").arg(done + 1).arg(steps))
                        .font(Font::caption())
                        .foregroundStyle(ShapeStyle::secondary())})
            .padding(ui::Edges::vertical(), 4)
            .accessibilityIdentifier(QStringLiteral("qa-tour-progress")));
    tourRows.push_back(rowButton([] { QAUITour::shared().stop(); },
                                 ui::Label(QStringLiteral("Stop Tour"), QStringLiteral("stop.fill"))
                                     .foregroundStyle(ui::Color::red()))
                           .accessibilityIdentifier(QStringLiteral("qa-stop-tour")));
  } else {
    tourRows.push_back(colouredRunButton(QStringLiteral("Run UI Tour"), QStringLiteral("play.circle.fill"),
                                         ui::Color::blue(), ui::EmptyView(), eitherRunning,
                                         QStringLiteral("qa-run-tour"), [dismiss] {
                                           // The sheet has to go so that the tour can be watched
                                           // moving through the app. The run is detached and
                                           // belongs to the shared tour, so closing this screen
                                           // does not end it.
                                           dismiss();
                                           platform::detach(QAUITour::shared().run());
                                         }));
    tourRows.push_back(colouredRunButton(QStringLiteral("Test: Sign In (") + testEmail() + QStringLiteral(")"),
                                         QStringLiteral("person.badge.keyplate.fill"), ui::Color::purple(),
                                         ui::EmptyView(), eitherRunning, QStringLiteral("qa-run-auth-test"),
                                         [dismiss] {
                                           dismiss();
                                           platform::detach(QAUITour::shared().runAuthTest());
                                         }));
  }
  sections.push_back(ui::Section(QStringLiteral("Visual Tour"), std::move(tourRows),
                                 QStringLiteral("Watch the app navigate through all screens automatically")));

  // Evaluated on each build, so the section appears when a suite starts and is left out while no
  // suite is running, chosen or holding results.
  if (const SmokeTestSuite *shown = displayedSuite(runner, *s.activeSuite)) sections.push_back(resultsSection(*shown));

  const size_t shots = screenshots.screenshots().size();
  // Without screenshots the whole section is left out, so the gallery cannot be opened empty from
  // here.
  if (shots >= 1) {
    sections.push_back(ui::Section(
        QStringLiteral("Screenshots"),
        {rowButton([s] { s.showScreenshots = true; },
                    ui::HStack(ui::VerticalAlignment::center(), 8.0,
                               {ui::Image::system(QStringLiteral("photo.on.rectangle.angled"))
                                    .foregroundStyle(ui::Color::blue()),
                                ui::Text(QStringLiteral("View Screenshots")), ui::Spacer(),
                                ui::Text(QString::number(qint64(shots))).foregroundStyle(ShapeStyle::secondary()),
                                ui::Image::system(QStringLiteral("chevron.right"))
                                    .font(Font::caption())
                                    .foregroundStyle(ShapeStyle::secondary())}))
             .accessibilityIdentifier(QStringLiteral("qa-view-screenshots"))},
        QStringLiteral("Captured during test runs — visual proof that each screen loaded")));
  }

  sections.push_back(ui::Section(
      QStringLiteral("Logs"),
      {rowButton(
           [s] {
             // The text is made at the moment of the press, from the results as they stand, and
             // stored before the flag is raised, so the share sheet finds it complete when it
             // opens.
             s.shareText = logText(QARunnerStore::shared(), platform::Date::now());
             s.showShareSheet = true;
           },
           ui::Label(QStringLiteral("Share Logs"), QStringLiteral("square.and.arrow.up")))
           .disabled(eitherRunning)
           .accessibilityIdentifier(QStringLiteral("qa-share-logs"))}));

  const AppBundleInfo bundle = AppBundleInfo::current();
  sections.push_back(ui::Section(
      QStringLiteral("Config"),
      {configRow(QStringLiteral("Smoke Tests"),
                 QStringLiteral("%1 registered").arg(qint64(runner.smokeSuite.tests.get().size()))),
       configRow(QStringLiteral("CI Tests"), QStringLiteral("%1 registered").arg(qint64(runner.ciSuite.tests.get().size()))),
       configRow(QStringLiteral("Bundle ID"), bundle.identifier.value_or(QStringLiteral("Unknown")), true),
       configRow(QStringLiteral("App Version"), versionText())}));

  // Each sheet hangs on its own flag in s. The share sheet's closure captures the state handle,
  // not the text, and so reads the log written by the latest press.
  return ui::NavigationStack(
      ui::List(std::move(sections))
          .navigationTitle(QStringLiteral("QA Harness"))
          .toolbar({ui::ToolbarItem{ui::ToolbarPlacement::cancellationAction,
                                    ui::Button(QStringLiteral("Close"), [dismiss] { dismiss(); })}})
          .sheet(s.showShareSheet.binding(), [s] { return ShareSheet{{}, QStringList{*s.shareText}}; })
          .sheet(s.showScreenshots.binding(), [] { return ScreenshotGalleryView{}; })
          .sheet(s.showTodoList.binding(), [] { return ShingleListView::todoList(); })
          .sheet(s.showDoneList.binding(), [] { return ShingleListView::doneList(); })
          .accessibilityIdentifier(QStringLiteral("qa-harness")))
      // A sheet of the whole height: the list has no size of its own to offer.
      .presentationDetents({ui::PresentationDetent::large()});
}

}  // namespace vantry
