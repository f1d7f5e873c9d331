// The before and reference renders, run on a pool thread.

#include "ui/develop/rendu_avant.h"

#include <QCoreApplication>

#include "catalog/resources/catalog_resources.h"
#include "engine/looks/look_prepare.h"
#include "engine/render/reglages_effectifs.h"
#include "ui/develop/develop_view_rendu_outils.h"

namespace vantorel::rendu {

namespace {

ResultatImageLook epuisementAvant(const ResultatImageLook& demande) {
    // Starting from the request keeps its photo generation, refusal epoch and resources, so the
    // receiver can match a failure to its request as it does a success.
    ResultatImageLook r = demande;
    r.image = QImage();
    r.erreur = "Mémoire insuffisante";
    return r;
}

}  // namespace

// The work owns all it needs, and the engine is taken here, when the work is made, not when it
// runs.
TravailImageLook travailAvant(std::shared_ptr<ImageBuffer> base, std::optional<engine::DevelopParams> avant,
                              PhotoRecord photo, ResultatImageLook demande) {
    return [base = std::move(base), avant = std::move(avant), photo = std::move(photo), demande = std::move(demande),
            moteur = MoteurRendu::courant()](const CancelToken&) {
        return sansEpuisement(
            [&] {
                // Works on a copy, leaving demande intact for another run of the same work.
                ResultatImageLook r = demande;
                // Without a frozen state, before is the photo unedited.
                engine::DevelopParams s = avant ? *avant : reglagesEffectifsVierges(photo, nullptr).params;
                // The resources come from the request and are bound to the local settings on each
                // run; the captured avant is never altered.
                engine::lierRessourcesCatalogue(&s, demande.ressources, photo.id, photo.file_path.str());
                // No cancel token is passed on, so once started this render runs to its end. The
                // ISO is that of the photo being drawn.
                const engine::RenderOutput o = moteur->rendre(*base, s, nullptr, photo.iso);
                r.erreur = o.error;
                // On an engine error the image stays as the request carried it, so the receiver
                // has to test erreur.
                if (o.error.empty()) r.image = imageDepuisRendu(o);
                return r;
            },
            epuisementAvant(demande));
    };
}

TravailImageLook travailReference(engine::DevelopParams reglages, bool vierges, PhotoRecord reference,
                                  ResultatImageLook demande) {
    // mutable, because blank settings replace the captured s inside the job.
    return [s = std::move(reglages), vierges, record = std::move(reference), demande = std::move(demande),
            moteur = MoteurRendu::courant()](const CancelToken&) mutable {
        const std::string chemin = record.file_path.str();
        // Blank settings: the reference as it renders unedited, made here
        // since a RAW's camera rendering reads its file.
        if (vierges) {
            s = reglagesEffectifsVierges(record, nullptr).params;
            // Bound to the reference's own resources, not to demande.ressources. Settings passed
            // in with vierges false skip this, being bound by the caller.
            engine::lierRessourcesCatalogue(&s, record.resources, record.id, chemin);
        }
        // The fallback is an argument, so its message is built before the work starts and not once
        // memory has run out.
        return sansEpuisement(
            [&] {
                ResultatImageLook r = demande;
                const engine::looks::ProfilLookStore magasin(engine::looks::ProfilLookStore::racineParDefaut());
                const engine::looks::LookPrepare look = engine::looks::preparerLook(s, magasin, nullptr, {});
                // Tested ahead of the decode, so an unusable look costs no file read or demosaic.
                if (!look.estUtilisable()) {
                    r.erreur = look.erreurCourante();
                    // Supplies a text when the look gives no reason; otherwise the result would
                    // have neither a new image nor an error.
                    if (r.erreur.empty())
                        r.erreur =
                            QCoreApplication::translate("vantorel::DevelopView", "Profil Look indisponible").toStdString();
                    return r;
                }
                const std::optional<ImageBuffer> source = moteur->decoder(chemin, true, cleDematricage(s));
                // A decode can succeed and still give a buffer maitreValide rejects; both cases
                // end with the same message.
                if (!source || !maitreValide(&*source)) {
                    r.erreur = QCoreApplication::translate("vantorel::DevelopView",
                                                           "Décodage impossible de la photo de référence")
                                   .toStdString();
                    return r;
                }
                // Uses the reference's ISO, not that of the photo it is compared with.
                const engine::RenderOutput o = moteur->rendre(*source, s, nullptr, record.iso);
                r.erreur = o.error;
                if (o.error.empty()) r.image = imageDepuisRendu(o);
                return r;
            },
            epuisementAvant(demande));
    };
}

}  // namespace vantorel::rendu
