#pragma once
// The local control boundary's wire format and stored files: one JSON request
// per line, compact replies, the user's support folder (socket, token file,
// request journal), the two settings that open the boundary and make it
// read-only, and the rule that keeps a path inside allowed folders. Messages
// here are protocol texts, not interface texts. Caller's thread.

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

class QSettings;

namespace vantorel::controle {

// One decoded request.
struct Requete {
    QJsonValue id = QJsonValue::Null;  // echoed unchanged in the reply
    QString commande;                   // never empty in an accepted request
    QJsonObject arguments;
    bool confirmer = false;  // top-level "confirmer" true, else "arguments"."confirmer" true
    QString jeton;
    QString client;  // at most kLongueurClient UTF-16 units
};

inline constexpr int kLongueurClient = 40;
inline constexpr qint64 kTailleJournal = 5 * 1024 * 1024;  // rotated beyond this
inline constexpr int kReglagesJournal = 2000;              // bytes of "reglages" kept in the journal

// Decodes one trimmed line into r (reset first; what was decoded before a
// refusal stays, so that the refusal echoes the id).
bool lireRequete(const QByteArray& ligne, Requete* r, QString* message = nullptr);

// Reply lines, compact, keys in ascending order, line feed included.
QByteArray reponseOk(const QJsonValue& id, const QJsonValue& resultat);
QByteArray reponseErreur(const QJsonValue& id, const QString& message);

// "ARL_CONTROLE_DOSSIER" when set, else the user's data folder followed by
// "/Ardelune Studio"; cleaned, never created here.
QString dossierSupport();
// Creates the folder and its parents, sets it to 0700, and checks that it is a
// real folder (not a link) owned by this user with that mode: anything else
// fails and nothing is written there.
bool preparerDossierSupport(QString* message = nullptr);
QString cheminSocket();
QString cheminJournal();
QString cheminJeton();

// The settings "controle/pilotageLocal" (default false) and
// "controle/lectureSeule" (default true), read and written through a fresh
// default settings object at every call.
bool pilotageAutorise();
bool lectureSeule();
void poserPilotageAutorise(bool oui);
void poserLectureSeule(bool oui);
// The same through `r`, which the caller flushes.
void poserPilotageAutorise(QSettings& r, bool oui);
void poserLectureSeule(QSettings& r, bool oui);

// The token of the token file (32 characters or more), else a new one of 64
// hexadecimal digits written there (0600). Empty when neither works.
QString jetonLocal(QString* message = nullptr);
// Equality in a time that does not depend on where the tokens differ; an
// empty presented token is never equal.
bool jetonsEgaux(const QString& presente, const QString& attendu);

// Whether chemin lies inside one of the racines, by canonical forms (links
// of the existing part resolved, the rest cleaned).
bool cheminDans(const QString& chemin, const QStringList& racines);

// Appends one journal entry (never the id or the token); reports nothing.
void journaliser(const Requete& r, bool ok, const QString& detail);

namespace detail {
// The canonical form cheminDans compares; exposed to its tests.
QString formeCanonique(const QString& chemin);
// At most `max` bytes of a UTF-8 text, never ending inside a character.
QByteArray couperUtf8(const QByteArray& texte, int max);
}  // namespace detail

}  // namespace vantorel::controle
