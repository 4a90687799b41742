#include "VTGiveUpDialog.h"

#include "Kit/AccentRed.h"
#include "Kit/ColorHex.h"
#include "Kit/VTHapticButtonStyle.h"
#include "Kit/VTPalette.h"

#include "platform/ui/Animation.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Transition.h"

namespace vantry {
namespace give_up_detail {

const ui::Color &titleInk() {
  static const ui::Color c = colorFromHex(u"2E2A24");
  return c;
}
const ui::Color &messageInk() {
  static const ui::Color c = colorFromHex(u"4A4339");
  return c;
}
const ui::Color &hintInk() {
  static const ui::Color c = colorFromHex(u"6B6252");
  return c;
}

ui::Font roundedBody(ui::Font::Weight weight) {
  return ui::Font::system(ui::Font::TextStyle::body, ui::Font::Design::rounded).weight(weight);
}

ui::View dialogButton(const QString &title, const ui::Color &labelColor, const ui::Color &background,
                      std::function<void()> action, const QString &identifier) {
  return ui::Button(std::move(action),
                    ui::Text(title)
                        .font(roundedBody(ui::Font::Weight::semibold))
                        .foregroundColor(labelColor)
                        .frameMaxWidth()
                        .frame(std::nullopt, 50)
                        .background(ui::RoundedRectangle(14, ui::RoundedCornerStyle::continuous).fill(background))
                        .contentShape(ui::Rectangle()))
      .buttonStyle(VTHapticButtonStyle::plainTap())
      .accessibilityIdentifier(identifier);
}

ui::View presentDialog(ui::View content, bool shown, std::function<ui::View()> makeDialog) {
  return content
      .overlay(ui::when(shown, [&] { return makeDialog().transition(ui::Transition::fade()); }), ui::Alignment::center())
      .animation(ui::Animation::easeInOut(0.18), shown);
}

}  // namespace give_up_detail

QString VTGiveUpDialog::phrase() { return QStringLiteral("I want to give up"); }

bool VTGiveUpDialog::canConfirm(const QString &typed) { return typed.trimmed().toLower() == phrase().toLower(); }

ui::View VTGiveUpDialog::body(ui::Context &ctx) const {
  using namespace give_up_detail;
  const ui::State<QString> typed = ctx.state(QString());
  const ui::State<bool> typing = ctx.state(false);
  const bool matches = canConfirm(*typed);
  const auto confirmAction = confirm;

  const ui::View textBlock =
      ui::VStack(ui::HorizontalAlignment::center(), 8.0,
                 {ui::Text(title)
                      .font(ui::Font::system(ui::Font::TextStyle::title3, ui::Font::Design::rounded)
                                .weight(ui::Font::Weight::semibold))
                      .foregroundColor(titleInk()),
                  ui::Text(message).font(ui::Font::callout()).foregroundColor(messageInk()),
                  ui::Text(QStringLiteral("Type \u201C") + phrase() + QStringLiteral("\u201D to confirm."))
                      .font(ui::Font::footnote())
                      .foregroundColor(hintInk())})
          .multilineTextAlignment(ui::TextAlignment::center)
          .fixedSize(false, true);

  const ui::View field = ui::TextField(phrase(), typed.binding())
                             .textFieldStyle(ui::TextFieldStyle::plain)
                             .multilineTextAlignment(ui::TextAlignment::center)
                             .font(roundedBody(ui::Font::Weight::medium))
                             .foregroundColor(titleInk())
                             .tint(titleInk())
                             .focused(typing.binding())
                             .onSubmit([typed, confirmAction] {
                               if (canConfirm(*typed) && confirmAction) confirmAction();
                             })
                             .accessibilityIdentifier(QStringLiteral("give-up-field"))
                             .padding(14)
                             .background(ui::RoundedRectangle(14, ui::RoundedCornerStyle::continuous)
                                             .fill(palette::parchment()));

  const ui::View confirmButton =
      matches ? dialogButton(confirmTitle, ui::Color::white(), accentRed(), confirm, QStringLiteral("give-up-confirm"))
              : dialogButton(confirmTitle, accentRed().opacity(0.55), accentRed().opacity(0.16), confirm,
                             QStringLiteral("give-up-confirm"));
  const ui::View buttonRow =
      ui::HStack(ui::VerticalAlignment::center(), 10.0,
                 {dialogButton(QStringLiteral("Cancel"), titleInk(), palette::parchment(), cancel,
                               QStringLiteral("give-up-cancel")),
                  confirmButton.disabled(!matches)})
          .animation(ui::Animation::easeInOut(0.2), matches);

  const ui::View card = ui::VStack(ui::HorizontalAlignment::center(), 16.0, {textBlock, field, buttonRow})
                            .padding(ui::EdgeInsets(24, 20, 20, 20))
                            .frameMaxWidth(340)
                            .background(ui::RoundedRectangle(20, ui::RoundedCornerStyle::continuous)
                                            .fill(palette::card()))
                            .shadow(ui::Color::black().opacity(0.18), 24, 0, 12)
                            .padding(ui::Edges::horizontal(), 28);

  // Read alone, as a dialog is: the page under the scrim takes no clicks. Escape
  // is Cancel: the dialog is drawn over the page, not presented, so the window's
  // own Escape does not reach it.
  return ui::onExitCommand(ui::ZStack(ui::Alignment::center(),
                                      {ui::Color::black().opacity(0.3).ignoresSafeArea(), card}),
                           cancel)
      .accessibilityAddTraits(ui::AccessibilityTrait::isModal)
      .environmentColorScheme(ui::ColorScheme::light)
      .onAppear([typing] { typing.set(true); });
}

ui::View vtGiveUpDialog(ui::View content, ui::Binding<bool> isPresented, QString title, QString message,
                        QString confirmTitle, std::function<void()> action) {
  const bool shown = isPresented.get();
  return give_up_detail::presentDialog(std::move(content), shown, [=]() -> ui::View {
    return VTGiveUpDialog(
        title, message, confirmTitle, [isPresented] { isPresented.set(false); },
        [isPresented, action] {
          isPresented.set(false);
          if (action) action();
        });
  });
}

ui::View VTGiveUpDialogDevScreen::body(ui::Context &ctx) const {
  static const ui::Color showAgainInk = colorFromHex(u"5B674B");
  const ui::State<bool> showing = ctx.state(true);
  ui::Views rows;
  for (const char *name : {"Filter on", "History", "Record your sites", "Allowed", "Blocked"}) {
    rows.push_back(ui::HStack({ui::Text(QString::fromUtf8(name))
                                   .font(ui::Font::system(19, ui::Font::Weight::semibold))
                                   .foregroundColor(give_up_detail::titleInk()),
                               ui::Spacer()})
                       .padding(18)
                       .background(ui::RoundedRectangle(18, ui::RoundedCornerStyle::continuous).fill(palette::card())));
  }
  rows.push_back(ui::Button([showing] { showing.set(true); },
                            ui::Text("Show it again")
                                .font(ui::Font::system(17, ui::Font::Weight::semibold))
                                .foregroundColor(showAgainInk))
                     .buttonStyle(VTHapticButtonStyle::plainTap())
                     .accessibilityIdentifier(QStringLiteral("give-up-dev-show")));
  rows.push_back(ui::Spacer());
  const ui::View screen =
      ui::ZStack({palette::parchment().ignoresSafeArea(),
                  ui::VStack(ui::HorizontalAlignment::center(), 14.0, std::move(rows)).padding(ui::EdgeInsets(12, 16, 24, 16))});
  return vtGiveUpDialog(screen, showing.binding(), QStringLiteral("Turn off the filter?"),
                        QStringLiteral("This forfeits an active staked month."), QStringLiteral("Turn off"), [] {});
}

}  // namespace vantry
