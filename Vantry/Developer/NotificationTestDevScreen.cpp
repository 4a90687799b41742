/*
 * Sends a test notification through the platform's notification center and shows how the attempt
 * went. The model holds the state (last known permission, sending flag, result text); the view
 * reads it and calls back into it. A press runs send(), which reads the permission afresh, asks
 * for it if still undecided and goes on to schedule(); finish() ends the attempt with a line of
 * text. The center answers through callbacks, so each step continues in the completion of the one
 * before.
 */
#include "NotificationTestDevScreen.h"

#include "AppInfoDevScreen.h"
#include "BuildInfo.h"

#include "platform/system/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/List.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Text.h"

#include <QUuid>

namespace vantry {

namespace {

platform::NotificationCenter &center() { return platform::NotificationCenter::current(); }

}  // namespace

// Numbers outside 0 to 4 keep their value in the text, so 7 reads "unknown(7)";
// setAuthStatusForTesting() can bring such a value here.
QString NotificationTestModel::statusName(int raw) {
  switch (raw) {
    case 0: return QStringLiteral("not determined");
    case 1: return QStringLiteral("denied");
    case 2: return QStringLiteral("authorized");
    case 3: return QStringLiteral("provisional");
    case 4: return QStringLiteral("ephemeral");
    default: return QStringLiteral("unknown(%1)").arg(raw);
  }
}

// An unchanged status publishes nothing, so the refresh on each appearance does not redraw the
// page without need.
void NotificationTestModel::setStatus(int raw) {
  if (authStatus_ == raw) return;
  authStatus_ = raw;
  publishChange();
}

// The one place that clears isSending_. Flag and text change before the single publish, so
// observers see the end of sending and its outcome in one update.
void NotificationTestModel::finish(const QString &result) {
  isSending_ = false;
  lastResult_ = result;
  publishChange();
}

// Completions may come after the page closed: the alive flag guards every one.
void NotificationTestModel::refreshStatus() {
  // The lambda copies the shared pointer to the flag, so the flag outlives the model, whose
  // destructor sets it to false. It must be tested before any member is touched, because "this"
  // may dangle by then.
  center().getNotificationSettings([this, alive = alive_](platform::NotificationAuthorization a) {
    if (*alive) setStatus(int(a));
  });
}

void NotificationTestModel::requestPermission() {
  // The bool is ignored and the status read again, since a plain yes or no cannot tell authorized
  // from provisional.
  center().requestAuthorization([this, alive = alive_](bool) {
    if (*alive) refreshStatus();
  });
}

// Every path taken while the model lives must end in finish(), or isSending_ stays true and the
// guard turns away later presses. Denied and refused end here, the rest in the completion of
// schedule().
void NotificationTestModel::send() {
  if (isSending_) return;
  isSending_ = true;
  lastResult_.clear();
  publishChange();
  // Asked again rather than taken from authStatus_, which may be stale after a visit to the system
  // settings.
  center().getNotificationSettings([this, alive = alive_](platform::NotificationAuthorization a) {
    if (!*alive) return;
    setStatus(int(a));
    if (a == platform::NotificationAuthorization::denied) {
      finish(QStringLiteral("Permission denied — enable notifications in Settings first."));
    } else if (a == platform::NotificationAuthorization::notDetermined) {
      center().requestAuthorization([this, alive](bool granted) {
        if (!*alive) return;
        refreshStatus();
        if (granted) schedule();
        else finish(QStringLiteral("Permission not granted."));
      });
    } else {
      schedule();
    }
  });
}

void NotificationTestModel::schedule() {
  const QString commit = QString::fromLatin1(buildCommit());
  platform::NotificationRequest request;
  request.identifier =
      QStringLiteral("dev-test-notification-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
  request.content.title = QStringLiteral("Vantry test notification");
  request.content.body =
      QStringLiteral("If the clay-sprout icon shows on this banner, the notification app icon is correct. Commit ") +
      commit + QStringLiteral(".");
  request.content.defaultSound = true;
  request.content.userInfo = QJsonObject{{QStringLiteral("dev_test"), true}, {QStringLiteral("commit"), commit}};
  request.trigger = platform::NotificationTrigger::afterInterval(1.0, false);
  // The identifier is copied because request is a local, gone by the time a later answer arrives.
  center().add(request, [this, alive = alive_, id = request.identifier](bool added) {
    if (!*alive) return;
    if (added) finish(QStringLiteral("Scheduled ") + id + QStringLiteral(" — fires in ~1s. Look at the banner icon."));
    else finish(QStringLiteral("Failed: the notification service did not take the request."));
  });
}

ui::View NotificationTestDevScreen::body(ui::Context &ctx) const {
  const std::shared_ptr<NotificationTestModel> model = ctx.stateObject<NotificationTestModel>(
      [] { return new NotificationTestModel; });
  ctx.observe(*model);
  const int status = model->authStatus();
  const bool sending = model->isSending();
  const QString result = model->lastResult();
  const auto secondaryCaption = [](const QString &s) {
    return ui::Text(s).font(ui::Font::caption()).foregroundStyle(ui::ShapeStyle::secondary());
  };

  ui::Views permission{devValueRow(
      QStringLiteral("Permission"),
      ui::Text(NotificationTestModel::statusName(status))
          .font(ui::Font::footnote().monospaced())
          .foregroundStyle(NotificationTestModel::isGranted(status) ? ui::ShapeStyle(ui::Color::green())
                                                                    : ui::ShapeStyle::secondary())
          .accessibilityIdentifier(QStringLiteral("notification-test-status")))};
  // Other statuses add no row. The model starts at kNotDetermined, so the request button can show
  // until the first refresh answers.
  if (status == NotificationTestModel::kNotDetermined)
    permission.push_back(ui::Button(QStringLiteral("Request notification permission"),
                                    [model] { model->requestPermission(); }));
  else if (status == NotificationTestModel::kDenied)
    permission.push_back(secondaryCaption(QStringLiteral(
        "Notifications are denied. Enable them for Vantry in Settings → Notifications, then come back.")));

  // While denied the button is off; the way forward is the settings hint above and the refresh
  // when the page appears again.
  ui::Views fire{ui::Button([model] { model->send(); },
                            ui::Label(sending ? QStringLiteral("Scheduling…") : QStringLiteral("Send test notification"),
                                      sending ? QStringLiteral("hourglass") : QStringLiteral("bell.badge.fill")))
                     .disabled(sending || status == NotificationTestModel::kDenied)
                     .accessibilityIdentifier(QStringLiteral("notification-test-send"))};
  if (!result.isEmpty())
    fire.push_back(secondaryCaption(result).textSelection(true).accessibilityIdentifier(
        QStringLiteral("notification-test-result")));

  return ui::List(ui::Views{
                      ui::Section(QStringLiteral("Icon in this build"),
                                  ui::Views{secondaryCaption(QStringLiteral("Icon preview is iOS-only."))}),
                      ui::Section(QStringLiteral("Permission"), std::move(permission)),
                      ui::Section(
                          QStringLiteral("Fire one"), std::move(fire),
                          QStringLiteral("Schedules a local notification that fires in about one second. Switch to "
                                         "another window so you see the desktop's notification — that's where the "
                                         "app icon shows. If the icon is still wrong after a fresh install of this "
                                         "build, log out and in again once to clear the desktop's icon cache.")),
                  })
      .navigationTitle(QStringLiteral("Test Notification"))
      .onAppear([model] { model->refreshStatus(); });
}

}  // namespace vantry
