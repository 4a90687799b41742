/*
 * Builds the table of fifty scenes and shows it as a lazy column of cells over one shared set of
 * sample habits. The page owns the habits, their easing records and the selection; cells get
 * copies of the first two and a binding to the third. Each cell asks for a frame thirty times a
 * second, and drawFrame either draws it live or copies a kept picture when nothing in the scene
 * moves. A tap travels back through the binding and opens the detail page, whose edits change the
 * page's state and so reach the cells as new fractions and records.
 */
#include "FiftyGallery.h"

#include "FiftyDraw.h"

#include "Art/GalleryHeader.h"
#include "Art/Nature/NatureGalleries.h"
#include "Art/PaperHabitDetailPage.h"
#include "Art/SceneKit/NameRing.h"
#include "Art/SceneKit/NatureScene.h"
#include "Art/SceneKit/PaperKit.h"
#include "Art/SceneKit/PaperPalette.h"
#include "Kit/VTPushedPageChrome.h"

#include "platform/ui/Accessibility.h"
#include "platform/ui/ForEach.h"
#include "platform/ui/GeometryReader.h"
#include "platform/ui/Lazy.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/TimelineView.h"

#include "platform/ui/DisplayList.h"
#include "platform/ui/InlineFills.h"

#include <QCoreApplication>
#include <QHash>
#include <QPainter>

#include <algorithm>

#include <cmath>

namespace vantry {
namespace fifty_gallery {

ui::Font rounded(double size, ui::Font::Weight weight) { return ui::Font::system(size, weight, ui::Font::Design::rounded); }

// Wraps a scene of the ring gallery as a row, reusing its title, line and drawing. The motion list
// is kept by hand: a scene that reads the time but is missing from it would be painted once and
// then stand still.
FiftyScene ring(int id, RingScene scene) {
  const RingSceneEntry &entry = ringScene(scene);
  // The ring scenes with idle motion: the bloom's and the leaves' sway, the
  // butterflies' wings, the sprouts, the tide wells' waves.
  const bool moves = scene == RingScene::bloom || scene == RingScene::butterflies || scene == RingScene::sprouts ||
                     scene == RingScene::leaves || scene == RingScene::tides;
  // The values follow the order of FiftyScene's fields. Only the bloom sets customLabels, which
  // stops the cell from drawing the names a second time.
  return {id, QString::fromUtf8(entry.title), QString::fromUtf8(entry.subtitle), scene == RingScene::bloom, entry.draw,
          moves};
}
// Spelled out at each row of the table, where a bare true or false would not say what it means. It
// decides whether drawFrame may keep a picture of the row.
enum class Motion { still, moves };
FiftyScene own(int id, const char *title, const char *subtitle, RingDrawing draw, Motion motion) {
  return {id, QString::fromUtf8(title), QString::fromUtf8(subtitle), false, draw, motion == Motion::moves};
}

// Rows stand in display order with ids 1 to 50. The butterflies' line is replaced afterwards by
// position, rows[5] being the row with id 6, so a row inserted above it would shift that change
// onto another scene.
std::vector<FiftyScene> buildTable() {
  using RS = RingScene;
  std::vector<FiftyScene> rows{
      ring(1, RS::bloom),
      ring(2, RS::moons),
      own(3, "The wreath", "petals filling around today's date", FiftyDraw::wreath, Motion::moves),
      ring(4, RS::sunrise),
      own(5, "The laurel", "two leaves per habit — one for each half", FiftyDraw::laurel, Motion::moves),
      ring(6, RS::butterflies),
      own(7, "The dew web", "drops condensing along your spoke, one per fifth", FiftyDraw::dewWeb, Motion::moves),
      ring(8, RS::droplets),
      own(9, "The daisies", "eight cream petals arriving one per eighth", FiftyDraw::daisies, Motion::moves),
      ring(10, RS::honeycomb),
      own(11, "The swift loops", "each bird has flown its fraction of the circle", FiftyDraw::flightLoops, Motion::moves),
      ring(12, RS::grapes),
      own(13, "The floret disc", "a sunflower lighting sector by sector, center out", FiftyDraw::floretDisc, Motion::moves),
      ring(14, RS::lotus),
      own(15, "Still rings", "three ripples closing in turn around each stone", FiftyDraw::stillRings, Motion::still),
      ring(16, RS::sprouts),
      own(17, "The peapods", "five peas swelling one per fifth", FiftyDraw::peapods, Motion::still),
      ring(18, RS::acorns),
      own(19, "The vine", "the shared circle grows shut, arc by arc", FiftyDraw::vine, Motion::still),
      ring(20, RS::slices),
      own(21, "The walnuts", "two shell halves — bed and wake made visible", FiftyDraw::walnuts, Motion::still),
      ring(22, RS::leaves),
      own(23, "The sunbeams", "rays reaching out from a gold heart by their share", FiftyDraw::sunbeams, Motion::still),
      ring(24, RS::rings),
      own(25, "The cattails", "reed heads browning bottom-up", FiftyDraw::cattails, Motion::moves),
      ring(26, RS::shells),
      own(27, "The berry twigs", "three berries ripening one per third", FiftyDraw::berryTwigs, Motion::still),
      ring(28, RS::pinecones),
      own(29, "The plumes", "barbs filling each quill, base to tip", FiftyDraw::plumes, Motion::still),
      ring(30, RS::ladybirds),
      own(31, "The croziers", "fern coils unrolling by their share", FiftyDraw::croziers, Motion::moves),
      ring(32, RS::eggs),
      own(33, "The clover", "one leaflet per habit, inking up from the stem", FiftyDraw::clover, Motion::moves),
      ring(34, RS::cairns),
      own(35, "The toadstools", "caps rising and colouring by their share", FiftyDraw::toadstools, Motion::still),
      ring(36, RS::tides),
      own(37, "The wheat ears", "kernels filling one per sixth, awns reaching on", FiftyDraw::wheatEars, Motion::moves),
      ring(38, RS::trellis),
      own(39, "The blossoms", "five petals breaking from the bud, one per fifth", FiftyDraw::blossoms, Motion::still),
      own(40, "The zen stones", "shingles inking smooth inside raked sand", FiftyDraw::zenStones, Motion::still),
      own(41, "Star anise", "pods opening; the seed appears at half", FiftyDraw::starAnise, Motion::moves),
      own(42, "The wrens", "wings lifting from rest to song by their share", FiftyDraw::wrens, Motion::moves),
      own(43, "The poppy pod", "the seed head's star, ray by ray, seed by seed", FiftyDraw::poppyPod, Motion::still),
      own(44, "The crown", "a tree from above, each branch leafing by share", FiftyDraw::crown, Motion::moves),
      own(45, "The silver star", "crystal arms feathering out by their share", FiftyDraw::silverStar, Motion::still),
      own(46, "The dandelion", "a seed head silvering, filament by filament", FiftyDraw::dandelion, Motion::moves),
      own(47, "The samaras", "maple keys turning through their fall by share", FiftyDraw::samaras, Motion::moves),
      own(48, "The starfish", "five arms regrowing, one per fifth", FiftyDraw::starfish, Motion::moves),
      own(49, "The streams", "each meander drawn as far as the day flowed", FiftyDraw::streams, Motion::still),
      own(50, "The cocoons", "silk winding round until wings show at the seam", FiftyDraw::cocoons, Motion::still),
  };
  // The fifty's own line for the butterflies reads a little differently from
  // the ring gallery's.
  rows[5].subtitle = QString::fromUtf8("one wing per half — sleep flies on one");
  return rows;
}

}  // namespace fifty_gallery
using namespace fifty_gallery;

// The table is built on the first call and lives until the program ends, so the reference stays
// valid.
const std::vector<FiftyScene> &FiftyScene::all() {
  static const std::vector<FiftyScene> table = buildTable();
  return table;
}

// Uses the stored fractions, so the tally jumps to a new value at once while the scenes are still
// easing towards it.
QString fiftyHeaderText(const std::vector<PaperHabit> &habits) {
  double sum = 0;
  for (const PaperHabit &h : habits) sum += h.fraction;
  // The empty case avoids 0 / 0. A fraction that is not finite makes the mean so too, and the text
  // then shows 0, since casting such a value to an integer is undefined.
  const double mean = habits.empty() ? 0 : sum / double(habits.size());
  return QCoreApplication::translate("HabitNatureFiftyGalleryView", "Today %1% · %2 habits")
      .arg(std::isfinite(mean) ? qint64(std::round(mean * 100)) : 0)
      .arg(habits.size());
}

std::vector<RingItem> FiftyCell::animatedItems(platform::Date now) const { return ringItems(habits, transitions, now); }

// Draws everything live. The drawing and the names get the same items, so both show the same
// moment of an easing change.
void FiftyCell::drawLabels(ui::GraphicsContext &g, QSizeF size, platform::Date now) const {
  const PaperGeom geom = PaperGeom::forCanvas(size);
  const std::vector<RingItem> items = animatedItems(now);
  scene.draw(g, geom, items, now.timeIntervalSinceReferenceDate());
  if (!scene.customLabels) drawRingNames(g, geom, items);
}

// The size must be the one the scene was drawn at, because the sectors come from the same
// geometry. Checking the index against the list keeps an empty list from being read, and setting
// the binding is what opens the detail page.
void FiftyCell::habitIndexAt(QPointF point, QSizeF size) const {
  const std::optional<int> k = ringSectorAt(PaperGeom::forCanvas(size), point, int(habits.size()));
  if (k && *k < int(habits.size())) selected.set(habits[std::size_t(*k)]);
}

QString FiftyCell::spokenValue(const std::vector<RingItem> &items) {
  QStringList parts;
  for (const RingItem &item : items)
    parts << QCoreApplication::translate("FiftyCell", "%1 %2%")
                 .arg(item.habit.name)
                 .arg(std::isfinite(item.fraction) ? qint64(std::round(item.fraction * 100)) : 0);
  return parts.join(QStringLiteral(", "));
}

namespace fifty_gallery {
// Counts the FiftyStill objects that hold a picture, across all cells. Only keep changes it, and
// it has no lock, so pictures must be kept and released on one thread.
int stillsHeld = 0;
}  // namespace fifty_gallery

// The count moves only when a holder goes from empty to full or back, so it must be settled before
// image_ is overwritten. Keeping A, then B, then releasing twice gives 1, 1, 0, 0.
void FiftyStill::keep(QImage image, std::uint64_t key) {
  if (image_.isNull() && !image.isNull()) ++stillsHeld;
  if (!image_.isNull() && image.isNull()) --stillsHeld;
  image_ = std::move(image);
  key_ = key;
}
// Harmless to repeat, as the cell's disappearing and the destructor may both call it.
void FiftyStill::release() { keep(QImage(), 0); }
int FiftyStill::holding() { return stillsHeld; }

// Chooses between a live frame and the kept picture. The live path leaves the kept picture alone;
// its key tells later whether it still fits.
void FiftyCell::drawFrame(ui::GraphicsContext &g, QSizeF size, platform::Date now, FiftyStill &kept) const {
  // Records may outlast their easing, so having one is not enough: it must have begun less than
  // kRingTransitionSeconds before this frame.
  const bool easing = std::any_of(habits.begin(), habits.end(), [&](const PaperHabit &h) {
    const auto it = transitions.find(h.id);
    return it != transitions.end() && now.timeIntervalSince(it->second.at) < kRingTransitionSeconds;
  });
  // While a habit eases its fraction changes from frame to frame, and a picture kept then would be
  // remade each time. An empty size goes this way too, because a QImage without pixels is null and
  // cannot be painted on.
  if (scene.moves || easing || size.isEmpty()) {
    drawLabels(g, size, now);
    return;
  }
  // The drawing follows the size, the pixels a point and each habit's shown
  // fraction; the names stay live text on top.
  const PaperGeom geom = PaperGeom::forCanvas(size);
  const std::vector<RingItem> items = animatedItems(now);
  const double scale = art::canvasScale(g);
  // Whatever alters the picture has to enter the key, or an outdated copy stays on screen. Each
  // habit is hashed with the key so far as seed, so their order counts as well. Names are left out
  // because they are drawn live.
  std::uint64_t key = qHashMulti(0x5F1F7, scene.id, size.width(), size.height(), scale);
  for (const RingItem &item : items) key = qHashMulti(key, item.habit.id, item.fraction);
  // The null test matters after a release, which drops the picture and sets the key to 0; the next
  // frame then paints it again.
  if (kept.image().isNull() || kept.key() != key) {
    // The image is sized in device pixels: 390 × 420 points at scale 3 make 1170 × 1260. The pixel
    // ratio is set before the painter opens, so the replayed drawing can go on using points.
    QImage image((size * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    // A new QImage holds undefined pixels. Clearing it to transparent also lets the page's
    // background show around the drawing.
    image.fill(Qt::transparent);
    // The drawing speaks to a GraphicsContext, not to a QPainter, so it is recorded into a list
    // first and then replayed onto the image.
    ui::DisplayList list;
    ui::GraphicsContext c(list, g.environment(), size);
    scene.draw(c, geom, items, now.timeIntervalSinceReferenceDate());
    // Painted while the pass records, before the kit's painting keeps its
    // fills on this thread: keep them here too.
    const ui::InlineFills fillsHere;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    list.replay(painter);
    // The painter must let go of the image before the image is moved into `kept`.
    painter.end();
    kept.keep(std::move(image), key);
  }
  art::drawStill(g, kept.image(), scale, QRectF(QPointF(), size));
  if (!scene.customLabels) drawRingNames(g, geom, items);
}

ui::View FiftyCell::body(ui::Context &ctx) const {
  // The closures below run after this call has returned, so they hold a copy of the cell rather
  // than `this`.
  const FiftyCell self = *this;
  // Held as state and not as a field, because the cell is a plain value made anew with each change
  // and would lose the picture.
  const std::shared_ptr<FiftyStill> kept = ctx.stateObject<FiftyStill>([] { return new FiftyStill; });
  // A row scrolled away keeps its state but not its picture.
  const auto letGo = [kept] { kept->release(); };
  // Padded to two digits: 7 reads "07".
  const QString number = QStringLiteral("%1").arg(scene.id, 2, 10, QLatin1Char('0'));
  // The reader supplies the size that taps are resolved against. The canvas lets touches through
  // to the catcher, which also carries the scene's title and spoken value for screen readers.
  const ui::View picture = ui::GeometryReader([self, kept](const ui::GeometryProxy &proxy) {
    const QSizeF size = proxy.size();
    // The clock ticks for still rows too, which is why drawFrame has a cheap path for them.
    return ui::TimelineView(ui::TimelineSchedule::animation(1.0 / 30), [self, size, kept](const ui::TimelineContext &c) {
      const platform::Date now = c.date;
      return ui::ZStack({
          ui::Canvas([self, now, kept](ui::GraphicsContext &g, QSizeF s) { self.drawFrame(g, s, now, *kept); })
              .allowsHitTesting(false),
          ui::View(RoundTapCatcher{{}, [self, size](QPointF p) { self.habitIndexAt(p, size); }})
              .accessibilityIdentifier(QStringLiteral("fifty-scene-%1").arg(self.scene.id))
              .accessibilityLabel(self.scene.title)
              .accessibilityValue(spokenValue(self.animatedItems(now))),
      });
    });
  });
  return ui::VStack(ui::HorizontalAlignment::center(), 2.0,
                    {
                        ui::Text(number)
                            .font(rounded(10, ui::Font::Weight::semibold))
                            .foregroundColor(PaperPalette::gold().opacity(0.9))
                            .padding(ui::Edge::top, 26),
                        ui::Text(scene.title.toUpper())
                            .font(rounded(13, ui::Font::Weight::semibold))
                            .tracking(2.2)
                            .foregroundColor(PaperPalette::ink().opacity(0.85))
                            .accessibilityIdentifier(QStringLiteral("fifty-title-%1").arg(scene.id)),
                        ui::Text(scene.subtitle)
                            .font(rounded(11, ui::Font::Weight::regular))
                            .foregroundColor(PaperPalette::mutedInk())
                            .padding(ui::Edge::bottom, 2),
                        picture.frame(std::nullopt, kSceneHeight),
                        ui::View(ui::Rectangle().fill(PaperPalette::ink().opacity(0.1)))
                            .frame(std::nullopt, 0.7)
                            .padding(ui::Edges::horizontal(), 64)
                            .padding(ui::Edge::top, 22),
                    })
      .onDisappear(letGo);
}

// Holds the state for the whole page. Cells are given values, so a change of habits or records
// reaches them by rebuilding this body.
ui::View HabitNatureFiftyGalleryView::body(ui::Context &ctx) const {
  const auto habits = ctx.state(PaperHabit::samples(7));
  const auto transitions = ctx.state(RingTransitions{});
  const auto selected = ctx.state(std::optional<PaperHabit>{});
  // The buttons use this count to stay between 3 and 8 habits: minus works from 4 upwards, plus up
  // to 7.
  const int count = int(habits->size());
  const auto resize = [habits](int k) { habits = resizeSampleHabits(*habits, k); };

  GalleryHeader header;
  header.spacing = 3;
  header.padding = ui::EdgeInsets(10, 0, 8, 0);
  header.title = ui::Text(todayDateLine())
                     .font(rounded(13, ui::Font::Weight::semibold))
                     .foregroundColor(PaperPalette::ink().opacity(0.8))
                     .accessibilityIdentifier(QStringLiteral("fifty-date"));
  header.rows.push_back(
      {galleryControlRow({14,
                          ui::Font::system(11, ui::Font::Weight::semibold),
                          PaperPalette::mutedInk(),
                          {
                              galleryControlButton({"minus", [=] { resize(count - 1); }, count >= 4,
                                                    QStringLiteral("fifty-fewer"), QStringLiteral("Fewer habits")}),
                              ui::Text(fiftyHeaderText(*habits))
                                  .font(rounded(11, ui::Font::Weight::medium))
                                  .foregroundColor(PaperPalette::mutedInk())
                                  .accessibilityIdentifier(QStringLiteral("fifty-tally")),
                              galleryControlButton({"plus", [=] { resize(count + 1); }, count < 8,
                                                    QStringLiteral("fifty-more"), QStringLiteral("More habits")}),
                          }}),
       0});

  // Copies, so that the row closure does not depend on this call's locals when the lazy stack
  // builds a row later.
  const std::vector<PaperHabit> list = *habits;
  const RingTransitions changes = *transitions;
  // All fifty cells write to this one selection, so there is a single detail page whichever scene
  // was tapped.
  const ui::Binding<std::optional<PaperHabit>> pick = selected.binding();
  ui::Views rows;
  rows.push_back(ui::ForEach(
      FiftyScene::all(), [](const FiftyScene &s) { return s.id; },
      [list, changes, pick](const FiftyScene &s) { return ui::View(FiftyCell{{}, s, list, changes, pick}); }));
  rows.push_back(ui::Text(QCoreApplication::translate("HabitNatureFiftyGalleryView", "· fifty ·"))
                     .font(rounded(11, ui::Font::Weight::medium))
                     .foregroundColor(PaperPalette::faintInk())
                     .padding(ui::Edges::vertical(), 30));
  const ui::View column = ui::ScrollView(ui::Axes::only(ui::Axis::vertical), true,
                                         ui::LazyVStack(ui::HorizontalAlignment::center(), 0.0, std::move(rows)))
                              .accessibilityIdentifier(QStringLiteral("fifty-list"));

  // Works on copies of both states and writes them back together. The record goes first, so the
  // new fraction is never stored without the record it eases from.
  const auto apply = [habits, transitions](qint64 id, double fraction) {
    std::vector<PaperHabit> next = *habits;
    RingTransitions records = *transitions;
    applyHabitFraction(next, records, id, fraction, platform::Date::now());
    transitions = records;
    habits = next;
  };
  // The selection is a copy of the habit taken at the tap and does not follow later edits. The
  // detail page therefore gets the id and a binding to the live list; -1 stands for no selection.
  const qint64 openId = selected->has_value() ? (*selected)->id : -1;
  const ui::View page = ui::VStack(ui::HorizontalAlignment::center(), 0.0, {header, column.frameMax()})
                            .background(ui::View(PaperPalette::backdrop()).ignoresSafeArea())
                            .navigationTitle(QStringLiteral("The fifty"));
  return pushedPageDestination(page, ui::isPresent(selected.binding()), [openId, habits, apply] {
    return ui::View(PaperHabitDetailPage{{}, openId, habits.binding(), apply});
  });
}

}  // namespace vantry
