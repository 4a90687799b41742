#include "VideoVerificationSessionStore.h"

#include "UserListFile.h"

#include "platform/core/Calendar.h"
#include "platform/core/Json.h"
#include "platform/core/Paths.h"

#include <algorithm>
#include <memory>

namespace vantry {
namespace video_session_store_detail {

constexpr auto kDates = platform::json::DateForm::Iso8601;

std::vector<VideoVerificationSession> decodeSessions(const QJsonArray &array) {
  return platform::json::decodeList<VideoVerificationSession>(
      array, [](const QJsonValue &v) { return VideoVerificationSession::fromJson(v, kDates); },
      "verification session");
}

std::unique_ptr<VideoVerificationSessionStore> &sharedSlot() {
  static std::unique_ptr<VideoVerificationSessionStore> slot;
  return slot;
}

}  // namespace video_session_store_detail

VideoVerificationSessionStore &VideoVerificationSessionStore::shared() {
  auto &slot = video_session_store_detail::sharedSlot();
  if (!slot) slot = std::make_unique<VideoVerificationSessionStore>();
  return *slot;
}

void VideoVerificationSessionStore::resetSharedForTesting() {
  video_session_store_detail::sharedSlot().reset();
}

VideoVerificationSessionStore::VideoVerificationSessionStore() = default;

void VideoVerificationSessionStore::loadForUser(const QString &userId) {
  using namespace video_session_store_detail;
  auto list = queue_.syncResult([&userId] {
    if (userId.isEmpty()) return decodeSessions(user_list_file::readGuestList(QLatin1String(kGuestKey)));
    const auto users = user_list_file::readUsers(platform::Paths::documentPath(QLatin1String(kFileName)), platform::store_limits::videoSessions);
    auto mine = decodeSessions(users.value_or(QJsonObject{}).value(userId).toArray());
    std::stable_sort(mine.begin(), mine.end(),
                     [](const VideoVerificationSession &a, const VideoVerificationSession &b) {
                       return b.startedAt < a.startedAt;
                     });
    return mine;
  });
  sessions = std::move(list);
}

std::vector<VideoVerificationSession> VideoVerificationSessionStore::sessionsOnDay(
    platform::Date date) const {
  std::vector<VideoVerificationSession> out;
  for (const VideoVerificationSession &s : sessions.get())
    if (platform::Calendar::isSameDay(s.startedAt, date)) out.push_back(s);
  return out;
}

}  // namespace vantry
