/*
 * Draws the screen of recorded video sessions from the jobs held by the shared
 * VerificationJobQueue. The body copies the queue's jobs, sorts the copy newest first and hands
 * each job to sessionCard, which turns it into a tappable card leading to the playback view. The
 * one action here that reaches back into the queue is the resend entry of a card's context menu.
 */
#include "VideoSessionsListView.h"

#include "VerificationJobQueue.h"
#include "VerificationScreenStyle.h"
#include "VideoSessionPlaybackView.h"

#include "Habits/VerificationJobOrder.h"
#include "Kit/NavigationLink.h"
#include "Kit/VTPalette.h"

#include "platform/ui/Button.h"
#include "platform/ui/ForEach.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Lazy.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

namespace vantry {
namespace sessions_list_detail {
namespace st = verification_style;

ui::View sessionCard(const VerificationJob &job) {
  // Without a verdict there is no activity label to show, so the headline falls back to
  // "Recording".
  ui::Views lines{ui::Text(job.verdict ? job.verdict->activityLabel : QStringLiteral("Recording"))
                      .font(ui::Font::headline())
                      .foregroundStyle(ui::Color::black()),
                  ui::Text(job.statusText()).font(ui::Font::subheadline()).foregroundStyle(st::statusStyle(job)),
                  ui::Text(job.timeRangeText()).font(ui::Font::caption()).foregroundStyle(ui::ShapeStyle::secondary())};
  // Model and cost are optional: a job lacking both shows three lines, a job with both shows five.
  if (job.model)
    lines.push_back(ui::Text(*job.model).font(ui::Font::caption2()).foregroundStyle(ui::ShapeStyle::secondary()).lineLimit(1));
  if (auto cost = job.costText())
    lines.push_back(ui::Text(*cost)
                        .font(ui::Font::caption2().weight(ui::Font::Weight::semibold))
                        .monospacedDigit()
                        .foregroundStyle(ui::Color::black()));
  const ui::View label =
      ui::HStack(ui::VerticalAlignment::center(), 12.0,
                 {ui::Image::system(QStringLiteral("play.rectangle.fill")).font(ui::Font::title2()).foregroundStyle(ui::ShapeStyle::secondary()),
                  ui::VStack(ui::HorizontalAlignment::leading(), 3.0, std::move(lines)), ui::Spacer(),
                  ui::Image::system(QStringLiteral("chevron.right"))
                      .font(ui::Font::caption().bold())
                      .foregroundStyle(ui::ShapeStyle::tertiary())})
          .padding(16)
          .frameMaxWidth(ui::infinity, ui::Alignment::leading())
          .background(ui::RoundedRectangle(16, ui::RoundedCornerStyle::continuous).fill(st::cardFill()));
  VerificationJobQueue &queue = VerificationJobQueue::shared();
  std::vector<ui::View> menu;
  // Resend is offered only when the job is not uploading and the queue still has its frames;
  // otherwise the menu stays empty.
  if (job.status != VerificationJob::Status::uploading && queue.hasSavedFrames(job)) {
    // The button keeps a copy of the id, because the job reference may be gone by the time it is
    // tapped.
    const QUuid id = job.id;
    menu.push_back(ui::Button([&queue, id] { queue.resend(id); }, ui::Label(QStringLiteral("Resend recording"), QStringLiteral("paperplane")))
                       .accessibilityIdentifier(QStringLiteral("session-resend")));
  }
  // The job is captured by value for the same reason, so playback gets the job as it was when this
  // card was built.
  return NavigationLink([job] { return ui::View(VideoSessionPlaybackView(job)); }, label)
      .buttonStyle(st::tapStyle())
      .contextMenu(std::move(menu))
      .accessibilityIdentifier(QStringLiteral("session-card"));
}
}  // namespace sessions_list_detail

ui::View VideoSessionsListView::body(ui::Context &ctx) const {
  VerificationJobQueue &queue = ctx.observe(VerificationJobQueue::shared());
  std::vector<VerificationJob> jobs = queue.jobs.get();
  ui::View content;
  if (jobs.empty()) {
    content = ui::ContentUnavailableView(QStringLiteral("No recorded sessions"), QStringLiteral("film"),
                                         QStringLiteral("Record a video habit and your sessions will appear here."));
  } else {
    sortJobsNewestFirst(jobs);
    content = ui::ScrollView(ui::verticalAxis, true,
                             ui::LazyVStack(ui::HorizontalAlignment::center(), 12.0,
                                            {ui::ForEach(
                                                jobs, [](const VerificationJob &j) { return ui::AnyHashable(j.id.toString()); },
                                                [](const VerificationJob &j) { return sessions_list_detail::sessionCard(j); })})
                                 .padding(ui::EdgeInsets(16, 20, 28, 20)));
  }
  // Applied after the branch, so the empty screen and the list share background, title and
  // identifier.
  return content.frameMax()
      .background(palette::parchment())
      .navigationTitle(QStringLiteral("Recorded sessions"))
      .accessibilityIdentifier(QStringLiteral("recorded-sessions"));
}

}  // namespace vantry
