/*
 * Runs the automatic edits on settings the caller hands over and returns everything in a record,
 * so nothing is written back to the session. Each settings task keeps the given settings twice:
 * one copy stays as the starting point, the other is rewritten by the CalculsAuto it was given.
 * The shared base is used only after baseCoherente accepts it. A failure comes back as ok false
 * with a reason, or as an empty object for the calibration. ecrirePreuveA stands apart: it reads a
 * record from the catalogue and prints it.
 */
#include "ui/develop/tools/auto/taches_auto.h"

#include "catalog/catalog.h"
#include "engine/model/develop_json.h"

namespace vantorel {

// The factors are widened to size_t before multiplying, since an int product could overflow on a
// large image. A 4 by 3 base with 3 channels must hold exactly 36 samples; null or a zero
// dimension is refused first.
bool baseCoherente(const ImageBuffer* base) {
    return base != nullptr && base->width > 0 && base->height > 0 && base->channels > 0 &&
           size_t(base->width) * size_t(base->height) * size_t(base->channels) == base->pixels.size();
}

ResultatReglagesAuto tacheModeAuto(CalculsAuto& ouvrier, const QString& chemin, double iso, double focale,
                                   const autoedit::StyleProfile& profil, const engine::DevelopParams& reglages) {
    ResultatReglagesAuto r;
    r.apres = reglages;
    r.avant = reglages;
    // apres goes in holding the current settings and comes out holding the proposal, which is why
    // it is filled before this call.
    r.ok = ouvrier.modeAutoPourPhoto(chemin, iso, focale, profil, &r.apres, nullptr);
    if (!r.ok) r.raison = ouvrier.raisonMesureImpossible(chemin);
    return r;
}

ResultatTacheAuto tacheAuto(CalculsAuto& ouvrier, const engine::DevelopParams& reglages,
                            const ReglagesAuto& auto_, const std::shared_ptr<const ImageBuffer>& base, double iso,
                            const QString& chemin) {
    ResultatTacheAuto r;
    r.apres = reglages;
    r.avant = reglages;
    r.preset = auto_.preset;
    r.reference = nomReferenceAuto(auto_);
    autoedit::ResultatAuto resultat;
    // A coherent base is measured in memory; the other branch has only the path to work from.
    if (baseCoherente(base.get()))
        r.ok = ouvrier.autoSurApercu(*base, iso, auto_, &r.apres, &resultat, chemin);
    else
        r.ok = ouvrier.autoPourPhoto(chemin, iso, auto_, &r.apres, &resultat);
    // Read on failure too, where they keep whatever the call left in resultat.
    r.presetApplique = resultat.presetApplique;
    r.referenceUtilisee = resultat.referenceUtilisee;
    if (!r.ok) r.raison = ouvrier.raisonMesureImpossible(chemin);
    return r;
}

QJsonObject tacheCalage(CalculsAuto& ouvrier, const PhotoRecord& photo, const engine::DevelopParams& reglages,
                        const std::shared_ptr<const ImageBuffer>& base) {
    const std::optional<ReferenceAuto> ref =
        ouvrier.referenceDepuis(photo, reglages, baseCoherente(base.get()) ? base.get() : nullptr);
    // The empty object is the only sign of failure here; no reason travels with it.
    return ref ? ref->versJson() : QJsonObject();
}

void ecrirePreuveA(Catalog& catalogue, int64_t idPhoto, std::FILE* sortie) {
    const std::optional<PhotoRecord> photo = catalogue.photoById(idPhoto);
    engine::DevelopParams p;
    std::string erreur;
    // The order matters: the missing photo is tested before its settings are dereferenced.
    if (!photo || !engine::fromJson(photo->develop_params.str(), &p, &erreur)) {
        std::fprintf(sortie, "preuve A : catalogue illisible\n");
        return;
    }
    const engine::HslBand& rouge = p.hsl[0];
    const engine::HslBand& orange = p.hsl[1];
    std::fprintf(sortie, "preuve A, catalogue hsl rouge : hue=%g sat=%g lum=%g ; orange : hue=%g sat=%g lum=%g\n",
                 rouge.hue, rouge.sat, rouge.lum, orange.hue, orange.sat, orange.lum);
    std::fprintf(sortie, "preuve A, catalogue courbes : maitre %zu points, rouge %zu, vert %zu, bleu %zu\n",
                 p.master.size(), p.red.size(), p.green.size(), p.blue.size());
    for (const engine::CurvePoint& pt : p.red) std::fprintf(sortie, "preuve A, rouge : (%g, %g)\n", pt.x, pt.y);
    // Flushed so that the lines do not wait in the buffer of the stream.
    std::fflush(sortie);
}

}  // namespace vantorel
