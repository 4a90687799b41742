#include "platform/ui/Navigation.h"

#include "platform/core/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/HostPrivate.h"
#include "platform/ui/Image.h"
#include "platform/ui/Modifier.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/Transition.h"

#include <algorithm>

namespace ui {

void NavigationPath::removeLast(int count) {
  for (int i = 0; i < count && !elements_.empty(); ++i) elements_.pop_back();
}

namespace navigation_detail {

struct TitleKey {
  using Value = QString;
  static Value defaultValue() { return {}; }
  static void reduce(Value &value, const Value &next) {
    if (!next.isEmpty()) value = next;
  }
};
struct ToolbarKey {
  using Value = std::vector<ToolbarItem>;
  static Value defaultValue() { return {}; }
  static void reduce(Value &value, const Value &next) { value.insert(value.end(), next.begin(), next.end()); }
};
struct BackHiddenKey {
  using Value = bool;
  static Value defaultValue() { return false; }
  static void reduce(Value &value, const Value &next) { value = value || next; }
};
struct BarHiddenKey {
  using Value = bool;
  static Value defaultValue() { return false; }
  static void reduce(Value &value, const Value &next) { value = value || next; }
};

// A stack inside another stack's page shows no bar of its own: its top page's
// title and items reach the outer bar as preferences do, and so does its
// back action, which the outer back button runs before its own.
struct InnerBackKey {
  struct Value {
    std::shared_ptr<const std::function<void()>> pop;
    bool operator==(const Value &o) const { return pop == o.pop; }
  };
  static Value defaultValue() { return {}; }
  static void reduce(Value &value, const Value &next) {
    if (next.pop) value = next;
  }
};

bool insideAnotherStack(const Node &node) {
  for (const Node *n = node.parent; n; n = n->parent) {
    if (n->prim && dynamic_cast<const NavigationStack *>(n->prim.get())) return true;
  }
  return false;
}

template <class K>
typename K::Value reduced(Node &n) {
  auto v = reducePreference(n, detail::preferenceOps<K>());
  return *static_cast<typename K::Value *>(v.get());
}

class DestinationModifier final : public detail::Modifier<DestinationModifier, detail::TransparentModifier> {
 public:
  DestinationModifier(View content, std::type_index type, std::function<View(const AnyHashable &)> make)
      : Modifier(std::move(content)), type_(type), make_(std::move(make)) {}
  void attachTo(Node &node) const override {
    node.perPass = true;  // registers with its stack on every pass
    if (auto ctx = node.env.get<NavigationContextKey>()) ctx->destinations[type_] = make_;
  }

 private:
  std::type_index type_;
  std::function<View(const AnyHashable &)> make_;
};

class BooleanDestinationModifier final
    : public detail::Modifier<BooleanDestinationModifier, detail::TransparentModifier> {
 public:
  BooleanDestinationModifier(View content, Binding<bool> isPresented, std::function<View()> make)
      : Modifier(std::move(content)), isPresented_(std::move(isPresented)), make_(std::move(make)) {}
  void attachTo(Node &node) const override {
    node.perPass = true;  // registers with its stack on every pass
    if (auto ctx = node.env.get<NavigationContextKey>()) ctx->booleanPages.push_back({isPresented_, make_});
  }

 private:
  Binding<bool> isPresented_;
  std::function<View()> make_;
};

struct ViewPage {
  std::uint64_t id = 0;
  std::function<View()> make;
  bool operator==(const ViewPage &o) const { return id == o.id; }
};

// The pages above the root, bottom to top, as the last pass stacked them.
struct PageOrder {
  std::vector<Identity> pushed;
};

// Which child is the bar and which pages exist, for layout.
struct StackPass {
  Node *bar = nullptr;
  Node *carrier = nullptr;  // a nested stack's back, for the outer bar
  Node *top = nullptr;
  int depth = 0;
};

// Orders the pages above the root as they were pushed: a link on a Boolean
// destination's page pushes its page above that page, not beneath it. The path
// and the pushes keep their own order; Boolean destinations, registered in
// whatever order the views declare them, stack by when each first showed, so a
// flag raised while another's page shows puts its page on top. Kinds interleave
// by when each page first showed, and pages new in this pass go on top.
void stackInPushOrder(std::vector<Identity> &order, std::vector<Node *> &pages, const std::vector<int> &kinds) {
  std::vector<size_t> rank(pages.size(), 0);
  std::vector<std::vector<size_t>> byKind(4);
  for (size_t i = 1; i < pages.size(); ++i) {
    const auto was = std::find(order.begin(), order.end(), pages[i]->id);
    rank[i] = was != order.end() ? size_t(was - order.begin()) : order.size() + i;
    byKind[size_t(kinds[i])].push_back(i);
  }
  std::stable_sort(byKind[3].begin(), byKind[3].end(), [&rank](size_t a, size_t b) { return rank[a] < rank[b]; });
  std::vector<size_t> next(byKind.size(), 0);
  std::vector<Node *> stacked{pages.front()};
  order.clear();
  while (stacked.size() < pages.size()) {
    size_t best = byKind.size();
    for (size_t k = 0; k < byKind.size(); ++k) {
      if (next[k] < byKind[k].size() && (best == byKind.size() || rank[byKind[k][next[k]]] < rank[byKind[best][next[best]]]))
        best = k;
    }
    Node *page = pages[byKind[best][next[best]++]];
    stacked.push_back(page);
    order.push_back(page->id);
  }
  pages = std::move(stacked);
}

struct NavigationBar : Component<NavigationBar> {
  QString title;
  std::vector<ToolbarItem> items;
  bool showBack = false;
  std::function<void()> pop;
  std::optional<View> backItem;
  View body() const {
    Views leading, trailing;
    std::optional<View> principal;
    if (backItem) {
      leading.push_back(*backItem);
    } else if (showBack) {
      auto back = pop;
      leading.push_back(Button([back] { back(); },
                               Image::system(QStringLiteral("chevron.backward"))
                                   .font(Font::system(15, Font::Weight::semibold))
                                   .frame(28, 28)
                                   .contentShape(Rectangle()))
                            .buttonStyle(PlainButtonStyle())
                            .keyboardShortcut(QStringLiteral("["))
                            .accessibilityLabel(QStringLiteral("Back"))
                            .help(QStringLiteral("Back")));
    }
    for (const auto &item : items) {
      switch (item.placement) {
        case ToolbarPlacement::navigation:
        case ToolbarPlacement::cancellationAction:
        case ToolbarPlacement::topBarLeading: leading.push_back(item.content); break;
        case ToolbarPlacement::principal: principal = item.content; break;
        default: trailing.push_back(item.content); break;
      }
    }
    View middle = principal ? *principal : View(Text(title).font(Font::headline()).lineLimit(1));
    Views row = leading;
    row.push_back(Spacer(0));
    row.insert(row.end(), trailing.begin(), trailing.end());
    return ZStack({middle.padding(EdgeInsets(0, 60, 0, 60)),
                   HStack(VerticalAlignment::center(), 8.0, row).buttonStyle(BorderlessButtonStyle())})
        .padding(EdgeInsets(0, 12, 0, 12))
        .frame(std::nullopt, 44)
        .frameMaxWidth()
        .background(Color::white(0.965).ignoresSafeArea(Edges::of(Edge::top)))
        .overlay(Rectangle().fill(Color::black().opacity(0.1)).frame(std::nullopt, 1), Alignment::bottom())
        .accessibilityElement(AccessibilityChildren::contain)
        .accessibilityIdentifier(QStringLiteral("navigation-bar"));
  }
};

}  // namespace navigation_detail

void NavigationStack::build(Builder &builder, Node &node) const {
  using namespace navigation_detail;  // NOLINT: function scope
  Context state(builder, node);
  auto internalPath = state.state<NavigationPath>({});
  auto viewPages = state.state<std::vector<ViewPage>>({});
  auto nextId = state.state<std::uint64_t>(1);
  auto lastDepth = state.state<int>(0);
  auto barShown = state.state<bool>(false);
  const Binding<NavigationPath> path = path_ ? *path_ : internalPath.binding();

  // One context for the stack's life: views under it see the same environment
  // pass after pass. Destinations register again on every pass.
  const auto ctx = state.stateObject<NavigationContext>([] { return new NavigationContext; });
  ctx->destinations.clear();
  ctx->booleanPages.clear();
  ctx->push = [path](AnyHashable v) {
    NavigationPath p = path.get();
    p.appendAny(std::move(v));
    path.set(p);
  };
  ctx->pushView = [viewPages, nextId](std::function<View()> make) {
    const std::uint64_t id = *nextId;
    nextId = id + 1;
    viewPages.mutate([&](std::vector<ViewPage> &pages) { pages.push_back({id, std::move(make)}); });
  };
  node.env.set<NavigationContextKey>(ctx);
  // A nested stack's pages learn of the outer bar from the outer stack.
  const bool nested = insideAnotherStack(node);
  if (!nested) node.env.set<NavigationBarShownKey>(*barShown);

  // Back to the root when the container asks: the path empties, pushed views go,
  // and Boolean destinations are lowered where they show below.
  auto rootRequest = state.state<int>(node.env.get<NavigationRootRequestKey>());
  const bool toRoot = *rootRequest != node.env.get<NavigationRootRequestKey>();
  if (toRoot) {
    rootRequest = node.env.get<NavigationRootRequestKey>();
    if (!path.get().isEmpty()) path.set(NavigationPath());
    if (!viewPages->empty()) viewPages = std::vector<ViewPage>();
  }

  const NavigationPath current = toRoot ? NavigationPath() : path.get();
  const std::vector<ViewPage> pushed = toRoot ? std::vector<ViewPage>() : *viewPages;
  // A change of depth moves pages in and out unless the change says otherwise.
  const int plannedDepth = current.count() + int(pushed.size());
  if (plannedDepth != *lastDepth && !node.animation && !hostOf(node).passTransaction.disablesAnimations) {
    node.animation = Animation::easeInOut(0.3);
  }

  std::vector<Node *> pages;
  std::vector<int> kinds;  // 0 the root, 1 path values, 2 pushed views, 3 Boolean destinations
  auto addPage = [&](View page, int kind, Identity slot, std::function<void()> dismiss) {
    View v = page.environment<DismissKey>(DismissAction(std::move(dismiss))).transition(Transition::move(Edge::trailing));
    pages.push_back(builder.child(node, v, slot));
    kinds.push_back(kind);
  };
  pages.push_back(builder.child(node, root_, Builder::slotOf(node.id, 0)));
  kinds.push_back(0);
  const auto &elements = current.elements();
  for (size_t i = 0; i < elements.size(); ++i) {
    auto it = ctx->destinations.find(elements[i].type());
    View page;
    if (it != ctx->destinations.end()) {
      page = it->second(elements[i]);
    } else {
      platform::logOnce(QStringLiteral("ui.nav.destination"),
                        QStringLiteral("[ui] a navigation path holds a value with no destination for its type"));
    }
    const int keep = int(i);
    addPage(page, 1, mixHash(Builder::slotOf(node.id, 1), mixHash(i, elements[i].hash())), [path, keep] {
      NavigationPath p = path.get();
      p.removeLast(p.count() - keep);
      path.set(p);
    });
  }
  for (size_t i = 0; i < pushed.size(); ++i) {
    const std::uint64_t id = pushed[i].id;
    addPage(pushed[i].make ? pushed[i].make() : View(), 2, mixHash(Builder::slotOf(node.id, 2), id), [viewPages, id] {
      viewPages.mutate([id](std::vector<ViewPage> &pages) {
        auto it = std::find_if(pages.begin(), pages.end(), [id](const ViewPage &p) { return p.id == id; });
        pages.erase(it, pages.end());
      });
    });
  }
  // Boolean destinations register while pages build; each shown one is a page.
  for (size_t i = 0; i < ctx->booleanPages.size(); ++i) {
    const auto page = ctx->booleanPages[i];
    if (!page.isPresented.get()) continue;
    const Binding<bool> flag = page.isPresented;
    if (toRoot) {
      flag.set(false);
      continue;
    }
    addPage(page.make ? page.make() : View(), 3, mixHash(Builder::slotOf(node.id, 3), i), [flag] { flag.set(false); });
  }
  stackInPushOrder(node.persistent->extra<PageOrder>().pushed, pages, kinds);
  const int depth = int(pages.size()) - 1;
  ctx->depth = depth;
  lastDepth = depth;
  for (int i = 0; i < depth; ++i) pages[size_t(i)]->inactive = true;

  Node *top = pages.back();
  const DismissAction topDismiss = top->env.get<DismissKey>();
  ctx->pop = [topDismiss] { topDismiss(); };
  auto &pass = node.persistent->extra<StackPass>();
  pass = StackPass{};
  pass.top = top;
  pass.depth = depth;
  const QString title = reduced<TitleKey>(*top);
  const auto items = reduced<ToolbarKey>(*top);
  const bool backHidden = reduced<BackHiddenKey>(*top);
  const bool barHidden = reduced<BarHiddenKey>(*top);
  const InnerBackKey::Value inner = reduced<InnerBackKey>(*top);
  const bool showBack = (depth > 0 || inner.pop) && !backHidden;
  const std::optional<Axis> none;
  if (nested) {
    // The outer bar shows this stack's title and runs its back.
    InnerBackKey::Value back = inner;
    if (!back.pop && depth > 0 && !backHidden)
      back.pop = std::make_shared<const std::function<void()>>([topDismiss] { topDismiss(); });
    pass.carrier = builder.child(node, EmptyView().preference<InnerBackKey>(back), Builder::slotOf(node.id, 9), &none);
    return;
  }
  // A page's own back item joins a bar that shows for other reasons; it never
  // makes one show, so whether a bar shows does not depend on the last pass.
  const bool showsBar = !barHidden && (!title.isEmpty() || !items.empty() || showBack);
  const std::optional<View> backItem = reduced<NavigationBackItemKey>(*top);
  const std::vector<ToolbarItem> pageItems = reduced<NavigationBarItemsKey>(*top);
  if (showsBar) {
    // The back button runs the innermost stack's back, else the top page's own dismiss.
    std::function<void()> pop = inner.pop ? *inner.pop : std::function<void()>([topDismiss] { topDismiss(); });
    std::vector<ToolbarItem> shown = items;
    shown.insert(shown.end(), pageItems.begin(), pageItems.end());
    NavigationBar bar{{}, title, std::move(shown), showBack, pop, backItem};
    pass.bar = builder.child(node, bar, Builder::slotOf(node.id, 9), &none);
  }
  // The pages hear of it in the next pass; only a page with a back or bar items listens.
  barShown = showsBar && (backItem.has_value() || !pageItems.empty());
}

void NavigationStack::placeChildren(Node &node, const ProposedSize &) const {
  using namespace navigation_detail;  // NOLINT: function scope
  auto &pass = node.persistent->extra<StackPass>();
  const QSizeF size = node.frame.size();
  double barHeight = 0;
  if (pass.carrier) pass.carrier->place(QRectF(), ProposedSize::of(QSizeF()));
  if (pass.bar) {
    const ProposedSize bp{size.width(), std::nullopt};
    const QSizeF bs = pass.bar->measure(bp);
    barHeight = bs.height();
    pass.bar->place(QRectF(QPointF(0, 0), QSizeF(size.width(), barHeight)), bp);
  }
  if (pass.top) {
    const QRectF r(0, barHeight, size.width(), std::max(0.0, size.height() - barHeight));
    const ProposedSize p = ProposedSize::of(r.size());
    const QSizeF s = pass.top->measure(p);
    const QRectF placed(QPointF(r.x() + (r.width() - s.width()) / 2, r.y() + (r.height() - s.height()) / 2), s);
    // Content that ignores the safe area reaches under the bar.
    EdgeInsets outside(placed.top() <= r.top() + 0.5 ? barHeight + (barHeight > 0 ? 0 : node.safeOutside.top) : 0,
                       placed.left() <= 0.5 ? node.safeOutside.leading : 0,
                       placed.bottom() >= size.height() - 0.5 ? node.safeOutside.bottom : 0,
                       placed.right() >= size.width() - 0.5 ? node.safeOutside.trailing : 0);
    if (barHeight == 0 && placed.top() <= 0.5) outside.top = node.safeOutside.top;
    const EdgeInsets inside;
    pass.top->place(placed, p, &outside, &inside);
  }
}

NavigationLink::NavigationLink(const QString &title, std::function<View()> destination)
    : destination_(std::move(destination)), label_(Text(title)) {}

View NavigationLink::body(Context &ctx) const {
  auto nav = ctx.environment<NavigationContextKey>();
  const AnyHashable value = value_;
  const std::function<View()> destination = destination_;
  Button button(
      [nav, value, destination] {
        if (!nav) return;
        if (value.hasValue()) nav->push(value);
        else if (destination) nav->pushView(destination);
      },
      label_);
  if (!ctx.environment<ButtonStyleKey>() && !ctx.environment<PrimitiveButtonStyleKey>()) {
    return button.buttonStyle(PlainButtonStyle());
  }
  return button;
}

namespace detail {

View makeNavigationTitle(View content, QString title) {
  return std::move(content).preference<navigation_detail::TitleKey>(std::move(title));
}
View makeToolbar(View content, std::vector<ToolbarItem> &&items) {
  return std::move(content).preference<navigation_detail::ToolbarKey>(std::move(items));
}
View makeBackButtonHidden(View content, bool hidden) {
  return std::move(content).preference<navigation_detail::BackHiddenKey>(hidden);
}
View makeNavigationBarHidden(View content, bool hidden) {
  return std::move(content).preference<navigation_detail::BarHiddenKey>(hidden);
}
View makeNavigationDestination(View content, std::type_index type, std::function<View(const AnyHashable &)> make) {
  return View(std::make_shared<navigation_detail::DestinationModifier>(std::move(content), type, std::move(make)));
}
View makeBooleanDestination(View content, Binding<bool> isPresented, std::function<View()> make) {
  return View(std::make_shared<navigation_detail::BooleanDestinationModifier>(std::move(content), std::move(isPresented),
                                                                              std::move(make)));
}

}  // namespace detail

}  // namespace ui
