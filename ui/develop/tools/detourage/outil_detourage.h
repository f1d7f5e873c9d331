#pragma once
// The subject cut-out: its section of the masks page and the background
// card, a run (launch, result, cancel, a run detached while its model
// loads), the model installer, and the designation of what to cut out by
// clicks, a box or an object stroke. The AI masks' shared state and models
// are the AI selections tool's. UI thread.

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>

#include "engine/model/develop_params.h"
#include "engine/model/raster_mask.h"
#include "ui/develop/tools/detourage/etat_detourage.h"
#include "ui/develop/tools/hote_outils.h"
#include "ui/develop/tools/outil_developpement.h"

class QEvent;
class QWidget;

namespace vantorel {

class DesignationDetourage;
class OutilSelectionsIA;

class OutilDetourage : public OutilDeveloppement {
    Q_OBJECT

public:
    // What the cut-out reads of and asks from its owner.
    struct Liens {
        QWidget* vue = nullptr;  // parent of the card and the overlay, its cursor
        OutilSelectionsIA* selections = nullptr;
        std::function<bool()> synchronisation;   // the controls are being set from the settings
        std::function<void(bool)> poserSynchronisation;
        std::function<void()> edite;             // a live edit of the settings
        std::function<void(const QString&)> valide;  // committed under that label
        std::function<void(bool)> montrerEnCours;    // the masks page's waiting row
        std::function<void()> majPointage;
        // Appends a raster mask (shown, selected and committed); its index.
        std::function<int(const QString&, const engine::ops::RasterMaskData&, bool)> ajouterMasque;
        // View point to image 0..1 (x < 0 outside), the mask target and the
        // displayed image, and mask-frame points back to the view.
        std::function<QPointF(const QPointF&)> normaliser;
        std::function<QPointF(const QPointF&)> depuisRepereMasques;
        std::function<QRect()> cible;
        std::function<QRect()> affiche;
        // Crop or heal mode is on (they keep their cursor); zoomed in.
        std::function<bool()> autreModeActif;
        std::function<bool()> zoomActif;
        // Before the object brush: pointing and a drawn gradient dropped;
        // then the hand, the pickers and the click selection released.
        std::function<void()> avantPinceau;
        std::function<void()> libererOutils;
    };

    explicit OutilDetourage(const ContexteOutil& contexte, QObject* parent = nullptr);
    ~OutilDetourage() override;

    QString identifiant() const override { return QStringLiteral("cutout"); }
    void poserLiens(Liens liens) { liens_ = std::move(liens); }
    // Links made from the hosting page: its widget (repainted on
    // repeindre), edit path and zoom, the masks, AI selections and pointing
    // tools, the cursor rules; commits go through the session.
    void relier(const HoteOutils& hote);

    EtatDetourage& etat() { return etat_; }
    const EtatDetourage& etat() const { return etat_; }
    // Raises the stop of a run (the owner closes).
    void arreter();

    // ---- Section and background card; the card takes the section at its
    // top once both exist.
    QWidget* construireSectionDetourage(QWidget* parent);
    QWidget* construireCarteFond();
    void declarerCarteDetourage();
    // Refreshes the section, the card, the designation texts and the hints.
    void majEtatDetourage();
    void majDesignationDetourage();
    // A background edit: live, and committed as "Fond" with `valider`.
    void modifierFond(bool valider);
    // The colour prompt of the background card (empty: the colour dialog).
    void poserInviteCouleurFond(std::function<QColor(const QColor&, QWidget*, const QString&)> invite);

    // ---- A run, on the whole subject or restricted to a designated zone
    void lancerDetourage();
    void lancerDetourageZone(const engine::ops::RasterMaskData& zone);
    // Cancels the run; while its model still loads the run is detached and
    // its result never placed.
    void annulerDetourage();
    // Places a cut-out result as a new raster mask named after the request
    // (background inverted, person, object, subject), also kept as the
    // background group's subject unless it is an object, and commits it.
    void poserSujetDetoure(const engine::ops::RasterMaskData& masque, double part, double dureeMs);
    // A matting model is present in the cut-out's model store.
    bool modeleDetourageInstalle() const;
    // The last message and the photo generation it was written for.
    void poserMessageDetourage(const QString& texte);
    // The last message while it belongs to the open photo, else empty.
    QString messageDetourage() const;

    // ---- Commands
    // The main command: enters designation, or cuts out what it designates.
    void actionDetourer();
    // The cut-out of what lies under a click of pointing mode.
    void detourerAuPoint(const QPointF& pointWidget);
    // Arms (or, armed, disarms) the object brush of the designation.
    void armerObjetAuPinceau();
    void installerModeleDetourage();
    // The demonstration of a cancel while the model loads (stderr lines).
    void preuveConstructionAnnulee();

    // ---- Designation of what to cut out: clicks, Shift box, object stroke
    DesignationDetourage& designation();
    // Null until the designation is first used.
    DesignationDetourage* designationSiCreee() const { return designation_; }
    bool designationActive() const;
    void entrerDesignationDetourage();
    void sortirDesignationDetourage();
    void clicDesignationDetourage(const QPointF& normalise, Qt::KeyboardModifiers mods);
    void poserCadreDetourage(const QRectF& normalise, Qt::KeyboardModifiers mods);
    void poserTraitObjet(const QList<QPointF>& points);
    bool annulerGesteDetourage();
    void relancerDesignationDetourage();
    bool filtrerEvenementDetourage(QEvent* event);

signals:
    void repeindre();

private:
    void onDetouragePret(const DetourageResult& r);
    // The end of a run detached while its model loaded: its model kept.
    void finDetourageDetache(const std::optional<DetourageResult>& resultat, const QString& messageAuMoment);

    Liens liens_;
    EtatDetourage etat_;
    DesignationDetourage* designation_ = nullptr;
};

}  // namespace vantorel
