#include "Share.h"

#include "OpenUrl.h"
#include "Pasteboard.h"

#include <QUrl>
#include <QUrlQuery>

namespace platform::Share {

bool copy(const QString &text) { return Pasteboard::setString(text); }

bool email(const QString &subject, const QString &body, const QString &to) {
  QUrl url;
  url.setScheme(QStringLiteral("mailto"));
  url.setPath(to);
  // Fully encoded, so "&", "=" or "#" in the text cannot start another field.
  const auto encode = [](const QString &s) { return QString::fromLatin1(QUrl::toPercentEncoding(s)); };
  url.setQuery(QStringLiteral("subject=") + encode(subject) + QStringLiteral("&body=") + encode(body),
               QUrl::StrictMode);
  return openUrl(url);
}

}  // namespace platform::Share
