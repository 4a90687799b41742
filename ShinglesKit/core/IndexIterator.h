// A forward iterator over a container read by position (`at`), for the
// compact tables that hand out views of their rows rather than stored values.
#pragma once

#include <cstddef>

namespace shingles {

template <class Container, class Value, class Index>
class IndexIterator {
 public:
  using value_type = Value;
  using difference_type = std::ptrdiff_t;
  IndexIterator(const Container *container, Index i) : container_(container), i_(i) {}
  Value operator*() const { return container_->at(i_); }
  IndexIterator &operator++() {
    ++i_;
    return *this;
  }
  bool operator==(const IndexIterator &o) const { return i_ == o.i_; }

 private:
  const Container *container_;
  Index i_;
};

}  // namespace shingles
