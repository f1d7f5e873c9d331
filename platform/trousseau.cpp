// GLib's headers use a name that Qt defines as a macro (also in a unity build).
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include "platform/trousseau.h"

#include <QByteArray>
#include <QCoreApplication>

namespace vantorel::keychain {

namespace {

// A generic schema: the item is found by its two attributes only.
const SecretSchema* schema() {
    // SECRET_SCHEMA_NONE makes libsecret match the schema name as well, so a changed name would no
    // longer find stored items. The entry with a null name ends the attribute list.
    static const SecretSchema s = {
        "studio.ardelune.app.Password",
        SECRET_SCHEMA_NONE,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &s;
}

}  // namespace

// Stores under the service and account pair, replacing an item with the same attributes. The call
// blocks until the secret service answers, which may involve an unlock prompt.
bool save(const QString& service, const QString& account, const QString& secret, QString* error) {
    // Named copies keep the UTF-8 buffers alive while libsecret reads their pointers.
    const QByteArray s = service.toUtf8();
    const QByteArray a = account.toUtf8();
    const QByteArray v = secret.toUtf8();
    const QByteArray label = (service + QLatin1Char(' ') + account).toUtf8();
    GError* err = nullptr;
    const gboolean ok = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.constData(),
                                                   v.constData(), nullptr, &err, "service", s.constData(),
                                                   "account", a.constData(), nullptr);
    // Read before the error is freed, since the message below shows it.
    const int code = err ? err->code : 0;
    if (err)
        g_error_free(err);
    if (ok && code == 0)
        return true;
    if (error)
        *error = QCoreApplication::translate("keychain",
                                             "Échec d'écriture dans le trousseau (code %1), le mot de passe "
                                             "sera redemandé à chaque publication.")
                     .arg(code);
    return false;
}

// False both when no item matches and when the lookup fails; *secret is then left unchanged. A
// null secret turns the call into a test of existence.
bool load(const QString& service, const QString& account, QString* secret) {
    const QByteArray s = service.toUtf8();
    const QByteArray a = account.toUtf8();
    GError* err = nullptr;
    gchar* v = secret_password_lookup_sync(schema(), nullptr, &err, "service", s.constData(), "account",
                                           a.constData(), nullptr);
    if (err)
        g_error_free(err);
    if (!v)
        return false;
    if (secret)
        *secret = QString::fromUtf8(v);
    // The QString holds its own copy by now; this call wipes libsecret's buffer and frees it.
    secret_password_free(v);
    return true;
}

// Errors are freed and dropped, so the caller gets no sign of whether an item was removed.
void remove(const QString& service, const QString& account) {
    const QByteArray s = service.toUtf8();
    const QByteArray a = account.toUtf8();
    GError* err = nullptr;
    secret_password_clear_sync(schema(), nullptr, &err, "service", s.constData(), "account", a.constData(),
                               nullptr);
    if (err)
        g_error_free(err);
}

}  // namespace vantorel::keychain
