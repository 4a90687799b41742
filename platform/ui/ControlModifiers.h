// Style modifiers for controls: the style every button, toggle, picker,
// text field or progress view under the view takes.
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <vector>
#include <type_traits>

namespace platform {
class CancellationToken;
}
namespace QCoro {
template <typename T>
class Task;
}

namespace ui {

class View;
template <class T>
class Binding;
class ButtonStyle;
class PrimitiveButtonStyle;
class ToggleStyle;
enum class PickerStyle;
enum class TextFieldStyle;
enum class ProgressViewStyle;
enum class GaugeStyle;
enum class ControlSize;
enum class DatePickerStyle;

namespace detail {
View makeButtonStyle(View content, std::shared_ptr<const ButtonStyle> style);
View makePrimitiveButtonStyle(View content, std::shared_ptr<const PrimitiveButtonStyle> style);
View makeToggleStyle(View content, std::shared_ptr<const ToggleStyle> style);
View makePickerStyle(View content, PickerStyle style);
View makeTextFieldStyle(View content, TextFieldStyle style);
View makeProgressViewStyle(View content, ProgressViewStyle style);
View makeGaugeStyle(View content, GaugeStyle style);
View makeControlSize(View content, ControlSize size);
View makeDatePickerStyle(View content, DatePickerStyle style);
View makeSearchable(View content, Binding<QString> text, QString prompt, std::vector<View> suggestions);
View makeSearchCompletion(View content, QString completion);
View makeRefreshable(View content, std::function<void()> action);
View makeAsyncRefreshable(View content, std::function<QCoro::Task<void>(const platform::CancellationToken &)> start);
}  // namespace detail

template <class Self>
class ControlModifiers {
 public:
  // A ButtonStyle (sees the pressed state) or a PrimitiveButtonStyle (makes the button itself).
  template <class S>
  View buttonStyle(const S &style) const;
  template <class S>
  View toggleStyle(const S &style) const;
  View pickerStyle(PickerStyle style) const;
  View textFieldStyle(TextFieldStyle style) const;
  View progressViewStyle(ProgressViewStyle style) const;
  View gaugeStyle(GaugeStyle style) const;
  View datePickerStyle(DatePickerStyle style) const;
  // A search field above the view, with suggestions under it while it has focus.
  // (An overload, not a defaulted vector: View is incomplete here.)
  View searchable(Binding<QString> text, const QString &prompt = QStringLiteral("Search")) const;
  View searchable(Binding<QString> text, const QString &prompt, std::vector<View> suggestions) const;
  // On a search suggestion: the text choosing it writes into the field.
  View searchCompletion(const QString &completion) const;
  // The refresh action: pull past the top (touchpads), Control+R, and RefreshActionKey for a button.
  View refreshable(std::function<void()> action) const;
  // The same with a coroutine fn(token, args...) returning a QCoro task: a spinner
  // tops the scroll view until it ends, and a refresh asked for meanwhile is
  // ignored. The token is cancelled when the view leaves. Pass values as args:
  // coroutine lambdas must not capture.
  template <class F, class... Args>
    requires std::is_invocable_v<F, const platform::CancellationToken &, Args...>
  View refreshable(F fn, Args... args) const;
  // Mini, small, regular or large: every control under the view follows it.
  View controlSize(ControlSize size) const;

 private:
  const Self &self_() const { return static_cast<const Self &>(*this); }
};

}  // namespace ui
