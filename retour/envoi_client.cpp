/*
 * Runs one upload at a time on a named thread and brings its news back to the interface thread as
 * queued calls. envoyer and reprendre check their conditions and go through lancer, which hands
 * the thread copies of what it needs; appliquerResultat ends the run and emits its final signal.
 * The token and digest arrive while the run goes on and are kept for a later resume. Two shared
 * flags reach the thread: one cancels the current run, the other says that the client is being
 * destroyed.
 */
#include "retour/envoi_client.h"

#include "maj/update_manager.h"
#include "retour/envoi_etapes.h"
#include "ui/tasks/fil_nomme.h"

#include <QMetaObject>
#include <QPointer>

#ifndef ARL_ADRESSE_RETOUR
#define ARL_ADRESSE_RETOUR "https://retour.a-definir.ardelune.invalid"
#endif

namespace vantorel {

EnvoiArdeluneClient::EnvoiArdeluneClient(QObject* parent) : EnvoiArdeluneClient(urlParDefaut(), parent) {}

EnvoiArdeluneClient::EnvoiArdeluneClient(const QString& adresse, QObject* parent)
    : QObject(parent), adresse_(adresse), drapeauDetruit_(std::make_shared<std::atomic<bool>>(false)) {}

EnvoiArdeluneClient::~EnvoiArdeluneClient() {
    // Raised before the cancel flag, so that a run that stops because of the latter finds this one
    // set and skips the cancellation report, whose request would prolong the wait.
    drapeauDetruit_->store(true);
    if (drapeauAnnulation_) drapeauAnnulation_->store(true);
    fil_.reset();  // waits for the run's end
}

QString EnvoiArdeluneClient::urlParDefaut() { return QStringLiteral(ARL_ADRESSE_RETOUR); }

bool EnvoiArdeluneClient::adresseEstProvisoire(const QString& adresse) {
    return UpdateManager::feedUrlIsPlaceholder(adresse);
}

bool EnvoiArdeluneClient::ouvert() const { return !adresseEstProvisoire(adresse_); }

bool EnvoiArdeluneClient::envoyer(const EnvoiArdelune& envoi) {
    if (enCours_ || !envoi.consentement || !ouvert()) return false;
    // Kept for reprendre, which sends the same description again; the old token goes, so a failure
    // before the server's answer cannot offer to resume an earlier upload.
    envoi_ = envoi;
    jeton_.clear();
    empreinte_.clear();
    numeroUtile_ = false;
    lancer(false);
    return true;
}

bool EnvoiArdeluneClient::reprendre() {
    if (enCours_ || !reprenable_ || jeton_.isEmpty() || !envoi_.consentement || !ouvert()) return false;
    lancer(true);
    return true;
}

bool EnvoiArdeluneClient::peutReprendre() const { return reprenable_ && !jeton_.isEmpty(); }

void EnvoiArdeluneClient::annuler() {
    // Null until a first run has started; after a run's end the flag is still there but nothing
    // reads it.
    if (drapeauAnnulation_) drapeauAnnulation_->store(true);
}

void EnvoiArdeluneClient::lancer(bool reprise) {
    reprenable_ = false;
    annulationTardive_ = false;
    enCours_ = true;
    // A new flag for each run: the previous one may still be raised from a cancel and would stop
    // this run at once.
    drapeauAnnulation_ = std::make_shared<std::atomic<bool>>(false);
    fil_.reset();  // the previous run's thread, already at its end
    // The thread works on copies, because the members belong to the interface thread and may
    // change there during the run.
    const QPointer<EnvoiArdeluneClient> client(this);
    const EnvoiArdelune envoi = envoi_;
    const QString jeton = reprise ? jeton_ : QString();
    const QString empreinte = reprise ? empreinte_ : QString();
    const QUrl url = retour::adresseRequete(adresse_);
    const auto annulation = drapeauAnnulation_;
    const auto detruit = drapeauDetruit_;
    fil_ = std::make_unique<taches::FilNomme>(QStringLiteral("envoi-retour"), [=] {
        // Every call back is queued to the client, unless it is going away.
        const auto poster = [client, detruit](auto appel) {
            if (detruit->load() || client.isNull()) return;
            QMetaObject::invokeMethod(client.data(), std::move(appel), Qt::QueuedConnection);
        };
        retour::Session session{url, annulation, detruit};
        retour::Rappels rappels;
        rappels.etape = [&](const QString& t) { poster([client, t] { if (client) emit client->etape(t); }); };
        rappels.progression = [&](qint64 a, qint64 b) {
            poster([client, a, b] { if (client) emit client->progression(a, b); });
        };
        // Queued before the run's result, so the token is in place when appliquerResultat decides
        // whether a resume is possible.
        rappels.ouvert = [&](const QString& j, const QString& e) {
            poster([client, j, e] {
                if (!client) return;
                client->jeton_ = j;
                client->empreinte_ = e;
            });
        };
        retour::Avancement avancement;
        retour::ResultatEnvoi resultat =
            retour::executerEtapes(envoi, jeton, empreinte, session, *annulation, rappels, avancement);
        if (detruit->load()) return;
        // A cancelled run asks the server what it holds; the result may turn into a success if the
        // upload was already complete.
        if (resultat.code == 2) resultat = retour::rapportAnnulation(envoi, session, rappels, avancement);
        poster([client, resultat] {
            if (client) client->appliquerResultat(resultat);
        });
    });
}

void EnvoiArdeluneClient::appliquerResultat(const retour::ResultatEnvoi& r) {
    // Cleared before any signal is emitted, so that a slot may start the next run directly.
    enCours_ = false;
    if (r.code == 2 || r.code == 1) {
        // Without a token there is nothing to resume and no number to show, whatever the result
        // says.
        reprenable_ = r.reprenable && !jeton_.isEmpty();
        numeroUtile_ = r.numeroUtile && !jeton_.isEmpty();
        if (r.code == 2)
            emit annule(r.message);
        else
            emit echec(r.message, reprenable_);
        return;
    }
    reprenable_ = false;
    numeroUtile_ = false;
    // Set before the signal, for a slot of termine to read.
    annulationTardive_ = r.annulationTardive;
    emit termine(jeton_);
}

}  // namespace vantorel

#include "moc_envoi_client.cpp"
