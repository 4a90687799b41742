/*
 * Shows the sign-in gate: one state object decides which of four forms appears, and the forms read
 * from it and call back into it. The body observes that state, builds the title and the current
 * form into a column, and places it on the canvas. Fields edit the state's published texts through
 * bindings, while buttons call its methods from closures that share ownership of it. A second
 * observed object, the test state, feeds change hooks wrapped around the whole page, so typing and
 * submitting can be driven from outside.
 */
#include "AuthGateView.h"

#include <memory>

#include "Account/Screens/AuthCanvas.h"
#include "Account/Screens/AuthCodeField.h"
#include "Account/Screens/AuthCredentialsFields.h"
#include "Account/Screens/AuthEmailField.h"
#include "Account/Screens/AuthErrorText.h"
#include "Account/AuthGateState.h"
#include "Account/Screens/AuthMasthead.h"
#include "Account/Screens/AuthOrRule.h"
#include "Account/Screens/AuthPrimaryButton.h"
#include "Account/Screens/AuthProviderButton.h"
#include "Account/Screens/AuthSecondaryButton.h"
#include "Account/Screens/AuthSentNote.h"
#include "Account/Screens/QASignInHooks.h"
#include "Developer/AuthTestState.h"
#include "Developer/TapIndicator.h"
#include "platform/ui/Environment.h"
#include "platform/ui/GeometryReader.h"
#include "platform/ui/LayoutModifiers.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Stack.h"

namespace vantry {
namespace auth_gate_view_detail {

using Gate = std::shared_ptr<AuthGateState>;
using Screen = AuthGateState::Screen;
using Door = AuthGateState::Door;

// Makes a two-way binding to one published field, picked by member pointer. Both closures hold a
// shared pointer, so the state outlives any field still using it. The password and magic-link
// forms bind the same email member and therefore edit one text.
ui::Binding<QString> bind(const Gate &gate, platform::Published<QString> AuthGateState::*field) {
  return ui::Binding<QString>([gate, field] { return ((*gate).*field).get(); },
                              [gate, field](const QString &value) { ((*gate).*field).set(value); });
}

// The gate's requests run on as tasks of their own; the state drops their
// results if the gate has gone by the time they answer.
std::function<void()> submitPassword(const Gate &gate) {
  return [gate] { (void)gate->submitPassword(); };
}
// Serves the Return key, the send button and the resend button alike. Only the send button is
// given canSendLink; Return and resend call straight into the state.
std::function<void()> sendLink(const Gate &gate) {
  return [gate] { (void)gate->sendLink(); };
}
std::function<void()> submitCode(const Gate &gate) {
  return [gate] { (void)gate->submitCode(); };
}

ui::View spaced(ui::View view, double above) { return view.padding(ui::Edge::top, above); }

// One button per entry of the provider list, each with its own loading and enabled flags. The
// cancel button follows while any provider is busy, whichever it is, since the state tracks a
// single busy provider.
ui::View providerButtons(const Gate &gate) {
  ui::Views buttons;
  for (const AuthOAuthProvider provider : kAllAuthOAuthProviders)
    buttons.push_back(AuthProviderButton(provider, gate->isProviderLoading(provider),
                                         gate->isProviderEnabled(provider),
                                         [gate, provider] { (void)gate->startProvider(provider); }));
  // The browser sign-in waits for the browser to come back; this lets the user
  // give up on it without waiting for its time-out.
  buttons.push_back(ui::when(gate->busyProvider.get().has_value(), [&] {
    return AuthSecondaryButton(QStringLiteral("Cancel browser sign-in"), [gate] { gate->cancelProvider(); })
        .accessibilityIdentifier(QStringLiteral("btn-cancel-provider"));
  }));
  return ui::VStack(ui::HorizontalAlignment::center(), 12.0, std::move(buttons));
}

// While a request runs: a slow or silent server can be given up on (Escape too).
ui::View cancelRequestButton(const Gate &gate) {
  // Follows isLoading, whereas the browser sign-in's cancel button follows busyProvider; each
  // calls its own cancel method.
  return ui::when(gate->isLoading.get(), [&] {
    return spaced(AuthSecondaryButton(QStringLiteral("Cancel"), [gate] { gate->cancelRequest(); })
                      .keyboardShortcut(ui::KeyboardShortcut::cancelAction())
                      .accessibilityIdentifier(QStringLiteral("btn-cancel-request")),
                  4);
  });
}

ui::View passwordForm(const Gate &gate) {
  // Read once, so the note at the top and the sign-out button at the bottom appear together.
  const bool lapsed = gate->showsLapsedNote();
  // The stack has no spacing; each child carries its own gap above, so an absent row leaves no
  // hole. The error text needs no gap added because it brings 12 points of its own.
  return ui::VStack(
      ui::HorizontalAlignment::center(), 0.0,
      {ui::when(lapsed,
                [&] {
                  return spaced(AuthSentNote(gate->lapsedNote()), 20)
                      .accessibilityIdentifier(QStringLiteral("note-session-lapsed"));
                }),
       spaced(providerButtons(gate), 32), spaced(AuthOrRule(), 20),
       spaced(AuthCredentialsFields(bind(gate, &AuthGateState::email), bind(gate, &AuthGateState::password),
                                    gate->isCreating.get(), submitPassword(gate)),
              20),
       AuthErrorText(gate->errorLine()),
       spaced(AuthPrimaryButton(gate->passwordPrimaryTitle(), gate->isLoading.get(),
                                gate->canSubmitPassword(), submitPassword(gate))
                  .accessibilityIdentifier(gate->passwordPrimaryIdentifier()),
              16),
       cancelRequestButton(gate),
       spaced(AuthSecondaryButton(gate->toggleCreatingTitle(), [gate] { gate->toggleCreating(); })
                  .accessibilityIdentifier(QStringLiteral("btn-toggle-signup")),
              4),
       AuthSecondaryButton(QStringLiteral("Email me a magic link instead"),
                           [gate] { gate->switchDoor(Door::magicLink); })
           .accessibilityIdentifier(QStringLiteral("btn-goto-magic-link")),
       ui::when(lapsed, [&] {
         return AuthSecondaryButton(gate->signOutLapsedTitle(), [gate] { gate->signOutLapsed(); })
             .accessibilityIdentifier(QStringLiteral("btn-signout-lapsed"));
       })});
}

// Shares the email text, the error line and the loading flag with the password form; switching
// goes through the state, which then decides the screen.
ui::View magicLinkForm(const Gate &gate) {
  return ui::VStack(
      ui::HorizontalAlignment::center(), 0.0,
      {AuthSentNote(QStringLiteral(
           "We'll email you a link that signs you in. No password, and a new address gets an account.")),
       spaced(AuthEmailField(bind(gate, &AuthGateState::email), sendLink(gate)), 20),
       AuthErrorText(gate->errorLine()),
       spaced(AuthPrimaryButton(QStringLiteral("Send a magic link"), gate->isLoading.get(),
                                gate->canSendLink(), sendLink(gate))
                  .accessibilityIdentifier(QStringLiteral("btn-send-magic-link")),
              16),
       cancelRequestButton(gate),
       spaced(AuthSecondaryButton(QStringLiteral("Use a password instead"),
                                  [gate] { gate->switchDoor(Door::password); })
                  .accessibilityIdentifier(QStringLiteral("btn-goto-password")),
              4)});
}

// Two independent requests start from here: submitting the code, by Return or the main button, and
// sending another link. Both show through the same error line and loading flag.
ui::View checkInbox(const Gate &gate) {
  return ui::VStack(ui::HorizontalAlignment::center(), 0.0,
                    {AuthSentNote(gate->waitingNote()),
                     spaced(AuthCodeField(bind(gate, &AuthGateState::code), submitCode(gate)), 24),
                     AuthErrorText(gate->errorLine()),
                     spaced(AuthPrimaryButton(QStringLiteral("Sign in"), gate->isLoading.get(),
                                              gate->canSubmitCode(), submitCode(gate))
                                .accessibilityIdentifier(QStringLiteral("btn-submit-email-code")),
                            16),
                     cancelRequestButton(gate),
                     spaced(AuthSecondaryButton(QStringLiteral("Send another link"), sendLink(gate))
                                .accessibilityIdentifier(QStringLiteral("btn-resend-magic-link")),
                            4),
                     AuthSecondaryButton(QStringLiteral("Use a different email"), [gate] {
                       gate->useDifferentEmail();
                     }).accessibilityIdentifier(QStringLiteral("btn-change-email"))});
}

// Has no field and no main button: the only action offered is going back.
ui::View accountCreated(const Gate &gate) {
  return ui::VStack(
      ui::HorizontalAlignment::center(), 0.0,
      {AuthSentNote(gate->waitingNote()), AuthErrorText(gate->errorLine()),
       spaced(AuthSecondaryButton(QStringLiteral("Back to sign in"), [gate] { gate->backToSignIn(); })
                  .accessibilityIdentifier(QStringLiteral("btn-back-to-signin")),
              16)});
}

ui::View screenOf(const Gate &gate) {
  const Screen screen = gate->screen();
  ui::View view;
  // There is no default case, so a new screen value needs a case here or the view stays as
  // default-constructed.
  switch (screen) {
    case Screen::passwordForm:
      view = passwordForm(gate);
      break;
    case Screen::magicLinkForm:
      view = magicLinkForm(gate);
      break;
    case Screen::checkInbox:
      view = checkInbox(gate);
      break;
    case Screen::accountCreated:
      view = accountCreated(gate);
      break;
  }
  // Each screen is its own view: its fields start fresh when it comes back.
  return view.id(int(screen));
}

// The QA sign-in test types into the magic-link form and submits it. The hooks
// act on changes only, never when the gate first shows.
ui::View withAutomationHooks(ui::View content, const Gate &gate, const AuthTestState &authTest) {
  return content
      .onChange(authTest.shouldNavigateToLogin.get(),
                [gate](const bool &, const bool &now) { gate->qaNavigateToLoginChanged(now); })
      .onChange(authTest.nextCharToType.get(),
                [gate](const QString &, const QString &now) {
                  // Clearing the character after it is taken makes a repeated letter count as a
                  // change: for "oo" the value goes o, empty, o. Without the clearing, the second
                  // o would equal the first and the hook would not run.
                  if (gate->qaNextCharChanged(now))
                    AuthTestState::shared().nextCharToType.setIfChanged(QString());
                })
      .onChange(authTest.shouldSubmit.get(), [gate](const bool &, const bool &now) {
        // Worked out before qaSubmitChanged is called, so the tap mark reflects the state as the
        // request found it. The state is told of the change in either case, even when no tap is
        // shown.
        const bool willSubmit =
            gate->qaHooksActive() && now && !gate->email.get().isEmpty() && !gate->isLoading.get();
        if (willSubmit) TapIndicator::shared().tap(QStringLiteral("btn-send-magic-link"));
        gate->qaSubmitChanged(now);
      });
}

}  // namespace auth_gate_view_detail

ui::View AuthGateView::body(ui::Context &ctx) const {
  using namespace auth_gate_view_detail;  // NOLINT: function scope
  // The state is created through the context and kept across rebuilds, so typed text survives a
  // redraw. Observing it is what makes the body run again when a published field changes.
  const Gate gate = ctx.stateObject<AuthGateState>([] { return new AuthGateState(); });
  ctx.observe(*gate);
  const AuthTestState &authTest = ctx.observe(AuthTestState::shared());

  // The title and the screen keep their full height; the spacers share what is
  // left, so short content sits in the middle of the window. A window shorter
  // than the content (a small screen at a large scale) scrolls to the rest.
  const ui::View column =
      ui::VStack(ui::HorizontalAlignment::center(), 0.0,
                 {ui::Spacer(32), AuthMasthead(gate->mastheadTitle()).fixedSize(false, true),
                  screenOf(gate).fixedSize(false, true), ui::Spacer(32)});
  // The minimum height gives the spacers room to share. With 800 points measured and 500 of title
  // and form, each spacer takes 150; with 780 of content they stay at 32, making 844, and the
  // column scrolls.
  const ui::View scrolling = ui::GeometryReader([column](const ui::GeometryProxy &g) {
    return ui::View(
        ui::ScrollView(ui::verticalAxis, false, column.frame(ui::FrameLimits{.minHeight = g.size().height()})));
  });
  return withAutomationHooks(AuthCanvas(scrolling), gate, authTest)
      .onAppear([gate] {
        // Done on appearing and not in the body, which runs at each redraw and would repeat the
        // prefill.
        gate->prefillLapsedEmail();
        noteGateOnScreen(gate);
      })
      .environment<ui::ColorSchemeKey>(ui::ColorScheme::dark)
      .accessibilityIdentifier(QStringLiteral("auth-gate"));
}

}  // namespace vantry
