#pragma once
// The local control handler: it owns the control server, starts or stops it
// with the user's preference, refuses write commands while control is
// read-only, decides which paths a request may name, and runs the commands
// that read the library, steer its selection, read and write flat develop
// settings and look at the window. Interface thread only; the window is its
// parent and deletes it first in its own destructor.

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>
#include <utility>

#include "automation/control_protocol.h"
#include "automation/control_server.h"
#include "engine/model/cancel_token.h"
#include "export/export_result.h"
#include "export/export_settings.h"
#include "ui/tasks/taches.h"

namespace vantorel {

class Catalog;
class MainWindow;
class PanneauAuto;
struct PhotoRecord;

// The version "get_status" and "etat" report.
inline constexpr char kVersionPilotage[] = "1.0.16";

// The request's client, trimmed; "un assistant" when blank.
QString nomClient(const controle::Requete& requete);

// The summary of a photo that the read tools list; "edited" is false without
// a catalogue.
QJsonObject resumePhoto(const PhotoRecord& photo, Catalog* catalogue);
// The same with "edited" already known.
QJsonObject resumePhoto(const PhotoRecord& photo, bool edite);
// The ids among these whose photo has develop history, in one query.
std::set<std::int64_t> idsEdites(Catalog& catalogue, const std::vector<std::int64_t>& ids);

// Whether the panel offers its editing mode (automatic crop).
bool editingPropose(const PanneauAuto* panneau);

// The canonical text of develop settings: read over the defaults, the
// defaults when empty or unreadable, written back. Key order, spacing and
// defaulted groups do not change it.
QString normaliserReglages(const std::string& json);

class PilotageLocal : public QObject {
    Q_OBJECT
public:
    using Reponse = controle::ServeurControle::Reponse;

    // One photo of a settings passage: its stored text before and after.
    struct EcriturePhoto {
        qint64 photo = -1;
        std::string avant;
        std::string apres;
    };
    // What "undo_last" can take back.
    struct PassageAnnulable {
        QString libelle;
        QString client;
        bool autoPasse = false;
        QList<EcriturePhoto> ecritures;
        // The catalogue file the pass wrote to: another one restores nothing.
        QString catalogue;
        // An Auto pass: the panel's record of it, which it replaces with
        // the next pass's.
        std::weak_ptr<const void> passeAuto;
    };
    // What the end of an Auto run watches: the panel (or a stand-in), whether
    // its pass still runs, its summary and its record of the pass.
    struct SuiviAuto {
        QPointer<QObject> panneau;
        std::function<bool()> enCours;
        std::function<QString()> resume;
        std::function<std::shared_ptr<const void>()> passe;
        QString mode;
        QString client;
        int photos = 0;
    };
    // Ticks every 100 ms until the pass ends or the panel is gone, then
    // pushes the Auto pass and replies once.
    void suivreAuto(SuiviAuto suivi, Reponse reponse);
    // The ticks the last watched run took (test hook).
    int derniersToursAuto() const { return toursAuto_; }
    // One file of an export task, or one photo's error.
    struct ResultatTache {
        bool ok = false;
        QString chemin;
        QString erreur;
    };
    // An export task: the worker fills resultats (under verrou) and faits,
    // and polls annulation; everything else is touched on this thread.
    struct TacheExport {
        QString id;
        QString client;
        QString recette;
        QString dossierSortie;
        int total = 0;
        std::atomic<int> faits{0};
        std::atomic<bool> termine{false};
        QDateTime debut;
        QDateTime fin;
        mutable QMutex verrou;
        QList<ResultatTache> resultats;
        CancelToken annulation;
        QDateTime annuleeA;
        QList<std::function<void()>> attentes;  // run once, when the task ends
        std::function<void()> repondre;         // the export request's reply, once
    };
    using Exporteur = std::function<QList<exporter::ExportResult>(const PhotoRecord&, const QList<exporter::ExportRecipe>&,
                                                                   const QString& dossier, bool ecraser,
                                                                   const CancelToken* annulation)>;
    // The worker of a task: each photo in order with a copy of the recipe.
    // A failure while the task is cancelled ends the loop and is neither
    // counted nor listed.
    static void executerTache(TacheExport& tache, const std::vector<PhotoRecord>& photos,
                              const exporter::ExportRecipe& recette, bool ecraser, const Exporteur& exporteur);

    static constexpr int kPassagesMax = 20;

    explicit PilotageLocal(MainWindow* fenetre);
    ~PilotageLocal() override;

    // Starts or stops the server to match "controle/pilotageLocal".
    void appliquerPreference();
    // The support folder, then the catalogue file's folder and the
    // catalogue's folders when one is open.
    QStringList racinesAutorisees() const;
    // Whether a request may name the path. "confirmer" lifts the roots rule,
    // except for a write while control is read-only; never the absolute rule.
    bool cheminPermis(const QString& chemin, const controle::Requete& requete, QString* erreur,
                      bool ecriture = false) const;
    void traiter(const controle::Requete& requete, Reponse reponse);
    static bool estEcriture(const QString& commande);
    // True, with the callback moved out, when the command is a tool.
    bool traiterOutil(const controle::Requete& requete, Reponse& reponse);

    // The photo ids a tool acts on: "photo_ids", else the window's targets.
    // Empty exactly when *erreur was set.
    QList<qint64> cibles(const QJsonObject& arguments, QString* erreur) const;

    // "Piloté par <client> : <message>" on the window's status line.
    void annoncer(const QString& client, const QString& message);
    // Writes each (photo, settings text) with a history step under libelle,
    // through the develop view for the photo it shows and through the
    // catalogue's writer for the others; a photo changed meanwhile, gone or
    // refused is skipped. Pushes one passage when anything was written,
    // refreshes the rows, then calls fin with the number written, on this
    // thread.
    void ecrireReglages(QList<std::pair<qint64, std::string>> ecritures, const QString& libelle,
                        const QString& client, std::function<void(int ecrites)> fin);

    // The handler's background work (exports, previews): each work polls its
    // token, which the destructor raises before it waits for them all.
    taches::GroupeTaches& travaux() { return *travaux_; }

    const QList<PassageAnnulable>& passages() const { return passages_; }
    // The state object of a task ("running", "cancelling", "cancelled",
    // "done" or "failed").
    QJsonObject etatTache(const TacheExport& tache) const;
    // Ends a task on this thread: its notice, its pending reply, its waiters.
    void terminerTache(const std::shared_ptr<TacheExport>& tache);
    const QList<std::shared_ptr<TacheExport>>& tachesExport() const { return tachesExport_; }
    // The wait, in seconds, that the last "export" request armed (test hook).
    int derniereAttenteExport() const { return derniereAttente_; }
    // Where previews are rendered: "<support folder>/apercus".
    static QString dossierApercus();
    // A preview's recipe: PNG, 8 bits, quality 90, long edge `taille`.
    static exporter::ExportRecipe recetteApercu(int taille);
    static constexpr int kApercusGardes = 50;
    // The exporter of export tasks and previews (the real one unless a test
    // replaces it).
    void remplacerExporteur(Exporteur exporteur) { exporteur_ = std::move(exporteur); }
    const QString& derniereErreurDemarrage() const { return erreurDemarrage_; }
    controle::ServeurControle* serveur() const { return serveur_; }

private:
    Catalog* catalogue() const;
    void empiler(PassageAnnulable passage);
    // The grid rows of the photos read again, a few each turn, then the
    // toolbar's selection state; then puis.
    void rafraichirLignes(QList<qint64> photos, std::function<void()> puis);

    // Tools
    void getStatus(Reponse reponse);
    void listPhotos(const controle::Requete& requete, Reponse reponse);
    void getSelection(Reponse reponse);
    void setSelection(const controle::Requete& requete, Reponse reponse);
    void getSettings(const controle::Requete& requete, Reponse reponse);
    void setSettings(const controle::Requete& requete, Reponse reponse);
    void undoLast(const controle::Requete& requete, Reponse reponse);
    void exportPhotos(const controle::Requete& requete, Reponse reponse);
    void exportStatus(const controle::Requete& requete, Reponse reponse);
    void exportCancel(const controle::Requete& requete, Reponse reponse);
    void renderPreview(const controle::Requete& requete, Reponse reponse);
    void runAuto(const controle::Requete& requete, Reponse reponse);
    void listPresets(Reponse reponse);
    void applyPreset(const controle::Requete& requete, Reponse reponse);
    void listProfiles(Reponse reponse);
    void applyProfile(const controle::Requete& requete, Reponse reponse);
    void appliquerPreset(const controle::Requete& requete, Reponse reponse);
    void appliquerReglages(const controle::Requete& requete, Reponse reponse);
    void exporterPhoto(const controle::Requete& requete, Reponse reponse);
    PanneauAuto* panneauAuto() const;
    void annulerPassageAuto(const PassageAnnulable& passage, bool memeCatalogue, const QString& client, Reponse reponse);
    QString cheminCatalogue() const;
    std::shared_ptr<TacheExport> tacheParId(const QString& id) const;
    // French commands
    void etat(Reponse reponse);
    void executer(const controle::Requete& requete, Reponse reponse);
    void ouvrirPhoto(const controle::Requete& requete, Reponse reponse);
    void capture(const controle::Requete& requete, Reponse reponse);
    void listerCommandes(Reponse reponse);

    QList<PassageAnnulable> passages_;  // oldest first, at most kPassagesMax
    MainWindow* fenetre_ = nullptr;
    controle::ServeurControle* serveur_ = nullptr;
    QString erreurDemarrage_;
    std::unique_ptr<taches::GroupeTaches> travaux_;
    QList<std::shared_ptr<TacheExport>> tachesExport_;
    qint32 compteurExports_ = 0;
    int derniereAttente_ = -1;
    int toursAuto_ = 0;
    Exporteur exporteur_;
};

namespace pilotage {
// The path key by which two photo paths are the same photo: the canonical
// path of an existing file, else the cleaned absolute path.
QString cleChemin(const QString& chemin);
// Writes octets to a new file at chemin, which must lie in the folder
// dossierVerifie (canonical): the folder is opened once, checked to be that
// folder, and the file is written there under a temporary name and renamed
// without replacing anything; with racines, the folder's real path must lie
// in one of them. False with the reason in *erreur; *existe is set when the
// name was taken.
bool ecrireSansRemplacer(const QString& chemin, const QByteArray& octets, QString* erreur, bool* existe,
                         const QStringList* racines);
}  // namespace pilotage

}  // namespace vantorel
