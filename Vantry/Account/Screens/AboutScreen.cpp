/*
 * Works out the product site's address and builds the About page from it. body() asks links() for
 * the rows, links() takes its base from siteURL() and appends the policy paths, and aboutLinkRow()
 * turns each entry into a button that opens its destination. Nothing is cached, so the setting is
 * looked up again whenever the body is built. The version and commit line follows the rows.
 */
#include "AboutScreen.h"

#include "Kit/CentredColumn.h"
#include "Kit/VTPalette.h"

#include "platform/core/Log.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Image.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

// Written by the build from the checkout it builds.
namespace vantry {
const char *buildCommit();
const char *buildVersion();
}  // namespace vantry

namespace vantry {
namespace about_screen_detail {

// Turns a setting into a usable base address, or nullopt. Trailing slashes go first so that
// withPath() can append a path starting with a slash: a base path of "/app/" becomes "/app", and
// the privacy link gets "/app/privacy" without a doubled slash.
std::optional<QUrl> webAddress(const QString &text) {
  QString trimmed = text.trimmed();
  while (trimmed.endsWith(u'/')) trimmed.chop(1);
  // Catches blank text as well as text made up of slashes alone.
  if (trimmed.isEmpty()) return std::nullopt;
  // StrictMode rejects malformed text where QUrl's default tolerant mode would try to repair it.
  const QUrl url(trimmed, QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty() || (url.scheme() != u"https" && url.scheme() != u"http"))
    return std::nullopt;
  return url;
}

// The address with `path` in place of its own path (the base's path is kept in front).
QUrl withPath(const QUrl &base, const QString &path) {
  QUrl url = base;
  // `path` must start with a slash, since the two parts are joined as they are; a base without a
  // path gives just `path`.
  url.setPath(base.path() + path);
  return url;
}

// A link drawn like the account tab's rows: dark title, grey symbols.
ui::View aboutLinkRow(const AboutScreen::AboutLink &link, const ui::OpenURLAction &openURL) {
  // Copied because the button's action runs long after the `link` reference has ended; in body()
  // it refers to an element of a temporary vector.
  const QUrl destination = link.destination;
  const ui::View label =
      ui::HStack(ui::VerticalAlignment::center(), std::nullopt,
                 {ui::Image::system(link.symbol)
                      .font(ui::Font::title2())
                      .foregroundStyle(ui::ShapeStyle::secondary())
                      .frame(28, std::nullopt),
                  ui::Text(link.title)
                      .font(ui::Font::subheadline().weight(ui::Font::Weight::semibold))
                      .foregroundStyle(ui::ShapeStyle::primary()),
                  ui::Spacer(),
                  ui::Image::system(QStringLiteral("arrow.up.right"))
                      .font(ui::Font::caption())
                      .foregroundStyle(ui::ShapeStyle::tertiary())})
          .padding()
          .contentShape(ui::Rectangle())
          .background(ui::RoundedRectangle(12, ui::RoundedCornerStyle::continuous).fill(palette::parchment()));
  return ui::Button([openURL, destination] { openURL(destination); }, label)
      .buttonStyle(ui::PlainButtonStyle())
      .accessibilityAddTraits(ui::AccessibilityTrait::link)
      .accessibilityIdentifier(link.identifier);
}

}  // namespace about_screen_detail

QUrl AboutScreen::siteURL() {
  namespace d = about_screen_detail;
  const QString name = QString::fromLatin1(kSiteURLKey);
  QString configured = qEnvironmentVariable(kSiteURLKey);
  // A blank environment value counts as unset and lets the user defaults speak. A value that is
  // present but malformed does not: it goes past them, straight to the built-in default.
  if (configured.trimmed().isEmpty())
    configured = platform::UserDefaults::standard().string(name).value_or(QString());
  if (!configured.trimmed().isEmpty()) {
    if (std::optional<QUrl> url = d::webAddress(configured)) return *url;
    // siteURL() runs on every build of the page, so an ordinary warning here would be repeated
    // each time.
    platform::logOnce(QStringLiteral("about-site-url"),
                      QStringLiteral("the product site setting is not an http(s) address; using the default"));
  }
  // The dereference relies on kDefaultSiteURL passing webAddress(); a replacement constant needs
  // an http or https scheme and a host, or this reads an empty optional.
  return *d::webAddress(QString::fromLatin1(kDefaultSiteURL));
}

// "Privacy Policy" becomes "link-about-privacy-policy".
QString AboutScreen::linkIdentifier(const QString &title) {
  return QStringLiteral("link-about-") + title.toLower().replace(u' ', u'-');
}

std::vector<AboutScreen::AboutLink> AboutScreen::links() {
  namespace d = about_screen_detail;
  const QUrl site = siteURL();
  // The identifier is derived from the displayed title, so rewording a title also changes the
  // identifier that looks up its row.
  const auto make = [](const char *symbol, const char *title, QUrl url) {
    const QString t = QString::fromUtf8(title);
    return AboutLink{QString::fromLatin1(symbol), t, std::move(url), linkIdentifier(t)};
  };
  // The rows appear on the page in this order, since body() appends them as they come.
  return {make("globe", "Visit Website", site),
          make("hand.raised.fill", "Privacy Policy", d::withPath(site, QStringLiteral("/privacy"))),
          make("doc.text.fill", "Terms of Service", d::withPath(site, QStringLiteral("/terms")))};
}

QString AboutScreen::versionText() { return QStringLiteral("Version ") + QString::fromLatin1(buildVersion()); }

QString AboutScreen::commitText() { return QString::fromLatin1(buildCommit()); }

ui::View AboutScreen::body(ui::Context &ctx) const {
  namespace d = about_screen_detail;
  const ui::OpenURLAction openURL = ctx.environment<ui::OpenURLKey>();
  ui::Views column;
  // The temporary vector lives until the loop ends, and the rows keep copies of what they need.
  for (const AboutLink &link : links()) column.push_back(d::aboutLinkRow(link, openURL));
  column.push_back(ui::HStack(ui::VerticalAlignment::center(), 6.0,
                              {ui::Image::system(QStringLiteral("number")).font(ui::Font::caption()),
                               ui::Text(versionText()).font(ui::Font::caption()),
                               ui::Text(commitText())
                                   .font(ui::Font::caption().monospaced())
                                   .accessibilityIdentifier(QStringLiteral("about-commit"))})
                       .accessibilityIdentifier(QStringLiteral("about-version"))
                       .foregroundStyle(ui::ShapeStyle::secondary())
                       .padding(ui::Edges::horizontal(), 4)
                       .padding(ui::Edge::top, 12));
  return ui::ScrollView(ui::Axes::only(ui::Axis::vertical), true,
                        centredColumn(ui::VStack(ui::HorizontalAlignment::leading(), 12.0, std::move(column))
                                          .frameMaxWidth(ui::infinity, ui::Alignment::leading())
                                          .padding()
                                          .padding(ui::Edge::top, 24)))
      .background(palette::parchment().ignoresSafeArea())
      .navigationTitle(QStringLiteral("About"));
}

}  // namespace vantry
