/*
 * Drives a Host from a test: it feeds in input, moves a fake clock, reads the node tree back and
 * compares drawings with stored PNG pictures. Input calls hand their events straight to the host
 * and then update it, so the next query sees the tree after the change. An Element keeps a host
 * and an identity, not a node pointer, and looks the node up again for each query. A picture
 * comparison goes from rendering through pixel counts to the largest connected difference, and
 * then passes, records a reference or writes artifacts. Artifact folders depend on the current
 * test name, which is shared by the whole process and has to be set before pictures are written.
 */
#include "platform/ui/Testing.h"

#include "platform/core/Date.h"
#include "platform/ui/Clock.h"
#include "platform/ui/HostPrivate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace ui::testing {

namespace testing_detail {

// Goes depth first, a parent before its children. Inactive children are skipped with their whole
// subtree, but the starting node itself is taken unchecked. The pointers hold only as long as the
// tree isn't rebuilt.
void collectNodes(Node &n, std::vector<Node *> &out) {
  out.push_back(&n);
  for (auto &c : n.children) {
    if (!c->inactive) collectNodes(*c, out);
  }
}

// The main tree comes first and the layers after it. find() relies on this order when it picks the
// last match.
std::vector<Node *> allNodes(Host &host) {
  std::vector<Node *> out;
  if (Node *r = host.rootNode()) collectNodes(*r, out);
  for (Node *l : host.layerRoots()) {
    if (l) collectNodes(*l, out);
  }
  return out;
}

Node *findById(Host &host, Identity id) { return host.impl().find(id); }

// A null string means the primitive has no text, so the search goes on. An empty but non-null
// string counts as text and ends it.
QString firstText(const Node &n) {
  if (n.prim) {
    const QString t = n.prim->text();
    if (!t.isNull()) return t;
  }
  for (auto &c : n.children) {
    if (c->inactive) continue;
    const QString t = firstText(*c);
    if (!t.isNull()) return t;
  }
  return QString();
}

// The texts of a subtree joined, as a combined element reads them.
void joinedTexts(const Node &n, QStringList &out) {
  if (n.attach && n.attach->accessibility && n.attach->accessibility->hidden.value_or(false)) return;
  // An explicit label stands for the whole subtree, so neither the node's own text nor its
  // children's are added after it.
  if (n.attach && n.attach->accessibility && n.attach->accessibility->label) {
    out << *n.attach->accessibility->label;
    return;
  }
  if (n.prim) {
    const QString t = n.prim->text();
    if (!t.isNull()) out << t;
  }
  for (auto &c : n.children) {
    if (!c->inactive) joinedTexts(*c, out);
  }
}

// The result still belongs to the node; null means that no accessibility data was set on it.
const Accessibility *accessibilityOf(const Node &n) {
  return n.attach && n.attach->accessibility ? n.attach->accessibility.get() : nullptr;
}


}  // namespace testing_detail

// --- Element

Element::Element(const Harness *h, Identity id) : host_(h ? &const_cast<Harness *>(h)->host() : nullptr), id_(id) {}

// Looks the node up by identity at each call, so an Element kept across updates finds the current
// node, or gets null once that node has gone. The accessors below turn null into an empty or false
// answer instead of failing.
Node *Element::node() const {
  if (!host_) return nullptr;
  return testing_detail::findById(*host_, id_);
}

// The walk starts at the element itself, so an element is inside itself. The hosts must match too,
// because an identity is only looked up within its own host.
bool Element::isInside(const Element &ancestor) const {
  for (const Node *n = node(); n; n = n->parent) {
    if (n->id == ancestor.identity() && ancestor.host_ == host_) return true;
  }
  return false;
}

// An element that has gone gives an empty rectangle, in the same global coordinates that the
// pointer helpers use.
QRectF Element::frame() const {
  Node *n = node();
  return n ? n->globalFrame() : QRectF();
}

QString Element::identifier() const {
  Node *n = node();
  return n ? accessibleElement(*n).identifier : QString();
}

QString Element::label() const {
  Node *n = node();
  return n ? accessibleElement(*n).label : QString();
}

QString Element::value() const {
  Node *n = node();
  return n ? accessibleElement(*n).value : QString();
}

QString Element::hint() const {
  Node *n = node();
  return n ? accessibleElement(*n).hint : QString();
}

std::uint32_t Element::traits() const {
  Node *n = node();
  return n ? accessibleElement(*n).traits : 0;
}

// Enabled is read from the node's environment, so it is the value in force at that node. A missing
// element counts as disabled.
bool Element::isEnabled() const {
  Node *n = node();
  return n && n->env.get<IsEnabledKey>();
}

// A missing element counts as hidden, so a test that expects something to be hidden also passes
// when it is no longer in the tree.
bool Element::isHidden() const {
  Node *n = node();
  return !n || isAccessibilityHidden(*n);
}

// Gives the first text of the subtree in depth-first order, not all of them joined.
QString Element::text() const {
  Node *n = node();
  return n ? testing_detail::firstText(*n) : QString();
}

// Lists the named actions only. An adjustable element also answers Increase and Decrease in
// performAction(), and those two aren't added here.
QStringList Element::actionNames() const {
  QStringList out;
  if (Node *n = node()) {
    for (auto &[name, fn] : accessibleElement(*n).actions) out << name;
  }
  return out;
}

// Returns false when the element has gone or nothing answers to the name. Named actions are tried
// first, so one called "Increase" wins over the adjust handler, and among equal names the first
// one runs.
bool Element::performAction(const QString &name) const {
  Node *n = node();
  if (!n) return false;
  const auto element = accessibleElement(*n);
  for (auto &[nm, fn] : element.actions) {
    if (nm == name) {
      // The action may change the state that the tree is built from, so a copy is called and the
      // node isn't touched again after the update.
      auto action = fn;
      action();
      host_->update();
      return true;
    }
  }
  // An adjustable element answers a screen reader's Increase and Decrease.
  if (element.adjust && (name == QLatin1String("Increase") || name == QLatin1String("Decrease"))) {
    // Increase passes 1 and Decrease passes -1.
    auto adjust = element.adjust;
    (*adjust)(name == QLatin1String("Increase") ? 1 : -1);
    host_->update();
    return true;
  }
  return false;
}

// --- Harness

Harness::Harness(View root, QSizeF size) : host_(std::make_unique<Host>(std::move(root))) {
  // The earlier clock mode is remembered before switching, and the switch comes before the first
  // update, so whatever that update schedules already runs on fake time.
  wasFake_ = clock::isFake();
  clock::useFake(true);
  host_->setSize(size);
  host_->update();
}

Harness::~Harness() {
  // The host cancels its views' tasks; they end now, while what they use still exists.
  host_.reset();
  QCoreApplication::processEvents();
  // Comes after the events are processed, so tasks that end there still see the fake clock. If the
  // clock was already fake, as with a harness created inside another one's lifetime, it stays
  // fake.
  if (!wasFake_) clock::useFake(false);
}

void Harness::setRoot(View root) {
  host_->setRoot(std::move(root));
  host_->update();
}

void Harness::resize(QSizeF size) {
  host_->setSize(size);
  host_->update();
}

void Harness::update() { host_->update(); }

// Moves time on in frames instead of one jump, so timers and animations pass through their
// intermediate states. With 0.05 seconds and a frameStep of 0.02 the steps are 0.02, 0.02 and
// 0.01. frameStep must be above zero, or the loop would never use up the time. With zero seconds
// the host is updated but gets no tick.
void Harness::advance(double seconds, double frameStep) {
  double left = seconds;
  // Changes the test made just before the call reach the tree before the clock moves.
  host_->update();
  // Repeated subtraction can leave a tiny rounding remainder; the threshold keeps it from becoming
  // an extra frame.
  while (left > 1e-9) {
    const double step = std::min(frameStep, left);
    clock::advance(step);
    // The date clock moves only when it has been fixed, and by the same step, so both clocks stay
    // together.
    if (platform::Clock::isFixed()) platform::Clock::advance(step);
    left -= step;
    // Let queued main-thread work (coroutine resumptions, timers) run.
    QCoreApplication::processEvents();
    // The events just processed may have changed state, so the tree is brought up to date before
    // the frame's tick.
    host_->update();
    host_->tick();
  }
}

// Gives the first child of the host's root node, or an empty Element when there is none.
Element Harness::root() const {
  Node *r = const_cast<Harness *>(this)->host_->rootNode();
  if (!r || r->children.empty()) return {};
  return Element(this, r->children.front()->id);
}

// Works on a list of nodes gathered beforehand, so match must only read: updating the host from
// inside it could leave the remaining pointers dangling.
std::vector<Element> findAll(Host &host, const std::function<bool(const Element &)> &match) {
  std::vector<Element> out;
  for (Node *n : testing_detail::allNodes(host)) {
    Element e(&host, n->id);
    if (match(e)) out.push_back(e);
  }
  return out;
}

Element find(Host &host, const QString &identifier) {
  auto all = findAll(host, [&](const Element &e) { return e.identifier() == identifier; });
  // With duplicates the last match wins. Layers are listed after the main tree, so an element in a
  // layer is preferred to one below it with the same identifier.
  return all.empty() ? Element() : all.back();
}

// The whole text must be equal, and the first match is returned, unlike find().
Element findText(Host &host, const QString &text) {
  for (Node *n : testing_detail::allNodes(host)) {
    if (n->prim && n->prim->text() == text) return Element(&host, n->id);
  }
  return {};
}

// Explicitly set labels are searched through the entire host first. Only when none matches does a
// node's drawn text count, so a label beats an equal text that comes earlier in the tree.
Element findLabel(Host &host, const QString &label) {
  for (Node *n : testing_detail::allNodes(host)) {
    auto *a = testing_detail::accessibilityOf(*n);
    if (a && a->label && *a->label == label) return Element(&host, n->id);
  }
  return findText(host, label);
}

std::vector<Element> Harness::findAll(const std::function<bool(const Element &)> &match) const {
  return testing::findAll(*host_, match);
}

std::vector<Element> Harness::findAllIdentified(const QString &identifier) const {
  return testing::findAll(*host_, [&](const Element &e) { return e.identifier() == identifier; });
}

Element Harness::find(const QString &identifier) const { return testing::find(*host_, identifier); }

Element Harness::findText(const QString &text) const { return testing::findText(*host_, text); }

Element Harness::findLabel(const QString &label) const { return testing::findLabel(*host_, label); }

void Harness::tap(const Element &e, int count) { tap(e.center(), count); }

void Harness::tap(QPointF pos, int count) {
  // The running number is passed as the click count, so a double tap sends presses numbered 1 and
  // 2. The host is updated once, after the last release.
  for (int i = 1; i <= count; ++i) {
    host_->pointerPress(pos, int(Qt::LeftButton), 0, i);
    host_->pointerRelease(pos, int(Qt::LeftButton), 0);
  }
  host_->update();
}

void Harness::rightClick(const Element &e) {
  host_->pointerPress(e.center(), int(Qt::RightButton), 0, 1);
  host_->pointerRelease(e.center(), int(Qt::RightButton), 0);
  host_->update();
}

// The button stays down while fake time passes, which lets a hold be recognised. The centre is
// looked up again for the release, so it follows an element that moved meanwhile.
void Harness::longPress(const Element &e, double seconds) {
  host_->pointerPress(e.center(), int(Qt::LeftButton), 0, 1);
  advance(seconds);
  host_->pointerRelease(e.center(), int(Qt::LeftButton), 0);
  host_->update();
}

// Together with move() and release() this lets a test check the state in the middle of a gesture.
// No time passes between the calls unless the test calls advance().
void Harness::press(QPointF pos) {
  host_->pointerPress(pos, int(Qt::LeftButton), 0, 1);
  host_->update();
}

void Harness::move(QPointF pos) {
  host_->pointerMove(pos, int(Qt::LeftButton), 0);
  host_->update();
}

void Harness::release(QPointF pos) {
  host_->pointerRelease(pos, int(Qt::LeftButton), 0);
  host_->update();
}

// Spreads the path and the time evenly over the steps, letting time pass before each move. From
// (0,0) to (100,0) in 4 steps over 0.4 seconds, the pointer is at (25,0) after 0.1 seconds and at
// (50,0) after 0.2.
void Harness::drag(QPointF from, QPointF to, int steps, double seconds) {
  host_->pointerPress(from, int(Qt::LeftButton), 0, 1);
  host_->update();
  // Zero or negative steps become one, which also keeps the divisions by n valid.
  const int n = std::max(1, steps);
  for (int i = 1; i <= n; ++i) {
    advance(seconds / n);
    const QPointF p = from + (to - from) * (double(i) / n);
    host_->pointerMove(p, int(Qt::LeftButton), 0);
    host_->update();
  }
  host_->pointerRelease(to, int(Qt::LeftButton), 0);
  host_->update();
}

void Harness::hover(QPointF pos) {
  // No button is passed, which is what sets a hover apart from the drag movement in move().
  host_->pointerMove(pos, 0, 0);
  host_->update();
}

void Harness::unhover() {
  host_->pointerLeave();
  host_->update();
}

void Harness::scroll(QPointF at, QPointF deltaPoints, bool phaseEnded) {
  host_->wheel(at, deltaPoints, 0, phaseEnded);
  host_->update();
}

// Sends one key press per QChar, with key code 0 and no release, so a handler can go only by the
// text. Use key() where the key code or modifiers matter.
void Harness::type(const QString &text) {
  for (const QChar ch : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
    host_->keyPress(press);
  }
  host_->update();
}

void Harness::key(int qtKey, int modifiers, const QString &text) {
  QKeyEvent press(QEvent::KeyPress, qtKey, Qt::KeyboardModifiers(modifiers), text);
  host_->keyPress(press);
  QKeyEvent release(QEvent::KeyRelease, qtKey, Qt::KeyboardModifiers(modifiers), text);
  host_->keyRelease(release);
  host_->update();
}

// One event carries both parts: the text to commit and the composition that remains afterwards. An
// empty commit with a preedit stands for typing still in progress.
void Harness::commitInputMethod(const QString &commit, const QString &preedit) {
  QInputMethodEvent ev(preedit, {});
  ev.setCommitString(commit);
  host_->inputMethod(ev);
  host_->update();
}

// The image is sized in device pixels while the painter works in points: a 200x100 host at scale 2
// gives 400x200 pixels. The pixel ratio has to be set before the painter is opened, and it also
// tells the comparison how to scale ignored areas.
QImage Harness::render(double scale) {
  host_->update();
  const QSizeF s = host_->size();
  QImage img((s * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
  img.setDevicePixelRatio(scale);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  host_->render(p);
  p.end();
  return img;
}

QString Harness::writeArtifact(const QString &name, double scale) { return testing::writeArtifact(render(scale), name); }

ReferenceResult Harness::compareWithReference(const QString &referenceDir, const QString &name,
                                              const ReferenceOptions &options) {
  // Spinners and indeterminate bars are drawn from the running time: where a
  // frame step lands turns them by some degrees from run to run, which the
  // comparison would see as a blob.
  ReferenceOptions o = options;
  // Two points are added on each side so that antialiased edges fall inside the ignored area too.
  // The caller's own ignored areas are kept, since these are appended to a copy of the options.
  for (const Element &e : findAll([](const Element &e) { return e.hasTrait(AccessibilityTrait::updatesFrequently); }))
    o.ignoredAreas.push_back(e.frame().adjusted(-2, -2, 2, 2));
  return testing::compareWithReference(render(o.scale), referenceDir, name, o);
}

// --- Artifacts and references

namespace {
// Returned by reference, so that setCurrentTestName() can assign to it.
QString &currentTestName() {
  static QString name;
  return name;
}

// A test's name as one safe path component (parameterised names carry '/').
QString folderName(QString name) {
  if (name.isEmpty()) name = QCoreApplication::applicationName();
  if (name.isEmpty()) name = QStringLiteral("unnamed");
  for (QChar &c : name) {
    if (!(c.isLetterOrNumber() || c == u'.' || c == u'-' || c == u'_')) c = u'_';
  }
  return name;
}

// Opaque files: the renderings are drawn on white, so alpha carries nothing. A
// reference lives in the repository and is written rarely: smallest (zlib level 9).
// An artifact is written by every run of its test: zlib level 1, four times faster
// for a fifth more bytes (level 9 was most of the drawing tests' time).
enum class PngSize { smallest, fast };
// Creates the parent folders first, since saving an image doesn't. By the mapping below, quality 0
// gives level 9 and quality 85 gives 15 * 9 / 91, which is 1 in whole numbers.
bool savePng(const QImage &image, const QString &path, PngSize size) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  // Qt maps quality q to zlib level (100 - q) * 9 / 91.
  return image.convertToFormat(QImage::Format_RGB32).save(path, "PNG", size == PngSize::smallest ? 0 : 85);
}

struct PixelDiff {
  qint64 differing = 0;  // off by more than the tolerance
  qint64 clear = 0;      // off by more than the clear tolerance
  int largest = 0;
  qint64 largestCluster = 0;  // the most clearly differing pixels that touch (diagonals too)
  QRect largestClusterBounds;
  QImage marked;  // clear differences red, slight ones orange, ignored areas blue, on a dimmed copy
};

// The largest group of marked pixels connected through their eight neighbours.
// Antialiasing drift scatters single pixels along edges; a control drawn where
// the reference has none, or missing from it, is one solid group.
void findLargestCluster(std::vector<quint8> &mask, int width, int height, PixelDiff &d) {
  std::vector<int> pending;
  for (int start = 0; start < int(mask.size()); ++start) {
    if (!mask[start]) continue;
    mask[start] = 0;
    pending.assign(1, start);
    qint64 size = 0;
    QRect bounds;
    while (!pending.empty()) {
      const int at = pending.back();
      pending.pop_back();
      ++size;
      // The index runs row by row: with a width of 10, index 23 is x 3, y 2.
      const int x = at % width, y = at / width;
      bounds |= QRect(x, y, 1, 1);
      for (int ny = std::max(0, y - 1); ny <= std::min(height - 1, y + 1); ++ny) {
        for (int nx = std::max(0, x - 1); nx <= std::min(width - 1, x + 1); ++nx) {
          const int next = ny * width + nx;
          if (!mask[next]) continue;
          // Cleared when pushed, not when popped; otherwise a pixel with several marked neighbours
          // would be pushed and counted more than once.
          mask[next] = 0;
          pending.push_back(next);
        }
      }
    }
    // Of groups of equal size the first one found is kept.
    if (size > d.largestCluster) {
      d.largestCluster = size;
      d.largestClusterBounds = bounds;
    }
  }
}

// Both images must have the same size and be in Format_RGB32, because the rows are read as QRgb
// values using the width of the actual image.
PixelDiff diffPixels(const QImage &actual, const QImage &reference, const ReferenceOptions &o,
                     const std::vector<QRect> &ignored) {
  PixelDiff d;
  d.marked = QImage(actual.size(), QImage::Format_RGB32);
  std::vector<quint8> clearMask(std::size_t(actual.width()) * actual.height(), 0);
  for (int y = 0; y < actual.height(); ++y) {
    const auto *a = reinterpret_cast<const QRgb *>(actual.constScanLine(y));
    const auto *r = reinterpret_cast<const QRgb *>(reference.constScanLine(y));
    auto *m = reinterpret_cast<QRgb *>(d.marked.scanLine(y));
    for (int x = 0; x < actual.width(); ++x) {
      // Squeezes the grey value into 160 to 255, black giving 160 and white 255, so the copy stays
      // pale and the coloured marks stand out.
      const int dim = 160 + qGray(a[x]) * 95 / 255;
      if (std::any_of(ignored.begin(), ignored.end(), [&](const QRect &area) { return area.contains(x, y); })) {
        m[x] = qRgb(dim * 2 / 3, dim * 2 / 3, dim);
        // Ignored pixels enter neither the counts nor the largest difference nor the mask, though
        // the caller still divides by the full picture size.
        continue;
      }
      // The channel that is furthest off decides: (10,20,30) against (10,25,18) gives 12.
      // Averaging would hide a change in a single colour.
      const int delta = std::max({std::abs(qRed(a[x]) - qRed(r[x])), std::abs(qGreen(a[x]) - qGreen(r[x])),
                                  std::abs(qBlue(a[x]) - qBlue(r[x]))});
      d.largest = std::max(d.largest, delta);
      // A clear difference also counts as differing, so differing is never below clear. With a
      // tolerance of 8 and a clear tolerance of 40, a delta of 40 is still only slight and 41 is
      // clear.
      if (delta > o.clearTolerance) {
        ++d.clear;
        clearMask[std::size_t(y) * actual.width() + x] = 1;
        ++d.differing;
        m[x] = qRgb(255, 0, 0);
      } else if (delta > o.tolerance) {
        ++d.differing;
        m[x] = qRgb(255, 150, 0);
      } else {
        m[x] = qRgb(dim, dim, dim);
      }
    }
  }
  if (d.clear > 0) findLargestCluster(clearMask, actual.width(), actual.height(), d);
  return d;
}

// Takes a share from 0 to 1 and keeps three significant digits: 0.001234 becomes "0.123%".
QString percent(double share) { return QString::number(share * 100, 'g', 3) + u'%'; }
}  // namespace

// A relative path from the environment variable is resolved against the current directory, as is
// the default folder.
QString artifactsDir() {
  QString dir = qEnvironmentVariable("VANTRY_TEST_ARTIFACTS");
  if (dir.isEmpty()) dir = QDir::current().filePath(QStringLiteral("test-artifacts"));
  return QDir(dir).absolutePath();
}

void setCurrentTestName(const QString &name) { currentTestName() = name; }

// Creates the folder as a side effect, so call it only when something is about to be written.
QString testArtifactsDir() {
  const QString dir = artifactsDir() + u'/' + folderName(currentTestName());
  QDir().mkpath(dir);
  return dir;
}

bool Harness::writePng(const QString &path, double scale) { return savePng(render(scale), path, PngSize::fast); }

// Returns the path written, or an empty string when saving failed.
QString writeArtifact(const QImage &image, const QString &name) {
  const QString path = testArtifactsDir() + u'/' + name + QStringLiteral(".png");
  return savePng(image, path, PngSize::fast) ? path : QString();
}

ReferenceResult compareWithReference(const QImage &rendered, const QString &referenceDir, const QString &name,
                                     const ReferenceOptions &options) {
  const QString referencePath = QDir(referenceDir).filePath(name + QStringLiteral(".png"));
  const QImage actual = rendered.convertToFormat(QImage::Format_RGB32);
  const QImage reference = QImage(referencePath).convertToFormat(QImage::Format_RGB32);
  // At least 1, so that an empty rendering doesn't lead to a division by zero below.
  const double pixels = std::max<qint64>(1, qint64(actual.width()) * actual.height());
  // A missing or unreadable file gives a null image, which counts as a different size. The pixel
  // comparison is then skipped and the rendering can't match.
  const bool sameSize = !reference.isNull() && reference.size() == actual.size();

  std::vector<QRect> ignored;
  for (const QRectF &area : options.ignoredAreas) {
    const double s = rendered.devicePixelRatio();
    // Areas come in points and are scaled to pixels, then widened to whole ones: an area from x
    // 10.2 to 15.4 at scale 2 covers pixels 20 up to 31.
    ignored.push_back(QRectF(area.topLeft() * s, area.size() * s).toAlignedRect());
  }
  PixelDiff diff;
  if (sameSize) diff = diffPixels(actual, reference, options, ignored);
  const double share = double(diff.differing) / pixels;
  const double clearShare = double(diff.clear) / pixels;
  // All three limits must hold. The cluster limit catches what the shares let through: a missing
  // 24x24 icon is 576 pixels, only 0.12% of an 800x600 picture, yet it is one solid group.
  const bool matches = sameSize && share <= options.maxDifferingShare && clearShare <= options.maxClearShare &&
                       diff.largestCluster <= options.maxClearCluster;

  if (qEnvironmentVariableIntValue("VANTRY_UPDATE_REFERENCES") == 1) {
    // A reference that still matches isn't rewritten, so recording again leaves files alone whose
    // drawing differs only within the limits.
    if (matches) return {true, QStringLiteral("reference %1 still matches; kept").arg(referencePath)};
    if (!savePng(actual, referencePath, PngSize::smallest)) return {false, QStringLiteral("could not record %1").arg(referencePath)};
    return {true, QStringLiteral("recorded %1").arg(referencePath)};
  }
  if (matches) {
    // A passing run leaves no pictures of an earlier failure behind.
    const QString stale = artifactsDir() + u'/' + folderName(currentTestName()) + u'/' + name;
    QFile::remove(stale + QStringLiteral("-actual.png"));
    QFile::remove(stale + QStringLiteral("-difference.png"));
    return {true, QString()};
  }

  QString why;
  // Checked before the size, because a missing reference also makes sameSize false and would
  // otherwise be reported as a size mismatch.
  if (reference.isNull()) {
    why = QStringLiteral("no reference picture %1 (run with VANTRY_UPDATE_REFERENCES=1 to record it)").arg(referencePath);
  } else if (!sameSize) {
    why = QStringLiteral("the rendering is %1x%2 pixels, its reference %3 is %4x%5")
              .arg(actual.width())
              .arg(actual.height())
              .arg(referencePath)
              .arg(reference.width())
              .arg(reference.height());
  } else {
    // Each arg() call fills the lowest marker number left, so the arguments follow the numbers and
    // not their places in the sentence: %11, the largest difference, stands last in the text but
    // is the eleventh argument.
    why = QStringLiteral("it differs from %1: %2 of %3 pixels (%4) by more than %5/255 (at most %6 may), "
                         "%7 (%8) by more than %9/255 (at most %10 may), %12 of them touching at %13,%14 %15x%16 "
                         "(at most %17 may); largest difference %11/255")
              .arg(referencePath)
              .arg(diff.differing)
              .arg(qint64(pixels))
              .arg(percent(share))
              .arg(options.tolerance)
              .arg(percent(options.maxDifferingShare))
              .arg(diff.clear)
              .arg(percent(clearShare))
              .arg(options.clearTolerance)
              .arg(percent(options.maxClearShare))
              .arg(diff.largest)
              .arg(diff.largestCluster)
              .arg(diff.largestClusterBounds.x())
              .arg(diff.largestClusterBounds.y())
              .arg(diff.largestClusterBounds.width())
              .arg(diff.largestClusterBounds.height())
              .arg(options.maxClearCluster);
  }
  // Both values go into one arg() call, so a percent sign and digit inside the name isn't taken
  // for a marker.
  QString message = QStringLiteral("'%1': %2").arg(name, why);
  const QString actualPath = writeArtifact(actual, name + QStringLiteral("-actual"));
  message += QStringLiteral("\n  actual:     ") + (actualPath.isEmpty() ? QStringLiteral("(could not be written)") : actualPath);
  // Only images of equal size were compared, so otherwise there is no marked picture to write.
  if (sameSize) {
    const QString diffPath = writeArtifact(diff.marked, name + QStringLiteral("-difference"));
    message += QStringLiteral("\n  difference: ") + (diffPath.isEmpty() ? QStringLiteral("(could not be written)") : diffPath);
  }
  return {false, message};
}

namespace testing_detail {
// Writes one line per node, indented by two spaces per level, such as: Name (10,5 40x20)
// #identifier "text". The rectangle is the node's own frame, not the global one that
// Element::frame() returns.
void dumpNode(const Node &n, int depth, QString &out) {
  const QRectF f = n.frame;
  out += QString(depth * 2, QLatin1Char(' ')) + (n.prim ? n.prim->debugName() : QStringLiteral("?"));
  out += QStringLiteral(" (%1,%2 %3x%4)").arg(f.x()).arg(f.y()).arg(f.width()).arg(f.height());
  if (auto *a = accessibilityOf(n); a && a->identifier) out += QStringLiteral(" #") + *a->identifier;
  if (n.prim && !n.prim->text().isNull()) out += QStringLiteral(" \"") + n.prim->text() + QLatin1Char('"');
  out += QLatin1Char('\n');
  for (auto &c : n.children) {
    if (!c->inactive) dumpNode(*c, depth + 1, out);
  }
}
}  // namespace testing_detail

// Each layer starts again at depth 0 after the main tree, so an unindented line marks the start of
// a new tree.
QString Harness::dump() const {
  QString out;
  if (Node *r = const_cast<Harness *>(this)->host_->rootNode()) testing_detail::dumpNode(*r, 0, out);
  for (Node *l : const_cast<Harness *>(this)->host_->layerRoots()) {
    if (l) testing_detail::dumpNode(*l, 0, out);
  }
  return out;
}

}  // namespace ui::testing
