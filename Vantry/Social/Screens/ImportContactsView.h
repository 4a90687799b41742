// Picking a friend from the address book: the contacts with a usable address,
// split into those that already have an account (one look-up for all of them)
// and those that do not, who can be invited. A tap hands the contact, with its
// account when it has one, to the presenter; this page sends nothing itself.
#pragma once

#include "Social/PartnerProfile.h"
#include "Social/ContactCandidate.h"
#include "Social/ContactsImporter.h"

#include "platform/core/Observable.h"
#include "platform/ui/Context.h"
#include "platform/ui/View.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace vantry {

// "Join me on Vantry — … Get the app at <web host> and add me as a friend."
QString friendInvitationText();
// The desktop's share control: a menu that copies the invitation or writes it in an e-mail.
ui::View invitationShareMenu(ui::View label, const QString &identifier);

class ImportContactsState : public platform::ObservableObject {
 public:
  ContactsImporter importer;
  platform::Published<QString> search{this};
  platform::Published<std::map<QString, PartnerProfile>> accounts{this};  // by lower-cased username
  platform::Published<bool> matchesResolved{this, false};
  platform::Published<bool> isMatching{this, false};

  enum class RowState { open, alreadyFriend, requestPending };
  struct Sections {
    std::vector<ContactCandidate> visible, matched, unmatched;
  };

  // Each showing: the friend requests, then (unless the book was read already) the book and the look-up.
  QCoro::Task<> loadAndMatch();
  QCoro::Task<> matchAccounts();
  // Filtered by the trimmed search, without the user's own card once the look-up named it.
  Sections sections(const std::optional<QString> &me) const;
  std::optional<PartnerProfile> accountFor(const ContactCandidate &c) const;
  static RowState rowState(const PartnerProfile &account);
};

struct ImportContactsView : ui::Component<ImportContactsView> {
  using OnPick = std::function<void(const ContactCandidate &, const std::optional<PartnerProfile> &)>;
  OnPick onPick;
  // Tests and the bench hand in the page's state; the page makes its own otherwise.
  std::shared_ptr<ImportContactsState> state;

  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
