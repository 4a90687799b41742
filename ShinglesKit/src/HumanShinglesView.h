// The QA tool's main screen: a thin host around the mascot home screen with its
// own view model, the close action, the tool's gradient, scheme and tint. Also
// the tab and add-path vocabularies and the small status views the folder lists
// end in (placeholder, last-synced footer, count caption).
#pragma once

#include "ShinglesKit/core/ShingleItem.h"
#include "ShinglesKit/core/ShinglesConfig.h"

#include "platform/core/Date.h"
#include "platform/ui/Component.h"
#include "platform/ui/Context.h"
#include "platform/ui/View.h"

#include <array>
#include <functional>
#include <optional>

namespace shingles {

class ShinglesViewModel;

struct HumanShinglesView : ui::Component<HumanShinglesView> {
  enum class ShingleTab { queue, agent, human, done };
  static constexpr std::array<ShingleTab, 4> kAllTabs{ShingleTab::queue, ShingleTab::agent, ShingleTab::human, ShingleTab::done};
  // "Queue", "Agent", "Human", "Shipped": also the tab switch's titles.
  static QString rawValue(ShingleTab tab);
  static std::optional<ShingleTab> tabFromRaw(const QString &raw);

  enum class AddPath { manual, audio, magic };
  static constexpr std::array<AddPath, 3> kAllAddPaths{AddPath::manual, AddPath::audio, AddPath::magic};
  static QString rawValue(AddPath path);

  ShinglesConfig config;
  // The opener's close; without one the screen dismisses itself.
  std::function<void()> onClose;
  // The tab the home screen opens on (the banner's last filed item); Human without one.
  std::optional<ShingleTab> initialTab;

  ui::View body(ui::Context &ctx) const;

  // --- status views of the folder lists ---
  // Icon, title and message for the caller's stack; an error's message can be copied.
  static ui::Views statusPlaceholder(const QString &symbol, const QString &title, const QString &message, bool isError);
  // "just updated", "updated N minute(s) ago"; none before the first sync.
  static std::optional<QString> lastSyncedText(const std::optional<platform::Date> &lastSyncedAt, platform::Date now);
  static std::optional<QString> lastSyncedText(const ShinglesViewModel &viewModel, platform::Date now);
  // The first line of the footer's time text (capitalised, or "Not yet updated").
  static QString lastSyncedLine(const std::optional<platform::Date> &lastSyncedAt, platform::Date now);
  // Refreshing, the offline line of a banner error, and when the lists were last brought up to date.
  static ui::View lastSyncedFooter(ShinglesViewModel &viewModel, LoadErrorPlacement placement);
  // "N files in folder", or "N of M files (K failed to load)" when the listing holds more.
  static QString folderCountText(int listed, std::optional<int> inListing);
  static ui::Views folderCountCaption(int listed, std::optional<int> inListing);
};

}  // namespace shingles
