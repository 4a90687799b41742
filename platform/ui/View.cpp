/*
 * Backs views that hold nothing with one shared empty primitive, unfolds a group into its
 * container's children, and gives the two sides of a branch separate identities.
 */
#include "platform/ui/View.h"

#include "platform/ui/Builder.h"

#include <cxxabi.h>

#include <cstdlib>

namespace ui {

namespace {
// Built once on first use; both constructors fall back to it, so a newly constructed View has a
// non-null primitive.
const std::shared_ptr<const Primitive> &emptyViewPrimitive() {
  static const std::shared_ptr<const Primitive> empty = std::make_shared<EmptyView>();
  return empty;
}
}  // namespace

View::View() : prim_(emptyViewPrimitive()) {}

View::View(std::shared_ptr<const Primitive> primitive)
    : prim_(primitive ? std::move(primitive) : emptyViewPrimitive()) {}

void Group::expand(std::vector<ExpandedChild> &out, Identity base) const {
  for (size_t i = 0; i < children_.size(); ++i) Builder::expandOne(children_[i], Builder::slotOf(base, i), out);
}

namespace view_detail {
struct BranchTag {
  bool then;
  bool operator==(const BranchTag &) const = default;
};
// Equal tags must hash alike, and the two sides get different values.
inline std::uint64_t hashValue(const BranchTag &b) { return b.then ? 0x7e11ULL : 0xe15eULL; }
}  // namespace view_detail

View either(bool condition, const View &then, const View &otherwise) {
  return condition ? then.id(AnyHashable(view_detail::BranchTag{true}))
                   : otherwise.id(AnyHashable(view_detail::BranchTag{false}));
}

namespace detail {
QString demangledName(const std::type_info &type) {
  int status = 0;
  char *name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  QString out = status == 0 && name ? QString::fromLatin1(name) : QString::fromLatin1(type.name());
  // The demangler allocates with malloc; `out` already holds its own copy.
  std::free(name);
  // A custom view's primitive prints as the view's own type.
  const QString wrapper = QStringLiteral("ui::detail::CustomPrimitive<");
  // `ui::detail::CustomPrimitive<ui::Row>` becomes `ui::Row`, then `Row`. Stripping `ui::` first
  // would spoil the prefix match.
  if (out.startsWith(wrapper) && out.endsWith(QLatin1Char('>'))) out = out.mid(wrapper.size()).chopped(1);
  out.remove(QStringLiteral("ui::"));
  return out;
}
}  // namespace detail

}  // namespace ui
