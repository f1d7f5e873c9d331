#pragma once
// The landscape tool: the landscape section of the develop page (its sliders
// and scene analysis) and its state, which also holds the described-mask row
// and the people masks that share the landscape model; and the task body of
// a described or people mask. UI thread, except the task body.

#include <QList>
#include <QPointF>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ai/image_tools.h"
#include "engine/model/develop_params.h"
#include "engine/model/image_buffer.h"
#include "engine/model/raster_mask.h"
#include "ui/develop/tools/hote_outils.h"
#include "ui/develop/tools/outil_developpement.h"
#include "ui/develop/tools/paysage/analyse_scene.h"
#include "ui/tasks/taches.h"

class QBoxLayout;
class QEvent;
class QLabel;
class QLineEdit;
class QObject;
class QPushButton;
class QTimer;
class QWidget;

namespace vantorel {

class ModelInstaller;
class OutilMasques;
class OutilSelectionsIA;
class SliderRow;

namespace ai {
struct AnalyseSemantique;
struct MasqueSemantique;
struct ArretDetourage;
class ArretSemantique;
class Segmenteur;
class SegmenteurSemantique;
}  // namespace ai

// The result of a described or people mask.
struct ResultatDecrire {
    QString erreur;
    QString avis;       // nothing matched: not a failure
    QString erreurSam;  // why a clicked person's edges kept the model's
    bool annulee = false;
    bool analyseReprise = false;
    QString libelle;
    engine::ops::RasterMaskData masque;
    double part = 0;  // after refinement, 0 to 1
    double dureeMs = 0;
    int instances = 0;
    bool bordsRecales = false;
    std::shared_ptr<ai::SegmenteurSemantique> segmenteur;
    std::shared_ptr<ai::Segmenteur> segmenteurSam;
    std::shared_ptr<ai::AnalyseSemantique> analyse;
};

// What the task of a described or people mask receives (copies and shared
// objects only).
struct TacheMasqueDecrit {
    std::shared_ptr<ImageBuffer> base;
    float iso = 0;
    std::shared_ptr<ai::SegmenteurSemantique> segmenteur;  // may be empty: asked from the pool
    std::shared_ptr<ai::Segmenteur> segmenteurSam;         // may be empty: asked from the pool
    std::shared_ptr<ai::AnalyseSemantique> analyse;        // kept for this photo, or empty
    std::shared_ptr<ai::ArretSemantique> arret;
    std::shared_ptr<ai::ArretDetourage> arretAffinage;
    std::shared_ptr<std::atomic<int>> phase;
    std::string racineMagasin;
    engine::DevelopParams reglages;  // from reglagesPourAnalyseScene
    int force = 0;                   // edge refinement, 0 to 100
    QString libelle;
    std::vector<int> categories;
    bool auClic = false;
    double x = 0, y = 0;  // normalised, with auClic
    QString texte;        // quoted when nothing matches
};

// The task body (worker thread).
ResultatDecrire executerMasqueDecrit(const TacheMasqueDecrit& tache);
// The row's text for a result that made a mask.
QString texteMasqueDecrit(const ResultatDecrire& r);
// What "Décrire" says of typed words that are not all known: empty when every
// word is known.
QString texteMotsInconnus(const QString& texte);

// The section's widgets and its running tasks.
struct EtatScene {
    QWidget* section = nullptr;
    QPushButton* options = nullptr;
    QPushButton* arret = nullptr;
    QPushButton* installer = nullptr;
    QLabel* etat = nullptr;
    QList<SliderRow*> curseurs;
    QTimer* minuterie = nullptr;
    int secondes = 0;
    std::shared_ptr<ai::ArretSemantique> arretAnalyse;
    QString message;
    quint64 generationMessage = 0;
    quint64 generationAnalyse = 0;
    bool finInstallationSuivie = false;

    // The described-mask row and the people masks.
    QLineEdit* champDecrire = nullptr;
    QPushButton* creerDecrit = nullptr;
    QPushButton* personnes = nullptr;
    QPushButton* arretDecrire = nullptr;
    QLabel* etatDecrire = nullptr;
    SliderRow* affinerDecrire = nullptr;
    QTimer* minuterieDecrire = nullptr;
    int secondesDecrire = 0;
    QString messageDecrire;
    quint64 generationMessageDecrire = 0;
    quint64 generationLancementDecrire = 0;
    // The newest mask's result has come: its work may still be ending on
    // the pool, but for the panel the computation is over.
    bool resultatDecrireRecu = true;
    std::shared_ptr<ai::ArretSemantique> arretDecrireTache;
    std::shared_ptr<ai::ArretDetourage> arretAffinageDecrire;
    std::shared_ptr<std::atomic<int>> phaseDecrire;
    std::shared_ptr<ai::AnalyseSemantique> analyseDecrire;
    quint64 generationAnalyseDecrire = 0;
    bool pointagePersonneArme = false;
    QObject* filtrePersonne = nullptr;
};

class OutilPaysage : public OutilDeveloppement {
public:
    // What the owner answers for the tool.
    struct Liens {
        // A live edit, and a commit under a history label.
        std::function<void()> editer;
        std::function<void(const QString&)> valider;
        // Set while the panel's controls are being set from the settings.
        std::function<bool&()> synchronisation;
        // The landscape model's store, the segmenter kept between runs, the
        // model's installer (null until made) and its installation.
        std::function<std::string()> racineMagasin;
        std::function<std::shared_ptr<ai::SegmenteurSemantique>&()> segmenteur;
        std::function<ModelInstaller*()> installateur;
        std::function<void()> installerModele;
        // A class mask of the analysis as the raster mask kept in the settings
        // (any thread).
        std::function<engine::ops::RasterMaskData(const ai::MasqueSemantique&)> delimitation;
        // The point-selection segmenter kept between runs (a clicked person
        // is re-fitted to its edges by it).
        std::function<std::shared_ptr<ai::Segmenteur>&()> segmenteurPoints;
        // A raster mask of that name appended, selected and committed.
        std::function<void(const QString& nom, const engine::ops::RasterMaskData& raster)> ajouterMasque;
        // A point of the owner's widget as a normalised mask-frame point;
        // false outside the photo.
        std::function<bool(const QPointF& point, QPointF* uv)> pointMasque;
        // The widget a person is pointed on (its cursor, its events), and its
        // cursor put back.
        QWidget* hote = nullptr;
        std::function<void()> curseurRepos;
        // The AI zones under the sliders follow.
        std::function<void()> majZones;
    };

    explicit OutilPaysage(const ContexteOutil& contexte, QObject* parent = nullptr);
    ~OutilPaysage() override;
    QString identifiant() const override { return QStringLiteral("landscape"); }
    void poserLiens(Liens liens) { liens_ = std::move(liens); }
    // Links made from the hosting page: its edit path and cursor, commits
    // through the session, the AI selections tool's models and installer,
    // the masks tool's frame and raster masks; `installerModele` installs
    // the landscape model.
    void relier(const HoteOutils& hote, OutilSelectionsIA& selections, OutilMasques& masques,
                std::function<void()> installerModele);
    // The texts keep the develop view's translation context.
    static QString tr(const char* texte, const char* precision = nullptr, int n = -1);

    // The section's widgets and tasks, and the described-mask row's.
    EtatScene& scene() { return scene_; }
    const EtatScene& scene() const { return scene_; }

    // ---- The section: sky density, vegetation vibrance and golden-hour
    // light, the scene analysis the first two need, its status, install
    // button and cancel.
    QWidget* construireSectionPaysage(QWidget* page);
    void majEtatPaysage();
    void curseurPaysageBouge(double valeur, int champ, bool demandeAnalyse);
    void modifierPaysage(bool commit);
    bool modeleScenePresent() const;
    void lancerAnalyseScene();
    void annulerAnalyseScene();
    void onAnalyseScenePrete(const PaysageResult& r);
    bool analyseSceneEnCours() const;

    // ---- Described and people masks: the row under the sliders, its
    // status, the words typed or the people (all, or the one clicked).
    void construireRangeeDecrire(QWidget* parent, QBoxLayout* layout);
    void majEtatDecrire();
    void lancerMasqueDecrit(const QString& texte);
    void lancerMasquePersonnes(bool auClic);
    void annulerMasqueDecrit();
    bool masqueDecritEnCours() const;
    void desarmerPointagePersonne();

private:
    void lancerCalculSemantique(const QString& libelle, const std::vector<int>& categories, bool auClic, double x,
                                double y, const QString& texte);
    void onMasqueDecritPret(const ResultatDecrire& r);
    void poserCalqueDecrit(const QString& libelle, const engine::ops::RasterMaskData& raster);
    bool filtrerEvenementPointagePersonne(QEvent* event);
    void clicPointagePersonne(double x, double y);
    bool& synchro();
    void editer();
    void valider(const QString& label);
    std::string racineMagasin() const;

    EtatScene scene_;
    Liens liens_;
    bool synchronisation_ = false;  // without links
    // The scene analysis and the described mask: they hold nothing of this
    // object and go on to their end when the view goes.
    taches::DerniereTache analyse_{this, taches::Pool::RendusInteractifs};
    taches::DerniereTache decrire_{this, taches::Pool::RendusInteractifs};
};

// A word-wrapped plain-text hint of the section in the theme's hint grey,
// 11 px, following appearance changes.
QLabel* aidePaysage(const QString& texte, QWidget* parent);

}  // namespace vantorel
