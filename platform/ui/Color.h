// Colours, in sRGB. A colour is also a view that fills the space it is
// offered. System colours follow the colour scheme (light or dark).
#pragma once

#include "platform/ui/Environment.h"
#include "platform/ui/View.h"

namespace ui {

class Color final : public Primitive, public Component<Color> {
 public:
  struct Rgba {
    double r = 0, g = 0, b = 0, a = 1;
    bool operator==(const Rgba &) const = default;
  };

  Color() = default;  // clear
  Color(double red, double green, double blue, double alpha = 1.0) : light_{red, green, blue, alpha}, dark_(light_) {}
  static Color rgb(double red, double green, double blue, double alpha = 1.0) { return Color(red, green, blue, alpha); }
  static Color white(double white, double alpha = 1.0) { return Color(white, white, white, alpha); }
  // From hue, saturation and brightness, each 0...1 (hue 1 is red again, as 0).
  static Color hsb(double hue, double saturation, double brightness, double alpha = 1.0);
  // A colour with its own look in the dark scheme.
  static Color dynamic(Rgba light, Rgba dark);

  static Color clear() { return Color(0, 0, 0, 0); }
  static Color black() { return Color(0, 0, 0); }
  static Color white() { return Color(1, 1, 1); }
  static Color red();
  static Color orange();
  static Color yellow();
  static Color green();
  static Color mint();
  static Color teal();
  static Color cyan();
  static Color blue();
  static Color indigo();
  static Color purple();
  static Color pink();
  static Color brown();
  static Color gray();
  // Text colours of the platform: primary is the label colour, secondary dimmer.
  static Color primary();
  static Color secondary();
  static Color accentColor() { return blue(); }

  // The same colour with its opacity multiplied (a colour, not a view modifier).
  Color opacity(double factor) const;
  Rgba resolve(ColorScheme scheme = ColorScheme::light) const;
  Rgba components() const { return resolve(ColorScheme::light); }
  bool isClear() const { return light_.a * opacity_ <= 0 && dark_.a * opacity_ <= 0; }
  bool operator==(const Color &o) const {
    return light_ == o.light_ && dark_ == o.dark_ && opacity_ == o.opacity_;
  }

  // As a view.
  QSizeF sizeThatFits(Node &node, const ProposedSize &p) const override;
  std::shared_ptr<const Primitive> resolved(const Node &node) const override;
  void draw(const Node &node, DisplayList &list) const override;
  bool containsPoint(const Node &node, QPointF p) const override;
  void animatableData(std::vector<double> &out) const override;
  std::shared_ptr<const Primitive> withAnimatableData(const double *v) const override;
  QString debugName() const override { return QStringLiteral("Color"); }

 private:
  Rgba light_{0, 0, 0, 0};
  Rgba dark_{0, 0, 0, 0};
  double opacity_ = 1;
};

}  // namespace ui

// A colour is also a shape style; code that uses colours gets styles too.
#include "platform/ui/ShapeStyle.h"
