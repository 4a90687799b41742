/*
 * Shows sheets, covers, overlays, alerts, popovers and menus over other content. The make
 * functions, Menu and ContextMenuHost describe a presentation in a PresentationSpec, which
 * PresentationModifier attaches to the node of the presenting view. layerContent turns such a spec
 * into the views of a layer, both while it is shown and while it leaves. SheetCard and
 * MenuPlacement then size and place those views within the window. Whether something is presented
 * stays with the caller's state: the spec only holds callbacks that read and clear it.
 */
#include "platform/ui/Presentation.h"

#include "platform/ui/Button.h"
#include "platform/ui/HostPrivate.h"
#include "platform/ui/Image.h"
#include "platform/ui/Modifier.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/Transition.h"

#include <cmath>

namespace ui {

namespace presentation_detail {

// Adds its spec to the node's list rather than replacing what is there, so one view can carry
// several presentations.
class PresentationModifier final : public detail::Modifier<PresentationModifier, detail::TransparentModifier> {
 public:
  PresentationModifier(View content, std::shared_ptr<const PresentationSpec> spec)
      : Modifier(std::move(content)), spec_(std::move(spec)) {}
  void attachTo(Node &node) const override { node.attachments().presentations.push_back(spec_); }

 private:
  std::shared_ptr<const PresentationSpec> spec_;
};

const Color kSheetBackground = Color::dynamic({0.965, 0.965, 0.965, 1}, {0.17, 0.17, 0.18, 1});

// Sizes a sheet's card: its content's ideal size, or the detent it asks for.
class SheetCard final : public Primitive {
 public:
  explicit SheetCard(View content) : content_(std::move(content)) {}
  void build(Builder &builder, Node &node) const override {
    const std::optional<Axis> none;
    builder.child(node, content_, Builder::slotOf(node.id, 0), &none);
  }
  // Works out the card for a window of the given size, leaving 40 points in each direction where
  // the window allows it.
  QSizeF cardSize(Node &node, QSizeF window) const {
    Node *c = node.children.empty() ? nullptr : node.children.front().get();
    const QSizeF ideal = c ? c->measure(ProposedSize::unspecified()) : QSizeF(0, 0);
    const double maxW = std::max(0.0, window.width() - 40), maxH = std::max(0.0, window.height() - 40);
    // At least 420 wide if the window has room: in a window 1000 wide, ideal widths of 300 and 500
    // give 420 and 500; a window 400 wide gives 360. The inner minimum keeps the lower bound from
    // passing the upper one in very small windows.
    const double w = std::clamp(std::max(ideal.width(), 420.0), std::min(320.0, maxW), maxW);
    double h = std::clamp(ideal.height(), std::min(120.0, maxH), maxH);
    if (c) {
      auto detents = reducePreference(*c, detail::preferenceOps<PresentationDetentsKey>());
      // The list lives in the storage that detents owns, so the reference is valid only as long as
      // that pointer is held.
      const auto &list = *static_cast<std::vector<PresentationDetent> *>(detents.get());
      if (!list.empty()) {
        // The largest offered detent: the user starts from it on a desktop.
        double best = 0;
        // In a window 800 high, medium gives 400, a fraction of 0.7 gives 560 and large gives 760;
        // offered medium and 0.7, the card takes 560.
        for (const auto &d : list) {
          double v = 0;
          switch (d.kind) {
            case PresentationDetent::Kind::medium: v = window.height() * 0.5; break;
            case PresentationDetent::Kind::large: v = maxH; break;
            case PresentationDetent::Kind::height: v = d.value; break;
            case PresentationDetent::Kind::fraction: v = window.height() * d.value; break;
          }
          best = std::max(best, v);
        }
        // A detent replaces the height found from the content, even when the content is taller.
        h = std::clamp(best, 60.0, maxH);
      }
    }
    return {w, h};
  }
  QSizeF sizeThatFits(Node &node, const ProposedSize &p) const override {
    // Any dimension the proposal leaves open comes from the host's size, and the result is treated
    // as the window the card must fit.
    return cardSize(node, p.replacingUnspecified(hostOf(node).size));
  }
  void placeChildren(Node &node, const ProposedSize &) const override {
    // The content gets the whole card, not its ideal size, so it can fill a card made taller by a
    // detent.
    const QSizeF s = node.frame.size();
    for (auto &c : node.children) c->place(QRectF(QPointF(0, 0), s), ProposedSize::of(s));
  }
  QString debugName() const override { return QStringLiteral("SheetCard"); }

 private:
  View content_;
};

// A menu's panel below its anchor, inside the window; the first child catches clicks elsewhere.
class MenuPlacement final : public Primitive {
 public:
  MenuPlacement(View catcher, View panel) : catcher_(std::move(catcher)), panel_(std::move(panel)) {}
  // Without children: what it showed animates out.
  MenuPlacement() : leaving_(true) {}
  void build(Builder &builder, Node &node) const override {
    // Building no children removes the catcher and panel while this container itself remains, so
    // the panel's own transition can run.
    if (leaving_) return;
    const std::optional<Axis> none;
    builder.child(node, catcher_, Builder::slotOf(node.id, 0), &none);
    builder.child(node, panel_, Builder::slotOf(node.id, 1), &none);
  }
  bool propagatesTraits() const override { return false; }
  QSizeF sizeThatFits(Node &node, const ProposedSize &p) const override {
    return p.replacingUnspecified(hostOf(node).size);
  }
  void placeChildren(Node &node, const ProposedSize &) const override {
    const QSizeF window = node.frame.size();
    // The leaving form has no children, so there is nothing to place.
    if (node.children.size() < 2) return;
    node.children[0]->place(QRectF(QPointF(0, 0), window), ProposedSize::of(window));
    Node *panel = node.children[1].get();
    // Measured without a proposal: the panel takes its ideal size, whatever the window's size.
    const QSizeF s = panel->measure(ProposedSize::unspecified());
    QRectF anchor;
    // The anchor is kept on the root node, so climb to the node that has no parent.
    for (const Node *n = &node; n; n = n->parent) {
      if (!n->parent) anchor = n->layerAnchor;
    }
    // An anchor with width is a view, and the panel goes 4 points below it. One without width is a
    // point, and the panel's corner goes right on it.
    QPointF at = anchor.width() > 0 ? anchor.bottomLeft() + QPointF(0, 4) : anchor.topLeft();
    // Moves the panel above the anchor if it would come within 8 points of the bottom. In a window
    // 600 high, a panel 200 high under an anchor from 500 to 520 would start at 524; it goes to
    // 296 instead. It never starts above 8.
    if (at.y() + s.height() > window.height() - 8) at.setY(std::max(8.0, anchor.top() - s.height() - 4));
    // Keeps 8 points free at the sides: a panel 200 wide at x 700 in a window 800 wide moves to
    // 592. The inner maximum keeps the bounds in order when the panel is wider than the window,
    // which then starts at 8.
    at.setX(std::clamp(at.x(), 8.0, std::max(8.0, window.width() - s.width() - 8)));
    panel->place(QRectF(at, s), ProposedSize::unspecified());
  }
  QString debugName() const override { return QStringLiteral("MenuPlacement"); }

 private:
  View catcher_, panel_;
  bool leaving_ = false;
};

// A negative opacity counts as fully clear. Without a handler no tap gesture is attached.
View scrim(double opacity, std::function<void()> onTap) {
  View s = Rectangle().fill(Color::black().opacity(std::max(opacity, 0.0))).ignoresSafeArea();
  if (onTap) s = s.onTapGesture(std::move(onTap));
  return s;
}

// Builds the buttons of an alert or dialog from a copy of the spec's list, because the spec is
// const and the order may change.
View alertButtons(const PresentationSpec &spec, bool stacked) {
  std::vector<AlertButton> buttons = spec.buttons;
  // An alert given no buttons still gets one that closes it.
  if (buttons.empty()) buttons.push_back({QStringLiteral("OK"), ButtonRole::none, {}, {}});
  // A dialog lists its cancel button last.
  if (spec.kind == PresentationSpec::Kind::confirmationDialog) {
    // Stable, so the other buttons keep their order: Delete, Cancel, Archive becomes Delete,
    // Archive, Cancel.
    std::stable_partition(buttons.begin(), buttons.end(), [](const AlertButton &b) { return b.role != ButtonRole::cancel; });
  }
  bool defaultChosen = false;
  Views views;
  auto dismiss = spec.dismiss;
  for (const auto &b : buttons) {
    auto action = b.action;
    View label = Text(b.title).frameMaxWidth();
    Button button([dismiss, action] {
      // Dismissal comes first, so that state set by the action, for example to present something
      // again, is not cleared afterwards.
      if (dismiss) dismiss();
      if (action) action();
    }, label, b.role);
    View v;
    // Only the first button without a role becomes prominent and takes the default shortcut; later
    // ones are plain. A cancel button takes the cancel shortcut, and any other role gets no
    // shortcut.
    if (b.role == ButtonRole::none && !defaultChosen) {
      defaultChosen = true;
      v = button.buttonStyle(BorderedProminentButtonStyle()).keyboardShortcut(KeyboardShortcut::defaultAction());
    } else if (b.role == ButtonRole::cancel) {
      v = button.buttonStyle(BorderedButtonStyle()).keyboardShortcut(KeyboardShortcut::cancelAction());
    } else {
      v = button.buttonStyle(BorderedButtonStyle());
    }
    if (!b.accessibilityIdentifier.isEmpty()) v = v.accessibilityIdentifier(b.accessibilityIdentifier);
    views.push_back(v);
  }
  // Exactly two buttons stand side by side unless stacking is asked for; one, three or more go in
  // a column.
  if (!stacked && views.size() == 2) return HStack(VerticalAlignment::center(), 8.0, views);
  return VStack(HorizontalAlignment::center(), 6.0, views);
}

View alertCard(const PresentationSpec &spec) {
  Views parts;
  if (spec.titleVisible && !spec.title.isEmpty()) {
    // Fixed in height only: long text wraps at the card's width and takes all the lines it needs
    // instead of being cut.
    parts.push_back(Text(spec.title).font(Font::headline()).multilineTextAlignment(TextAlignment::center).fixedSize(false, true));
  }
  if (spec.message) {
    parts.push_back(Text(*spec.message).font(Font::callout()).foregroundStyle(ShapeStyle::secondary())
                        .multilineTextAlignment(TextAlignment::center).fixedSize(false, true));
  }
  // A confirmation dialog stacks its buttons even when there are just two.
  parts.push_back(alertButtons(spec, spec.kind == PresentationSpec::Kind::confirmationDialog).padding(Edge::top, 6));
  return VStack(HorizontalAlignment::center(), 8.0, parts)
      .padding(EdgeInsets(20, 18, 16, 18))
      .frame(280.0, std::nullopt)
      .background(RoundedRectangle(12).fill(kSheetBackground).shadow(Color::black().opacity(0.25), 20, 0, 8))
      .accessibilityAddTraits(AccessibilityTrait::isModal);
}

}  // namespace presentation_detail

namespace detail {

View makePresentation(View content, std::shared_ptr<const PresentationSpec> spec) {
  return View(std::make_shared<presentation_detail::PresentationModifier>(std::move(content), std::move(spec)));
}

View makeContentPresentation(View content, int kind, std::function<bool()> isPresented, std::function<void()> dismiss,
                             std::function<View()> make, std::function<void()> onDismiss, double scrimOpacity,
                             bool dismissOnScrimTap) {
  auto spec = std::make_shared<PresentationSpec>();
  // The number stands for the kind: 1 is a cover, 5 an overlay, 6 a popover, and every other value
  // gives a sheet.
  spec->kind = kind == 1 ? PresentationSpec::Kind::fullScreenCover
               : kind == 5 ? PresentationSpec::Kind::overlay
               : kind == 6 ? PresentationSpec::Kind::popover
                           : PresentationSpec::Kind::sheet;
  spec->isPresented = std::move(isPresented);
  spec->dismiss = std::move(dismiss);
  spec->content = std::move(make);
  spec->onDismiss = std::move(onDismiss);
  // A negative opacity means not given and leaves the spec's own default in place.
  if (scrimOpacity >= 0) spec->scrimOpacity = scrimOpacity;
  spec->dismissOnScrimTap = dismissOnScrimTap;
  return makePresentation(std::move(content), spec);
}

View makeAlertPresentation(View content, bool dialog, QString title, std::function<bool()> isPresented,
                           std::function<void()> dismiss, std::vector<AlertButton> buttons,
                           std::optional<QString> message, bool titleVisible) {
  auto spec = std::make_shared<PresentationSpec>();
  spec->kind = dialog ? PresentationSpec::Kind::confirmationDialog : PresentationSpec::Kind::alert;
  spec->title = std::move(title);
  spec->isPresented = std::move(isPresented);
  spec->dismiss = std::move(dismiss);
  spec->buttons = std::move(buttons);
  spec->message = std::move(message);
  spec->titleVisible = titleVisible;
  return makePresentation(std::move(content), spec);
}

View makeDetents(View content, std::vector<PresentationDetent> detents) {
  // Travels upward as a preference; SheetCard collects it from its content when it works out the
  // height.
  return std::move(content).preference<PresentationDetentsKey>(std::move(detents));
}

View makeInteractiveDismissDisabled(View content, bool disabled) {
  return std::move(content).preference<InteractiveDismissDisabledKey>(disabled);
}

// The view a layer shows for a presentation. Leaving, it keeps the same
// containers without their contents, so each part leaves with its transition.
View layerContent(const PresentationSpec &spec, bool leaving) {
  using namespace presentation_detail;  // NOLINT: function scope
  // The empty form must have the same outer container as the shown form below. Sheets, alerts and
  // dialogs keep their ZStack, popovers and menus their MenuPlacement, so scrim and card leave
  // separately. Covers and overlays carry the transition on their outermost view, so nothing of
  // them is kept.
  if (leaving) {
    switch (spec.kind) {
      case PresentationSpec::Kind::sheet:
      case PresentationSpec::Kind::alert:
      case PresentationSpec::Kind::confirmationDialog: return ZStack({});
      case PresentationSpec::Kind::popover:
      case PresentationSpec::Kind::menu: return View(std::make_shared<MenuPlacement>());
      case PresentationSpec::Kind::fullScreenCover:
      case PresentationSpec::Kind::overlay: return View();
    }
  }
  auto dismiss = spec.dismiss;
  switch (spec.kind) {
    case PresentationSpec::Kind::sheet: {
      // The order matters: the content is clipped to the rounded card first, and the shadow is
      // added behind it afterwards, because the clip would otherwise cut the shadow off.
      View card = View(std::make_shared<SheetCard>(spec.content ? spec.content() : View()))
                      .background(kSheetBackground)
                      .clipShape(RoundedRectangle(12))
                      .background(RoundedRectangle(12).fill(kSheetBackground).shadow(Color::black().opacity(0.3), 24, 0, 10))
                      .transition(Transition::move(Edge::bottom).combined(Transition::fade()));
      // The scrim gets no tap handler here, so clicking beside the sheet does not dismiss it.
      return ZStack({scrim(0.25, {}), card});
    }
    case PresentationSpec::Kind::fullScreenCover:
      return (spec.content ? spec.content() : View())
          .frameMax()
          .background(kSheetBackground)
          .transition(Transition::move(Edge::bottom));
    case PresentationSpec::Kind::overlay:
      // Tapping the scrim dismisses only if the spec allows it. The transition is on the whole
      // stack, so scrim and content fade as one.
      return ZStack({scrim(spec.scrimOpacity, spec.dismissOnScrimTap ? dismiss : std::function<void()>()),
                     spec.content ? spec.content() : View()})
          .transition(Transition::fade());
    case PresentationSpec::Kind::alert:
    case PresentationSpec::Kind::confirmationDialog:
      // Only the card scales; the scrim is outside that transition. A tap on the scrim does
      // nothing here, so the choice is left to the buttons.
      return ZStack({scrim(0.2, {}), alertCard(spec).transition(Transition::scaled(0.92).combined(Transition::fade()))});
    case PresentationSpec::Kind::popover: {
      // Placed like a menu next to the view that presents it; a click outside closes it.
      View catcher = Rectangle().fill(Color::clear()).contentShape(Rectangle()).onTapGesture(dismiss);
      View panel = (spec.content ? spec.content() : View())
                       .padding(12)
                       .fixedSize()
                       .background(RoundedRectangle(10)
                                       .fill(Color::white(0.985))
                                       .overlay(RoundedRectangle(10).strokeBorder(Color::black().opacity(0.12), 0.5))
                                       .shadow(Color::black().opacity(0.22), 12, 0, 4))
                       .transition(Transition::fade());
      return View(std::make_shared<MenuPlacement>(catcher, panel));
    }
    case PresentationSpec::Kind::menu: {
      View catcher = Rectangle().fill(Color::clear()).contentShape(Rectangle()).onTapGesture(dismiss);
      Views items;
      if (spec.content) items.push_back(spec.content());
      View panel = VStack(HorizontalAlignment::leading(), 0.0, items)
                       .padding(5)
                       .fixedSize()
                       .background(RoundedRectangle(8)
                                       .fill(Color::white(0.985))
                                       .overlay(RoundedRectangle(8).strokeBorder(Color::black().opacity(0.12), 0.5))
                                       .shadow(Color::black().opacity(0.22), 10, 0, 4))
                       .environment<MenuItemContextKey>(dismiss)
                       .transition(Transition::fade());
      return View(std::make_shared<MenuPlacement>(catcher, panel));
    }
  }
  // Every kind returns above; this covers a value outside the enumeration.
  return View();
}

}  // namespace detail

// --- menus

Menu::Menu(const QString &title, std::vector<View> items)
    : label_(HStack(VerticalAlignment::center(), 4.0,
                    {Text(title), Image::system(QStringLiteral("chevron.down")).font(Font::system(9, Font::Weight::bold))})),
      items_(std::move(items)) {}

View Menu::body(Context &ctx) const {
  // The callbacks below capture this state handle, so opening by the button and closing by the
  // layer act on the same flag.
  auto open = ctx.state(false);
  auto spec = std::make_shared<PresentationSpec>();
  spec->kind = PresentationSpec::Kind::menu;
  spec->isPresented = [open] { return *open; };
  spec->dismiss = [open] { open = false; };
  // The content callback can run after this Menu value is gone, so it holds its own copy of the
  // items instead of this object.
  const Views items = items_;
  spec->content = [items] { return View(Group(items)); };
  return detail::makePresentation(Button([open] { open = true; }, label_), spec);
}

namespace presentation_detail {

// A secondary click opens a menu at the pointer. One optional point serves as both flag and
// position: having a value means open, and clearing it closes the menu.
struct ContextMenuHost : Component<ContextMenuHost> {
  View content;
  Views items;
  View body(Context &ctx) const {
    auto at = ctx.state<std::optional<QPointF>>(std::nullopt);
    auto spec = std::make_shared<PresentationSpec>();
    spec->kind = PresentationSpec::Kind::menu;
    spec->isPresented = [at] { return at->has_value(); };
    spec->dismiss = [at] { at = std::nullopt; };
    // A plain value, not a callback: it is the point known when this body ran, so a new click
    // takes effect through a rebuilt spec.
    spec->anchorPoint = *at;
    const Views list = items;
    spec->content = [list] { return View(Group(list)); };
    GestureSpec secondary;
    secondary.kind = GestureSpec::Kind::tap;
    secondary.button = 2;  // Qt::RightButton
    // The point is used to place a panel in the window, so it is taken in global rather than the
    // content's own coordinates.
    secondary.space = CoordinateSpace::global();
    // Lets the click be recognised alongside the content's own gestures instead of competing with
    // them.
    secondary.priority = GestureSpec::Priority::simultaneous;
    secondary.onTap = [at](QPointF p) { at = p; };
    return detail::makePresentation(detail::makeGesture(content, secondary), spec);
  }
};

}  // namespace presentation_detail

namespace detail {
View makeContextMenu(View content, std::vector<View> items) {
  // The first empty braces initialise the Component base; content and items follow in the order
  // they are declared, so reordering those fields would break this.
  return presentation_detail::ContextMenuHost{{}, std::move(content), std::move(items)};
}
}  // namespace detail

}  // namespace ui
