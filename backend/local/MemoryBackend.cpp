// The in-memory engine behind the tests' fake (MemoryBackend.h): the
// standard tables with their rules, the procedures and functions over them,
// and the SQLite store that keeps them for a durable fake.
#include "MemoryBackend.h"

#include "DurableStore.h"
#include "GradingVerdicts.h"

#include "platform/core/Date.h"

#include <QDebug>
#include <QUuid>

#include <algorithm>

namespace localbackend {
namespace {

bool commitStore(LocalBackend &backend, QString *error) {
  DurableStore *durable = backend.durableStore();
  if (!durable) return true;
  QString why;
  if (durable->commit(backend, &why)) return true;
  // Nothing of it was written: the memory goes back to what is stored, so
  // what the next request sees is what a restart would.
  qWarning().noquote() << "vantry-local-backend: a change could not be stored:" << why;
  QString reloadError;
  if (!durable->load(backend, &reloadError))
    qWarning().noquote() << "vantry-local-backend: and the stored state could not be read back:" << reloadError;
  if (error) *error = why;
  return false;
}

HttpReply route(LocalBackend &backend, const LoggedRequest &request) {
  const QString &path = request.request.path;
  if (path.startsWith(QLatin1String("/rest/v1/rpc/"))) return handleRpc(backend, request);
  if (path.startsWith(QLatin1String("/rest/v1/"))) return handleTables(backend, request);
  return handleFunctions(backend, request);
}

void userAdded(LocalBackend &backend, const LocalUser &u) {
  QJsonObject profile;
  profile.insert(QStringLiteral("id"), u.id);
  profile.insert(QStringLiteral("username"), u.email);
  profile.insert(QStringLiteral("is_dev"), QJsonValue::Null);
  backend.tables().insert(QStringLiteral("profiles"), profile);
}

void authChanged(LocalBackend &backend) {
  if (DurableStore *durable = backend.durableStore()) durable->markAuthChanged();
}

// Who may join a channel: "filter:<id>" the user and their friends,
// "friends:<id>" the user, "catalog" anyone signed in.
bool mayJoin(LocalBackend &backend, const QString &userId, const QString &channel) {
  if (channel == u"catalog") return true;
  if (channel.startsWith(u"friends:")) return channel.mid(8).compare(userId, Qt::CaseInsensitive) == 0;
  if (channel.startsWith(u"filter:")) {
    const RowRules::Check ownerOrFriend = RowRules::ownerOrFriend(backend, QStringLiteral("user_id"));
    return ownerOrFriend(QJsonObject{{"user_id", channel.mid(7)}}, userId);
  }
  return false;
}

void deleteStore(DurableStore *store) { delete store; }

const MemoryEngine kEngine{commitStore, route, userAdded, authChanged, mayJoin};

}  // namespace

MemoryBackend::MemoryBackend() {
  useEngine(&kEngine);
  defineStandardSchema();
}

std::optional<QString> LocalBackend::useDurableStore(const DurableSettings &settings, QString *setAside) {
  DurableStore::Opened opened = DurableStore::open(settings.databasePath);
  if (setAside) *setAside = opened.setAside;
  if (!opened.store) return opened.error;
  QString error;
  if (!opened.store->load(*this, &error)) return QStringLiteral("%1: %2").arg(settings.databasePath, error);
  durable_ = DurableHandle(opened.store.release(), deleteStore);
  passwordCost_ = settings.passwordCost;
  randomCodes_ = true;
  setSigningKey(settings.signingKey.isEmpty() ? randomBytes(32) : settings.signingKey);
  return std::nullopt;
}

void LocalBackend::setDeveloper(const QString &userId, bool developer) {
  for (QJsonObject &row : tables_.rows(QStringLiteral("profiles")))
    if (row.value(QStringLiteral("id")).toString() == userId)
      row.insert(QStringLiteral("is_dev"), developer ? QJsonValue(true) : QJsonValue(QJsonValue::Null));
}

void LocalBackend::defineStandardSchema() {
  const auto cols = [](const char *list) { return QString::fromLatin1(list).split(u','); };
  tables_.define(QStringLiteral("profiles"), cols("id,username,is_dev,created_at"));
  tables_.define(QStringLiteral("friends"),
                 cols("id,user_id,friend_id,user_username,friend_username,user_nickname,friend_nickname,created_at"));
  tables_.define(QStringLiteral("friend_requests"),
                 cols("id,from_user,to_user,from_username,to_username,created_at,seen_at"));
  tables_.define(QStringLiteral("habits"),
                 cols("id,user_id,template_name,icon,color,config_value,verification_method_name,"
                      "verification_method_icon,verification_method_type,step_goal,location_latitude,"
                      "location_longitude,location_name,location_radius,places,is_completed_today,streak,"
                      "last_completed_date,created_at,today_water_ml,today_water_at,supplements_taken,"
                      "supplements_taken_day"));
  tables_.define(QStringLiteral("verification_records"), cols("id,user_id,habit_id,timestamp,is_verified"));
  tables_.define(QStringLiteral("day_reports"),
                 cols("id,user_id,day,recordings,sleep_start,wake_at,naps,water_oz"));
  tables_.define(QStringLiteral("habit_entries"),
                 cols("id,user_id,habit_id,day,amount,target,device_id,created_at"));
  // Rows behind the two filter-status procedures, one per user and device or event.
  tables_.define(QStringLiteral("filter_status_history"), cols("user_id,device_id,platform,at,is_on,reason"),
                 {});
  tables_.define(QStringLiteral("filter_device_statuses"),
                 cols("user_id,device_id,platform,is_on,signed_out,last_off_at,last_event_at,enrolled_at,"
                      "retired_at,name"),
                 {});
  // A change to a friendship or a request is announced to both parties, as
  // the backend's triggers do; their apps then load friends and requests again.
  const auto announce = [this](const char *table, const char *first, const char *second) {
    tables_.find(QLatin1String(table))->afterChange = [this, table, first, second](const QJsonObject &row) {
      for (const char *column : {first, second}) {
        const QString userId = row.value(QLatin1String(column)).toString();
        if (!userId.isEmpty())
          broadcast(QStringLiteral("friends:") + userId, QStringLiteral("changed"),
                    QJsonObject{{QStringLiteral("table"), QLatin1String(table)}});
      }
    };
  };
  announce("friend_requests", "from_user", "to_user");
  announce("friends", "user_id", "friend_id");
  installStandardProcedures(*this);
  defineDelayWaivers(*this);
  installFilterTables(*this);
  installSocialTables(*this);
  installWalletTables(*this);
  installContractTables(*this);
  installPokeTables(*this);
  installFeedbackTables(*this);
  installUserHabitTables(*this);
  installGradingVerdicts(*this);
  installTableLimits(*this);
  announceFriendsData();
}

// What friends do together reaches both parties the same way (0007's triggers):
// a contract and its lines, signatures and exceptions, a delay waiver, and a
// habit's completion, addition or deletion to its owner's friends.
void LocalBackend::announceFriendsData() {
  const auto announce = [this](const QString &table, const QStringList &parties) {
    for (const QString &userId : parties)
      if (!userId.isEmpty())
        broadcast(QStringLiteral("friends:") + userId, QStringLiteral("changed"), QJsonObject{{QStringLiteral("table"), table}});
  };
  const auto text = [](const QJsonObject &row, const char *column) { return row.value(QLatin1String(column)).toString(); };
  // Added after what a table already does on a change (a line's change takes
  // back the signer's hold), never instead of it.
  const auto also = [this](const QString &table, std::function<void(const QJsonObject &)> then) {
    LocalTable *t = tables_.find(table);
    t->afterChange = [before = std::move(t->afterChange), then = std::move(then)](const QJsonObject &row) {
      if (before) before(row);
      then(row);
    };
  };
  const auto contractParties = [this, text](const QString &contractId) -> QStringList {
    for (const QJsonObject &c : tables_.rows(QStringLiteral("friend_contracts")))
      if (text(c, "id") == contractId) return {text(c, "proposer_id"), text(c, "signer_id")};
    return {};
  };
  also(QStringLiteral("friend_contracts"), [announce, text](const QJsonObject &row) {
    announce(QStringLiteral("friend_contracts"), {text(row, "proposer_id"), text(row, "signer_id")});
  });
  for (const char *table : {"friend_contract_lines", "friend_contract_signatures", "friend_contract_exceptions"})
    also(QLatin1String(table), [announce, text, contractParties, table](const QJsonObject &row) {
      announce(QLatin1String(table), contractParties(text(row, "contract_id")));
    });
  also(QStringLiteral("delay_waivers"), [announce, text](const QJsonObject &row) {
    announce(QStringLiteral("delay_waivers"), {text(row, "from_user_id"), text(row, "to_user_id")});
  });
  const auto friendsOf = [this, text](const QString &owner) {
    QStringList friends;
    for (const QJsonObject &f : tables_.rows(QStringLiteral("friends"))) {
      if (text(f, "user_id") == owner) friends << text(f, "friend_id");
      else if (text(f, "friend_id") == owner) friends << text(f, "user_id");
    }
    return friends;
  };
  // Water, supplements and settings change habits all day: only a completion
  // (a change of its done flag or day, as last seen here) is announced.
  auto completions = std::make_shared<std::map<QString, QString>>();
  also(QStringLiteral("habits"), [announce, text, completions, friendsOf](const QJsonObject &row) {
    const QString completion = row.value(QStringLiteral("is_completed_today")).toBool()
                                   ? QStringLiteral("done ") + text(row, "last_completed_date")
                                   : QStringLiteral("open ") + text(row, "last_completed_date");
    const auto seen = completions->find(text(row, "id"));
    const bool changed = seen == completions->end() ? completion.startsWith(u"done") : seen->second != completion;
    (*completions)[text(row, "id")] = completion;
    if (changed) announce(QStringLiteral("habits"), friendsOf(text(row, "user_id")));
  });
  // A new habit reaches them too, done or not, as its deletion does.
  LocalTable *habits = tables_.find(QStringLiteral("habits"));
  habits->afterInsert = [before = std::move(habits->afterInsert), announce, text, friendsOf](const QJsonObject &row) {
    if (before) before(row);
    announce(QStringLiteral("habits"), friendsOf(text(row, "user_id")));
  };
  // A deleted habit leaves its owner's friends' pages as a completion reaches them.
  habits->afterRemove = [before = std::move(habits->afterRemove), announce, text, completions, friendsOf](
                            const QJsonObject &row, const QString &userId) {
    if (before) before(row, userId);
    completions->erase(text(row, "id"));
    announce(QStringLiteral("habits"), friendsOf(text(row, "user_id")));
  };
}

}  // namespace localbackend
