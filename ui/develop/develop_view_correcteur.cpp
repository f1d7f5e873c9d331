// The heal tool's links to the view.

#include "ui/develop/develop_view.h"
#include "ui/develop/panneau_edition.h"
#include "ui/develop/tools/correcteur/poussieres_correcteur.h"
#include "ui/develop/toile_geometrie.h"
#include "ui/develop/pages_outils.h"
#include "ui/develop/render_scheduler.h"

#include "ui/develop/tools/correcteur/outil_correcteur.h"
#include "ui/develop/tools/masques/outil_masques.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"
#include "ui/develop/tools/remplissage_generatif/outil_remplissage_generatif.h"

namespace vantorel {

// Hands the heal tool a set of callbacks through which it reads and drives the view. The callbacks
// are moved into the tool first, then its dust part gets three links of its own, and last two of
// the tool's signals are connected to the tool's own refresh methods. The lambdas capture the view
// itself and read its members when they are called, so they follow the zoom, the crop mode and the
// displayed image of that moment.
void DevelopView::relierOperationsCorrecteur() {
    OutilCorrecteur::Operations o;
    o.repere = [this] { return correcteur_->repereAffiche(); };
    o.rectCible = [this] {
        // The zoomed rectangle counts only outside crop mode; while cropping, the target is the
        // whole image fitted to the free area.
        if (zoomActive() && !recadrage_->actif()) return QRectF(zoomDisplayRect().toRect());
        const QImage& image = rendus_->image();
        // With no image yet, a 3:2 shape stands in, so the fit has a non-empty size to work from.
        return QRectF(toile::rectAjuste(image.isNull() ? QSize(3, 2) : image.size(), zoneLibre()));
    };
    o.remplissageActif = [this] { return remplissage_->actif(); };
    o.synchronisationVue = [this] { return synchronisationControles_; };
    o.activerDepuisListe = [this] {
        if (recadrage_->actif()) return;
        correcteur_->poserActif(true);
        masques_->poserModeActif(false);
    };
    o.editionEnDirect = [this] { panneau_->editionEnDirect(); };
    o.brouillonRecadrage = [this]() -> const engine::DevelopParams::Geometry* {
        // Null outside crop mode, so the caller has to test the pointer.
        return recadrage_->actif() ? &recadrage_->brouillon() : nullptr;
    };
    o.viseeCachee = [this] { return recadrage_->actif() || montreAvant(); };
    o.zoneImage = [this] { return imageZone(); };
    o.entrerDepuisPage = [this] {
        leaveCropMode(true);
        enterHealMode();
    };
    o.entrerRemplissage = [this] { remplissage_->entrer(); };
    o.basculerRemplissage = [this] { remplissage_->basculer(); };
    o.ouvrir = [this] { ouvrirCorrecteur(); };
    o.montrerDefauts = [this](bool montres) {
        calques_->poserDefautsActifs(montres);
        launchDefectsView();
        update();
    };
    o.seuilDefauts = [this](int seuil) {
        calques_->poserSeuilDefauts(seuil);
        // The threshold is stored even while the defects view is off; the next launch reads it for
        // its key.
        if (calques_->defautsActifs()) launchDefectsView();
    };
    o.retoucherDefauts = [this] { proposeRevealedDefects(); };
    correcteur_->poserOperations(std::move(o));
    correcteur_->poussieres().poserLiens({[this] { return montreAvant(); }, [this] { enterHealMode(); },
                                          [this] { onParamsEdited(); }});
    connect(correcteur_, &OutilCorrecteur::controlesASynchroniser, correcteur_, &OutilCorrecteur::syncHealControls);
    connect(correcteur_, &OutilCorrecteur::listeARecharger, correcteur_, &OutilCorrecteur::reloadHealList);
}

}  // namespace vantorel
