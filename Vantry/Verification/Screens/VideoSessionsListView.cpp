/*
 * Shows the verification queue as a lazy list of cards that open the playback screen. The body
 * observes the queue and asks a cache in view state for the prepared cards, which are rebuilt when
 * the queue or its change count differs. Rows refer to cards by position, and their closures share
 * ownership of the card list, so an older list stays alive for as long as a row still uses it.
 */
#include "VideoSessionsListView.h"

#include "Verification/VerificationJobQueue.h"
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

#include <numeric>

namespace vantry {
namespace sessions_list_detail {
namespace st = verification_style;

// What one card shows, worked out when the queue changes rather than on every
// redraw: a thousand time ranges and frame-folder checks per frame cost more
// than drawing the cards.
struct SessionCardFacts {
  // Shared and constant, so the row and its navigation link can hold the same job without copying
  // it.
  std::shared_ptr<const VerificationJob> job;
  QString key, status, time;
  std::optional<QString> cost;
  bool canResend = false;
};

// The cards of one queue state, newest first.
struct SessionCards {
  // Weak, so the cache doesn't keep a queue alive. It also tells a new queue from a dead one that
  // had the same address.
  std::weak_ptr<platform::detail::ObservableCore> queue;
  unsigned long long changes = 0;
  std::shared_ptr<const std::vector<SessionCardFacts>> cards;

  // Returns the cached list if nothing has changed, otherwise builds a new one. A list already
  // handed out is left untouched, so rows still drawing from it see consistent data.
  std::shared_ptr<const std::vector<SessionCardFacts>> of(VerificationJobQueue &q) {
    const auto &core = q.observableCore();
    // Neither side ordering before the other means that both share one owner, hence the same
    // queue. The test for expiry rules out the empty pointer of a fresh cache.
    const bool sameQueue = !queue.owner_before(core) && !core.owner_before(queue) && !queue.expired();
    if (cards && sameQueue && changes == q.changeCount()) return cards;
    // A copy: sorting leaves the queue's own order alone, and the loop below may move the jobs out
    // of it.
    std::vector<VerificationJob> jobs = q.jobs.get();
    sortJobsNewestFirst(jobs);
    auto made = std::make_shared<std::vector<SessionCardFacts>>();
    made->reserve(jobs.size());
    for (VerificationJob &j : jobs) {
      SessionCardFacts f;
      f.key = j.id.toString();
      f.status = j.statusText();
      f.time = j.timeRangeText();
      f.cost = j.costText();
      // A job being uploaded can't be sent again. The status is tested first, which spares such
      // jobs the check for saved frames.
      f.canResend = j.status != VerificationJob::Status::uploading && q.hasSavedFrames(j);
      // Has to stay behind the other fields, because it moves the job away that they are read
      // from.
      f.job = std::make_shared<const VerificationJob>(std::move(j));
      made->push_back(std::move(f));
    }
    queue = core;
    changes = q.changeCount();
    cards = std::move(made);
    return cards;
  }
};

ui::View sessionCard(const SessionCardFacts &card) {
  const VerificationJob &job = *card.job;
  ui::Views lines{ui::Text(job.verdict ? job.verdict->activityLabel : QStringLiteral("Recording"))
                      .font(ui::Font::headline())
                      .foregroundStyle(ui::Color::black()),
                  ui::Text(card.status).font(ui::Font::subheadline()).foregroundStyle(st::statusStyle(job)),
                  ui::Text(card.time).font(ui::Font::caption()).foregroundStyle(ui::ShapeStyle::secondary())};
  if (job.model)
    lines.push_back(ui::Text(*job.model).font(ui::Font::caption2()).foregroundStyle(ui::ShapeStyle::secondary()).lineLimit(1));
  if (card.cost)
    lines.push_back(ui::Text(*card.cost)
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
  // Stays empty for a card that can't be resent; the card is then given a context menu without
  // entries.
  std::vector<ui::View> menu;
  if (card.canResend) {
    const QUuid id = job.id;
    menu.push_back(ui::Button([id] { VerificationJobQueue::shared().resend(id); },
                              ui::Label(QStringLiteral("Resend recording"), QStringLiteral("paperplane")))
                       .accessibilityIdentifier(QStringLiteral("session-resend")));
  }
  // The job is copied when the link builds its destination, not for each row. The playback screen
  // looks up the current job by id, so a card drawn earlier still opens on up-to-date facts.
  return NavigationLink([job = card.job] { return ui::View(VideoSessionPlaybackView(*job)); }, label)
      .buttonStyle(st::tapStyle())
      .contextMenu(std::move(menu))
      .accessibilityIdentifier(QStringLiteral("session-card"));
}
}  // namespace sessions_list_detail

ui::View VideoSessionsListView::body(ui::Context &ctx) const {
  using sessions_list_detail::SessionCards;
  VerificationJobQueue &queue = ctx.observe(VerificationJobQueue::shared());
  // The state object outlives the single body pass; a cache made afresh here would rebuild the
  // cards at each redraw.
  const auto cards = ctx.stateObject<SessionCards>([] { return new SessionCards(); })->of(queue);
  ui::View content;
  if (cards->empty()) {
    content = ui::ContentUnavailableView(QStringLiteral("No recorded sessions"), QStringLiteral("film"),
                                         QStringLiteral("Record a video habit and your sessions will appear here."));
  } else {
    std::vector<int> rows(cards->size());
    std::iota(rows.begin(), rows.end(), 0);
    // Rows are identified by job id, not by position. When a new recording takes row 0, the old
    // first card moves to row 1 and keeps its identity.
    content = ui::ScrollView(ui::verticalAxis, true,
                             ui::LazyVStack(ui::HorizontalAlignment::center(), 12.0,
                                            {ui::ForEach(
                                                rows, [cards](int i) { return ui::AnyHashable((*cards)[size_t(i)].key); },
                                                [cards](int i) { return sessions_list_detail::sessionCard((*cards)[size_t(i)]); })})
                                 .padding(ui::EdgeInsets(16, 20, 28, 20)));
  }
  return content.frameMax()
      .background(palette::parchment())
      .navigationTitle(QStringLiteral("Recorded sessions"))
      .accessibilityIdentifier(QStringLiteral("recorded-sessions"));
}

}  // namespace vantry
