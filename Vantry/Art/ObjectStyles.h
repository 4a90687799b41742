// "The set, twenty ways": twenty ways of drawing one habit object at its
// progress. Each style is one render routine; all of them draw the same
// ObjectArt, centred on the context's origin, and keep no state between calls.
#pragma once

#include "Art/ObjectArt.h"

#include "platform/ui/Canvas.h"

#include <QString>

#include <vector>

namespace vantry {

struct ObjectStyleSpec {
  // f is the displayed fraction (0...1, already eased); t the frame time in
  // seconds since the reference date.
  using Render = void (*)(ui::GraphicsContext &g, const ObjectArt &art, double f, double t);

  int id = 0;  // 1...20
  QString title;
  QString subtitle;
  Render render = nullptr;

  // The twenty styles in order, built once and shared.
  static const std::vector<ObjectStyleSpec> &all();
  // The style with that id; the first one when no style has it.
  static const ObjectStyleSpec &withId(int id);
};

// The object of a sample habit by its id at icon size o: 0 walk, 1 sleep,
// 2 exercise, 3 tech use, 4 writing, 5 reading, 6 brush teeth; any other id
// the mindfulness sprig.
ObjectArt styleObjectArt(int habitId, double o);
ObjectArt mindfulnessSprigArt(double o);

// The steps many styles share. Every clip applies to a copy of the context.
namespace object_style_steps {
// Strokes every fill, then every line, round, optionally dashed.
void outline(ui::GraphicsContext &g, const ObjectArt &art, const ui::Color &c, double width,
             std::vector<double> dash = {});
// Fills in ink at 0.88; lines in the detail colour (stone unless named).
void solid(ui::GraphicsContext &g, const ObjectArt &art);
void solid(ui::GraphicsContext &g, const ObjectArt &art, const ui::Color &detail);
// Solid, clipped to ink rising from below the object's foot to f of its height.
void risingSolid(ui::GraphicsContext &g, const ObjectArt &art, double f);
// All the fills as one path.
ui::Path silhouette(const ObjectArt &art);
void goldDot(ui::GraphicsContext &g, double x, double y, double diameter);

// Fills every shape in one colour and strokes every line in another
// (width 1, round cap, mitred).
void paint(ui::GraphicsContext &g, const ObjectArt &art, const ui::Color &fill, const ui::Color &detail);
ui::StrokeStyle roundStroke(double width, std::vector<double> dash = {});  // round cap and join
ui::StrokeStyle roundCapMitred(double width);
ui::Path line(QPointF a, QPointF b);
ui::Path circle(QPointF centre, double radius);
// Counter-clockwise flag false: from the top toward the right when from is -90.
ui::Path arc(double radius, double fromDegrees, double toDegrees);
}  // namespace object_style_steps

namespace object_styles {
void risingInkStyle(ui::GraphicsContext &g, const ObjectArt &art, double f, double t);
void stampStyle(ui::GraphicsContext &g, const ObjectArt &art, double f, double t);
void coinStyle(ui::GraphicsContext &g, const ObjectArt &art, double f, double t);
void frameStyle(ui::GraphicsContext &g, const ObjectArt &art, double f, double t);
void washStyle(ui::GraphicsContext &g, const ObjectArt &art, double f, double t);
void etchingStyle(ui::GraphicsContext &g, const ObjectArt &art, double f, double t);
void stippleStyle(ui::GraphicsContext &g, const ObjectArt &art, double f, double t);
void sealStyle(ui::GraphicsContext &g, const ObjectArt &art, double f, double t);
void gaugeStyle(ui::GraphicsContext &g, const ObjectArt &art, double f, double t);
void cardStyle(ui::GraphicsContext &g, const ObjectArt &art, double f, double t);
void wakingStyle(ui::GraphicsContext &g, const ObjectArt &art, double f, double t);
void growthStyle(ui::GraphicsContext &g, const ObjectArt &art, double f, double t);
void quartersStyle(ui::GraphicsContext &g, const ObjectArt &art, double f, double t);
void blueprintStyle(ui::GraphicsContext &g, const ObjectArt &art, double f, double t);
void sketchStyle(ui::GraphicsContext &g, const ObjectArt &art, double f, double t);
void halvesStyle(ui::GraphicsContext &g, const ObjectArt &art, double f, double t);
void haloStyle(ui::GraphicsContext &g, const ObjectArt &art, double f, double t);
void stepsStyle(ui::GraphicsContext &g, const ObjectArt &art, double f, double t);
void reversalStyle(ui::GraphicsContext &g, const ObjectArt &art, double f, double t);
void checkmarkStyle(ui::GraphicsContext &g, const ObjectArt &art, double f, double t);
}  // namespace object_styles

}  // namespace vantry
