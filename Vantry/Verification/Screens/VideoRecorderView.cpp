/*
 * Builds the recording screen in layers, with the camera picture at the bottom, the photo flash
 * over it and the controls on top, and adds the consent sheet and the clock behind a take. The
 * body reads the shared model and hands it to small builder functions; their buttons call back
 * into the model, which changes its fields and so leads to a new build. Phase decides which
 * controls exist, and captureMode how they look. The body copies onClose, dismiss and the tab
 * state into the model on each build, because the model's handlers depend on them.
 */
#include "VideoRecorderView.h"

#include "Verification/MacTabActiveKey.h"
#include "Verification/Screens/RecordingCameraView.h"
#include "Verification/RecordingTimer.h"
#include "Verification/VerificationJobQueue.h"
#include "Verification/Screens/VideoSessionsListView.h"

#include "Kit/ColorHex.h"
#include "Kit/VTHapticButtonStyle.h"
#include "Kit/VTPushedPageChrome.h"
#include "platform/ui/Button.h"
#include "platform/ui/Color.h"
#include "platform/ui/GeometryReader.h"
#include "platform/ui/Image.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Presentation.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Task.h"
#include "platform/ui/Text.h"

namespace vantry {
namespace recorder_view_detail {

using Model = VideoRecorderView::Model;
using ui::Color;

// Shared by the minutes in the timer button and the bell's silence button, so the two read as one
// feature.
const ui::Color kTimerColor() { return colorFromHex(u"E8A87C"); }
VTHapticButtonStyle haptic() { return VTHapticButtonStyle::plainTap(); }

ui::View roundSymbol(const QString &symbol) {
  return ui::Image::system(symbol)
      .font(ui::Font::system(ui::Font::TextStyle::title3).weight(ui::Font::Weight::semibold))
      .foregroundColor(Color::white())
      .frame(44, 44)
      .background(Color::white().opacity(0.18))
      .clipShape(ui::Circle());
}

// The height is fixed and the width follows the number, hence a capsule here and not a circle.
ui::View historyButton(int count) {
  const ui::View label =
      ui::HStack(ui::VerticalAlignment::center(), 6.0,
                 {ui::Image::system("clock.arrow.circlepath").font(ui::Font::subheadline().weight(ui::Font::Weight::semibold)),
                  ui::Text(QString::number(count)).font(ui::Font::subheadline().bold()).monospacedDigit()})
          .foregroundColor(Color::white())
          .padding(ui::Edges::horizontal(), 14)
          .frame(std::nullopt, 44)
          .background(Color::white().opacity(0.18))
          .clipShape(ui::Capsule());
  return ui::NavigationLink(std::function<ui::View()>([] { return ui::View(VideoSessionsListView()); }), label)
      .buttonStyle(haptic())
      .accessibilityIdentifier("recorder-history")
      .accessibilityLabel(QStringLiteral("Recording history, %1 previous recordings").arg(count));
}

// The symbol shows the mode a press leads to, not the current one. The target is settled when the
// button is built, so a second press before the next build asks for the same mode again and
// switchCaptureMode ignores it.
ui::View modeToggle(const std::shared_ptr<Model> &m) {
  const bool video = m->captureMode.get() == RecorderCaptureMode::video;
  return ui::Button(
             [m, video] { m->switchCaptureMode(video ? RecorderCaptureMode::photo : RecorderCaptureMode::video); },
             roundSymbol(video ? "camera.fill" : "video.fill"))
      .buttonStyle(haptic())
      .accessibilityIdentifier("recorder-mode-toggle")
      .accessibilityLabel(video ? "Switch to photo, back camera" : "Switch to video, front camera");
}

// A take of an hour or more needs the longer form, such as 1:02:05; the text can then shrink to as
// little as half of 72 points instead of wrapping. Monospaced digits keep it from shifting as the
// seconds change.
ui::View elapsedClock(int elapsed) {
  return ui::VStack(ui::HorizontalAlignment::center(), 2.0,
                    {ui::Text(elapsedText(elapsed))
                         .font(ui::Font::system(72, ui::Font::Weight::bold, ui::Font::Design::rounded))
                         .monospacedDigit()
                         .foregroundColor(Color::white())
                         .lineLimit(1)
                         .minimumScaleFactor(0.5)
                         .shadow(Color::black().opacity(0.6), 8, 0, 2)})
      .frameMaxWidth()
      .padding(ui::Edge::bottom, 4)
      .accessibilityElement(ui::AccessibilityChildren::combine);
}

// Rows come in a fixed order: saving text, then the error with its copy button, then camera help.
// The caller asks showsStatusBanner first, since without rows this would still draw an empty dark
// box.
ui::View statusBanner(const std::shared_ptr<Model> &m) {
  ui::Views rows;
  if (const std::optional<QString> saving = m->savingText())
    rows.push_back(ui::Text(*saving)
                       .font(ui::Font::subheadline())
                       .foregroundColor(Color::white().opacity(0.85))
                       .frameMaxWidth(ui::infinity, ui::Alignment::leading()));
  if (const std::optional<QString> error = m->errorMessage.get()) {
    // The button takes its own copy of the message, because the local optional is gone by the time
    // it is pressed. Selection is allowed as well, for copying just a part.
    rows.push_back(ui::HStack(ui::VerticalAlignment::top(), 8.0,
                              {ui::Text(*error)
                                   .font(ui::Font::caption())
                                   .foregroundColor(Color::red())
                                   .textSelection(true)
                                   .frameMaxWidth(ui::infinity, ui::Alignment::leading()),
                               ui::Button([text = *error] { copyToPasteboard(text); },
                                          ui::Image::system("doc.on.doc")
                                              .font(ui::Font::caption())
                                              .foregroundColor(Color::white())
                                              .padding(6)
                                              .background(Color::white().opacity(0.18))
                                              .clipShape(ui::RoundedRectangle(8)))
                                   .buttonStyle(haptic())
                                   .accessibilityLabel("Copy error message")
                                   .accessibilityIdentifier("recorder-copy-error")}));
    // No camera is no dead end: what was looked for and what would help.
    if (const std::optional<QString> help = m->cameraHelp.get(); help && *error == RecordingCameraCoordinator::kUnavailableText)
      rows.push_back(ui::Text(*help)
                         .font(ui::Font::caption())
                         .foregroundColor(Color::white().opacity(0.85))
                         .fixedSize(false, true)
                         .frameMaxWidth(ui::infinity, ui::Alignment::leading())
                         .accessibilityIdentifier("recorder-camera-help"));
  }
  return ui::VStack(ui::HorizontalAlignment::leading(), 10.0, rows)
      .frameMaxWidth(ui::infinity, ui::Alignment::leading())
      .padding(16)
      .background(Color::black().opacity(0.6))
      .clipShape(ui::RoundedRectangle(20))
      .accessibilityIdentifier("recorder-status");
}

// Shown while the bell is ringing. Pressing it quiets the bell alone; the take goes on recording
// and its clock keeps counting.
ui::View silenceButton(const std::shared_ptr<Model> &m) {
  return ui::Button([m] { m->silenceTimer(); },
                    ui::HStack(ui::VerticalAlignment::center(), 8.0,
                               {ui::Image::system("bell.fill"),
                                ui::Text(timerLengthText(m->timerMinutes.get()) + QStringLiteral(" is up — Silence"))})
                        .font(ui::Font::subheadline().bold())
                        .foregroundColor(Color::black())
                        .padding(ui::EdgeInsets(10, 18, 10, 18))
                        .background(kTimerColor())
                        .clipShape(ui::Capsule()))
      .buttonStyle(haptic())
      .accessibilityIdentifier("recorder-timer-silence");
}

// Recording changes the look in video mode alone, as a photo has no running state. The button is
// disabled during processing because shutterTapped would treat that phase as not recording and, in
// video mode, begin a new take over the one being saved. A missing camera just dims it to 0.4.
ui::View shutter(const std::shared_ptr<Model> &m) {
  const bool photo = m->captureMode.get() == RecorderCaptureMode::photo;
  const bool recording = m->phase.get() == VideoRecorderView::Phase::recording;
  ui::View look;
  QString label;
  if (photo) {
    look = ui::ZStack({ui::Circle().stroke(Color::white(), 4).frame(76, 76),
                       ui::Circle().fill(Color::white()).frame(62, 62)});
    label = QStringLiteral("Take photo");
  } else {
    look = ui::Image::system(recording ? "stop.fill" : "record.circle")
               .font(ui::Font::system(30, ui::Font::Weight::semibold))
               .foregroundColor(Color::white())
               .frame(72, 72)
               .background(recording ? Color::red() : Color::red().opacity(0.85))
               .clipShape(ui::Circle());
    label = recording ? QStringLiteral("Stop recording") : QStringLiteral("Start recording");
  }
  // Without a camera it looks disabled (as a disabled plain button), yet a
  // press looks for one again.
  return ui::Button([m] { m->shutterTapped(); }, look.opacity(m->noCamera.get() ? 0.4 : 1.0))
      .buttonStyle(ui::PlainButtonStyle())
      .disabled(m->phase.get() == VideoRecorderView::Phase::processing)
      .accessibilityIdentifier("recorder-shutter")
      .accessibilityLabel(label);
}

// A click switches the timer and a long press opens the list of lengths. The state and the minutes
// are read once here so that the face, the tick and the label agree within one build.
ui::View timerToggle(const std::shared_ptr<Model> &m, ui::State<bool> choosing) {
  const bool on = m->timerOn();
  const int minutes = m->timerMinutes.get();
  // Both branches are wrapped in ui::View because a conditional expression needs one common type.
  const ui::View face =
      on ? ui::View(ui::Text(QString::number(minutes))
                        .font(ui::Font::system(ui::Font::TextStyle::title3).bold())
                        .monospacedDigit()
                        .lineLimit(1)
                        .minimumScaleFactor(0.6)
                        .foregroundColor(kTimerColor()))
         : ui::View(ui::Image::system("timer")
                        .font(ui::Font::system(ui::Font::TextStyle::title3).weight(ui::Font::Weight::semibold))
                        .foregroundColor(Color::white().opacity(0.5)));
  ui::Views choices{ui::Text("Timer length").font(ui::Font::headline())};
  // The current length goes into timerLengthOptions and is matched for the tick. Choosing an
  // option also sets choosing to false, which closes the popover; chooseTimerLength turns the
  // timer on if it was off.
  for (int option : timerLengthOptions(minutes))
    choices.push_back(ui::Button(
        [m, option, choosing] {
          m->chooseTimerLength(option);
          choosing = false;
        },
        ui::Text(timerLengthText(option) + (option == minutes ? QStringLiteral("  ✓") : QString()))));
  return ui::Button([m, on] { m->setTimerOn(!on); },
                    face.frame(44, 44).background(Color::white().opacity(0.18)).clipShape(ui::Circle()))
      .buttonStyle(ui::PlainButtonStyle())
      .onLongPressGesture([choosing] { choosing = true; })
      .popover(choosing.binding(),
               [choices] { return ui::View(ui::VStack(ui::HorizontalAlignment::leading(), 6.0, choices).padding(12)); })
      .environment<ui::ColorSchemeKey>(ui::ColorScheme::dark)
      .accessibilityIdentifier("recorder-timer-toggle")
      .accessibilityLabel(on ? QStringLiteral("Timer on, ") + timerLengthText(minutes) +
                                   QStringLiteral(". Click to turn it off, press and hold to change the length.")
                             : QStringLiteral("Timer off. Click to turn it on, press and hold to change the length."));
}

// Interactive dismissal is disabled, so the button is the way out of the sheet, and the automatic
// start waits for it. The 7 days are written into the text, whereas the log line in saveMovie
// takes kMovieKeptDays, so a change of that constant must be carried over here.
ui::View consentSheet(const std::shared_ptr<Model> &m) {
  const QString purple = QStringLiteral("AF52DE");
  return ui::View(
      ui::VStack(ui::HorizontalAlignment::center(), 20.0,
                 {ui::Image::system("cloud.fill")
                      .font(ui::Font::system(44))
                      .foregroundColor(colorFromHex(purple))
                      .padding(ui::Edge::top, 24),
                  ui::Text("How verification works").font(ui::Font::system(ui::Font::TextStyle::title2).bold()),
                  // Says where each part of a take goes: the stills leave the
                  // computer, the movie stays here for a week.
                  ui::Text("When you stop a recording or take a photo, still frames are uploaded to an AI model that "
                           "checks whether you did the activity. Only the frames are sent. The video stays on this "
                           "computer for 7 days so you can reanalyze it, then it is deleted; the frames stay on this "
                           "computer so you can review them.")
                      .font(ui::Font::body())
                      .foregroundStyle(ui::ShapeStyle::secondary())
                      .multilineTextAlignment(ui::TextAlignment::center)
                      .fixedSize(false, true)
                      .padding(ui::Edges::horizontal()),
                  ui::Spacer(),
                  ui::Button([m] { m->acceptConsent(); },
                             ui::Text("Got it")
                                 .font(ui::Font::headline())
                                 .foregroundColor(Color::white())
                                 .frame(ui::FrameLimits{.maxWidth = ui::infinity, .minHeight = 52, .maxHeight = 52})
                                 .background(colorFromHex(purple))
                                 .clipShape(ui::Capsule()))
                      .buttonStyle(ui::PlainButtonStyle())
                      .accessibilityIdentifier("recorder-consent-accept")
                      .padding(ui::Edges::horizontal())
                      .padding(ui::Edge::bottom, 12)})
          .padding()
          .frame(440, 460)
          .interactiveDismissDisabled());
}

// One tick a second of the UI clock for as long as this timer runs.
QCoro::Task<> elapsedTicks(platform::CancellationToken token, std::shared_ptr<Model> m, int timer) {
  // Zero is what stopElapsedTimer leaves behind: no take is running, so there is nothing to count.
  if (timer == 0) co_return;
  for (;;) {
    const bool slept = co_await ui::sleepFor(1.0, token);
    // The number is compared after the sleep because the take may have ended or been replaced
    // meanwhile. If loop 3 wakes while elapsedTimer is 4, it leaves without a tick, so two loops
    // don't both count for one take.
    if (!slept || token.isCancelled() || m->elapsedTimer.get() != timer) co_return;
    m->elapsedTick();
  }
}

}  // namespace recorder_view_detail

using namespace recorder_view_detail;

// The picture is observed here, on the container, and not in the recorder's own body, so a new
// camera frame needn't rebuild the controls.
ui::View RecordingCameraView::body(ui::Context &ctx) const {
  const QImage &image = ctx.observe(*container).frame.get();
  const double scale = ctx.environment<ui::DisplayScaleKey>();
  // A null picture, as before the first frame, leaves the black ground visible.
  const ui::View picture =
      image.isNull() ? ui::View() : ui::View(ui::Image::fromQImage(image, scale).resizable().scaledToFill());
  // The camera learns the size to prepare its pictures at.
  const ui::View measure = ui::GeometryReader([c = container, scale](const ui::GeometryProxy &g) {
    // Points times the display scale gives pixels: an area of 800 by 600 points at scale 2 asks
    // for 1600 by 1200.
    c->fillPixels = (g.size() * scale).toSize();
    return ui::View();
  });
  // The black fills the offer; the picture is laid over it, so an overflowing
  // picture is cropped instead of widening the screen.
  return ui::View(ui::Color::black())
      .overlay(picture)
      .clipped()
      .background(measure)
      .accessibilityIdentifier("recorder-camera");
}

ui::View VideoRecorderView::body(ui::Context &ctx) const {
  // A model passed in is used as it is; otherwise the view's state keeps one, so a take survives
  // rebuilds of this view.
  const std::shared_ptr<Model> m =
      model ? model : ctx.stateObject<Model>([] { return new Model(); });
  ctx.observe(*m);
  // Observed so that the number on the history button follows the queue.
  const int jobCount = int(ctx.observe(VerificationJobQueue::shared()).jobs.get().size());
  const bool tabActive = ctx.environment<MacTabActiveKey>();
  const ui::State<bool> choosingLength = ctx.state(false);
  // Refreshed before the handlers below can use them: close needs one of the two callbacks, and
  // handleAppear reads macTabActive.
  m->onClose = onClose;
  m->dismiss = ctx.environment<ui::DismissKey>();
  m->macTabActive = tabActive;

  const Phase phase = m->phase.get();
  const bool video = m->captureMode.get() == RecorderCaptureMode::video;
  const auto content = ui::GeometryReader([m, phase, video, jobCount, choosingLength](const ui::GeometryProxy &g) {
    // The controls layer ignores the safe area, so the insets are added by hand to its own
    // margins: a top inset of 28 gives 28 + 8 = 36.
    const ui::EdgeInsets safe = g.safeAreaInsets();
    ui::Views controls;
    // History and mode switch vanish while a take is being saved; switchCaptureMode would refuse
    // then anyway.
    controls.push_back(ui::when(phase != Phase::processing, [&] {
      return ui::View(ui::HStack({historyButton(jobCount), ui::Spacer(), modeToggle(m)}));
    }));
    controls.push_back(ui::when(phase == Phase::recording, [&] { return elapsedClock(m->elapsed.get()); }));
    controls.push_back(ui::Spacer());
    controls.push_back(ui::when(m->showsStatusBanner(), [&] { return statusBanner(m); }));
    controls.push_back(ui::when(m->timerOn() && m->timerBeeping.get(), [&] { return silenceButton(m); }));
    // Saving replaces the whole bottom row, close button included, so the user waits until the
    // phase leaves processing.
    if (phase == Phase::processing) {
      controls.push_back(ui::ProgressView().tint(Color::white()).padding(ui::Edge::bottom, 16));
    } else {
      // The close button on the left and the timer on the right are both 44 wide, with equal
      // spacers around the shutter. Photo mode has no timer, and without the clear box of the same
      // size the shutter would move sideways on a change of mode.
      controls.push_back(
          ui::HStack({ui::Button([m] { m->closeRecorder(); }, roundSymbol("xmark"))
                          .buttonStyle(ui::PlainButtonStyle())
                          .accessibilityIdentifier("recorder-close")
                          .accessibilityLabel("Close"),
                      ui::Spacer(), shutter(m), ui::Spacer(),
                      video ? timerToggle(m, choosingLength) : ui::View(Color::clear().frame(44, 44))})
              .padding(ui::Edges::horizontal(), 36)
              .padding(ui::Edge::bottom, 8));
    }
    // Later entries lie on top: the flash whitens the picture but not the controls.
    return ui::View(ui::ZStack({
        RecordingCameraView(m->container).ignoresSafeArea(),
        ui::when(m->shutterFlash.get(), [] { return ui::View(Color::white().opacity(0.7).ignoresSafeArea()); }),
        ui::VStack(ui::HorizontalAlignment::center(), 12.0, controls)
            .frameMax()
            .padding(ui::EdgeInsets(safe.top + 8, safe.leading + 16, safe.bottom + 8, safe.trailing + 16))
            .ignoresSafeArea(),
    }));
  });
  // The clock number is both the task's key and its argument: a new number from startElapsedTimer
  // starts a loop that knows which clock it belongs to, and 0 gives one that returns at once. The
  // sheet's setter writes showConsent alone, so hiding the sheet that way doesn't count as
  // consent.
  const ui::View screen = ui::View(content)
                              .background(Color::black().ignoresSafeArea())
                              .task(ui::AnyHashable(m->elapsedTimer.get()), &elapsedTicks, m, m->elapsedTimer.get())
                              .onAppear([m] { m->handleAppear(); })
                              .onDisappear([m] { m->handleDisappear(); })
                              .onChange(tabActive, [m](const bool &, const bool &now) { m->handleTabActivity(now); })
                              .sheet(ui::Binding<bool>([m] { return m->showConsent.get(); },
                                                       [m](bool v) { m->showConsent = v; }),
                                     [m] { return consentSheet(m); })
                              // The close button is the way back: pushed, the page wants no
                              // floating back button over its history button.
                              .preference<VTPageOwnsBackKey>(true);
  // With onClose the screen stands by itself and needs its own navigation stack for the history
  // link; without it the surrounding one is used.
  return onClose ? ui::View(ui::NavigationStack(screen)) : screen;
}

}  // namespace vantry
