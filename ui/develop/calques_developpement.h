#pragma once
// The analysis overlays of the develop view's canvas: the clipping overlay
// (J, remembered in "affichage/ecretage"), the focus heat map and the dust
// tool's defects view, each computed in the background from the displayed
// render with the newest request winning and laid into the canvas; the
// threshold view of a tone-slider drag; and the fades the canvas paints the
// overlays with. Interface thread only.

#include <QImage>
#include <QtGlobal>

#include <functional>
#include <utility>

#include "ui/develop/develop_view_calques.h"
#include "ui/shell/widgets/ecretage.h"
#include "ui/shell/widgets/fondu_surface.h"

namespace vantorel {

class DevelopCanvas;
class RenderScheduler;

class CalquesDeveloppement {
public:
    // The overlays go into `toile`, their tasks run on `rendus`'s overlay
    // tasks; `repeindre` runs whenever what the canvas shows changed (a
    // result, a fade step).
    CalquesDeveloppement(DevelopCanvas& toile, RenderScheduler& rendus, std::function<void()> repeindre);
    CalquesDeveloppement(const CalquesDeveloppement&) = delete;
    CalquesDeveloppement& operator=(const CalquesDeveloppement&) = delete;

    // ---- Clipping overlay: highlights red, shadows blue.
    bool ecretageActif() const { return ecretageActif_; }
    // Flips it, stores the state, and computes it on `image` when it comes on.
    void basculerEcretage(const QImage& image);
    // Starts the overlay's task on `image`, or clears it when it is off or
    // `image` is null.
    void lancerEcretage(const QImage& image);
    // Shows `masque` as the overlay, on or off, without any task.
    void poserEcretage(bool actif, const QImage& masque);
    // Serial of the newest clipping request.
    quint64 revisionEcretage() const { return ecretageRevision_; }

    // ---- Focus overlay: the sharpness map of the installed source (null:
    // none, the overlay stays empty).
    bool focusActif() const { return focusActif_; }
    // On or off; when it comes on it is computed on `image`.
    void poserFocus(bool actif, const QImage& image);
    void lancerFocus(const QImage& image);
    void poserCarteNettete(calques::CarteNettete carte) { carteNettete_ = carte; }

    // ---- Defects view of the dust tool: the key of the render it was asked
    // for and of the one on display, and the detection threshold (0-100).
    bool defautsActifs() const { return defautsActifs_; }
    void poserDefautsActifs(bool actif) { defautsActifs_ = actif; }
    int seuilDefauts() const { return seuilDefauts_; }
    void poserSeuilDefauts(int seuil) { seuilDefauts_ = seuil; }
    qint64 cleDefautsAffiches() const { return cleDefautsAffiches_; }
    qint64 cleDefautsDemandes() const { return cleDefautsDemandes_; }
    void poserCleDefautsDemandes(qint64 cle) { cleDefautsDemandes_ = cle; }
    // A defects view of the render `cle` is asked for: a new serial; off,
    // the view and its keys are cleared instead.
    void demanderDefauts(qint64 cle);
    // Runs a defects task that returns `resultat` under a new serial; a null
    // result keeps the defects on display.
    void lancerDefauts(const QImage& resultat);
    // Computes the defects map of `source` at the current threshold in the
    // background; only the newest request's map is shown.
    void lancerCarteDefauts(const QImage& source);

    // A new photo: the clipping and defects overlays are cleared and their
    // running requests dropped.
    void oublierResultats();

    // ---- Threshold view while a tone slider is dragged.
    int coteGeste() const { return coteEcretageGeste_; }
    // The side shown (Aucun: none, its view is dropped at once).
    void poserCoteGeste(ecretage::Cote cote);
    // The view of `image` for the current side, cached on the image and the
    // side; null without side or image.
    const QImage& masqueGeste(const QImage& image);

    // ---- Fades of the overlays (0 hidden, 1 shown).
    FonduSuperposition& fonduMaskField() { return fonduMaskField_; }
    FonduSuperposition& fonduClip() { return fonduClip_; }
    FonduSuperposition& fonduFocus() { return fonduFocus_; }
    FonduSuperposition& fonduZone() { return fonduZone_; }

    // What a paint of the canvas draws over the photo. `avant`: the before
    // image is shown; `recadrage`: crop mode; `vueDefauts`: the defects view
    // replaces the photo. Aims the clipping and focus fades at what is
    // wanted, and drops an overlay that is off once it faded out.
    struct Dessin {
        bool ecretage = false;
        bool focus = false;
        bool geste = false;
    };
    Dessin preparerPeinture(bool avant, bool recadrage, bool vueDefauts);

private:
    using ResultatCalque = std::pair<quint64, QImage>;
    void recevoirEcretage(const ResultatCalque& r);
    void recevoirFocus(const ResultatCalque& r);
    void recevoirDefauts(const ResultatCalque& r);

    DevelopCanvas& toile_;
    RenderScheduler& rendus_;
    std::function<void()> repeindre_;
    bool ecretageActif_ = false;
    quint64 ecretageRevision_ = 0;
    bool focusActif_ = false;
    quint64 focusRevision_ = 0;
    calques::CarteNettete carteNettete_ = nullptr;
    bool defautsActifs_ = false;
    quint64 defautsRevision_ = 0;
    qint64 cleDefautsAffiches_ = 0;
    qint64 cleDefautsDemandes_ = 0;
    int seuilDefauts_ = 0;
    int statsDefauts_ = 0;
    int coteEcretageGeste_ = 0;  // 0 none, 1 highlights, 2 shadows
    QImage masqueEcretageGeste_;
    qint64 cleMasqueGeste_ = 0;
    int coteMasqueGeste_ = 0;
    FonduSuperposition fonduMaskField_;
    FonduSuperposition fonduClip_;
    FonduSuperposition fonduFocus_;
    FonduSuperposition fonduZone_;
};

}  // namespace vantorel
