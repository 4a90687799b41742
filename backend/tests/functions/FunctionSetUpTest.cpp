// A function started without the project's settings, as someone trying the
// README's own set-up might start it: its 503 names each setting it lacks.
#include "DenoFunction.h"

#include "support/Waits.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <gtest/gtest.h>

namespace function_set_up_test {

TEST(FunctionSetUp, AFunctionStartedBareNamesTheSettingsItLacks) {
  QNetworkAccessManager network;
  const struct {
    const char *function;
    QString projectUrl;
    const char *answer;
  } cases[] = {
      {"chat-push", {},
       "chat-push is not set up on this backend: SUPABASE_URL, SUPABASE_ANON_KEY, SUPABASE_SERVICE_ROLE_KEY are missing "
       "from the function's environment."},
      {"verify-images", {},
       "Grading is not set up on this backend: SUPABASE_URL, SUPABASE_ANON_KEY, SUPABASE_SERVICE_ROLE_KEY are missing "
       "from the function's environment."},
      {"chat-push", QStringLiteral("http://127.0.0.1:9"),
       "chat-push is not set up on this backend: SUPABASE_ANON_KEY, SUPABASE_SERVICE_ROLE_KEY are missing from the "
       "function's environment."},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.function);
    backend_testing::DenoFunction::Environment bare;
    bare.projectUrl = c.projectUrl;
    backend_testing::DenoFunction f(QLatin1String(c.function), bare);
    ASSERT_EQ(f.failure(), QString());
    QNetworkRequest request(QUrl(f.url()));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    request.setRawHeader("Authorization", "Bearer some-token");
    QNetworkReply *reply = network.post(request, QByteArray("{}"));
    ASSERT_TRUE(vantry_test::runUntil([reply] { return reply->isFinished(); }));
    reply->deleteLater();
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 503);
    const QJsonObject body = QJsonDocument::fromJson(reply->readAll()).object();
    EXPECT_EQ(body.value("error").toString().toStdString(), c.answer);
    EXPECT_EQ(body.value("stage").toString(), QStringLiteral("setup"));
  }
}

}  // namespace function_set_up_test
