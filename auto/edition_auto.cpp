/*
 * Forwards the automatic-editing computations to AutoEditWorker's static functions and keeps two
 * process-wide installation points, one for those computations and one for the dialog factory. A
 * single mutex guards both, held while a handle is copied or replaced and not while a computation
 * runs or a dialog is made.
 */
#include "auto/edition_auto.h"

#include <mutex>

#include "auto/auto_edit_worker.h"

namespace vantorel {

namespace {

// The computations of AutoEditWorker.
class CalculsReels final : public CalculsAuto {
public:
    bool modeAutoPourPhoto(const QString& chemin, double iso, double focale, const autoedit::StyleProfile& profil,
                           engine::DevelopParams* out, autoedit::Suggestion* suggestion) override {
        return AutoEditWorker::modeAutoPourPhoto(chemin, iso, focale, profil, out, suggestion);
    }
    bool autoSurApercu(const ImageBuffer& base, double iso, const ReglagesAuto& reglages, engine::DevelopParams* out,
                       autoedit::ResultatAuto* resultat, const QString& chemin) override {
        return AutoEditWorker::autoSurApercu(base, iso, reglages, out, resultat, chemin);
    }
    bool autoPourPhoto(const QString& chemin, double iso, const ReglagesAuto& reglages, engine::DevelopParams* out,
                       autoedit::ResultatAuto* resultat) override {
        return AutoEditWorker::autoPourPhoto(chemin, iso, reglages, out, resultat);
    }
    bool baseForPhoto(const QString& chemin, double iso, double focale, const autoedit::StyleProfile& profil,
                      engine::DevelopParams* out, autoedit::Suggestion* suggestion) override {
        return AutoEditWorker::baseForPhoto(chemin, iso, focale, profil, out, suggestion);
    }
    QString raisonMesureImpossible(const QString& chemin) override {
        return AutoEditWorker::raisonMesureImpossible(chemin);
    }
    std::optional<ReferenceAuto> referenceDepuis(const PhotoRecord& photo, const engine::DevelopParams& reglages,
                                                 const ImageBuffer* base) override {
        ReferenceAuto r = AutoEditWorker::referenceDepuis(photo, reglages, base);
        // The worker reports failure through valide; callers of the interface see an empty
        // optional instead.
        if (!r.valide) return std::nullopt;
        return r;
    }
};

std::mutex gVerrou;
// Null means no replacement is installed, and ouvrierAutoInstalle then returns the real
// computations.
std::shared_ptr<CalculsAuto> gOuvrier;
FabriqueDialogueAuto gFabrique;

}  // namespace

// The flag decides, so a file name left in reference is ignored while avecReference is false.
QString nomReferenceAuto(const ReglagesAuto& reglages) {
    return reglages.avecReference ? reglages.reference.nomFichier : QString();
}

// The caller shares ownership: a task keeps its object alive even if another is installed
// meanwhile.
std::shared_ptr<CalculsAuto> ouvrierAutoInstalle() {
    static const std::shared_ptr<CalculsAuto> reels = std::make_shared<CalculsReels>();
    const std::lock_guard<std::mutex> verrou(gVerrou);
    return gOuvrier ? gOuvrier : reels;
}

// The replaced object may be destroyed here with the mutex held, so its destructor must not call
// back into these accessors.
void installerOuvrierAuto(std::shared_ptr<CalculsAuto> ouvrier) {
    const std::lock_guard<std::mutex> verrou(gVerrou);
    gOuvrier = std::move(ouvrier);
}

// Returns a copy, to be called outside the lock. It is empty until a factory is installed, and
// calling an empty std::function throws, so test it first.
FabriqueDialogueAuto fabriqueDialogueAuto() {
    const std::lock_guard<std::mutex> verrou(gVerrou);
    return gFabrique;
}

void installerFabriqueDialogueAuto(FabriqueDialogueAuto fabrique) {
    const std::lock_guard<std::mutex> verrou(gVerrou);
    gFabrique = std::move(fabrique);
}

}  // namespace vantorel
