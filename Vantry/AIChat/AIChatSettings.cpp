/*
 * Resolves one service address by moving to the next source whenever the trimmed value is empty,
 * so a variable holding only spaces counts as unset.
 */
#include "AIChatSettings.h"

#include "platform/core/UserDefaults.h"

namespace vantry::ai_chat_settings {

QString address(const char *key, const char *fallback) {
  QString value = qEnvironmentVariable(key).trimmed();
  if (value.isEmpty())
    value = platform::UserDefaults::standard().string(QString::fromLatin1(key)).value_or(QString()).trimmed();
  if (value.isEmpty()) value = QString::fromLatin1(fallback);
  while (value.endsWith(u'/')) value.chop(1);
  return value;
}

}  // namespace vantry::ai_chat_settings
