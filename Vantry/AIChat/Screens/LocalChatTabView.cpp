/*
 * Builds the offline chat page and runs its conversation. The Model is a bundle of state handles,
 * copied into the button closures and into the reply coroutine, so they all write to the same page
 * state. Sending appends the user's line, empties the composer, raises isResponding and starts
 * respond, which loads the chosen model, generates, appends one assistant line and lowers the
 * flag. The composer is disabled while that flag is up, which keeps replies to one at a time. A
 * picked file passes through photoItem, whose change handler decodes it into attachedImage.
 */
#include "LocalChatTabView.h"

#include "AIChat/Screens/ChatModelSheet.h"
#include "AIChat/ChatModelStore.h"
#include "AIChat/LlamaVLM.h"
#include "Kit/ColorHex.h"
#include "Kit/VTHapticButtonStyle.h"
#include "Kit/VTPageBar.h"
#include "platform/core/Async.h"
#include "platform/system/FilePanel.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/ForEach.h"
#include "platform/ui/Image.h"
#include "platform/ui/Lazy.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextField.h"

#include <QBuffer>
#include <QCoroTask>
#include <QFile>

namespace vantry {
namespace local_chat_detail {

using Model = LocalChatTabView::Model;

// Everything arrives by value because the coroutine goes on after send has returned, when
// references to its locals would dangle. Only the new prompt and photo are handed to the model
// here, not the earlier messages.
QCoro::Task<> respond(Model model, QString folder, std::optional<QByteArray> jpeg, QString prompt) {
  LlamaVLM &vlm = LlamaVLM::shared();
  QString reply;
  // Awaited for each message, so a model chosen between two messages is used from the next one on.
  const platform::Result<void> loaded = co_await vlm.load(folder);
  if (!loaded.ok()) {
    // A failure becomes the assistant's line instead of an early return, so the code below still
    // runs and the composer is enabled again.
    reply = QStringLiteral("⚠️ ") + loaded.error().localizedDescription();
  } else {
    platform::Result<QString> generated;
    if (jpeg) generated = co_await vlm.generate(*jpeg, prompt, LocalChatTabView::kMaxTokens);
    else generated = co_await vlm.generate(prompt, LocalChatTabView::kMaxTokens);
    reply = generated.ok() ? *generated : QStringLiteral("⚠️ ") + generated.error().localizedDescription();
  }
  // Success and failure meet here, so a finished request adds exactly one assistant line.
  model.messages.mutate([&](std::vector<LocalChatMessage> &list) {
    list.push_back({QUuid::createUuid(), LocalChatMessage::Role::assistant, reply, nullptr});
  });
  // Lowered last, so the composer stays disabled until the reply is in the list.
  model.isResponding = false;
}

ui::View messageRow(const LocalChatMessage &m) {
  const bool user = m.role == LocalChatMessage::Role::user;
  ui::Views parts;
  if (m.image)
    parts.push_back(ui::Image::fromQImage(*m.image)
                        .resizable()
                        .scaledToFill()
                        .frame(ui::FrameLimits{.maxWidth = 220, .maxHeight = 220})
                        .clipShape(ui::RoundedRectangle(10, ui::RoundedCornerStyle::continuous)));
  if (!m.text.isEmpty())
    parts.push_back(ui::Text(m.text).font(ui::Font::subheadline()).foregroundStyle(user ? ui::Color::white() : colorFromHex(u"000000")));
  const ui::View bubble =
      ui::VStack(user ? ui::HorizontalAlignment::trailing() : ui::HorizontalAlignment::leading(), 8.0, std::move(parts))
          .padding(12)
          .background(user ? ui::Color::blue() : colorFromHex(u"D6CFB8"),
                      ui::AnyShape(ui::RoundedRectangle(14, ui::RoundedCornerStyle::continuous)));
  ui::Views row;
  // The spacer sits opposite the speaker's side: before the bubble it pushes a user line to the
  // right, after it an assistant line stays on the left. It also keeps long bubbles from filling
  // the whole width.
  if (user) row.push_back(ui::Spacer(36));
  row.push_back(bubble);
  if (!user) row.push_back(ui::Spacer(36));
  // This must be the same string that body hands to scrollTo, or the scroll to the newest message
  // finds no row.
  return ui::HStack(ui::VerticalAlignment::center(), 8.0, std::move(row)).id(ui::AnyHashable(m.id.toString()));
}

}  // namespace local_chat_detail

QString LocalChatTabView::greeting() {
  return QStringLiteral("Hi! This is your offline chat. Everything here stays on your device — no internet needed.");
}

std::optional<QByteArray> LocalChatTabView::jpegData(const QImage &image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  // Tested from left to right, so a null image stops before the buffer is opened and nothing is
  // encoded into a buffer that failed to open.
  if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "JPEG", 80)) return std::nullopt;
  return bytes;
}

// A draft of spaces trims to nothing and counts as empty. An attached photo makes no difference
// here.
bool LocalChatTabView::Model::canSend() const { return !*isResponding && !draft->trimmed().isEmpty(); }

// The field's submit comes here without asking canSend, so the text is tested again below. A
// running reply is not tested; the disabled field and the replaced send button keep a second call
// out.
void LocalChatTabView::Model::send() const {
  const QString text = draft->trimmed();
  if (text.isEmpty()) return;  // a photo alone is never sent
  // Image, encoded bytes and folder are all taken before the composer is cleared. Reading the
  // folder now also means that switching models during the reply doesn't affect this request.
  const std::shared_ptr<const QImage> image = *attachedImage;
  const std::optional<QByteArray> jpeg = image ? jpegData(*image) : std::nullopt;
  const QString folder = ChatModelStore::shared().selectedModelDirectory();
  messages.mutate([&](std::vector<LocalChatMessage> &list) {
    list.push_back({QUuid::createUuid(), LocalChatMessage::Role::user, text, image});
  });
  draft = QString();
  attachedImage = nullptr;
  // Emptied along with the image, so that picking the same file for the next message counts as a
  // change and reaches the change handler.
  photoItem = std::nullopt;
  // Must come before the coroutine starts: it runs inside this call up to its first suspension,
  // and if it finished there, raising the flag afterwards would leave the composer disabled.
  isResponding = true;
  platform::detach(local_chat_detail::respond(*this, folder, jpeg, text));
}

void LocalChatTabView::Model::handlePickedPhoto(const std::optional<QString> &item) const {
  // Clearing photoItem also triggers the change handler, and that call ends here. A file that
  // can't be read or decoded likewise returns early and leaves the earlier attachment as it was.
  if (!item) return;
  QFile file(*item);
  if (!file.open(QIODevice::ReadOnly)) return;
  const QByteArray data = file.readAll();
  if (data.isEmpty()) return;
  QImage image = QImage::fromData(data);
  if (image.isNull()) return;
  // Shared and const, so the composer preview and the sent message can use the same image without
  // copying its pixels.
  attachedImage = std::make_shared<const QImage>(std::move(image));
}

ui::View LocalChatTabView::body(ui::Context &ctx) const {
  namespace d = local_chat_detail;
  // The values fill Model's fields in order. The two false ones are showModelSheet and
  // isResponding, which have the same type, so the compiler would not notice a swap. The
  // conversation starts with the greeting and so is not empty.
  const Model model{ctx.state(std::vector<LocalChatMessage>{{QUuid::createUuid(), LocalChatMessage::Role::assistant, greeting(), nullptr}}),
                    ctx.state(QString()),
                    ctx.state(false),
                    ctx.state(std::optional<QString>()),
                    ctx.state(std::shared_ptr<const QImage>()),
                    ctx.state(false)};
  ChatModelStore &store = ChatModelStore::shared();
  // The chip shows the selected model's name, so the page has to be rebuilt when the store
  // changes.
  ctx.observe(store);
  const bool responding = *model.isResponding;
  const std::vector<LocalChatMessage> &messages = *model.messages;

  const ui::View chip =
      ui::Button([model] { model.showModelSheet = true; },
                 ui::HStack(ui::VerticalAlignment::center(), 4.0,
                            {ui::Image::system(QStringLiteral("cpu")), ui::Text(store.selectedModelName()).lineLimit(1)})
                     .font(ui::Font::caption()))
          .accessibilityIdentifier(QStringLiteral("chat-model-chip"));

  const VTHapticButtonStyle plainTap(VTHapticButtonStyle::Base::plain, VTHaptics::Feel::tap);
  ui::Views composer;
  if (*model.attachedImage)
    composer.push_back(ui::HStack(
        ui::VerticalAlignment::center(), 8.0,
        {ui::Image::fromQImage(**model.attachedImage)
             .resizable()
             .scaledToFill()
             .frame(44, 44)
             .clipShape(ui::RoundedRectangle(8, ui::RoundedCornerStyle::continuous)),
         ui::Text(QStringLiteral("Photo attached")).font(ui::Font::caption()).foregroundStyle(ui::ShapeStyle::secondary()),
         ui::Spacer(),
         ui::Button([model] {
           // Both are cleared: the first removes the preview, the second lets the same file be
           // picked again.
           model.attachedImage = nullptr;
           model.photoItem = std::nullopt;
         }, ui::Image::system(QStringLiteral("xmark.circle.fill")).foregroundStyle(ui::ShapeStyle::secondary()))
             .buttonStyle(plainTap)
             .disabled(responding)
             .accessibilityIdentifier(QStringLiteral("chat-clear-photo"))}));
  const ui::View picker =
      ui::Button([model] {
        platform::FilePanel::pickPhotos(false, [model](const platform::FilePanelAnswer &answer) {
          // A failed or empty answer leaves the earlier pick alone. Decoding is left to the change
          // handler on the page.
          if (answer.ok() && !answer->empty()) model.photoItem = answer->front();
        });
      }, ui::Image::system(QStringLiteral("photo")).font(ui::Font::title2()))
          .buttonStyle(plainTap)
          .disabled(responding)
          .accessibilityIdentifier(QStringLiteral("chat-attach-photo"));
  const ui::View field = ui::TextField(QStringLiteral("Message"), model.draft.binding())
                             .textFieldStyle(ui::TextFieldStyle::roundedBorder)
                             .disabled(responding)
                             .onSubmit([model] { model.send(); })
                             .accessibilityIdentifier(QStringLiteral("chat-field"));
  // The spinner takes the button's place during a reply, so there is nothing to press until it
  // ends.
  const ui::View sendOrWait =
      responding ? ui::View(ui::ProgressView().frame(28, 28).accessibilityIdentifier(QStringLiteral("chat-responding")))
                 : ui::View(ui::Button([model] { model.send(); },
                                       ui::Image::system(QStringLiteral("arrow.up.circle.fill")).font(ui::Font::title2()))
                                .buttonStyle(plainTap)
                                .disabled(!model.canSend())
                                .accessibilityIdentifier(QStringLiteral("chat-send")));
  composer.push_back(ui::HStack(ui::VerticalAlignment::center(), 10.0, {picker, field, sendOrWait}));

  // The scroll handler watches this number, so it runs when a line is added and not when only the
  // draft changes. After the greeting and one sent line, count is 2 and lastID belongs to the sent
  // line.
  const size_t count = messages.size();
  const QString lastID = messages.empty() ? QString() : messages.back().id.toString();
  // Captures by value: messages is a reference in this function, but the closure gets its own copy
  // of the list and can be called after body returns.
  const ui::View list = ui::ScrollViewReader([=](const ui::ScrollViewProxy &proxy) {
    return ui::View(
        ui::ScrollView(ui::Axes::only(ui::Axis::vertical), true,
                       ui::LazyVStack(ui::HorizontalAlignment::leading(), 10.0,
                                      {ui::ForEach(messages, [](const LocalChatMessage &m) { return m.id.toString(); },
                                                   [](const LocalChatMessage &m) { return d::messageRow(m); })})
                           .padding(ui::EdgeInsets(8, 12, 8, 12)))
            .onChange(count, [proxy, lastID](const size_t &, const size_t &now) {
              if (now == 0) return;
              ui::withAnimation(ui::Animation::defaultAnimation(),
                                [&] { proxy.scrollTo(ui::AnyHashable(lastID), ui::UnitPoint::bottom()); });
            }));
  });

  const ui::View page =
      ui::VStack(ui::HorizontalAlignment::center(), 0.0,
                 {list, ui::Divider(),
                  ui::VStack(ui::HorizontalAlignment::leading(), 8.0, std::move(composer))
                      .padding(ui::Edges::horizontal(), 12)
                      .padding(ui::Edges::vertical(), 12)
                      .background(colorFromHex(u"C9C6BC").ignoresSafeArea())})
          .onChange(*model.photoItem, [model](const std::optional<QString> &, const std::optional<QString> &now) {
            model.handlePickedPhoto(now);
          });
  return ui::NavigationStack(VTPageBar(page, ui::View(), chip, false, true)
                                 .navigationTitle(QStringLiteral("Chat"))
                                 .sheet(model.showModelSheet.binding(), [] { return ui::View(ChatModelSheet{}); }));
}

}  // namespace vantry
