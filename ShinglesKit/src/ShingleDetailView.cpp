/*
 * Builds the sheet for one item: a scrolling thread under a close button, with a reply composer or
 * an explanatory note at its foot. Each pass of body() packs the item, the seeded results and
 * handles to the view's state into a constant Thread, whose methods build the report, the agent's
 * actions, the test results and a closing notice. Appearing seeds the results once, and a task
 * fetches missing media, then flips mediaReady so that rows reading local files are rebuilt.
 * Scroll requests travel as counters in state, whose change handlers do the scrolling. A reply
 * passes through storeReply(), which closes the sheet after a successful store.
 */
#include "ShingleDetailView.h"

#include "ShinglesKit/core/ScrollPerfProbe.h"
#include "ShinglesKit/src/ChatBodyText.h"
#include "ShinglesKit/src/ChatMessageDetails.h"
#include "ShinglesKit/src/ImageViewerView.h"
#include "ShinglesKit/src/InlineAudioPlayer.h"
#include "ShinglesKit/src/SGChatComposer.h"
#include "ShinglesKit/src/ShinglesImages.h"
#include "ShinglesKit/src/ShinglesSpeaker.h"
#include "ShinglesKit/src/ShinglesStyle.h"
#include "ShinglesKit/src/ShinglesTheme.h"
#include "ShinglesKit/src/ThreadSupport.h"

#include "platform/core/Paths.h"
#include "platform/ui/Button.h"
#include "platform/ui/ControlSize.h"
#include "platform/ui/ForEach.h"
#include "platform/ui/GeometryReader.h"
#include "platform/ui/Image.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Lazy.h"
#include "platform/ui/Label.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/RemoteImage.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/State.h"
#include "platform/ui/Task.h"
#include "platform/ui/Text.h"
#include "platform/ui/Transition.h"

#include <numeric>

namespace shingles {

namespace {

// The id of the clear strip after the last row and the target of scrollToBottom(); both must use
// this same value or the scroll finds nothing.
const QString kBottom = QStringLiteral("bottom");
// The gap left on the side away from the speaker. Messages and picture rows share it so that their
// edges line up.
constexpr double kSideInset = 28;
constexpr double kThumbSide = 220;
constexpr double kPlaceholderSide = 120;

// What a tap on a message reads out. The id is compared with the speaker's current one to light up
// the message, so two messages in a thread must not share an id.
struct ReadAloud {
  QString id;
  QString text;
};

ui::Font serif(ui::Font::TextStyle style) { return ui::Font::system(style, ui::Font::Design::serif); }

// The style sets both the font and textStyle, which keeps the two in agreement. The bleeds are set
// for paged text alone; other text keeps the defaults of ChatBodyText.
ChatBodyText bodyText(QString text, ui::Font::TextStyle style, ui::Color color, bool paginates) {
  ChatBodyText b;
  b.text = std::move(text);
  b.font = serif(style);
  b.textStyle = style;
  b.color = color;
  b.paginates = paginates;
  if (paginates) {
    b.edgeBleed = 64;
    b.leadingBleed = 36;
  }
  return b;
}

// A spinner means the picture is still on its way; the photo symbol means there is none to show.
ui::View thumbPlaceholder(bool spinner) {
  const ShinglesTheme &t = ShinglesTheme::current();
  const ui::View overlay = spinner ? ui::View(ui::ProgressView())
                                   : ui::View(ui::Image::system(QStringLiteral("photo"))).foregroundStyle(t.neutral);
  return ui::View(ui::RoundedRectangle(10).fill(t.neutral.opacity(0.2)))
      .frame(kPlaceholderSide, kPlaceholderSide)
      .overlay(overlay);
}

// The picture fills a frame of at most 220 by 220 points and keeps its proportions; the clip cuts
// off what reaches beyond the frame and rounds the corners.
ui::View thumbImage(const QImage &image) {
  return ui::View(ui::Image::fromQImage(image).resizable())
      .aspectRatio(std::nullopt, ui::ContentMode::fill)
      .frame(ui::FrameLimits{.maxWidth = kThumbSide, .maxHeight = kThumbSide})
      .clipShape(ui::RoundedRectangle(10));
}

// The loading case leaves the switch and ends at the spinner below it, so the function returns a
// view on each path.
ui::View remoteImagePhase(const ui::RemoteImagePhase &phase) {
  switch (phase.kind) {
    case ui::RemoteImagePhase::Kind::loaded: return thumbImage(phase.image);
    case ui::RemoteImagePhase::Kind::failed: return thumbPlaceholder(false);
    case ui::RemoteImagePhase::Kind::loading: break;
  }
  return thumbPlaceholder(true);
}

QCoro::Task<> loadThumbnail(platform::CancellationToken token, ui::State<std::optional<QImage>> image,
                            ui::State<bool> done, QString path) {
  std::optional<QImage> thumb = co_await cachedThumbnail(path);
  // The row may have gone, or changed its path, while the thumbnail was being made; a cancelled
  // load writes no state.
  if (token.isCancelled()) co_return;
  image = std::move(thumb);
  done = true;
}

// A picture from the media folder: the cached thumbnail, made off the main
// thread the first time; the "photo" placeholder for a missing file, a file
// that is no picture, or a path that leads out of the folder.
struct LocalImageThumb : ui::Component<LocalImageThumb> {
  std::optional<QString> path;

  ui::View body(ui::Context &ctx) const {
    const auto image = ctx.state(std::optional<QImage>());
    const auto done = ctx.state(false);
    if (!path) return thumbPlaceholder(false);
    // A thumbnail already in the cache is shown in this very pass, with no placeholder first and
    // no task started.
    if (auto cached = cachedThumbnailIfPresent(*path)) return thumbImage(*cached);
    const ui::View shown = image->has_value() ? thumbImage(**image) : thumbPlaceholder(false);
    // The task carries the path as its key and delivers through `image`; writing that state is
    // what replaces the placeholder in a later pass.
    return shown.task(ui::AnyHashable(*path), &loadThumbnail, image, done, *path);
  }
};

// Fetches what the media folder lacks, one file at a time, then has the
// rows that read local files look again.
QCoro::Task<> preloadMedia(platform::CancellationToken, ShingleDetailView::DownloadMedia download, ShingleItem item,
                           ui::State<bool> mediaReady) {
  if (!download) co_return;
  const QStringList paths = missingThreadMedia(item, platform::Paths::documentsDir());
  if (paths.isEmpty()) co_return;
  // Each file is awaited before the next begins. The results are ignored, so one failed download
  // does not keep the others from being tried.
  for (const QString &p : paths) (void)co_await download(p);
  // Flipped rather than set to true, because the rows and the scroll handler react to a change of
  // value: a first run goes from false to true, another would go back to false.
  mediaReady = !*mediaReady;
}

// Builds the thread's messages from the view's fields and state.
struct Thread {
  // The plain fields are a snapshot of one pass, whereas the State members are handles: writing
  // through them changes the view's state even though Thread itself is constant.
  ShingleItem item;
  std::shared_ptr<const ThreadResults> results;
  std::optional<QString> speakingID;
  bool mediaReady = false;
  ShingleDetailView::DownloadMedia downloadMedia;
  QString documentsDir;
  ui::State<std::optional<ViewerImageRef>> viewerImage;
  ui::State<std::optional<SGMessageDetails>> messageDetails;
  ui::State<int> hapticTrigger;
  ui::State<bool> composerFocused;

  // False without a pair and also when nothing is being read, since an empty speakingID equals no
  // string.
  bool speaking(const std::optional<ReadAloud> &pair) const { return pair && speakingID == pair->id; }

  // Common frame of the thread's messages and notices. `theirs` puts the content at the leading
  // edge with the gap on the trailing side, and false mirrors that. Without a pair a tap does
  // nothing, and without details a long press does nothing, which is how the notices use it.
  ui::View messageFrame(ui::View content, bool theirs, std::optional<ReadAloud> pair,
                        std::optional<SGMessageDetails> details) const {
    const bool isSpeaking = speaking(pair);
    const auto read = [pair] {
      if (pair) ShinglesSpeaker::shared().toggle(pair->id, pair->text);
    };
    // The closures hold copies of the state handles, because a gesture arrives long after this
    // method has returned. Raising the counter is what triggers the haptic feedback in body().
    const auto showDetails = [details, md = messageDetails, haptic = hapticTrigger] {
      if (!details) return;
      md = details;
      haptic = *haptic + 1;
    };
    // The accessibility action opens the same details but leaves the haptic counter alone.
    const auto showSilently = [details, md = messageDetails] {
      if (details) md = details;
    };
    const ShinglesTheme &t = ShinglesTheme::current();
    // The negative padding lets the highlight reach 10 points past the content without moving it.
    // The highlight is there all the time and only its opacity changes, so it can fade over 0.18
    // s.
    return content
        .background(ui::View(ui::RoundedRectangle(16).fill(t.accent.opacity(0.15)))
                        .padding(-10)
                        .opacity(isSpeaking ? 1 : 0))
        .animation(ui::Animation::easeInOut(0.18), isSpeaking)
        .frame(ui::FrameLimits{.maxWidth = ui::infinity,
                               .alignment = theirs ? ui::Alignment::leading() : ui::Alignment::trailing()})
        .padding(theirs ? ui::Edge::trailing : ui::Edge::leading, kSideInset)
        .contentShape(ui::Rectangle())
        .onLongPressGesture(showDetails, 0.4, 10)
        .onTapGesture(read)
        .accessibilityAction(QStringLiteral("Message details"), showSilently)
        .accessibilityAction(isSpeaking ? QStringLiteral("Stop reading") : QStringLiteral("Read aloud"), read);
  }

  static ui::View speakerLabel(const QString &name, bool theirs) {
    return ui::View(ui::Text(name))
        .font(ui::Font::footnote().weight(ui::Font::Weight::semibold))
        .foregroundStyle(ShinglesTheme::current().textTertiary)
        .padding(theirs ? ui::Edge::leading : ui::Edge::trailing, 2);
  }

  ui::View syncStatusLabel() const {
    const ShinglesTheme &t = ShinglesTheme::current();
    const auto label = [](const QString &text, const QString &symbol, ui::Color color, const QString &spoken) {
      return ui::View(ui::Label(text, symbol))
          .font(ui::Font::caption2().weight(ui::Font::Weight::medium))
          .foregroundStyle(color)
          .accessibilityLabel(spoken)
          .accessibilityIdentifier(QStringLiteral("shingle-sync-status"));
    };
    // Tested before the pending flag so that the failure wins when both are set; the order of
    // these two tests decides which label appears.
    if (item.isUploadStuck)
      return label(QStringLiteral("Pending \u00b7 upload failed, retrying"), QStringLiteral("exclamationmark.icloud"),
                   t.danger, QStringLiteral("Pending. Upload to GitHub failed; it will keep retrying."));
    if (item.isPendingUpload)
      return label(QStringLiteral("Pending \u00b7 waiting to sync"), QStringLiteral("icloud.and.arrow.up"), t.warning,
                   QStringLiteral("Pending. Saved on this device and still uploading to GitHub."));
    return ui::EmptyView();
  }

  ui::View imageThumb(const QString &path) const {
    const QUrl url(path, QUrl::StrictMode);
    const QString lower = path.toLower();
    if ((lower.startsWith(u"http://") || lower.startsWith(u"https://")) && url.isValid()) {
      return ui::View(ui::Button([v = viewerImage, url] { v = ViewerImageRef{.url = url}; },
                                 ui::RemoteImage{{}, url, &remoteImagePhase}))
          .buttonStyle(ui::PlainButtonStyle());
    }
    // Without a usable file the button remains, showing the placeholder, and pressing it opens
    // nothing.
    const std::optional<QString> file = imageFilePath(path, documentsDir);
    return ui::View(ui::Button(
                        [v = viewerImage, file] {
                          if (file) v = ViewerImageRef{.url = QUrl::fromLocalFile(*file)};
                        },
                        LocalImageThumb{{}, file}))
        .buttonStyle(ui::PlainButtonStyle());
  }

  // Aligned and inset like messageFrame(), but without its gestures: a tap on a picture belongs to
  // the viewer and does not start reading aloud.
  ui::View chatBubbleRow(bool theirs, const QString &path) const {
    return imageThumb(path)
        .frame(ui::FrameLimits{.maxWidth = ui::infinity,
                               .alignment = theirs ? ui::Alignment::leading() : ui::Alignment::trailing()})
        .padding(theirs ? ui::Edge::trailing : ui::Edge::leading, kSideInset);
  }

  ui::View imageRows(const QStringList &paths, bool theirs, bool keyedByMedia) const {
    // The same path can occur twice in a list, and rows side by side need different ids, so the
    // keys come from distinctKeys() and not from the bare paths.
    const QStringList keys = distinctKeys(paths);
    ui::Views rows;
    for (int i = 0; i < paths.size(); ++i) {
      ui::View row = chatBubbleRow(theirs, paths[i]);
      // Two ids with two jobs: the inner one changes with mediaReady, so the row is made anew and
      // looks for its file again, while the outer key keeps the row's place in the list. The group
      // keeps them apart.
      if (keyedByMedia) row = ui::View(ui::Group({row})).id(mediaReady);
      rows.push_back(row.id(keys[i]));
    }
    return ui::Group(std::move(rows));
  }

  // Each player gets the local path, the matching remote path and the downloader, so it has what
  // it needs to fetch a recording that is not on the device.
  ui::View attachmentItems(const QStringList &audioPaths) const {
    const QStringList keys = distinctKeys(audioPaths);
    ui::Views items;
    for (int i = 0; i < audioPaths.size(); ++i) {
      const QString &p = audioPaths[i];
      items.push_back(ui::View(InlineAudioPlayer{{}, p, ShinglesTheme::current().accent,
                                                 remoteMediaPath(item, p), downloadMedia})
                          .id(keys[i]));
    }
    return ui::Group(std::move(items));
  }

  ui::View reportMessage() const {
    const ShinglesTheme &t = ShinglesTheme::current();
    // An absent or empty email falls back to "You", and that name then suppresses the label above
    // the message.
    const QString name = item.email && !item.email->isEmpty() ? *item.email : QStringLiteral("You");
    ui::Views body;
    if (item.audioFilename) {
      // The id follows mediaReady, so the player is rebuilt once the preload has finished and can
      // pick up the fetched file.
      body.push_back(ui::View(InlineAudioPlayer{{}, *item.audioFilename, t.accent, item.audioUrl, downloadMedia})
                         .id(mediaReady));
    }
    body.push_back(bodyText(item.title, ui::Font::TextStyle::callout, t.chatMineInk, false));
    // The sync label belongs to the tester's newest message. It sits here while there is no test
    // result; once there is one, testResultMessage() shows it on the row whose id is
    // latestTestRowId.
    if (!results->latestTestRowId) body.push_back(syncStatusLabel());
    const ui::View content = ui::VStack(
        ui::HorizontalAlignment::trailing(), 3.0,
        {ui::when(name != u"You", [&] { return speakerLabel(name, false); }),
         ui::VStack(ui::HorizontalAlignment::leading(), 8.0, std::move(body))});
    // The prefix keeps this id apart from the row ids that the other messages use for reading
    // aloud.
    return messageFrame(content, false, ReadAloud{QStringLiteral("report-") + item.stableId, item.title},
                        reportDetails(item))
        .accessibilityIdentifier(QStringLiteral("shingle-report"));
  }

  ui::View agentActionMessage(const AgentAction &a, const QString &rowId) const {
    const ShinglesTheme &t = ShinglesTheme::current();
    QStringList audio, pictures;
    // Splits one list in two and keeps the order within each: picture, audio, picture gives two
    // pictures and one recording. Recordings go inside the message, pictures into rows beneath it.
    for (const QString &p : a.imageUrls) (isAudioPath(p) ? audio : pictures) << p;
    const QString text = agentActionBodyText(a);
    ui::Views body;
    if (!text.isEmpty()) {
      ChatBodyText b = bodyText(text, ui::Font::TextStyle::title3, t.chatAgentInk, true);
      // A sideways swipe of the pages leaves the composer.
      b.onSwipeBegan = [f = composerFocused] {
        // Written only when the composer has the focus, so a swipe without it causes no needless
        // state change.
        if (*f) f = false;
      };
      body.push_back(b);
    }
    body.push_back(attachmentItems(audio));
    const ui::View message = messageFrame(
        ui::VStack(ui::HorizontalAlignment::leading(), 3.0,
                   {ui::VStack(ui::HorizontalAlignment::leading(), 10.0, std::move(body))}),
        true, ReadAloud{rowId, text}, agentActionDetails(a, rowId));
    // The pictures stay outside messageFrame(), so its tap and long press do not cover them.
    return ui::VStack(ui::HorizontalAlignment::leading(), 8.0, {message, imageRows(pictures, true, false)});
  }

  ui::View testResultMessage(const TestResult &r, const QString &rowId) const {
    const ShinglesTheme &t = ShinglesTheme::current();
    QStringList audio, pictures;
    for (const QString &p : r.imageUrls) (isAudioPath(p) ? audio : pictures) << p;
    const bool hasNotes = r.notes && !r.notes->isEmpty();
    const bool shown = hasNotes || r.imageUrls.isEmpty() || !audio.isEmpty();
    const bool passed = r.result == TestVerdict::passed;
    ui::Views parts;
    if (shown) {
      ui::Views body;
      if (hasNotes) {
        body.push_back(bodyText(*r.notes, ui::Font::TextStyle::callout, t.chatMineInk, false));
      } else if (r.imageUrls.isEmpty()) {
        // Reached when there are neither notes nor attachments: the sentence that would be read
        // aloud is shown in italics. A recording without notes takes neither branch, and its
        // bubble holds just the player.
        body.push_back(ui::View(ui::Text(spokenText(r)))
                           .font(serif(ui::Font::TextStyle::callout).italic())
                           .foregroundStyle(t.chatMineInk));
      }
      body.push_back(attachmentItems(audio));
      // Counterpart of the test in reportMessage(): of the test results, only the latest carries
      // the sync label.
      if (results->latestTestRowId == rowId) body.push_back(syncStatusLabel());
      const ui::View content = ui::VStack(
          ui::HorizontalAlignment::trailing(), 3.0,
          {ui::when(passed, [] { return speakerLabel(QStringLiteral("Shipped"), false); }),
           ui::VStack(ui::HorizontalAlignment::leading(), 10.0, std::move(body))});
      parts.push_back(messageFrame(content, false, ReadAloud{rowId, spokenText(r)}, testResultDetails(r, item, rowId)));
    }
    parts.push_back(imageRows(pictures, false, false));
    return ui::VStack(ui::HorizontalAlignment::trailing(), 8.0, std::move(parts));
  }

  // Notices have nothing to read aloud and no details, so both are passed as empty. Combining the
  // children makes a screen reader speak the one given sentence instead of the separate parts.
  ui::View noticeFrame(ui::View content, const QString &spoken) const {
    return messageFrame(ui::VStack(ui::HorizontalAlignment::leading(), 3.0, {content}), true, std::nullopt, std::nullopt)
        .accessibilityElement(ui::AccessibilityChildren::combine)
        .accessibilityLabel(spoken);
  }

  ui::View statusNotice() const {
    const ShinglesTheme &t = ShinglesTheme::current();
    const auto headline = [&t](const QString &text) {
      return ui::View(ui::Text(text)).font(serif(ui::Font::TextStyle::title3)).foregroundStyle(t.chatAgentInk);
    };
    const auto caption = [&t](const QString &text) {
      return ui::View(ui::Text(text)).font(ui::Font::caption2()).foregroundStyle(t.textSecondary);
    };
    const bool ahead = item.fixIsAheadOfBuild();
    // Work in progress comes before the promoted notice, so an item that is both shows the former.
    // A fix that is already ahead of the build hides the working notice, and the promoted test
    // below then decides.
    if (item.workingOn && !item.workingOn->isEmpty() && !ahead) {
      return noticeFrame(
                 ui::HStack(ui::VerticalAlignment::center(), 8.0,
                            {ui::View(ui::ProgressView()).controlSize(ui::ControlSize::small),
                             ui::VStack(ui::HorizontalAlignment::leading(), 2.0,
                                        {headline(QStringLiteral("Working on this\u2026")), caption(*item.workingOn)})}),
                 QStringLiteral("An agent is working on this item (") + *item.workingOn + u')')
          .accessibilityIdentifier(QStringLiteral("shingle-working-notice"));
    }
    if (item.showsPromotedNotice()) {
      return noticeFrame(ui::VStack(ui::HorizontalAlignment::leading(), 2.0,
                                    {headline(QStringLiteral("Waiting for a free worker")),
                                     caption(QStringLiteral("You promoted this \u2014 it's first in line."))}),
                         QStringLiteral("You promoted this item; it is first in line and waiting for a free worker."))
          .accessibilityIdentifier(QStringLiteral("shingle-promoted-notice"));
    }
    return ui::EmptyView();
  }

  ui::View resultRow(int i) const {
    // entries and rowIds run in parallel: index i must be valid in both. messages() takes its
    // indices from the size of entries, so rowIds has to hold one id for each entry.
    const ResultEntry &e = results->entries[size_t(i)];
    const QString &rowId = results->rowIds[i];
    if (const AgentAction *a = e.agentAction()) return agentActionMessage(*a, rowId);
    if (const TestResult *r = e.testResult()) return testResultMessage(*r, rowId);
    return ui::EmptyView();
  }

  // Rows are made only as they scroll into view, so a long history stays quick.
  static ui::View messages(const std::shared_ptr<const Thread> &self) {
    // The list iterates over indices, not entries: three entries give 0, 1, 2. The ids come from
    // rowIds, so a row is identified by its result and not by its position.
    std::vector<int> rows(self->results->entries.size());
    std::iota(rows.begin(), rows.end(), 0);
    const std::shared_ptr<const ThreadResults> results = self->results;
    // Rows are built later, during scrolling, when body() has long returned. The closures
    // therefore share ownership of the results and of the Thread they read.
    ui::ForEach each(rows, [results](int i) { return results->rowIds[i]; },
                     [self](int i) { return self->resultRow(i); });
    each.identifiedBy(results);
    // The fixed order of the thread: the report, its pictures, the history, then the notice if
    // there is one. Only the report's pictures are keyed by mediaReady.
    ui::Views stack{self->reportMessage(), self->imageRows(self->item.reportImageUrls, false, true), each};
    // A lazy stack spaces even an empty row: the notice goes in only when there is one.
    const bool working = self->item.workingOn && !self->item.workingOn->isEmpty() && !self->item.fixIsAheadOfBuild();
    // These conditions must match the ones in statusNotice(). If they differ, either an empty row
    // adds a 36-point gap or a notice that is due never gets in.
    if (working || self->item.showsPromotedNotice()) stack.push_back(self->statusNotice());
    return ui::LazyVStack(ui::HorizontalAlignment::leading(), 36.0, std::move(stack));
  }
};

// Fades from the background colour to clear over 100 points, the same as the thread's top padding,
// so at the very top the first message starts just below it. Hit testing is off so that taps reach
// the rows underneath.
ui::View topFade() {
  const ui::Color top = ShinglesTheme::current().backgroundTop;
  const ui::Gradient g(std::vector<ui::Gradient::Stop>{
      {top, 0}, {top.opacity(0.85), 0.3}, {top.opacity(0.5), 0.6}, {top.opacity(0.15), 0.82}, {top.opacity(0), 1}});
  return ui::View(ui::Rectangle().fill(ui::LinearGradient(g, ui::UnitPoint::top(), ui::UnitPoint::bottom())))
      .frame(std::nullopt, 100.0)
      .frame(ui::FrameLimits{.maxWidth = ui::infinity})
      .allowsHitTesting(false)
      .accessibilityHidden(true);
}

// The button, its cancel shortcut and the exit command all call the same dismiss action, so
// closing has one path whichever way it is asked for.
ui::View barChrome(ui::View content, const ui::DismissAction &dismiss) {
  const ShinglesTheme &t = ShinglesTheme::current();
  const ui::View label =
      ui::View(ui::HStack(ui::VerticalAlignment::center(), 6.0,
                          {ui::View(ui::Image::system(QStringLiteral("xmark.circle.fill"))).font(ui::Font::system(17)),
                           ui::View(ui::Text(QStringLiteral("Close"))).font(ui::Font::headline())}))
          .padding(ui::Edges::horizontal(), 12)
          .frame(std::nullopt, 34.0)
          .contentShape(ui::Rectangle());
  const ui::View close = ui::View(ui::Button([dismiss] { dismiss(); }, label))
                             .buttonStyle(ui::PlainButtonStyle())
                             .keyboardShortcut(ui::KeyboardShortcut::cancelAction())
                             .help(QStringLiteral("Close this shingle (Esc)"))
                             .tint(t.icon)
                             .foregroundStyle(t.icon)
                             .accessibilityIdentifier(QStringLiteral("shingle-detail-close"));
  const ui::View bar = ui::View(ui::HStack(ui::VerticalAlignment::center(), 0.0, {close, ui::Spacer(0)}))
                           .padding(ui::EdgeInsets(10, 10, 2, 10));
  return ui::onExitCommand(ui::VStack(ui::HorizontalAlignment::center(), 0.0, {bar, content}), [dismiss] { dismiss(); });
}

// Stands in the composer's place while feedback is disabled; its text depends on how many commits
// the item is ahead of the build.
ui::View feedbackGateNote(const ShingleItem &item) {
  const ShinglesTheme &t = ShinglesTheme::current();
  return shinglesBarBackground(
      ui::View(ui::HStack(ui::VerticalAlignment::center(), 10.0,
                          {ui::View(ui::Image::system(QStringLiteral("arrow.up.circle"))).foregroundStyle(t.warning),
                           ui::View(ui::Text(feedbackGateMessage(item.commitsAheadOfBuild())))
                               .font(ui::Font::footnote())
                               .foregroundStyle(t.textSecondary),
                           ui::Spacer(0)}))
          .padding(ui::EdgeInsets(12, 14, 12, 14))
          .frame(ui::FrameLimits{.maxWidth = ui::infinity})
          .accessibilityIdentifier(QStringLiteral("shingle-update-note")),
      ui::Alignment::top());
}

// Aligns the strip at the end of the thread with the bottom edge of the viewport. Animation suits
// a scroll the user asked for; corrections after a layout change jump at once.
void scrollToBottom(const ui::ScrollViewProxy &proxy, bool animated) {
  if (animated)
    ui::withAnimation(ui::Animation::easeOut(0.25), [&] { proxy.scrollTo(ui::AnyHashable(kBottom), ui::UnitPoint::bottom()); });
  else
    proxy.scrollTo(ui::AnyHashable(kBottom), ui::UnitPoint::bottom());
}

}  // namespace

// std::function objects cannot be compared with each other, so only their presence counts:
// replacing one set callback with another leaves the views equal. The item comes last, so it is
// compared only when the cheap tests agree.
bool ShingleDetailView::operator==(const ShingleDetailView &other) const {
  return feedbackDisabled == other.feedbackDisabled && bool(onPushVerdict) == bool(other.onPushVerdict) &&
         bool(downloadMedia) == bool(other.downloadMedia) && item == other.item;
}

QCoro::Task<platform::Result<void>> ShingleDetailView::storeReply(PushVerdict push, std::function<void()> dismiss,
                                                                  QString text, QStringList attachments) {
  // Without a callback the reply counts as stored but the sheet stays open, because dismiss() is
  // not reached.
  if (!push) co_return platform::Result<void>::success();
  // The false is the verdict: a reply from the composer reports the fix as not working, as the
  // composer's note tells the user.
  platform::Result<void> stored = co_await push(false, std::move(text), std::move(attachments));
  // Closing waits for a successful store. On failure the sheet stays and the result goes back to
  // ThreadReplyDraft::send(), which shows the reason. After dismiss() that coroutine can still
  // finish, since it holds the draft itself.
  if (stored) dismiss();
  co_return stored;
}

ui::View ShingleDetailView::body(ui::Context &ctx) const {
  auto &probe = ScrollPerfProbe::shared();
  if (probe.isRecording) probe.noteChatThreadBuild();

  const auto mediaReady = ctx.state(false);
  const auto viewerImage = ctx.state(std::optional<ViewerImageRef>());
  const auto results = ctx.state(std::make_shared<const ThreadResults>());
  const auto didSeed = ctx.state(false);
  const auto composerFocused = ctx.state(false);
  const auto scrollTrigger = ctx.state(0);
  const auto composerHeight = ctx.state(0.0);
  const auto messageDetails = ctx.state(std::optional<SGMessageDetails>());
  const auto hapticTrigger = ctx.state(0);
  // Scrolls that wait for the pass the change causes: the rows laid out first.
  const auto deferredScroll = ctx.state(0);
  const auto deferredAnimatedScroll = ctx.state(0);
  ShinglesSpeaker &speaker = ShinglesSpeaker::shared();
  const std::optional<QString> speakingID = speaker.speakingID.get();
  const ui::DismissAction dismiss = ctx.environment<ui::DismissKey>();

  // The initialisers are positional, so their order must follow the fields of Thread. The shared
  // pointer lets rows that are built later keep this snapshot alive.
  const auto thread = std::make_shared<const Thread>(Thread{item, *results, speakingID, *mediaReady, downloadMedia,
                                                            platform::Paths::documentsDir(), viewerImage, messageDetails,
                                                            hapticTrigger, composerFocused});

  ui::View composer = ui::EmptyView();
  // Three outcomes: without a verdict callback there is nothing at the foot, with feedback
  // disabled there is the note, and otherwise the composer.
  if (onPushVerdict && feedbackDisabled) {
    composer = feedbackGateNote(item);
  } else if (onPushVerdict) {
    SGChatComposer c;
    c.autoArm = true;
    c.sendDisabled = false;
    c.note = QStringLiteral("A reply marks the fix as not working and sends it back to the agent.");
    c.focused = composerFocused.binding();
    // Captures the callback and the dismiss action by value, so a reply still being stored does
    // not depend on this view value.
    c.onSend = [push = onPushVerdict, dismiss](QString text, QStringList names) {
      return storeReply(push, [dismiss] { dismiss(); }, std::move(text), std::move(names));
    };
    // The composer calls this after leaving the recorder for the text field. It only raises a
    // counter; the handlers further down do the scrolling.
    c.onScrollToBottom = [scrollTrigger] { scrollTrigger = *scrollTrigger + 1; };
    composer = c;
  }
  // Measured from the background, so reading the height does not affect the layout. onAppear
  // supplies the first height and onChange the later ones, for instance when the text field gains
  // a line or the recorder panel replaces it.
  composer = ui::View(ui::Group({composer})).background(ui::GeometryReader([composerHeight](const ui::GeometryProxy &g) {
    const double h = g.size().height();
    return ui::View(ui::Color::clear()).onAppear([composerHeight, h] { composerHeight = h; }).onChange(h, [composerHeight](const double &, const double &now) {
      composerHeight = now;
    });
  }));

  const ShingleItem shown = item;
  const ui::View reader = ui::ScrollViewReader([=, content = Thread::messages(thread)](const ui::ScrollViewProxy &proxy) {
    // The 36-point clear strip is both the space after the last row and the scroll target. The top
    // padding of 100 matches the height of the fade laid over the list.
    const ui::View stacks =
        ui::View(ui::VStack(ui::HorizontalAlignment::leading(), 0.0,
                            {content, ui::View(ui::Color::clear()).frame(std::nullopt, 36.0).id(kBottom)}))
            .padding(ui::EdgeInsets(100, 36, 0, 36));
    ui::View scroll = ui::View(ui::ScrollView(ui::verticalAxis, true, stacks))
                          .defaultScrollAnchor(ui::UnitPoint::bottom())
                          .overlay(topFade(), ui::Alignment::top())
                          .onChange(*composerFocused,
                                    [proxy](const bool &, const bool &now) {
                                      // Only gaining the focus scrolls; losing it leaves the
                                      // reader where they are.
                                      if (now) scrollToBottom(proxy, true);
                                    })
                          .onChange(*scrollTrigger,
                                    [deferredAnimatedScroll](const int &, const int &) {
                                      // Passes the request on instead of scrolling here. Going
                                      // back to typing takes scrollTrigger from 0 to 1, this
                                      // handler takes deferredAnimatedScroll from 0 to 1, and the
                                      // next handler scrolls in the pass after that, once the new
                                      // layout is in place.
                                      deferredAnimatedScroll = *deferredAnimatedScroll + 1;
                                    })
                          .onChange(*deferredAnimatedScroll, [proxy](const int &, const int &) { scrollToBottom(proxy, true); })
                          .onChange(*deferredScroll, [proxy](const int &, const int &) { scrollToBottom(proxy, false); })
                          .onChange(*mediaReady, [proxy](const bool &, const bool &) { scrollToBottom(proxy, false); });
    // The thread ends above the composer bar.
    ui::View framed = ui::View(ui::VStack(ui::HorizontalAlignment::center(), 0.0, {barChrome(scroll, dismiss), composer}))
                          .onChange(*composerHeight,
                                    [deferredScroll](const double &, const double &) { deferredScroll = *deferredScroll + 1; })
                          .sheet(viewerImage.binding(),
                                 [](const ViewerImageRef &ref) { return ui::View(ImageViewerView{{}, ref.url}); })
                          .sheet(messageDetails.binding(),
                                 [](const SGMessageDetails &d) { return ui::View(MessageDetailsSheet{{}, d}); });
    // A counter and not a flag, so a second long press is again a change of value and gives
    // feedback again.
    framed = ui::sensoryFeedback(framed, ui::SensoryFeedback::impact, ui::AnyHashable(*hapticTrigger));
    return framed
        .onAppear([results, didSeed, shown, deferredScroll] {
          // The view can appear more than once, but the results are seeded only the first time.
          // Until then the thread holds the empty results made in body() and shows just the report
          // and any notice.
          if (!*didSeed) {
            results = std::make_shared<const ThreadResults>(ThreadResults::seeded(shown.results));
            didSeed = true;
          }
          // Outside the test on purpose of order: each appearance asks for a jump to the end, and
          // the counter delays it until the seeded rows have been laid out.
          deferredScroll = *deferredScroll + 1;
        })
        .task(&preloadMedia, downloadMedia, shown, mediaReady);
  });
  // The speaker is shared and not owned by this view, so without the stop a message would go on
  // being read after the sheet has closed.
  return ui::View(shinglesThemed(shinglesSheetBackground(ui::NavigationStack(reader)))).onDisappear([] {
    ShinglesSpeaker::shared().stop();
  });
}

}  // namespace shingles
