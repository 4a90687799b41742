// The About page: its three links to the product site and the build stamp.
#include "AccountTabTestSupport.h"

#include "Account/Screens/AboutScreen.h"
#include "Kit/CentredColumn.h"

#include "platform/ui/Environment.h"

#include <QFile>
#include <QRegularExpression>

#include "support/ReferenceImages.h"

namespace about_screen_test {
using namespace vantry;
using vantry::testing::AccountTabTest;

// The upstream version of the newest entry in debian/changelog, "vantry
// (1:0.2-3) bookworm; …" giving "0.2": without the epoch and Debian revision.
QString releasedVersion() {
  // A file that cannot be opened and a first line that does not match both give an empty string.
  // The rendering test asserts that the result is not empty before comparing, so either case stops
  // there with the path in the message.
  QFile changelog(QStringLiteral(VANTRY_TEST_CHANGELOG));
  if (!changelog.open(QIODevice::ReadOnly)) return QString();
  const QString head = QString::fromUtf8(changelog.readLine());
  // The captured group is lazy and the group after it takes one dash and what follows up to the
  // bracket, so just the last dashed part is dropped. "(1.0-rc1-2)" gives "1.0-rc1", and "(0.2)"
  // has no revision and gives "0.2" whole.
  const QRegularExpressionMatch m =
      QRegularExpression(QStringLiteral("^vantry \\((?:\\d+:)?([^)\\s]+?)(?:-[^-)\\s]+)?\\)")).match(head);
  return m.hasMatch() ? m.captured(1) : QString();
}

class AboutScreenTest : public AccountTabTest {
 protected:
  // Addresses are kept in the order of the taps, since the test compares the whole list. The
  // action captures this fixture, so a harness showing the view must not outlive it.
  std::vector<QUrl> opened;
  ui::View recordingLinks() {
    return AboutScreen{}.environment<ui::OpenURLKey>(ui::OpenURLAction([this](const QUrl &url) {
      opened.push_back(url);
      return true;
    }));
  }
};

TEST_F(AboutScreenTest, LinksOpenTheSitesPagesUnderTheirIdentifiers) {
  struct Row {
    const char *name;
    std::optional<QString> environment;
    std::optional<QString> stored;
    QString base;
  };
  const std::vector<Row> rows = {
      {"the default site", std::nullopt, std::nullopt, "https://vantry.app"},
      {"from the environment", "https://example.test/", std::nullopt, "https://example.test"},
      {"from user defaults", std::nullopt, "http://127.0.0.1:8080", "http://127.0.0.1:8080"},
      {"the environment wins", "https://env.test", "https://stored.test", "https://env.test"},
      {"a setting that is no web address is not used", "file:///etc/passwd", std::nullopt, "https://vantry.app"},
      {"a base with a path keeps it", "https://example.test/vantry", std::nullopt, "https://example.test/vantry"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    opened.clear();
    // Each row either sets or removes both settings. The variable belongs to the whole process and
    // the stored value outlasts a harness, so a row that left one alone would run with the
    // previous row's address.
    if (row.environment) qputenv("VANTRY_SITE_URL", row.environment->toUtf8());
    else qunsetenv("VANTRY_SITE_URL");
    if (row.stored) defaults().set(QStringLiteral("VANTRY_SITE_URL"), *row.stored);
    else defaults().remove(QStringLiteral("VANTRY_SITE_URL"));

    // The page is built after the settings are in place and anew for each row, so the test does
    // not depend on whether the address is read when the page is built or when a link is tapped.
    ui::testing::Harness h(recordingLinks(), {860, 900});
    h.update();
    for (const char *id : {"link-about-visit-website", "link-about-privacy-policy", "link-about-terms-of-service"}) {
      // A missing link ends the test here, before its traits are read or it is tapped.
      ASSERT_TRUE(h.find(id).exists()) << id;
      EXPECT_TRUE(h.find(id).hasTrait(ui::AccessibilityTrait::link));
      h.tap(h.find(id));
    }
    const std::vector<QUrl> expected = {QUrl(row.base), QUrl(row.base + "/privacy"), QUrl(row.base + "/terms")};
    EXPECT_EQ(opened, expected);
  }
}

TEST(AboutScreenLinks, IdentifierIsTheTitleLowerCasedWithDashes) {
  EXPECT_EQ(AboutScreen::linkIdentifier(QStringLiteral("Terms of Service")),
            QStringLiteral("link-about-terms-of-service"));
  // The order counts as well as the words, because the lists are compared element by element.
  std::vector<QString> titles;
  for (const auto &link : AboutScreen::links()) titles.push_back(link.title);
  EXPECT_EQ(titles, (std::vector<QString>{"Visit Website", "Privacy Policy", "Terms of Service"}));
}

TEST_F(AboutScreenTest, RendersThePageWithTheVersionAndTheCommitBesideIt) {
  ui::testing::Harness h(recordingLinks(), {860, 900});
  h.update();
  // The version the package is released as.
  const QString released = releasedVersion();
  ASSERT_FALSE(released.isEmpty()) << "no version in " VANTRY_TEST_CHANGELOG;
  EXPECT_EQ(AboutScreen::versionText().toStdString(), "Version " + released.toStdString());
  ASSERT_TRUE(h.findText(AboutScreen::versionText()).exists());
  // Built from a checkout, the commit stands beside it.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{7,}$")).match(AboutScreen::commitText()).hasMatch())
      << AboutScreen::commitText().toStdString();
  // Centres are compared for the row and edges for the order, so the two texts may differ in
  // height and still count as standing on one line.
  const QRectF version = h.findText(AboutScreen::versionText()).frame();
  const QRectF commit = h.find("about-commit").frame();
  EXPECT_NEAR(commit.center().y(), version.center().y(), 1);
  EXPECT_GT(commit.left(), version.right());
  const QRectF website = h.find("link-about-visit-website").frame();
  const QRectF privacy = h.find("link-about-privacy-policy").frame();
  EXPECT_NEAR(privacy.top() - website.bottom(), 12, 0.5);
  // The links fill the centred column of the kit's width, less the standard margins.
  EXPECT_NEAR(website.width(), kCentredColumnMaxWidth - 32, 0.5);
  // 430 is the middle of the 860 point window.
  EXPECT_NEAR(website.center().x(), 430, 0.5);
  EXPECT_GT(version.top(), h.find("link-about-terms-of-service").frame().bottom());
  // The commit changes with every build; the version does not.
  EXPECT_TRUE(matchesReference(h, "account-about", {.ignoredAreas = {commit.adjusted(-2, -2, 200, 2)}}));
}

}  // namespace about_screen_test
