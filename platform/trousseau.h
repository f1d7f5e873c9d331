#pragma once
// Passwords kept in the desktop's Secret Service (libsecret): one generic
// item per (service, account), in the default collection. Without a Secret
// Service nothing is written anywhere else. Blocking calls on the session
// bus; each answers in a few milliseconds on a local keyring.

#include <QString>

namespace vantorel::keychain {

// Stores the secret, replacing an item of the same service and account. On
// failure, *error (when not null) gets the message with the error code.
bool save(const QString& service, const QString& account, const QString& secret, QString* error);
// True when an item was found; *secret (when not null) then gets it, and is
// left untouched otherwise.
bool load(const QString& service, const QString& account, QString* secret);
// Removes the item; a missing item or a missing service is harmless.
void remove(const QString& service, const QString& account);

}  // namespace vantorel::keychain
