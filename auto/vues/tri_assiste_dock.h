#pragma once
// The "Tri assisté" dock of the main window: on request it analyses the
// photos selected in the grid in two passes on a background task (sharpness
// at once, then the eyes with the face models), shows the reject candidates
// one row each with its thumbnail, reason, confidence and check box, and lets
// the user reject, keep or set aside a candidate, reject every checked one
// and undo the last reject. Nothing is rejected without a gesture of the
// user. Interface thread only; the destructor stops the run and waits for
// its background work.

#include <QDockWidget>
#include <QHash>
#include <QPixmap>
#include <QImage>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "auto/tri/analyseur_tri.h"
#include "auto/tri/candidats.h"
#include "auto/tri/magasin_tri.h"
#include "auto/vues/contexte_tri_assiste.h"

class QCheckBox;
class QLabel;
class QMainWindow;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace vantorel {

class Catalog;
struct ArretAnalyse;
namespace taches {
class DerniereTache;
}
namespace resources {
class CatalogResources;
}

class TriAssisteDock : public QDockWidget {
    Q_OBJECT
public:
    using Chargeur = std::function<QImage(const tri::PhotoATrier&, QString*, QString*)>;
    using Detecteur = std::function<bool(const ai::PlanF32&, std::vector<ai::Visage>*, std::string*)>;

    struct Ligne {
        tri::Candidat candidat;
        QWidget* widget = nullptr;  // owned by the list widget; null until made
        QImage vignette;
        QString aideVignette;  // the thumbnail's tooltip
    };
    struct DrapeauAvant {
        qint64 photoId = 0;
        int32_t drapeau = 0;  // -1 rejected, 0 none, 1 picked
    };
    // One message of the analysis run, delivered in order on this thread.
    struct MessageRun;
    struct ResultatVignette;

    explicit TriAssisteDock(ContexteTriAssiste contexte, QWidget* parent = nullptr);
    ~TriAssisteDock() override;

    // Empty: the model store's default root.
    void setRacineModeles(const QString& racine);
    // Empty: the preview cache's default folder.
    void setDossierCache(const QString& dossier);
    // Replace the analyser's image loader and face detector for the next
    // runs; empty: its own.
    void setChargeur(Chargeur chargeur);
    void setDetecteur(Detecteur detecteur);

    // Refreshes every widget from the state.
    void majEtat();
    QString texteEtat() const { return messageEtat; }
    QString texteModele() const;
    // The window's catalogue when it is the one of the last analysis (same
    // handle, same file), else null: no flag is written into another one.
    Catalog* catalogueDeLAnalyse() const;
    bool ouvrirMagasin(Catalog* catalogue, QString* erreur);
    void poserCandidats(const tri::BilanTri& bilan, const std::vector<tri::PhotoATrier>& photos);
    // Makes the list again: its first rows at once, the next ones by slices
    // as it is scrolled towards its end.
    void reconstruireListe();
    QWidget* construireLigne(const Ligne& ligne);
    // Makes the next slice of rows not made yet.
    void construireSuite();
    void chargerVignettes();

    QList<qint64> candidatsAffiches() const;
    const tri::Candidat* candidat(qint64 id) const;
    // Null for a row not made yet (or not listed).
    QWidget* ligneDe(qint64 id) const;
    bool estCoche(qint64 id) const;
    // Checks the row's box without running its toggle handler.
    void setCoche(qint64 id, bool coche);

    // Decisions.
    void retirer(qint64 id);
    bool rejeter(qint64 id);
    int rejeterCoches();
    bool annulerDernierRejet();
    bool garder(qint64 id);
    void plusTard(qint64 id);

    // The analysis run.
    bool lancerAnalyse();
    void annulerAnalyse();
    // Stops the run if any and waits for the run and the thumbnail loading.
    void attendreFils();
    void onPremierPassage(const tri::BilanTri& bilan, const std::vector<tri::PhotoATrier>& photos);
    void onFinAnalyse(const tri::BilanTri& bilan, const std::vector<tri::PhotoATrier>& photos, int ignorees);
    bool analyseEnCours() const { return filAnalyse; }
    bool vignettesEnCours() const { return filVignettes; }
    // Photos whose path, settings and resources the dock keeps for thumbnails.
    int photosTenues() const { return int(cheminsPhotos.size()); }

signals:
    void progressionAnalyse(int faites, int total);
    void analyseTerminee(int candidats, bool annulee, const QString& erreur);
    void statusMessage(const QString& texte);
    // From the run's thread, when the quick pass ends without a stop.
    void premierPassage(int photosLues);

private:
    void recevoirMessage(MessageRun message);
    void progressionPasse(bool visages, int faites, int total);
    void preparationVisages();
    void finDuRun(const std::shared_ptr<ArretAnalyse>& run);
    void recevoirVignette(ResultatVignette resultat);
    void finVignettes(std::uint64_t generation);
    // An empty list of rows, which becomes widgetLignes.
    QWidget* nouveauConteneurLignes();
    // Asks for the next slice when the list is scrolled near its end.
    void demanderSuite();

    ContexteTriAssiste contexte;
    QString racineModeles;
    QString dossierCache;
    Chargeur chargeurRemplacant;
    Detecteur detecteurRemplacant;
    tri::MagasinTri magasin;
    // The catalogue of the last analysis, held from its start: a switch or a
    // closing never leaves a dangling handle to compare with.
    std::shared_ptr<Catalog> catalogueAnalyse;
    QString cheminCatalogueAnalyse;
    std::vector<Ligne> lignes;
    std::map<qint64, tri::Candidat> candidatsRejetes;
    QHash<qint64, bool> coches;
    // The photos of the last run (and of the rows an undo may bring back).
    QHash<qint64, std::string> cheminsPhotos;
    QHash<qint64, std::string> reglagesPhotos;
    QHash<qint64, std::shared_ptr<const resources::CatalogResources>> ressourcesPhotos;
    std::vector<std::vector<DrapeauAvant>> historiqueRejets;
    QString messageEtat;
    std::uint64_t generationVignettes = 0;
    bool filAnalyse = false;  // a run exists, until its end has been handled
    std::shared_ptr<ArretAnalyse> arret;
    bool filVignettes = false;  // a thumbnail load runs, until its end handler
    std::unique_ptr<taches::DerniereTache> tacheAnalyse;
    std::unique_ptr<taches::DerniereTache> tacheVignettes;

    QLabel* libelleModele = nullptr;
    QPushButton* boutonAnalyser = nullptr;
    QPushButton* boutonArreter = nullptr;
    QProgressBar* barreProgression = nullptr;
    QLabel* libelleEtat = nullptr;
    QLabel* libelleVide = nullptr;
    QScrollArea* zoneListe = nullptr;
    QWidget* widgetLignes = nullptr;
    QVBoxLayout* dispositionLignes = nullptr;
    QPushButton* boutonRejeterCoches = nullptr;
    QPushButton* boutonAnnuler = nullptr;
    // The rows' shared pieces: the empty thumbnail at its pixel ratio.
    QPixmap vignetteVide;
    qreal ratioVignetteVide = 0;
    bool suiteDemandee = false;
};

// Made with the window as parent, docked on the right and hidden.
TriAssisteDock* creerDockTriAssiste(QMainWindow* fenetre, ContexteTriAssiste contexte);

}  // namespace vantorel
