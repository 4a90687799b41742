// What the running program was built from, and the bundle facts it carries.
#pragma once

#include <QString>

#include <optional>

namespace vantry {

// Written by the build from the checkout it builds ("unknown" outside a checkout).
const char *buildBranch();
const char *buildCommit();       // nine hexadecimal digits
const char *buildFullCommit();   // forty hexadecimal digits
const char *buildCommitCount();  // decimal

struct AppBundleInfo {
  std::optional<QString> identifier;
  std::optional<QString> shortVersion;
  std::optional<QString> buildVersion;
  // From the running application: its desktop file name, its version and the
  // "buildVersion" property the packaging may set.
  static AppBundleInfo current();
};

}  // namespace vantry
