/*
 * Builds the frame that question pages share and the amount question that sits in it. The rate
 * lives in the shared draft, while the step's own state holds only the typed text, whether the
 * field is open, and its focus. Typing writes to the draft whenever the text yields an amount, and
 * closing the field clamps the result; the plus and minus buttons close an open field before they
 * step. The Next link hands the same draft to the window step, so the rate needs no separate
 * saving.
 */
#include "Social/Screens/ContractQuestionnaire.h"

#include "Kit/ColorHex.h"
#include "Kit/NavigationLink.h"
#include "Kit/VTHapticButtonStyle.h"
#include "Social/ContractAmount.h"
#include "Social/ContractPalette.h"
#include "Social/Screens/ContractWindowStep.h"

#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/GeometryReader.h"
#include "platform/ui/Image.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextField.h"

namespace vantry {
namespace {

ui::Color questionInk() { return contractInk(); }
ui::Color questionPageColor() { return contractPaper(); }
ui::Color questionSecondary() { return contractSecondaryInk(); }
ui::Font questionSerif(double size, ui::Font::Weight weight = ui::Font::Weight::regular) {
  return contractSerif(size, weight);
}

}  // namespace

// A clear geometry reader behind the content reports its height through a preference, and the
// height is stored in state to become the scroll view's maximum. A background takes the size of
// the view it sits behind, so measuring does not alter what is measured.
ui::View ContractFittedScrollView::body(ui::Context &ctx) const {
  const ui::State<double> contentHeight = ctx.state(0.0);
  // Read inside the scroll view: its content's preferences stop at it.
  const ui::View measured =
      content
          .background(ui::GeometryReader([](const ui::GeometryProxy &g) {
            return ui::View(ui::Color::clear()).preference<ContractContentHeightKey>(g.size().height());
          }))
          .onPreferenceChange<ContractContentHeightKey>([contentHeight](double h) { contentHeight = h; });
  // Zero means not measured yet; taking it as the cap would collapse the list, so the first layout
  // has no cap. With content 300 high, the view takes 300 where 500 is free, but takes 200 and
  // scrolls where only 200 is free.
  const double cap = *contentHeight > 0 ? *contentHeight : ui::infinity;
  // Sized before the page's spacers: it takes what its content needs, or all the room there is.
  return ui::View(ui::ScrollView(ui::verticalAxis, true, measured))
      .frame(ui::FrameLimits{.maxHeight = cap})
      .layoutPriority(1);
}

ui::View ContractQuestionPage::body() const {
  const ui::View stack =
      ui::VStack(ui::HorizontalAlignment::center(), 0.0,
                 {ui::Spacer(34),
                  ui::Text(question)
                      .font(questionSerif(26))
                      .foregroundColor(questionInk())
                      .multilineTextAlignment(ui::TextAlignment::center)
                      .fixedSize(false, true)
                      .frameMaxWidth()
                      .padding(ui::EdgeInsets(0, 20, 38, 20))
                      .accessibilityIdentifier(QStringLiteral("contract-step-question")),
                  content, ui::Spacer(0)})
          .frameMaxWidth();
  const ui::View counter = ui::Text(QStringLiteral("%1 of %2").arg(step).arg(stepCount))
                               .font(ui::Font::footnote().weight(ui::Font::Weight::semibold))
                               .foregroundColor(questionSecondary())
                               .accessibilityIdentifier(QStringLiteral("contract-step-counter"));
  // The footer is a bottom safe-area inset and not part of the stack, so it keeps its place
  // whatever the content's height, and its page-coloured background covers the area behind it. The
  // empty title leaves the title bar to the counter.
  return stack.background(questionPageColor().ignoresSafeArea())
      .safeAreaInset(ui::Edge::bottom,
                     footer.padding(ui::EdgeInsets(10, 20, 8, 20)).background(questionPageColor().ignoresSafeArea()))
      .navigationTitle(QString())
      .toolbar({ui::ToolbarItem{ui::ToolbarPlacement::principal, counter}});
}

ui::View ContractNextLink::body() const {
  const ui::View label = ui::Text(title)
                             .font(ui::Font::system(17, ui::Font::Weight::semibold))
                             .foregroundColor(enabled ? questionPageColor() : questionSecondary())
                             .frameMaxWidth()
                             .padding(ui::EdgeInsets(15, 0, 15, 0))
                             .background(ui::Capsule().fill(enabled ? questionInk() : colorFromHex(u"D6CFB8")));
  // The muted colours above only show the state; this disabled call is what stops the link from
  // opening. The destination is passed on as a callable, not as a finished page.
  return NavigationLink(destination, label)
      .buttonStyle(VTHapticButtonStyle::plainTap())
      .disabled(!enabled)
      .accessibilityIdentifier(QStringLiteral("contract-next"));
}

ui::View ContractAmountStep::body(ui::Context &ctx) const {
  const ui::State<bool> typing = ctx.state(false);
  const ui::State<QString> typed = ctx.state(QString());
  const ui::State<bool> focused = ctx.state(false);
  const std::shared_ptr<ContractDraft> d = draft;
  // The field and the buttons change the draft directly, so the body has to observe it; otherwise
  // the amount and the button limits worked out below would stay at their old values.
  ctx.observe(*d);
  const qint64 rate = d->rateCents();
  const QString money = contractMoneyText(rate);

  // Closes the typed edit: clamps the last amount written, empties the text and brings the button
  // back. It can run twice for one edit, from a step button and again from the lost focus, so it
  // only sets values and never adds to them.
  const auto commit = [d, typed, typing] {
    d->rateCents = clampContractRate(d->rateCents());
    typed = QString();
    typing = false;
  };
  const auto stepBy = [d, typing, focused, commit](qint64 by) {
    // An open field is closed first, so the step starts from the clamped amount. Were the upper
    // limit 10000 and the draft at 12000, a step of -500 would give 9500; without the commit,
    // 11500 would be clamped to 10000 and the press would seem to do nothing.
    if (*typing) {
      focused = false;
      commit();
    }
    d->rateCents = clampContractRate(d->rateCents() + by);
  };

  ui::View amount;
  if (*typing) {
    // Text that yields no amount stays in the field as typed, while the draft keeps the last
    // amount it was given.
    const ui::Binding<QString> text([typed] { return *typed; }, [typed, d](const QString &v) {
      typed = v;
      if (const auto cents = typedContractRate(v)) d->rateCents = *cents;
    });
    // Plain: the field is the amount itself, typed over, not a box around it.
    amount = ui::View(ui::View(ui::TextField(QString(), text, QString()).textFieldStyle(ui::TextFieldStyle::plain))
                          .font(questionSerif(56, ui::Font::Weight::semibold))
                          .foregroundColor(questionInk())
                          .multilineTextAlignment(ui::TextAlignment::center)
                          .focused(focused.binding())
                          .onSubmit([focused] { focused = false; })
                          .frameMaxWidth()
                          .onAppear([focused] { focused = true; })
                          .onChange(*focused, [commit](const bool &, const bool &now) {
                            // Return only drops the focus, so submitting and leaving the field
                            // both end in this one commit. Gaining focus fires the change too and
                            // is ignored.
                            if (!now) commit();
                          })
                          .accessibilityIdentifier(QStringLiteral("contract-amount-field")));
  } else {
    amount = ui::Button(
                 [typed, typing, d] {
                   // The text is set before the field opens, so the field starts with the draft's
                   // current amount.
                   typed = contractAmountEditText(d->rateCents());
                   typing = true;
                 },
                 ui::Text(money).font(questionSerif(56, ui::Font::Weight::semibold)).foregroundColor(questionInk()).frameMaxWidth())
                 .buttonStyle(VTHapticButtonStyle::plainTap())
                 .accessibilityLabel(money)
                 .accessibilityHint(QStringLiteral("Type an amount"))
                 .accessibilityIdentifier(QStringLiteral("contract-amount-value"));
  }

  // The symbols say nothing to a reader: each says what it does and the amount it acts on.
  const auto stepper = [&](const char *symbol, qint64 by, const char *id, const QString &name) {
    // The sign of the step is the direction, and each button is checked on its own: at the lower
    // end minus is disabled while plus still works.
    const bool allowed = canStepContractRate(rate, by);
    return ui::Button([stepBy, by] { stepBy(by); },
                      ui::Image::system(QString::fromLatin1(symbol))
                          .font(ui::Font::system(20, ui::Font::Weight::semibold))
                          .foregroundColor(allowed ? questionInk() : questionSecondary())
                          .frame(56, 56)
                          .background(ui::Circle().fill(colorFromHex(u"D6CFB8"))))
        .buttonStyle(VTHapticButtonStyle::plainTap())
        .disabled(!allowed)
        .accessibilityLabel(name)
        .accessibilityValue(money)
        .accessibilityIdentifier(QString::fromLatin1(id));
  };

  // The line below the amount is written from the draft, so while the user types it shows the
  // amount the text has produced so far.
  const ui::View content =
      ui::VStack(ui::HorizontalAlignment::center(), 10.0,
                 {amount,
                  ui::Text(money + QStringLiteral(" per day, per habit"))
                      .font(ui::Font::system(16))
                      .foregroundColor(questionSecondary())
                      .multilineTextAlignment(ui::TextAlignment::center),
                  ui::HStack(ui::VerticalAlignment::center(), 28.0,
                             {stepper("minus", -kContractRateStepCents, "contract-draft-rate-down",
                                      QStringLiteral("Decrease amount")),
                              stepper("plus", kContractRateStepCents, "contract-draft-rate-up",
                                      QStringLiteral("Increase amount"))})
                      .padding(ui::EdgeInsets(12, 0, 0, 0))
                      .accessibilityIdentifier(QStringLiteral("contract-draft-rate"))})
          .frameMaxWidth()
          .padding(ui::EdgeInsets(0, 20, 0, 20));
  // The amount is question 2 in both flows; only the total changes, 3 when the draft marks its
  // recipient as known and 4 otherwise. The empty braces stand for the Component base, which comes
  // first in aggregate initialisation.
  return ContractQuestionPage{{},
                              QStringLiteral("How much will you have to pay if you don't get a habit?"),
                              2,
                              d->recipientWasKnown ? 3 : 4,
                              content,
                              ContractNextLink{{}, QStringLiteral("Next"), true, [d] { return ui::View(ContractWindowStep{{}, d}); }}}
      .accessibilityIdentifier(QStringLiteral("contract-step-amount"));
}

}  // namespace vantry
