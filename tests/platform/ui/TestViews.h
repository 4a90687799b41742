// Small views the framework tests build screens from.
#pragma once

#include "platform/ui/Node.h"
#include "platform/ui/Testing.h"
#include "platform/ui/View.h"

#include <gtest/gtest.h>

#include <QSizeF>

#include <QStringList>

#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList &l, std::ostream *os) {
  *os << '[' << l.join(QStringLiteral(", ")).toStdString() << ']';
}
QT_END_NAMESPACE

namespace uitest {

// A leaf with a fixed ideal size that is flexible between min and max.
class Box final : public ui::Primitive, public ui::Component<Box> {
 public:
  Box(double w, double h) : ideal_(w, h), min_(w, h), max_(w, h) {}
  Box(QSizeF min, QSizeF ideal, QSizeF max) : ideal_(ideal), min_(min), max_(max) {}
  // Takes whatever it is offered (like a colour), ideal 10x10.
  static Box greedy() { return Box({0, 0}, {10, 10}, {ui::infinity, ui::infinity}); }
  QSizeF sizeThatFits(ui::Node &, const ui::ProposedSize &p) const override {
    auto pick = [](std::optional<double> v, double lo, double ideal, double hi) {
      if (!v) return ideal;
      return std::clamp(*v, lo, hi);
    };
    return {pick(p.width, min_.width(), ideal_.width(), max_.width()),
            pick(p.height, min_.height(), ideal_.height(), max_.height())};
  }
  bool containsPoint(const ui::Node &n, QPointF p) const override { return n.bounds().contains(p); }
  QString debugName() const override { return QStringLiteral("Box"); }

 private:
  QSizeF ideal_, min_, max_;
};

// A view found in checks by `id`.
inline ui::View tagged(ui::View v, const char *id) { return v.accessibilityIdentifier(QString::fromLatin1(id)); }

// A screen in a 300 x 300 window inside a top-leading 300 x 300 frame, and
// the window frames its identified views should take (and ids that must not show).
struct FrameRow {
  const char *name;
  ui::View screen;
  std::vector<std::pair<const char *, QRectF>> expected;
  std::vector<const char *> absent = {};
};

inline void checkRows(const std::vector<FrameRow> &rows) {
  for (const FrameRow &row : rows) {
    SCOPED_TRACE(row.name);
    ui::testing::Harness h(row.screen.frame(300, 300, ui::Alignment::topLeading()), {300, 300});
    for (const auto &[id, rect] : row.expected) {
      SCOPED_TRACE(id);
      auto e = h.find(QString::fromLatin1(id));
      ASSERT_TRUE(e.exists()) << h.dump().toStdString();
      const QRectF f = e.frame();
      EXPECT_NEAR(f.x(), rect.x(), 0.01) << h.dump().toStdString();
      EXPECT_NEAR(f.y(), rect.y(), 0.01);
      EXPECT_NEAR(f.width(), rect.width(), 0.01);
      EXPECT_NEAR(f.height(), rect.height(), 0.01);
    }
    for (const char *id : row.absent) EXPECT_FALSE(h.find(QString::fromLatin1(id)).exists()) << id;
  }
}

}  // namespace uitest
