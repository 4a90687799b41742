// The app's client of the backend's table API ("/rest/v1/": tables and remote
// procedures) and the holder of the friends state. Every backend feature goes
// through its four REST operations, which add the key and bearer headers,
// refresh an expired token once and resend once, and turn replies above 399
// into "SharingService" errors with the sentence a screen shows. The friends,
// look-up, friend-habit, verification, day-report and filter-status features
// are members too (one .cpp per feature).
//
// One shared instance, main thread only. Reads of cached kinds of rows fall back
// to the remote row cache and never fail towards their callers.
#pragma once

#include "Social/DayReportRow.h"
#include "Filter/FilterDeviceShareStatus.h"
#include "Filter/FilterStatusEvent.h"
#include "Social/Friend.h"
#include "Social/FriendHabit.h"
#include "Social/FriendRequest.h"
#include "Habits/FriendVerificationRecord.h"
#include "Social/PartnerProfile.h"
#include "Backend/PostgrestQuery.h"

#include "Habits/DayReport.h"

#include "platform/core/Date.h"
#include "platform/core/HttpClient.h"
#include "platform/core/Observable.h"
#include "platform/core/Result.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace vantry {

class SharingService : public platform::ObservableObject {
 public:
  using VerificationDayRow = vantry::VerificationDayRow;
  using DayReportRow = vantry::DayReportRow;
  using FilterStatusEvent = vantry::FilterStatusEvent;
  using FilterDeviceShareStatus = vantry::FilterDeviceShareStatus;
  using Headers = std::vector<std::pair<QByteArray, QByteArray>>;

  static SharingService &shared();
  static void resetSharedForTesting();
  ~SharingService() override;

  platform::Published<std::vector<Friend>> friends{this};
  platform::Published<std::vector<FriendRequest>> incomingRequests{this};
  platform::Published<std::vector<FriendRequest>> outgoingRequests{this};
  platform::Published<std::optional<QString>> errorMessage{this};

  QString supabaseURL;
  QString supabaseKey;

  // Per-user memo of the shared filter status, kept for the whole process.
  std::map<QString, std::vector<FilterStatusEvent>> sessionFilterHistory;
  std::map<QString, std::vector<FilterDeviceShareStatus>> sessionFilterDevices;
  std::set<QString> sessionFilterHistoryFetched;
  std::set<QString> sessionFilterDevicesFetched;

  // --- REST operations (a path is a table name or "rpc/<name>") ---
  QCoro::Task<platform::Result<QByteArray>> get(QString path, QueryItems query);
  // POST takes no query items: a caller writes them into the path.
  QCoro::Task<platform::Result<QByteArray>> post(QString path, QByteArray body,
                                                 std::optional<QString> prefer = std::nullopt);
  QCoro::Task<platform::Result<void>> patch(QString path, QueryItems query, QByteArray body);
  QCoro::Task<platform::Result<void>> remove(QString path, QueryItems query);
  QCoro::Task<Headers> requestHeaders();

  static bool isExpiredTokenReply(const QByteArray &body);
  static QString errorMessageFor(const QByteArray &body, const QString &text);
  static platform::Result<void> checkResponse(const platform::HttpResponse &response);
  static platform::Result<platform::Date> decodeISODate(const QString &text);
  static platform::Error serviceError(const QString &sentence, int code = -1);

  // --- friends and friend requests ---
  std::optional<Friend> friendById(const QString &friendshipId) const;
  QCoro::Task<> loadFriends();
  void restoreCachedFriends();
  QCoro::Task<platform::Result<void>> setFriendNickname(QString nickname, Friend friendship);
  // True when the row was deleted; a refusal sets errorMessage and changes nothing else.
  QCoro::Task<bool> removeFriend(Friend friendship);
  QCoro::Task<> loadFriendRequests();
  QCoro::Task<platform::Result<void>> acceptFriendRequest(FriendRequest request);
  QCoro::Task<> deleteFriendRequest(FriendRequest request);

  // --- user look-up, invitations and request alerts ---
  QCoro::Task<platform::Result<std::optional<PartnerProfile>>> findUserByEmail(QString email);
  QCoro::Task<platform::Result<std::vector<PartnerProfile>>> findUsersByEmails(std::vector<QString> emails);
  // True when the other user had asked already and their request was accepted.
  QCoro::Task<platform::Result<bool>> sendFriendRequest(QString email);
  QCoro::Task<> notifyNewFriendRequests();
  static constexpr int kLookupBatchSize = 200;
  // Posts one local notification now and calls `done` with whether it was
  // added. The default posts through platform::NotificationCenter.
  using NotificationPoster = std::function<void(const QString &identifier, const QString &title,
                                                const QString &body, std::function<void(bool added)> done)>;
  void setNotificationPoster(NotificationPoster poster) { notificationPoster_ = std::move(poster); }

  // --- friend habits ---
  QCoro::Task<std::vector<FriendHabit>> fetchFriendHabits(QString friendId);
  // The last fetched lists in the remote row cache; empty when none can be read.
  static std::vector<FriendHabit> cachedFriendHabits(const QString &friendId);
  static std::vector<FriendVerificationRecord> cachedVerificationRecords(const QString &userId);
  static std::vector<DayReport> cachedDayReports(const QString &userId);

  // --- verification records ---
  QCoro::Task<std::vector<FriendVerificationRecord>> fetchVerificationRecords(QString userId);
  QCoro::Task<bool> uploadVerificationRows(std::vector<VerificationDayRow> rows);
  QCoro::Task<> deleteVerificationRecords(QString recordId);

  // --- day reports ---
  QCoro::Task<bool> upsertDayReports(std::vector<DayReportRow> rows);
  QCoro::Task<std::vector<DayReport>> fetchDayReports(QString userId, std::optional<QString> earliestDay);

  // --- shared filter status ---
  QCoro::Task<std::vector<FilterStatusEvent>> fetchFilterStatusHistory(QString targetUserId, bool force);
  QCoro::Task<std::vector<FilterDeviceShareStatus>> fetchFilterDeviceStatuses(QString targetUserId, bool force);
  std::vector<FilterStatusEvent> cachedFilterStatusHistory(const QString &userId);
  std::vector<FilterDeviceShareStatus> cachedFilterDevices(const QString &userId);

 private:
  SharingService();
  struct RequestSpec {
    QByteArray method;
    QString path;
    QueryItems query;
    QByteArray body;
    std::optional<QString> prefer;  // the whole "Prefer" value, when not the standard one
  };
  QCoro::Task<platform::HttpRequest> buildRequest(RequestSpec spec);
  // Sends, refreshing and resending once on an expired-token reply; a transport
  // failure is the error, otherwise the last reply comes back unjudged.
  QCoro::Task<platform::Result<platform::HttpResponse>> sendWithRefresh(RequestSpec spec);
  QCoro::Task<platform::Result<QByteArray>> perform(RequestSpec spec);
  QCoro::Task<bool> upsertRows(QString table, QByteArray body);
  static std::optional<QString> signedInUserId();
  void onFriendsChanged();
  QCoro::Task<> reloadAfterFriendsChange();

  NotificationPoster notificationPoster_;
  int realtimeToken_ = 0;
  qint64 lastFriendsSeq_ = 0;
};

}  // namespace vantry
