// ui::testing hosts a view headless at a size, lays it out, finds nodes by
// accessibility identifier or text, reads frames, labels and values, taps,
// types, drags, advances a fake clock (no sleeps), writes PNGs for looking at
// and compares renderings with reference pictures.
//
//   ui::testing::Harness h(MyScreen{}, {390, 844});
//   h.tap(h.find("save-button"));
//   EXPECT_EQ(h.find("status").label(), "Saved");
#pragma once

#include "platform/ui/Accessibility.h"
#include "platform/ui/Host.h"
#include "platform/ui/View.h"

#include <QImage>
#include <QRectF>
#include <QString>

#include <functional>
#include <vector>

namespace ui::testing {

class Harness;

// Pictures for looking at go to one folder: $VANTRY_TEST_ARTIFACTS (the test
// main points it into the build tree), else ./test-artifacts. Each test gets a
// subfolder named after it, so parallel test processes never share a file.
QString artifactsDir();
// "Suite.Name" of the running test; the test main sets it as each test starts.
void setCurrentTestName(const QString &name);
// <artifactsDir>/<current test>, created on first use.
QString testArtifactsDir();
// Writes a picture there as <name>.png; returns its path, or empty on failure.
QString writeArtifact(const QImage &image, const QString &name);

// How closely a rendering must match its reference. A pixel differs when a
// channel is off by more than `tolerance` (of 255), clearly when by more than
// `clearTolerance`. The picture matches when at most `maxDifferingShare` of its
// pixels differ, at most `maxClearShare` differ clearly and no more than
// `maxClearCluster` clearly differing pixels touch one another (diagonals
// too): slight drift may spread and antialiasing noise may scatter, but a small
// element drawn in another colour or place, or missing, still fails.
struct ReferenceOptions {
  double scale = 1.0;
  int tolerance = 8;
  double maxDifferingShare = 0.005;
  int clearTolerance = 48;
  double maxClearShare = 0.0002;
  int maxClearCluster = 9;  // in pixels of the rendering
  // Areas (in points) left out, for what changes from build to build.
  std::vector<QRectF> ignoredAreas = {};
};

struct ReferenceResult {
  bool matches = false;
  QString message;  // why not, with the paths of the actual and difference pictures; or what was recorded
};

// Compares `actual` with <referenceDir>/<name>.png. On a mismatch, a missing
// reference or a size difference, the actual picture and (same size only) a
// difference picture go to the test's artifacts folder: clear differences red,
// slight ones orange, ignored areas blue, on a dimmed copy. With
// VANTRY_UPDATE_REFERENCES=1 it records the reference instead (unless the old
// one still matches) and matches.
ReferenceResult compareWithReference(const QImage &actual, const QString &referenceDir, const QString &name,
                                     const ReferenceOptions &options = {});

// A node found in a host's tree, found again by identity after every pass.
class Element {
 public:
  Element() = default;
  Element(const Harness *h, Identity id);
  Element(Host *host, Identity id) : host_(host), id_(id) {}
  bool exists() const { return node() != nullptr; }
  explicit operator bool() const { return exists(); }
  Node *node() const;
  Identity identity() const { return id_; }

  QRectF frame() const;  // in window coordinates, as on screen
  QPointF center() const { return frame().center(); }
  QString identifier() const;
  // The accessibility label: set explicitly, or the text the element shows.
  QString label() const;
  QString value() const;
  QString hint() const;
  std::uint32_t traits() const;
  bool hasTrait(AccessibilityTrait t) const { return traits() & std::uint32_t(t); }
  bool isEnabled() const;
  bool isHidden() const;  // hidden from accessibility
  // The text of the first Text in this element's subtree.
  QString text() const;
  // Named accessibility actions, and running one.
  QStringList actionNames() const;
  bool performAction(const QString &name) const;
  // Whether this element lies in `ancestor`'s subtree (itself included).
  bool isInside(const Element &ancestor) const;

 private:
  Host *host_ = nullptr;
  Identity id_ = 0;
};

// Finding in any host's tree: the main tree and every presentation above it.
// The harness and the live driver find through these.
std::vector<Element> findAll(Host &host, const std::function<bool(const Element &)> &match);
// The topmost element with that identifier: presentations above the main tree win.
Element find(Host &host, const QString &identifier);
Element findText(Host &host, const QString &text);
// The element with that accessibility label, else the one showing that text.
Element findLabel(Host &host, const QString &label);

class Harness {
 public:
  explicit Harness(View root, QSizeF size = {860, 900});
  ~Harness();
  Harness(const Harness &) = delete;
  Harness &operator=(const Harness &) = delete;

  Host &host() { return *host_; }
  void setRoot(View root);
  void resize(QSizeF size);
  // Runs pending passes.
  void update();
  // Moves the fake clock in frame steps, running timers, passes and animations.
  void advance(double seconds, double frameStep = 1.0 / 60.0);

  // Finding. Searches the main tree and every presentation above it.
  Element find(const QString &identifier) const;
  Element findText(const QString &text) const;
  Element findLabel(const QString &label) const;
  std::vector<Element> findAll(const std::function<bool(const Element &)> &match) const;
  std::vector<Element> findAllIdentified(const QString &identifier) const;
  Element root() const;

  // Input. Positions are window coordinates; elements are hit at their centre.
  void tap(const Element &e, int count = 1);
  void tap(QPointF pos, int count = 1);
  void rightClick(const Element &e);
  void longPress(const Element &e, double seconds = 0.6);
  void press(QPointF pos);
  void move(QPointF pos);
  void release(QPointF pos);
  // A drag in `steps` moves over `seconds` of fake time.
  void drag(QPointF from, QPointF to, int steps = 8, double seconds = 0.25);
  void hover(QPointF pos);
  void unhover();
  // phaseEnded: the last event of a touchpad gesture (a mouse wheel has none).
  void scroll(QPointF at, QPointF deltaPoints, bool phaseEnded = false);
  void type(const QString &text);
  void key(int qtKey, int modifiers = 0, const QString &text = QString());
  void commitInputMethod(const QString &commit, const QString &preedit = QString());

  // Rendering at a device pixel ratio; PNG files for looking at.
  QImage render(double scale = 2.0);
  bool writePng(const QString &path, double scale = 2.0);
  // <testArtifactsDir()>/<name>.png; returns the path, empty on failure.
  QString writeArtifact(const QString &name, double scale = 2.0);
  // Renders at options.scale and compares with the reference (see above),
  // leaving out what updates frequently (spinners, indeterminate bars).
  ReferenceResult compareWithReference(const QString &referenceDir, const QString &name,
                                       const ReferenceOptions &options = {});

  // An indented outline of the tree with frames, for failure messages.
  QString dump() const;

 private:
  std::unique_ptr<Host> host_;
  bool wasFake_ = false;
};

}  // namespace ui::testing
