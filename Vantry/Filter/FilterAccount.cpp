#include "FilterAccount.h"

namespace vantry::FilterAccount {

namespace {
Source &installedSource() {
  static auto *source = new Source();
  return *source;
}
}  // namespace

void install(Source source) { installedSource() = std::move(source); }

const Source &current() { return installedSource(); }

QCoro::Task<std::optional<QString>> validAccessToken() {
  if (!installedSource().validAccessToken) co_return std::nullopt;
  co_return co_await installedSource().validAccessToken();
}

std::optional<QString> currentUserId() {
  return installedSource().currentUserId ? installedSource().currentUserId() : std::nullopt;
}

}  // namespace vantry::FilterAccount
