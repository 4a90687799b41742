/*
 * Stacks the tool's layers over the app: the hot zone is there in each build, and above it comes
 * either the panel or the banner row, or neither while the tool is hidden. The view model says
 * whether the tool is shown; the panel's open flag and the banner's place live in app storage, and
 * the sheets' flags in view state. The row's size is measured, kept in state and passed with the
 * container size to the pinning code. Submitting a new item only notes a tab and a flag, and the
 * panel opens from a later callback.
 */
#include "ShinglesBannerView.h"

#include "HumanShinglesView.h"
#include "DevScreensView.h"
#include "NewShingleChatView.h"
#include "ShinglesGlyph.h"
#include "ShinglesStyle.h"
#include "ShinglesTheme.h"
#include "ShinglesViewModel.h"
#include "ShinglesViewModifiers.h"

#include "ShinglesKit/core/ScrollPerfProbe.h"

#include "platform/ui/Animation.h"
#include "platform/ui/AppStorage.h"
#include "platform/ui/Environment.h"
#include "platform/ui/GeometryReader.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Transition.h"

#include <cmath>

namespace shingles {

// Built once, on the first call, by counting from 0 to bottomTrailing. The enumeration must
// therefore stay without gaps and keep bottomTrailing last.
const std::vector<BannerAnchor> &BannerAnchor::allCases() {
  static const std::vector<BannerAnchor> all = [] {
    std::vector<BannerAnchor> cases;
    for (int i = 0; i <= int(Case::bottomTrailing); ++i) cases.emplace_back(Case(i));
    return cases;
  }();
  return all;
}

double BannerAnchor::distance(QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

namespace {
// Indexed by the case's integer value, so the order must match the enumeration. These names are
// also what app storage holds: after a rename, a place stored under the old name reads as none.
const char *const kAnchorNames[] = {"topLeading",     "topCenter",     "topTrailing",  "centerLeading", "center",
                                    "centerTrailing", "bottomLeading", "bottomCenter", "bottomTrailing"};
}  // namespace

std::optional<BannerAnchor> BannerAnchor::fromRawValue(const QString &raw) {
  // The bound must equal the number of names in the table.
  for (int i = 0; i < 9; ++i)
    if (raw == QLatin1String(kAnchorNames[i])) return BannerAnchor(Case(i));
  return std::nullopt;
}

QString BannerAnchor::rawValue() const { return QString::fromLatin1(kAnchorNames[int(case_)]); }

// Example: a 120 by 40 banner in a 400 by 800 container has columns at 76, 200 and 324 and rows at
// 20, 400 and 720. bottomCenter is case 7, so column 1 and row 2, which gives (200, 720).
QPointF BannerAnchor::center(QSizeF container, QSizeF banner) const {
  constexpr double kSide = 16, kBottomClear = 60;
  const double w = banner.width(), h = banner.height(), W = container.width(), H = container.height();
  // The max matters when the banner hardly fits. In a container 100 wide, a 120 wide banner would
  // have its trailing centre at 24, left of the leading one at 76; the max makes both 76.
  const double leading = kSide + w / 2, middleX = W / 2, trailing = std::max(kSide + w / 2, W - kSide - w / 2);
  const double top = h / 2, middleY = H / 2, bottom = std::max(kSide + h / 2, H - kBottomClear - h / 2);
  // The cases are listed row by row, three to a row, so the remainder gives the column and the
  // quotient the row.
  const int column = int(case_) % 3, row = int(case_) / 3;
  return {column == 0 ? leading : column == 1 ? middleX : trailing, row == 0 ? top : row == 1 ? middleY : bottom};
}

namespace {

// Larger than the 16 the glyph is drawn at, to give each one a bigger target.
constexpr double kGlyphBox = 40;
constexpr double kHotZoneWidth = 120, kHotZoneHeight = 40;

// Hears "openTestingPanel" for as long as the banner is there.
class OpenPanelListener {
 public:
  explicit OpenPanelListener(std::function<void()> handler)
      : token_(ShinglesViewModel::onOpenTestingPanel(std::move(handler))) {}
  ~OpenPanelListener() { ShinglesViewModel::removeOpenTestingPanelHandler(token_); }
  // A copy would hold the same token, and the first of the two to be destroyed would remove the
  // handler for both.
  OpenPanelListener(const OpenPanelListener &) = delete;
  OpenPanelListener &operator=(const OpenPanelListener &) = delete;

 private:
  int token_;
};

ui::View glyph(ShinglesGlyphKind kind, const QString &id) {
  // The content shape follows the frame, so the whole box takes taps and not just the drawn
  // strokes.
  return shinglesOverlayIcon(ShinglesGlyph(kind, 16))
      .frame(kGlyphBox, kGlyphBox)
      .contentShape(ui::Rectangle())
      .accessibilityIdentifier(id);
}

}  // namespace

ui::View ShinglesBannerView::body(ui::Context &ctx) const {
  ScrollPerfProbe::shared().noteOverlayRootBuild();

  const std::shared_ptr<ShinglesViewModel> vm =
      ctx.stateObject<ShinglesViewModel>([cfg = config] { return std::make_shared<ShinglesViewModel>(cfg); });
  ctx.observe(*vm);
  // The panel counts as open until a value has been stored.
  const ui::Binding<bool> showTestingPanel = ui::appStorage(kPanelOpenKey, true);
  const ui::State<bool> showNewShingle = ctx.state(false);
  const ui::State<std::optional<HumanShinglesView::ShingleTab>> newShingleTab =
      ctx.state(std::optional<HumanShinglesView::ShingleTab>());
  // Carries one fact from the composer's submission to the callback that opens the panel.
  const ui::State<bool> openPanelAfterCreate = ctx.state(false);
  const ui::State<bool> showDevScreens = ctx.state(false);
  const ui::Binding<QString> anchorRaw = ui::appStorage(kBannerAnchorKey, BannerAnchor::fallback().rawValue());
  // Zero until the row has been laid out once and has reported its size.
  const ui::State<QSizeF> bannerSize = ctx.state(QSizeF(0, 0));
  const std::shared_ptr<ShinglesOverlayMoveGuard> moveGuard =
      ctx.stateObject<ShinglesOverlayMoveGuard>([] { return ShinglesOverlayMoveGuard::make(); });
  // The returned object is not used: it is created for what its constructor and destructor do.
  ctx.stateObject<OpenPanelListener>([newShingleTab, showTestingPanel, showDevScreens] {
    return std::make_shared<OpenPanelListener>([newShingleTab, showTestingPanel, showDevScreens] {
      // Drops the tab left by an earlier submission, so the panel is not opened on it.
      newShingleTab.set(std::nullopt);
      showTestingPanel.set(true);
      // The notice comes from a screen of the developer index (the harness):
      // the index would otherwise cover the panel asked for.
      showDevScreens.set(false);
    });
  });

  // Both flags are read once here and captured by value, so the layers and the animations below go
  // by the same values.
  const bool toolShown = vm->showWhatTesting();
  const bool panelOpen = showTestingPanel.get();

  // Hiding also closes the panel and both sheets. The panel's flag is stored, so without this the
  // next double tap would bring the panel back instead of the banner.
  const auto toggle = [vm, showTestingPanel, showDevScreens, showNewShingle] {
    const bool was = vm->showWhatTesting();
    if (was) {
      showTestingPanel.set(false);
      showDevScreens.set(false);
      showNewShingle.set(false);
    }
    vm->setShowWhatTesting(!was);
  };
  // A tap that ends a drag of the banner is not a tap on its glyphs.
  const auto guarded = [moveGuard](std::function<void()> action) {
    return [moveGuard, action = std::move(action)] {
      // The guard is asked when the tap arrives, not when the row is built; a true answer drops
      // this tap.
      if (moveGuard->consumeMove()) return;
      action();
    };
  };
  const auto openPanel = [newShingleTab, showTestingPanel] {
    newShingleTab.set(std::nullopt);
    showTestingPanel.set(true);
  };

  // Local copies, so that the closures below need not capture this. The configuration is the one
  // the view model holds, not the view's own field.
  const std::vector<DevScreen> devScreens = screens;
  const ShinglesConfig cfg = vm->config;

  // Captures by value because the builder may run after body has returned.
  const ui::View content = ui::GeometryReader([=](const ui::GeometryProxy &proxy) {
    const QSizeF container = proxy.size();
    ui::Views layers;
    // Added whatever toolShown says, since a hidden tool needs it to be brought back. A clear
    // colour has nothing to read out, hence the explicit label, trait and action. Centred at half
    // its height, it covers the top 40 points.
    layers.push_back(ui::Color::clear()
                         .frame(kHotZoneWidth, kHotZoneHeight)
                         .contentShape(ui::Rectangle())
                         .onTapGesture(2, toggle)
                         .accessibilityElement(ui::AccessibilityChildren::ignore)
                         .accessibilityAddTraits(ui::AccessibilityTrait::button)
                         .accessibilityLabel(toolShown ? QStringLiteral("Hide shingles") : QStringLiteral("Show shingles"))
                         .accessibilityAction(QStringLiteral("Toggle"), toggle)
                         .accessibilityIdentifier(QStringLiteral("shingles-hot-zone"))
                         .position(container.width() / 2, kHotZoneHeight / 2));
    if (toolShown && panelOpen) {
      // The close callback clears the stored flag, which takes the panel away and lets the banner
      // row below return.
      layers.push_back(HumanShinglesView{{}, cfg, [showTestingPanel] { showTestingPanel.set(false); }, *newShingleTab}
                           .frame(ui::FrameLimits{.maxWidth = ui::infinity, .maxHeight = ui::infinity})
                           .accessibilityIdentifier(QStringLiteral("shingles-panel"))
                           .transition(ui::Transition::fade()));
    }
    if (toolShown && !panelOpen) {
      // The wrench takes two gestures: a double tap toggles the tool like the hot zone, and a
      // single tap opens the developer screens. Only the single taps pass through the guard.
      const ui::View row =
          ui::HStack(ui::VerticalAlignment::center(), 0.0,
                     {glyph(ShinglesGlyphKind::flask, QStringLiteral("shingles-banner-flask")).onTapGesture(guarded(openPanel)),
                      glyph(ShinglesGlyphKind::wrench, QStringLiteral("shingles-banner-wrench"))
                          .onTapGesture(2, toggle)
                          .onTapGesture(guarded([showDevScreens] { showDevScreens.set(true); })),
                      glyph(ShinglesGlyphKind::mic, QStringLiteral("shingles-banner-mic"))
                          .onTapGesture(guarded([showNewShingle] {
                            // The composer starts the take as it appears, behind the consent
                            // question: a second start here would record two takes.
                            showNewShingle.set(true);
                          }))})
              // White glyphs alone vanish on a light page: a dark capsule backs them anywhere.
              .background(ui::Capsule().fill(ui::Color::black().opacity(0.6)))
              .overlay(ui::Capsule().strokeBorder(ui::Color::white().opacity(0.22), 1).allowsHitTesting(false))
              .background(ui::GeometryReader([](const ui::GeometryProxy &p) {
                // A reader in the background gets the row's size without affecting its layout. The
                // size travels up as a preference into bannerSize, from where the pinning call
                // below reads it.
                return ui::View(ui::Color::clear().preference<BannerSizePreferenceKey>(p.size()));
              }))
              .onPreferenceChange<BannerSizePreferenceKey>([bannerSize](const QSizeF &size) { bannerSize.set(size); })
              .accessibilityIdentifier(QStringLiteral("shingles-banner"));
      layers.push_back(shinglesOverlayPinnable<BannerAnchor>(row, anchorRaw, *bannerSize, container, moveGuard)
                           .transition(ui::Transition::fade()));
    }
    // Ignoring the top safe area lets the hot zone and the top anchors reach the container's real
    // upper edge.
    return ui::View(ui::ZStack(ui::Alignment::topLeading(), std::move(layers))
                        .frame(ui::FrameLimits{.maxWidth = ui::infinity,
                                               .maxHeight = ui::infinity,
                                               .alignment = ui::Alignment::topLeading()})
                        .ignoresSafeArea(ui::Edges::of(ui::Edge::top)));
  });

  const ShinglesTheme &theme = ShinglesTheme::current();
  return shinglesOverlaySheet(
             content.sheet(ui::Binding<bool>([showDevScreens] { return *showDevScreens; },
                                             [showDevScreens](const bool &on) { showDevScreens.set(on); }),
                           [devScreens] { return shinglesThemed(DevScreensView{{}, devScreens}); }),
             ui::Binding<bool>([showNewShingle] { return *showNewShingle; },
                               [showNewShingle](const bool &on) { showNewShingle.set(on); }),
             [openPanelAfterCreate, showTestingPanel] {
               // Without a submission the flag is false, and the panel stays as it was.
               if (!*openPanelAfterCreate) return;
               // Cleared on use, or closing the next composer without submitting would open the
               // panel too.
               openPanelAfterCreate.set(false);
               showTestingPanel.set(true);
             },
             [vm, showNewShingle, newShingleTab, openPanelAfterCreate] {
               NewShingleChatView composer;
               composer.viewModel = vm;
               composer.onSubmitted = [newShingleTab, openPanelAfterCreate](ShingleFolder folder) {
                 // Any folder other than queue selects the agent tab.
                 newShingleTab.set(folder == ShingleFolder::queue ? HumanShinglesView::ShingleTab::queue
                                                                  : HumanShinglesView::ShingleTab::agent);
                 openPanelAfterCreate.set(true);
               };
               composer.onClose = [showNewShingle] { showNewShingle.set(false); };
               return ui::View(composer);
             })
      .animation(ui::Animation::spring(0.35, 0.75, 0), toolShown)
      .animation(ui::Animation::easeInOut(0.2), panelOpen)
      .onAppear([vm] { vm->requestSync(); })
      .onChange(ctx.environment<ui::ScenePhaseKey>(), [vm](const ui::ScenePhase &, const ui::ScenePhase &now) {
        // Only a return to the active phase starts a sync; the other phase changes are ignored.
        if (now == ui::ScenePhase::active) vm->kickSync();
      })
      .environment<ui::ColorSchemeKey>(theme.isLight ? ui::ColorScheme::light : ui::ColorScheme::dark)
      .tint(theme.accent);
}

}  // namespace shingles
