// Drives Evolution Data Server on the session bus it is given, as a person's
// desktop would: stores contacts through its client library, and reads every
// source through the contact store.
// Usage: address-book-tool add <uid> <full name> <organisation> <email,email…>
//        address-book-tool read
// "read" prints "contact <uid>|<name>|<org>|<emails>" and "problem <sentence>" lines.
#include <libebook/libebook.h>

#include "platform/system/ContactStore.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

namespace {

int add(const QStringList &a) {
  GError *error = nullptr;
  ESourceRegistry *registry = e_source_registry_new_sync(nullptr, &error);
  if (!registry) return std::fprintf(stderr, "registry: %s\n", error->message), 1;
  ESource *source = e_source_registry_ref_builtin_address_book(registry);
  EClient *client = e_book_client_connect_sync(source, guint32(-1), nullptr, &error);
  if (!client) return std::fprintf(stderr, "connect: %s\n", error->message), 1;
  EContact *contact = e_contact_new();
  e_contact_set(contact, E_CONTACT_UID, a[0].toUtf8().constData());
  if (!a[1].isEmpty()) e_contact_set(contact, E_CONTACT_FULL_NAME, a[1].toUtf8().constData());
  if (!a[2].isEmpty()) e_contact_set(contact, E_CONTACT_ORG, a[2].toUtf8().constData());
  GList *emails = nullptr;
  for (const QString &e : a[3].split(u',', Qt::SkipEmptyParts)) emails = g_list_append(emails, g_strdup(e.toUtf8().constData()));
  e_contact_set(contact, E_CONTACT_EMAIL, emails);
  g_list_free_full(emails, g_free);
  char *uid = nullptr;
  if (!e_book_client_add_contact_sync(E_BOOK_CLIENT(client), contact, E_BOOK_OPERATION_FLAG_NONE, &uid, nullptr, &error))
    return std::fprintf(stderr, "add: %s\n", error->message), 1;
  g_free(uid);
  g_object_unref(contact);
  g_object_unref(client);
  g_object_unref(source);
  g_object_unref(registry);
  return 0;
}

int read() {
  const auto book = platform::ContactStore::readAll();
  if (!book.ok()) return std::printf("failed %s\n", qUtf8Printable(book.error().description)), 0;
  for (const auto &c : book->contacts)
    std::printf("contact %s|%s|%s|%s\n", qUtf8Printable(c.identifier), qUtf8Printable(c.fullName),
                qUtf8Printable(c.organization), qUtf8Printable(QStringList(c.emails.begin(), c.emails.end()).join(u',')));
  for (const QString &p : book->problems) std::printf("problem %s\n", qUtf8Printable(p));
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  if (args.value(0) == QLatin1String("add") && args.size() == 5) return add(args.mid(1));
  if (args.value(0) == QLatin1String("read") && args.size() == 1) return read();
  std::fprintf(stderr, "usage: address-book-tool add <uid> <name> <org> <emails> | read\n");
  return 2;
}
