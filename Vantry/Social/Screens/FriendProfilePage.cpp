/*
 * Shows and edits one friend through a model that looks the friendship up again by its id for each
 * operation instead of keeping a copy. The nickname is loaded when the page appears and saved on
 * submit, on loss of focus and on leaving; the model drops the calls that have nothing new to
 * send. Removal runs from the confirmation dialog and closes the page only after the service has
 * agreed. Failures end up in one error text shown above the remove button.
 */
#include "FriendProfilePage.h"

#include "Social/SharingService.h"
#include "Kit/ColorHex.h"
#include "Kit/VTHapticButtonStyle.h"
#include "Habits/DisplayNameFromEmail.h"
#include "Social/Screens/FriendPhotoStore.h"

#include "platform/core/Async.h"
#include "platform/core/UserDefaults.h"
#include "platform/system/FilePanel.h"
#include "platform/ui/Button.h"
#include "platform/ui/Context.h"
#include "platform/ui/Image.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextField.h"

#include <QImageReader>

#include <qcoro/qcorotask.h>

namespace vantry {

namespace {

std::optional<QString> profileViewerId() { return platform::UserDefaults::standard().string(QStringLiteral("user_id")); }

// A friendship has two sides, and the user may be on either one. With no stored user id the answer
// is false, so the callers then treat the userId side as the friend.
bool profileViewerIsUser(const Friend &f) {
  const std::optional<QString> me = profileViewerId();
  return me && *me == f.userId;
}

// The shared pointer is taken by value, so the coroutine keeps the model alive until the save
// ends, even if the page is gone by then.
QCoro::Task<> saveProfileNickname(std::shared_ptr<FriendProfileModel> model) { co_await model->saveNickname(); }

// The arguments are copies held by the coroutine, since the page may vanish during the wait. A
// refused removal returns early and leaves the page open with the error. The callback is optional,
// and calling an empty std::function would throw.
QCoro::Task<> removeProfileFriend(std::shared_ptr<FriendProfileModel> model, ui::DismissAction dismiss,
                                  std::function<void()> onRemoved) {
  const bool removed = co_await model->removeFriend();
  if (!removed) co_return;
  dismiss();
  if (onRemoved) onRemoved();
}

ui::View profileCard(ui::View content, double radius) {
  return content.background(colorFromHex(u"D6CFB8"), ui::AnyShape(ui::RoundedRectangle(radius)));
}

}  // namespace

// Only the addresses of the two services are kept, so both must outlive the model and any save or
// removal still running.
FriendProfileModel::FriendProfileModel(QString friendshipId, SharingService &sharing, FriendPhotoStore &photos)
    : friendshipId_(std::move(friendshipId)), sharing_(&sharing), photos_(&photos) {}

std::optional<Friend> FriendProfileModel::friendship() const {
  sharing_->friends.get();  // observed: the page follows the list
  return sharing_->friendById(friendshipId_);
}

// Picks the side that isn't the user. For a row with userId A and friendId B, user A gets B and
// user B gets A.
std::optional<QString> FriendProfileModel::friendUserId() const {
  const auto f = friendship();
  if (!f) return std::nullopt;
  return profileViewerIsUser(*f) ? f->friendId : f->userId;
}

QString FriendProfileModel::title() const {
  const auto f = friendship();
  return f ? f->displayName(profileViewerId()) : QStringLiteral("Friend");
}

// Must choose the same side as friendUserId(), or the page would show one person's account beside
// the other's picture.
QString FriendProfileModel::accountLine() const {
  const auto f = friendship();
  if (!f) return {};
  return profileViewerIsUser(*f) ? f->friendUsername.value_or(f->friendId) : f->userUsername.value_or(f->userId);
}

bool FriendProfileModel::hasPhoto() const {
  // Read only to observe the store, so the photo buttons change when a picture is stored or
  // removed.
  photos_->version.get();
  const auto id = friendUserId();
  return id && photos_->photo(*id);
}

// Field and saved value start out equal, so leaving the page without an edit sends nothing. A
// friend without a nickname gives an empty field.
void FriendProfileModel::loadNickname() {
  const auto f = friendship();
  savedNickname.set(f ? f->nickname(profileViewerId()).value_or(QString()) : QString());
  nickname.set(savedNickname.get());
}

QCoro::Task<void> FriendProfileModel::saveNickname() {
  const auto f = friendship();
  // One action can trigger several saves, for example a submit followed by loss of focus. A call
  // made while another is running returns at once and is not queued.
  if (!f || isSaving.get()) co_return;
  const QString trimmed = nickname.get().trimmed();
  // Compares the trimmed text: " Sam " with "Sam" saved sends nothing, while an emptied field
  // differs from "Sam" and is sent as an empty nickname.
  if (trimmed == savedNickname.get()) co_return;
  errorText.set(std::nullopt);
  isSaving.set(true);
  const platform::Result<void> saved = co_await sharing_->setFriendNickname(trimmed, *f);
  if (saved.ok()) {
    savedNickname.set(trimmed);
    nickname.set(trimmed);
  } else {
    // The saved value stays as it was, so the next trigger sees a difference and tries the same
    // text again.
    errorText.set(QStringLiteral("Couldn't save that name: ") + saved.error().description);
  }
  // Has to be reached after success and failure alike, since a flag left on would block every
  // later save of this model.
  isSaving.set(false);
}

QCoro::Task<bool> FriendProfileModel::removeFriend() {
  const auto f = friendship();
  if (!f) co_return false;
  // Taken before the wait: once the friendship has left the list, friendUserId() gives none and
  // the picture could not be found for deletion.
  const std::optional<QString> userId = friendUserId();
  const bool removed = co_await sharing_->removeFriend(*f);
  if (!removed) {
    // The friendship stays, and so do its picture and the page.
    errorText.set(sharing_->errorMessage.get().value_or(QStringLiteral("Couldn't remove friend.")));
    co_return false;
  }
  if (userId) photos_->setPhoto(std::nullopt, *userId);
  co_return true;
}

void FriendProfileModel::loadPickedPhoto(const QString &path) {
  const std::optional<QString> userId = friendUserId();
  if (!userId) return;
  QImageReader reader(path);
  // Applies the orientation stored in the file. The reader ignores it by default, and a phone
  // photo could come out sideways.
  reader.setAutoTransform(true);
  const QImage image = reader.read();
  // An unreadable file leaves the present picture in place.
  if (image.isNull()) {
    errorText.set(QStringLiteral("Couldn't read that photo."));
    return;
  }
  errorText.set(std::nullopt);
  photos_->setPhoto(image, *userId);
}

void FriendProfileModel::clearPhoto() {
  // Without a friendship there is no user id to name the picture, so nothing happens.
  if (const auto userId = friendUserId()) photos_->setPhoto(std::nullopt, *userId);
}

ui::View FriendProfilePage::body(ui::Context &ctx) const {
  // The factory captures a copy of the id and not the component itself. The closures below share
  // the model by pointer in the same way.
  const auto model = ctx.stateObject<FriendProfileModel>(
      [id = friendshipId] { return new FriendProfileModel(id, SharingService::shared(), FriendPhotoStore::shared()); });
  ctx.observe(*model);
  auto confirming = ctx.state(false);
  auto nameFocused = ctx.state(false);
  const ui::DismissAction dismiss = ctx.environment<ui::DismissKey>();
  // Copied so that the dialog's closure owns the callback and doesn't refer back to this
  // component.
  const std::function<void()> removed = onRemoved;
  const QString title = model->title();
  const bool found = model->friendship().has_value();
  const bool hasPhoto = model->hasPhoto();
  const ui::Font emphasis = ui::Font::subheadline();

  const ui::View photoBlock = ui::VStack(ui::HorizontalAlignment::center(), 12.0, {
      FriendAvatarView{{}, title, model->friendUserId(), 120},
      ui::HStack(ui::VerticalAlignment::center(), 16.0, {
          ui::Button(
              [model] {
                platform::FilePanel::pickPhotos(false, [model](platform::FilePanelAnswer answer) {
                  if (!answer.ok()) {
                    model->errorText.set(QStringLiteral("Couldn't read that photo."));
                    return;
                  }
                  // An empty answer means nothing was picked, and the picture and error text stay
                  // untouched. Otherwise just the first file is used.
                  if (!answer.value().empty()) model->loadPickedPhoto(answer.value().front());
                });
              },
              ui::Text(hasPhoto ? QStringLiteral("Change photo") : QStringLiteral("Add photo")).font(emphasis).fontWeight(ui::Font::Weight::semibold))
              .buttonStyle(VTHapticButtonStyle::plainTap())
              .accessibilityIdentifier(QStringLiteral("friend-profile-photo-pick")),
          ui::when(hasPhoto, [&] {
            return ui::Button([model] { model->clearPhoto(); },
                              ui::Text(QStringLiteral("Remove photo")).font(emphasis).fontWeight(ui::Font::Weight::semibold).foregroundColor(ui::Color::red()))
                .buttonStyle(VTHapticButtonStyle::plainTap())
                .accessibilityIdentifier(QStringLiteral("friend-profile-photo-clear"));
          }),
      }),
      ui::Text(model->accountLine()).font(ui::Font::caption()).foregroundStyle(ui::ShapeStyle::secondary()),
      ui::Text(QStringLiteral("The picture is just for you — it stays on this computer and they never see it."))
          .font(ui::Font::caption())
          .foregroundStyle(ui::ShapeStyle::secondary())
          .multilineTextAlignment(ui::TextAlignment::center),
  }).frameMaxWidth();

  // Typing changes only the field's value. The saved nickname stays behind as the base that
  // saveNickname() compares against.
  const ui::Binding<QString> nicknameBinding([model] { return model->nickname.get(); },
                                             [model](const QString &v) { model->nickname.set(v); });
  const ui::View nicknameBlock = ui::VStack(ui::HorizontalAlignment::leading(), 8.0, {
      ui::Text(QStringLiteral("Nickname")).font(ui::Font::caption()).fontWeight(ui::Font::Weight::semibold).foregroundStyle(ui::ShapeStyle::secondary()),
      profileCard(ui::HStack(ui::VerticalAlignment::center(), 10.0, {
                      ui::View(ui::TextField(QString(), nicknameBinding, displayNameFromEmail(model->accountLine())))
                          .font(ui::Font::body())
                          .textFieldStyle(ui::TextFieldStyle::plain)
                          .autocorrectionDisabled()
                          .focused(nameFocused.binding())
                          .onSubmit([model] { platform::detach(saveProfileNickname(model)); })
                          .accessibilityIdentifier(QStringLiteral("friend-profile-nickname-field")),
                      ui::when(model->isSaving.get(), ui::View(ui::ProgressView())),
                  })
                      .frameMaxWidth(ui::infinity, ui::Alignment::leading())
                      .padding(ui::EdgeInsets(14, 16, 14, 16)),
                  14),
      ui::Text(QStringLiteral("What they're called everywhere in the app. Leave it empty to go back to their email's first name."))
          .font(ui::Font::caption())
          .foregroundStyle(ui::ShapeStyle::secondary())
          .padding(ui::Edges::horizontal(), 4),
  });

  const std::optional<QString> error = model->errorText.get();
  // The button only opens the dialog. It is disabled when the friendship is not in the list,
  // because removeFriend() would then have nothing to remove.
  const ui::View removeButton =
      ui::Button([confirming] { confirming = true; },
                 profileCard(ui::HStack(ui::VerticalAlignment::center(), std::nullopt, {
                                 ui::Image::system(QStringLiteral("person.badge.minus")).font(ui::Font::title3()),
                                 ui::Text(QStringLiteral("Remove friend")).font(emphasis).fontWeight(ui::Font::Weight::semibold),
                                 ui::Spacer(),
                             })
                                 .foregroundColor(ui::Color::red())
                                 .padding(),
                             14))
          .buttonStyle(VTHapticButtonStyle::plainTap())
          .disabled(!found)
          .accessibilityIdentifier(QStringLiteral("friend-profile-remove"));

  const ui::View content = ui::VStack(ui::HorizontalAlignment::center(), 26.0, {
      photoBlock,
      nicknameBlock,
      ui::when(error.has_value(), [&] {
        return ui::Text(error.value_or(QString())).font(ui::Font::caption()).foregroundColor(ui::Color::red()).frameMaxWidth(ui::infinity, ui::Alignment::leading());
      }),
      removeButton,
  }).padding().padding(ui::Edge::top, 16);

  // Leaving the page also saves, which catches text typed while the field still had focus. After a
  // removal this save ends at its first check if the friendship has left the list.
  return ui::ScrollView(ui::Axes::only(ui::Axis::vertical), true, content)
      .background(ui::View(colorFromHex(u"C9C6BC")).ignoresSafeArea())
      .navigationTitle(title)
      .accessibilityIdentifier(QStringLiteral("friend-profile"))
      .onAppear([model] { model->loadNickname(); })
      .onChange(*nameFocused, [model](const bool &was, const bool &now) {
        // Only a change from focused to unfocused saves; gaining focus does not.
        if (was && !now) platform::detach(saveProfileNickname(model));
      })
      .onDisappear([model] { platform::detach(saveProfileNickname(model)); })
      .confirmationDialog(QStringLiteral("Remove ") + title + QStringLiteral("?"), confirming.binding(),
                          {ui::AlertButton{QStringLiteral("Remove friend"), ui::ButtonRole::destructive,
                                           [model, dismiss, removed] { platform::detach(removeProfileFriend(model, dismiss, removed)); },
                                           QStringLiteral("friend-profile-remove-confirm")},
                           ui::AlertButton{QStringLiteral("Cancel"), ui::ButtonRole::cancel, [] {}, {}}},
                          QStringLiteral("You'll stop seeing each other's habits, and this thread goes with it. Becoming friends again means a new request."));
}

}  // namespace vantry
