#pragma once
// The AI selections of the masks page: the AI masks' shared state and the
// models their results hand back (preloaded after a show, released when
// idle or under memory pressure), the click selection of objects (the image
// encoded once, the clicks given, the mask they target), the waiting row,
// the face regions and the person menu, the subject cut-out's designation
// flag, the landscape status timer, the AI zones under the sliders and the
// haze pipette.
//
// What belongs to the view (its widgets, masks, modes and depth map) comes
// through Liens. The owner puts its cursor back on designationDesarmee and
// repaints on repeindre. UI thread.

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QString>

#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "ai/segmenteur.h"
#include "ui/develop/tools/hote_outils.h"
#include "ui/develop/tools/outil_developpement.h"
#include "ui/develop/tools/selections_ia/zones_ia.h"

class QBoxLayout;
class QEvent;
class QLabel;
class QMenu;
class QPainter;
class QTimer;

namespace vantorel {

namespace ai {
class DetecteurVisage;
}
namespace taches {
class DerniereTache;
}

struct EtatMasquesIA;
struct EtatModelesIA;
class FonduSuperposition;
class SliderRow;

class OutilSelectionsIA : public OutilDeveloppement {
    Q_OBJECT

public:
    explicit OutilSelectionsIA(DevelopSession& session, QObject* parent = nullptr);
    explicit OutilSelectionsIA(const ContexteOutil& contexte, QObject* parent = nullptr);
    ~OutilSelectionsIA() override;

    QString identifiant() const override { return QStringLiteral("ai-selections"); }

    // What the zones and the haze pipette read of and ask from the owner.
    struct Liens {
        QWidget* racine = nullptr;               // where sliders are found and the pipette watches events
        FonduSuperposition* fondu = nullptr;     // the zone overlay's fade
        std::function<bool()> synchronisation;   // the controls are being set from the settings
        std::function<bool()> recadrageActif;
        std::function<bool()> correcteurActif;
        // The photo's depth map, null without a usable one; a map by path.
        std::function<std::shared_ptr<const engine::ops::CarteFlou>()> carteProfondeur;
        std::function<std::shared_ptr<const engine::ops::CarteFlou>(const std::string&)> chargerCarte;
        std::function<bool(std::string*, std::string*)> poserCarte;
        std::function<QList<SliderRow*>()> curseursPaysage;
        // The displayed image, the mask target rectangle and a view point in
        // the masks' frame.
        std::function<QRect()> affiche;
        std::function<QRect()> cibleMasques;
        std::function<QPointF(const QPointF&)> versRepereMasques;
        // An atmosphere edit made by the pipette, committed under that label.
        std::function<void(const QString&)> valider;
        // Models other tools hold (the depth estimator, the cut-out's
        // selector): whether any is held, and their release.
        std::function<bool()> modelesTenusAilleurs;
        std::function<void()> libererModelesAilleurs;
        // The click selection: the deferred build finished, the other modes
        // left before it arms, the cursor tool announced, the displayed image in the masks' frame, and a decoded raster
        // placed into mask `masque` (-1: a new one); the mask's index.
        std::function<void()> terminerConstruction;
        std::function<void()> quitterModes;
        std::function<void()> annoncerCurseur;
        std::function<QRect()> cadreMasques;
        std::function<int(int masque, const engine::ops::RasterMaskData&)> poserMasqueSelection;
        // A raster mask appended under a name (shown, selected, committed),
        // and the cut-out of what lies under a view point.
        std::function<int(const QString&, const engine::ops::RasterMaskData&, bool)> ajouterMasque;
        std::function<void(const QPointF&)> detourerAuPoint;
    };
    void poserLiens(Liens liens) { liens_ = std::move(liens); }
    // Links made from the hosting page: its widget (repainted on
    // repeindre), overlays, deferred build and cursor rules, the masks,
    // depth, landscape, crop, heal and cut-out tools; commits go through the
    // session.
    void relier(const HoteOutils& hote);

    // The armed click designation on the canvas: a left press (outside crop
    // and heal mode) designates, adding the point, or removing it with Alt;
    // Escape disarms it.
    bool appuyerToile(const GesteToile& geste) override;
    bool toucheToile(int touche, Qt::KeyboardModifiers modificateurs) override;

    // What the AI masks are doing, and the models their results handed back.
    EtatMasquesIA& masquesIA() const { return *masquesIA_; }
    EtatModelesIA& modelesIA() const { return *modelesIA_; }

    // ---- Models: a low-priority preload (ARL_PRECHARGEMENT=1) 1.5 s after
    // the owner shows, the idle release every 30 s from the first show, the
    // release of everything and under memory pressure.
    void vueMontree();
    void vueCachee();
    void lancerPrechargementModeles(bool forcer);
    void armerLiberationInactivite();
    void libererModelesInactifs();
    void libererModelesIA();
    void libererSousPressionMemoire();

    // ---- Click designation
    // What one designation by clicks holds: the segmenter and the photo's
    // encoding once handed back, the photo serial of that encoding, the
    // clicks (mask-frame coordinates 0..1), the mask it writes (-1 none),
    // whether a task runs, whether a click waits for it, and the current
    // encode launch's cancel flag.
    struct Designation {
        std::shared_ptr<ai::Segmenteur> segmenteur;
        std::shared_ptr<ai::ImageEncodee> encodage;
        quint64 generation = 0;
        QList<ai::DesignationClics::Clic> clics;
        int masque = -1;
        bool occupee = false;
        bool decodageEnAttente = false;
        std::shared_ptr<std::atomic<bool>> arret;
    };
    Designation& designation() { return designation_; }
    const Designation& designation() const { return designation_; }

    bool designationArmee() const { return designationArmee_; }
    void armerDesignation() { designationArmee_ = true; }
    // Disarms it: designationDesarmee when it was armed.
    void desarmerDesignation();
    const QList<ai::DesignationClics::Clic>& clics() const { return designation_.clics; }
    int cibleIndex() const { return designation_.masque; }
    bool occupe() const { return designation_.occupee; }
    // Releases the encoded image and forgets the clicks, the target and a
    // waiting click; a running task still delivers to the owner.
    void oublierDesignation();
    // Forgets the clicks and the target, keeping the encoded image.
    void oublierClics() {
        designation_.clics.clear();
        designation_.masque = -1;
    }
    // The mask list changed: table[i] is the new index of mask i (-1 gone).
    void remapperCible(const QList<int>& table) {
        const int m = designation_.masque;
        designation_.masque = m >= 0 && m < table.size() ? table[m] : -1;
    }

    // Click selection of objects: the "Objets" button arms it; each click
    // on the photo (a view point; Alt: exclude) decodes every click so far
    // into the raster of one mask, the photo being encoded once.
    struct SegEncodeResult {
        std::shared_ptr<ai::Segmenteur> segmenter;
        std::shared_ptr<ai::ImageEncodee> encoding;
        QString error;
        bool abandoned = false;
    };
    struct SegDecodeResult {
        engine::ops::RasterMaskData mask;
        float score = 0;
        QString error;
    };
    void toggleSegDesignation();
    // Unchecks the button and disarms.
    void desarmerSegDesignation();
    void clicDesignation(const QPointF& p, bool inclure);
    void lancerEncodageSeg();
    void lancerDecodageSeg();
    // The masks page's waiting row: a cut-out run (named after its
    // request), or the click selection's model wait.
    void montrerMasqueEnCours(bool montrer);
    void montrerAttenteSeg(bool montrer);

    // ---- Subject cut-out designation
    bool designationDetourage() const { return designationDetourage_; }
    void sortirDesignationDetourage() { designationDetourage_ = false; }
    // Releases its encoded image and empties the designated mask.
    void oublierDetourage();
    const QImage& masqueDesignation() const { return masqueDesignation_; }

    // ---- AI zone view under the sliders
    // The tinted overlay on show (kept through its fade-out), its zone name,
    // whether it is on show and whether it stays until hidden explicitly.
    bool zoneVisible() const { return zoneVisible_; }
    bool zoneMaintenue() const { return zoneMaintenue_; }
    const QImage& imageZone() const { return imageZone_; }
    const QString& texteZone() const { return texteZone_; }
    // The single-shot hide timer, null until the first show.
    QTimer* minuteurZone() const { return minuteurZone_; }
    // Shows an overlay: maintained, the timer stops; otherwise it starts
    // with kDelaiZoneMs, at whose end zoneExpiree is emitted.
    void montrerZone(const QImage& calque, const QString& nom, bool maintenue);
    // A slider was released: a shown, unmaintained overlay waits the full
    // delay again.
    void relancerZone();
    // Not on show any more, the image kept for the fade-out.
    void cacherZone();
    // Releases the image (the fade-out ended).
    void libererImageZone() { imageZone_ = QImage(); }
    // Hides it and empties its image and text.
    void masquerZone();
    static constexpr int kDelaiZoneMs = 1400;

    // ---- AI zones under the sliders
    // Declares one slider's zone; nothing for a null slider.
    void declarerZoneCurseur(SliderRow* curseur, const QString& nom, FonctionZone image, bool avis);
    // The zones of the sliders that exist, each once, and the pipette's filter.
    void declarerTableZones();
    const QList<ZoneCurseur>& zonesCurseurs() const { return zonesCurseurs_; }
    // Shows a zone image tinted red and cropped like the photo; maintained,
    // no hide delay applies.
    void afficherZone(const QImage& zone, const QString& nom, bool maintenue);
    // Hides the overlay, at once or with its fade; zoneRetiree follows.
    void retirerZone(bool immediat);
    // Measures the advised zones: under 2 % a slider is disabled and its
    // advice line shown. Never enables a slider.
    void majZonesCurseurs();
    // Zone bytes from the photo's depth map; null without a usable map.
    QImage masqueCarteProfondeur(int largeur, int hauteur, const PoidsProfondeur& poids) const;
    // The zone overlay into the photo's rectangle, released once faded out.
    void peindreZone(QPainter& p, const QRect& cible);

    // ---- Face regions and the person menu of pointing mode
    // What a face-region mask holds, and its name.
    enum CibleVisage : int {
        Sourcils = 0,
        Yeux = 1,
        Iris = 2,
        Levres = 3,
        VisageSansCheveux = 4,
        Cheveux = 5,
        SourcilDroit = 6,
        SourcilGauche = 7,
        OeilDroit = 8,
        OeilGauche = 9,
        IrisDroit = 10,
        IrisGauche = 11,
    };
    struct FaceResult {
        engine::ops::RasterMaskData mask;
        QString label;
        QString error;
        bool noFace = false;
        bool abandoned = false;
        float hairScore = 0;
        double elapsedMs = 0;
        std::shared_ptr<ai::DetecteurVisage> detector;
        std::shared_ptr<ai::Segmenteur> segmenter;
        std::shared_ptr<ai::ImageEncodee> encoding;
    };
    // The person menu for a view point, and its face-region submenu: with
    // a point in the mask frame (0..1), the face under it (else the nearest)
    // is the one masked, else the first one found.
    QMenu* construireMenuPersonne(const QPointF& p);
    QMenu* construireMenuVisage(std::optional<QPointF> point = std::nullopt);
    void lancerMasqueVisage(CibleVisage cible, std::optional<QPointF> point = std::nullopt);
    void majEtatMasqueVisage();
    void annulerMasqueVisage();
    bool masqueVisageEnCours() const;
    // The status label, model bar and cancel button of the masks page.
    void construireEtatVisage(QWidget* parent, QBoxLayout* layout);
    // A photo closed or changed: the status goes; a running task's result
    // will be dropped, its models kept.
    void oublierMasqueVisagePhoto();

    // ---- Haze pipette: the owner's events while its button is checked, a
    // click mapped to display and photo points, the colour taken there.
    bool filtrerEvenementPipetteVoile(QEvent* event);
    bool pointPipetteVoile(const QPointF& position, QPointF* affiche, QPointF* photo) const;
    void prendreCouleurVoile(const QPointF& affiche, const QPointF* photo);

    // ---- Face and landscape selections
    // Their status lines count seconds on these 1 s timers while they run.
    QTimer* minuteurVisage() const { return minuteurVisage_; }
    QTimer* minuteurSemantique() const { return minuteurSemantique_; }
    int ticsVisage() const { return ticsVisage_; }
    int ticsSemantique() const { return ticsSemantique_; }
    // Refresh the landscape status line (none yet).
    void majEtatSelectionSemantique() {}
    // The photo changed: the face timer stops, both status lines hide.
    void arreterSelections();

signals:
    void designationDesarmee();
    void repeindre();
    // The overlay was hidden; `montree` when it was on show or fading.
    void zoneRetiree(bool montree);
    // The hide delay of an unmaintained overlay ran out.
    void zoneExpiree();

private:
    struct Veilles;
    Veilles& veilles();
    void onMasqueVisagePret(const FaceResult& res);
    // A widget of the owner by name, null without one.
    template <typename T>
    T trouver(const QString& nom) const {
        return liens_.racine != nullptr ? liens_.racine->findChild<T>(nom) : nullptr;
    }
    void onSegEncodeReady();
    void onSegDecodeReady();
    void construireMinuteurs();
    void montrerZoneDuCurseur(int index);
    QImage recadrerPourAffichage(const QImage& image) const;
    void declarerZonesPortrait(const std::function<SliderRow*(const char*)>& curseur);
    void declarerZonesProfondeur(const std::function<SliderRow*(const char*)>& curseur);

    Liens liens_;
    Veilles* veilles_ = nullptr;  // a child
    std::unique_ptr<taches::DerniereTache> visageTache_;
    QTimer* visageMinuterie_ = nullptr;
    int visageSecondes_ = 0;
    bool cheveuxLongs_ = false;
    std::shared_ptr<std::atomic<bool>> visageArret_;
    std::shared_ptr<std::atomic<int>> visagePhase_;
    quint64 visageGeneration_ = 0;
    std::unique_ptr<EtatMasquesIA> masquesIA_;
    std::unique_ptr<EtatModelesIA> modelesIA_;
    QList<ZoneCurseur> zonesCurseurs_;
    QPointer<QObject> filtrePipette_;

    bool designationArmee_ = false;
    Designation designation_;
    bool designationDetourage_ = false;
    std::shared_ptr<void> detourageImageEncodee_;
    QImage masqueDesignation_;
    bool zoneVisible_ = false;
    bool zoneMaintenue_ = false;
    QImage imageZone_;
    QString texteZone_;
    QTimer* minuteurZone_ = nullptr;
    QTimer* minuteurVisage_ = nullptr;
    int ticsVisage_ = 0;
    QTimer* minuteurSemantique_ = nullptr;
    int ticsSemantique_ = 0;
    QLabel* etatMasqueVisage_ = nullptr;
    QLabel* etatSelectionSemantique_ = nullptr;
    std::shared_ptr<void> arretSemantique_;
};

}  // namespace vantorel
