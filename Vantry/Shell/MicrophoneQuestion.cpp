/*
 * Puts a yes-or-no question in front of the window's content and passes the choice to whoever
 * asked. The media layer's request goes to ask(), which stores the callback and raises the
 * published flag; the wrapped content reads that flag and presents the sheet. Buttons and
 * dismissal both end in answer(), which lowers the flag and spends the callback.
 */
#include "MicrophoneQuestion.h"

#include "platform/media/AudioRecorder.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputModifiers.h"
#include "platform/ui/Presentation.h"
#include "platform/ui/State.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

#include <utility>

namespace vantry {

ui::View MicrophoneQuestionView::body() const {
  // The buttons capture their own copy of the callback, so they do not depend on this view value
  // living on.
  const std::function<void(bool)> answer = onAnswer;
  return ui::View(ui::VStack(
                      ui::HorizontalAlignment::leading(), 12.0,
                      {ui::View(ui::Text(QStringLiteral("Allow Vantry to use the microphone?"))).font(ui::Font::headline()),
                       ui::View(ui::Text(QStringLiteral("Voice notes for the QA tool are recorded from it. Vantry asks "
                                                        "once and keeps your answer.")))
                           .fixedSize(false, true),
                       ui::HStack(ui::VerticalAlignment::center(), 10.0,
                                  {ui::Spacer(),
                                   ui::View(ui::Button(QStringLiteral("Don't allow"), [answer] { answer(false); }))
                                       .keyboardShortcut(ui::KeyboardShortcut::cancelAction())
                                       .accessibilityIdentifier(QStringLiteral("microphone-question-deny")),
                                   ui::View(ui::Button(QStringLiteral("Allow"), [answer] { answer(true); }))
                                       .buttonStyle(ui::BorderedProminentButtonStyle())
                                       .keyboardShortcut(ui::KeyboardShortcut::defaultAction())
                                       .accessibilityIdentifier(QStringLiteral("microphone-question-allow"))})}))
      .padding(20);
}

MicrophoneQuestion &MicrophoneQuestion::shared() {
  static MicrophoneQuestion question;
  return question;
}

void MicrophoneQuestion::ask(std::function<void(bool)> answer) {
  // Stored before the flag goes up, so whoever reacts to the flag finds the callback in place.
  pending_ = std::move(answer);
  asking = true;
}

void MicrophoneQuestion::answer(bool allow) {
  asking = false;
  // The exchange empties pending_ before the call. After Allow, a closing sheet that writes false
  // reaches answer(false), finds nothing pending and does nothing, so the true stands.
  if (std::function<void(bool)> reply = std::exchange(pending_, {})) reply(allow);
}

ui::View withMicrophoneQuestion(ui::View content) {
  MicrophoneQuestion &question = MicrophoneQuestion::shared();
  // Read here, so the window builds again when a question comes or goes.
  (void)question.asking.get();
  // Drawn and keyed as every sheet of the window: no window of its own that a
  // desktop without a window manager would leave unpainted and unfocused.
  return content.sheet(
      ui::Binding<bool>([&question] { return question.asking.get(); },
                        [&question](bool shown) {
                          // Only a close is acted on; the sheet is opened by ask(), not by writing
                          // true here.
                          if (!shown) question.answer(false);
                        }),
      [&question] { return MicrophoneQuestionView{{}, [&question](bool allow) { question.answer(allow); }}; });
}

void installMicrophoneQuestion() {
  platform::MicrophoneConsent::setAsker([](std::function<void(bool)> answer) { MicrophoneQuestion::shared().ask(std::move(answer)); });
}

}  // namespace vantry
