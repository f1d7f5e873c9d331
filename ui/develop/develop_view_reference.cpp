// A reference photo as the before state: another catalogue photo developed
// with its own stored settings. Its faults (settings that do not read, a
// file that does not decode, a look that cannot be prepared, a failed render)
// are the reference's, so they are reported without touching the open
// photo's images or renders.

#include "ui/develop/develop_view.h"
#include "ui/develop/render_scheduler.h"


#include "catalog/resources/catalog_resources.h"
#include "engine/looks/look_prepare.h"
#include "engine/model/develop_json.h"
#include "presets/rgb_diagnostics.h"
#include "ui/develop/develop_view_rendu_outils.h"

namespace vantorel {

void DevelopView::setReferencePhoto(const PhotoRecord& record) {
    if (!session_.photo()) return;
    const quint64 serie = ++serieAvant_;
    avantDemande_ = true;
    const std::shared_ptr<const resources::CatalogResources> vue = ressourcesLiees();
    const quint64 generationVue = vue ? vue->generation() : 0;
    QString libelle = QString::fromStdString(record.file_name.str());
    engine::DevelopParams s;
    std::string erreur;
    const bool vierges = reglagesDeveloppementVierges(record.develop_params.str());
    if (!vierges && !engine::fromJson(record.develop_params.str(), &s, &erreur)) {
        rendus_->messageRendu() = tr("Avant indisponible\u00a0: %1")
                            .arg(QString::fromStdString(presets::localiserDiagnosticRgb(
                                erreur.empty() ? tr("Réglages illisibles").toStdString() : erreur)));
        update();
        return;
    }
    const std::string chemin = record.file_path.str();
    engine::lierRessourcesCatalogue(&s, record.resources, record.id, chemin);
    ResultatImageLook demande;
    demande.photoGen = session_.photoGen();
    demande.epoqueRefus = rendus_->epoqueRefus();
    demande.ressources = record.resources;
    demande.generationRessources = record.resources ? record.resources->generation() : 0;
    rendusAvant_.lancer(
        [s, vierges, record, chemin, demande, iso = record.iso,
         moteur = rendu::MoteurRendu::courant()](const CancelToken&) mutable {
            // Blank settings: the reference as it renders unedited, made here
            // since a RAW's camera rendering reads its file.
            if (vierges) {
                s = reglagesEffectifsVierges(record, nullptr).params;
                engine::lierRessourcesCatalogue(&s, record.resources, record.id, chemin);
            }
            return rendu::sansEpuisement(
                [&] {
                    ResultatImageLook r = demande;
                    const engine::looks::ProfilLookStore magasin(engine::looks::ProfilLookStore::racineParDefaut());
                    const engine::looks::LookPrepare look = engine::looks::preparerLook(s, magasin, nullptr, {});
                    if (!look.estUtilisable()) {
                        r.erreur = look.erreurCourante();
                        if (r.erreur.empty()) r.erreur = DevelopView::tr("Profil Look indisponible").toStdString();
                        return r;
                    }
                    const std::optional<ImageBuffer> source =
                        moteur->decoder(chemin, true, rendu::cleDematricage(s));
                    if (!source || !rendu::maitreValide(&*source)) {
                        r.erreur = DevelopView::tr("Décodage impossible de la photo de référence").toStdString();
                        return r;
                    }
                    const engine::RenderOutput o = moteur->rendre(*source, s, nullptr, iso);
                    r.erreur = o.error;
                    if (o.error.empty()) r.image = rendu::imageDepuisRendu(o);
                    return r;
                },
                ResultatImageLook{QImage(), "Mémoire insuffisante", demande.photoGen, demande.epoqueRefus,
                                  demande.ressources, demande.generationRessources});
        },
        [this, serie, vue, generationVue, libelle](const ResultatImageLook& r) {
            recevoirReference(r, serie, vue, generationVue, libelle, true);
        });
}

}  // namespace vantorel
