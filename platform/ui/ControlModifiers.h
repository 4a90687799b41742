// Style modifiers for controls: the style every button, toggle, picker,
// text field or progress view under the view takes.
#pragma once

#include <memory>
#include <type_traits>

namespace ui {

class View;
class ButtonStyle;
class PrimitiveButtonStyle;
class ToggleStyle;
enum class PickerStyle;
enum class TextFieldStyle;
enum class ProgressViewStyle;

namespace detail {
View makeButtonStyle(View content, std::shared_ptr<const ButtonStyle> style);
View makePrimitiveButtonStyle(View content, std::shared_ptr<const PrimitiveButtonStyle> style);
View makeToggleStyle(View content, std::shared_ptr<const ToggleStyle> style);
View makePickerStyle(View content, PickerStyle style);
View makeTextFieldStyle(View content, TextFieldStyle style);
View makeProgressViewStyle(View content, ProgressViewStyle style);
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

 private:
  const Self &self_() const { return static_cast<const Self &>(*this); }
};

}  // namespace ui
