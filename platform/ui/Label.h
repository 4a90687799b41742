// A title with an icon, links, and the empty-content view.
#pragma once

#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/View.h"

#include <QUrl>

namespace ui {

enum class LabelStyle { automatic, titleAndIcon, titleOnly, iconOnly };
struct LabelStyleKey {
  using Value = LabelStyle;
  static Value defaultValue() { return LabelStyle::automatic; }
};

class Label final : public Component<Label> {
 public:
  Label(const QString &title, const QString &systemImage) : title_(Text(title)), icon_(Image::system(systemImage)) {}
  Label(View title, View icon) : title_(std::move(title)), icon_(std::move(icon)) {}
  View body(Context &ctx) const;

 private:
  View title_;
  View icon_;
};

// Text that opens a link with the environment's open-URL action.
class Link final : public Component<Link> {
 public:
  Link(const QString &title, QUrl url) : label_(Text(title)), url_(std::move(url)) {}
  Link(View label, QUrl url) : label_(std::move(label)), url_(std::move(url)) {}
  View body(Context &ctx) const;

 private:
  View label_;
  QUrl url_;
};

// A centred explanation that there is nothing to show.
class ContentUnavailableView final : public Component<ContentUnavailableView> {
 public:
  ContentUnavailableView(const QString &title, const QString &systemImage, std::optional<QString> description = {})
      : title_(title), image_(systemImage), description_(std::move(description)) {}
  // With a picture of the screen's own in place of a symbol.
  ContentUnavailableView(const QString &title, View icon, std::optional<QString> description = {})
      : title_(title), icon_(std::move(icon)), description_(std::move(description)) {}
  View body() const;

 private:
  QString title_, image_;
  std::optional<View> icon_;
  std::optional<QString> description_;
};

namespace detail {
View makeLabelStyle(View content, LabelStyle style);
}
inline View labelStyle(View v, LabelStyle style) { return detail::makeLabelStyle(std::move(v), style); }

}  // namespace ui
