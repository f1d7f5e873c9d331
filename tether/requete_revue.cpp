/*
 * Decides from the bytes received so far whether a request needs more data, gets a refusal or is
 * ready to handle. lireRequete() keeps no state: the caller passes the whole accumulated buffer
 * again after each read, until the result is no longer Attendre.
 */
#include "tether/requete_revue.h"

#include <QList>

namespace vantorel::tether {

namespace {

LectureRequete refus(int status, const char* raison, const char* corps) {
    LectureRequete l;
    l.etat = LectureRequete::Repondre;
    l.status = status;
    l.raison = raison;
    l.type = "text/plain";
    l.corpsReponse = corps;
    return l;
}

}  // namespace

// The limit of 18 digits keeps any accepted text below the largest qint64, so toLongLong() on it
// cannot overflow.
bool chiffresSeulement(const QByteArray& texte) {
    if (texte.isEmpty() || texte.size() > 18) return false;
    for (const char c : texte)
        if (c < '0' || c > '9') return false;
    return true;
}

LectureRequete lireRequete(const QByteArray& tampon) {
    const qsizetype fin = tampon.indexOf("\r\n\r\n");
    if (fin < 0) {
        // A default LectureRequete is in state Attendre.
        if (tampon.size() <= kEnTeteMax) return {};
        return refus(431, "Request Header Fields Too Large", "en-tetes trop longs");
    }
    if (fin > kEnTeteMax) return refus(431, "Request Header Fields Too Large", "en-tetes trop longs");
    const QByteArray entete = tampon.left(fin);
    const qsizetype finLigne = entete.indexOf("\r\n");
    const QByteArray ligne = finLigne < 0 ? entete : entete.left(finLigne);
    const QList<QByteArray> parts = ligne.split(' ');
    // Split on single spaces, "GET /list HTTP/1.1" gives three parts; a doubled space gives four
    // and is refused.
    if (parts.size() != 3 || parts[0].isEmpty() || !parts[1].startsWith('/') || !parts[2].startsWith("HTTP/1."))
        return refus(400, "Bad Request", "requete invalide");
    qint64 longueur = -1;
    const QList<QByteArray> lignes = entete.split('\n');
    for (qsizetype i = 1; i < lignes.size(); ++i) {
        const QByteArray champ = lignes[i].trimmed();
        const qsizetype deuxPoints = champ.indexOf(':');
        if (deuxPoints <= 0) continue;
        const QByteArray nom = champ.left(deuxPoints).trimmed().toLower();
        const QByteArray valeur = champ.mid(deuxPoints + 1).trimmed();
        // Chunked bodies are not decoded, so without this refusal the body length would be read
        // wrongly.
        if (nom == "transfer-encoding") return refus(411, "Length Required", "corps fragmente non pris en charge");
        if (nom == "content-length") {
            if (!chiffresSeulement(valeur)) return refus(400, "Bad Request", "longueur de corps invalide");
            const qint64 v = valeur.toLongLong();
            // Repeated lengths pass only when equal: 5 and 5 give 5, while 5 and 6 are refused as
            // ambiguous.
            if (longueur >= 0 && v != longueur) return refus(400, "Bad Request", "longueur de corps invalide");
            longueur = v;
        }
    }
    if (longueur < 0) longueur = 0;
    if (longueur > kCorpsMax) return refus(413, "Payload Too Large", "corps trop long");
    const QByteArray corps = tampon.mid(fin + 4);
    // The size limit was checked first, so the wait is never for a body longer than kCorpsMax.
    if (corps.size() < longueur) return {};
    LectureRequete l;
    l.etat = LectureRequete::Traiter;
    l.methode = parts[0];
    l.cible = QString::fromUtf8(parts[1]);
    l.corps = corps.left(longueur);
    return l;
}

QByteArray reponseHttp(int status, const QByteArray& raison, const QByteArray& type, const QByteArray& corps) {
    QByteArray r;
    r.reserve(160 + corps.size());
    r += "HTTP/1.1 " + QByteArray::number(status) + ' ' + raison + "\r\n";
    r += "Content-Type: " + type + "\r\n";
    r += "Content-Length: " + QByteArray::number(corps.size()) + "\r\n";
    // Connection: close fits a server that answers one request a connection.
    r += "Cache-Control: no-store\r\nConnection: close\r\n\r\n";
    r += corps;
    return r;
}

}  // namespace vantorel::tether
