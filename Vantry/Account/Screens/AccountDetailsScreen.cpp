/*
 * Lays out the "You" form and carries out e-mail changes. Submitting the e-mail field and moving
 * focus away from it both start saveEmail() as a detached task, which checks the draft, awaits
 * AuthManager and reports through the ui::State handles bundled in EmailSave. body() reads those
 * states back as the spinner and the caption under the field. Name and phone take no part in this:
 * their onChange handlers write straight to the user defaults.
 */
#include "AccountDetailsScreen.h"

#include "Account/AuthManager.h"
#include "Kit/ColorHex.h"
#include "Kit/VTPalette.h"

#include "platform/core/Async.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextField.h"

namespace vantry {
namespace account_details_detail {

// AccountOverviewView.cpp reads this same key as a literal, so the two must change together.
const QString kProfileNameKey = QStringLiteral("user_profile_name");
const QString kProfilePhoneKey = QStringLiteral("user_profile_phone");

// The line under a field; isError turns it from the secondary colour to red.
struct Caption {
  QString text;
  bool isError = false;
};

// A titled field on its rounded card, with an optional caption under it.
ui::View fieldBlock(const QString &title, ui::View field, const std::optional<Caption> &caption) {
  ui::Views column{
      ui::Text(title)
          .font(ui::Font::caption().weight(ui::Font::Weight::semibold))
          .foregroundStyle(ui::ShapeStyle::secondary()),
      field.font(ui::Font::body())
          .textFieldStyle(ui::TextFieldStyle::plain)
          .frameMaxWidth(ui::infinity, ui::Alignment::leading())
          .padding(ui::EdgeInsets(14, 16, 14, 16))
          .background(ui::RoundedRectangle(14, ui::RoundedCornerStyle::continuous).fill(colorFromHex(u"D6CFB8"))),
  };
  if (caption) {
    ui::View text = ui::Text(caption->text).font(ui::Font::caption());
    text = caption->isError ? text.foregroundStyle(ui::Color::red()) : text.foregroundStyle(ui::ShapeStyle::secondary());
    column.push_back(text.padding(ui::Edges::horizontal(), 4));
  }
  return ui::VStack(ui::HorizontalAlignment::leading(), 8.0, std::move(column));
}

// Nobody awaits the task, so its outcome reaches the user through the states in `save` alone.
void startSave(const AccountDetailsScreen::EmailSave &save) { platform::detach(AccountDetailsScreen::saveEmail(save)); }

}  // namespace account_details_detail

// The full stop may stand anywhere: "a.b@c" passes, while "a@b" and "a.b@" do not.
bool AccountDetailsScreen::looksLikeEmail(const QString &address) {
  return address.contains(u'@') && address.contains(u'.') && !address.endsWith(u'@');
}

// Takes EmailSave by value so that the coroutine frame owns the handles across the await, after
// the event handler that started it has returned.
QCoro::Task<> AccountDetailsScreen::saveEmail(EmailSave save) {
  AuthManager &auth = AuthManager::shared();
  const QString trimmed = save.draftEmail->trimmed();
  // The session's address comes first because the one the page was opened with goes stale once a
  // change has succeeded.
  const QString current = auth.currentUserEmail.get().value_or(save.email);
  platform::Result<AuthManager::EmailChange> result;
  // Pressing Done and then leaving the field starts two saves; the second stops here while the
  // first is waiting for its reply.
  if (*save.isSavingEmail) co_return;
  // Differences in case alone do not count as a change. An old error is cleared but the notice
  // stays, so leaving the field after a successful change does not wipe "Email updated."
  if (trimmed.toLower() == current.toLower()) {
    save.emailError = std::nullopt;
    co_return;
  }
  if (!looksLikeEmail(trimmed)) {
    // The draft is left as typed so the user can correct it, unlike after a failed request, which
    // puts the current address back.
    save.emailError = QString::fromUtf8(kMalformedEmail);
    save.emailNotice = std::nullopt;
    co_return;
  }
  // Set before the await, with no suspension since the check above, so two saves cannot both get
  // past it.
  save.isSavingEmail = true;
  save.emailError = std::nullopt;
  save.emailNotice = std::nullopt;

  result = co_await auth.changeEmail(trimmed);
  // The new address is not in force yet, so the notice names both: the one to check and the one
  // that still signs in.
  if (result.ok() && result.value().pendingConfirmation) {
    save.emailNotice = QStringLiteral("Check ") + result.value().address +
                       QStringLiteral(" for the confirmation link. You'll keep signing in with ") + current +
                       QStringLiteral(" until you click it.");
  } else if (result.ok()) {
    // Shows the address as the reply gives it, which replaces the typed text.
    save.draftEmail = result.value().address;
    save.emailNotice = QStringLiteral("Email updated.");
  } else {
    save.emailError = result.error().description;
    save.draftEmail = current;
  }
  // No branch after the await returns early, so each of the three outcomes gets here; an early
  // return would leave the spinner on and block later saves.
  save.isSavingEmail = false;
}

ui::View AccountDetailsScreen::body(ui::Context &ctx) const {
  namespace d = account_details_detail;
  // Starts empty and is filled by onAppear below with the address the page was opened with.
  const ui::State<QString> draftEmail = ctx.state(QString());
  const ui::State<QString> phone =
      ctx.stateWith<QString>([] { return platform::UserDefaults::standard().string(d::kProfilePhoneKey).value_or(QString()); });
  const ui::State<std::optional<QString>> emailNotice = ctx.state(std::optional<QString>());
  const ui::State<std::optional<QString>> emailError = ctx.state(std::optional<QString>());
  const ui::State<bool> isSavingEmail = ctx.state(false);
  const ui::State<std::optional<Field>> focusedField = ctx.state(std::optional<Field>());

  const EmailSave save{draftEmail, emailNotice, emailError, isSavingEmail, email};
  const ui::Binding<std::optional<Field>> focus = focusedField.binding();

  std::optional<d::Caption> emailCaption;
  // An error takes precedence over a notice if both are set.
  if (*emailError) emailCaption = d::Caption{**emailError, true};
  else if (*emailNotice) emailCaption = d::Caption{**emailNotice, false};

  const ui::View nameField = ui::TextField(QStringLiteral("Your name"), userName)
                                 .focused(focus, Field::name)
                                 .accessibilityIdentifier(QStringLiteral("field-account-name"));
  const ui::View emailField =
      ui::HStack(ui::VerticalAlignment::center(), 10.0,
                 {ui::TextField(QString::fromUtf8(kEmailPlaceholder), draftEmail.binding())
                      .autocorrectionDisabled()
                      .submitLabel(ui::SubmitLabel::done)
                      .focused(focus, Field::email)
                      .onSubmit([save] { d::startSave(save); })
                      .accessibilityIdentifier(QStringLiteral("field-account-email")),
                  ui::when(*isSavingEmail, [] {
                    return ui::ProgressView().accessibilityIdentifier(QStringLiteral("progress-account-email"));
                  })});
  const ui::View phoneField = ui::TextField(QStringLiteral("(555) 555-5555"), phone.binding())
                                  .focused(focus, Field::phone)
                                  .accessibilityIdentifier(QStringLiteral("field-account-phone"));

  // A local copy lets the onAppear closure carry the address itself instead of a pointer to this
  // component.
  const QString openedWith = email;
  // clang-format off
  return ui::ScrollView(ui::Axes::only(ui::Axis::vertical), true,
      ui::VStack(ui::HorizontalAlignment::leading(), 22.0, {
          d::fieldBlock(QStringLiteral("Name"), nameField, std::nullopt),
          d::fieldBlock(QStringLiteral("Email"), emailField, emailCaption),
          d::fieldBlock(QStringLiteral("Phone"), phoneField,
                        d::Caption{QStringLiteral("Only stored on this device for now."), false}),
      })
          .frameMaxWidth(ui::infinity, ui::Alignment::leading())
          .padding()
          .padding(ui::Edge::top, 16)
          .accessibilityIdentifier(QStringLiteral("card-account-details")))
      .background(palette::parchment().ignoresSafeArea())
      .navigationTitle(QStringLiteral("You"))
      .onAppear([draftEmail, openedWith] { draftEmail = openedWith; })
      .onChange(focusedField.get(), [save](const std::optional<Field> &old, const std::optional<Field> &) {
        // Looks at the field being left: going from e-mail to phone, or to no field, saves, while
        // going from name to e-mail does not.
        if (old == Field::email) d::startSave(save);
      })
      .onChange(userName.get(), [](const QString &, const QString &now) {
        platform::UserDefaults::standard().set(d::kProfileNameKey, now);
      })
      .onChange(phone.get(), [](const QString &, const QString &now) {
        platform::UserDefaults::standard().set(d::kProfilePhoneKey, now);
      });
  // clang-format on
}

}  // namespace vantry
