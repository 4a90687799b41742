// One recorded session replayed as a flip-book of its saved frames, with the
// verdict, cost, pipeline and flow log, and the retry, resend and reanalysis
// actions. Shows the queue's live copy of the job, never a stale one.
#pragma once

#include "Habits/VerificationJob.h"

#include "platform/ui/View.h"

namespace vantry {

struct VideoSessionPlaybackView : ui::Component<VideoSessionPlaybackView> {
  explicit VideoSessionPlaybackView(VerificationJob job) : initialJob(std::move(job)) {}

  VerificationJob initialJob;
  double fps = 6.0;

  ui::View body(ui::Context &ctx) const;
};

// The pipeline and flow-log cards of the playback screen.
ui::View verificationPipelineCard(const VerificationJob &job);
ui::View verificationFlowLogCard(const VerificationJob &job);

}  // namespace vantry
