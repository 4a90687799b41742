// The app's developer screens, as the QA banner's index lists them.
#include "ShinglesKit/src/DevScreen.h"

#include "AppInfoDevScreen.h"
#include "DevScreenDestinations.h"
#include "DevSearchScreen.h"
#include "NotificationTestDevScreen.h"

#include "Kit/VTGiveUpDialog.h"
#include "platform/ui/Navigation.h"

namespace shingles {

namespace {

using P = DevScreen::Presentation;

// The terms are a view, not a copy: their array lives as long as the table entry it was written
// in. Do not build a Row elsewhere and return or store a copy of it.
struct Row {
  const char *id, *name, *subtitle, *category, *icon;
  P presentation;
  std::initializer_list<const char *> terms;
};

// Galleries and previews bring a navigation stack of their own.
bool ownsNavigationStack(const QString &id) {
  // Ids are compared whole and with case. One that is not listed, such as
  // design.calendarDayProgress, gets its view without a stack around it.
  static const QStringList ids{"design.prototypesHub", "design.habitToday", "design.dayViews",
                               "design.chosenIconsLab", "design.clayIconsLab", "design.giveUpDialog",
                               "design.habitSkeleton", "design.tabIconPacks", "design.clayIconVersions"};
  return ids.contains(id);
}

// Finds the view for an id in a fixed order: the screens this layer can build itself come first,
// then whatever another layer handed in under the same id. An id known to neither ends at the page
// that says no screen was handed in, so a mistyped id shows up when the screen is opened, not when
// the list is made.
ui::View destination(const QString &id) {
  if (id == QLatin1String("app.info")) return vantry::AppInfoDevScreen{};
  if (id == QLatin1String("app.notificationTest")) return vantry::NotificationTestDevScreen{};
  // No stack is added here because DevSearchScreen makes its own in its body.
  if (id == QLatin1String("qa.features")) return vantry::DevSearchScreen{};
  // Tested before the general case below, because this dialog is built here and not looked up
  // among the handed-in screens.
  if (id == QLatin1String("design.giveUpDialog")) return ui::NavigationStack(vantry::VTGiveUpDialogDevScreen{});
  if (ownsNavigationStack(id)) return ui::NavigationStack(vantry::DevScreenDestinations::make(id));
  return vantry::DevScreenDestinations::make(id);
}

}  // namespace

// Turns the fixed table into DevScreen values, in table order, with a fresh list for each call.
// Nothing is built for a screen until its make function runs, so the list can be asked for before
// other layers have handed in their builders. To add a screen, add a row and then either a branch
// in destination() or a builder set under exactly the same id.
std::vector<DevScreen> DevScreen::all() {
  // Static, so the table is set up once and its texts and term arrays stay valid between calls.
  static const Row rows[] = {
      {"filter.doctor", "Filter Doctor", "Triage why the filter blocks/allows + DNS self-test", "Network Filter",
       "stethoscope", P::push,
       {"dns", "blocked", "blocking everything", "vpn", "tunnel", "doctor", "diagnose", "triage", "nxdomain", "timeout"}},
      {"filter.traffic", "Live Traffic Inspector", "Every DNS query the filter daemon sees + the verdict it applied",
       "Network Filter", "waveform.path.ecg", P::push,
       {"packets", "dns", "traffic", "verdict", "forwarded", "answered", "blocked", "tunnel"}},
      {"filter.internals", "Filter Internals", "Block set, identity, events, subscription — every raw value",
       "Network Filter", "ladybug", P::push,
       {"block set", "allowlist", "allowed", "events", "device id", "app group", "internals"}},
      {"qa.harness", "QA Test Harness", "Smoke tests, CI suite, UI tour, screenshots", "QA", "play.circle.fill",
       P::sheet, {"qa", "smoke", "ci", "tour", "screenshots", "tests", "run"}},
      {"qa.features", "Feature Toggles", "Dev feature flags, testable lists, GitHub PAT", "QA", "switch.2", P::sheet,
       {"toggle", "flag", "pat", "github", "todo", "done", "banner"}},
      {"design.prototypesHub", "Today, all the ways", "Habit home (30), day views (all), calendar glyphs — one list",
       "Design", "rectangle.stack", P::push,
       {"prototype", "design", "gallery", "habit home", "thirty", "day views", "calendar", "decide", "picker",
        "all the ways"}},
      {"design.habitToday", "Habit home — thirty ways", "Page through every habit-home direction with Today/Week/Month",
       "Design", "text.alignleft", P::push, {"habit", "home", "today", "tally", "postcard", "gallery"}},
      {"design.dayViews", "Day views — full set", "Binary, quantity, and classic clocks for one day", "Design",
       "sun.horizon", P::push, {"day", "moonlets", "vine", "clock", "binary", "prototype"}},
      {"design.calendarDayProgress", "Calendar day progress",
       "10 glyphs for single-day habit completion on the month grid", "Design", "calendar", P::push,
       {"calendar", "day", "progress", "partial", "complete", "flower", "bloom", "hills", "liquid", "planet", "rain",
        "ring", "flame", "stars", "tide", "fruit", "prototype", "glyph", "month"}},
      {"design.chosenIconsLab", "Chosen icons lab", "Habits-page icons with a % complete slider", "Design",
       "slider.horizontal.3", P::push,
       {"habit", "icon", "chosen", "object", "pack", "percent", "complete", "crossfade", "lab", "walk", "reading",
        "monoline"}},
      {"design.clayIconsLab", "Clay icons", "Leaf is the real app icon; other habits temporary clay silhouettes",
       "Design", "leaf.fill", P::push,
       {"habit", "icon", "clay", "matte", "sprout", "app icon", "emboss", "soft", "lab", "percent", "glaze", "unfired",
        "identical", "leaf", "sages", "monochrome"}},
      {"design.giveUpDialog", "Give-up dialog", "The type-the-phrase confirmation, over a stand-in page", "Design",
       "hand.raised", P::push,
       {"give up", "dialog", "alert", "confirm", "forfeit", "delete habit", "turn off", "glass", "liquid glass",
        "phrase", "destructive"}},
      {"design.habitSkeleton", "Habit skeleton", "The placeholder grid the Habits tab draws while habits load",
       "Design", "square.dashed", P::push,
       {"skeleton", "loading", "placeholder", "shimmer", "grid", "habits", "onboarding flash", "empty", "restoring"}},
      {"design.tabIconPacks", "Tab icon packs", "Ten full sets of the four bottom-bar icons, in a stand-in bar",
       "Design", "square.grid.2x2", P::push,
       {"tab", "tab bar", "bottom bar", "icon", "pack", "packs", "ten", "glyph", "habits", "record", "friends",
        "account", "profile", "monoline", "duotone", "cut paper", "knockout", "bauhaus", "pixel", "shingle",
        "sf symbols", "variety"}},
      {"design.clayIconVersions", "Icon versions", "Background × shadow for your bases and video", "Design",
       "square.stack.3d.up", P::push,
       {"icon", "version", "background", "shadow", "transparent", "video", "clay", "sleep", "lab"}},
      {"app.info", "App Info", "Build, commit, bundle, account — what exactly is running", "App", "info.circle",
       P::push, {"version", "build", "commit", "hash", "bundle", "account", "user"}},
      {"app.notificationTest", "Test Notification", "Fire a manual local notification to check the app icon", "App",
       "bell.badge", P::push,
       {"notification", "icon", "app icon", "banner", "push", "test notification", "local", "alert", "badge"}},
  };
  std::vector<DevScreen> list;
  list.reserve(std::size(rows));
  for (const Row &r : rows) {
    DevScreen s;
    // The texts are read as UTF-8 because some hold characters outside ASCII, such as the dash in
    // "Habit home — thirty ways" and the sign in "Background × shadow"; reading them as Latin-1
    // would garble these.
    s.id = QString::fromUtf8(r.id);
    s.name = QString::fromUtf8(r.name);
    s.subtitle = QString::fromUtf8(r.subtitle);
    s.category = QString::fromUtf8(r.category);
    s.icon = QString::fromUtf8(r.icon);
    // Each term stays a separate entry, so one of several words, such as "blocking everything",
    // remains a single phrase.
    for (const char *t : r.terms) s.searchTerms << QString::fromUtf8(t);
    s.presentation = r.presentation;
    // The closure takes its own copy of the id, since s is moved into the list on the next step
    // and is gone after this pass. For "app.info", calling make later runs destination("app.info")
    // and gives a new App Info page.
    s.make = [id = s.id] { return destination(id); };
    // s must not be read after this move; set further fields above it.
    list.push_back(std::move(s));
  }
  return list;
}

}  // namespace shingles
