#pragma once
// The run of one upload on its worker thread: hash the file, open or resume
// a server session, send the missing chunks, finalise, and word a failure or
// a cancellation. Every request is a multipart/form-data POST to
// "<address>/retour.php" naming its kind in the field "etape". The client
// (envoi_client.h) calls executerEtapes and rapportAnnulation; the rest is
// here for them and for the tests. Each call runs wholly on the calling
// thread.

#include "retour/envoi_ardelune.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>

class QFile;

namespace vantorel::retour {

using Drapeau = std::shared_ptr<std::atomic<bool>>;

// The connection the requests go through, kept from one to the next.
struct CanalMorceaux;

// The run's network context. The requests go through libcurl (which sends
// each request's last bytes without waiting for the previous ones to be
// acknowledged) on `canal`, made by the first request and let go with the
// session, on the run's thread.
struct Session {
    QUrl url;
    Drapeau drapeauAnnulation;
    Drapeau drapeauDetruit;
    std::shared_ptr<CanalMorceaux> canal = {};
};

// Called from the run's thread.
struct Rappels {
    std::function<void(const QString& libelle)> etape;
    std::function<void(qint64 envoyes, qint64 total)> progression;
    std::function<void(const QString& jeton, const QString& empreinte)> ouvert;
};

struct Avancement {
    QString jeton;
    bool ouvertureEnvoyee = false;
    bool finalisationEnvoyee = false;
};

struct Reponse {
    int statut = 0;
    QJsonObject corps;
    bool erreurReseau = false;
    bool interrompue = false;
    bool envoyee = false;
    QString texteErreur;
    int attente = -1;  // Retry-After in seconds
};

struct ResultatEnvoi {
    int code = 0;  // 0 done, 1 failed, 2 cancelled
    QString message;
    bool reprenable = false;
    bool numeroUtile = false;
    bool annulationTardive = false;
};

struct ContexteEchec {
    bool etapeOuverture = false;
    bool sessionOuverte = false;
    qint64 tailleMorceau = 0;
};

using Champs = QList<QPair<QByteArray, QByteArray>>;

inline constexpr int kDelaiRequeteMs = 60000;
inline constexpr int kDelaiEtatAnnulationMs = 10000;
inline constexpr qint64 kBlocEmpreinte = 4 * 1024 * 1024;

// `adresse` + "/retour.php", read in tolerant mode.
QUrl adresseRequete(const QString& adresse);

// One request: the fields in order, then `morceau` as the part "donnees"
// when given; `surEnvoi` gets the chunk bytes sent so far.
Reponse envoyerRequete(Session& session, const Champs& champs, const QByteArray* morceau,
                       const std::function<void(qint64)>& surEnvoi, const std::atomic<bool>& interruption,
                       int delaiMs);

// After a 429 asking 0 to 120 s: says so, waits (at least 1 s, or
// ARL_RETOUR_ATTENTE_MS; ending early on cancel) and returns true unless
// cancelled.
bool respecterPause(const Reponse& reponse, const Session& session, const Rappels& rappels);

ResultatEnvoi interpreterEchec(const Reponse& reponse, const ContexteEchec& contexte);

// Reads "taille_morceau" into the context and "nombre_morceaux"; true when
// the size is at least 1 and the count covers `tailleFichier` exactly.
bool verifierLimites(const QJsonObject& corps, qint64 tailleFichier, ContexteEchec* contexte, qint64* nombre);

// `jeton` and `empreinte` empty for a fresh upload, else the session to
// resume and the file's digest when it was opened.
ResultatEnvoi executerEtapes(const EnvoiArdelune& envoi, const QString& jeton, const QString& empreinte,
                             Session& session, const std::atomic<bool>& annulation, const Rappels& rappels,
                             Avancement& avancement);

// After a run that ended cancelled: what stays on the server.
ResultatEnvoi rapportAnnulation(const EnvoiArdelune& envoi, Session& session, const Rappels& rappels,
                                Avancement& avancement);

// SHA-256 of `fichier` read in 4 MiB blocks from its start, as 64
// lower-case hex digits; empty on a read failure or when `annulation` is
// raised (then *annule is set).
QByteArray empreinteFichier(QFile& fichier, const std::atomic<bool>& annulation, bool* annule);

}  // namespace vantorel::retour
