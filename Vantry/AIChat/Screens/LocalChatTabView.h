// The offline chat page: the user writes (with a photo if they like) and the
// on-device model answers from the chosen model's folder. The conversation
// lives only in the page's state.
#pragma once

#include "platform/ui/Context.h"
#include "platform/ui/State.h"
#include "platform/ui/View.h"

#include <QImage>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>
#include <vector>

namespace vantry {

struct LocalChatMessage {
  enum class Role { user, assistant };
  QUuid id = QUuid::createUuid();
  Role role = Role::user;
  QString text;
  std::shared_ptr<const QImage> image;  // the photo sent with a user line

  bool operator==(const LocalChatMessage &o) const {
    return id == o.id && role == o.role && text == o.text && image == o.image;
  }
};

struct LocalChatTabView : ui::Component<LocalChatTabView> {
  static constexpr qint64 kMaxTokens = 256;

  // The page's state, as the page keeps it.
  struct Model {
    ui::State<std::vector<LocalChatMessage>> messages;
    ui::State<QString> draft;
    ui::State<bool> showModelSheet;
    ui::State<std::optional<QString>> photoItem;  // the picked file
    ui::State<std::shared_ptr<const QImage>> attachedImage;
    ui::State<bool> isResponding;

    bool canSend() const;
    void send() const;
    void handlePickedPhoto(const std::optional<QString> &item) const;
  };

  static QString greeting();
  // JPEG at quality 80, none when it cannot be encoded.
  static std::optional<QByteArray> jpegData(const QImage &image);

  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
