/*
 * Presents each WindowHost to Qt's accessibility layer as a tree of interfaces. The installed
 * factory makes a WindowInterface for a window, which hands out ElementInterface objects for the
 * elements below it. Both answer from one shared Model per window, which holds the current
 * accessibility tree, an index by identity and the ids of the registered interfaces.
 * Model::refresh replaces that tree after a new pass or scroll, so interfaces keep an identity and
 * look their node up on each call. announce compares a fresh tree with the last recorded one and
 * sends Qt events for the differences.
 */
#include "platform/ui/AccessibleBridge.h"

#include "platform/ui/Accessibility.h"
#include "platform/ui/Gesture.h"
#include "platform/ui/HostPrivate.h"
#include "platform/ui/Input.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextEngine.h"
#include "platform/ui/TextField.h"
#include "platform/ui/WindowHost.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QGuiApplication>
#include <QInputMethodEvent>

#include <algorithm>
#include <memory>
#include <unordered_map>

namespace ui {

namespace bridge_detail {

class Model;

bool has(std::uint32_t traits, AccessibilityTrait t) { return traits & std::uint32_t(t); }

// The node an element stands for when it has a single visible child.
Node *onlyChild(Node *n) {
  Node *only = nullptr;
  int count = 0;
  for (auto &c : n->children) {
    if (c->inactive || c->isMask || c->isEmptyView()) continue;
    only = c.get();
    ++count;
  }
  // Several candidates give null just as none does, so a walk down through onlyChild stops where
  // the view branches instead of picking a child arbitrarily.
  return count == 1 ? only : nullptr;
}

// The text field an element stands for, if any.
std::pair<Node *, const TextField *> textFieldOf(Node *n) {
  // The element's own node is tested first, then its chain of only children. A null node skips the
  // loop, so the result of a failed lookup can be passed straight in.
  for (; n; n = onlyChild(n)) {
    if (auto *tf = n->prim ? dynamic_cast<const TextField *>(n->prim.get()) : nullptr) return {n, tf};
  }
  return {nullptr, nullptr};
}

// The characters an element shows one by one: a text field's, or a static text's.
struct ShownText {
  // At most one of field and text is set, and node is the node whose prim it points to. All three
  // are borrowed from the view tree, so a ShownText is meant for use within one call and not for
  // storing.
  Node *node = nullptr;
  const TextField *field = nullptr;
  const Text *text = nullptr;
  explicit operator bool() const { return field || text; }
};

ShownText shownTextOf(Node *n, std::uint32_t traits) {
  // Fields are looked for before the traits are tested, so an editable text is found whatever
  // traits its element carries.
  if (auto [fn, tf] = textFieldOf(n); tf) return {fn, tf, nullptr};
  // A control reads as its label; only plain texts and headings give their characters.
  const std::uint32_t controls =
      (AccessibilityTrait::button | AccessibilityTrait::link) | std::uint32_t(AccessibilityTrait::toggle);
  if (!has(traits, AccessibilityTrait::staticText) || (traits & controls)) return {};
  for (; n; n = onlyChild(n)) {
    // Requiring a spec here lets styledRuns, shownString and characterBoxes dereference
    // t.text->spec() without testing it again.
    if (auto *t = n->prim ? dynamic_cast<const Text *>(n->prim.get()) : nullptr; t && t->spec()) return {n, nullptr, t};
  }
  return {};
}

// A run of characters drawn alike, in the "name:value;" form Qt's bridges translate.
struct StyledRun {
  // The range is half open: end is the offset just past the last character.
  int start = 0, end = 0;
  QString attributes;
};

// Runs are merged by comparing these strings, so anything that should keep two neighbouring runs
// apart has to appear in the string.
QString textAttributes(const QFont &font, const QColor &color, bool underline) {
  QString out = QStringLiteral("font-family:%1;font-size:%2pt;font-weight:%3;font-style:%4;")
                    .arg(font.families().value(0, font.family()))
                    .arg(font.pointSizeF())
                    .arg(int(font.weight()))
                    .arg(font.italic() ? QStringLiteral("italic") : QStringLiteral("normal"));
  if (underline) out += QStringLiteral("text-underline-type:single;");
  return out + QStringLiteral("color:rgb(%1,%2,%3);").arg(color.red()).arg(color.green()).arg(color.blue());
}

// Lists the runs in text order with offsets into the whole shown text. A field has one style and
// gives a single run; a static text gives one for each stretch of equal attributes.
std::vector<StyledRun> styledRuns(const ShownText &t) {
  std::vector<StyledRun> out;
  const EnvironmentValues &env = t.node->env;
  const QRectF bounds = t.node->bounds();
  if (t.field) {
    const QColor ink = resolveBrush(ShapeStyle::foreground(), env, bounds).color();
    out.push_back({0, int(t.field->displayText().size()), textAttributes(t.field->font(*t.node), ink, false)});
    return out;
  }
  int at = 0;
  for (const auto &run : t.text->spec()->runs) {
    const QColor ink = resolveBrush(run.style.value_or(ShapeStyle::foreground()), env, bounds).color();
    const StyledRun r{at, at + int(run.text.size()), textAttributes(run.font, ink, run.underline)};
    // The offset moves on even when the run is merged or dropped, so later runs keep their true
    // positions. With "Hello " and "world" drawn alike, the first gives 0 to 6 and the second
    // stretches it to 0 to 11. An empty run with a style of its own is left out.
    at = r.end;
    // Neighbours drawn alike read as one run.
    if (!out.empty() && out.back().attributes == r.attributes) out.back().end = r.end;
    else if (r.end > r.start) out.push_back(r);
  }
  return out;
}

// The action a press stands for, as a click runs it: a button's trigger (else the
// first single tap) with the taps that run alongside, on the element and on the
// views around it. A simultaneous tap on the outside never stands in for the
// button inside it.
std::function<void()> pressAction(Node *element) {
  // The walk goes from the element inwards, so the outermost trigger wins, and likewise the
  // outermost plain tap. Simultaneous taps are all collected. A null element falls through both
  // loops and gives an empty function before element->parent is read.
  std::function<void()> main, firstTap;
  std::vector<std::function<void()>> alongside;
  for (Node *n = element; n; n = onlyChild(n)) {
    if (!n->attach) continue;
    // A press from a reader has no pointer position, so tap handlers are given the middle of the
    // node's bounds.
    const QPointF centre = n->bounds().center();
    for (auto &g : n->attach->gestures) {
      if (g->button != 1) continue;
      if (g->kind == GestureSpec::Kind::press && g->onTrigger && !main) {
        main = [g] { g->onTrigger(); };
      } else if (g->kind == GestureSpec::Kind::tap && g->count == 1 && g->onTap) {
        // Captured by value, since the function runs after this loop and its variables are gone.
        std::function<void()> tap = [g, centre] { g->onTap(centre); };
        if (g->priority == GestureSpec::Priority::simultaneous) alongside.push_back(std::move(tap));
        else if (!firstTap) firstTap = std::move(tap);
      }
    }
  }
  // A trigger outranks a tap wherever the two sit in the chain, so the first tap is used just when
  // no trigger was found.
  if (!main) main = std::move(firstTap);
  // A button pressed by some other gesture (dragged all the way, held) has its
  // first named action as its default one: a keyboard or a reader presses it so.
  if (!main && alongside.empty()) {
    for (Node *n = element; n; n = onlyChild(n)) {
      const Accessibility *a = n->attach ? n->attach->accessibility.get() : nullptr;
      if (a && (a->addTraits & std::uint32_t(AccessibilityTrait::button)) && !a->actions.empty())
        return a->actions.front().second;
    }
    // Returning here leaves an element without gestures of its own unpressable, even if a view
    // around it listens for taps. Callers use the empty result to decide whether to offer the
    // press action at all.
    return {};
  }
  // Taps from surrounding views are added after the element's own, and all of them run before the
  // main action. The main action may be empty when the element has simultaneous taps alone.
  for (auto &tap : tapsAlongside(element->parent, *element, nullptr)) alongside.push_back(std::move(tap));
  return [main, alongside] {
    for (const auto &tap : alongside) tap();
    if (main) main();
  };
}

// Where an element sits in the current tree. The node pointer points into Model::tree and is valid
// until the next rebuild; parent 0 means the element lies directly under the window.
struct Entry {
  const AccessibilityTreeNode *node = nullptr;
  Identity parent = 0;
  int index = 0;
};

// What an element looked like at the last announcement.
struct Seen {
  QString label, value, hint;
  std::uint32_t traits = 0;
  Identity parent = 0;
  // Stays at -1 for anything that isn't a text field, which is how announce tells whether a
  // changed value should be reported as a text edit.
  int caret = -1;  // text fields only
};

class ElementInterface;

// Announces only the part of a text that changed, so a reader speaks what was typed or deleted.
void announceTextChange(QAccessibleInterface *iface, const QString &was, const QString &now) {
  // The common prefix is measured first and the suffix may use just what is left of the shorter
  // string, so the two can't overlap. For "cat" to "cart" the head is 2 and the tail 1, leaving
  // nothing removed and "r" inserted at offset 2. Equal strings would send an empty insertion, so
  // callers check for a difference first.
  const qsizetype common = std::min(was.size(), now.size());
  qsizetype head = 0, tail = 0;
  while (head < common && was[head] == now[head]) ++head;
  while (tail < common - head && was[was.size() - 1 - tail] == now[now.size() - 1 - tail]) ++tail;
  const QString removed = was.mid(head, was.size() - head - tail);
  const QString inserted = now.mid(head, now.size() - head - tail);
  if (removed.isEmpty()) {
    QAccessibleTextInsertEvent e(iface, int(head), inserted);
    QAccessible::updateAccessibility(&e);
  } else if (inserted.isEmpty()) {
    QAccessibleTextRemoveEvent e(iface, int(head), removed);
    QAccessible::updateAccessibility(&e);
  } else {
    QAccessibleTextUpdateEvent e(iface, int(head), removed, inserted);
    QAccessible::updateAccessibility(&e);
  }
}

// The state shared by a window's interfaces: the latest tree, the lookups into it, and what was
// last announced. There is one Model for each window, made by modelFor.
class Model {
 public:
  explicit Model(WindowHost *w) : window(w) {}
  ~Model();

  WindowHost *window;
  AccessibilityTreeNode tree;
  // Holds pointers into tree, so the two must be replaced together, as refresh does.
  std::unordered_map<Identity, Entry> entries;
  // Ids and not pointers are kept because Qt's cache owns the interfaces; an id whose interface is
  // gone resolves to null and interfaceFor then makes a new one.
  std::unordered_map<Identity, QAccessible::Id> ids;  // element interfaces handed out
  // Copies of strings and traits, not pointers into tree, so the old state can still be compared
  // after a rebuild.
  std::unordered_map<Identity, Seen> seen;
  Identity focused = 0;
  // Both counters start at the largest value, which no early pass or scroll count equals, so the
  // first refresh builds the tree.
  std::uint64_t builtAtPass = ~0ULL;
  std::uint64_t builtAtScroll = ~0ULL;

  void refresh() {
    Host &host = window->host();
    // Pending view updates run before the counters are compared, so a query sees the current
    // views. Any node or tree pointer obtained before this call may be stale after it.
    host.update();
    // A scroll moves what it holds without a pass.
    if (host.passCount() == builtAtPass && host.impl().scrollEpoch == builtAtScroll) return;
    builtAtPass = host.passCount();
    builtAtScroll = host.impl().scrollEpoch;
    tree = accessibilityTree(host);
    entries.clear();
    // Top-level elements are indexed under parent 0, the identity that stands for the window
    // itself.
    index(tree, 0);
  }
  const AccessibilityTreeNode *node(Identity id) const {
    // Identity 0 yields the root, which WindowInterface represents. Code that turns a parent or
    // focus identity into an interface therefore tests for 0 first, or it would get an
    // ElementInterface for the window.
    if (id == 0) return &tree;
    auto it = entries.find(id);
    return it == entries.end() ? nullptr : it->second.node;
  }
  QAccessibleInterface *interfaceFor(Identity id);
  QAccessibleInterface *windowInterface() const { return QAccessible::queryAccessibleInterface(window); }
  Node *hostNode(Identity id) const { return window->host().impl().find(id); }
  QRect globalRect(const QRectF &frame) const {
    const QPoint origin = window->mapToGlobal(frame.topLeft().toPoint());
    return QRect(origin, frame.size().toSize());
  }
  // The element that holds keyboard focus: the focused node or its nearest element ancestor.
  Identity focusedElement() const {
    const InputState *input = window->host().impl().input.get();
    // The focused node may be a part inside an element and have no entry of its own, so the search
    // climbs until it meets an indexed node. It gives 0 when nothing is focused or no ancestor is
    // an element.
    for (Node *n = input ? hostNode(input->focused) : nullptr; n; n = n->parent) {
      if (entries.count(n->id)) return n->id;
    }
    return 0;
  }
  QAccessibleInterface *childAt(const AccessibilityTreeNode &parent, int x, int y) {
    const QPointF local = QPointF(window->mapFromGlobal(QPoint(x, y)));
    // Children are tried from last to first, so where frames overlap the later one wins. Just one
    // level is searched; a client goes deeper by asking the returned interface in turn.
    for (auto it = parent.children.rbegin(); it != parent.children.rend(); ++it) {
      if (it->frame.contains(local)) return interfaceFor(it->identity);
    }
    return nullptr;
  }

 private:
  void index(const AccessibilityTreeNode &n, Identity parent) {
    for (size_t i = 0; i < n.children.size(); ++i) {
      const auto &c = n.children[i];
      // The address is taken from the element stored in n.children, not from a copy, and remains
      // good because tree isn't changed between rebuilds.
      entries[c.identity] = {&c, parent, int(i)};
      index(c, c.identity);
    }
  }
};

// One element of the window, known by identity alone so that it survives rebuilds of the tree.
// Once the identity has left the tree, isValid is false and the lookups return empty results. The
// text, editing and action calls refresh the model first; the plain property calls read the tree
// as it was last built.
class ElementInterface final : public QAccessibleInterface,
                               public QAccessibleActionInterface,
                               public QAccessibleValueInterface,
                               public QAccessibleTextInterface,
                               public QAccessibleEditableTextInterface {
 public:
  ElementInterface(Model *model, Identity id) : model_(model), id_(id) {}

  bool isValid() const override { return model_->node(id_) != nullptr; }
  // Elements have no QObject, so Qt can't create their interfaces through the factory;
  // Model::interfaceFor registers them by hand, and window and parent are answered from the model.
  QObject *object() const override { return nullptr; }
  QWindow *window() const override { return model_->window; }
  QAccessibleInterface *focusChild() const override { return nullptr; }
  QAccessibleInterface *childAt(int x, int y) const override {
    const auto *n = model_->node(id_);
    return n ? model_->childAt(*n, x, y) : nullptr;
  }
  QAccessibleInterface *parent() const override {
    auto it = model_->entries.find(id_);
    if (it == model_->entries.end() || it->second.parent == 0) return model_->windowInterface();
    return model_->interfaceFor(it->second.parent);
  }
  QAccessibleInterface *child(int index) const override {
    const auto *n = model_->node(id_);
    if (!n || index < 0 || index >= int(n->children.size())) return nullptr;
    return model_->interfaceFor(n->children[size_t(index)].identity);
  }
  int childCount() const override {
    const auto *n = model_->node(id_);
    return n ? int(n->children.size()) : 0;
  }
  int indexOfChild(const QAccessibleInterface *child) const override {
    auto *e = dynamic_cast<const ElementInterface *>(child);
    if (!e) return -1;
    auto it = model_->entries.find(e->id_);
    // The recorded parent has to match, so an element from elsewhere in the tree gives -1 instead
    // of its index under another parent.
    return it != model_->entries.end() && it->second.parent == id_ ? it->second.index : -1;
  }
  QString text(QAccessible::Text t) const override {
    const auto *n = model_->node(id_);
    if (!n) return {};
    switch (t) {
      case QAccessible::Name: return n->element.label;
      case QAccessible::Description: return n->element.hint;
      case QAccessible::Value: return n->element.value;
      case QAccessible::DebugDescription: return n->element.identifier;
      default: return {};
    }
  }
  void setText(QAccessible::Text, const QString &) override {}
  QRect rect() const override {
    const auto *n = model_->node(id_);
    return n ? model_->globalRect(n->frame) : QRect();
  }
  QAccessible::Role role() const override {
    const auto *n = model_->node(id_);
    return n ? QAccessible::Role(accessibleRole(n->element.traits)) : QAccessible::NoRole;
  }
  QAccessible::State state() const override {
    QAccessible::State s;
    const auto *n = model_->node(id_);
    if (!n) {
      s.invalid = true;
      return s;
    }
    const auto traits = n->element.traits;
    s.disabled = has(traits, AccessibilityTrait::notEnabled);
    s.selected = has(traits, AccessibilityTrait::selected);
    s.selectable = has(traits, AccessibilityTrait::selected);
    s.checkable = has(traits, AccessibilityTrait::toggle) || has(traits, AccessibilityTrait::radioButton);
    // A checkable element counts as checked through either the selected trait or a value of "1".
    s.checked = s.checkable && (s.selected || n->element.value == QLatin1String("1"));
    s.readOnly = has(traits, AccessibilityTrait::staticText);
    s.modal = has(traits, AccessibilityTrait::isModal);
    Node *node = model_->hostNode(id_);
    // The bridge_detail qualifier is needed because the action interface has a static pressAction,
    // the name of the action, which would hide the free function. An element that can be pressed
    // is reported as focusable even if its node doesn't take keyboard focus.
    s.focusable = node && (takesFocus(*node) || bridge_detail::pressAction(node));
    s.focused = model_->focusedElement() == id_;
    if (auto [fn, tf] = textFieldOf(node); tf) {
      s.editable = !s.disabled;
      s.multiLine = tf->isMultiline();
      s.passwordEdit = tf->isSecure();
      s.selectableText = true;
    }
    return s;
  }
  void *interface_cast(QAccessible::InterfaceType t) override {
    // The result travels as a void pointer, so each branch must cast to the exact base that Qt
    // will read it as; with several bases their addresses differ.
    if (t == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface *>(this);
    const auto *n = model_->node(id_);
    // Value and text support depend on the element, so a client is offered the value interface
    // just for adjustable elements and the editing one just where a text field is found.
    if (t == QAccessible::ValueInterface && n && n->element.adjust) return static_cast<QAccessibleValueInterface *>(this);
    if (t == QAccessible::EditableTextInterface && n && field().second)
      return static_cast<QAccessibleEditableTextInterface *>(this);
    if (t == QAccessible::TextInterface && n && shown()) return static_cast<QAccessibleTextInterface *>(this);
    return nullptr;
  }

  // Text fields and static texts: their text; fields also their cursor and selection. Edits
  // arrive as committed input-method text, the way typing does, so bindings update the same way.
  QString text(int startOffset, int endOffset) const override {
    const QString all = shownString();
    // Offsets out of range are clamped instead of refused: on "hello", 3 to 99 gives "lo", and an
    // end before the start gives an empty string.
    const int from = std::clamp(startOffset, 0, int(all.size()));
    return all.mid(from, std::clamp(endOffset, from, int(all.size())) - from);
  }
  int characterCount() const override { return int(shownString().size()); }
  int cursorPosition() const override {
    auto [n, tf] = field();
    // TextField::selection gives the cursor first and the anchor second, while select below takes
    // the anchor first.
    return tf ? tf->selection(*n).first : 0;
  }
  void setCursorPosition(int position) override { select(position, position); }
  int selectionCount() const override {
    auto [n, tf] = field();
    if (!tf) return 0;
    auto [cursor, anchor] = tf->selection(*n);
    return cursor != anchor ? 1 : 0;
  }
  void selection(int selectionIndex, int *startOffset, int *endOffset) const override {
    *startOffset = *endOffset = 0;
    auto [n, tf] = field();
    if (!tf || selectionIndex != 0) return;
    auto [cursor, anchor] = tf->selection(*n);
    if (cursor == anchor) return;
    *startOffset = std::min(cursor, anchor);
    *endOffset = std::max(cursor, anchor);
  }
  void addSelection(int startOffset, int endOffset) override { select(startOffset, endOffset); }
  // Dropping the selection means collapsing it onto the cursor, which leaves the caret where it
  // was.
  void removeSelection(int) override { setCursorPosition(cursorPosition()); }
  void setSelection(int selectionIndex, int startOffset, int endOffset) override {
    if (selectionIndex == 0) select(startOffset, endOffset);
  }
  // Where characters stand on the screen and how they are drawn, for reading by pointer and by attribute.
  QRect characterRect(int offset) const override {
    const ShownText t = shown();
    if (!t) return {};
    const auto boxes = characterBoxes(t);
    if (offset < 0 || offset >= int(boxes.size()) || boxes[size_t(offset)].isEmpty()) return {};
    // Boxes are in the node's own coordinates: the node's transform takes them to the window, and
    // globalRect takes them on to the screen. offsetAtPoint goes the same way backwards.
    return model_->globalRect(t.node->globalTransform().mapRect(boxes[size_t(offset)]));
  }
  int offsetAtPoint(const QPoint &point) const override {
    const ShownText t = shown();
    if (!t) return -1;
    const QPointF local = t.node->globalTransform().inverted().map(QPointF(model_->window->mapFromGlobal(point)));
    const auto boxes = characterBoxes(t);
    for (size_t i = 0; i < boxes.size(); ++i) {
      if (boxes[i].contains(local)) return int(i);
    }
    return -1;
  }
  void scrollToSubstring(int, int) override {}
  QString attributes(int offset, int *startOffset, int *endOffset) const override {
    *startOffset = *endOffset = offset;
    const ShownText t = shown();
    if (!t) return {};
    for (const StyledRun &r : styledRuns(t)) {
      if (offset >= r.start && offset < r.end) {
        *startOffset = r.start;
        *endOffset = r.end;
        return r.attributes;
      }
    }
    return {};
  }
  void insertText(int offset, const QString &text) override { edit(offset, offset, text); }
  void deleteText(int startOffset, int endOffset) override { edit(startOffset, endOffset, {}); }
  void replaceText(int startOffset, int endOffset, const QString &text) override { edit(startOffset, endOffset, text); }

  // Actions: press, increase and decrease, focus, and the element's named actions.
  QStringList actionNames() const override {
    // The list is built from a refreshed tree and offers the names doAction understands: press,
    // the two adjustments, focus, then the element's own.
    QStringList out;
    model_->refresh();
    const auto *n = model_->node(id_);
    if (!n) return out;
    if (bridge_detail::pressAction(model_->hostNode(id_))) out << pressAction();
    if (n->element.adjust) out << increaseAction() << decreaseAction();
    if (state().focusable) out << setFocusAction();
    for (auto &a : n->element.actions) out << a.first;
    return out;
  }
  void doAction(const QString &name) override {
    // Only an element still on screen acts: one a pushed page covers, or that
    // scrolled or slid away since the client last looked, is gone from the tree.
    model_->refresh();
    const auto *n = model_->node(id_);
    if (!n) return;
    // Copies: running an action may rebuild the tree the element lives in.
    const AccessibleElement e = n->element;
    if (name == pressAction()) {
      if (auto act = bridge_detail::pressAction(model_->hostNode(id_))) act();
    } else if ((name == increaseAction() || name == decreaseAction()) && e.adjust) {
      (*e.adjust)(name == increaseAction() ? 1 : -1);
    } else if (name == setFocusAction()) {
      setFocus(model_->window->host().impl(), id_);
    } else {
      for (auto &a : e.actions) {
        if (a.first == name && a.second) {
          a.second();
          break;
        }
      }
    }
    model_->window->requestUpdate();
  }
  QStringList keyBindingsForAction(const QString &) const override { return {}; }

  // Adjustable elements: their value as a number, moved by steps.
  QVariant currentValue() const override {
    const auto *n = model_->node(id_);
    bool ok = false;
    // A value that isn't a plain number, such as "50%", fails to parse and gives an invalid
    // QVariant instead of 0.
    const double v = n ? n->element.value.toDouble(&ok) : 0;
    return ok ? QVariant(v) : QVariant();
  }
  void setCurrentValue(const QVariant &) override {}
  QVariant maximumValue() const override { return {}; }
  QVariant minimumValue() const override { return {}; }
  QVariant minimumStepSize() const override { return 1; }

  Identity identity() const { return id_; }

 private:
  // Refreshing first means the node comes from the current view tree. The returned pointers
  // shouldn't be held across another call that refreshes.
  std::pair<Node *, const TextField *> field() const {
    model_->refresh();
    return textFieldOf(model_->hostNode(id_));
  }
  ShownText shown() const {
    model_->refresh();
    const auto *n = model_->node(id_);
    return n ? shownTextOf(model_->hostNode(id_), n->element.traits) : ShownText{};
  }
  QString shownString() const {
    const ShownText t = shown();
    return t.field ? t.field->displayText() : t.text ? t.text->spec()->plain() : QString();
  }
  static std::vector<QRectF> characterBoxes(const ShownText &t) {
    if (t.field) return t.field->characterBoxes(*t.node);
    // Laid out for what the parent offered, as Text draws it.
    const Node &n = *t.node;
    // The width offered by the parent decides where lines wrap, so the same width has to be used
    // here or the boxes would land on other lines than the drawn text. Without an offered width
    // the frame's is used. The ui qualifier avoids this member function of the same name.
    return ui::characterBoxes(*t.text->spec(), n.proposal.width ? n.proposal.width : std::optional<double>(n.frame.width()),
                              n.proposal.height, n.bounds());
  }
  void select(int anchor, int cursor) {
    if (auto [n, tf] = field(); tf) tf->select(*n, anchor, cursor);
    model_->window->requestUpdate();
  }
  void edit(int from, int to, QString with) {
    auto [n, tf] = field();
    // A field that doesn't accept focus is left untouched, so a reader can't edit where typing
    // couldn't.
    if (!tf || !tf->acceptsFocus(*n)) return;
    // Line ends are normalised first so that later offsets count the text as inserted: pasting
    // "a\r\nb" puts "a b" into a single-line field.
    with.remove(QLatin1Char('\r'));
    if (!tf->isMultiline()) with.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const int size = int(tf->displayText().size());
    // The end is clamped against the already clamped start, so the length to - from can't be
    // negative.
    from = std::clamp(from, 0, size);
    to = std::clamp(to, from, size);
    // Text and secure flag are read before the commit, because the input may change bindings and
    // the field with them.
    const QString before = tf->displayText();
    const bool secure = tf->isSecure();
    // The replacement in the commit counts from the caret, so the caret goes to the start of the
    // range first. Replacing 2 to 4 of "hello" with "x" puts it at 2, replaces two characters and
    // gives "hexo", with the caret recorded at 3.
    tf->select(*n, from, from);
    QInputMethodEvent commit;
    commit.setCommitString(with, 0, to - from);
    tf->inputMethod(*n, commit);
    // Told at once, as a native field does: the next pass may rebuild the field
    // under another element. Recorded as seen so the pass does not tell it again.
    if (!secure && before.mid(from, to - from) != with && QAccessible::isActive()) {
      const QString now = QString(before).replace(from, to - from, with);
      if (auto it = model_->seen.find(id_); it != model_->seen.end()) {
        it->second.value = now;
        it->second.caret = from + int(with.size());
      }
      announceTextChange(this, before, now);
    }
    model_->window->requestUpdate();
  }
  static bool takesFocus(const Node &n) {
    return (n.attach && n.attach->focusable) || (n.prim && n.prim->acceptsFocus(n));
  }
  Model *model_;
  Identity id_;
};

QAccessibleInterface *Model::interfaceFor(Identity id) {
  // An identity that isn't in the tree gets no interface, so callers must be ready for null.
  if (!node(id)) return nullptr;
  auto it = ids.find(id);
  if (it != ids.end()) {
    if (auto *iface = QAccessible::accessibleInterface(it->second)) return iface;
  }
  auto *iface = new ElementInterface(this, id);
  // Registering hands ownership to Qt's cache. The id is kept so that later calls return the same
  // object and the interface can be deleted when its element goes.
  ids[id] = QAccessible::registerAccessibleInterface(iface);
  return iface;
}

Model::~Model() {
  // Works on the ids alone. When a window's destroyed signal leads here, its WindowHost part has
  // already been destroyed, so window must not be used.
  for (auto &[identity, id] : ids) QAccessible::deleteAccessibleInterface(id);
}

std::unordered_map<const WindowHost *, std::unique_ptr<Model>> &models() {
  static std::unordered_map<const WindowHost *, std::unique_ptr<Model>> m;
  return m;
}

Model &modelFor(WindowHost *window) {
  auto &slot = models()[window];
  if (!slot) {
    slot = std::make_unique<Model>(window);
    // Erasing the entry deletes the Model and with it the window's element interfaces. The
    // captured pointer serves as a map key and isn't dereferenced.
    QObject::connect(window, &QObject::destroyed, [window] { models().erase(window); });
  }
  return *slot;
}

// The root of a window's elements. Its tree queries go through model(), which refreshes, so a
// client that starts from the window gets current elements.
class WindowInterface final : public QAccessibleObject {
 public:
  explicit WindowInterface(WindowHost *w) : QAccessibleObject(w), window_(w) {}
  QWindow *window() const override { return window_; }
  QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(qApp); }
  QAccessibleInterface *child(int index) const override {
    Model &m = model();
    if (index < 0 || index >= int(m.tree.children.size())) return nullptr;
    return m.interfaceFor(m.tree.children[size_t(index)].identity);
  }
  int childCount() const override { return int(model().tree.children.size()); }
  int indexOfChild(const QAccessibleInterface *child) const override {
    auto *e = dynamic_cast<const ElementInterface *>(child);
    if (!e) return -1;
    Model &m = model();
    auto it = m.entries.find(e->identity());
    // Only elements recorded under parent 0 are the window's own children; deeper ones give -1.
    return it != m.entries.end() && it->second.parent == 0 ? it->second.index : -1;
  }
  QAccessibleInterface *childAt(int x, int y) const override { return model().childAt(model().tree, x, y); }
  QAccessibleInterface *focusChild() const override {
    Model &m = model();
    const Identity f = m.focusedElement();
    // Returns the focused element directly, however deep it lies, or null when no element has
    // focus.
    return f ? m.interfaceFor(f) : nullptr;
  }
  QString text(QAccessible::Text t) const override { return t == QAccessible::Name ? window_->title() : QString(); }
  QRect rect() const override { return window_->geometry(); }
  QAccessible::Role role() const override { return QAccessible::Window; }
  QAccessible::State state() const override {
    QAccessible::State s;
    s.active = window_->isActive();
    s.focused = window_->isActive();
    s.invisible = !window_->isVisible();
    return s;
  }

 private:
  Model &model() const {
    Model &m = modelFor(window_);
    m.refresh();
    return m;
  }
  WindowHost *window_;
};

QAccessibleInterface *factory(const QString &, QObject *object) {
  if (auto *w = dynamic_cast<WindowHost *>(object)) return new WindowInterface(w);
  // Null tells Qt that this factory doesn't handle the object, so others can be tried.
  return nullptr;
}

// Takes a new snapshot of the elements and tells Qt how it differs from the previous one: removals
// first, then additions and changes, and focus last, when the elements it may refer to have been
// dealt with.
void announce(Model &m) {
  // The old snapshot is moved out before the refresh so that seen can be filled afresh and both
  // are at hand for comparison.
  auto old = std::move(m.seen);
  const Identity oldFocus = m.focused;
  m.refresh();
  m.seen.clear();
  for (auto &[id, e] : m.entries) {
    Seen now{e.node->element.label, e.node->element.value, e.node->element.hint, e.node->element.traits, e.parent};
    if (has(now.traits, AccessibilityTrait::textField)) {
      if (auto [n, tf] = textFieldOf(m.hostNode(id)); tf) now.caret = tf->selection(*n).first;
    }
    m.seen[id] = std::move(now);
  }
  // Gone: the tops of removed subtrees are announced, then every interface of theirs is dropped.
  for (auto &[id, s] : old) {
    if (m.seen.count(id)) continue;
    auto it = m.ids.find(id);
    // An element no client ever asked about has no registered interface, so its disappearance
    // needs no event and no cleanup.
    if (it == m.ids.end()) continue;
    // A removed element is the top of its subtree if its parent is the window or is still present.
    // When a list goes with its rows, the list alone is announced.
    if (auto *iface = QAccessible::accessibleInterface(it->second); iface && (s.parent == 0 || m.seen.count(s.parent))) {
      QAccessibleEvent gone(iface, QAccessible::ObjectDestroyed);
      QAccessible::updateAccessibility(&gone);
    }
    // The event needs a live interface, so deletion comes after it. Erasing the id as well lets
    // the identity get a new interface should it return.
    QAccessible::deleteAccessibleInterface(it->second);
    m.ids.erase(it);
  }
  for (auto &[id, s] : m.seen) {
    auto before = old.find(id);
    if (before == old.end()) {
      // New: announced where it joins what was already there.
      if (!old.empty() && (s.parent == 0 || old.count(s.parent))) {
        QAccessibleEvent added(m.interfaceFor(id), QAccessible::ObjectCreated);
        QAccessible::updateAccessibility(&added);
      }
      continue;
    }
    const Seen &was = before->second;
    if (!m.ids.count(id)) continue;  // nobody asked for it, nobody needs telling
    QAccessibleInterface *iface = m.interfaceFor(id);
    if (was.label != s.label) {
      QAccessibleEvent e(iface, QAccessible::NameChanged);
      QAccessible::updateAccessibility(&e);
    }
    if (was.hint != s.hint) {
      QAccessibleEvent e(iface, QAccessible::DescriptionChanged);
      QAccessible::updateAccessibility(&e);
    }
    // A field whose text changed reports the edit and no separate caret move; the cursor event is
    // for a caret that moved while the text stayed the same.
    if (was.value != s.value && s.caret >= 0) {
      announceTextChange(iface, was.value, s.value);
    } else if (was.caret != s.caret && s.caret >= 0) {
      QAccessibleTextCursorEvent e(iface, s.caret);
      QAccessible::updateAccessibility(&e);
    }
    if (was.value != s.value && iface->valueInterface()) {
      QAccessibleValueChangeEvent e(iface, iface->valueInterface()->currentValue());
      QAccessible::updateAccessibility(&e);
    }
    // The exclusive or keeps the traits that differ. An element that was selected and enabled and
    // is now just enabled leaves the selected bit alone.
    const std::uint32_t flipped = was.traits ^ s.traits;
    if (flipped & (std::uint32_t(AccessibilityTrait::selected) | std::uint32_t(AccessibilityTrait::notEnabled))) {
      // In this event a set flag means that the state changed, not that it is now on; clients read
      // the new value from state().
      QAccessible::State changed;
      changed.selected = has(flipped, AccessibilityTrait::selected);
      changed.checked = has(s.traits, AccessibilityTrait::toggle) && changed.selected;
      changed.disabled = has(flipped, AccessibilityTrait::notEnabled);
      QAccessibleStateChangeEvent e(iface, changed);
      QAccessible::updateAccessibility(&e);
    }
  }
  m.focused = m.focusedElement();
  // Focus is told when it moves to another element. Losing it altogether updates the record but
  // sends nothing.
  if (m.focused && m.focused != oldFocus) {
    QAccessibleEvent e(m.interfaceFor(m.focused), QAccessible::Focus);
    QAccessible::updateAccessibility(&e);
  }
}

}  // namespace bridge_detail

QAccessibleInterface *WindowHost::accessibleRoot() const {
  // The cast is needed because Qt's query takes a non-const object.
  return QAccessible::queryAccessibleInterface(const_cast<WindowHost *>(this));
}

void installAccessibleBridge() {
  // The static's initialiser runs once, so repeated calls don't install the factory again.
  static const bool installed = [] {
    QAccessible::installFactory(&bridge_detail::factory);
    return true;
  }();
  (void)installed;
}

void announceAccessibilityChanges(WindowHost &window) {
  // Leaving before modelFor spares the model and its tree from being built while nobody listens.
  if (!QAccessible::isActive()) return;
  bridge_detail::announce(bridge_detail::modelFor(&window));
}

}  // namespace ui
