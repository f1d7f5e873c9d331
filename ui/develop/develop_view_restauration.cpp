// Putting a stored state back: what an undo or redo state clears of the
// tools, and restoring a step of the photo's history.

#include "ui/develop/develop_view.h"
#include "ui/develop/tools/masques/outil_masques.h"
#include "ui/develop/tools/masques/etat_masques.h"
#include "ui/develop/pages_outils.h"

#include <cstdlib>

#include "catalog/catalog.h"
#include "engine/model/develop_json.h"
#include "ui/develop/tools/outil_historique.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"
#include "ui/develop/tools/selections_ia/outil_selections_ia.h"
#include "ui/shell/widgets/theme.h"
#include "ui/tasks/ecrivain_catalogue.h"

namespace vantorel {

void DevelopView::avantEtatAnnulation(const engine::DevelopParams& restaure) {
    if (masques_->tirageDegradeEnCours()) masques_->annulerTirageDegrade(true);
    // A re-placing gradient's saved mask belongs to the settings being replaced.
    masques_->etat().poseSauvegarde.reset();
    if (recadrage_->actif()) {
        ControlesRecadrage& p = recadrage_->page();
        const int ecart = recadrage_->brouillon().quarterTurns - restaure.geometry.quarterTurns;
        if (p.rapportFige > 0.0 && std::abs(ecart) % 2 == 1) p.rapportFige = 1.0 / p.rapportFige;
        recadrage_->brouillon() = restaure.geometry;
        syncCropControlsFromDraft();
    }
    if (selectionsIA_->designationArmee()) desarmerSegDesignation();
    selectionsIA_->oublierClics();
}

void DevelopView::restoreHistoryEntry(qint64 id) {
    const std::shared_ptr<Catalog> catalogue = session_.catalog();
    if (!session_.photo() || id < 0 || !catalogue || !session_.ecrivain()) return;
    // The steps read behind the catalogue's writes; the photo must still be open.
    const qint64 photo = session_.photo()->id;
    const quint64 gen = session_.photoGen();
    session_.ecrivain()->lireApres(
        this, [catalogue, photo] { return catalogue->developHistory(photo, OutilHistorique::kEtapesMontrees); },
        [this, id, gen](const std::vector<catalog_records::DevelopHistoryEntry>& etapes) {
            if (gen != session_.photoGen() || !session_.photo()) return;
            for (const auto& entree : etapes) {
                if (entree.id != id) continue;
                engine::DevelopParams lu;
                if (!engine::fromJson(entree.params_json, &lu, nullptr)) return;
                session_.params() = lu;
                session_.paramsApercu().reset();
                syncSlidersFromParams();
                scheduleRender();
                onParamsCommitted(tr("Retour%1: %2").arg(theme::kNbsp, QString::fromUtf8(entree.label.c_str())));
                update();
                return;
            }
        });
}

}  // namespace vantorel
