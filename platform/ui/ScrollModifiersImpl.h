// Inline definitions of ScrollModifiers (included by View.h).
#pragma once

namespace ui {

// Wraps this view so that `edit` runs on the ScrollOptions found in the environment. Each edit
// starts from what outer modifiers set, so fields it leaves alone carry through.
template <class Self>
View ScrollModifiers<Self>::option(std::function<void(ScrollOptions &)> edit) const {
  return detail::makeScrollOption(View(self_()), std::move(edit));
}
template <class Self>
View ScrollModifiers<Self>::scrollDisabled(bool disabled) const {
  // Only wheel input checks this flag; the position binding and scrollTo still move the content.
  return option([disabled](ScrollOptions &o) { o.disabled = disabled; });
}
template <class Self>
View ScrollModifiers<Self>::contentMargins(EdgeInsets margins) const {
  return option([margins](ScrollOptions &o) { o.contentMargins = margins; });
}
template <class Self>
View ScrollModifiers<Self>::contentMargins(Edges edges, double length) const {
  // Overwrites just the chosen edges: with margins of 8 all round, top and 20 give top 20 and
  // leave the rest at 8.
  return option([edges, length](ScrollOptions &o) {
    for (Edge e : {Edge::top, Edge::leading, Edge::bottom, Edge::trailing}) {
      if (edges.contains(e)) o.contentMargins[e] = length;
    }
  });
}
template <class Self>
View ScrollModifiers<Self>::scrollTargetBehavior(ScrollTargetBehavior behavior) const {
  return option([behavior](ScrollOptions &o) { o.target = behavior; });
}
template <class Self>
View ScrollModifiers<Self>::scrollPosition(Binding<std::optional<AnyHashable>> id) const {
  return option([id](ScrollOptions &o) { o.position = id; });
}
template <class Self>
template <class T>
View ScrollModifiers<Self>::scrollPosition(Binding<std::optional<T>> id) const {
  Binding<std::optional<AnyHashable>> erased(
      [id]() -> std::optional<AnyHashable> {
        auto v = id.get();
        if (!v) return std::nullopt;
        return AnyHashable(*v);
      },
      [id](const std::optional<AnyHashable> &v) {
        // Clearing passes through, but an id that is not a T is dropped and the caller's value
        // stays as it was.
        if (!v) id.set(std::nullopt);
        else if (const T *t = v->template as<T>()) id.set(*t);
      });
  return scrollPosition(erased);
}
template <class Self>
View ScrollModifiers<Self>::scrollTargetLayout() const {
  // Marks the node itself, not the environment; the first marked node found under a scroll view
  // supplies its targets.
  return detail::makeScrollTargetLayout(View(self_()));
}
template <class Self>
View ScrollModifiers<Self>::scrollIndicators(ScrollIndicatorVisibility visibility) const {
  return option([visibility](ScrollOptions &o) { o.indicators = visibility; });
}
template <class Self>
View ScrollModifiers<Self>::scrollClipDisabled(bool disabled) const {
  return option([disabled](ScrollOptions &o) { o.clipDisabled = disabled; });
}
template <class Self>
View ScrollModifiers<Self>::defaultScrollAnchor(UnitPoint anchor) const {
  // Sets the first layout's offset: content 1000 high in a 400 viewport with y = 1 starts at 600.
  return option([anchor](ScrollOptions &o) { o.defaultAnchor = anchor; });
}

}  // namespace ui
