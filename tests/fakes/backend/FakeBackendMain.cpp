// Runs the fake backend by hand so the app can be pointed at it:
//   fake-backend [--port N] [--user EMAIL PASSWORD] [--developer] [--row TABLE JSON]...
// --developer marks the account a developer's, so the app shows its developer
// tools. Each --row is inserted into TABLE, with "$USER" in its values replaced
// by the user's id (a habit of theirs, say). It prints the two settings to export and every mail the auth API "sends"
// (codes and links), so a person can sign in with them.
#include "fakes/backend/FakeBackend.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  quint16 port = 0;
  QString email = QStringLiteral("demo@vantry.test"), password = QStringLiteral("vantry-demo");
  QList<std::pair<QString, QJsonObject>> rows;
  bool developer = false;
  for (int i = 1; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--help") || args[i] == QLatin1String("-h")) {
      QTextStream(stdout)
          << "Usage: fake-backend [--port N] [--user EMAIL PASSWORD] [--developer] [--row TABLE JSON]...\n"
             "The tests' fake backend, in memory (gone when it stops), for trying a screen by hand.\n"
             "  --port N              listen on 127.0.0.1:N (default: a free port)\n"
             "  --user EMAIL PASSWORD the account to sign in with (default demo@vantry.test / vantry-demo)\n"
             "  --developer           make that account a developer's\n"
             "  --row TABLE JSON      insert a row (\"$USER\" in a value is the account's id)\n"
             "It prints the settings to export and every mail it would have sent. Grading credits\n"
             "the first habit whatever the frames show. To keep data, use vantry-local-backend.\n";
      return 0;
    }
    if (args[i] == QLatin1String("--port") && i + 1 < args.size()) port = quint16(args[++i].toUInt());
    else if (args[i] == QLatin1String("--user") && i + 2 < args.size()) {
      email = args[++i];
      password = args[++i];
    } else if (args[i] == QLatin1String("--developer")) {
      developer = true;
    } else if (args[i] == QLatin1String("--row") && i + 2 < args.size()) {
      const QString table = args[++i];
      const QJsonDocument row = QJsonDocument::fromJson(args[++i].toUtf8());
      if (!row.isObject()) {
        QTextStream(stderr) << "--row " << table << ": not a JSON object" << Qt::endl;
        return 2;
      }
      rows.append({table, row.object()});
    }
  }

  fake::FakeBackend backend;
  backend.autoConfirmSignUps = true;
  const QString userId = backend.addUser(email, password).id;
  backend.setDeveloper(userId, developer);
  for (auto &[table, row] : rows) {
    for (auto it = row.begin(); it != row.end(); ++it)
      if (it.value() == QLatin1String("$USER")) it.value() = userId;
    backend.tables().insert(table, row);
  }
  QTextStream out(stdout);
  backend.onMail = [&out](const fake::FakeMail &mail) {
    out << "mail to " << mail.to << " (" << mail.kind << "): code " << mail.code << ", link ";
    // The app asks for proof-key links; only they carry a code it can redeem.
    if (!mail.link.isEmpty())
      out << mail.link << Qt::endl;
    else
      out << (mail.redirectTo.isEmpty() ? QStringLiteral("vantry://auth-callback") : mail.redirectTo)
          << "?token_hash=" << mail.tokenHash << "&type=" << mail.kind << Qt::endl;
  };
  if (!backend.listen(port)) {
    QTextStream(stderr) << "cannot listen on 127.0.0.1:" << port << Qt::endl;
    return 1;
  }
  out << "fake backend at " << backend.url() << Qt::endl
      << "export VANTRY_BACKEND_URL=" << backend.url() << Qt::endl
      << "export VANTRY_BACKEND_ANON_KEY=" << backend.anonKey() << Qt::endl
      << "sign in as " << email << " / " << password << (developer ? " (a developer)" : "") << Qt::endl;
  return app.exec();
}
