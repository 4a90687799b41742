// The app's grading client and pokes against both backends' functions: the
// local backend's own, and the hosted ones under deno in front of the tests'
// PostgreSQL. The app signs in to the local backend as it always does; on
// the hosted side that backend stands as the project's gateway, handing each
// function call to deno, and the project in front of PostgreSQL (HostFront)
// takes its users' tokens, so the function asks the same auth who is calling.
// The app's pokes are written to PostgreSQL there, where chat-push stamps them.
#include "Vantry/Verification/VerificationTestSupport.h"

#include "backend/local/VisionGrading.h"
#include "backend/tests/SharedCluster.h"
#include "backend/tests/functions/DenoFunction.h"
#include "backend/tests/functions/HostFront.h"
#include "fakes/models/FakeHttpServer.h"

#include "Social/PokeService.h"
#include "Verification/SharedVerificationClient.h"

#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>

namespace vantry::testing {
namespace {

using Kind = SharedVerificationError::Kind;
using Classification = OpenRouterClient::VideoClassification;
using backend_testing::DenoFunction;

const QString kModelKey = QStringLiteral("model-service-key");
constexpr int kGradingTimeoutMs = 8000;

enum class Model { verdict, refusedKey, busy };

// The chat-completions service as the case says it answers.
fake::Answer modelAnswer(Model model, const QString &habit) {
  if (model == Model::refusedKey)
    return fake::Answer::json(
        401, QJsonObject{{"error", QJsonObject{{"message", "Invalid API key"}, {"code", 401}}}});
  if (model == Model::busy)
    return fake::Answer::json(
        429, QJsonObject{{"error", QJsonObject{{"message", "Rate limit exceeded"}, {"code", 429}}}});
  const QJsonObject verdict{{"activity", habit},
                            {"confidence", "high"},
                            {"evidence", "an open book in every frame"},
                            {"frames_with_evidence", 3},
                            {"reasoning", "A person reads a book."}};
  return fake::Answer::json(
      200,
      QJsonObject{
          {"model", "vision/grader-7"},
          {"choices", QJsonArray{QJsonObject{
                          {"message", QJsonObject{{"role", "assistant"},
                                                  {"content", QString::fromUtf8(QJsonDocument(verdict).toJson(
                                                                  QJsonDocument::Compact))}}}}}},
          {"usage", QJsonObject{{"prompt_tokens", 1200}, {"completion_tokens", 80}, {"cost", 0.0021}}}});
}

// The hosted side: PostgreSQL, the project in front of it, and the functions
// under deno (one with the model's key, one without).
class Hosted {
 public:
  Hosted(fake::FakeBackend &server, const QString &modelUrl) : server_(server) {
    QString error;
    db_ = backend_testing::migratedDatabase(
        QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()).toLower(), &error);
    if (!db_) {
      ADD_FAILURE() << error.toStdString();
      return;
    }
    front_ = std::make_unique<backend_testing::HostFront>(*db_);
    front_->takeUsersOf(server);
    EXPECT_TRUE(front_->listen());
    network_.setProxy(QNetworkProxy::NoProxy);
    for (const auto &[name, function, key] : {std::tuple{"verify-images", "verify-images", kModelKey},
                                              std::tuple{"unkeyed", "verify-images", QString()},
                                              std::tuple{"chat-push", "chat-push", QString()}}) {
      auto f = std::make_unique<DenoFunction>(
          function, DenoFunction::Environment{front_->url(), front_->anonKey(), front_->serviceKey(),
                                              modelUrl, key, "vision/model-1", kGradingTimeoutMs});
      EXPECT_EQ(f->failure(), QString());
      functions_[name] = std::move(f);
    }
    for (const QString name : {"verify-images", "chat-push"})
      server.setAsyncFunction(
          name, [this, name](const fake::LoggedRequest &r, std::function<void(fake::HttpReply)> answer) {
            forward(name == "verify-images" && !keyed ? "unkeyed" : name, r, std::move(answer));
          });
    // The app's pokes go to the project's tables.
    server.setOverride([this](const fake::LoggedRequest &r) -> std::optional<fake::HttpReply> {
      if (!r.request.path.startsWith(QLatin1String("/rest/v1/pokes"))) return std::nullopt;
      return front_->answer(r.request);
    });
  }
  // A call after this finds no function behind the gateway.
  ~Hosted() {
    server_.setOverride({});
    for (const QString name : {"verify-images", "chat-push"})
      server_.setAsyncFunction(name, [](const fake::LoggedRequest &,
                                        std::function<void(fake::HttpReply)> answer) {
        answer(fake::HttpReply::json(503, QJsonObject{{"error", "no function here"}, {"retryable", false}}));
      });
  }
  bool ready() const { return db_ && !functions_.empty(); }

  // A user of the local backend is one of the project's too.
  void addUser(const fake::FakeUser &user) {
    EXPECT_EQ(db_->exec(QStringLiteral("insert into auth.users (id, email) values ('%1', '%2')")
                            .arg(user.id, user.email)),
              std::nullopt);
  }
  void befriend(const QString &a, const QString &b) {
    EXPECT_EQ(
        db_->exec(
            QStringLiteral("insert into public.friends (user_id, friend_id) values ('%1', '%2')").arg(a, b)),
        std::nullopt);
  }
  // The habit synced to the project's tables.
  void storeHabit(const QString &userId, const UserHabit &habit) {
    EXPECT_EQ(db_->exec(QStringLiteral("insert into public.habits (id, user_id, template_name, verification_method_type) "
                                       "values ('%1', '%2', '%3', 'video')")
                            .arg(lowerId(habit), userId, habit.templateName)),
              std::nullopt);
  }
  QStringList verdicts(const QString &userId) {
    QStringList out;
    for (const auto &r :
         db_->query(QStringLiteral("select lower(coalesce(matched_habit_id, 'null')) from "
                                   "public.grading_verdicts where user_id = '%1' order by graded_at")
                        .arg(userId)))
      out << r[0].value_or(QString());
    return out;
  }
  QString pushedAt(const QString &pokeId) {
    return db_->value(
        QStringLiteral("select coalesce(pushed_at::text, '') from public.pokes where id = '%1'").arg(pokeId));
  }

  bool keyed = true;

 private:
  void forward(const QString &name, const fake::LoggedRequest &r,
               std::function<void(fake::HttpReply)> answer) {
    QNetworkRequest request(QUrl(functions_.at(name)->url() + "/"));
    for (const char *h : {"authorization", "apikey", "content-type"})
      if (!r.request.header(h).isEmpty()) request.setRawHeader(h, r.request.header(h));
    QNetworkReply *reply = network_.post(request, r.request.body);
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, answer] {
      fake::HttpReply out;
      out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
      if (out.status == 0) out.status = 502;
      out.headers = {{"Content-Type", "application/json"}};
      out.body = reply->readAll();
      reply->deleteLater();
      answer(out);
    });
  }

  fake::FakeBackend &server_;
  std::unique_ptr<backend_testing::PgConnection> db_;
  std::unique_ptr<backend_testing::HostFront> front_;
  std::map<QString, std::unique_ptr<DenoFunction>> functions_;
  QNetworkAccessManager network_;
};

enum class Side { local, hosted };
const char *nameOf(Side s) { return s == Side::local ? "the local backend" : "the Deno functions"; }
void PrintTo(Side s, std::ostream *os) { *os << nameOf(s); }

class BothBackendsTest : public QueueTest {
 protected:
  void SetUp() override {
    QueueTest::SetUp();
    model_ = std::make_unique<fake::FakeHttpServer>([this](const fake::RecordedRequest &r) {
      if (r.path != QLatin1String("/api/v1/chat/completions")) return fake::Answer::text(404, "not found");
      return modelAnswer(current_, QStringLiteral("Reading"));
    });
    ASSERT_TRUE(model_->listen());
  }

  // The side's functions answer the app's calls from here on.
  void use(Side side) {
    if (side == Side::local) {
      fake::installVisionGrading(server, [this] {
        return fake::GradingService{model_->url(), keyed_ ? kModelKey : QString(), "vision/model-1",
                                    QString(), kGradingTimeoutMs};
      });
      return;
    }
    hosted_ = std::make_unique<Hosted>(server, model_->url());
    ASSERT_TRUE(hosted_->ready());
  }
  void setKeyed(bool keyed) {
    keyed_ = keyed;
    if (hosted_) hosted_->keyed = keyed;
  }
  // The habit synced to the side's backend, as the app's habit service leaves it.
  void storeHabit(const QString &userId, const UserHabit &habit) {
    if (hosted_) return hosted_->storeHabit(userId, habit);
    server.tables().insert(QStringLiteral("habits"), QJsonObject{{"id", lowerId(habit)},
                                                                {"user_id", userId},
                                                                {"template_name", habit.templateName},
                                                                {"verification_method_type", "video"}});
  }
  QStringList verdicts(const QString &userId) {
    if (hosted_) return hosted_->verdicts(userId);
    QStringList out;
    for (const QJsonObject &row : server.tables().rows("grading_verdicts"))
      if (row.value("user_id").toString() == userId)
        out << (row.value("matched_habit_id").isString() ? row.value("matched_habit_id").toString().toLower()
                                                         : "null");
    return out;
  }

  std::unique_ptr<fake::FakeHttpServer> model_;
  Model current_ = Model::verdict;
  bool keyed_ = true;
  std::unique_ptr<Hosted> hosted_;
};

class GradingOnBoth : public BothBackendsTest, public ::testing::WithParamInterface<Side> {};

// What the function answers decides what the app makes of a recording: a
// verdict naming the habit credits it (and is kept for the backend's check
// of a verified day), a refused key or a backend that cannot grade is no
// retry, a busy model is one.
TEST_P(GradingOnBoth, TheFunctionsAnswerDecidesTheGrade) {
  use(GetParam());
  const fake::FakeUser &me = signIn();
  if (hosted_) hosted_->addUser(me);
  const UserHabit reading = makeHabit(QStringLiteral("Reading"));
  storeHabit(me.id, reading);
  struct Case {
    const char *name;
    Model model;
    bool keyed;
    std::optional<Kind> failure;  // none: a grade crediting the habit
    QString text;                 // the start of the failure's text
  };
  const std::vector<Case> cases{
      {"a verdict naming the habit", Model::verdict, true, std::nullopt, {}},
      {"the model refuses the key", Model::refusedKey, true, Kind::notRetryable,
       QStringLiteral("The grading model's service refused: Invalid API key")},
      {"the model is busy", Model::busy, true, Kind::unavailable, {}},
      {"no model key here", Model::verdict, false, Kind::notRetryable,
       QStringLiteral("Grading is not set up on this ")},
  };
  for (const Case &c : cases) {
    const std::string where = std::string(c.name) + " on " + nameOf(GetParam());
    current_ = c.model;
    setKeyed(c.keyed);
    const QStringList before = verdicts(me.id);
    const auto outcome = await(SharedVerificationClient::grade(jpegFrames(3), {candidateFor(reading)}, false,
                                                               std::make_shared<UploadTracker>()));
    const QStringList added = verdicts(me.id).mid(before.size());
    if (!c.failure) {
      ASSERT_TRUE(std::holds_alternative<Classification>(outcome))
          << where << ": " << std::get<SharedVerificationError>(outcome).localizedDescription().toStdString();
      EXPECT_EQ(std::get<Classification>(outcome).verdict.matchedHabitId, reading.id) << where;
      EXPECT_EQ(added, QStringList{lowerId(reading)}) << where;
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<SharedVerificationError>(outcome)) << where;
    const auto &error = std::get<SharedVerificationError>(outcome);
    EXPECT_EQ(error.kind, *c.failure) << where << ": " << error.text.toStdString();
    EXPECT_TRUE(error.text.startsWith(c.text)) << where << ": " << error.text.toStdString();
    EXPECT_TRUE(added.isEmpty()) << where;
  }
}

// A real recording through the app's queue: made before its habit reached
// the backend, it waits (graded by nobody, credited to nothing); once the
// habit has synced, the same recording is graded and credits it.
TEST_P(GradingOnBoth, ARecordingThroughTheQueueCreditsItsHabitOnceTheHabitHasSynced) {
  use(GetParam());
  const fake::FakeUser &me = signIn();
  if (hosted_) hosted_->addUser(me);
  queue().start(me.id);
  ASSERT_TRUE(waitForBackgroundWork());
  const UserHabit reading = makeHabit(QStringLiteral("Reading"));
  setHabits({reading});
  // Eleven minutes: past the habit's ten-minute goal.
  const platform::Date start = platform::Date::now().addingTimeInterval(-660);
  const auto job = queue().enqueue({candidateFor(reading)}, start, platform::Date::now(), jpegFrames(3), std::nullopt,
                                   {{start, QStringLiteral("Recording"), QStringLiteral("Saved an 11 min take.")}});
  ASSERT_TRUE(job);
  ASSERT_TRUE(waitForBackgroundWork());
  const VerificationJob waiting = jobNamed(job->id);
  EXPECT_EQ(waiting.status, VerificationJob::Status::pending);
  EXPECT_TRUE(waiting.nextRetryAt);
  EXPECT_TRUE(waiting.lastError.value_or(QString()).startsWith("A habit this recording may show has not reached"))
      << waiting.lastError.value_or(QString()).toStdString();
  EXPECT_TRUE(verdicts(me.id).isEmpty());

  storeHabit(me.id, reading);
  queue().retry(job->id);
  ASSERT_TRUE(waitForBackgroundWork());
  const VerificationJob graded = jobNamed(job->id);
  EXPECT_EQ(graded.status, VerificationJob::Status::verified);
  ASSERT_TRUE(graded.verdict);
  EXPECT_EQ(graded.verdict->matchedHabitId, reading.id);
  EXPECT_TRUE(lastMessage(graded, QStringLiteral("Habit")).startsWith(QStringLiteral("Marked \"Reading\" complete for ")))
      << lastMessage(graded, QStringLiteral("Habit")).toStdString();
  EXPECT_EQ(verdicts(me.id), QStringList{lowerId(reading)});
}

INSTANTIATE_TEST_SUITE_P(Backends, GradingOnBoth, ::testing::Values(Side::local, Side::hosted),
                         [](const auto &info) { return info.param == Side::local ? "Local" : "Deno"; });

class PokesOnBoth : public BothBackendsTest, public ::testing::WithParamInterface<Side> {
 protected:
  void TearDown() override {
    PokeService::resetSharedForTesting();
    BothBackendsTest::TearDown();
  }
};

// A poke the app sends is stamped pushed by chat-push, on the row the app wrote.
TEST_P(PokesOnBoth, ASentPokeIsStampedPushed) {
  use(GetParam());
  PokeService::resetSharedForTesting();
  const fake::FakeUser &me = signIn();
  const fake::FakeUser &ada =
      server.addUser(QStringLiteral("ada.lovelace@mail.test"), QStringLiteral("secret-2"));
  server.tables().insert(QStringLiteral("friends"), QJsonObject{{"id", newUuid()},
                                                                {"user_id", me.id},
                                                                {"friend_id", ada.id},
                                                                {"user_username", me.email},
                                                                {"friend_username", ada.email}});
  if (hosted_) {
    hosted_->addUser(me);
    hosted_->addUser(ada);
    hosted_->befriend(me.id, ada.id);
  }
  await(sharing().loadFriends());
  const platform::Result<void> sent =
      await(PokeService::shared().send(ada.id, std::nullopt, std::nullopt, "up?"));
  ASSERT_TRUE(sent.ok()) << sent.error().debugDescription().toStdString();
  ASSERT_EQ(PokeService::shared().sent.get().size(), 1u);
  const QString poke = PokeService::shared().sent.get().front().id;
  ASSERT_TRUE(waitForBackgroundWork());
  ASSERT_EQ(server.count("POST", "/functions/v1/chat-push"), 1);
  if (hosted_) {
    EXPECT_FALSE(hosted_->pushedAt(poke).isEmpty()) << poke.toStdString();
    return;
  }
  QString pushedAt = "no such poke";
  for (const QJsonObject &row : server.tables().rows("pokes"))
    if (row.value("id").toString() == poke) pushedAt = row.value("pushed_at").toString();
  EXPECT_FALSE(pushedAt.isEmpty() || pushedAt == "no such poke") << pushedAt.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Backends, PokesOnBoth, ::testing::Values(Side::local, Side::hosted),
                         [](const auto &info) { return info.param == Side::local ? "Local" : "Deno"; });

}  // namespace
}  // namespace vantry::testing
