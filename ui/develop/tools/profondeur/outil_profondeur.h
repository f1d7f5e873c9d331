#pragma once
// The depth tools of the develop page (depth maps, their estimation, the
// lens blur's state and the depth view), the small event filters and the
// busy indicator the AI sections attach beside a button. UI thread.

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ai/estimateur_profondeur.h"
#include "ui/develop/tools/hote_outils.h"
#include "ui/develop/tools/outil_developpement.h"
#include "ui/tasks/taches.h"

class QAction;
class QCheckBox;
class QComboBox;
class QEvent;
class QLabel;
class QPainter;
class QRect;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace vantorel {

namespace engine::ops {
struct RasterMaskData;
}
namespace resources {
class CatalogResources;
}

class AttenteRonde;
class OutilMasques;
struct PanneauEdition;
class BarreChargement;
class ModelInstaller;
class SliderRow;

// The model store of the depth model: $ARL_PROFONDEUR_MAGASIN when set and
// not empty, else the default store; read at every call.
std::string racineMagasinProfondeur();

// Puts a circular busy indicator right after `bouton` in its left-to-right
// box layout, shown exactly while the button is, its help repeating the
// label's current text (label may be null). Nothing outside such a layout.
void attacherRondEtat(QPushButton* bouton, QLabel* label);

// Keeps an indicator in step with its button and label.
class SuiviRondEtat : public QObject {
public:
    SuiviRondEtat(QPushButton* bouton, QWidget* conteneur, AttenteRonde* rond, QLabel* label);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> conteneur_;
    QPointer<AttenteRonde> rond_;
    QPointer<QLabel> label_;
};

// An event filter that hands each event to a function; true consumes it.
class FiltreFonction : public QObject {
public:
    FiltreFonction(QObject* parent, std::function<bool(QEvent*)> fonction)
        : QObject(parent), fonction_(std::move(fonction)) {}
    bool eventFilter(QObject*, QEvent* event) override { return fonction_(event); }

private:
    std::function<bool(QEvent*)> fonction_;
};

// The lens-blur tools' filter on the view.
class FiltreFlouObjectif : public FiltreFonction {
public:
    using FiltreFonction::FiltreFonction;
};

// The held-D filter on the application.
class FiltreZonesIA : public FiltreFonction {
public:
    using FiltreFonction::FiltreFonction;
};

// One estimation's outcome, handed back on the UI thread.
struct ResultatProfondeur {
    std::string chemin;     // the map written; empty unless success
    std::string empreinte;  // fingerprint of that file
    QString erreur;         // empty on success and on cancellation
    bool annulee = false;
    double dureeMs = 0;
    int largeurEntree = 0;
    int hauteurEntree = 0;
    std::shared_ptr<ai::EstimateurProfondeur> estimateur;
};

// The depth tools: the open photo's depth map (where it is kept, laid into
// settings, loaded for display), its background estimation and the depth
// model's installation, the lens-blur section's widgets and brush grid, and
// the depth view (the map in grey in place of the photo: Shift+D, held D or
// a section's check box) with the edit page's thumbnail.
class OutilProfondeur : public OutilDeveloppement {
public:
    // What the owner answers for the tool.
    struct Liens {
        // The widget the depth view's action and held-D filter belong to.
        QWidget* hote = nullptr;
        // The restored catalogue's resources the photo's maps come from, null for none.
        std::function<std::shared_ptr<const resources::CatalogResources>()> ressourcesLiees;
        // Finishes the deferred build (the lens-blur section takes a result).
        std::function<void()> terminerConstruction;
        // A render of the settings, a live edit, and a commit under a history label.
        std::function<void()> rendre;
        std::function<void()> editer;
        std::function<void(const QString&)> valider;
        std::function<void()> repeindre;
        // The creative depth blocks' status follows the lens blur's.
        std::function<void()> majCreative;
        // The edit page's depth thumbnail, null until built.
        std::function<QLabel*()> miniature;
        // Set while the panel's controls are being set from the settings.
        std::function<bool&()> synchronisation;
        // A canvas point as normalised mask-frame coordinates, (-1, -1) outside the photo.
        std::function<QPointF(const QPointF&)> pointNormalise;
        // The picture on display (the brush grid's shape without a map).
        std::function<QImage()> imageAffichee;
        // A raster mask of that name appended, selected and committed.
        std::function<void(const QString& nom, const engine::ops::RasterMaskData& raster)> ajouterMasque;
    };

    explicit OutilProfondeur(const ContexteOutil& contexte, QObject* parent = nullptr);
    ~OutilProfondeur() override;
    QString identifiant() const override { return QStringLiteral("depth"); }
    void poserLiens(Liens liens) { liens_ = std::move(liens); }
    // Links made from the hosting page: its edit path and deferred build, a
    // render through the scheduler, commits through the session, the masks
    // tool's frame and raster masks, the panel's depth thumbnail;
    // `majCreative` refreshes the creative depth blocks.
    void relier(const HoteOutils& hote, OutilMasques& masques, PanneauEdition& panneau, std::function<void()> majCreative);
    // The texts keep the develop view's translation context.
    static QString tr(const char* texte, const char* precision = nullptr, int n = -1);

    // A mask of one depth plane (0 near, 1 middle, 2 far) cut from the
    // photo's map; without a map, the estimation starts (or the missing
    // model is explained) and nothing is committed.
    void ajouterMasqueProfondeur(int plan);

    // ---- Maps
    // The open photo's expected map path: "<catalogue>.profondeur/<id>-<photo
    // fingerprint>.png"; empty without a photo, a catalogue or a readable original.
    QString cheminCarteFlouAttendu() const;
    // Fills a path/fingerprint pair with the open photo's map; true when the
    // pair then names a usable map.
    bool poserCarteProfondeur(std::string* chemin, std::string* empreinte) const;
    // The map for display and picking, null when none.
    std::shared_ptr<const engine::ops::CarteFlou> chargerCarteProfondeurUi(const std::string& chemin) const;

    // ---- Estimation
    void lancerEstimationProfondeur();
    void onProfondeurPrete(const ResultatProfondeur& res);
    void annulerEstimationProfondeur();
    void installerModeleProfondeur();

    // ---- Lens blur: its section, an edit of the group, the tools' events on
    // the canvas, the focus pick and the correction brush (points normalised
    // in the mask frame).
    QWidget* construireSectionFlouObjectif(QWidget* page);
    void majEtatFlouObjectif();
    void modifierFlouObjectif(bool commit, const QString& label);
    bool filtrerEvenementFlouObjectif(QEvent* event);
    void choisirPlanNetFlou(const QPointF& point);
    void peindreCorrectionFlou(const QPointF& point, bool debut);
    void terminerTraitFlou();

    // ---- Depth view
    QCheckBox* caseVueProfondeur(QWidget* parent, const char* nom);
    void basculerVueProfondeur(bool on);
    void majVueProfondeur();
    void majMiniatureProfondeur();
    // The Shift+D action and the held-D filter, once.
    void declarerVueProfondeur();
    // The map over the photo's place while the depth view is on.
    void peindreVueProfondeur(QPainter& p, const QRect& rectImage) const;

    // ---- Estimation state
    // The estimation's task, and whether it runs (started, its result not
    // yet taken).
    taches::DerniereTache tacheEstimation{this};
    bool estimationLancee = false;
    std::shared_ptr<ai::EstimateurProfondeur> estimateur;
    std::shared_ptr<ai::ArretProfondeur> arret;
    std::shared_ptr<std::atomic<int>> phase;
    QTimer* minuterie = nullptr;
    int secondes = 0;
    QString message;
    quint64 generationMessage = 0;
    bool estimationPourFlou = true;
    ModelInstaller* installateur = nullptr;

    // ---- Lens blur
    int outil = 0;  // 0 none, 1 keep sharp, 2 blur, 3 focus-plane picker
    bool traitEnCours = false;
    int grilleL = 0;
    int grilleH = 0;
    std::vector<float> poidsNette;
    std::vector<float> poidsFloue;
    quint64 generationReestimation = 0;
    QWidget* section = nullptr;
    QLabel* etat = nullptr;
    BarreChargement* barre = nullptr;
    QPushButton* estimer = nullptr;
    QPushButton* arreter = nullptr;
    QPushButton* installer = nullptr;
    QCheckBox* actif = nullptr;
    QWidget* reglages = nullptr;
    SliderRow* plan = nullptr;
    SliderRow* pdc = nullptr;
    SliderRow* intensite = nullptr;
    SliderRow* transition = nullptr;
    SliderRow* pinceau = nullptr;
    QPushButton* pipette = nullptr;
    QPushButton* ajouter = nullptr;
    QPushButton* retirer = nullptr;
    QComboBox* modePinceau = nullptr;
    QPushButton* effacer = nullptr;
    QLabel* limites = nullptr;

    // ---- Depth view state
    bool vueActive = false;
    QImage image;
    QString cle;
    QList<QPointer<QCheckBox>> cases;
    QAction* action = nullptr;
    FiltreZonesIA* filtreD = nullptr;

private:
    std::shared_ptr<const resources::CatalogResources> liees() const;
    void noterInstallation(const QString& texte);
    bool& synchro();
    void editer();
    QPointF pointNormalise(const QPointF& pointVue) const;
    // The lens-blur section's build steps.
    void construireBoutonsFlou(QWidget* sectionFlou, QVBoxLayout* l);
    void construireCurseursFlou(QVBoxLayout* lr);
    void construirePinceauxFlou(QVBoxLayout* lr);

    Liens liens_;
    bool synchronisation_ = false;  // without links
    QString messageSansRendus_;     // the status line without a scheduler
};

// The grey depth image of a map (near light, far dark), W x H Grayscale8.
QImage imageProfondeur(const engine::ops::CarteFlou& carte);

}  // namespace vantorel
