// The pipeline timeline and the flow log of the playback screen.
#include "VideoSessionPlaybackView.h"

#include "VerificationScreenStyle.h"

#include "platform/core/DateFormat.h"
#include "platform/system/Pasteboard.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

namespace vantry {
namespace pipeline_cards_detail {
namespace st = verification_style;
using Stage = VerificationJob::PipelineStage;

// The kind's number is the index into the table, so the titles must stand in the order in which
// the kinds are declared. A new kind needs its title at the same place, otherwise the lookup
// shifts or runs past the end.
QString title(Stage::Kind kind) {
  static const char *titles[] = {"Record", "Frames", "Upload", "Server", "Verdict"};
  return QString::fromLatin1(titles[int(kind)]);
}

QString stateWord(Stage::State state) {
  switch (state) {
    case Stage::State::waiting: return QStringLiteral("waiting");
    case Stage::State::working: return QStringLiteral("in progress");
    case Stage::State::done: return QStringLiteral("done");
    case Stage::State::failed: return QStringLiteral("failed here");
  }
  // Reached only by a value that none of the cases above names; the row then shows no word after
  // the dot.
  return {};
}

// Goes case by case like stateWord, so a new state has to be added to both. The working state is
// the one drawn as a small spinner and not as a symbol.
ui::View stateIcon(Stage::State state) {
  switch (state) {
    case Stage::State::waiting: return ui::Image::system(QStringLiteral("circle")).foregroundStyle(ui::ShapeStyle::secondary());
    case Stage::State::working: return ui::ProgressView().controlSize(ui::ControlSize::small);
    case Stage::State::done: return ui::Image::system(QStringLiteral("checkmark.circle.fill")).foregroundStyle(st::sageGreen());
    case Stage::State::failed: return ui::Image::system(QStringLiteral("xmark.circle.fill")).foregroundStyle(st::failureRed());
  }
  return {};
}

// Lays out one stage as two columns: the icon with its connector on the left; the title, an
// optional progress bar and the detail text on the right. The last flag drops the connector and
// the gap below, as no icon follows.
ui::View stageRow(const Stage &stage, bool last) {
  // The icon gets the same width as its column, so spinner and symbols sit on one line down the
  // card.
  ui::Views icon{stateIcon(stage.state).frame(20, std::nullopt)};
  // The connector runs down the whole row to the next icon.
  if (!last)
    icon.push_back(ui::Rectangle()
                       .fill(ui::ShapeStyle::secondary().opacity(0.25))
                       .frame(ui::FrameLimits{.minWidth = 2, .maxWidth = 2, .maxHeight = ui::infinity}));
  const bool failed = stage.state == Stage::State::failed;
  ui::Views text{ui::Text(title(stage.kind) + QStringLiteral(" · ") + stateWord(stage.state))
                     .font(ui::Font::subheadline().weight(ui::Font::Weight::semibold))
                     .foregroundStyle(failed ? ui::ShapeStyle(st::failureRed()) : ui::ShapeStyle::primary())};
  // The bar needs both a stage in progress and a known value; a working stage without one shows
  // just the spinner. The value is a share of 1.0, so 0.4 fills two fifths of the bar.
  if (stage.state == Stage::State::working && stage.progress)
    text.push_back(ui::ProgressView(*stage.progress, 1.0).tint(ui::Color::orange()));
  text.push_back(ui::Text(stage.detail)
                     .font(ui::Font::caption())
                     .monospacedDigit()
                     .foregroundStyle(stage.state == Stage::State::waiting ? ui::ShapeStyle::secondary() : ui::ShapeStyle::primary())
                     .textSelection(true)
                     .frameMaxWidth(ui::infinity, ui::Alignment::leading()));
  // The connector has no upper limit to its height, so the row is held to the natural height of
  // its content and the line ends with it. The gap of 8 is padding inside the text column, which
  // makes it part of the row's height and lets the line run through it.
  return ui::HStack(ui::VerticalAlignment::top(), 10.0,
                    {ui::VStack(ui::HorizontalAlignment::center(), 0.0, std::move(icon)).frame(20, std::nullopt),
                     ui::VStack(ui::HorizontalAlignment::leading(), 4.0, std::move(text)).padding(ui::Edge::bottom, last ? 0 : 8)})
      .fixedSize(false, true)
      .accessibilityElement(ui::AccessibilityChildren::combine)
      .accessibilityIdentifier(QStringLiteral("pipeline-") + stage.id());
}

// Styles an event by the exact text of its stage: "Failed" turns the heading red and "Server" sets
// the message in a monospaced font. Code that writes events under other spellings would lose these
// styles without any error.
ui::View logEntry(const VerificationJob::LogEvent &e) {
  const bool failed = e.stage == QLatin1String("Failed");
  const QString time = platform::DateFormat::styled(e.at, platform::DateFormat::Style::none, platform::DateFormat::Style::medium);
  return ui::VStack(ui::HorizontalAlignment::leading(), 2.0,
                    {ui::Text(e.stage + QStringLiteral(" · ") + time)
                         .font(ui::Font::caption2().weight(ui::Font::Weight::semibold))
                         .monospacedDigit()
                         .foregroundStyle(failed ? ui::ShapeStyle(st::failureRed()) : ui::ShapeStyle::secondary()),
                     ui::Text(e.message)
                         .font(e.stage == QLatin1String("Server") ? ui::Font::caption().monospaced() : ui::Font::caption())
                         .textSelection(true)
                         .frameMaxWidth(ui::infinity, ui::Alignment::leading())});
}
}  // namespace pipeline_cards_detail

// Draws the stages in the order in which the job returns them.
ui::View verificationPipelineCard(const VerificationJob &job) {
  namespace d = pipeline_cards_detail;
  const auto stages = job.pipelineStages();
  ui::Views rows{ui::Text(QStringLiteral("Pipeline")).font(ui::Font::headline())};
  // Comparing i + 1 with the size marks the last row: of five stages, index 4 gives 5 == 5. With
  // no stages the loop does not run and the card holds its heading alone.
  for (size_t i = 0; i < stages.size(); ++i) rows.push_back(d::stageRow(stages[i], i + 1 == stages.size()));
  return verification_style::card(12, std::move(rows)).accessibilityIdentifier(QStringLiteral("playback-pipeline"));
}

ui::View verificationFlowLogCard(const VerificationJob &job) {
  namespace d = pipeline_cards_detail;
  // The text is put together once per drawing and copied into the button's action, so the action
  // does not depend on the job reference after this function returns. A press copies the log as it
  // was when the card was drawn.
  const QString diagnostics = job.diagnosticsText();
  // The button stands in the heading whether or not there are events to list below.
  const ui::View copy =
      ui::Button(
          [diagnostics] {
            platform::Pasteboard::clearContents();
            platform::Pasteboard::setString(diagnostics);
          },
          ui::Label(QStringLiteral("Copy"), QStringLiteral("doc.on.doc")).font(ui::Font::subheadline().weight(ui::Font::Weight::semibold)))
          .buttonStyle(verification_style::tapStyle())
          .accessibilityLabel(QStringLiteral("Copy the full flow log"))
          .accessibilityIdentifier(QStringLiteral("flow-log-copy"));
  ui::Views rows{ui::HStack(ui::VerticalAlignment::center(), std::nullopt,
                            {ui::Text(QStringLiteral("Flow log")).font(ui::Font::headline()), ui::Spacer(), copy}),
                 ui::Text(QStringLiteral("Every step from the start of recording to the final verdict — sizes, timings, and what "
                                         "the server did on each attempt. Copy this to send exactly what happened."))
                     .font(ui::Font::caption())
                     .foregroundStyle(ui::ShapeStyle::secondary())};
  // A job without an event list and one with an empty list are treated alike and get the sentence
  // in the else branch.
  if (job.events && !job.events->empty()) {
    ui::Views entries;
    for (const auto &e : *job.events) entries.push_back(d::logEntry(e));
    // The live line is not one of the job's events: it is added after them while the upload runs
    // and is gone from the next drawing once the status changes. Because it sits inside this
    // branch, it appears only when at least one event was recorded.
    if (job.status == VerificationJob::Status::uploading && job.liveProgress)
      entries.push_back(ui::VStack(ui::HorizontalAlignment::leading(), 2.0,
                                   {ui::Text(QStringLiteral("Now"))
                                        .font(ui::Font::caption2().weight(ui::Font::Weight::semibold))
                                        .foregroundStyle(ui::Color::orange()),
                                    ui::Text(*job.liveProgress)
                                        .font(ui::Font::caption())
                                        .monospacedDigit()
                                        .frameMaxWidth(ui::infinity, ui::Alignment::leading())}));
    // The card grows with its entries up to a height of 420; a longer log scrolls inside it and
    // does not stretch the screen.
    rows.push_back(ui::ScrollView(ui::verticalAxis, true,
                                  ui::VStack(ui::HorizontalAlignment::leading(), 10.0, std::move(entries))
                                      .frameMaxWidth(ui::infinity, ui::Alignment::leading()))
                       .frame(ui::FrameLimits{.maxHeight = 420}));
  } else {
    rows.push_back(ui::Text(QStringLiteral("No steps were recorded for this session."))
                       .font(ui::Font::subheadline())
                       .foregroundStyle(ui::ShapeStyle::secondary()));
  }
  return verification_style::card(8, std::move(rows)).accessibilityIdentifier(QStringLiteral("playback-flow-log"));
}

}  // namespace vantry
