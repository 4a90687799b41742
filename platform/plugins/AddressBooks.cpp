// The address books plugin: Evolution Data Server's client library and the
// stack under it (camel, NSS, libphonenumber, Kerberos ...) load only when a
// person first imports contacts. It links Qt and that library alone, so no
// platform state is copied into it; what it would log goes back to the caller.
// GLib's headers come first: Qt's keyword macros (signals) break them.
#include <libebook/libebook.h>

#include "platform/system/EvolutionAddressBooks.h"

#include <memory>

namespace platform::EvolutionAddressBooks {
namespace {
// Not waiting for a book to be online: a remote one answers from its cache.
constexpr guint32 connectSeconds = guint32(-1);

struct ErrorFree {
  void operator()(GError *e) const { g_error_free(e); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;
struct ObjectUnref {
  void operator()(gpointer o) const { g_object_unref(o); }
};
template <class T>
using Ref = std::unique_ptr<T, ObjectUnref>;

QString text(const char *s) { return s ? QString::fromUtf8(s).trimmed() : QString(); }
QString message(const ErrorPtr &e) { return e ? QString::fromUtf8(e->message) : QStringLiteral("unknown error"); }

AddressBookContact contactOf(EContact *c) {
  AddressBookContact out;
  out.identifier = text(static_cast<const char *>(e_contact_get_const(c, E_CONTACT_UID)));
  out.fullName = text(static_cast<const char *>(e_contact_get_const(c, E_CONTACT_FULL_NAME)));
  if (out.fullName.isEmpty()) {
    if (auto *name = static_cast<EContactName *>(e_contact_get(c, E_CONTACT_NAME))) {
      char *joined = e_contact_name_to_string(name);
      out.fullName = text(joined);
      g_free(joined);
      e_contact_name_free(name);
    }
  }
  out.organization = text(static_cast<const char *>(e_contact_get_const(c, E_CONTACT_ORG)));
  auto *emails = static_cast<GList *>(e_contact_get(c, E_CONTACT_EMAIL));
  for (GList *l = emails; l; l = l->next) {
    const QString email = text(static_cast<const char *>(l->data));
    if (!email.isEmpty()) out.emails.push_back(email);
  }
  g_list_free_full(emails, g_free);
  return out;
}

void readEveryBook(Read &read) {
  GError *raw = nullptr;
  Ref<ESourceRegistry> registry(e_source_registry_new_sync(nullptr, &raw));
  ErrorPtr error(raw);
  if (!registry) {
    read.warnings << QStringLiteral("Contacts: the address book registry did not answer: %1").arg(message(error));
    return;
  }
  read.registry = true;
  GList *sources = e_source_registry_list_enabled(registry.get(), E_SOURCE_EXTENSION_ADDRESS_BOOK);
  EBookQuery *everything = e_book_query_any_field_contains("");
  char *query = e_book_query_to_string(everything);
  e_book_query_unref(everything);
  for (GList *l = sources; l; l = l->next) {
    auto *source = static_cast<ESource *>(l->data);
    ++read.sources;
    const QString name = text(e_source_get_display_name(source));
    raw = nullptr;
    Ref<EClient> client(e_book_client_connect_sync(source, connectSeconds, nullptr, &raw));
    error.reset(raw);
    GSList *contacts = nullptr;
    if (client) {
      raw = nullptr;
      if (!e_book_client_get_contacts_sync(E_BOOK_CLIENT(client.get()), query, &contacts, nullptr, &raw))
        error.reset(raw);
    }
    if (error) {
      read.warnings << QStringLiteral("Contacts: the address book %1 could not be read: %2").arg(name, message(error));
      read.problems << QStringLiteral("The address book “%1” couldn’t be read.").arg(name);
      ++read.unreadable;
      continue;
    }
    for (GSList *c = contacts; c; c = c->next) read.contacts.push_back(contactOf(E_CONTACT(c->data)));
    g_slist_free_full(contacts, g_object_unref);
  }
  g_free(query);
  g_list_free_full(sources, g_object_unref);
}

}  // namespace
}  // namespace platform::EvolutionAddressBooks

extern "C" __attribute__((visibility("default"))) void vantryReadAddressBooks(platform::EvolutionAddressBooks::Read &read) {
  platform::EvolutionAddressBooks::readEveryBook(read);
}
