// The bottom of the friend chat: the error line, the action chips and the
// composer. A message is a poke carrying the typed text; after a send the
// thread reloads from the backend.
#include "FriendChatPage.h"

#include "Backend/BackendRefusals.h"
#include "Kit/ColorHex.h"
#include "Kit/NavigationLink.h"
#include "Kit/VTHapticButtonStyle.h"
#include "Social/Screens/FriendChatAskPage.h"
#include "Social/Screens/FriendChatLinks.h"
#include "Social/FriendChatStyle.h"
#include "Social/Screens/FriendContractExceptionPage.h"

#include "platform/core/Async.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextField.h"

namespace vantry {
namespace {

// Both parameters are held by value in the coroutine frame, so the detached send keeps the model
// and the habit names alive even after the page that started it is gone.
QCoro::Task<> sendTask(std::shared_ptr<FriendChatModel> model, std::vector<QString> missed) {
  co_await model->sendMessage(std::move(missed));
}

ui::View actionChip(const QString &title, const char *symbol) {
  const ui::Color accent = ui::Color::accentColor();
  return ui::Label(title, QString::fromLatin1(symbol))
      .font(ui::Font::footnote())
      .fontWeight(ui::Font::Weight::semibold)
      .foregroundColor(accent)
      .padding(ui::Edges::horizontal(), 12)
      .frame(std::nullopt, 32.0)
      .background(accent.opacity(0.14), ui::AnyShape(ui::Capsule()));
}

// `id` is the accessibility identifier, one per chip, and has nothing to do with friendship or
// user ids.
ui::View chipLink(const QString &title, const char *symbol, const char *id, std::function<ui::View()> destination) {
  return NavigationLink(std::move(destination), actionChip(title, symbol))
      .buttonStyle(VTHapticButtonStyle::plainTap())
      .accessibilityIdentifier(QString::fromLatin1(id));
}

}  // namespace

// Takes a snapshot of the model for one layout pass, while the closures below hold the shared
// model itself, so a tap acts on the state at that moment and not on these copies.
ui::View FriendChatPage::composerArea(const std::shared_ptr<FriendChatModel> &model,
                                      const std::vector<QString> &missedHabits, std::optional<HabitPeriod> period) {
  // Empty when the friendship is not among the loaded friends; the two chips that need a recipient
  // are then left out, while Poke stays.
  const std::optional<PokeRecipient> to = recipient(model->friendshipId);
  const QString name = friendName(model->friendshipId);
  // The model fills this only at the end of a load that ran through, so the exception chip is
  // missing until then, and afterwards whenever no contract line is in force.
  const std::vector<FriendContract> askable = model->askable.get();
  const bool sending = model->isSending.get();
  // Also false while a send is under way, so the one flag disables the button in both cases.
  const bool canSend = model->canSend();

  // Poke sends nothing: it writes a ready message into the draft and focuses the field, and the
  // text goes out only through the send button.
  ui::Views chips{
      ui::Button([model, missedHabits, period] { model->fillPoke(missedHabits, period); },
                 actionChip(QStringLiteral("Poke"), "hand.point.right.fill"))
          .buttonStyle(VTHapticButtonStyle::plainTap())
          .accessibilityIdentifier(QStringLiteral("friend-chat-poke")),
  };
  // The recipient is copied into the closure because the destination may be built after this
  // function has returned and `to` is gone.
  if (to)
    chips.push_back(chipLink(QStringLiteral("Ask to skip a delay"), "lock.open.rotation", "friend-chat-ask",
                             [r = *to] { return ui::View(FriendChatAskPage{{}, r}); }));
  if (!askable.empty())
    chips.push_back(chipLink(QStringLiteral("Ask for an exception"), "calendar.badge.minus", "friend-chat-exception",
                             [askable, name] { return ui::View(FriendContractExceptionPage{{}, askable, name}); }));
  // The questionnaire takes the optional as it is, so `to` is captured whole. The builder is
  // fetched from FriendChatLinks inside the closure, so it is the one set when the page opens and
  // not when the chip was made.
  if (to)
    chips.push_back(chipLink(QStringLiteral("Contract"), "signature", "friend-chat-contract",
                             [to] { return FriendChatLinks::contractQuestionnaire()(to); }));

  // Reads and writes go straight to the model, which is how a text set by `fillPoke` reaches the
  // field and how typed text reaches `canSend` and the length line.
  const ui::Binding<QString> draft([model] { return model->draft.get(); },
                                   [model](const QString &v) { model->draft = v; });
  // Two-way as well: `fillPoke` sets the flag to move the focus into the field, and the field
  // reports back when focus changes.
  const ui::Binding<bool> focused([model] { return model->composerFocused.get(); },
                                  [model](const bool &v) { model->composerFocused = v; });
  // The spinner takes the arrow's place during a send. An arrow that cannot send is drawn at 0.6 *
  // 0.5 = 0.3 opacity.
  const ui::View sendLabel =
      sending ? ui::View(ui::ProgressView())
              : ui::View(ui::Image::system(QStringLiteral("arrow.up.circle.fill"))
                             .font(ui::Font::system(30))
                             .foregroundColor(canSend ? ui::Color::accentColor()
                                                      : colorFromHex(u"3C3C43").opacity(0.6 * 0.5)));
  // Sending and answering share this one line; the next send or answer that starts clears it.
  const std::optional<QString> error = model->errorText.get();
  const std::optional<QString> length = model->lengthLine();
  // Counts the trimmed draft as `canSend` does, so the line turns red just when the bound blocks
  // sending. A draft of exactly `kChatMessageLimit` is not over and can still go.
  const bool over = model->draft.get().trimmed().size() > kChatMessageLimit;
  // `chips` is moved into the scroll view here and must not be read afterwards. The send button
  // passes the missed habits beside the draft, so they travel with the message even when its text
  // was not made by Poke.
  return ui::VStack(ui::HorizontalAlignment::center(), 10.0, ui::Views{
      ui::when(error.has_value(), [&] {
        return ui::View(ui::Text(*error)
                            .font(ui::Font::footnote())
                            .foregroundColor(ui::Color::red())
                            .multilineTextAlignment(ui::TextAlignment::center))
            .accessibilityIdentifier(QStringLiteral("friend-chat-error"));
      }),
      ui::ScrollView(ui::Axes::only(ui::Axis::horizontal), false,
                     ui::HStack(ui::VerticalAlignment::center(), 8.0, std::move(chips)).padding(ui::Edges::horizontal(), 2)),
      ui::HStack(ui::VerticalAlignment::center(), 10.0, {
          ui::TextField(QString(), draft, ui::Axis::vertical, QStringLiteral("Message ") + name)
              .lineLimit(1, 4)
              .textFieldStyle(ui::TextFieldStyle::plain)
              .focused(focused)
              .accessibilityIdentifier(QStringLiteral("friend-chat-field"))
              .padding(ui::EdgeInsets(10, 14, 10, 14))
              .background(friend_chat::cardFill(), ui::AnyShape(ui::RoundedRectangle(18))),
          ui::Button([model, missedHabits] { platform::detach(sendTask(model, missedHabits)); }, sendLabel)
              .buttonStyle(VTHapticButtonStyle::plainTap())
              .disabled(!canSend)
              .accessibilityLabel(QStringLiteral("Send"))
              .keyboardShortcut(ui::KeyboardShortcut{Qt::Key_Return, {}, ui::Keys::command})
              .accessibilityIdentifier(QStringLiteral("friend-chat-send")),
      }),
      ui::when(length.has_value(), [&] {
        // Red past the bound, grey while the draft is only close to it.
        return ui::View(ui::Text(*length)
                            .font(ui::Font::caption())
                            .foregroundColor(over ? ui::Color::red() : colorFromHex(u"3C3C43").opacity(0.6))
                            .multilineTextAlignment(ui::TextAlignment::center))
            .accessibilityIdentifier(QStringLiteral("friend-chat-length"));
      }),
  });
}

}  // namespace vantry
