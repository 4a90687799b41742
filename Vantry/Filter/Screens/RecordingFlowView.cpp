/*
 * Draws the recording page from a session: a header with a running clock, two columns of captured
 * sites, and a footer to move all rows or save. Each render prepares the rows once and passes them
 * to the note, the columns and the save title, so these agree. Buttons never edit rows; they
 * change the session, which the content observes together with the controller, and the next render
 * shows the result. The outer body ties the recording to the page's appearance, and the content
 * alone has no such effects.
 */
#include "RecordingFlowView.h"

#include "Filter/FilterDiagnosticsReport.h"

#include "Filter/NetworkFilterController.h"

#include "Kit/ColorHex.h"
#include "Kit/VTHapticButtonStyle.h"
#include "Kit/VTPageBar.h"

#include "platform/core/Log.h"
#include "platform/core/RelativeTime.h"
#include "platform/system/Pasteboard.h"
#include "platform/ui/Button.h"
#include "platform/ui/Containers.h"
#include "platform/ui/ControlSize.h"
#include "platform/ui/ForEach.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Motion.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/TimelineView.h"

namespace vantry {

namespace recording_flow_detail {

using Dest = RecordingFlowView::Dest;
using Row = RecordingFlowView::PreparedRow;
using Status = FilterBlockSet::DomainStatus;

// The colours are functions, so they are made when used and not during static initialisation.
ui::Color allowAccent() { return colorFromHex(u"#879C73"); }
ui::Color blockAccent() { return colorFromHex(u"#A66B5C"); }
// Marks a waiting edit, and also the blocked half of a move from allowed to blocked, which sets it
// apart from a site that is blocked already.
ui::Color pendingAccent() { return colorFromHex(u"#BE8B5D"); }
ui::Color newAccent() { return colorFromHex(u"#7E96A8"); }
ui::Color pageBackground() { return colorFromHex(u"#C9C6BC"); }
ui::Color columnBackground() { return colorFromHex(u"D6CFB8"); }
ui::Color black() { return colorFromHex(u"000000"); }

// Wraps a base style with the tap feedback that the buttons on this page share.
VTHapticButtonStyle haptic(VTHapticButtonStyle::Base base) { return VTHapticButtonStyle(base, VTHaptics::Feel::tap); }

// The capsule is filled with the text's own style at 15 percent opacity, so one argument colours
// both. With the fixed size a badge is not squeezed in a narrow row; the domain text gives way
// instead.
ui::View badge(const QString &text, const ui::ShapeStyle &style) {
  return ui::Text(text)
      .font(ui::Font::caption2())
      .fontWeight(ui::Font::Weight::semibold)
      .foregroundStyle(style)
      .lineLimit(1)
      .fixedSize()
      .padding(ui::EdgeInsets(2, 7, 2, 7))
      .background(ui::Capsule().fill(style.opacity(0.15)));
}
ui::View arrow() {
  return ui::Image::system(QStringLiteral("arrow.right")).font(ui::Font::caption2()).foregroundStyle(ui::ShapeStyle::tertiary());
}
ui::View badges(ui::Views items) { return ui::HStack(ui::VerticalAlignment::center(), 4.0, std::move(items)); }

// Picks the badges for a row, the first matching case winning. The order follows rowStateText,
// except that a disagreement with the tunnel gets its own case here.
ui::View rowStateBadges(const Row &row) {
  // Says "on Blocked" for a name on neither list too, so it may be used only after such rows are
  // ruled out.
  const QString onList = row.status == Status::allowed ? QStringLiteral("on Allowed") : QStringLiteral("on Blocked");
  if (row.isPinned) return badge(QStringLiteral("Always blocked"), blockAccent());
  if (row.pendingAllowAt) {
    // A copy of the date, because the closure is called again on later ticks, when the row may no
    // longer exist.
    const platform::Date at = *row.pendingAllowAt;
    // Ticks once a second on its own, so the countdown moves without a new render of the page. The
    // modifiers repeat those of badge, which takes only fixed text.
    return ui::TimelineView(ui::TimelineSchedule::periodic(platform::Date::now(), 1.0), [at](const ui::TimelineContext &t) {
             return ui::View(ui::HStack(ui::VerticalAlignment::center(), 2.0,
                                        {ui::Image::system(QStringLiteral("hourglass")),
                                         ui::Text(QStringLiteral(" allowed in ") + platform::relativeTimeText(at, t.date))}));
           })
        .font(ui::Font::caption2())
        .fontWeight(ui::Font::Weight::semibold)
        .foregroundStyle(pendingAccent())
        .lineLimit(1)
        .fixedSize()
        .padding(ui::EdgeInsets(2, 7, 2, 7))
        .background(ui::Capsule().fill(ui::ShapeStyle(pendingAccent()).opacity(0.18)));
  }
  // This implies that a verdict is present, so reading it is valid. It also implies a listed name:
  // prepareRows marks a name on neither list as changed, and changed rows never count as
  // disagreeing.
  if (RecordingFlowView::liveDisagrees(row))
    return badges({badge(onList, ui::ShapeStyle::secondary()),
                   badge(*row.live == FilterDomainVerdict::Outcome::blocked ? QStringLiteral("tunnel blocks it")
                                                                             : QStringLiteral("tunnel isn't blocking it"),
                         blockAccent())});
  if (row.status == Status::none) {
    // Blocked is where a new name starts, so only a move to Allowed adds an arrow.
    if (row.dest != Dest::allow) return badge(QStringLiteral("New"), newAccent());
    return badges({badge(QStringLiteral("New"), newAccent()), arrow(), badge(QStringLiteral("allowed"), allowAccent())});
  }
  if (row.isChanged) {
    // A changed row is always in the column opposite to its status, so the status alone tells the
    // direction of the move.
    if (row.status == Status::allowed)
      return badges({badge(QStringLiteral("allowed"), allowAccent()), arrow(), badge(QStringLiteral("blocked"), pendingAccent())});
    return badges({badge(QStringLiteral("blocked"), blockAccent()), arrow(), badge(QStringLiteral("allowed"), allowAccent())});
  }
  return badge(onList, ui::ShapeStyle::secondary());
}

// Builds one line with domain, badges, count and a control. `column` is the column being drawn,
// which equals the row's destination because the rows were filtered by it.
ui::View rowView(const Row &row, Dest column, bool last, const std::shared_ptr<RecordingFlowView::Session> &session) {
  ui::View control;
  // A pinned row shows a lock in place of the button. The session ignores moves of pinned rows as
  // well, so the rule does not rest on the view alone.
  if (row.isPinned) {
    control = ui::Image::system(QStringLiteral("lock.fill"))
                  .foregroundStyle(ui::ShapeStyle::tertiary())
                  .help(QStringLiteral("Always blocked \u2014 can't be moved"))
                  .accessibilityLabel(QStringLiteral("Always blocked"));
  } else {
    // The handler keeps its own copy of the row and shares ownership of the session, so a tap is
    // valid even after the row list of this render is gone. The arrow points up to Allowed and
    // down to Blocked, matching the stacked layout.
    control = ui::Button([session, row] { session->moveRow(row); },
                         ui::Image::system(column == Dest::block ? QStringLiteral("arrow.up.circle.fill")
                                                                 : QStringLiteral("arrow.down.circle.fill"))
                             .foregroundStyle(ui::ShapeStyle::secondary()))
                  .buttonStyle(haptic(VTHapticButtonStyle::Base::borderless))
                  .help(column == Dest::block ? QStringLiteral("Move to Allowed") : QStringLiteral("Move to Blocked"))
                  .accessibilityIdentifier(QStringLiteral("record-sites-move"));
  }
  // The domain is cut in the middle, so both its start and its ending stay readable when space is
  // short.
  const ui::View line =
      ui::HStack(ui::VerticalAlignment::center(), 10.0,
                 {ui::Text(row.captured.domain)
                      .font(ui::Font::callout())
                      .fontDesign(ui::Font::Design::monospaced)
                      .lineLimit(1)
                      .truncationMode(ui::TruncationMode::middle),
                  ui::when(row.captured.kind == CapturedDomain::Kind::unparsed,
                           [] { return badge(QStringLiteral("address"), ui::ShapeStyle::secondary()); }),
                  rowStateBadges(row), ui::Spacer(),
                  ui::Text(QString::number(row.captured.count))
                      .font(ui::Font::callout())
                      .monospacedDigit()
                      .foregroundStyle(ui::ShapeStyle::tertiary()),
                  control})
          .padding(ui::EdgeInsets(11, 16, 11, 16));
  // The last line has no divider, as the rounded edge of the column follows it.
  if (last) return line;
  return ui::VStack(ui::HorizontalAlignment::leading(), 0.0, {line, ui::Divider().padding(ui::Edges::of(ui::Edge::leading), 16)});
}

// Takes the full row list as well as the column's own, only to choose the empty text: nothing
// recorded at all, or nothing in this column.
ui::View columnBody(const std::vector<Row> &rows, const std::vector<Row> &all, Dest column,
                    const std::shared_ptr<RecordingFlowView::Session> &session) {
  if (rows.empty())
    return ui::Text(all.empty() ? QStringLiteral("Sites will show up as you browse") : QStringLiteral("Nothing here yet"))
        .font(ui::Font::callout())
        .foregroundStyle(ui::ShapeStyle::tertiary())
        .frameMaxWidth(ui::infinity, ui::Alignment::leading())
        .padding(ui::EdgeInsets(14, 16, 14, 16));
  // Calling back() needs the return for empty rows above. Domains are unique here, because
  // prepareRows merges captures of one name, so the text can serve both as the row's identity and
  // to find the last row.
  const QString lastDomain = rows.back().captured.domain;
  return ui::VStack(ui::HorizontalAlignment::leading(), 0.0,
                    {ui::ForEach(
                        rows, [](const Row &r) { return r.captured.domain; },
                        [column, lastDomain, session](const Row &r) {
                          return rowView(r, column, r.captured.domain == lastDomain, session);
                        })});
}

// Filters the rows for one side and puts a title with their number above them. The number's
// transition and animation are keyed to the row count, so they run when a site arrives or is
// moved.
ui::View column(Dest dest, const std::vector<Row> &all, const std::shared_ptr<RecordingFlowView::Session> &session) {
  const std::vector<Row> rows = RecordingFlowView::rowsInColumn(dest, all);
  const bool allow = dest == Dest::allow;
  const ui::View header = ui::HStack(
      ui::VerticalAlignment::firstTextBaseline(), 8.0,
      {ui::Text(allow ? QStringLiteral("Allowed") : QStringLiteral("Blocked"))
           .font(ui::Font::headline())
           .foregroundStyle(allow ? allowAccent() : blockAccent()),
       ui::numericContentTransition(ui::Text(QString::number(rows.size()))
                                        .font(ui::Font::headline())
                                        .monospacedDigit()
                                        .foregroundStyle(ui::ShapeStyle::secondary()),
                                    double(rows.size()))
           .animation(ui::Animation::spring(0.5, 0.85, 0), int(rows.size())),
       ui::Spacer()});
  // The fill gives the column its rounded background, and the clip keeps row content inside the
  // same corners.
  return ui::VStack(ui::HorizontalAlignment::leading(), 10.0,
                    {header, columnBody(rows, all, dest, session)
                                 .background(ui::RoundedRectangle(14).fill(columnBackground()))
                                 .clipShape(ui::RoundedRectangle(14))})
      .frameMaxWidth(ui::infinity, ui::Alignment::topLeading());
}

// Holds the session by value in the coroutine's frame, so it lives at least until the polling loop
// has ended.
QCoro::Task<> runRecording(platform::CancellationToken token, std::shared_ptr<RecordingFlowView::Session> session) {
  co_await session->runSession(token);
}

// Copies the recorded sites and the filter's diagnostics as one text. Owning the session keeps it
// alive across the report and the pause, both of which may outlast the page.
QCoro::Task<> copyDiagnostics(std::shared_ptr<RecordingFlowView::Session> session) {
  // Set before the report is ready, so the checkmark answers the tap at once. It is taken back if
  // the pasteboard refuses the text, and otherwise after two seconds.
  session->justCopied = true;
  std::vector<QString> sites;
  // The lines are collected before the first await, so the report holds the rows as they were at
  // the tap, and they are moved to the vector type that the report takes.
  for (const QString &l : session->recordedSitesLines()) sites.push_back(l);
  const QString report = co_await diagnosticsReport(NetworkFilterController::shared(), std::move(sites));
  if (!platform::Pasteboard::setString(report)) {
    session->justCopied = false;
    co_return;
  }
  co_await platform::sleepOnClock(2);
  session->justCopied = false;
}

}  // namespace recording_flow_detail

// Observes both the controller, which owns the captures, and the session, which owns the moves and
// flags. Without either one a change there would not reach the page.
ui::View RecordingFlowView::Content::body(ui::Context &ctx) const {
  using namespace recording_flow_detail;
  auto &controller = ctx.observe(NetworkFilterController::shared());
  auto &s = ctx.observe(*session);
  // A shared copy for the closures below, which may be called long after this function has
  // returned; references to locals would dangle by then.
  const std::shared_ptr<Session> model = session;
  // Prepared once per render. The session's cache makes this cheap for names that were met before.
  const Prepared prepared = s.prepareRows(controller.liveCaptured.get());
  const QString note = s.listeningNote(prepared.rows);
  const int dropped = controller.liveCaptureDropped.get();
  const bool noRows = prepared.rows.empty();

  // The buttons of the page bar: copy with its short-lived checkmark, and help, whose popover is
  // bound to the session's flag so that closing it from outside resets the flag.
  const ui::View trailing = ui::HStack(
      ui::VerticalAlignment::center(), 0.0,
      {ui::Button([model] { platform::detach(copyDiagnostics(model)); },
                  ui::Image::system(s.justCopied.get() ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"))
                      .font(ui::Font::system(18, ui::Font::Weight::semibold))
                      .foregroundStyle(black())
                      .frame(44, 44))
           .buttonStyle(haptic(VTHapticButtonStyle::Base::plain))
           .accessibilityLabel(QStringLiteral("Copy recorded sites and filter diagnostics"))
           .accessibilityIdentifier(QStringLiteral("record-sites-copy")),
       ui::Button([model] { model->showHelp = true; },
                  ui::Image::system(QStringLiteral("questionmark.circle"))
                      .font(ui::Font::system(20, ui::Font::Weight::semibold))
                      .foregroundStyle(black())
                      .frame(44, 44))
           .buttonStyle(haptic(VTHapticButtonStyle::Base::plain))
           .accessibilityLabel(QStringLiteral("How recording works"))
           .accessibilityIdentifier(QStringLiteral("record-sites-help"))
           .popover(ui::Binding<bool>([model] { return model->showHelp.get(); }, [model](bool v) { model->showHelp = v; }),
                    [] {
                      return ui::View(
                          ui::VStack(ui::HorizontalAlignment::leading(), 10.0,
                                     {ui::Text(QStringLiteral("Browse as usual. Sites and addresses land on their current "
                                                              "list; new ones go to Blocked. Move rows, then save."))
                                          .font(ui::Font::callout()),
                                      ui::Text(QStringLiteral("Note: after you save, sites can take up to five minutes to "
                                                              "actually start being blocked."))
                                          .font(ui::Font::footnote())
                                          .foregroundStyle(ui::ShapeStyle::secondary())})
                              .padding(18)
                              .frame(std::nullopt, 300, ui::Alignment::leading())
                              .background(pageBackground()));
                    })});

  // Copied for the clock's closure. The schedule starts at the same moment, so ticks fall on whole
  // seconds of the recording.
  const platform::Date start = s.startDate.get();
  const ui::View header = ui::VStack(
      ui::HorizontalAlignment::leading(), 0.0,
      {ui::HStack(ui::VerticalAlignment::center(), 6.0,
                  {ui::Circle().fill(blockAccent()).frame(10, 10),
                   ui::Text(QStringLiteral("Recording"))
                       .font(ui::Font::caption2())
                       .fontWeight(ui::Font::Weight::semibold)
                       .tracking(1.2)
                       .textCase(ui::TextCase::uppercase)
                       .foregroundStyle(ui::ShapeStyle::secondary()),
                   ui::TimelineView(ui::TimelineSchedule::periodic(start, 1.0),
                                    [start](const ui::TimelineContext &t) {
                                      // Counts from the tick's own date, not from the render. A
                                      // tick slightly before the start still reads 00:00, because
                                      // elapsedText turns negative values into zero.
                                      return ui::View(ui::Text(elapsedText(t.date.timeIntervalSince(start)))
                                                          .font(ui::Font::caption2())
                                                          .monospacedDigit()
                                                          .foregroundStyle(ui::ShapeStyle::tertiary()));
                                    }),
                   ui::Spacer()})
           .padding(ui::EdgeInsets(10, 28, 8, 28)),
       ui::when(!note.isEmpty(),
                [&] {
                  return ui::Text(note)
                      .font(ui::Font::footnote())
                      .foregroundStyle(ui::ShapeStyle::secondary())
                      .frameMaxWidth(ui::infinity, ui::Alignment::leading())
                      .padding(ui::EdgeInsets(0, 28, 8, 28))
                      .accessibilityIdentifier(QStringLiteral("record-sites-listening-note"));
                }),
       ui::Divider()})
      .background(pageBackground());

  // Built once and given to both layouts below, so switching between them changes the arrangement
  // only.
  const ui::View allowColumn = column(Dest::allow, prepared.rows, model);
  const ui::View blockColumn = column(Dest::block, prepared.rows, model);
  // Chooses by width alone: side by side if 560 points fit, capped at 900, and otherwise stacked
  // with Allowed on top.
  const ui::View columns = ui::ViewThatFits(
      ui::Axes::only(ui::Axis::horizontal),
      ui::Views{ui::HStack(ui::VerticalAlignment::top(), 20.0, {allowColumn, blockColumn})
           .frame(ui::FrameLimits{.minWidth = 560, .maxWidth = 900}),
       ui::VStack(ui::HorizontalAlignment::leading(), 20.0, {allowColumn, blockColumn})});
  // Only the columns and the capture-limit warning scroll. Header and footer stay outside, so the
  // clock and the save button remain visible with a long list.
  const ui::View body = ui::ScrollView(
      ui::verticalAxis, true,
      ui::VStack(ui::HorizontalAlignment::leading(), 20.0,
                 {columns,
                  ui::when(dropped >= 1,
                           [&] {
                             return ui::Label(QString::number(dropped) +
                                                  QStringLiteral(" more not shown \u2014 this session hit the capture limit."),
                                              QStringLiteral("exclamationmark.triangle"))
                                 .font(ui::Font::caption())
                                 .foregroundStyle(blockAccent())
                                 .frameMaxWidth(ui::infinity, ui::Alignment::leading())
                                 .accessibilityIdentifier(QStringLiteral("record-sites-dropped"));
                           })})
          .padding(ui::EdgeInsets(4, 28, 12, 28)));

  // Captures by value, and the handler asks the session for its rows again at the tap, so sites
  // that arrived since this render are moved as well. With no rows there is nothing to move and
  // the button is disabled.
  auto moveAllButton = [model, noRows](const QString &title, const QString &image, Dest dest, const ui::Color &tint) {
    return ui::Button([model, dest] { model->moveAll(dest); },
                      ui::Label(title, image).lineLimit(1).minimumScaleFactor(0.7).frameMaxWidth())
        .buttonStyle(haptic(VTHapticButtonStyle::Base::bordered))
        .controlSize(ui::ControlSize::small)
        .tint(tint)
        .disabled(noRows);
  };
  // The number includes new sites left in Blocked, not just moved ones: three new sites and one
  // moved entry give "Save changes (4)". At zero the title has no number, but the button still
  // works, and saving then ends the session with two empty lists.
  const QString saveTitle = prepared.changedCount == 0 ? QStringLiteral("Save changes")
                                                       : QStringLiteral("Save changes (%1)").arg(prepared.changedCount);
  // The save button is disabled while the session is busy, so a second tap cannot start another
  // save during the stop. The save is detached because a button handler cannot await it.
  const ui::View footer = ui::VStack(
      ui::HorizontalAlignment::center(), 0.0,
      {ui::Divider(),
       ui::VStack(ui::HorizontalAlignment::center(), 10.0,
                  {ui::HStack(ui::VerticalAlignment::center(), 12.0,
                              {moveAllButton(QStringLiteral("Move all to Allowed"), QStringLiteral("arrow.up"), Dest::allow,
                                             allowAccent())
                                   .accessibilityIdentifier(QStringLiteral("record-sites-move-all-allowed")),
                               moveAllButton(QStringLiteral("Move all to Blocked"), QStringLiteral("arrow.down"), Dest::block,
                                             blockAccent())
                                   .accessibilityIdentifier(QStringLiteral("record-sites-move-all-blocked"))}),
                   ui::Button([model] { platform::detach(model->saveSession()); },
                              ui::Text(saveTitle)
                                  .font(ui::Font::body())
                                  .fontWeight(ui::Font::Weight::semibold)
                                  .padding(ui::EdgeInsets(8, 16, 8, 16))
                                  .frameMaxWidth())
                       .buttonStyle(haptic(VTHapticButtonStyle::Base::borderedProminent))
                       .controlSize(ui::ControlSize::large)
                       .tint(allowAccent())
                       .disabled(s.busy.get())
                       .accessibilityIdentifier(QStringLiteral("record-sites-save"))})
           .padding(ui::EdgeInsets(8, 20, 10, 20))
           .background(pageBackground())});

  // The page's palette is fixed, so the light scheme is set to keep system styles such as
  // secondary and tertiary text in step with it. The background alone ignores the safe area; the
  // content does not.
  return pageBar(ui::VStack(ui::HorizontalAlignment::center(), 0.0, {header, body, footer})
                     .frameMax()
                     .background(pageBackground().ignoresSafeArea())
                     .navigationTitle(QStringLiteral("Record sites"))
                     .environmentColorScheme(ui::ColorScheme::light),
                 trailing);
}

ui::View RecordingFlowView::body() const {
  // One recording per appearance of the page; leaving unsaved stops it.
  const std::shared_ptr<Session> model = session;
  // The task's identity is a constant, so a new render does not restart the recording. Leaving
  // after a save also calls leaveSession, which returns early then.
  return ui::View(Content{{}, session})
      .task(ui::AnyHashable(0), &recording_flow_detail::runRecording, model)
      .onDisappear([model] { model->leaveSession(); });
}

}  // namespace vantry
