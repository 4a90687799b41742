// Edge functions under "/functions/v1/<name>": whatever a test installs.
#include "FakeBackend.h"

namespace fake {

// Access is checked before the name is looked up, so a refused caller gets the refusal even for a
// function that does not exist.
HttpReply handleFunctions(FakeBackend &backend, const LoggedRequest &logged) {
  if (auto refused = checkApiAccess(backend, logged)) return *refused;
  const QString name = logged.request.path.mid(QStringLiteral("/functions/v1/").size());
  if (const FakeBackend::Function f = backend.function(name)) return f(logged);
  return HttpReply::json(404, QJsonObject{{QStringLiteral("message"), QStringLiteral("Function not found")}});
}

}  // namespace fake
