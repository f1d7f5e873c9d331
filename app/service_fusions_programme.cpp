/*
 * Opens the merge dialogs and runs merges on behalf of the window, which sees only its own types.
 * A single merge takes two calls: choisirFusion carries the dialog's request out in a std::any,
 * and fusionner unpacks it, runs the merge and writes the DNG. The two batch paths differ: their
 * dialogs do the merging, and each result comes back through a callback while the dialog is open.
 */
#include "app/service_fusions_programme.h"

#include "merge/dng_fusion.h"
#include "merge/run_merge.h"
#include "ui/merge/focus_stack_dialog.h"
#include "ui/merge/hdr_batch_dialog.h"
#include "ui/merge/merge_dialog.h"
#include "ui/shell/service_fusions.h"

namespace vantorel {

namespace {

class ServiceFusionsProgramme : public ServiceFusions {
public:
    // The merge dialog, modal; its request and mode once accepted.
    std::optional<ChoixFusion> choisirFusion(const QList<PhotoRecord>& photos, ModeFusion mode,
                                             QWidget* parent) override {
        // The mode crosses between the two enums by number, here and on the way back below, so
        // both must keep the same values in the same order. If one were reordered alone, the code
        // would still compile and choose another merge.
        MergeDialog dialogue(photos, static_cast<merge::MergeMode>(static_cast<int>(mode)), parent);
        if (dialogue.exec() != QDialog::Accepted) return std::nullopt;
        ChoixFusion choix;
        choix.mode = static_cast<ModeFusion>(static_cast<int>(dialogue.mode()));
        choix.demande = dialogue.request();
        return choix;
    }

    bool fusionner(const ChoixFusion& choix, const std::string& chemin, std::string* erreur) override {
        // The pointer form of any_cast gives null instead of throwing when the std::any is empty
        // or holds another type, so a choice that did not come from choisirFusion ends in an error
        // message.
        const merge::MergeRequest* demande = std::any_cast<merge::MergeRequest>(&choix.demande);
        if (!demande) {
            if (erreur) *erreur = "demande de fusion invalide";
            return false;
        }
        // A failed merge returns before the writer is called, so chemin is not touched in that
        // case.
        const merge::MergeOutput sortie = merge::runMerge(*demande, {}, nullptr);
        if (!sortie.ok) {
            if (erreur) *erreur = sortie.error;
            return false;
        }
        return merge::writeMergeDng(chemin, sortie, demande->mode, erreur);
    }

    void fusionnerSeriesHdr(const QList<PhotoRecord>& photos, QWidget* parent, FusionFaite faite) override {
        HdrBatchDialog dialogue(photos, parent);
        // faite is captured by value and may be empty, hence the test at each signal. The
        // connection ends with the dialog, which lives on this stack frame.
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
