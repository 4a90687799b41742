// How the system resolver is pointed at the tunnel's DNS servers for every
// name, and put back on stop: systemd-resolved's D-Bus API where it runs, else
// NetworkManager's, else a managed /etc/resolv.conf. "none" leaves the
// resolver alone (tests inside a network namespace, or by hand).
#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace platform {

class ResolverIntegration {
 public:
  enum class Mode { automatic, resolved, networkManager, resolvConf, none };

  virtual ~ResolverIntegration() = default;
  // For the log: which integration is in use for the tunnel's link.
  virtual QString description(const QString &link) const = 0;
  // Every name goes to these servers through the link. An error text, or "".
  virtual QString apply(int ifindex, const QString &ifname, const std::vector<QString> &servers) = 0;
  // The settings were applied again: drop cached answers where the resolver keeps any.
  virtual void flushCaches() {}
  // Puts the resolver back as it was.
  virtual void restore() = 0;
  // Stops managing the resolver but leaves it pointed at the tunnel, with what
  // restores it kept, for the run that follows at once (a planned restart):
  // no name goes unfiltered in between. Where the settings go with the link,
  // the same as restore.
  virtual void leave() { restore(); }

  struct Options {
    Mode mode = Mode::automatic;
    QString resolvConfPath = QStringLiteral("/etc/resolv.conf");
    QString stateDir;  // where the managed resolv.conf keeps the original
  };
  static std::unique_ptr<ResolverIntegration> choose(const Options &options);
  static std::optional<Mode> modeFromText(const QString &text);
};

// Leaves the system resolver alone.
class NoResolverIntegration : public ResolverIntegration {
 public:
  QString description(const QString &) const override { return QStringLiteral("none (the system resolver is left alone)"); }
  QString apply(int, const QString &, const std::vector<QString> &) override { return {}; }
  void restore() override {}
};

}  // namespace platform
