// The review server's reading of one HTTP/1.1 request from the bytes of a
// connection, and the bytes of a response. No sockets: outside input only.
#pragma once

#include <QByteArray>
#include <QString>

namespace vantorel::tether {

inline constexpr qsizetype kEnTeteMax = 8192;
inline constexpr qsizetype kCorpsMax = 1024;
inline constexpr qsizetype kTamponMax = 9221;

struct LectureRequete {
    enum Etat { Attendre, Repondre, Traiter };
    Etat etat = Attendre;
    // Repondre: the refusal.
    int status = 0;
    QByteArray raison, type, corpsReponse;
    // Traiter: the request.
    QByteArray methode;
    QString cible;
    QByteArray corps;
};

// What the bytes received so far call for.
LectureRequete lireRequete(const QByteArray& tampon);

// The response bytes: status line, Content-Type, Content-Length,
// Cache-Control, Connection, blank line, body.
QByteArray reponseHttp(int status, const QByteArray& raison, const QByteArray& type, const QByteArray& corps);

// 1 to 18 ASCII digits.
bool chiffresSeulement(const QByteArray& texte);

}  // namespace vantorel::tether
