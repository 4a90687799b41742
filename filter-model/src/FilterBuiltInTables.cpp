// Product data: the fixed tables of the filter. Sizes, order and per-kind
// counts are part of the contract; both deliverables hold the same values.
#include "FilterBuiltInTables.h"

#include "FilterDomainFunction.h"

namespace vantry::FilterBuiltInTables {

namespace built_in_tables_detail {
// Copies the names as written, without normalizing, so a lookup finds an entry only by the exact
// text of the table. The set has no order; code that needs the order uses the vector.
FilterNameSet toSet(const std::vector<QString> &v) { return FilterNameSet(v.begin(), v.end()); }
}  // namespace built_in_tables_detail

// The function-local static is built on the first call, and C++ lets one thread build it while
// others wait. A caller that runs during another file's static initialization therefore still gets
// a full table, which a global variable wouldn't guarantee. The other tables here work the same
// way.
const std::vector<QString> &mandatoryBlockedHosts() {
  // The two Private Relay ingress names and the resolver-discovery name (RFC 9462).
  static const std::vector<QString> t = {QStringLiteral("mask.icloud.com"), QStringLiteral("mask-h2.icloud.com"),
                                         QStringLiteral("_dns.resolver.arpa")};
  return t;
}

// Both names are also written out as appBackend rows in domainFunctionTable, next to two backend
// domains that are not listed here. Neither table is derived from the other, so a change of domain
// has to be made in both.
const std::vector<QString> &alwaysAllowedDomains() {
  // The backend platform's domain, then the product's own.
  static const std::vector<QString> t = {QStringLiteral("supabase.co"), QStringLiteral("vantry.app")};
  return t;
}

// domainFunctionTable takes its vpnDoH rows from this list, in this order, so adding, removing or
// moving a host here changes that table too. The 17 resolvers and 15 providers give 32 rows there;
// one more host would raise its total from 160 to 161.
const std::vector<QString> &vpnAndEncryptedDNSHosts() {
  // Some entries are subdomains of others, such as the browser-specific resolver hosts and the
  // resolver that sits below a VPN provider's domain. An exact lookup needs them as entries of
  // their own; a suffix lookup would also reach them through the parent.
  static const std::vector<QString> t = {
      // DNS-over-HTTPS resolvers
      QStringLiteral("dns.google"), QStringLiteral("cloudflare-dns.com"),
      QStringLiteral("mozilla.cloudflare-dns.com"), QStringLiteral("dns.quad9.net"),
      QStringLiteral("doh.opendns.com"), QStringLiteral("dns.nextdns.io"),
      QStringLiteral("dns.adguard.com"), QStringLiteral("dns.adguard-dns.com"),
      QStringLiteral("doh.cleanbrowsing.org"), QStringLiteral("dns.controld.com"),
      QStringLiteral("doh.mullvad.net"), QStringLiteral("dns.alidns.com"), QStringLiteral("doh.pub"),
      QStringLiteral("dns.twnic.tw"), QStringLiteral("doh.dns.sb"), QStringLiteral("one.one.one.one"),
      QStringLiteral("chrome.cloudflare-dns.com"),
      // consumer VPN providers
      QStringLiteral("nordvpn.com"), QStringLiteral("expressvpn.com"), QStringLiteral("surfshark.com"),
      QStringLiteral("protonvpn.com"), QStringLiteral("privateinternetaccess.com"),
      QStringLiteral("cyberghostvpn.com"), QStringLiteral("ipvanish.com"),
      QStringLiteral("tunnelbear.com"), QStringLiteral("windscribe.com"), QStringLiteral("mullvad.net"),
      QStringLiteral("hotspotshield.com"), QStringLiteral("purevpn.com"), QStringLiteral("hide.me"),
      QStringLiteral("vyprvpn.com"), QStringLiteral("atlasvpn.com"),
  };
  return t;
}

// Two IPv4 addresses come first, then two IPv6 ones, each pair ending in 1 and 2. All four are
// from private ranges (RFC 1918 and unique local addresses), so they are not routed on the public
// Internet.
const std::vector<QString> &tunnelOwnAddresses() {
  static const std::vector<QString> t = {QStringLiteral("10.13.37.1"), QStringLiteral("10.13.37.2"),
                                         QStringLiteral("fd00:13:37::1"), QStringLiteral("fd00:13:37::2")};
  return t;
}

// A client configured with a resolver's address doesn't have to look up its name, so the host
// table can't cover that case. The 18 entries are single addresses without a prefix length, even
// where one ends in zero.
const std::vector<QString> &publicResolverAddressesV4() {
  static const std::vector<QString> t = {
      QStringLiteral("1.1.1.1"), QStringLiteral("1.0.0.1"), QStringLiteral("104.16.248.249"),
      QStringLiteral("104.16.249.249"), QStringLiteral("8.8.8.8"), QStringLiteral("8.8.4.4"),
      QStringLiteral("9.9.9.9"), QStringLiteral("9.9.9.10"), QStringLiteral("9.9.9.11"),
      QStringLiteral("149.112.112.112"), QStringLiteral("149.112.112.10"),
      QStringLiteral("149.112.112.11"), QStringLiteral("208.67.222.222"), QStringLiteral("208.67.220.220"),
      QStringLiteral("45.90.28.0"), QStringLiteral("45.90.30.0"), QStringLiteral("94.140.14.14"),
      QStringLiteral("94.140.15.15"),
  };
  return t;
}

// Twelve addresses in the shortened lower-case spelling. A string comparison sees only the text:
// the same address with its zeros written out is a different QString, so code that compares text
// needs this spelling.
const std::vector<QString> &publicResolverAddressesV6() {
  static const std::vector<QString> t = {
      QStringLiteral("2606:4700:4700::1111"), QStringLiteral("2606:4700:4700::1001"),
      QStringLiteral("2001:4860:4860::8888"), QStringLiteral("2001:4860:4860::8844"),
      QStringLiteral("2620:fe::fe"), QStringLiteral("2620:fe::9"), QStringLiteral("2620:fe::10"),
      QStringLiteral("2620:fe::11"), QStringLiteral("2620:119:35::35"), QStringLiteral("2620:119:53::53"),
      QStringLiteral("2a10:50c0::ad1:ff"), QStringLiteral("2a10:50c0::ad2:ff"),
  };
  return t;
}

// No entry equals or lies below a name in mandatoryBlockedHosts or vpnAndEncryptedDNSHosts, so
// blocking by those tables leaves these names alone. A replacement has to keep that, or a failed
// lookup could come from the filter and not from the network.
const std::vector<QString> &healthCheckSentinels() {
  static const std::vector<QString> t = {
      QStringLiteral("apple.com"), QStringLiteral("cloudflare.com"), QStringLiteral("wikipedia.org"),
      QStringLiteral("example.com"), QStringLiteral("root-servers.org"), QStringLiteral("iana.org"),
  };
  return t;
}

// Holds 125 rows written out, 32 taken from vpnAndEncryptedDNSHosts and 3 appended last, 160 in
// all. It is a plain list without an index, and a row inserted in the middle shifts the position
// of those after it.
const std::vector<std::pair<QString, FilterDomainFunction>> &domainFunctionTable() {
  using F = FilterDomainFunction;
  // A lambda called on the spot builds the rows, so the appending happens once, within the
  // static's initialization, and callers see only the finished const vector. Using the VPN table
  // from here needs no setup order, as that table builds itself on demand.
  static const std::vector<std::pair<QString, FilterDomainFunction>> t = [] {
    // Rows can nest: Google's ad-service host is an ads row, while its parent domain, further up,
    // is a googleServices row. Table order doesn't put the more specific host first, so a suffix
    // search that took the first match from the top would get the parent's function.
    std::vector<std::pair<QString, FilterDomainFunction>> rows = {
      {QStringLiteral("apple.com"), F::appleServices},
      {QStringLiteral("icloud.com"), F::appleServices},
      {QStringLiteral("icloud-content.com"), F::appleServices},
      {QStringLiteral("apple-cloudkit.com"), F::appleServices},
      {QStringLiteral("mzstatic.com"), F::appleServices},
      {QStringLiteral("cdn-apple.com"), F::appleServices},
      {QStringLiteral("aaplimg.com"), F::appleServices},
      {QStringLiteral("apple-dns.net"), F::appleServices},
      {QStringLiteral("apple.news"), F::appleServices},
      {QStringLiteral("me.com"), F::appleServices},
      {QStringLiteral("itunes.com"), F::appleServices},
      {QStringLiteral("appstore.com"), F::appleServices},
      {QStringLiteral("apple-mapkit.com"), F::appleServices},
      {QStringLiteral("apple-livephotoskit.com"), F::appleServices},
      {QStringLiteral("applemusic.com"), F::appleServices},
      {QStringLiteral("vantry.app"), F::appBackend},
      {QStringLiteral("supabase.co"), F::appBackend},
      {QStringLiteral("supabase.com"), F::appBackend},
      {QStringLiteral("supabase.io"), F::appBackend},
      {QStringLiteral("github.com"), F::appSync},
      {QStringLiteral("githubusercontent.com"), F::appSync},
      {QStringLiteral("githubassets.com"), F::appSync},
      {QStringLiteral("_dns.resolver.arpa"), F::systemDNS},
      {QStringLiteral("amazonaws.com"), F::cloudHosting},
      {QStringLiteral("vercel.app"), F::cloudHosting},
      {QStringLiteral("netlify.app"), F::cloudHosting},
      {QStringLiteral("cloudfront.net"), F::cdn},
      {QStringLiteral("akamaihd.net"), F::cdn},
      {QStringLiteral("akamaized.net"), F::cdn},
      {QStringLiteral("fastly.net"), F::cdn},
      {QStringLiteral("cloudflare.net"), F::cdn},
      {QStringLiteral("edgekey.net"), F::cdn},
      {QStringLiteral("jsdelivr.net"), F::cdn},
      {QStringLiteral("google.com"), F::googleServices},
      {QStringLiteral("googleapis.com"), F::googleServices},
      {QStringLiteral("gstatic.com"), F::googleServices},
      {QStringLiteral("googleusercontent.com"), F::googleServices},
      {QStringLiteral("gvt1.com"), F::googleServices},
      {QStringLiteral("ggpht.com"), F::googleServices},
      {QStringLiteral("openai.com"), F::aiAssistant},
      {QStringLiteral("claude.ai"), F::aiAssistant},
      {QStringLiteral("grammarly.com"), F::writingTools},
      {QStringLiteral("grammarly.io"), F::writingTools},
      {QStringLiteral("grammarly.net"), F::writingTools},
      {QStringLiteral("googlevideo.com"), F::videoInfra},
      {QStringLiteral("vimeocdn.com"), F::videoInfra},
      {QStringLiteral("jwpcdn.com"), F::videoInfra},
      {QStringLiteral("sentry.io"), F::monitoring},
      {QStringLiteral("datadoghq.com"), F::monitoring},
      {QStringLiteral("mozilla.org"), F::browser},
      {QStringLiteral("mozilla.net"), F::browser},
      {QStringLiteral("firefox.com"), F::browser},
      {QStringLiteral("npmjs.org"), F::development},
      {QStringLiteral("stackoverflow.com"), F::development},
      {QStringLiteral("coachaccountable.com"), F::coaching},
      {QStringLiteral("facebook.com"), F::socialVideo},
      {QStringLiteral("fbcdn.net"), F::socialVideo},
      {QStringLiteral("instagram.com"), F::socialVideo},
      {QStringLiteral("cdninstagram.com"), F::socialVideo},
      {QStringLiteral("tiktok.com"), F::socialVideo},
      {QStringLiteral("tiktokcdn.com"), F::socialVideo},
      {QStringLiteral("tiktokv.com"), F::socialVideo},
      {QStringLiteral("byteoversea.com"), F::socialVideo},
      {QStringLiteral("musical.ly"), F::socialVideo},
      {QStringLiteral("youtube.com"), F::socialVideo},
      {QStringLiteral("ytimg.com"), F::socialVideo},
      {QStringLiteral("youtu.be"), F::socialVideo},
      {QStringLiteral("youtube-nocookie.com"), F::socialVideo},
      {QStringLiteral("twitter.com"), F::socialVideo},
      {QStringLiteral("x.com"), F::socialVideo},
      {QStringLiteral("twimg.com"), F::socialVideo},
      {QStringLiteral("t.co"), F::socialVideo},
      {QStringLiteral("reddit.com"), F::socialVideo},
      {QStringLiteral("redditmedia.com"), F::socialVideo},
      {QStringLiteral("redditstatic.com"), F::socialVideo},
      {QStringLiteral("redd.it"), F::socialVideo},
      {QStringLiteral("snapchat.com"), F::socialVideo},
      {QStringLiteral("sc-cdn.net"), F::socialVideo},
      {QStringLiteral("snapkit.com"), F::socialVideo},
      {QStringLiteral("pinterest.com"), F::socialVideo},
      {QStringLiteral("pinimg.com"), F::socialVideo},
      {QStringLiteral("tumblr.com"), F::socialVideo},
      {QStringLiteral("linkedin.com"), F::socialVideo},
      {QStringLiteral("licdn.com"), F::socialVideo},
      {QStringLiteral("twitch.tv"), F::socialVideo},
      {QStringLiteral("ttvnw.net"), F::socialVideo},
      {QStringLiteral("jtvnw.net"), F::socialVideo},
      {QStringLiteral("discord.com"), F::socialVideo},
      {QStringLiteral("discordapp.com"), F::socialVideo},
      {QStringLiteral("discord.gg"), F::socialVideo},
      {QStringLiteral("threads.net"), F::socialVideo},
      {QStringLiteral("vimeo.com"), F::socialVideo},
      {QStringLiteral("dailymotion.com"), F::socialVideo},
      {QStringLiteral("dmcdn.net"), F::socialVideo},
      {QStringLiteral("fb.com"), F::socialVideo},
      {QStringLiteral("doubleclick.net"), F::ads},
      {QStringLiteral("googlesyndication.com"), F::ads},
      {QStringLiteral("googleadservices.com"), F::ads},
      {QStringLiteral("google-analytics.com"), F::ads},
      {QStringLiteral("googletagmanager.com"), F::ads},
      {QStringLiteral("adservice.google.com"), F::ads},
      {QStringLiteral("scorecardresearch.com"), F::ads},
      {QStringLiteral("quantserve.com"), F::ads},
      {QStringLiteral("adnxs.com"), F::ads},
      {QStringLiteral("criteo.com"), F::ads},
      {QStringLiteral("criteo.net"), F::ads},
      {QStringLiteral("taboola.com"), F::ads},
      {QStringLiteral("outbrain.com"), F::ads},
      {QStringLiteral("amazon-adsystem.com"), F::ads},
      {QStringLiteral("moatads.com"), F::ads},
      {QStringLiteral("adsrvr.org"), F::ads},
      {QStringLiteral("rubiconproject.com"), F::ads},
      {QStringLiteral("pubmatic.com"), F::ads},
      {QStringLiteral("openx.net"), F::ads},
      {QStringLiteral("casalemedia.com"), F::ads},
      {QStringLiteral("mixpanel.com"), F::ads},
      {QStringLiteral("segment.io"), F::ads},
      {QStringLiteral("hotjar.com"), F::ads},
      {QStringLiteral("app-measurement.com"), F::ads},
      {QStringLiteral("branch.io"), F::ads},
      {QStringLiteral("appsflyer.com"), F::ads},
      {QStringLiteral("adjust.com"), F::ads},
      {QStringLiteral("onetrust.com"), F::ads},
      {QStringLiteral("cookielaw.org"), F::ads},
      {QStringLiteral("quantcast.com"), F::ads},
    };
    // The vpnDoH rows are the VPN table itself.
    for (const QString &h : vpnAndEncryptedDNSHosts()) rows.emplace_back(h, F::vpnDoH);
    // These rows come after the VPN rows to keep the table's order: 125 + 32 = 157, so they sit at
    // indexes 157 to 159. Moved into the list above, they would shift the vpnDoH rows by three.
    rows.emplace_back(QStringLiteral("nytimes.com"), F::news);
    rows.emplace_back(QStringLiteral("chess.com"), F::games);
    rows.emplace_back(QStringLiteral("chesscomfiles.com"), F::games);
    return rows;
  }();
  return t;
}

// Being blocked here is independent of domainFunctionTable: two of these hosts lie below a domain
// listed there as appleServices, and the third has a systemDNS row of its own.
const FilterNameSet &mandatoryBlockedHostSet() {
  static const FilterNameSet s = built_in_tables_detail::toSet(mandatoryBlockedHosts());
  return s;
}

// Built from the vector, so the two forms can't drift apart. It holds only the two domains
// themselves; a subdomain is found only by a lookup that also tries its parents.
const FilterNameSet &alwaysAllowedDomainSet() {
  static const FilterNameSet s = built_in_tables_detail::toSet(alwaysAllowedDomains());
  return s;
}

// Addresses are stored as text, so an IPv6 address is found only in the shortened spelling of the
// table.
const FilterNameSet &tunnelOwnAddressSet() {
  static const FilterNameSet s = built_in_tables_detail::toSet(tunnelOwnAddresses());
  return s;
}

}  // namespace vantry::FilterBuiltInTables
