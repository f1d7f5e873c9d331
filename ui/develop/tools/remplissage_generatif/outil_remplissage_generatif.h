#pragma once
// Generative fill of the develop page: its mode (the photo is then shown
// without geometry, grain and vignette), the zone's brush strokes painted
// over the image, the brush radius and its wheel control, the pointer's place
// over the image and the overlay that draws the zone and the brush ring; the
// run in the background from the displayed image, its result laid on the live
// settings or stored on the photo it was made for, the model's preparation and
// installation, and the panel of the heal page.
//
// The owner gives the target rectangle and its links; it renders again on
// renduDemande and repaints on repeindre. UI thread.

#include <QList>
#include <QObject>
#include <QPointF>
#include <QRect>
#include <QElapsedTimer>
#include <QRectF>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "engine/model/cancel_token.h"
#include "ui/develop/tools/outil_developpement.h"
#include "ui/develop/tools/remplissage_generatif/remplissage_generatif.h"
#include "ui/tasks/taches.h"

class QLabel;
class QPainter;
class QProgressBar;
class QPushButton;
class QTimer;
class QWidget;

namespace vantorel {

struct HoteOutils;
class ModelInstaller;
class SliderRow;

// One stroke of the zone: its points normalised to the target rectangle and
// the brush radius it began with, a fraction of the image width.
struct TraitGenFill {
    QList<QPointF> points;
    double rayon = 0.02;
};

class OutilRemplissageGeneratif : public OutilDeveloppement {
    Q_OBJECT

public:
    static constexpr double kRayonDefaut = 0.02;
    static constexpr double kRayonMin = 0.004;
    static constexpr double kRayonMax = 0.12;

    // What the tool asks of its owner; an unset link does nothing.
    struct Liens {
        // Ends the tool pages' work as the fill mode opens, then (with a
        // photo, the mode on) the other tools' modes.
        std::function<void()> quitterPages;
        std::function<void()> quitterAutresOutils;
        // Shows the page of that tool ("genfill", "edit").
        std::function<void(const QString&)> choisirPage;
        std::function<void()> annoncerCurseur;
        // Commits the live settings as one history step of that label.
        std::function<void(const QString&)> valider;
        // The model installer shared with the AI previews (null until made).
        std::function<ModelInstaller*&()> installateur;
        // Whether crop mode is on or the before view shown; the image zone of
        // the canvas the overlay is clipped to.
        std::function<bool()> recadrageActif;
        std::function<bool()> avantMontre;
        std::function<QRect()> zoneImage;
    };

    explicit OutilRemplissageGeneratif(DevelopSession& session, QObject* parent = nullptr);
    explicit OutilRemplissageGeneratif(const ContexteOutil& contexte, QObject* parent = nullptr);
    ~OutilRemplissageGeneratif() override;

    QString identifiant() const override { return QStringLiteral("genfill"); }
    void poserCible(std::function<QRectF()> cible) { cible_ = std::move(cible); }
    void poserLiens(Liens liens) { liens_ = std::move(liens); }
    // Links the tool to the heal tool's target, the cursor rules, the other
    // tools and the AI previews' model installer.
    void relier(const HoteOutils& hote);
    // Says when a fill computes in place of the tool's own run (tests).
    void poserCalcul(std::function<bool()> calcul) { calcul_ = std::move(calcul); }
    // Seams: a fill engine and a preparation used in place of the installed ones.
    void poserMoteur(MoteurGenFill moteur) { moteur_ = std::move(moteur); }
    void poserPreparateur(PreparateurGenFill preparateur) { preparateur_ = std::move(preparateur); }

    // ---- Mode
    bool actif() const { return actif_; }
    // The mode's flag alone, without render or repaint; the stroke and the
    // pointer's place over the image are dropped.
    void poserActif(bool actif);
    // Ends the mode and its stroke, keeping the zone while a fill computes;
    // then a render and a repaint.
    void quitterMode();
    // The mode on: the other tools left, the model prepared, the page shown.
    void entrer();
    // The mode off (quitterMode), the cursor told and the panel refreshed.
    void sortir();
    // Enters, or leaves back to the edit page.
    void basculer();

    // ---- Zone strokes (normalised to the target rectangle)
    // The rectangle the photo is drawn in on screen; empty without a target.
    QRectF rectCible() const { return cible_ ? cible_() : QRectF(); }
    const QList<TraitGenFill>& traits() const { return traits_; }
    bool traitEnCours() const { return traitEnCours_; }
    // Ignored while a fill computes.
    void commencerTrait(const QPointF& p);
    // A point closer than a third of the stroke's radius to the last is dropped.
    void prolongerTrait(const QPointF& p);
    void terminerTrait();
    // The brush radius, within kRayonMin to kRayonMax; a wheel step (+1 or
    // -1) scales it by 1.12.
    double rayon() const { return rayon_; }
    void poserRayon(double rayon);
    void molette(int pas);
    // A fill computes; the zone has a stroke with a point.
    bool calculVisible() const;
    bool masquePeint() const;
    // Ignored while a fill computes.
    void effacerMasque();
    // The zone dropped after its fill was stored.
    void viderTraits() { traits_.clear(); }

    // ---- Canvas input, in widget coordinates
    // A left press in the mode: a stroke starts inside a target.
    void appuyer(const QPointF& p);
    // A move in the mode: the pointer's place, and the stroke goes on.
    void survoler(const QPointF& p);
    // A release ending a stroke; false when none was in progress.
    bool relacher();
    // The pointer's normalised place over the target, and whether it is inside.
    const QPointF& survol() const { return survol_; }
    bool survolDedans() const { return survolDedans_; }

    // The zone in red and, with the pointer over the photo and nothing
    // computing, the brush ring; `cible` is the target rectangle.
    void dessiner(QPainter& p, const QRect& cible) const;

    // Drops the stroke in progress (a new photo is opening).
    void oublierGeste() { traitEnCours_ = false; }
    void oublierGestes() override { oublierGeste(); }
    // The canvas gestures, offered by the registry.
    bool appuyerToile(const GesteToile& geste) override;
    bool deplacerToile(const GesteToile& geste) override;
    bool relacherToile(const GesteToile& geste) override;
    // Delete and Backspace clear the painted mask.
    bool toucheToile(int touche, Qt::KeyboardModifiers modificateurs) override;
    // The wheel (without Ctrl, which zooms) steps the brush radius.
    bool tournerToile(int sens, Qt::KeyboardModifiers modificateurs) override;
    // The painted mask over the photo, above the pickers' and the heal overlays.
    void peindreSurcouche(QPainter& peintre) const override;
    int couchePeinture() const override { return 2; }
    // The photo changed or closed: the mode's flags off and no strokes.
    void oublierPhoto();
    // The owner goes: the preparation of a run is told to stop.
    void arreter();

    // ---- Run
    // Fills the painted zone of the displayed image in the background; a
    // launch during a cancelled run waits for its end.
    void lancer();
    void annuler();
    // Removes the last fill of the settings, as a history step.
    void retirerDernier();
    // The run in the background (cancelled or not), the model's preparation.
    bool calculEnCours() const;
    bool preparationEnCours() const;
    // The last message of a run or a refusal.
    const QString& message() const { return e_.message; }
    // "Contenu généré : n remplissages", empty without fills.
    QString mentionEtiquette() const;

    // ---- Model
    // The model files are present (read once until forgotten).
    bool poidsPresents() const;
    void oublierEtatPoids() { e_.poidsConnus = false; }
    // Loads the model in the background, once, when it is installed.
    void preparerModele();
    void installerModeles();

    // ---- Panel of the heal page
    QWidget* construirePanneau();
    // The panel's buttons, bar and help line in step with the tool.
    void majEtat();

    // The state of a run, of the model and of the panel.
    struct Etat {
        // The run: its task, whether it runs (started, its result not yet
        // taken), cancel token, progress, the photo it was made for (and its
        // catalogue and writer, kept for the run's life).
        std::unique_ptr<taches::DerniereTache> tache;
        bool calculLance = false;
        std::shared_ptr<CancelToken> annulation;
        std::shared_ptr<std::atomic<int>> avancement;
        int pasTotal = 0;
        bool annulationDemandee = false;
        bool relanceEnAttente = false;
        QElapsedTimer chrono;
        QTimer* tic = nullptr;
        qint64 photoId = -1;
        std::string photoChemin;
        QString photoNom;
        std::shared_ptr<Catalog> catalogue;
        std::shared_ptr<taches::EcrivainCatalogue> ecrivain;
        QString message;
        bool messageNonVu = false;
        QString dernierDit;

        // The model.
        mutable bool poidsConnus = false;
        mutable bool poidsOk = false;
        // The model's preparation: its task, whether it runs, and how the
        // last one ended.
        std::unique_ptr<taches::DerniereTache> tachePreparation;
        bool preparationLancee = false;
        bool preparationReussie = false;
        QElapsedTimer prepaChrono;

        // The panel (null until built).
        SliderRow* taille = nullptr;
        QPushButton* lancer = nullptr;
        QPushButton* annuler = nullptr;
        QProgressBar* barre = nullptr;
        QPushButton* effacer = nullptr;
        QPushButton* retirer = nullptr;
        QPushButton* installer = nullptr;
        QLabel* mention = nullptr;
        QLabel* aide = nullptr;
    };
    const Etat& etat() const { return e_; }

signals:
    void renduDemande();
    void repeindre();
    void etatChange();
    void rayonChange(double rayon);
    // A message for the status bar.
    void messageBarre(const QString& message);
    // A fill stored on a photo other than the displayed one.
    void appliqueSurPhoto(qint64 photoId);

private:
    void initialiserCalcul();
    void surCalculFini(const GenFillResultat& r);
    void rangerSurAutrePhoto(const engine::DevelopParams::GenFill& fill, double duree);
    bool photoAffichee() const;
    void poserMessage(const QString& texte);
    void direDansLaBarre(const QString& texte);
    void effacerStatut();
    void majBandeau();
    void majAide(bool calcul, bool installe, bool peint);
    bool attenteModeleVisible() const;
    QString texteAideCalcul() const;
    // The shared installer's slot (the tool's own without a link).
    ModelInstaller*& emplacementInstallateur() const;

    std::function<QRectF()> cible_;
    std::function<bool()> calcul_;
    Liens liens_;
    MoteurGenFill moteur_;
    PreparateurGenFill preparateur_;
    bool actif_ = false;
    QList<TraitGenFill> traits_;
    bool traitEnCours_ = false;
    double rayon_ = kRayonDefaut;
    QPointF survol_;
    bool survolDedans_ = false;
    std::shared_ptr<CancelToken> annulationPreparation_;

    Etat e_;
    mutable ModelInstaller* installateurPropre_ = nullptr;
};

}  // namespace vantorel
