#include "app/service_fusions_programme.h"

#include "merge/dng_fusion.h"
#include "merge/run_merge.h"
#include "merge/series_hdr.h"
#include "ui/merge/focus_stack_dialog.h"
#include "ui/merge/hdr_batch_dialog.h"
#include "ui/shell/service_fusions.h"

namespace vantorel {

namespace {

class ServiceFusionsProgramme : public ServiceFusions {
public:
    // No merge dialog here yet: the request is the selection in its order
    // with the default options; an HDR panorama groups it by its bracketed
    // series (nothing without two of them).
    std::optional<ChoixFusion> choisirFusion(const QList<PhotoRecord>& photos, ModeFusion mode, QWidget*) override {
        merge::MergeRequest demande;
        demande.mode = static_cast<merge::MergeMode>(static_cast<int>(mode));
        if (mode == ModeFusion::HdrPanorama) {
            const std::vector<merge::CandidatSerie> candidats = candidatsSerie(photos);
            for (const std::vector<int>& serie : merge::detecterSeriesHdr(candidats, 2.0)) {
                std::vector<std::string> groupe;
                for (int i : serie) groupe.push_back(candidats[std::size_t(i)].chemin);
                demande.groups.push_back(std::move(groupe));
            }
            if (demande.groups.size() < 2) return std::nullopt;
        } else {
            for (const PhotoRecord& p : photos) demande.paths.push_back(p.file_path.str());
        }
        ChoixFusion choix;
        choix.mode = mode;
        choix.demande = std::move(demande);
        return choix;
    }

    bool fusionner(const ChoixFusion& choix, const std::string& chemin, std::string* erreur) override {
        const merge::MergeRequest* demande = std::any_cast<merge::MergeRequest>(&choix.demande);
        if (!demande) {
            if (erreur) *erreur = "demande de fusion invalide";
            return false;
        }
        const merge::MergeOutput sortie = merge::runMerge(*demande, {}, nullptr);
        if (!sortie.ok) {
            if (erreur) *erreur = sortie.error;
            return false;
        }
        return merge::writeMergeDng(chemin, sortie, demande->mode, erreur);
    }

    void fusionnerSeriesHdr(const QList<PhotoRecord>& photos, QWidget* parent, FusionFaite faite) override {
        HdrBatchDialog dialogue(photos, parent);
        QObject::connect(&dialogue, &HdrBatchDialog::serieFusionnee, &dialogue,
                         [faite](const QString& dng, const QList<PhotoRecord>& sources) {
                             if (faite) faite(dng, sources);
                         });
        dialogue.exec();
    }

    void fusionnerMiseAuPoint(const QList<PhotoRecord>& photos, QWidget* parent, FusionFaite faite) override {
        FocusStackDialog dialogue(photos, parent);
        QObject::connect(&dialogue, &FocusStackDialog::pileFusionnee, &dialogue,
                         [faite](const QString& dng, const QList<PhotoRecord>& sources) {
                             if (faite) faite(dng, sources);
                         });
        dialogue.exec();
    }
};

}  // namespace

std::shared_ptr<ServiceFusions> serviceFusionsProgramme() { return std::make_shared<ServiceFusionsProgramme>(); }

}  // namespace vantorel
