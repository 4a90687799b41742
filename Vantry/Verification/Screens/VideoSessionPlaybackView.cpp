/*
 * Plays a job's saved frames as a flip-book and lays its verdict, cost and diagnostics out below.
 * The body looks the job up in the observed queue and hangs two tasks on the view: one loads
 * frames, the other advances the frame index. Both work through shared view state, which the play
 * button and the scrubber also write. A load that yields several frames sets the playing flag;
 * that flag is the second task's key, so the timer starts by itself. The action buttons just call
 * the queue, and their effect comes back through the next body pass.
 */
#include "VideoSessionPlaybackView.h"

#include "Verification/VerificationJobQueue.h"
#include "VerificationScreenStyle.h"

#include "platform/core/Async.h"
#include "platform/core/DocumentStore.h"
#include "platform/core/SerialQueue.h"
#include "platform/system/Pasteboard.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Task.h"
#include "platform/ui/Text.h"

#include <QFile>
#include <QImage>

#include <cmath>

namespace vantry {
namespace verification_style {

// Green needs both a verified status and a matching verdict. A verified job in which no habit was
// found gets the same neutral style as one still waiting.
ui::ShapeStyle statusStyle(const VerificationJob &job) {
  if (job.status == VerificationJob::Status::failed) return failureRed();
  if (job.status == VerificationJob::Status::verified && job.verdict && job.verdict->isMatch()) return sageGreen();
  return ui::ShapeStyle::secondary();
}

// The padding comes before the background so that the fill also covers the margin around the rows;
// the clip comes last so that it rounds the fill as well.
ui::View card(double spacing, ui::Views content) {
  return ui::VStack(ui::HorizontalAlignment::leading(), spacing, std::move(content))
      .frameMaxWidth(ui::infinity, ui::Alignment::leading())
      .padding(16)
      .background(cardFill())
      .clipShape(ui::RoundedRectangle(16, ui::RoundedCornerStyle::continuous));
}

}  // namespace verification_style

namespace playback_detail {
namespace st = verification_style;
using Status = VerificationJob::Status;

// Built on first use and shared by all playback screens, so the loads of two screens run one after
// the other.
platform::SerialQueue &decodeQueue() {
  static platform::SerialQueue q(QStringLiteral("VideoSessionPlaybackView.frames"));
  return q;
}

// Keeps the order of the paths but skips a file that can't be read or decoded. The result can
// therefore be shorter than the input: 24 paths with 2 missing files give 22 images, and a
// position in the result need not match one in the paths.
std::vector<QImage> decodeFrames(const std::vector<QString> &paths) {
  std::vector<QImage> images;
  for (const QString &path : paths) {
    const auto bytes = platform::DocumentStore::readBytes(path, platform::store_limits::verificationFrame);
    QImage image;
    if (bytes && image.loadFromData(*bytes)) images.push_back(std::move(image));
  }
  return images;
}

// Owns its paths, so the work on the decode queue touches neither the view nor the job.
struct FrameDecoder {
  std::vector<QString> paths;
  std::vector<QImage> operator()() const { return decodeFrames(paths); }
};

// Reads and decodes off the main thread in a task of its own, which outlives
// the view's task if the screen goes first; the newest load to finish wins.
QCoro::Task<> decodeInto(platform::CancellationToken token, std::vector<QString> paths,
                         ui::State<std::vector<QImage>> images, ui::State<bool> loaded, ui::State<bool> playing) {
  // A named awaiter and a function object: temporaries and lambdas inside a
  // co_await expression are destroyed twice by this compiler.
  auto decoding = platform::runOn(decodeQueue(), FrameDecoder{paths});
  std::vector<QImage> decoded = co_await decoding;
  // Cancellation is checked once, after the whole decode. A cancelled load throws its images away
  // and leaves the view state as it is.
  if (token.isCancelled()) co_return;
  // Has to be worked out before the move below, which takes the contents of the vector.
  const bool several = decoded.size() > 1;
  images = std::move(decoded);
  // Set even when nothing could be decoded: this is what lets frameArea tell missing frames from
  // frames still on their way.
  loaded = true;
  // A single image has nothing to play. The flag is left alone then, not cleared.
  if (several) playing = true;
}

// Finishes at once, as it just launches the detached load. The view's token goes along, so a load
// that outlives its task can still see that it was cancelled.
QCoro::Task<> loadFrames(platform::CancellationToken token, std::vector<QString> paths, ui::State<std::vector<QImage>> images,
                         ui::State<bool> loaded, ui::State<bool> playing) {
  platform::detach(decodeInto(token, std::move(paths), images, loaded, playing));
  co_return;
}

// The frame timer: one step every 1/fps seconds while playing.
QCoro::Task<> play(platform::CancellationToken token, bool playing, double fps, ui::State<int> index,
                   ui::State<std::vector<QImage>> images) {
  // The task is keyed by the playing flag, so a pause ends in a new run that returns here.
  if (!playing) co_return;
  for (;;) {
    // Sleeping comes before stepping, so the current frame stays up for a full interval, about 167
    // ms at 6 fps. A false result means that the sleep was cut short, and the loop ends.
    const bool slept = co_await ui::sleepFor(1.0 / fps, token);
    if (!slept) break;
    // Read again at each step because a reload can swap the images while the timer runs. The check
    // for zero also guards the modulo.
    const int n = int(images->size());
    // Wraps from the last frame to the first, and brings an index left over from a longer set back
    // into range: 40 with 24 images becomes 41 % 24 = 17.
    if (n > 0) index = (*index + 1) % n;
  }
}

ui::View copyButton(const QString &text, const QString &label, const QString &identifier, ui::View buttonLabel) {
  return ui::Button(
             [text] {
               platform::Pasteboard::clearContents();
               platform::Pasteboard::setString(text);
             },
             std::move(buttonLabel))
      .buttonStyle(st::tapStyle())
      .accessibilityLabel(label)
      .accessibilityIdentifier(identifier);
}

// The id is an accessibility identifier, not the job's id, which the action has to carry itself.
ui::View actionButton(const QString &title, const QString &symbol, std::function<void()> action, const QString &id) {
  return ui::Button(std::move(action), ui::Label(title, symbol).font(ui::Font::subheadline().weight(ui::Font::Weight::semibold)))
      .padding(ui::Edge::top, 4)
      .accessibilityIdentifier(id);
}

// Images are tested first, so the frames of an earlier load stay visible while a new load runs.
// Without images, the loaded flag decides between the message and the spinner.
ui::View frameArea(const std::vector<QImage> &images, int index, bool loaded, bool playing, ui::State<bool> playState) {
  ui::View content;
  if (!images.empty()) {
    // The index can lie past the end after a shorter set has been loaded; index 47 with 24 images
    // shows image 23 until the timer or the slider moves it.
    const QImage &image = images[size_t(std::min<int>(index, int(images.size()) - 1))];
    content = ui::Image::fromQImage(image).resizable().scaledToFit().clipShape(
        ui::RoundedRectangle(16, ui::RoundedCornerStyle::continuous));
  } else if (loaded) {
    content = ui::Text(QStringLiteral("Frames are no longer available.")).foregroundStyle(ui::Color::white().opacity(0.7));
  } else {
    content = ui::ProgressView().tint(ui::Color::white());
  }
  // The fixed height holds for picture, message and spinner alike, so the area keeps its size when
  // the frames arrive.
  ui::View area = ui::ZStack({ui::RoundedRectangle(16, ui::RoundedCornerStyle::continuous).fill(ui::Color::black()),
                              std::move(content)})
                      .frame(std::nullopt, 360)
                      .frameMaxWidth(ui::infinity)
                      .accessibilityIdentifier(QStringLiteral("playback-frames"));
  if (images.size() < 2) return area;
  // The handler flips the state as it is at the time of the tap, whereas the icon and label show
  // the value handed to this body pass.
  const ui::View toggle =
      ui::Button([playState] { playState = !*playState; },
                 ui::Image::system(playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"))
                     .font(ui::Font::headline())
                     .foregroundStyle(ui::Color::white())
                     .padding(10)
                     .background(ui::Circle().fill(ui::Color::black().opacity(0.5))))
          .buttonStyle(ui::PlainButtonStyle())
          .accessibilityLabel(playing ? QStringLiteral("Pause") : QStringLiteral("Play"))
          .accessibilityIdentifier(QStringLiteral("playback-play"))
          .padding(10);
  return area.overlay(toggle, ui::Alignment::bottomTrailing());
}

// The index counts from zero and the label from one. The label is clamped like the picture in
// frameArea, so a leftover index of 47 with 24 images reads "Frame 24 of 24".
ui::View scrubber(int count, ui::State<int> index, ui::State<bool> playing) {
  const ui::Binding<double> value(
      [index] { return double(*index); },
      [index, playing](double v) {
        // The slider works in doubles, so its value is rounded to the nearest frame rather than
        // cut off: 3.6 selects frame index 4.
        index = int(std::round(v));
        // Moving the slider pauses playback; otherwise the timer would carry the index away from
        // the chosen frame.
        if (*playing) playing = false;
      });
  // The upper bound is the last index, held at 1 or more so that the slider's range can't collapse
  // to nothing.
  return ui::VStack(ui::HorizontalAlignment::center(), 4.0,
                    {ui::Slider(value, 0, std::max(count - 1, 1), 1).accessibilityIdentifier(QStringLiteral("playback-scrubber")),
                     ui::Text(QStringLiteral("Frame %1 of %2").arg(std::min(*index + 1, count)).arg(count))
                         .font(ui::Font::caption2())
                         .monospacedDigit()
                         .foregroundStyle(ui::ShapeStyle::secondary())});
}

ui::View verdictCard(const VerificationJob &job, bool resampling) {
  VerificationJobQueue &queue = VerificationJobQueue::shared();
  // The button handlers run after this function has returned, so they keep a copy of the id
  // instead of a reference to the job.
  const QUuid id = job.id;
  ui::Views rows;
  rows.push_back(ui::HStack(ui::VerticalAlignment::firstTextBaseline(), std::nullopt,
                            {ui::Text(job.statusText()).font(ui::Font::headline()).foregroundStyle(st::statusStyle(job)),
                             ui::Spacer(),
                             ui::Text(job.timeRangeText())
                                 .font(ui::Font::caption())
                                 .foregroundStyle(ui::ShapeStyle::secondary())
                                 .textSelection(true)}));
  if (job.verdict) {
    const auto semibold = ui::Font::subheadline().weight(ui::Font::Weight::semibold);
    rows.push_back(job.verdict->isMatch()
                       ? ui::Text(QStringLiteral("Interpreted as: ") + job.verdict->activityLabel).font(semibold).foregroundStyle(st::sageGreen())
                       : ui::Text(QStringLiteral("No tracked habit detected.")).font(semibold).foregroundStyle(ui::ShapeStyle::secondary()));
    rows.push_back(ui::Text(job.verdict->reasoning).font(ui::Font::subheadline()).textSelection(true));
  }
  // One of the three is enough to open the block, and the cost line is then present in any case. A
  // verdict without a reported cost thus says so instead of leaving the reader to wonder.
  if (job.verdict || job.model || job.costUSD) {
    ui::Views facts;
    if (job.model)
      facts.push_back(ui::Text(QStringLiteral("Model: ") + *job.model)
                          .font(ui::Font::caption())
                          .foregroundStyle(ui::ShapeStyle::secondary())
                          .textSelection(true));
    facts.push_back(ui::Text(QStringLiteral("OpenRouter cost: ") + job.costText().value_or(QStringLiteral("not reported by the grader")))
                        .font(ui::Font::caption().weight(ui::Font::Weight::semibold))
                        .monospacedDigit()
                        .foregroundStyle(job.costUSD ? ui::ShapeStyle(ui::Color::black()) : ui::ShapeStyle::secondary())
                        .textSelection(true));
    // Shown as a pair or not at all. The test is for presence, so a reported count of 0 still
    // appears.
    if (job.promptTokens && job.completionTokens)
      facts.push_back(ui::Text(QStringLiteral("Tokens: %1 prompt · %2 completion").arg(*job.promptTokens).arg(*job.completionTokens))
                          .font(ui::Font::caption2())
                          .foregroundStyle(ui::ShapeStyle::secondary()));
    rows.push_back(ui::VStack(ui::HorizontalAlignment::leading(), 2.0, std::move(facts)).padding(ui::Edge::top, 2));
  }
  if (job.status == Status::failed) {
    if (job.lastError)
      rows.push_back(ui::HStack(ui::VerticalAlignment::top(), 8.0,
                                {ui::Text(*job.lastError)
                                     .font(ui::Font::subheadline())
                                     .foregroundStyle(st::failureRed())
                                     .textSelection(true)
                                     .frameMaxWidth(ui::infinity, ui::Alignment::leading()),
                                 copyButton(*job.lastError, QStringLiteral("Copy error message"),
                                            QStringLiteral("playback-copy-error"),
                                            ui::Image::system(QStringLiteral("doc.on.doc")).font(ui::Font::subheadline()))}));
    // Sits outside the check for an error text, so a failed job without a message can be retried
    // too.
    rows.push_back(actionButton(QStringLiteral("Retry verification"), QStringLiteral("arrow.clockwise"),
                                [&queue, id] { queue.retry(id); }, QStringLiteral("playback-retry")));
  }
  // A failed job has the retry button above instead. Resending needs the saved frames, and it is
  // held back while a reanalysis is sampling the movie.
  if (job.status == Status::verified && !resampling && queue.hasSavedFrames(job))
    rows.push_back(actionButton(QStringLiteral("Resend recording"), QStringLiteral("paperplane"), [&queue, id] { queue.resend(id); },
                                QStringLiteral("playback-resend"))
                       .accessibilityHint(QStringLiteral(
                           "Sends this recording's saved frames to be verified again against your current habits.")));
  // The progress row takes the place of the reanalysis button, so a second run can't be started
  // from here. The 48 matches the frame cap that SharedVerificationClient::grade uses for a
  // reanalysis and has to change with it.
  if (resampling) {
    rows.push_back(ui::HStack(ui::VerticalAlignment::center(), 8.0,
                              {ui::ProgressView(),
                               ui::Text(QStringLiteral("Resampling the recording at %1 frames…").arg(48))
                                   .font(ui::Font::subheadline())
                                   .foregroundStyle(ui::ShapeStyle::secondary())})
                       .padding(ui::Edge::top, 4)
                       .accessibilityIdentifier(QStringLiteral("playback-resampling")));
  } else if (job.status == Status::verified || job.status == Status::failed) {
    if (queue.hasOriginalMovie(job)) {
      rows.push_back(actionButton(QStringLiteral("Reanalyze recording"), QStringLiteral("sparkle.magnifyingglass"),
                                  [&queue, id] { queue.reanalyze(id); }, QStringLiteral("playback-reanalyze"))
                         .accessibilityHint(QStringLiteral("Resamples the original recording at %1 higher-resolution frames and grades it again.").arg(48)));
      // The number comes from the stored frames where there are any, since a short movie may have
      // given fewer than 48.
      if (job.isReanalysis.value_or(false))
        rows.push_back(ui::Text(QStringLiteral("This verdict is from a reanalysis (%1 high-resolution frames).")
                                    .arg(job.reanalyzeFrameFilenames ? qsizetype(job.reanalyzeFrameFilenames->size()) : 48))
                           .font(ui::Font::caption())
                           .foregroundStyle(ui::ShapeStyle::secondary()));
    } else {
      // The 7 repeats kMovieKeptDays of the recorder's model; change both together.
      rows.push_back(ui::Text(QStringLiteral("Reanalyze isn't available: the original recording is kept for %1 days, and this one is gone or predates that.").arg(7))
                         .font(ui::Font::caption())
                         .foregroundStyle(ui::ShapeStyle::secondary())
                         .padding(ui::Edge::top, 4));
    }
  }
  return st::card(8, std::move(rows));
}

}  // namespace playback_detail

ui::View VideoSessionPlaybackView::body(ui::Context &ctx) const {
  namespace d = playback_detail;
  auto images = ctx.state(std::vector<QImage>{});
  auto index = ctx.state(0);
  auto playing = ctx.state(false);
  auto loaded = ctx.state(false);
  VerificationJobQueue &queue = ctx.observe(VerificationJobQueue::shared());

  // The copy handed in is the fallback for a job that has left the queue, so the screen keeps
  // showing its last known facts.
  VerificationJob job = initialJob;
  for (const VerificationJob &j : queue.jobs.get())
    if (j.id == initialJob.id) {
      job = j;
      break;
    }
  // Resampling is tracked by the queue in a set of ids, apart from the job's own status.
  const bool resampling = queue.resampling.get().contains(job.id);
  const int count = int(images->size());

  ui::Views column{d::frameArea(*images, *index, *loaded, *playing, playing)};
  // The same limit of two as for the play button in frameArea, so both controls appear together.
  if (count >= 2) column.push_back(d::scrubber(count, index, playing));
  column.push_back(d::verdictCard(job, resampling));
  column.push_back(verificationPipelineCard(job));
  column.push_back(verificationFlowLogCard(job));

  // Reloads when a reanalysis stores its frames; nothing else reloads them.
  const QStringList hires = job.reanalyzeFrameFilenames
                                ? QStringList(job.reanalyzeFrameFilenames->begin(), job.reanalyzeFrameFilenames->end())
                                : QStringList{};
  // Each task restarts when its key changes. The first key joins the reanalysis filenames, so a
  // mere status change leaves the frames alone; the second is the playing flag, so pausing cancels
  // the timer and playing starts a new one.
  return ui::ScrollView(ui::verticalAxis, true, ui::VStack(ui::HorizontalAlignment::center(), 16.0, std::move(column)).padding())
      .navigationTitle(job.verdict ? job.verdict->activityLabel : QStringLiteral("Recording"))
      .task(ui::AnyHashable(hires.join(QLatin1Char('|'))), &d::loadFrames, queue.frameURLs(job), images, loaded, playing)
      .task(ui::AnyHashable(*playing), &d::play, *playing, fps, index, images)
      .accessibilityIdentifier(QStringLiteral("recording-playback"));
}

}  // namespace vantry
