/*
 * Runs a focus merge from a list of files to a DNG. Frames are decoded one by one: the first sets
 * the grid and seeds the accumulator, and each later one is aligned to it, resampled and fused
 * before the next is read. The file entry point reserves its output name first, stacks, writes
 * through the reserved descriptor and marks the file as kept last, so an earlier return lets the
 * reservation remove it.
 */
#include "merge/stacking.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "merge/sortie_reservee.h"

namespace vantorel::stacking {

namespace {

std::string avecNumero(const char* texte, int numero) { return std::string(texte) + std::to_string(numero); }

}  // namespace

ResultatEmpilement empiler(int n, const DecodageVue& decoder, const OptionsEmpilement& options,
                           const ProgressionEmpilement& progression, const CancelToken* annuler) {
    ResultatEmpilement r;
    if (n < 2 || n > 30) {
        r.erreur = "il faut de 2 à 30 photos pour fusionner la mise au point";
        return r;
    }
    const auto signaler = [&](const std::string& etape, int i) {
        if (progression) progression(etape, i, n);
    };
    // Marks the result as cancelled as well, so the caller can return r unchanged after a true.
    const auto arret = [&] {
        if (!cancelRequested(annuler)) return false;
        r.annule = true;
        return true;
    };
    const auto noterPic = [&](int images) { r.picImagesEnMemoire = std::max(r.picImagesEnMemoire, images); };

    Accumulateur acc;
    int f = 1;
    Plan planReference;
    int Wr = 0, Hr = 0;
    Similitude depart;
    for (int i = 0; i < n; ++i) {
        if (arret()) return r;
        signaler(avecNumero("Lecture de la vue ", i + 1), i);
        std::string message;
        std::optional<merge::DecodedExposure> vue = decoder ? decoder(i, &message) : std::nullopt;
        if (!vue || !merge::isValid(vue->image)) {
            r.erreur = !message.empty() ? message : avecNumero("lecture impossible de la vue ", i + 1);
            return r;
        }
        const int presentes = i == 0 ? 1 : 2;
        noterPic(presentes);
        if (i == 0) {
            if (options.aligner) {
                const int t = options.alignement.tailleAnalyse;
                // Rounded-up division: with t = 2048, a longest side of 6000 gives (6000 + 2047) /
                // 2048 = 3, hence an analysis plane 2000 wide.
                f = std::max(1, (std::max(vue->image.width, vue->image.height) + t - 1) / std::max(1, t));
                planReference = luminanceReduite(vue->image, f);
            }
            r.similitudes.push_back(Similitude{});
            r.reference = merge::metadataCopy(*vue);
            signaler("Nettete de la vue 1", 0);
            // The size is read before the image is moved into the accumulator; later frames are
            // resampled onto this grid.
            Wr = vue->image.width;
            Hr = vue->image.height;
            acc.initialiser(std::move(vue->image), options.fusion);
            continue;
        }
        Similitude S;
        if (options.aligner) {
            signaler(avecNumero("Alignement de la vue ", i + 1), i);
            const Plan planVue = luminanceReduite(vue->image, f);
            // The search starts from the previous frame's estimate, which stands when the corners
            // of this frame give nothing. Both planes share the factor f, so the estimate is in
            // analysis pixels.
            const EstimationSimilitude e =
                estimerSimilitude(planReference, planVue, options.alignement, depart, annuler);
            if (arret()) return r;
            depart = e.similitude;
            const Similitude& s = e.similitude;
            // A reduced plane covers its width times f pixels from the left edge, so its centre
            // can differ from that of the full image. Example: 6001 pixels at f = 3 give 2000
            // blocks covering 6000, and crx = −0.5.
            const double crx = (double(planReference.largeur) * f - Wr) / 2.0;
            const double cry = (double(planReference.hauteur) * f - Hr) / 2.0;
            const double cvx = (double(planVue.largeur) * f - vue->image.width) / 2.0;
            const double cvy = (double(planVue.hauteur) * f - vue->image.height) / 2.0;
            // a and b do not depend on the scale. The translation is multiplied by f, then
            // corrected for both centre offsets, the reference's one being turned and scaled first
            // because it applies before the similarity.
            S = Similitude{s.a, s.b, f * s.tx + cvx - (s.a * crx - s.b * cry), f * s.ty + cvy - (s.b * crx + s.a * cry)};
        }
        r.similitudes.push_back(S);
        merge::MergeImage alignee;
        std::vector<uint8_t> masque;
        // Without alignment a frame of the reference's size is moved over untouched and has no
        // mask. One of another size still goes through the resampler, with the identity, which
        // centres it on the grid.
        const bool sansRecalage = !options.aligner && vue->image.width == Wr && vue->image.height == Hr;
        if (sansRecalage) {
            alignee = std::move(vue->image);
        } else {
            alignee = recaler(vue->image, S, Wr, Hr, &masque);
            // Three full-size images exist here: the fused one, the decoded frame and its
            // resampled copy.
            noterPic(3);
        }
        // Frees the decoded pixels before the fusion allocates its own planes.
        vue.reset();
        if (arret()) return r;
        signaler(avecNumero("Fusion de la vue ", i + 1), i);
        if (!acc.ajouter(alignee, masque.empty() ? nullptr : &masque, annuler, {})) {
            // A false return means either a stop or a refused frame; the token tells them apart.
            if (cancelRequested(annuler)) r.annule = true;
            else r.erreur = avecNumero("fusion impossible de la vue ", i + 1);
            return r;
        }
    }
    signaler("Fusion terminee", n);
    r.image = std::move(acc.image);
    r.ok = true;
    return r;
}

ResultatEmpilement empilerFichiers(const std::vector<std::string>& chemins, const OptionsEmpilement& options,
                                   const ProgressionEmpilement& progression, const CancelToken* annuler) {
    return empiler(
        int(chemins.size()),
        [&](int i, std::string* erreur) { return merge::decodeSource(chemins[std::size_t(i)], false, erreur); },
        options, progression, annuler);
}

merge::DngOptions optionsDng(const ResultatEmpilement& r) {
    merge::DngOptions o;
    const std::string& modele = r.reference.model;
    o.uniqueCameraModel = modele.empty() ? "Ardelune Mise au point" : "Ardelune Mise au point (" + modele + ")";
    if (!r.reference.make.empty()) o.make = r.reference.make;
    if (!modele.empty()) o.model = modele;
    return o;
}

namespace {

// Shared by both writers, so a failed or cancelled stack is turned away before the DNG writer is
// called.
bool resultatEcrivable(const ResultatEmpilement& r, std::string* erreur) {
    if (r.ok && merge::isValid(r.image)) return true;
    if (erreur) *erreur = "résultat de fusion invalide : rien à écrire";
    return false;
}

}  // namespace

bool ecrireDng(const std::string& chemin, const ResultatEmpilement& r, std::string* erreur) {
    return resultatEcrivable(r, erreur) && merge::writeLinearFloatDng(chemin, r.image, optionsDng(r), erreur);
}

bool ecrireDng(int fd, const ResultatEmpilement& r, std::string* erreur) {
    return resultatEcrivable(r, erreur) && merge::writeLinearFloatDng(fd, r.image, optionsDng(r), erreur);
}

bool empilerVersDng(const std::vector<std::string>& chemins, std::string* sortie, const OptionsEmpilement& options,
                    const ProgressionEmpilement& progression, const CancelToken* annuler, std::string* erreur,
                    bool* annule) {
    if (annule) *annule = false;
    // Checked before the reservation, so a wrong count creates no file and chemins.front() below
    // has an element.
    if (chemins.size() < 2 || chemins.size() > 30) {
        if (erreur) *erreur = "il faut de 2 à 30 photos pour fusionner la mise au point";
        return false;
    }
    // Each time the name turns out to be taken, the folder is looked at again for the next free
    // one. sortie must not be null.
    std::optional<merge::SortieReservee> fichier =
        merge::reserverPremiereLibre(*sortie, [&] { return cheminSortie(chemins.front()); }, erreur);
    if (!fichier) return false;
    *sortie = fichier->chemin();
    const ResultatEmpilement r = empilerFichiers(chemins, options, progression, annuler);
    if (!r.ok) {
        if (annule) *annule = r.annule;
        if (erreur) *erreur = r.erreur;
        return false;
    }
    if (!ecrireDng(fichier->descripteur(), r, erreur)) return false;
    // Comes after the write has succeeded: on the returns above, the destructor of the reservation
    // removes the file.
    fichier->garder();
    return true;
}

// The answer holds for the moment of the call; another program may take the name before it is
// used, which is why the file is then created exclusively.
std::string cheminSortie(const std::string& source) {
    namespace fs = std::filesystem;
    const fs::path s(source);
    const fs::path dossier = s.parent_path();
    const std::string tige = s.stem().string();
    const auto libre = [](const fs::path& p) {
        std::error_code ec;
        // The link itself is examined, not its target, so a link that leads nowhere still counts
        // as a taken name.
        const fs::file_status st = fs::symlink_status(p, ec);
        // Only a clear "nothing there" is free: an unreadable status is taken.
        return st.type() == fs::file_type::not_found;
    };
    fs::path candidat = dossier / (tige + "-MiseAuPoint.dng");
    // Bounded: a folder whose every name is unreadable gives up; creating
    // the file then fails with its own reason.
    for (int k = 2; !libre(candidat) && k < 10000; ++k) candidat = dossier / (tige + "-MiseAuPoint-" + std::to_string(k) + ".dng");
    return candidat.string();
}

}  // namespace vantorel::stacking
