// The functions' case table (backend/tests/function-cases.tsv) on both
// implementations: the project's Deno functions under deno on 127.0.0.1 in
// front of the tests' PostgreSQL (HostFront; the local backend program runs
// these same functions), and the app's tests' in-memory fake's C++ routes
// (MemoryBackend). Both ask one
// chat-completions server of the test's own, which answers as each case says,
// and must ask it alike.
#include "DenoFunction.h"
#include "HostFront.h"

#include "fakes/backend/FakeBackend.h"
#include "backend/local/VisionGrading.h"
#include "backend/local/tests/BackendHttp.h"
#include "backend/tests/SharedCluster.h"
#include "fakes/models/FakeHttpServer.h"

#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QUuid>

#include <atomic>

namespace {

using backend_testing::HostFront;
using backend_testing::PgConnection;
using backend_testing::PostgresCluster;

struct Case {
  QString name, function, caller, model, body;
  int status = 0;
  QJsonObject answer;
  QString effect;
};

std::vector<Case> readCases() {
  QFile f(PostgresCluster::backendFolder() + "/tests/function-cases.tsv");
  if (!f.open(QIODevice::ReadOnly)) return {};
  std::vector<Case> out;
  for (const QString &line : QString::fromUtf8(f.readAll()).split(u'\n')) {
    if (line.isEmpty() || line.startsWith(u'#')) continue;
    const QStringList c = line.split(u'\t');
    if (c.size() != 8) {
      ADD_FAILURE() << "a case needs 8 columns: " << line.toStdString();
      continue;
    }
    out.push_back({c[0], c[1], c[2], c[3], c[4], c[5].toInt(), QJsonDocument::fromJson(c[6].toUtf8()).object(), c[7]});
  }
  return out;
}

QString base64(const QByteArray &bytes) { return QString::fromLatin1(bytes.toBase64()); }

// A frame as the app sends it: only its first bytes are read, so a JPEG's
// start and end markers around some bytes make one.
QString frame(const QString &kind) {
  // Start, a frame header of one pixel, one scan and the end: a whole JPEG as its markers lay it out.
  if (kind == "JPEG")
    return base64(QByteArray("\xFF\xD8\xFF\xC0\x00\x0B\x08\x00\x01\x00\x01\x01\x01\x11\x00"
                             "\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00", 25) +
                  "frame" + QByteArray("\xFF\xD9", 2));
  // A JPEG's first and last bytes around no image.
  if (kind == "TORNJPEG") return base64(QByteArray("\xFF\xD8\xFF\xE0", 4) + "frame" + QByteArray("\xFF\xD9", 2));
  if (kind == "PNG") return base64(QByteArray("\x89PNG\r\n\x1a\n", 8) + "frame");
  if (kind == "NOTBASE64") return "not base64, a frame!";
  // Two bytes over the limit, in as many characters as the limit itself takes.
  if (kind == "OVERJPEG") return base64(QByteArray("\xFF\xD8", 2) + QByteArray((1 << 20) - 2, 'j') + QByteArray("\xFF\xD9", 2));
  if (kind == "BIGJPEG") return base64(QByteArray("\xFF\xD8", 2) + QByteArray(10 << 20, 'j') + QByteArray("\xFF\xD9", 2));
  return {};
}

// The chat-completions service's answer for a case's model column.
fake::Answer modelAnswer(const QString &model) {
  const auto completion = [](const QString &content) {
    return fake::Answer::json(
        200, QJsonObject{{"id", "gen-1"},
                         {"model", "vision/grader-7"},
                         {"choices", QJsonArray{QJsonObject{
                                         {"message", QJsonObject{{"role", "assistant"}, {"content", content}}}}}},
                         {"usage", QJsonObject{{"prompt_tokens", 1200}, {"completion_tokens", 80}, {"cost", 0.0021}}}});
  };
  const auto failure = [](int status, const QString &message) {
    return fake::Answer::json(status, QJsonObject{{"error", QJsonObject{{"message", message}, {"code", status}}}});
  };
  if (model == "verdict-reading")
    return completion("```json\n{\"activity\": \"Reading\", \"confidence\": \"high\", \"evidence\": \"an open book in "
                      "every frame\", \"frames_with_evidence\": 3, \"reasoning\": \"A person reads a book.\"}\n```");
  if (model == "verdict-none")
    return completion(R"({"activity": "none", "confidence": "high", "evidence": "none", "frames_with_evidence": 0, )"
                      R"("reasoning": "An empty room."})");
  if (model == "verdict-braces")
    return completion(R"({"activity": "{description}", "confidence": "high", "evidence": "seen", )"
                      R"("frames_with_evidence": 1, "reasoning": "It is done."})");
  if (model == "verdict-water")
    return completion(R"({"activity": "Drink water", "confidence": "high", "evidence": "a glass at the mouth", )"
                      R"("frames_with_evidence": 1, "reasoning": "A person drinks."})");
  if (model == "prose") return completion("I can't tell which habit this is.");
  if (model == "refuse-401") return failure(401, "Invalid API key");
  if (model == "busy-429") return failure(429, "Rate limit exceeded");
  if (model == "late") {
    fake::Answer a = completion("{}");
    a.delayMs = 60000;  // far past the functions' time-out below; the case ends first
    return a;
  }
  if (model == "html") return fake::Answer::text(200, "<html><body>Bad gateway</body></html>", "text/html");
  if (model == "no-choices") return fake::Answer::json(200, QJsonObject{{"choices", QJsonArray{}}});
  if (model == "huge") return completion(QString(3 << 20, u'x'));
  ADD_FAILURE() << "the model was asked, though the case says: " << model.toStdString();
  return fake::Answer::text(500, "not scripted");
}

// Short enough for the late case, long enough that a loaded machine never trips it otherwise.
constexpr int kGradingTimeoutMs = 8000;
const QString kModelKey = QStringLiteral("model-service-key");

// The case's value held by the answer: equal, or a prefix for a string
// ending in "*"; objects key by key.
bool holds(const QJsonValue &got, const QJsonValue &want, QString *why, const QString &at = {}) {
  if (want.isObject()) {
    const QJsonObject w = want.toObject();
    for (auto it = w.begin(); it != w.end(); ++it)
      if (!holds(got.toObject().value(it.key()), it.value(), why, at + "." + it.key())) return false;
    return got.isObject() || w.isEmpty();
  }
  const QString pattern = want.toString();
  const bool ok = want.isString() && pattern.endsWith(u'*') ? got.toString().startsWith(pattern.chopped(1)) : got == want;
  if (!ok)
    *why = at + ": " + QString::fromUtf8(QJsonDocument(QJsonArray{got}).toJson(QJsonDocument::Compact)) + " instead of " +
           QString::fromUtf8(QJsonDocument(QJsonArray{want}).toJson(QJsonDocument::Compact));
  return ok;
}

// One backend the table runs on.
class Side {
 public:
  virtual ~Side() = default;
  virtual std::string name() const = 0;
  virtual QString url(const Case &c) = 0;
  virtual QString anonKey() const = 0;
  virtual QString userId() const = 0;
  // A token from this backend, the test's user's unless another is named; a
  // negative lifetime gives one already expired.
  virtual QString accessToken(int lifetimeSeconds, const QString &user = {}) = 0;
  QString token(const QString &caller) {
    if (caller == "user") return accessToken(3600);
    if (caller == "expired") return accessToken(-60);
    if (caller == "forged")
      return localbackend::LocalTokens("another project's secret")
          .mint(QJsonObject{{"sub", userId()}, {"role", "authenticated"}, {"exp", 4102444800.0}});
    if (caller == "gone") return accessToken(3600, QUuid::createUuid().toString(QUuid::WithoutBraces));
    return anonKey();
  }
  // A poke of the test's user to their friend (mine) or back; pushed_at set or not.
  virtual QString poke(bool mine, bool pushed) = 0;
  virtual QString pushedAt(const QString &pokeId) = 0;
  // The habits the user's kept verdicts name ("null" for none), oldest first;
  // nothing where this backend keeps none.
  virtual std::optional<QStringList> verdicts() = 0;
  // A stored habit of the user (or of their friend) with this name and kind of evidence; its id.
  virtual QString habit(const QString &name, const QString &kind, bool friends = false) = 0;
  // The ids "$H_…" in a case stand for; the user's habits, stored once per side.
  const std::map<QString, QString> &habits() {
    if (habits_.empty()) {
      habits_["$H_STRETCH"] = habit("Stretching", "video");
      habits_["$H_READ"] = habit("Reading", "video");
      habits_["$H_BRACES"] = habit("{description}", "video");
      habits_["$H_RUN"] = habit("Run", "photo");
      habits_["$H_FRIENDS"] = habit("Reading", "video", true);
      habits_["$H_UNSYNCED"] = QUuid::createUuid().toString(QUuid::WithoutBraces);
    }
    return habits_;
  }

 private:
  std::map<QString, QString> habits_;
};

// The Deno functions in front of PostgreSQL.
class DenoSide : public Side {
 public:
  DenoSide(PgConnection &db, const QString &modelUrl) : db_(db), front_(db) {
    user_ = db_.value("insert into auth.users (email) values ('grader@vantry.test') returning id");
    friend_ = db_.value("insert into auth.users (email) values ('friend@vantry.test') returning id");
    // The verdicts' table as the backend's migrations make it, where they do not yet.
    const auto e = db_.exec(R"(
      do $$ begin
        if to_regclass('public.grading_verdicts') is null then
          create table public.grading_verdicts (
            id uuid primary key default gen_random_uuid(),
            user_id uuid not null references auth.users(id) on delete cascade,
            candidates jsonb not null,
            verdict jsonb not null,
            matched_habit_id text,
            graded_at timestamptz not null default now());
          alter table public.grading_verdicts enable row level security;
          create policy grading_verdicts_owner_reads on public.grading_verdicts
            for select to authenticated using (user_id = auth.uid());
          grant select on public.grading_verdicts to authenticated;
          grant all on public.grading_verdicts to service_role;
        end if;
      end $$)");
    EXPECT_EQ(e, std::nullopt);
    EXPECT_TRUE(front_.listen());
    for (const auto &[key, function, keyed] : {std::tuple{"verify-images", "verify-images", true},
                                               std::tuple{"unkeyed", "verify-images", false},
                                               std::tuple{"chat-push", "chat-push", false}})
      start(key, function, keyed, modelUrl);
  }
  std::string name() const override { return "the Deno functions"; }
  QString url(const Case &c) override { return urls_[c.model == "unkeyed" ? QStringLiteral("unkeyed") : c.function]; }
  QString anonKey() const override { return front_.anonKey(); }
  QString userId() const override { return user_; }
  QString accessToken(int lifetimeSeconds, const QString &user) override {
    return front_.tokenFor(user.isEmpty() ? user_ : user, lifetimeSeconds);
  }
  QString poke(bool mine, bool pushed) override {
    return db_.value(QStringLiteral("insert into public.pokes (from_user_id, to_user_id, message, pushed_at) "
                                    "values ('%1', '%2', 'up?', %3) returning id")
                         .arg(mine ? user_ : friend_, mine ? friend_ : user_, pushed ? "now() - interval '1 hour'" : "null"));
  }
  QString pushedAt(const QString &pokeId) override {
    return db_.value(QStringLiteral("select coalesce(pushed_at::text, '') from public.pokes where id = '%1'").arg(pokeId));
  }
  std::optional<QStringList> verdicts() override {
    QStringList out;
    for (const auto &r : db_.query(QStringLiteral("select coalesce(matched_habit_id, 'null') from public.grading_verdicts "
                                                  "where user_id = '%1' order by graded_at, id")
                                       .arg(user_)))
      out << r[0].value_or(QString());
    return out;
  }
  QString habit(const QString &name, const QString &kind, bool friends) override {
    return db_.value(QStringLiteral("insert into public.habits (user_id, template_name, verification_method_type) "
                                    "values ('%1', '%2', '%3') returning id")
                         .arg(friends ? friend_ : user_, name, kind));
  }
  // The verdict rows the user can read through row security, as the REST layer would ask.
  QString readableVerdicts(const QString &userId) {
    db_.exec(QStringLiteral("begin; set local role authenticated; "
                            "select set_config('request.jwt.claims', '{\"sub\": \"%1\", \"role\": \"authenticated\"}', true)")
                 .arg(userId));
    const QString n = db_.value("select count(*) from public.grading_verdicts");
    db_.exec("rollback");
    return n;
  }
  QString friendId() const { return friend_; }

 private:
  void start(const QString &key, const QString &function, bool keyed, const QString &modelUrl) {
    auto f = std::make_unique<backend_testing::DenoFunction>(
        function, backend_testing::DenoFunction::Environment{front_.url(), front_.anonKey(), front_.serviceKey(),
                                                             modelUrl, keyed ? kModelKey : QString(), "vision/model-1",
                                                             kGradingTimeoutMs});
    EXPECT_EQ(f->failure(), QString()) << function.toStdString();
    urls_[key] = f->url();
    functions_[key] = std::move(f);
  }

  PgConnection &db_;
  HostFront front_;
  QString user_, friend_;
  std::map<QString, QString> urls_;
  std::map<QString, std::unique_ptr<backend_testing::DenoFunction>> functions_;
};

// The local backend's own routes, over HTTP.
class LocalSide : public Side {
 public:
  explicit LocalSide(const QString &modelUrl) {
    backend_.autoConfirmSignUps = true;
    user_ = backend_.addUser("grader@vantry.test", "grader-password").id;
    friend_ = backend_.addUser("friend@vantry.test", "friend-password").id;
    fake::installVisionGrading(backend_, [this, modelUrl] {
      return fake::GradingService{modelUrl, keyed_ ? kModelKey : QString(), "vision/model-1", QString(),
                                  kGradingTimeoutMs};
    });
    EXPECT_TRUE(backend_.listen());
  }
  std::string name() const override { return "the local backend"; }
  QString url(const Case &c) override {
    keyed_ = c.model != "unkeyed";
    return backend_.url();
  }
  QString anonKey() const override { return backend_.anonKey(); }
  QString userId() const override { return user_; }
  QString accessToken(int lifetimeSeconds, const QString &user) override {
    return backend_.accessTokenFor(user.isEmpty() ? user_ : user, lifetimeSeconds);
  }
  QString poke(bool mine, bool pushed) override {
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    backend_.tables().insert("pokes", QJsonObject{{"id", id},
                                                  {"from_user_id", mine ? user_ : friend_},
                                                  {"to_user_id", mine ? friend_ : user_},
                                                  {"message", "up?"},
                                                  {"seen_at", QJsonValue::Null},
                                                  {"pushed_at", pushed ? QJsonValue("2026-01-01T00:00:00Z") : QJsonValue()}});
    return id;
  }
  QString pushedAt(const QString &pokeId) override {
    for (const QJsonObject &row : backend_.tables().rows("pokes"))
      if (row.value("id").toString() == pokeId) return row.value("pushed_at").toString();
    return "no such poke";
  }
  std::optional<QStringList> verdicts() override {
    if (!backend_.tables().exists("grading_verdicts")) return std::nullopt;
    QStringList out;
    for (const QJsonObject &row : backend_.tables().rows("grading_verdicts"))
      if (row.value("user_id").toString() == user_)
        out << (row.value("matched_habit_id").isString() ? row.value("matched_habit_id").toString() : "null");
    return out;
  }
  QString habit(const QString &name, const QString &kind, bool friends) override {
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    backend_.tables().insert("habits", QJsonObject{{"id", id},
                                                   {"user_id", friends ? friend_ : user_},
                                                   {"template_name", name},
                                                   {"verification_method_type", kind}});
    return id;
  }

 private:
  fake::FakeBackend backend_;
  QString user_, friend_;
  std::atomic<bool> keyed_ = true;
};

struct Outcome {
  int status = 0;
  QJsonObject answer;
  std::vector<QJsonObject> asked;  // what the model service was sent
  std::vector<QByteArray> keys;    // with which key
};

class FunctionCases : public ::testing::Test {
 protected:
  void SetUp() override {
    QString error;
    db_ = backend_testing::migratedDatabase(
        QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()).toLower(), &error);
    ASSERT_TRUE(db_) << error.toStdString();
    model_ = std::make_unique<fake::FakeHttpServer>([this](const fake::RecordedRequest &r) {
      if (r.path != QLatin1String("/api/v1/chat/completions")) return fake::Answer::text(404, "not found");
      return modelAnswer(current_);
    });
    ASSERT_TRUE(model_->listen());
  }

  // Runs one case on one side: its body built, its status, answer and effect checked.
  Outcome run(Side &side, const Case &c) {
    const std::string where = c.name.toStdString() + " on " + side.name();
    Outcome o;
    QString body = c.body;
    const QString mine = side.poke(true, false), pushedBefore = side.poke(true, true), theirs = side.poke(false, false);
    const QString pushedAtBefore = side.pushedAt(pushedBefore);
    static const QRegularExpression repeated(QStringLiteral("\\[\"\\$(\\w+)\\*(\\d+)\"\\]"));
    for (auto m = repeated.match(body); m.hasMatch(); m = repeated.match(body)) {
      QStringList items;
      for (int i = 0; i < m.captured(2).toInt(); ++i) items << "\"$" + m.captured(1) + "\"";
      body.replace(m.capturedStart(), m.capturedLength(), "[" + items.join(u',') + "]");
    }
    QString poke;
    for (const auto &[placeholder, value] :
         {std::pair<QString, QString>{"$MY_POKE", mine}, {"$MY_PUSHED_POKE", pushedBefore}, {"$THEIR_POKE", theirs},
          {"$NEW_UUID", QUuid::createUuid().toString(QUuid::WithoutBraces)}})
      if (body.contains(placeholder)) {
        poke = value;
        body.replace(placeholder, value);
      }
    for (const QString &kind : {"JPEG", "TORNJPEG", "PNG", "NOTBASE64", "BIGJPEG", "OVERJPEG"})
      body.replace("\"$" + kind + "\"", "\"" + frame(kind) + "\"");
    // "$TEXT_N": N characters; "$CANDIDATE": one candidate for the user's Reading.
    static const QRegularExpression text(QStringLiteral("\\$TEXT_(\\d+)"));
    for (auto m = text.match(body); m.hasMatch(); m = text.match(body))
      body.replace(m.capturedStart(), m.capturedLength(), QString(m.captured(1).toInt(), u'x'));
    body.replace("\"$CANDIDATE\"", R"({"habitId":"$H_READ","name":"Reading","description":"reads a paper book"})");
    QString effect = c.effect;
    for (const auto &[placeholder, id] : side.habits()) {
      body.replace(placeholder, id);
      effect.replace(placeholder, id.toLower());
    }
    if (body.contains("\"$")) ADD_FAILURE() << where << ": a placeholder nobody fills: " << body.left(200).toStdString();
    if (!QStringList{"user", "anon", "expired", "forged", "gone"}.contains(c.caller)) ADD_FAILURE() << where << ": unknown caller";

    const std::optional<QStringList> before = side.verdicts();
    current_ = c.model;
    model_->clearRequests();
    fake_test::BackendHttp http(side.url(c), side.anonKey());
    http.token = side.token(c.caller);
    const std::optional<fake_test::Answer> a = http.call("POST", "/functions/v1/" + c.function, body.toUtf8());
    if (!a) {
      ADD_FAILURE() << where << ": no answer";
      return o;
    }
    o.status = a->status;
    o.answer = a->json().object();
    for (const fake::RecordedRequest &r : model_->requests()) {
      o.asked.push_back(r.jsonObject());
      o.keys.push_back(r.header("authorization"));
    }
    EXPECT_EQ(o.status, c.status) << where << ": " << a->body.left(400).toStdString();
    QString why;
    EXPECT_TRUE(holds(o.answer, c.answer, &why)) << where << ": " << why.toStdString() << "\n" << a->body.left(400).toStdString();
    const bool asks = c.model != "-" && c.model != "unkeyed";
    EXPECT_EQ(o.asked.size(), asks ? 1u : 0u) << where;

    // What the case left behind.
    const QString &e = effect;
    if (e.startsWith("verdict:") || e == "no verdict") {
      if (const std::optional<QStringList> after = side.verdicts()) {
        const QStringList added = after->mid(before->size());
        EXPECT_EQ(added.join(u',').toLower().toStdString(), e == "no verdict" ? "" : e.mid(8).toStdString()) << where;
      }
    } else if (e == "pushed") {
      EXPECT_FALSE(side.pushedAt(poke).isEmpty()) << where;
    } else if (e == "not pushed") {
      for (const QString &id : {mine, theirs}) EXPECT_TRUE(side.pushedAt(id).isEmpty()) << where;
    } else if (e == "unchanged") {
      EXPECT_EQ(side.pushedAt(pushedBefore), pushedAtBefore) << where;
    } else {
      ADD_FAILURE() << where << ": unknown effect " << e.toStdString();
    }
    return o;
  }

  std::unique_ptr<PgConnection> db_;
  std::unique_ptr<fake::FakeHttpServer> model_;
  QString current_;
};

TEST_F(FunctionCases, BothBackendsAnswerEveryCaseAlike) {
  const std::vector<Case> cases = readCases();
  ASSERT_GT(cases.size(), 20u);
  DenoSide deno(*db_, model_->url());
  LocalSide local(model_->url());
  for (const Case &c : cases) {
    const Outcome d = run(deno, c);
    const Outcome l = run(local, c);
    // One instructions file and one way to build the request: the model is
    // asked exactly alike by both.
    EXPECT_EQ(d.asked, l.asked) << c.name.toStdString();
    for (const auto &keys : {d.keys, l.keys})
      for (const QByteArray &k : keys) EXPECT_EQ(k, "Bearer " + kModelKey.toUtf8()) << c.name.toStdString();
  }
}

// The service key writes the verdict, and row security then shows it to its
// owner alone; the candidates and the model's verdict are kept as sent.
TEST_F(FunctionCases, AVerdictIsKeptForItsOwnerOnly) {
  DenoSide deno(*db_, model_->url());
  const Case graded = [] {
    for (const Case &c : readCases())
      if (c.model == "verdict-reading" && c.status == 200) return c;
    return Case{};
  }();
  ASSERT_FALSE(graded.name.isEmpty());
  run(deno, graded);
  EXPECT_EQ(deno.readableVerdicts(deno.userId()), "1");
  EXPECT_EQ(deno.readableVerdicts(deno.friendId()), "0");
  // The candidates as the backend took them: the stored habit's id, name and kind.
  EXPECT_EQ(db_->value("select verdict ->> 'activity' || ' ' || (candidates -> 1 ->> 'name') || ' ' || "
                       "(candidates -> 1 ->> 'kind') || ' ' || (candidates -> 1 ->> 'habitId') "
                       "from public.grading_verdicts"),
            "Reading Reading video " + deno.habits().at("$H_READ"));
}

// A verdict the database does not take is no answer: the app hears that it
// could not be kept (and may try again), never a grade the database lacks.
TEST_F(FunctionCases, AVerdictThatCannotBeKeptIsNoGrade) {
  DenoSide deno(*db_, model_->url());
  ASSERT_EQ(db_->exec("revoke insert on public.grading_verdicts from service_role"), std::nullopt);
  for (const Case &c : readCases()) {
    if (c.model != "verdict-reading" || c.status != 200) continue;
    Case refused = c;
    refused.status = 502;
    refused.answer = QJsonObject{{"stage", "store"}, {"retryable", true}, {"error", "The verdict could not be kept: *"}};
    refused.effect = "no verdict";
    run(deno, refused);
    return;
  }
  FAIL() << "no graded case in the table";
}

}  // namespace
