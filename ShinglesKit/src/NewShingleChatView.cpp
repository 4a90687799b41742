/*
 * Builds the card for composing a new item: first a small recorder readout, then, once the user
 * chooses to type, a full editor with message, photo and voice note. Both layouts work on one
 * NewShingleComposer, which holds the pending content and does the sending, while layout facts
 * such as expanded and the picked photo's path live in the context's state. A picked path goes
 * into selectedPhoto, whose change starts loadPhoto, which hands the converted picture to the
 * composer. Recording starts when the card appears, and the take is discarded when it disappears.
 */
#include "NewShingleChatView.h"

#include "ShinglesKit/src/NewShingleComposer.h"
#include "ShinglesKit/src/RecorderHUD.h"
#include "ShinglesKit/src/SGChatComposer.h"
#include "ShinglesKit/src/ShingleSettingsSheet.h"
#include "ShinglesKit/src/ShinglesImages.h"
#include "ShinglesKit/src/ShinglesRuntime.h"
#include "ShinglesKit/src/ShinglesStyle.h"
#include "ShinglesKit/src/ShinglesTheme.h"
#include "ShinglesKit/src/ShinglesViewModel.h"

#include "platform/core/Async.h"
#include "platform/core/SerialQueue.h"
#include "platform/media/AudioRecorder.h"
#include "platform/system/FilePanel.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/GeometryReader.h"
#include "platform/ui/Image.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextField.h"

#include <QFile>

namespace shingles {

namespace {

using Composer = std::shared_ptr<NewShingleComposer>;

constexpr RecorderHUD::Metrics kHUDMetrics{16, 32, 14};

// Makes a two-way binding from a pointer to one of the composer's published fields. Both closures
// hold the shared pointer, so the composer lives as long as a control still uses the binding, and
// writes go through Published, the same way as a direct assignment.
template <class T>
ui::Binding<T> bind(const Composer &c, platform::Published<T> NewShingleComposer::*field) {
  return ui::Binding<T>([c, field] { return ((*c).*field).get(); }, [c, field](const T &v) { (*c).*field = v; });
}

// Created on first use and shared by all cards. Being serial, it converts one picture at a time,
// so quick picks queue up instead of decoding large files side by side.
platform::SerialQueue &photoQueue() {
  static platform::SerialQueue queue(QStringLiteral("shingles.composer.photo"));
  return queue;
}

// The picked file as JPEG, read and converted off the main thread; the newest
// pick wins over one that finishes later.
QCoro::Task<> loadPhoto(Composer composer, ui::State<std::optional<QString>> selection, std::optional<QString> picked) {
  // No path means the selection was cleared. The photo chip clears it after calling removePhoto
  // itself, so removePhoto runs twice then and has to cope with nothing being attached.
  if (!picked) {
    composer->removePhoto();
    co_return;
  }
  // Named, not a temporary of the co_await expression: GCC 12 destroys such
  // temporaries twice.
  std::function<std::optional<QByteArray>()> work = [path = *picked]() -> std::optional<QByteArray> {
    // Runs on the photo queue, so it works on its own copy of the path and leaves the composer
    // alone. A file that cannot be opened gives no data, and nothing is attached.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return normalizedJPEGData(file.readAll());
  };
  const std::optional<QByteArray> jpeg = co_await platform::runOn(photoQueue(), std::move(work));
  // The selection may have changed during the wait. Pick A, then B: when A's data arrives,
  // selection holds B, so A is dropped and B's own call attaches it. A selection cleared meanwhile
  // drops the result too.
  if (!jpeg || *selection != picked) co_return;
  composer->attachPhoto(*jpeg);
}

// Asks for the microphone (once) and starts a take; a refusal leaves the
// recorder's own message.
void requestRecording(const Composer &c) { c->recorder().start(); }

// The capsule for one attachment, with its own remove button. The button's identifier derives from
// the chip's: "composer-photo-chip" gives "composer-photo-chip-remove".
ui::View chip(const QString &symbol, const QString &label, const ui::Color &tint, std::function<void()> remove,
              const QString &id) {
  return ui::View(ui::HStack(ui::VerticalAlignment::center(), 6.0,
                             {ui::Image::system(symbol),
                              ui::View(ui::Text(label)).font(ui::Font::caption().weight(ui::Font::Weight::medium)),
                              ui::View(ui::Button(std::move(remove), composerRemoveGlyph()))
                                  .buttonStyle(ui::PlainButtonStyle())
                                  .accessibilityLabel(QStringLiteral("Remove"))
                                  .accessibilityIdentifier(id + QStringLiteral("-remove"))}))
      .foregroundStyle(tint)
      .padding(ui::EdgeInsets(6, 10, 6, 10))
      .background(tint.opacity(0.12), ui::AnyShape(ui::Capsule()))
      .accessibilityIdentifier(id);
}

}  // namespace

// Sets no viewModel, so body will make one from the config given here. A caller that wants to
// share an existing view model has to fill that field instead.
NewShingleChatView NewShingleChatView::forConfig(ShinglesConfig config, std::function<void(ShingleFolder)> onSubmitted,
                                                 std::function<void(double)> onCollapsedHeightChange) {
  NewShingleChatView view;
  view.onSubmitted = std::move(onSubmitted);
  view.onCollapsedHeightChange = std::move(onCollapsedHeightChange);
  view.config = std::move(config);
  return view;
}

ui::View NewShingleChatView::body(ui::Context &ctx) const {
  const ShinglesTheme &t = ShinglesTheme::current();
  // A view model passed in is shared with its owner; without one the composer gets its own, from
  // the config or a default one. The factory reads the fields through `this`, so it is good only
  // while this view value exists.
  const Composer composer = ctx.stateObject<NewShingleComposer>([this] {
    std::shared_ptr<ShinglesViewModel> vm =
        viewModel ? viewModel : std::make_shared<ShinglesViewModel>(config.value_or(ShinglesConfig{}));
    return new NewShingleComposer(std::move(vm), recorder);
  });
  ctx.observe(*composer);
  // The recorder is an observable of its own. Without this second observe, changes to its running
  // time, isRecording and errorMessage would not by themselves rebuild the card.
  platform::AudioRecorder &rec = ctx.observe(composer->recorder());
  const ui::State<bool> expanded = ctx.state(false);
  // Stands in as the collapsed card's height limit until the readout has been measured.
  const ui::State<double> collapsedHeight = ctx.state(160.0);
  const ui::State<bool> showSettings = ctx.state(false);
  const ui::State<bool> focused = ctx.state(false);
  // The path as picked, not the converted picture. loadPhoto compares against it to tell whether
  // its result is still wanted.
  const ui::State<std::optional<QString>> selectedPhoto = ctx.state(std::optional<QString>());
  const ui::DismissAction dismiss = ctx.environment<ui::DismissKey>();

  // The user's way out, shared by the close button and Cancel: the take is thrown away before the
  // card goes. An opener without onClose gets the environment's dismiss.
  const std::function<void()> close = [composer, onClose = onClose, dismiss] {
    composer->discardTake();
    if (onClose)
      onClose();
    else
      dismiss();
  };
  // Set again on each build, because the composer outlives a single body call and would otherwise
  // go on calling the closures of an older view value. Its onClose leaves out discardTake, since
  // here the composer itself asks to close.
  composer->onSubmitted = onSubmitted;
  composer->onClose = [onClose = onClose, dismiss] {
    if (onClose)
      onClose();
    else
      dismiss();
  };
  // Leaves voice for text. The take and its pending filename go first, so the editor does not open
  // with a voice chip. Focus comes after expanding, because the message field exists only in the
  // expanded layout.
  const auto switchToTyping = [composer, expanded, focused] {
    composer->discardTake();
    composer->pendingAudioFilename = std::nullopt;
    ui::withAnimation([&] { expanded.set(true); });
    focused.set(true);
  };

  const bool recording = rec.isRecording.get();
  // A take that could not start says why (no sound server, a refused
  // microphone) instead of a readout standing at 0:00.
  std::optional<QString> warning = composer->sendError.get() ? composer->sendError.get() : composer->silentTakeWarning.get();
  // The lowest rank of the three: a send error comes first, then the warning about a silent take,
  // then the recorder's message. The last is left out during a take, so an earlier refusal does
  // not stand over a running recording.
  if (!warning && !recording) warning = rec.errorMessage.get();
  // Filled by position, so the values must follow the order of RecorderHUD's fields. The same
  // readout serves the collapsed card and the editor's bar during a recording.
  const RecorderHUD hud{{},
                        rec.durationText(),
                        switchToTyping,
                        {},
                        bind(composer, &NewShingleComposer::includeScreenshot),
                        [composer] { platform::detach(composer->stopAndSend()); },
                        // A take that never started leaves nothing to send: a Send
                        // that looked ready would do nothing.
                        !recording && !composer->canSend(),
                        warning,
                        kHUDMetrics};

  // Built once and placed in one of two spots: over the corner while collapsed, in the toolbar
  // when expanded. Only one copy is in the card at a time, so its cancel shortcut belongs to a
  // single button.
  const ui::View closeButton = ui::View(ui::Button(close, ui::View(ui::Image::system(QStringLiteral("xmark.circle.fill")))
                                                               .font(ui::Font::title3())
                                                               .foregroundStyle(t.textSecondary)))
                                   .buttonStyle(ui::PlainButtonStyle())
                                   .keyboardShortcut(ui::KeyboardShortcut::cancelAction())
                                   .help(QStringLiteral("Close"))
                                   .accessibilityLabel(QStringLiteral("Close"))
                                   .accessibilityIdentifier(QStringLiteral("composer-close"))
                                   .padding(10);

  ui::View content;
  // Collapsed, the card is just the readout, and its measured height travels up through a
  // preference to limit the card's own.
  if (!*expanded) {
    const std::function<void(double)> heightChanged = onCollapsedHeightChange;
    content = ui::View(hud)
                  .padding(ui::EdgeInsets(20, 24, 4, 24))
                  .frameMaxWidth()
                  .background(ui::GeometryReader([](const ui::GeometryProxy &p) {
                    // Sits behind the padded readout and inside the unlimited frame below, so it
                    // sees the readout's natural height. Measured outside that frame, it would
                    // report the space offered instead.
                    return ui::View(ui::Color::clear().preference<CollapsedRecorderHeightKey>(p.size().height()));
                  }))
                  .onPreferenceChange<CollapsedRecorderHeightKey>([collapsedHeight, heightChanged](const double &h) {
                    // A height of zero is no usable measurement; stored, it would shrink the
                    // card's limit to nothing.
                    if (h <= 0) return;
                    collapsedHeight.set(h);
                    // The host hears the readout's height with its inner padding but without the
                    // padding of 20 around the whole card.
                    if (heightChanged) heightChanged(h);
                  })
                  .frame(ui::FrameLimits{.maxWidth = ui::infinity,
                                         .maxHeight = ui::infinity,
                                         .alignment = ui::Alignment::bottom()});
  } else {
    const ui::View header =
        ui::HStack(ui::VerticalAlignment::top(), 10.0,
                   {ui::View(ui::Image::system(QStringLiteral("sparkles")))
                        .font(ui::Font::title3())
                        .foregroundStyle(t.icon)
                        .frame(28, std::nullopt),
                    ui::VStack(ui::HorizontalAlignment::leading(), 4.0,
                               {ui::View(ui::Text(QStringLiteral("New shingle")))
                                    .font(ui::Font::subheadline().weight(ui::Font::Weight::semibold)),
                                ui::View(ui::Text(QStringLiteral(
                                             "Click the mic to record a voice note, attach a photo, or type a message, "
                                             "then send. Click the gear for routing options.")))
                                    .font(ui::Font::caption())
                                    .foregroundStyle(t.textSecondary)})});

    ui::Views bar;
    // During a take the readout replaces the whole message row. Typed text, the photo and the
    // options stay in the composer, so they are there again when the row returns.
    if (recording) {
      bar.push_back(hud);
    } else {
      const std::optional<QString> tooLong = composer->descriptionTooLong();
      // Shows one message at a time: an overlong description first, then a failed send, then the
      // recorder's message. The length is checked on each build, so that message goes once the
      // text is short enough.
      if (const auto error = tooLong ? tooLong : composer->sendError.get() ? composer->sendError.get() : rec.errorMessage.get())
        bar.push_back(ui::View(ui::Text(*error))
                          .font(ui::Font::footnote())
                          .foregroundStyle(t.danger)
                          .fixedSize(false, true)
                          .frameMaxWidth(ui::infinity, ui::Alignment::leading())
                          .accessibilityIdentifier(QStringLiteral("composer-send-error")));
      const bool audio = composer->pendingAudioFilename.get().has_value();
      const bool photo = composer->pendingPhotoFilename.get().has_value();
      if (audio || photo) {
        ui::Views chips;
        if (audio)
          chips.push_back(chip(QStringLiteral("waveform"), QStringLiteral("Voice note"), t.info,
                               [composer] {
                                 // The chip stands as long as pendingAudioFilename has a value, so
                                 // the name is cleared along with the take.
                                 composer->discardTake();
                                 composer->pendingAudioFilename = std::nullopt;
                               },
                               QStringLiteral("composer-voice-chip")));
        if (photo)
          chips.push_back(chip(QStringLiteral("photo.fill"), QStringLiteral("Photo"), t.success,
                               [composer, selectedPhoto] {
                                 // Clearing the selection matters as much as removing the photo:
                                 // with the old path left in place, picking the same file again
                                 // would be no change, and loadPhoto would not run.
                                 composer->removePhoto();
                                 selectedPhoto.set(std::nullopt);
                               },
                               QStringLiteral("composer-photo-chip")));
        // Takes up the rest of the row, which keeps the chips at the leading edge.
        chips.push_back(ui::Spacer());
        bar.push_back(ui::HStack(ui::VerticalAlignment::center(), 8.0, std::move(chips)));
      }

      const bool canSend = composer->canSend();
      const ui::View messageBox =
          ui::View(ui::HStack(
                       ui::VerticalAlignment::bottom(), 8.0,
                       {ui::View(ui::Button([composer] { requestRecording(composer); },
                                            ui::View(ui::Image::system(QStringLiteral("mic.fill")))
                                                .font(ui::Font::title3())
                                                .foregroundStyle(t.icon)
                                                .frame(28, 28)))
                            .buttonStyle(ui::PlainButtonStyle())
                            .accessibilityLabel(QStringLiteral("Record a voice note"))
                            .accessibilityIdentifier(QStringLiteral("composer-mic")),
                        ui::View(ui::Button(
                                     [selectedPhoto] {
                                       // Just records the first path of the answer. Reading and
                                       // converting start from the onChange on selectedPhoto at
                                       // the end of body, so picks and removals take one route.
                                       platform::FilePanel::pickPhotos(false, [selectedPhoto](platform::FilePanelAnswer a) {
                                         // A cancel or a failed panel keeps what was picked before.
                                         if (a && !a->empty()) selectedPhoto.set(a->front());
                                       });
                                     },
                                     composerPhotoGlyph(ui::Font::title3(), 28)))
                            .buttonStyle(ui::PlainButtonStyle())
                            .accessibilityLabel(QStringLiteral("Attach a photo"))
                            .accessibilityIdentifier(QStringLiteral("composer-photo")),
                        ui::View(ui::TextField(QString(), bind(composer, &NewShingleComposer::inputText),
                                               ui::Axis::vertical, QStringLiteral("Message\u2026")))
                            .lineLimit(1, 5)
                            .textFieldStyle(ui::TextFieldStyle::plain)
                            .focused(focused.binding())
                            .padding(ui::Edges::vertical(), 6)
                            .accessibilityIdentifier(QStringLiteral("composer-message"))}))
              .padding(ui::EdgeInsets(4, 10, 4, 10))
              .background(ui::View(ui::RoundedRectangle(22).fill(t.surface)))
              .overlay(ui::View(ui::RoundedRectangle(22).stroke(t.separator, 0.5)));
      // The fill follows canSend alone. A running submission disables the button below but does
      // not turn it to the neutral colour.
      const ui::ShapeStyle sendFill =
          canSend ? ui::ShapeStyle(ui::LinearGradient({t.accent, t.accentFill}, ui::UnitPoint::topLeading(),
                                                      ui::UnitPoint::bottomTrailing()))
                  : ui::ShapeStyle(t.neutral);
      // send is a coroutine that nobody here waits for, hence the detach. The button is disabled
      // while isSubmitting is set, so a second press cannot submit the same item twice.
      const ui::View sendButton =
          ui::View(ui::Button([composer] { platform::detach(composer->send()); },
                              ui::View(ui::Image::system(QStringLiteral("arrow.up")))
                                  .font(ui::Font::headline().bold())
                                  .foregroundStyle(t.onAccent)
                                  .frame(36, 36)
                                  .background(sendFill, ui::AnyShape(ui::Circle()))))
              .buttonStyle(ui::PlainButtonStyle())
              .disabled(!canSend || composer->isSubmitting.get())
              // The message field keeps Return for its lines; Control+Return sends, as desktop chats do.
              .keyboardShortcut(ui::KeyboardShortcut{Qt::Key_Return, {}, ui::Keys::command})
              .accessibilityLabel(QStringLiteral("Send"))
              .accessibilityIdentifier(QStringLiteral("composer-send"));
      // Aligned at the bottom, so the send button stays beside the last line as the message grows
      // from one line to five.
      bar.push_back(ui::HStack(ui::VerticalAlignment::bottom(), 10.0, {messageBox, sendButton}));
    }

    // The header is all that scrolls. The bar is a bottom inset, so it stays in view, and the
    // scroll area ends above it however tall chips, errors and message make it.
    content =
        ui::View(ui::ScrollView(ui::verticalAxis, true,
                                ui::View(ui::VStack(ui::HorizontalAlignment::leading(), 16.0, {header}))
                                    .padding()
                                    .frameMaxWidth(ui::infinity, ui::Alignment::leading())))
            .safeAreaInset(ui::Edge::bottom,
                           shinglesBarBackground(ui::View(ui::VStack(ui::HorizontalAlignment::center(), 10.0,
                                                                     std::move(bar)))
                                                     .padding(ui::EdgeInsets(10, 14, 8, 14)),
                                                 ui::Alignment::top()))
            .navigationTitle(QStringLiteral("New Shingle"))
            .toolbar({ui::ToolbarItem{ui::ToolbarPlacement::cancellationAction,
                                      ui::Button(QStringLiteral("Cancel"), close)
                                          .foregroundStyle(t.icon)
                                          .accessibilityIdentifier(QStringLiteral("composer-cancel"))},
                      // The close button joins the bar here: over the corner it would cover the gear.
                      ui::ToolbarItem{ui::ToolbarPlacement::primaryAction,
                                      ui::HStack(ui::VerticalAlignment::center(), 0.0,
                                                 {ui::Button([showSettings] { showSettings.set(true); },
                                                             ui::View(ui::Image::system(QStringLiteral("gearshape")))
                                                                 .foregroundStyle(t.icon))
                                                      .accessibilityLabel(QStringLiteral("Settings"))
                                                      .accessibilityIdentifier(QStringLiteral("composer-settings")),
                                                  closeButton})}});
  }

  const ui::Binding<bool> settingsShown = showSettings.binding();
  // A readout measured at 210 gives a collapsed card of at most 560 by 210; expanded, the width
  // limit is 720 and the height is open. The order of the modifiers counts: the shadow comes after
  // the clip, which would otherwise cut it off, and the outer padding leaves it room.
  return ui::View(ui::NavigationStack(std::move(content)))
      .frame(ui::FrameLimits{.maxWidth = *expanded ? 720.0 : 560.0,
                             .maxHeight = *expanded ? ui::infinity : *collapsedHeight})
      .background(t.surface)
      .clipShape(ui::RoundedRectangle(16))
      .overlay(ui::View(ui::RoundedRectangle(16).strokeBorder(t.separator, 1)))
      .overlay(ui::when(!*expanded, closeButton), ui::Alignment::topTrailing())
      .shadow(t.shadow.opacity(0.3), 20, 0, 6)
      .padding(20)
      .environment<ui::ColorSchemeKey>(t.isLight ? ui::ColorScheme::light : ui::ColorScheme::dark)
      .tint(t.accent)
      .sheet(settingsShown,
             [composer, settingsShown] {
               // Changes reach the composer at once, so closing the sheet needs no save step.
               // attachSession is read and written through methods, so its binding is written out;
               // bind works on published fields only.
               return ui::View(ShingleSettingsSheet{{},
                                                    ShinglesRuntime::canAttachSession(),
                                                    ui::Binding<bool>([composer] { return composer->attachSession(); },
                                                                      [composer](const bool &on) {
                                                                        composer->setAttachSession(on);
                                                                      }),
                                                    bind(composer, &NewShingleComposer::queueOnly)})
                   .frame(ui::FrameLimits{.minWidth = 520,
                                          .idealWidth = 600,
                                          .maxWidth = ui::infinity,
                                          .minHeight = 640,
                                          .idealHeight = 780,
                                          .maxHeight = ui::infinity});
             })
      .onChange(*selectedPhoto,
                [composer, selectedPhoto](const std::optional<QString> &, const std::optional<QString> &now) {
                  // Passes on the new path as the pick this call stands for; loadPhoto later
                  // compares it with what the selection holds by then.
                  platform::detach(loadPhoto(composer, selectedPhoto, now));
                })
      .onAppear([composer] {
        // The recorder can be handed in from outside and may already be running, so a take in
        // progress is left to go on.
        if (!composer->recorder().isRecording.get()) requestRecording(composer);
      })
      .onDisappear([composer] { composer->discardTake(); })
      .accessibilityIdentifier(QStringLiteral("new-shingle-card"));
}

}  // namespace shingles
