/*
 * Lists the downloadable models and turns taps on their rows into store and manager calls. The
 * sheet observes the shared store and rebuilds its rows from it, and a row keeps no state of its
 * own: its controls follow from the download phase and the installed flag. A choice ends in
 * select, which writes both the store and the user defaults. Downloads and deletions start as
 * detached coroutines, so a tap handler returns without waiting for them.
 */
#include "ChatModelSheet.h"

#include "AIChat/ChatModelStore.h"
#include "Kit/VTHapticButtonStyle.h"
#include "platform/core/Async.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/ForEach.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/List.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/PresentationTypes.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Task.h"
#include "platform/ui/Text.h"

#include <QCoroTask>

namespace vantry {
namespace model_sheet_detail {

ui::View rowButton(const QString &title, const QString &symbol, std::function<void()> action,
                   ui::ButtonRole role = ui::ButtonRole::none) {
  return ui::Button(std::move(action), ui::Label(title, symbol), role)
      .buttonStyle(VTHapticButtonStyle(VTHapticButtonStyle::Base::borderless, VTHaptics::Feel::tap));
}

QCoro::Task<> refreshStore(platform::CancellationToken) { co_await ChatModelStore::shared().refresh(); }

// Takes the pointer by value so that the coroutine itself keeps the model alive until the deletion
// ends, even if the row that started it has been rebuilt.
QCoro::Task<> deleteModel(std::shared_ptr<DownloadableModel> model) {
  co_await model->manager->cancelAndDelete();
  // Cleared only after the awaited call returns, so the flag doesn't report the files as gone
  // while they are still being deleted.
  model->installed.setIfChanged(false);
}

}  // namespace model_sheet_detail

void ModelRow::handleTap() const {
  const ModelDownloadState::Phase &phase = model->downloadState->phase();
  // Either sign is enough: a ready phase, or the installed flag while the phase says something
  // else.
  if (phase.kind != ModelDownloadState::Phase::Kind::ready && !model->installed()) return;
  // Not covered by the test above, since an installed model can also be in a transferring phase.
  if (phase.isTransferring()) return;
  if (onSelect) onSelect();
}

ui::View ModelRow::body(ui::Context &) const {
  namespace d = model_sheet_detail;
  using Kind = ModelDownloadState::Phase::Kind;
  const ModelDownloadState &state = *model->downloadState;
  // One copy of the phase decides both the progress bar and the controls, so the two agree within
  // a build.
  const ModelDownloadState::Phase phase = state.phase();
  const CatalogModel info = model->info();
  const bool transferring = phase.isTransferring();

  const ui::View glyph =
      (isSelected ? ui::Image::system(QStringLiteral("checkmark.circle.fill")).foregroundStyle(ui::Color::accentColor())
                  : ui::Image::system(QStringLiteral("circle")).foregroundStyle(ui::ShapeStyle::secondary()))
          .accessibilityHidden();
  // The tap closure outlives this call, so it holds a copy of the row; the copy still points to
  // the same model.
  const ModelRow self = *this;
  const ui::View mainLine =
      ui::HStack(ui::VerticalAlignment::center(), 12.0,
                 {glyph,
                  ui::VStack(ui::HorizontalAlignment::leading(), 2.0,
                             {ui::Text(info.name).font(ui::Font::subheadline().weight(ui::Font::Weight::medium)),
                              ui::Text(model->detailText(byteFormatter))
                                  .font(ui::Font::caption())
                                  .foregroundStyle(ui::ShapeStyle::secondary())}),
                  ui::Spacer(),
                  ui::when(transferring, [&] { return ui::View(ui::ProgressView(state.fraction(), 1.0).frame(70, std::nullopt)); })})
          .contentShape(ui::Rectangle())
          .onTapGesture([self] { self.handleTap(); });

  // The order of the branches matters: transferring comes first, so an installed model that is
  // being transferred shows Cancel and not Use and Delete. An unpublished model without a note
  // leaves this empty, and the row is then only its main line.
  std::optional<ui::View> controls;
  const std::shared_ptr<DownloadableModel> m = model;
  if (transferring) {
    // This button pauses the manager; cancelAndDelete is reached from Delete.
    controls = d::rowButton(QStringLiteral("Cancel"), QStringLiteral("stop.circle"), [m] { m->manager->pause(); },
                            ui::ButtonRole::cancel);
  } else if (phase.kind == Kind::ready || model->installed()) {
    // A local copy lets the button's closure own the callback instead of reaching back into the
    // row.
    const auto select = onSelect;
    controls = ui::HStack(ui::VerticalAlignment::center(), 16.0,
                          {ui::when(!isSelected,
                                    [&] {
                                      return d::rowButton(QStringLiteral("Use this model"), QStringLiteral("checkmark.circle"),
                                                          [select] { if (select) select(); });
                                    }),
                           d::rowButton(QStringLiteral("Delete"), QStringLiteral("trash"),
                                        [m] { platform::detach(d::deleteModel(m)); }, ui::ButtonRole::destructive)});
  } else if (info.published) {
    controls = d::rowButton(QStringLiteral("Download"), QStringLiteral("arrow.down.circle"),
                            [m] { platform::detach(m->download()); });
  } else if (info.note) {
    controls = ui::Text(*info.note).font(ui::Font::caption2()).foregroundStyle(ui::ShapeStyle::tertiary());
  }
  ui::Views parts{mainLine};
  if (controls) parts.push_back(*controls);
  return ui::VStack(ui::HorizontalAlignment::leading(), 8.0, std::move(parts))
      .padding(ui::Edges::vertical(), 2)
      .accessibilityIdentifier(QStringLiteral("model-row-") + model->infoID);
}

const std::function<QString(qint64)> &ChatModelSheet::byteFormatter() {
  // Built on the first call and kept for the life of the process, so the returned reference stays
  // valid.
  static const std::function<QString(qint64)> formatter = &modelByteCountText;
  return formatter;
}

void ChatModelSheet::select(const std::shared_ptr<DownloadableModel> &model) {
  // Choosing the current model again changes nothing in the store, but the defaults are written
  // either way.
  ChatModelStore::shared().selectedModelID.setIfChanged(model->infoID);
  platform::UserDefaults::standard().set(QString::fromLatin1(ChatModelStore::kSelectedModelKey), model->infoID);
}

ui::View ChatModelSheet::body(ui::Context &ctx) const {
  const ui::DismissAction dismiss = ctx.environment<ui::DismissKey>();
  ChatModelStore &store = ChatModelStore::shared();
  ctx.observe(store);
  const QString selected = store.selectedModelID();
  // Rows are identified by infoID, so two models with the same one could not be told apart here.
  const auto rows = ui::ForEach(
      store.models(), [](const std::shared_ptr<DownloadableModel> &m) { return m->infoID; },
      [selected](const std::shared_ptr<DownloadableModel> &m) {
        // The empty braces stand for the component base, and the rest fill ModelRow's fields in
        // the order they are declared, so reordering those fields means reordering these values.
        return ui::View(ModelRow{{}, m, m->infoID == selected, ChatModelSheet::byteFormatter(), [m] { select(m); }});
      });
  return ui::NavigationStack(
             ui::List({ui::Section(QStringLiteral("Offline models"), {rows},
                                   QStringLiteral("Models run entirely on your device — nothing leaves this computer. "
                                                  "Download one, then click it to use it in the chat."))})
                 .task(&model_sheet_detail::refreshStore)
                 .navigationTitle(QStringLiteral("Models"))
                 .toolbar({ui::ToolbarItem{ui::ToolbarPlacement::cancellationAction,
                                           ui::Button(QStringLiteral("Done"), [dismiss] { dismiss(); })}}))
      .presentationDetents({ui::PresentationDetent::medium(), ui::PresentationDetent::large()});
}

}  // namespace vantry
