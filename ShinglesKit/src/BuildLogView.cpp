/*
 * Draws the screens that run one operation and show its live output. CommandRunnerView chooses
 * between the prompt and the log: the prompt edits a shared argument binding and flips `started`,
 * after which the log screen gets an action that closes over that argument. BuildLogView holds its
 * BuildLogStore as screen state, and the helpers turn the store's lines, flags and summary into
 * views, while the buttons act by calling the store. The store is started on appear and told to
 * stop on disappear, so a run is tied to its screen being shown.
 */
#include "BuildLogView.h"

#include "ShinglesClipboard.h"
#include "ShinglesStyle.h"
#include "ShinglesTheme.h"

#include "platform/core/Result.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Context.h"
#include "platform/ui/ForEach.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutModifiers.h"
#include "platform/ui/Lazy.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextField.h"

#include <variant>

namespace shingles {

namespace {

ui::Font logFont() { return ui::Font::caption().monospaced(); }

// The log's rows, each a run of lines, made only when the lazy stack builds them.
struct LogRows final : ui::ForEach::Source {
  QStringList lines;  // shared with the store, not copied
  // Rounds up so that a part-filled last row counts: 0 lines give 0 rows, 64 give 1, and 65 give
  // (65 + 63) / 64 = 2.
  int count() const override { return int((lines.size() + BuildLogView::kLinesPerRow - 1) / BuildLogView::kLinesPerRow); }
  // The key is the row index, the same number logArea hands to scrollTo; changing one without the
  // other breaks following the output.
  ui::AnyHashable key(int i) const override { return ui::AnyHashable(i); }
  ui::View view(int i) const override {
    // mid clips at the end of the list: with 130 lines, row 2 starts at line index 128 and takes
    // the last 2.
    QStringList run = lines.mid(qsizetype(i) * BuildLogView::kLinesPerRow, BuildLogView::kLinesPerRow);
    // A lone empty line still takes a line's height.
    if (run.size() == 1 && run.first().isEmpty()) run.first() = QStringLiteral(" ");
    return ui::Text(run.join(QLatin1Char('\n')))
        .font(logFont())
        .textSelection(true)
        .frameMaxWidth(ui::infinity, ui::Alignment::leading());
  }
};

// The failure panel's button and the toolbar's both end here, so they put the same store text on
// the clipboard and share one `copied` flag: after either press both labels read "Copied".
void copyLog(BuildLogStore &store) {
  // "Copied" only when the clipboard took the text.
  store.setCopied(ShinglesClipboard::copy(store.copyText()).copied);
}

ui::View copyLabel(bool copied, const QString &title) {
  return ui::Label(copied ? QStringLiteral("Copied") : title,
                   copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"));
}

// Takes the shared pointer, where statusLine takes a reference, because the button closures hold
// on to the store and run after this call has returned.
ui::View failurePanel(const std::shared_ptr<BuildLogStore> &store) {
  const ShinglesTheme &t = ShinglesTheme::current();
  const QString summary = store->failureSummary();
  ui::Views buttons;
  // Without a fixer the button is left out altogether; with one it stays visible during a run but
  // is disabled.
  if (store->hasFix())
    buttons.push_back(ui::Button([store] { store->runFix(); },
                                 ui::Label(QStringLiteral("Fix"), QStringLiteral("wrench.and.screwdriver")))
                          .disabled(store->isRunning())
                          .help(QStringLiteral("Open a Grok session on this error. Does not rebuild by itself."))
                          .accessibilityIdentifier(QStringLiteral("build-log-fix")));
  buttons.push_back(ui::Button([store] { copyLog(*store); }, copyLabel(store->copied(), QStringLiteral("Copy error")))
                        .accessibilityIdentifier(QStringLiteral("build-log-copy-error")));
  return ui::VStack(ui::HorizontalAlignment::leading(), 0.0,
                    {ui::Divider(),
                     ui::VStack(ui::HorizontalAlignment::leading(), 8.0,
                                {shinglesCopyableError(ui::Text(summary)
                                                           .font(ui::Font::callout().monospaced())
                                                           .foregroundStyle(t.danger),
                                                       summary),
                                 ui::HStack(ui::VerticalAlignment::center(), 8.0, buttons).controlSize(ui::ControlSize::small)})
                         .padding(ui::EdgeInsets(10, 14, 10, 14))
                         .frameMaxWidth(ui::infinity, ui::Alignment::leading())
                         .background(t.danger.opacity(0.08))});
}

ui::View statusLine(const BuildLogStore &store) {
  const ShinglesTheme &t = ShinglesTheme::current();
  ui::View mark = ui::EmptyView();
  QString text;
  // isRunning is tested first, so a rerun shows progress whatever outcome flags the store still
  // holds.
  if (store.isRunning()) {
    mark = ui::ProgressView().controlSize(ui::ControlSize::small);
    text = QStringLiteral("Running…");
  } else {
    // didFail goes before didFinish, so a run with both set shows as failed. With neither set the
    // line says "Ready."
    const QString symbol = store.didFail()     ? QStringLiteral("xmark.octagon.fill")
                           : store.didFinish() ? QStringLiteral("checkmark.circle.fill")
                                               : QStringLiteral("bolt");
    mark = shinglesIconStyle(ui::Image::system(symbol));
    text = store.didFail() ? store.failureSummary() : store.didFinish() ? QStringLiteral("Done.") : QStringLiteral("Ready.");
  }
  // The success colour also needs the run to be over: a finished store that is running again falls
  // to the secondary colour, beside the text "Running…".
  const ui::Color colour = store.didFail()                          ? t.danger
                           : store.didFinish() && !store.isRunning() ? t.success
                                                                      : t.textSecondary;
  return ui::HStack(ui::VerticalAlignment::center(), 8.0,
                    {mark,
                     ui::Text(text)
                         .font(ui::Font::subheadline().weight(ui::Font::Weight::medium))
                         .foregroundStyle(colour)
                         .accessibilityIdentifier(QStringLiteral("build-log-status")),
                     ui::Spacer()})
      .padding(ui::EdgeInsets(10, 14, 10, 14));
}

ui::View logArea(const BuildLogStore &store) {
  const ShinglesTheme &t = ShinglesTheme::current();
  const QStringList &lines = store.lines();
  ui::Views rows;
  if (lines.isEmpty()) {
    // A single placeholder stands in until the first line arrives, worded by whether a run is
    // under way.
    rows.push_back(ui::Text(store.isRunning() ? QStringLiteral("Starting…") : QStringLiteral("No output yet."))
                       .font(logFont())
                       .foregroundStyle(t.textSecondary)
                       .frameMaxWidth(ui::infinity, ui::Alignment::leading()));
  } else {
    auto source = std::make_shared<LogRows>();
    // Qt's implicit sharing makes this cheap, and if the store changes its list later, the rows
    // keep the lines they were made with.
    source->lines = lines;
    rows.push_back(ui::ForEach(std::shared_ptr<const ui::ForEach::Source>(std::move(source))));
  }
  const qsizetype count = lines.size();
  return ui::ScrollViewReader([rows, count](const ui::ScrollViewProxy &proxy) {
           // Follows the output: the newest line's row sits at the bottom edge.
           const int lastRow = int((count - 1) / BuildLogView::kLinesPerRow);
           return ui::ScrollView(ui::verticalAxis, true,
                                 ui::LazyVStack(ui::HorizontalAlignment::leading(), 1.0, rows).padding(10))
               .onChange(count, [proxy, lastRow, count] {
                 // With no lines, lastRow works out as (0 - 1) / 64 = 0 in integer division, but
                 // only the placeholder is on show and no row has that key.
                 if (count <= 0) return;
                 ui::withAnimation(ui::Animation::linear(0.1),
                                   [&] { proxy.scrollTo(ui::AnyHashable(lastRow), ui::UnitPoint::bottom()); });
               });
         })
      .background(t.surface);
}

}  // namespace

ui::View BuildLogView::body(ui::Context &ctx) const {
  // Held as screen state so that output and outcome outlive a rebuild of this view; a plain local
  // would lose them each time the body ran.
  const auto store = ctx.stateObject<BuildLogStore>([this] { return new BuildLogStore(action, fix); });
  // The views below read the store directly, so they rely on this to be built again when output
  // arrives or the outcome changes.
  ctx.observe(*store);
  const ui::DismissAction dismiss = ctx.environment<ui::DismissKey>();

  ui::Views parts{logArea(*store)};
  if (store->didFail()) parts.push_back(failurePanel(store));
  parts.push_back(ui::Divider());
  parts.push_back(statusLine(*store));

  const bool running = store->isRunning();
  // startIfFresh is called on each appearance and leaves it to the store whether to start, while
  // the Run button calls run outright. Copy stays enabled without any lines after a failure, since
  // there is still an error to copy.
  return shinglesToolingWindow(ui::NavigationStack(
      shinglesScreenStyle(ui::VStack(ui::HorizontalAlignment::leading(), 0.0, parts))
          .navigationTitle(title)
          .toolbar({ui::ToolbarItem{ui::ToolbarPlacement::cancellationAction,
                                    ui::Button(QStringLiteral("Close"),
                                               [store, dismiss] {
                                                 // Stops the operation before dismissing. onDisappear
                                                 // stops it too, for the other ways out of the
                                                 // screen, so stop must bear being called a second
                                                 // time.
                                                 store->stop();
                                                 dismiss();
                                               })
                                        .accessibilityIdentifier(QStringLiteral("build-log-close"))},
                    ui::ToolbarItem{ui::ToolbarPlacement::confirmationAction,
                                    ui::Button(store->copied() ? QStringLiteral("Copied") : QStringLiteral("Copy"),
                                               [store] { copyLog(*store); })
                                        .disabled(store->lines().isEmpty() && !store->didFail())
                                        .accessibilityIdentifier(QStringLiteral("build-log-copy"))},
                    ui::ToolbarItem{ui::ToolbarPlacement::primaryAction,
                                    ui::Button([store] { store->run(); },
                                               ui::Label(running ? QStringLiteral("Running…") : QStringLiteral("Run"),
                                                         QStringLiteral("play.fill")))
                                        .disabled(running)
                                        .accessibilityIdentifier(QStringLiteral("build-log-run"))}})
          .onAppear([store] { store->startIfFresh(); })
          .onDisappear([store] { store->stop(); })));
}

ui::View CommandPromptView::body(ui::Context &ctx) const {
  const ShinglesTheme &t = ShinglesTheme::current();
  const ui::DismissAction dismiss = ctx.environment<ui::DismissKey>();
  // Trimming serves the test only: two spaces count as blank, while " a " is accepted and passed
  // on with its spaces.
  const bool blank = arg.get().trimmed().isEmpty();
  // Shared by the field's submit and the Run button. Only the button is disabled on blank text, so
  // the check has to be made here as well. The closure copies the binding and reads it when
  // pressed, so it sees the text as it is then.
  const auto submit = [arg = arg, onRun = onRun] {
    // Calling an empty std::function throws, hence the test of onRun.
    if (!arg.get().trimmed().isEmpty() && onRun) onRun();
  };
  return shinglesToolingWindow(ui::NavigationStack(
      ui::VStack(ui::HorizontalAlignment::leading(), 14.0,
                 {ui::Text(prompt).font(ui::Font::subheadline()).foregroundStyle(t.textSecondary),
                  ui::View(ui::TextField(placeholder, arg, ui::Axis::vertical))
                      .lineLimit(3, 6)
                      .textFieldStyle(ui::TextFieldStyle::roundedBorder)
                      .onSubmit(submit)
                      .accessibilityIdentifier(QStringLiteral("command-prompt-field")),
                  ui::Spacer()})
          .padding(20)
          .frameMaxWidth(ui::infinity, ui::Alignment::leading())
          .modifier(shinglesScreenStyle)
          .navigationTitle(title)
          .toolbar({ui::ToolbarItem{ui::ToolbarPlacement::cancellationAction,
                                    ui::Button(QStringLiteral("Cancel"), [dismiss] { dismiss(); })},
                    ui::ToolbarItem{ui::ToolbarPlacement::primaryAction,
                                    ui::Button(submit, ui::Label(QStringLiteral("Run"), QStringLiteral("play.fill")))
                                        .disabled(blank)
                                        .accessibilityIdentifier(QStringLiteral("command-prompt-run"))}})));
}

ui::View CommandRunnerView::body(ui::Context &ctx) const {
  const bool takesText = std::holds_alternative<ShinglesCommand::TextInput>(command.input);
  const ui::State<QString> arg = ctx.state(QString());
  // A command without a text input begins as started and goes to the log at once; for the others
  // the prompt sets this to true.
  const ui::State<bool> started = ctx.state(!takesText);
  if (*started) {
    // Every Run runs the command again with the argument as typed.
    const ShinglesCommand::Run run = command.run;
    // The action holds its own copies of the function and the argument, so it does not depend on
    // this view still existing when Run is pressed.
    const QString given = *arg;
    return BuildLogView{{}, command.title, [run, given](CommandOutput emit) { return run(given, std::move(emit)); },
                        command.fix};
  }
  // The prompt writes to the same `arg` state that is read above, so once `started` flips, the
  // next build finds the typed text there and opens the log in place of the prompt.
  if (const auto *text = std::get_if<ShinglesCommand::TextInput>(&command.input))
    return CommandPromptView{{}, command.title, text->prompt, text->placeholder, arg.binding(), [started] { started = true; }};
  // A command without a text input begins as started and nothing here sets that back to false, so
  // this is only a fallback.
  return ui::EmptyView();
}

}  // namespace shingles
