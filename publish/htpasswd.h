#pragma once
// The password files of a protected gallery: the Apache MD5-crypt ("$apr1$")
// hash, the ".htpasswd" line and the ".htaccess" text. The clear password
// goes into the hash only.

#include <QByteArray>
#include <QString>

namespace vantorel::gallery {

// "$apr1$" + salt + "$" + 22 characters. The password is hashed as UTF-8; the
// salt is cut to 8 UTF-8 bytes, a fixed one when empty, and any byte outside
// the crypt alphabet becomes ".".
QString apr1Hash(const QString& password, const QString& salt);

// user (colons removed, "client" when empty) + ":" + hash + LF.
QByteArray htpasswdLine(const QString& user, const QString& password, const QString& salt);

// The four lines of ".htaccess" naming serverPath (trailing "/" removed) + "/.htpasswd".
QByteArray htaccessText(const QString& serverPath);

}  // namespace vantorel::gallery
