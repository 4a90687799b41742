// Routes the app's own links (scheme "vantry") and web links to the product's
// record page into shell requests, the sign-in callback and the QA flows.
#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace vantry {

namespace DeepLinkRouter {

// The product's web host, a setting ("VANTRY_WEB_HOST" in the environment or
// user defaults), "vantry.app" unless set.
QString productWebHost();

bool isRecordLink(const QUrl &url);
// The app's URL handler, given the link's text (its host is compared as written).
void handleURL(const QString &urlText);
// A continued web-browsing activity: its page URL, when there is one.
void handleWebActivity(const std::optional<QUrl> &webpageURL);

// Tests: where the sign-in callback goes instead of the session manager.
using AuthCallbackHandler = std::function<void(const QString &urlText)>;
void setAuthCallbackHandler(AuthCallbackHandler handler);

}  // namespace DeepLinkRouter

}  // namespace vantry
