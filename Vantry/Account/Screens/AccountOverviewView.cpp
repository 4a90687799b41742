/*
 * Builds the account tab and the pages pushed from it. Most rows just set a bool state, and the
 * pushedPageDestination() calls at the end of body() bind each of those states to its page. The
 * same states decide whether this page is on screen, which keys the task that reads the name and
 * e-mail again and reloads the feedback. The tutorial row acts at once, while logging out first
 * passes through a confirmation alert.
 */
#include "AccountOverviewView.h"

#include "Account/Screens/AboutScreen.h"
#include "Account/Screens/AccountDetailsScreen.h"
#include "Account/Screens/AccountSettingsView.h"
#include "Account/AuthManager.h"
#include "Kit/CentredColumn.h"
#include "Kit/QATapModifier.h"
#include "Habits/HabitController.h"
#include "Kit/TutorialAnchorModifier.h"
#include "Planning/TutorialController.h"
#include "Kit/TabSelectionRequest.h"
#include "Kit/VTHapticButtonStyle.h"
#include "Kit/VTPageBar.h"
#include "Kit/VTPalette.h"
#include "Kit/VTPushedPageChrome.h"
#include "Social/Screens/FeedbackChatPage.h"
#include "Social/FeedbackService.h"
#include "Verification/MacTabActiveKey.h"

#include "platform/core/Async.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

namespace vantry {
namespace account_overview_detail {

// A missing key reads as an empty string, so callers cannot tell unset from empty.
QString storedString(const char *key) {
  return platform::UserDefaults::standard().string(QString::fromLatin1(key)).value_or(QString());
}


ui::View chevron() {
  return ui::Image::system(QStringLiteral("chevron.right"))
      .font(ui::Font::caption())
      .foregroundStyle(ui::ShapeStyle::tertiary());
}

// The label every row of the page shares; `badge` sits between the spacer and the chevron.
ui::View accountRow(const QString &icon, const QString &title, ui::View badge = ui::View()) {
  // A row without a badge passes a default-constructed View here, which keeps one layout for all
  // rows.
  return ui::HStack(ui::VerticalAlignment::center(), std::nullopt,
                    {ui::Image::system(icon).font(ui::Font::title2()).foregroundStyle(ui::ShapeStyle::secondary()),
                     ui::Text(title)
                         .font(ui::Font::subheadline().weight(ui::Font::Weight::semibold))
                         .foregroundStyle(ui::ShapeStyle::primary()),
                     ui::Spacer(), std::move(badge), chevron()})
      .padding()
      .background(ui::RoundedRectangle(12, ui::RoundedCornerStyle::continuous).fill(palette::parchment()));
}

// Shared by the profile card and the plain rows, so that they get the same tap style and each has
// an identifier.
ui::View rowButton(std::function<void()> action, ui::View label, const QString &identifier) {
  return ui::Button(std::move(action), std::move(label)).buttonStyle(VTHapticButtonStyle::plainTap()).accessibilityIdentifier(identifier);
}

// The heading is the fixed word "You"; the profile name shows up only as the initial in the
// avatar.
ui::View profileCard(const QString &initial, const QString &displayedEmail) {
  const ui::View avatar =
      ui::ZStack({ui::Circle().fill(ui::Color::blue().opacity(0.2)),
                  ui::Text(initial).font(ui::Font::title2().bold()).foregroundStyle(ui::Color::blue())})
          .frame(56, 56);
  return ui::HStack(ui::VerticalAlignment::center(), 16.0,
                    {avatar,
                     ui::VStack(ui::HorizontalAlignment::leading(), 4.0,
                                {ui::Text(QStringLiteral("You"))
                                     .font(ui::Font::headline())
                                     .foregroundStyle(ui::ShapeStyle::primary()),
                                 ui::Text(displayedEmail)
                                     .font(ui::Font::subheadline())
                                     .foregroundStyle(ui::ShapeStyle::secondary())})
                         .layoutPriority(1),
                     ui::Spacer(), chevron()})
      .frameMaxWidth(ui::infinity, ui::Alignment::leading())
      .padding()
      .contentShape(ui::Rectangle())
      .background(ui::RoundedRectangle(16, ui::RoundedCornerStyle::continuous)
                      .fill(palette::parchment())
                      .shadow(ui::Color::black().opacity(0.05), 4, 0, 2));
}

// Each time the page comes on screen: the display strings are read again,
// then the feedback conversation is loaded for the unread dot.
QCoro::Task<> pageAppeared(platform::CancellationToken token, bool onScreen, ui::State<QString> userName,
                           ui::State<QString> userEmail) {
  // The task is also started when the page goes off screen, because its key changes then too; that
  // run has nothing to do.
  if (!onScreen) co_return;
  // Must be the key that AccountDetailsScreen writes, or an edited name would be lost on the next
  // appearance.
  userName = storedString("user_profile_name");
  // The session's address wins and the stored one is the fallback, the same order body() uses for
  // displayedEmail.
  userEmail = AuthManager::shared().currentUserEmail.get().value_or(storedString("user_email"));
  // Comes last so that the card's text does not wait for the conversation to load.
  co_await FeedbackService::shared().load();
}

}  // namespace account_overview_detail

// Gives the avatar's letter: for "  ann " the loops stop at from = 2 and to = 5, and the result is
// "A".
QString AccountOverviewView::profileInitial(const QString &userName) {
  qsizetype from = 0, to = userName.size();
  // Spaces and tabs are the only characters skipped.
  const auto isBlank = [](QChar c) { return c == u' ' || c == u'\t'; };
  while (from < to && isBlank(userName[from])) ++from;
  while (to > from && isBlank(userName[to - 1])) --to;
  // Covers both an empty name and one made of blanks, and keeps the index below within the string.
  if (from == to) return QStringLiteral("?");
  // A letter outside the basic plane is two code units; keep it whole.
  const qsizetype length = userName[from].isHighSurrogate() && from + 1 < to ? 2 : 1;
  // `length` is 2 only when the second unit lies before `to`, so a lone high surrogate at the end
  // is taken by itself. Upper-casing can lengthen the text: "ß" gives "SS".
  return userName.mid(from, length).toUpper();
}

// Static, so the Tutorial row's action can call it without capturing this view.
std::vector<TutorialStep> AccountOverviewView::tutorialSteps(bool hasHabits) {
  return TutorialStep::introSteps(hasHabits);
}

ui::View AccountOverviewView::body(ui::Context &ctx) const {
  namespace d = account_overview_detail;
  // Read while the state is first set up, so the card has a name to show before pageAppeared() has
  // run.
  const ui::State<QString> userName = ctx.stateWith<QString>([] { return d::storedString("user_profile_name"); });
  const ui::State<QString> userEmail = ctx.stateWith<QString>([] { return d::storedString("user_email"); });
  const ui::State<bool> showLogoutAlert = ctx.state(false);
  const ui::State<bool> showAbout = ctx.state(false);
  const ui::State<bool> showSettings = ctx.state(false);
  const ui::State<bool> showDetails = ctx.state(false);
  const ui::State<bool> showFeedback = ctx.state(false);
  // Observed, not merely fetched, so that a changed address or newly loaded messages rebuild the
  // page.
  AuthManager &authManager = ctx.observe(AuthManager::shared());
  FeedbackService &feedback = ctx.observe(FeedbackService::shared());

  // Falls back to the stored address while the session has none.
  const QString displayedEmail = authManager.currentUserEmail.get().value_or(*userEmail);
  const bool hasUnread = unreadDeveloperMessageCount(feedback.messages.get()) >= 1;
  // The tab container keeps every page built; this one is on screen while its
  // tab is selected and nothing is pushed over it.
  const bool onScreen = ctx.environment<MacTabActiveKey>() && !*showAbout && !*showSettings && !*showDetails &&
                        !*showFeedback;

  // Handed to the feedback row as its badge; it depends on the messages pageAppeared() loads.
  const ui::View feedbackDot =
      ui::when(hasUnread, [] {
        return ui::Circle().fill(ui::ShapeStyle::tint()).frame(9, 9).accessibilityIdentifier(
            QStringLiteral("dot-feedback-unread"));
      });

  // clang-format off
  const ui::View content = ui::VStack(ui::HorizontalAlignment::center(), 20.0, {
      d::rowButton([showDetails] { showDetails = true; }, d::profileCard(profileInitial(*userName), displayedEmail),
                   QStringLiteral("card-account-profile")),
      TutorialAnchorModifier(QStringLiteral("btn-settings"),
          d::rowButton([showSettings] { showSettings = true; },
                       d::accountRow(QStringLiteral("gearshape"), QStringLiteral("Settings")),
                       QStringLiteral("btn-settings"))),
      d::rowButton([showFeedback] { showFeedback = true; },
                   d::accountRow(QStringLiteral("bubble.left.and.bubble.right"), QStringLiteral("Send Feedback"),
                                 feedbackDot),
                   QStringLiteral("btn-feedback")),
      TutorialAnchorModifier(QStringLiteral("btn-tutorial"),
          d::rowButton([] {
                         // The tab switch is requested before the tutorial starts, so the steps do
                         // not begin with the account tab still selected.
                         TabSelectionRequest::shared().select(0, true);
                         // Looked up at the tap and not when the page is built, so a habit added
                         // in between counts.
                         const bool hasHabits = !HabitController::shared().habits.get().empty();
                         TutorialController::shared().start(tutorialSteps(hasHabits));
                       },
                       d::accountRow(QStringLiteral("sparkles"), QStringLiteral("Tutorial")),
                       QStringLiteral("btn-tutorial"))),
      d::rowButton([showAbout] { showAbout = true; },
                   d::accountRow(QStringLiteral("info.circle"), QStringLiteral("About")),
                   QStringLiteral("btn-about")),
  }).padding();

  // This button only raises the alert; the sign-out itself is in the alert's destructive action.
  const ui::View logOut = QATapModifier(QStringLiteral("btn-logout"),
      ui::Button([showLogoutAlert] { showLogoutAlert = true; },
                 ui::Text(QStringLiteral("Log Out"))
                     .font(ui::Font::subheadline().weight(ui::Font::Weight::semibold))
                     .foregroundStyle(ui::Color::red()))
          .accessibilityIdentifier(QStringLiteral("btn-logout")));

  // From here on `page` is wrapped again and again: each call takes the view so far and returns a
  // new one, so a result that is not assigned back loses its destination or alert.
  ui::View page = pageBar(
      ui::ScrollView(ui::Axes::only(ui::Axis::vertical), true, centredColumn(content))
          .background(palette::parchment().ignoresSafeArea())
          .navigationTitle(QString()),
      logOut);

  // A binding and not a copy, so typing on the details page updates userName here and with it the
  // avatar's initial.
  const ui::Binding<QString> nameBinding = userName.binding();
  // The address is captured as it stood when this body was built; saveEmail() asks the session
  // again before comparing.
  page = pushedPageDestination(page, showDetails.binding(), [nameBinding, displayedEmail] {
    return ui::View(AccountDetailsScreen(nameBinding, displayedEmail));
  });
  page = pushedPageDestination(page, showAbout.binding(), [] { return ui::View(AboutScreen{}); });
  page = pushedPageDestination(page, showSettings.binding(), [] { return ui::View(AccountSettingsView{}); });
  page = pushedPageDestination(page, showFeedback.binding(), [] { return ui::View(FeedbackChatPage{}); });

  page = page.alert(QStringLiteral("Log Out"), showLogoutAlert.binding(),
                    {ui::AlertButton{QStringLiteral("Cancel"), ui::ButtonRole::cancel, [] {},
                                     QStringLiteral("btn-logout-cancel")},
                     ui::AlertButton{QStringLiteral("Log Out"), ui::ButtonRole::destructive,
                                     [userName, userEmail] {
                                       // Detached because an alert action cannot await; the
                                       // sign-out goes on by itself after the handler returns.
                                       platform::detach(AuthManager::shared().signOutAfterPushing());
                                       // Empties the states behind the card at once: the initial
                                       // turns to "?" without waiting for the sign-out. The user
                                       // defaults are not written here.
                                       userName = QString();
                                       userEmail = QString();
                                     },
                                     QStringLiteral("btn-logout-confirm")}},
                    QStringLiteral("Are you sure you want to log out?"));

  // onScreen is both the task's key and its argument. Opening Feedback turns it false and coming
  // back turns it true, so the conversation is loaded again and the unread dot reflects what was
  // read.
  return ui::NavigationStack(
      page.task(ui::AnyHashable(onScreen), &d::pageAppeared, onScreen, userName, userEmail));
  // clang-format on
}

}  // namespace vantry
