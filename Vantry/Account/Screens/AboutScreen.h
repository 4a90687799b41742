// The About page pushed from the account tab: three links to the product
// site (home, privacy policy, terms of service) and the build stamp.
#pragma once

#include "platform/ui/Context.h"
#include "platform/ui/View.h"

#include <QString>
#include <QUrl>

#include <vector>

namespace vantry {

struct AboutScreen : ui::Component<AboutScreen> {
  // The product site's base address: VANTRY_SITE_URL in the environment, else
  // the standard user defaults under the same name, else kDefaultSiteURL. Only
  // an http(s) address with a host is taken.
  static constexpr const char *kSiteURLKey = "VANTRY_SITE_URL";
  static constexpr const char *kDefaultSiteURL = "https://vantry.app";
  static QUrl siteURL();

  struct AboutLink {
    QString symbol;
    QString title;
    QUrl destination;
    QString identifier;  // "link-about-" and the title, lower-cased, spaces as "-"
  };
  static std::vector<AboutLink> links();
  static QString linkIdentifier(const QString &title);

  // "Version <the package's version>", and beside it the short commit, both
  // fixed when the app is built.
  static QString versionText();
  static QString commitText();

  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
