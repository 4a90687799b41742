// Inline definitions of ControlModifiers (included by View.h).
#pragma once

namespace ui {

namespace detail {
// A style sits in the environment as a shared object, compared by address: a
// style equal to one of the last few of its type made on this thread is that
// same object, so the environment under it stays equal pass after pass (a
// screen sets several styles of one type a pass) and the views below can be kept.
template <class S>
std::shared_ptr<const S> sharedStyle(const S &style) {
  if constexpr (std::equality_comparable<S>) {
    constexpr size_t kKept = 8;
    thread_local std::vector<std::shared_ptr<const S>> made;
    for (const auto &m : made)
      if (*m == style) return m;
    if (made.size() == kKept) made.erase(made.begin());
    made.push_back(std::make_shared<const S>(style));
    return made.back();
  } else {
    return std::make_shared<const S>(style);
  }
}
}  // namespace detail

template <class Self>
template <class S>
View ControlModifiers<Self>::buttonStyle(const S &style) const {
  if constexpr (std::is_base_of_v<PrimitiveButtonStyle, S>) {
    return detail::makePrimitiveButtonStyle(View(self_()), detail::sharedStyle(style));
  } else {
    return detail::makeButtonStyle(View(self_()), detail::sharedStyle(style));
  }
}
template <class Self>
template <class S>
View ControlModifiers<Self>::toggleStyle(const S &style) const {
  return detail::makeToggleStyle(View(self_()), detail::sharedStyle(style));
}
template <class Self>
View ControlModifiers<Self>::pickerStyle(PickerStyle style) const {
  return detail::makePickerStyle(View(self_()), style);
}
template <class Self>
View ControlModifiers<Self>::textFieldStyle(TextFieldStyle style) const {
  return detail::makeTextFieldStyle(View(self_()), style);
}
template <class Self>
View ControlModifiers<Self>::progressViewStyle(ProgressViewStyle style) const {
  return detail::makeProgressViewStyle(View(self_()), style);
}
template <class Self>
View ControlModifiers<Self>::gaugeStyle(GaugeStyle style) const {
  return detail::makeGaugeStyle(View(self_()), style);
}
template <class Self>
View ControlModifiers<Self>::datePickerStyle(DatePickerStyle style) const {
  return detail::makeDatePickerStyle(View(self_()), style);
}
template <class Self>
View ControlModifiers<Self>::searchable(Binding<QString> text, const QString &prompt) const {
  return detail::makeSearchable(View(self_()), std::move(text), prompt, {});
}
template <class Self>
View ControlModifiers<Self>::searchable(Binding<QString> text, const QString &prompt, std::vector<View> suggestions) const {
  return detail::makeSearchable(View(self_()), std::move(text), prompt, std::move(suggestions));
}
template <class Self>
View ControlModifiers<Self>::searchCompletion(const QString &completion) const {
  return detail::makeSearchCompletion(View(self_()), completion);
}
template <class Self>
View ControlModifiers<Self>::refreshable(std::function<void()> action) const {
  return detail::makeRefreshable(View(self_()), std::move(action));
}
template <class Self>
template <class F, class... Args>
  requires std::is_invocable_v<F, const platform::CancellationToken &, Args...>
View ControlModifiers<Self>::refreshable(F fn, Args... args) const {
  return detail::makeAsyncRefreshable(
      View(self_()), [fn, args...](const platform::CancellationToken &token) { return fn(token, args...); });
}
template <class Self>
View ControlModifiers<Self>::controlSize(ControlSize size) const {
  return detail::makeControlSize(View(self_()), size);
}

}  // namespace ui
