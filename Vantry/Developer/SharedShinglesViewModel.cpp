/*
 * Supplies the QA tool with its configuration and one shared view model built from it. The
 * repository and checkout come from macros the build may define, with fallbacks below, and the
 * commit hash and count come from BuildInfo. The model takes the configuration once, on first use;
 * later calls to appShinglesConfig() return separate copies.
 */
#include "SharedShinglesViewModel.h"

#include "BuildInfo.h"

#include "ShinglesKit/src/ShinglesRuntime.h"

#ifndef VANTRY_QA_REPOSITORY
#define VANTRY_QA_REPOSITORY "vantry/vantry"
#endif
#ifndef VANTRY_QA_CHECKOUT
#define VANTRY_QA_CHECKOUT ""
#endif

namespace vantry {

QString sharedShinglesRepository() { return QStringLiteral(VANTRY_QA_REPOSITORY); }
QString sharedShinglesCheckout() { return QStringLiteral(VANTRY_QA_CHECKOUT); }

shingles::ShinglesConfig appShinglesConfig() {
  shingles::ShinglesConfig c;
  c.githubRepo = sharedShinglesRepository();
  c.githubBranch = QStringLiteral("main");
  // The name the token is looked up under in the keychain, not the token itself.
  c.patKey = QStringLiteral("github_pat_for_vantry_testables");
  c.openRouterKeyKey = QStringLiteral("openrouter_api_key");
  c.emailKey = QStringLiteral("shingles_user_email");
  c.shinglesPath = QStringLiteral("shingles");
  c.currentCommitHash = QString::fromLatin1(buildFullCommit());
  c.currentCommitMessage = QStringLiteral("unknown");
  c.commitCount = QString::fromLatin1(buildCommitCount());
  c.iconMapping = {{QStringLiteral("sign-in"), QStringLiteral("person.badge.keyplate.fill")},
                   {QStringLiteral("habit-verification"), QStringLiteral("checkmark.shield.fill")}};
  c.defaultIcon = QStringLiteral("checkmark.circle");
  // The checkout's own build script, run by bash from the checkout.
  const QString checkout = sharedShinglesCheckout();
  // With a checkout of /src/app this runs /src/app/scripts/build with /src/app as the working
  // directory.
  c.buildAction = shingles::ShinglesRuntime::scriptBuildAction(checkout + QStringLiteral("/scripts/build"), checkout,
                                                               {}, QStringLiteral("/bin/bash"));
  c.buildActionTitle = QStringLiteral("Build Local");
  c.localRepoPath = QString();
  return c;
}

shingles::ShinglesViewModel &sharedShinglesViewModel() {
  // A function-local static: made once even when first reached from two places.
  static shingles::ShinglesViewModel model{appShinglesConfig()};
  return model;
}

}  // namespace vantry
