// One view per element of a collection, each identified by its key, so a
// row keeps its state when rows are inserted, removed or moved around it.
//
//   ui::ForEach(habits, [](const UserHabit &h) { return h.id; },
//               [](const UserHabit &h) { return HabitCell(h); })
#pragma once

#include "platform/ui/View.h"

#include <concepts>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

namespace ui {

class ForEach final : public Primitive, public Component<ForEach> {
 public:
  // Elements keyed by key(element).
  template <class Range, class KeyFn, class ViewFn>
  ForEach(const Range &data, KeyFn key, ViewFn content)
      : source_(makeSource(data, std::move(key), std::move(content))) {}
  // Elements that carry their own `id` member.
  template <class Range, class ViewFn>
    requires requires(const Range &r) { (*std::begin(r)).id; }
  ForEach(const Range &data, ViewFn content)
      : ForEach(data, [](const auto &e) { return e.id; }, std::move(content)) {}
  // The integers [from, to), each its own key.
  template <class ViewFn>
  static ForEach range(int from, int to, ViewFn content) {
    std::vector<int> values;
    for (int i = from; i < to; ++i) values.push_back(i);
    return ForEach(values, [](int i) { return i; }, std::move(content));
  }

  struct Source;
  // Elements given by a source of their own (a list wrapping each row).
  explicit ForEach(std::shared_ptr<const Source> source) : source_(std::move(source)) {}

  // Names what the elements come from: a lazy stack that meets the same
  // object again (it holds on to it) keeps the keys it took last time instead
  // of asking every element for its key. Give a new object whenever the
  // elements or their keys change.
  ForEach &identifiedBy(std::shared_ptr<const void> data) {
    data_ = std::move(data);
    return *this;
  }
  const std::shared_ptr<const void> &dataIdentity() const { return data_; }

  bool isMulti() const override { return true; }
  void expand(std::vector<ExpandedChild> &out, Identity base) const override;
  int count() const { return source_->count(); }
  QString debugName() const override { return QStringLiteral("ForEach"); }

  struct Source {
    virtual ~Source() = default;
    virtual int count() const = 0;
    virtual AnyHashable key(int i) const = 0;
    virtual View view(int i) const = 0;
    // Whether element `i` makes the view element `j` of `last` (a source of
    // an earlier pass) made: a lazy stack then keeps that row as it was built.
    virtual bool sameRow(int i, const Source &last, int j) const { return this == &last && i == j; }
  };
  // Lazy stacks ask for an element's view only when its row is built.
  const std::shared_ptr<const Source> &source() const { return source_; }
  // The structural slot of the element with `key` under `base`.
  static Identity elementSlot(Identity base, const AnyHashable &key) { return mixHash(base, key.hash() ^ 0xf0eaULL); }

 private:
  template <class Range, class KeyFn, class ViewFn>
  static std::shared_ptr<const Source> makeSource(const Range &data, KeyFn key, ViewFn content) {
    using T = std::decay_t<decltype(*std::begin(data))>;
    struct Impl final : Source {
      std::vector<T> items;
      KeyFn keyFn;
      ViewFn contentFn;
      Impl(std::vector<T> i, KeyFn k, ViewFn c) : items(std::move(i)), keyFn(std::move(k)), contentFn(std::move(c)) {}
      int count() const override { return int(items.size()); }
      AnyHashable key(int i) const override { return AnyHashable(keyFn(items[size_t(i)])); }
      View view(int i) const override { return View(contentFn(items[size_t(i)])); }
      bool sameRow(int i, const Source &last, int j) const override {
        if (this == &last) return i == j;
        if constexpr (std::equality_comparable<T>) {
          const auto *o = dynamic_cast<const Impl *>(&last);
          return o && sameContent(contentFn, o->contentFn) && items[size_t(i)] == o->items[size_t(j)];
        } else {
          return false;
        }
      }
    };
    return std::make_shared<Impl>(std::vector<T>(std::begin(data), std::end(data)), std::move(key),
                                  std::move(content));
  }
  // Whether two content functions of one type make the same views of equal
  // elements: one without captures does, and one whose captures are plain
  // values does when they are equal (a pointer compared as an address, as
  // views compare the models they point to). Anything else may differ.
  template <class F>
  static bool sameContent(const F &a, const F &b) {
    if constexpr (std::is_empty_v<F>) return true;
    else if constexpr (std::is_trivially_copyable_v<F> && std::has_unique_object_representations_v<F>)
      return std::memcmp(static_cast<const void *>(&a), static_cast<const void *>(&b), sizeof(F)) == 0;
    else return false;
  }

  std::shared_ptr<const Source> source_;
  std::shared_ptr<const void> data_;
};

}  // namespace ui
