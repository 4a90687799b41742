/*
 * Draws the feedback conversation as bubbles over a composer, and runs its side effects through
 * state cells that belong to the page. The body reads FeedbackService and the cells, then hands
 * the cells to coroutines that write their results back into them. Scrolling takes one path: a
 * ScrollRequest sets the animation flag and bumps a tick, and the task keyed by that tick jumps
 * after a short wait. The finished load, a changed message count and focus in the composer each
 * make such a request. Sending runs detached and reports through the draft, sending and error
 * cells.
 */
#include "FeedbackChatPage.h"

#include "Backend/BackendSettings.h"

#include "Kit/ColorHex.h"
#include "Kit/VTHapticButtonStyle.h"
#include "Kit/VTPalette.h"
#include "Social/FeedbackService.h"

#include "platform/core/Async.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/ForEach.h"
#include "platform/ui/Image.h"
#include "platform/ui/Lazy.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Task.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextField.h"

namespace vantry {

namespace feedback_page_detail {

// Identity of the clear row that closes the list. scrollLater finds the end of the chat by this
// value, so the row and the scroll calls must share it.
const QString kBottom = QStringLiteral("feedback-bottom");

ui::Color secondaryInk() { return colorFromHex(u"3C3C43").opacity(0.6); }

ui::View messageRow(const FeedbackMessage &m, platform::Date now) {
  // There are only two sides: whatever is not from the developer counts as the user's own.
  const bool mine = !m.fromDeveloper;
  const ui::Color accent = ui::Color::accentColor();
  const std::optional<QString> label = m.timeLabel(now);
  const ui::View bubble = ui::Text(m.body)
                              .font(ui::Font::system(16))
                              .foregroundStyle(mine ? accent : palette::ink())
                              .multilineTextAlignment(ui::TextAlignment::leading)
                              .textSelection(true)
                              .padding(ui::EdgeInsets(10, 14, 10, 14))
                              .background(mine ? accent.opacity(0.14) : palette::card(),
                                          ui::AnyShape(ui::RoundedRectangle(18)));
  // The builder dereferences the label, so its condition has to stay the has_value() check.
  const ui::View time = ui::when(label.has_value(), [&label] {
    return ui::View(ui::Text(*label)
                        .font(ui::Font::caption2())
                        .foregroundStyle(ui::ShapeStyle::tertiary())
                        .padding(ui::Edges::horizontal(), 4));
  });
  const ui::HorizontalAlignment side = mine ? ui::HorizontalAlignment::trailing() : ui::HorizontalAlignment::leading();
  // The frame takes the full row width and its alignment pushes the bubble to its side. The
  // stack's own alignment only lines the time up with the bubble's edge.
  return ui::VStack(side, 4.0, {bubble, time})
      .frame(ui::FrameLimits{.maxWidth = ui::infinity, .alignment = mine ? ui::Alignment::trailing()
                                                                         : ui::Alignment::leading()})
      .accessibilityIdentifier(mine ? QStringLiteral("feedback-bubble-mine")
                                    : QStringLiteral("feedback-bubble-developer"));
}

// Until the first load is done, an empty list does not yet mean an empty conversation, so the
// invitation to write waits for hasLoaded.
ui::View emptyState(bool hasLoaded, bool onThisComputer) {
  ui::Views lines;
  if (!hasLoaded) {
    lines.push_back(ui::Text(QStringLiteral("Loading your messages…"))
                        .font(ui::Font::subheadline())
                        .foregroundStyle(ui::ShapeStyle::secondary()));
  } else {
    lines.push_back(ui::Text(QStringLiteral("Tell me what you think"))
                        .font(ui::Font::system(24, ui::Font::Weight::regular, ui::Font::Design::serif))
                        .foregroundStyle(palette::ink()));
    // The local backend has no developer reading it.
    lines.push_back(ui::Text(onThisComputer
                                 ? QStringLiteral("Bugs, ideas, things that annoy you. This backend runs on this computer, "
                                                  "so what you write stays here: nobody else reads it.")
                                 : QStringLiteral("This goes straight to the developer — bugs, ideas, things that annoy "
                                                  "you. I read every message and reply right here."))
                        .font(ui::Font::subheadline())
                        .foregroundStyle(ui::ShapeStyle::secondary()));
  }
  return ui::VStack(ui::HorizontalAlignment::leading(), 8.0, std::move(lines))
      .frame(ui::FrameLimits{.maxWidth = ui::infinity, .alignment = ui::Alignment::leading()})
      .padding(ui::Edges::vertical(), 24)
      .accessibilityIdentifier(QStringLiteral("feedback-empty"));
}

// A jump to the end, 0.05 s after it was asked for (the rows are laid out by then).
QCoro::Task<> scrollLater(platform::CancellationToken token, int tick, bool animated, ui::ScrollViewProxy proxy) {
  // The tick starts at 0 and only a ScrollRequest raises it, so 0 means that no jump has been
  // asked for yet.
  if (tick == 0) co_return;
  // The wait ends early when the token is cancelled. A newer tick replaces this task, so several
  // quick requests end in one jump, made by the last of them.
  const bool waited = co_await ui::sleepFor(0.05, token);
  if (!waited) co_return;
  if (animated)
    ui::withAnimation(ui::Animation::easeOut(0.2),
                      [&proxy] { proxy.scrollTo(ui::AnyHashable(kBottom), ui::UnitPoint::bottom()); });
  else
    proxy.scrollTo(ui::AnyHashable(kBottom), ui::UnitPoint::bottom());
}

// Handles to two of the page's cells, bundled so that callbacks and tasks can ask for a jump
// without holding the scroll proxy. The call operator is const because it writes to the cells, not
// to the handles.
struct ScrollRequest {
  ui::State<int> tick;
  ui::State<bool> animated;
  void operator()(bool withAnimation) const {
    // The flag goes in before the tick, so the pass that sees the new tick also sees the flag that
    // belongs to it. A counter is used because each request must give a new task key: 3 becomes 4,
    // while a bool already true would not change.
    animated = withAnimation;
    tick.mutate([](int &t) { ++t; });
  }
};

// The order matters: the replies are loaded, the list jumps to its end, and only then are they
// marked seen. If the page goes away during the load, the check after it stops the rest, so
// replies nobody had on screen are not marked.
QCoro::Task<> appeared(platform::CancellationToken token, ScrollRequest scroll) {
  FeedbackService &feedback = FeedbackService::shared();
  co_await feedback.load();
  if (token.isCancelled()) co_return;
  scroll(false);
  co_await feedback.markSeen();
}

// The first focus request may come before the field is in the window: ask once more.
QCoro::Task<> refocusLater(platform::CancellationToken token, bool asked, ui::State<bool> everFocused,
                           ui::State<bool> focused) {
  // Before onAppear has set didAutoFocus there is no first request to repeat.
  if (!asked) co_return;
  const bool waited = co_await ui::sleepFor(0.4, token);
  // Read after the wait, not before it: if the field had focus at some point in those 0.4 s and
  // the user left it again, focus is not forced back.
  if (waited && !*everFocused) focused = true;
}

QCoro::Task<> sendDraft(ui::State<QString> draft, ui::State<bool> isSending, ui::State<std::optional<QString>> error) {
  // A copy from before the await. The field stays editable during the send, and draftAfterSend
  // needs the text exactly as it went out. It is sent as typed; the trimming in body only decides
  // whether the button is enabled.
  const QString text = *draft;
  isSending = true;
  // Clears the message of an earlier failure, so it does not stand there while the new attempt
  // runs.
  error = std::nullopt;
  const platform::Result<std::optional<FeedbackMessage>> sent = co_await FeedbackService::shared().send(text);
  // Only a successful send touches the draft. After a failure the whole text is still in the field
  // and can be sent again.
  if (sent.ok())
    draft = FeedbackChatPage::draftAfterSend(text, *draft);
  else
    error = QStringLiteral("Couldn't send: ") + sent.error().localizedDescription();
  // Reached on both outcomes, so the button comes back after a failure too.
  isSending = false;
}

}  // namespace feedback_page_detail

// With "Hi" sent, a field that now reads "Hi there" keeps " there", an unchanged field becomes
// empty, and "Hello" stays whole because it does not start with "Hi".
QString FeedbackChatPage::draftAfterSend(const QString &sent, const QString &now) {
  // Typed on after the send started: keep what came after the sent text.
  if (now.startsWith(sent)) return now.mid(sent.size());
  return now;  // rewritten meanwhile: the sent text is no longer there to remove
}

ui::View FeedbackChatPage::body(ui::Context &ctx) const {
  namespace d = feedback_page_detail;
  // Observed, not just fetched, so a change in the service's published values rebuilds the page.
  FeedbackService &feedback = ctx.observe(FeedbackService::shared());
  const ui::State<QString> draft = ctx.state(QString());
  const ui::State<bool> isSending = ctx.state(false);
  const ui::State<std::optional<QString>> errorText = ctx.state(std::optional<QString>());
  const ui::State<bool> composerFocused = ctx.state(false);
  const ui::State<bool> didAutoFocus = ctx.state(false);
  // Kept apart from composerFocused, which falls back to false when focus is lost. This one is
  // never reset, so refocusLater can tell "never had focus" from "had it and gave it up".
  const ui::State<bool> composerEverFocused = ctx.state(false);
  const ui::State<int> scrollTick = ctx.state(0);
  const ui::State<bool> scrollAnimated = ctx.state(false);
  const d::ScrollRequest scroll{scrollTick, scrollAnimated};

  const std::vector<FeedbackMessage> &messages = feedback.messages.get();
  // False during a send, which keeps a second tap from sending the same draft twice. A draft of
  // nothing but whitespace counts as empty.
  const bool canSend = !*isSending && !draft->trimmed().isEmpty();
  // One moment for the whole pass, so all time labels are worked out against the same clock
  // reading.
  const platform::Date now = platform::Date::now();
  const ui::Color accent = ui::Color::accentColor();

  ui::Views rows;
  if (messages.empty())
    rows.push_back(d::emptyState(feedback.hasLoaded.get(), BackendSettings::current().isOnThisComputer()));
  else
    rows.push_back(ui::ForEach(
        messages, [](const FeedbackMessage &m) { return m.id; },
        [now](const FeedbackMessage &m) { return d::messageRow(m, now); }));
  // Added after either branch, so the jump has a target even when there are no messages.
  rows.push_back(ui::Color::clear().frame(std::nullopt, 1).id(ui::AnyHashable(d::kBottom)));

  const ui::View sendLabel =
      ui::ZStack({ui::Circle().fill(canSend ? ui::ShapeStyle(accent.opacity(0.18)) : ui::ShapeStyle(palette::card())),
                  ui::either(*isSending, ui::View(ui::ProgressView().controlSize(ui::ControlSize::small)),
                             ui::View(ui::Image::system(QStringLiteral("arrow.up"))
                                          .font(ui::Font::system(17, ui::Font::Weight::semibold))))})
          .frame(40, 40)
          .foregroundStyle(canSend ? ui::ShapeStyle(accent) : ui::ShapeStyle(d::secondaryInk()));
  // The send is detached, not tied to the page's tasks, so the closure and the coroutine hold the
  // cells by value. Disabling the button is what stops a second send.
  const ui::View sendButton =
      ui::Button([draft, isSending, errorText] { platform::detach(d::sendDraft(draft, isSending, errorText)); },
                 sendLabel)
          .buttonStyle(VTHapticButtonStyle::plainTap())
          .disabled(!canSend)
          .keyboardShortcut(ui::KeyboardShortcut{Qt::Key_Return, {}, ui::Keys::command})
          .accessibilityIdentifier(QStringLiteral("btn-feedback-send"));
  // Left enabled during a send on purpose of draftAfterSend, which sorts out what was typed in the
  // meantime.
  const ui::View field = ui::TextField(QStringLiteral("Write a message"), draft.binding(), ui::Axis::vertical)
                             .lineLimit(1, 5)
                             .textFieldStyle(ui::TextFieldStyle::plain)
                             .focused(composerFocused.binding())
                             .padding(ui::EdgeInsets(10, 14, 10, 14))
                             .background(palette::card(), ui::AnyShape(ui::Capsule()))
                             .accessibilityIdentifier(QStringLiteral("field-feedback-message"));
  const std::optional<QString> error = *errorText;
  const ui::View composer =
      ui::VStack(ui::HorizontalAlignment::center(), 6.0,
                 {ui::when(error.has_value(),
                           [&error] {
                             return ui::View(ui::Text(*error)
                                                 .font(ui::Font::footnote())
                                                 .foregroundStyle(ui::Color::red())
                                                 .frame(ui::FrameLimits{.maxWidth = ui::infinity,
                                                                        .alignment = ui::Alignment::leading()}));
                           }),
                  ui::HStack(ui::VerticalAlignment::bottom(), 10.0, {field, sendButton})})
          .padding(ui::EdgeInsets(10, 16, 10, 16))
          .background(palette::parchment().ignoresSafeArea(ui::Edges::of(ui::Edge::bottom)));

  // Plain values for the closure below, so each task's key and its arguments come from the same
  // pass.
  const size_t count = messages.size();
  const int tick = *scrollTick;
  const bool animated = *scrollAnimated;
  const bool asked = *didAutoFocus;
  // The task without a key runs on each appearance. The other two start again when their key
  // changes: a new tick starts scrollLater, and didAutoFocus turning true starts refocusLater.
  return ui::ScrollViewReader([=](const ui::ScrollViewProxy &proxy) {
           return ui::View(
               ui::ScrollView(ui::Axes::only(ui::Axis::vertical), true,
                              ui::LazyVStack(ui::HorizontalAlignment::leading(), 12.0, rows)
                                  .padding(ui::EdgeInsets(12, 16, 0, 16)))
                   .background(palette::parchment().ignoresSafeArea())
                   .onChange(composerFocused.get(),
                             [composerEverFocused, scroll](const bool &, const bool &focused) {
                               if (!focused) return;
                               composerEverFocused = true;
                               scroll(true);
                             })
                   .onChange(count, [scroll](const size_t &, const size_t &) { scroll(true); })
                   .task(&d::appeared, scroll)
                   .task(ui::AnyHashable(tick), &d::scrollLater, tick, animated, proxy)
                   .task(ui::AnyHashable(asked), &d::refocusLater, asked, composerEverFocused, composerFocused)
                   .safeAreaInset(ui::Edge::bottom, composer, 0));
         })
      .navigationTitle(QStringLiteral("Feedback"))
      .accessibilityIdentifier(QStringLiteral("page-feedback"))
      .onAppear([didAutoFocus, composerFocused] {
        // The page can appear more than once; only the first time takes the focus.
        if (*didAutoFocus) return;
        // This also changes the key of the refocus task, which starts the 0.4 s wait for the
        // second request.
        didAutoFocus = true;
        composerFocused = true;
      });
}

}  // namespace vantry
