#include "MicrophoneQuestion.h"

#include "platform/media/AudioRecorder.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputModifiers.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/WindowHost.h"

#include <QGuiApplication>

#include <memory>

namespace vantry {

ui::View MicrophoneQuestionView::body() const {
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

namespace {

// The app's window the question belongs to: the focused one, else the first shown.
QWindow *appWindow(const QWindow *except) {
  if (QWindow *focused = QGuiApplication::focusWindow(); focused && focused != except) return focused;
  for (ui::WindowHost *host : ui::WindowHost::openHosts())
    if (host != except && host->isVisible()) return host;
  return nullptr;
}

void ask(std::function<void(bool)> answer) {
  // The answer is given once: by a button, or as Don't allow when the window closes first.
  auto pending = std::make_shared<std::function<void(bool)>>(std::move(answer));
  auto window = std::make_shared<ui::WindowHost *>(nullptr);
  const auto finish = [pending, window](bool allow) {
    if (!*pending) return;
    const std::function<void(bool)> reply = std::exchange(*pending, {});
    reply(allow);
    if (*window) {
      (*window)->close();
      (*window)->deleteLater();
      *window = nullptr;
    }
  };
  ui::WindowHost::Options options;
  options.title = QStringLiteral("Microphone");
  options.defaultSize = QSize(440, 160);
  options.resizesToContentMinimum = true;
  *window = new ui::WindowHost(MicrophoneQuestionView{{}, finish}, options);
  QObject::connect(*window, &QWindow::visibleChanged, *window, [finish](bool visible) {
    if (!visible) finish(false);
  });
  // Never modal: the app keeps taking input while the question waits, and it
  // is answered or dismissed by keyboard (Return, Escape) or by its buttons.
  // Placed over the app's window by the app itself, since without a window
  // manager nothing else would place it.
  (*window)->setFlag(Qt::Dialog);
  if (QWindow *parent = appWindow(*window)) {
    (*window)->setTransientParent(parent);
    const QSize size = (*window)->size();
    (*window)->setPosition(parent->geometry().center() - QPoint(size.width() / 2, size.height() / 2));
  }
  (*window)->show();
  (*window)->raise();
  (*window)->requestActivate();
}

}  // namespace

void installMicrophoneQuestion() { platform::MicrophoneConsent::setAsker(ask); }

}  // namespace vantry
