#pragma once
// The revealed defects on the heal page: the defects view's source (the
// displayed image, or the full-resolution one when zoomed in) keyed so that
// the same input is never computed twice, its launch off the interface
// thread, and a heal spot on each defect it reveals. Also the spots added in
// one commit by the flat field's dust. Part of the heal tool, on its
// session, render scheduler and canvas. UI thread.

#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <vector>

#include "engine/model/develop_params.h"
#include "engine/model/retouch_groups.h"

namespace vantorel {

class CalquesDeveloppement;
class OutilCorrecteur;
struct ComposanteDefaut;

class DefautsCorrecteur {
public:
    // What the owner answers; an unset link does nothing (no overlays: no
    // defects view).
    struct Liens {
        std::function<CalquesDeveloppement*()> calques;
        // Crop mode is on; the before image is shown.
        std::function<bool()> recadrageActif;
        std::function<bool()> montreAvant;
        // The geometry a render of the open photo uses now.
        std::function<engine::DevelopParams::Geometry()> geometrie;
        // The owner is setting its controls from the session.
        std::function<bool()> synchronisation;
        // Spots were added outside a sync: the controls read back, the
        // hovered preview dropped and the render and its quick preview asked.
        std::function<void()> apercuRepris;
        std::function<void(const QString&)> valider;
        std::function<void()> repeindre;
    };

    explicit DefautsCorrecteur(OutilCorrecteur& outil) : outil_(outil) {}
    void poserLiens(Liens liens) { liens_ = std::move(liens); }

    // The image the defects view is computed from, whether it is the
    // full-resolution one, and its key (display revision, source, size and
    // threshold).
    QImage source(bool* pleineResolution, quint64* cle) const;
    // Turns the defects view on when off; else computes the map of the
    // current source unless it is shown or being computed.
    void lancer();
    // A spot on each of the most marked defects the view reveals, added and
    // committed as "Défauts révélés"; the reason shown when there is none.
    void retoucherReveles();
    // Appends the spots, selects the first, refreshes the heal tools and the
    // preview and commits `libelle`.
    void ajouterRetouches(const std::vector<engine::HealSpot>& spots, const QString& libelle);
    // A spot centred on the component's weighted centroid, its radius from
    // its pixels (the map covering `zone`, a normalised rectangle of the
    // displayed picture) mapped to the base through the geometry; false when
    // the centroid falls off the base.
    bool spotDepuisComposante(const ComposanteDefaut& c, const QSize& carte, const QRectF& zone,
                              engine::HealSpot* spot) const;

private:
    CalquesDeveloppement* calques() const { return liens_.calques ? liens_.calques() : nullptr; }
    void montrer(const QString& texte);

    OutilCorrecteur& outil_;
    Liens liens_;
};

}  // namespace vantorel
