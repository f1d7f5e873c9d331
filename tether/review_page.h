// The review page that the review server sends, and the QR code of its address.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace vantorel::tether {

// The page with its "%TITLE%" and "%TOKEN%" markers.
const QByteArray& pageRevueModele();
// The page with the title (or "Revue des captures" when empty) escaped for
// HTML and the token in place.
QByteArray buildIndexPage(const QString& title, const QByteArray& token);
// &, <, > and the double quote escaped.
QString echapperHtml(const QString& texte);

// A QR code of text (medium error correction): scale pixels a module (at least
// 1), a quiet zone of border modules (at least 0), black on white; an empty
// image and *error when the text does not fit.
QImage renderQr(const QString& text, int moduleSize, int border, QString* error = nullptr);
// Modules on a side plus twice border (0 when negative); 0 when it does not fit.
int qrModuleCount(const QString& text, int border);

}  // namespace vantorel::tether
