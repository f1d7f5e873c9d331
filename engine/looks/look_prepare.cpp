/*
 * Resolves what a develop record refers to outside itself (CLUT, depth maps, look) into one
 * LookPrepare, and checks later that it still fits the render. preparerLook notes the resources'
 * generation, loads the CLUT, the maps and then the look, and compares the generation again at the
 * end, so a change midway becomes an error. Failures are reported as text in erreur, and the first
 * one stops the remaining steps. The bench class re-reads its manifest on each check; it supplies
 * the look folder when given and decides whether the experimental recipe may run.
 */
#include "engine/looks/look_prepare.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <nlohmann/json.hpp>

#include "catalog/resources/catalog_resources.h"
#include "catalog/resources/resource_files.h"
#include "engine/looks/look_cache.h"
#include "engine/model/json_bounds.h"

namespace vantorel::engine::looks {

namespace {

using json = nlohmann::json;

// Always returns false so that a caller can store the message and leave in one statement; a null
// erreur just drops the text.
bool echecPrepare(std::string* erreur, const std::string& message) {
    if (erreur != nullptr) *erreur = message;
    return false;
}

// The key changes with the manifest as well as with the generation: digest "ab12" at generation 3
// gives "ab12:3".
std::string cleDeRessources(const resources::CatalogResources& r, uint64_t generation) {
    return r.manifestSha256 + ":" + std::to_string(generation);
}

// The manifest of a bench folder, or a null value when it does not read.
json manifesteBanc(const std::filesystem::path& dossier, resources::StableFile* lu) {
    // Text that does not parse, is nested too deeply or is not an object leaves here as an
    // exception, so each caller needs a try block. lu is filled before parsing, which lets
    // verifier compare the identities of two reads.
    const resources::StableFile f = resources::readStable(dossier / "copie-manifeste.json", 65536);
    if (lu != nullptr) *lu = f;
    json j = json::parse(f.bytes);
    if (!jsonProfondeurAuPlus(j)) throw std::runtime_error("Manifeste de copie du banc trop imbriqué");
    if (!j.is_object()) throw std::runtime_error("Manifeste de copie du banc illisible");
    return j;
}

// A device or inode number: an integer only (a floating value would be
// converted out of range).
uint64_t numeroBanc(const json& v) {
    if (!v.is_number_integer()) throw std::runtime_error("Manifeste de copie du banc illisible");
    return v.get<uint64_t>();
}

// Gives 0 for an unknown format, but throws when the key is absent or not a string.
int versionBanc(const json& m) {
    const std::string f = m.at("format").get<std::string>();
    if (f == "ardelune-rgb-bench-copy-v1") return 1;
    if (f == "ardelune-rgb-bench-copy-v2") return 2;
    return 0;
}

// The manifest can confirm a location but not choose one: version 1 uses the fixed name v1, and
// version 2 must state exactly v2. Anything else, including an exception, gives an empty path.
std::filesystem::path cheminBanc(const std::filesystem::path& dossier, const char* cle, const char* v1,
                                 const char* v2) {
    try {
        const json m = manifesteBanc(dossier, nullptr);
        const int v = versionBanc(m);
        if (v == 1) return dossier / v1;
        if (v == 2 && m.at(cle).get<std::string>() == v2) return dossier / v2;
    } catch (const std::exception&) {
    }
    return {};
}

bool diagBanc(std::string* erreur, const char* message) {
    return echecPrepare(erreur, resources::diagnostic(message));
}

}  // namespace

std::filesystem::path ContexteBancRgb::catalogue() const {
    return cheminBanc(dossier_, "catalogue", "copie.vtcat", "ensemble.ar-recovery/catalogue.vtcat");
}

std::filesystem::path ContexteBancRgb::magasin() const {
    return cheminBanc(dossier_, "magasin", "look-store", "ensemble.ar-recovery/look-resources");
}

// True for version 2 of the manifest only; one that cannot be read counts as not portable.
bool ContexteBancRgb::portable() const {
    try {
        return versionBanc(manifesteBanc(dossier_, nullptr)) == 2;
    } catch (const std::exception&) {
        return false;
    }
}

// Checks the folder first, then the catalogue file against the manifest, then the restored
// resources and the optional retained set. It ends by looking at the manifest and the catalogue
// again, so a swap during these checks is noticed.
bool ContexteBancRgb::verifier(std::string* erreur) const {
    std::error_code ec;
    // absolute keeps symbolic links while canonical resolves them, so a link anywhere in the path
    // makes the two differ. A trailing slash does too, because only the normalized form keeps it.
    const std::filesystem::path normal = std::filesystem::absolute(dossier_, ec).lexically_normal();
    const std::filesystem::path canon = std::filesystem::canonical(dossier_, ec);
    if (dossier_.empty() || ec || canon != normal) return diagBanc(erreur, "Dossier du banc non canonique");
    struct stat st {};
    // lstat does not follow a link. The mask 077 covers the group and other permissions: 0700
    // passes, 0750 leaves 050 and is refused.
    if (::lstat(canon.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & 077) != 0)
        return diagBanc(erreur, "Dossier du banc non privé");
    json m;
    resources::StableFile premier;
    int version = 0;
    try {
        m = manifesteBanc(canon, &premier);
        version = versionBanc(m);
        // An unknown manifest format is refused here, since both paths are then empty.
        const std::filesystem::path cat = catalogue(), mag = magasin();
        if (cat.empty() || mag.empty()) return diagBanc(erreur, "Manifeste de copie du banc invalide");
        struct stat sc {};
        // A link count above 1 would mean that the same file is reachable under another name, so
        // writes to the copy would show there.
        if (::lstat(cat.c_str(), &sc) != 0 || !S_ISREG(sc.st_mode) || sc.st_nlink != 1)
            return diagBanc(erreur, "Copie du banc non exclusive");
        const uint64_t dev = numeroBanc(m.at("copyDevice")), ino = numeroBanc(m.at("copyInode"));
        const uint64_t sdev = numeroBanc(m.at("sourceDevice")), sino = numeroBanc(m.at("sourceInode"));
        // The file must still be the one recorded, and must not be the source itself. With the
        // source at device 5, inode 100, a copy at 5, 101 passes; device and inode must both match
        // to count as the source.
        if (dev != uint64_t(sc.st_dev) || ino != uint64_t(sc.st_ino) || (sdev == dev && sino == ino))
            return diagBanc(erreur, "Identité de la copie du banc modifiée");
        // Version 2 carries its own resources: their contents must validate, their digest must
        // equal the recorded one, and their look folder must be the one magasin() gives.
        if (version == 2) {
            std::string chemin = cat.string(), m2;
            const auto r = resources::CatalogResources::openForCatalog(&chemin, &m2);
            if (r == nullptr || !r->validateAllContents(nullptr) ||
                r->manifestSha256 != m.at("resourceContextSha256").get<std::string>() ||
                std::filesystem::path(r->root) / "look-resources" != mag)
                return diagBanc(erreur, "Contexte de ressources restaurées obligatoire");
        }
        // The retained set is optional, allowed in version 2 only and under one fixed name. Its
        // database is compared by content digest, not by device and inode.
        if (m.contains("retainedEnsemble")) {
            if (version != 2 || m.at("retainedEnsemble").get<std::string>() != "retained.ar-recovery")
                return diagBanc(erreur, "Manifeste de copie du banc invalide");
            const std::filesystem::path retenu = canon / "retained.ar-recovery" / "catalogue.vtcat";
            std::string chemin = retenu.string(), m2;
            const auto r = resources::CatalogResources::openForCatalog(&chemin, &m2);
            if (r == nullptr || !r->validateAllContents(nullptr) ||
                r->manifestSha256 != m.at("retainedContextSha256").get<std::string>() ||
                resources::fingerprint(retenu).sha256 != m.at("retainedDatabaseSha256").get<std::string>())
                return diagBanc(erreur, "Identité de la copie du banc modifiée");
            // The retained database must stand alone, without SQLite side files. Only ENOENT
            // proves that one is absent, so any other lstat error is refused as well.
            for (const char* suffixe : {"-wal", "-shm", "-journal"}) {
                struct stat sx {};
                const std::string compagnon = retenu.string() + suffixe;
                if (::lstat(compagnon.c_str(), &sx) == 0 || errno != ENOENT)
                    return diagBanc(erreur, "Compagnon inattendu dans une archive autonome");
            }
        }
        // The second read must have the same identity as the first, otherwise the values checked
        // above may belong to a replaced manifest.
        resources::StableFile second;
        manifesteBanc(canon, &second);
        if (second.identity != premier.identity)
            return diagBanc(erreur, "Manifeste de copie du banc modifié pendant sa lecture");
        struct stat sc2 {};
        if (::lstat(cat.c_str(), &sc2) != 0 || sc2.st_dev != sc.st_dev || sc2.st_ino != sc.st_ino)
            return diagBanc(erreur, "Identité de la copie du banc modifiée");
    } catch (const std::exception&) {
        // Also reached when a required key is absent or has the wrong type, because at() and get()
        // throw.
        return diagBanc(erreur, "Manifeste de copie du banc illisible");
    }
    // Clears any earlier text, so after success an empty message can be relied on.
    if (erreur != nullptr) erreur->clear();
    return true;
}

bool ContexteBancRgb::verifierLook(const std::string& lookId,
                                   const std::shared_ptr<const resources::CatalogResources>& ressources,
                                   std::string* erreur) const {
    if (!verifier(erreur)) return false;
    try {
        const json m = manifesteBanc(dossier_, nullptr);
        // A version 1 bench has no resource context, so it accepts a look only when the caller has
        // none either.
        if (versionBanc(m) == 1) {
            if (ressources == nullptr) return true;
            return diagBanc(erreur, "Contexte de ressources restaurées obligatoire");
        }
        // verifier has just shown that this normalized path equals the canonical one, so it can be
        // compared directly with the resources' root.
        const std::filesystem::path racine = std::filesystem::absolute(dossier_).lexically_normal();
        if (ressources == nullptr || ressources->manifestSha256 != m.at("resourceContextSha256").get<std::string>() ||
            std::filesystem::path(ressources->root) != racine / "ensemble.ar-recovery" ||
            !ressources->containsCommittedLook(lookId))
            return diagBanc(erreur, "Composition expérimentale réservée à une copie de banc vérifiée");
        return ressources->observeLook(lookId, erreur);
    } catch (const std::exception& e) {
        return echecPrepare(erreur, e.what());
    }
}

// Compares the frozen preparation with the settings about to be rendered. Every mismatch gives the
// same message, and nothing is reloaded.
bool LookPrepare::conformeAuxRessources(const DevelopParams& params, std::string* error) const {
    const auto autres = [&] {
        return echecPrepare(error, resources::diagnostic("Contexte Look préparé pour d'autres réglages"));
    };
    // The resources are compared by pointer: another context object is refused even if its
    // contents are equal.
    if (!(reglagesSource == params) || ressources != params.catalogResources) return autres();
    if (ressources == nullptr) {
        // Without resources nothing may be attached, neither CLUT nor map, and the settings must
        // not claim to have resources.
        if (params.hasCatalogResources || clut || carteFlou || carteLumiere || carteAtmosphere) return autres();
        return true;
    }
    // Read once and used for the key and for each map, so that all are judged against the same
    // generation.
    const uint64_t g = uint64_t(generation);
    if (ressources->generation() != g || cleRessources != cleDeRessources(*ressources, g)) return autres();
    const std::string& cleClut = params.filmSim.clut;
    // An empty key requires that no CLUT is attached; a named one must belong to these resources.
    if (cleClut.empty() ? clut != nullptr : !ressources->ownsClut(cleClut, clut)) return autres();
    const std::pair<const std::shared_ptr<const ops::CarteFlou>*, std::pair<const std::string*, const std::string*>>
        cartes[] = {
            {&carteFlou, {&params.flouObjectif.carte, &params.flouObjectif.empreinteCarte}},
            {&carteLumiere, {&params.lumiereProfondeur.carte, &params.lumiereProfondeur.empreinteCarte}},
            {&carteAtmosphere, {&params.atmosphere.carte, &params.atmosphere.empreinteCarte}},
        };
    for (const auto& [carte, cles] : cartes) {
        if (cles.first->empty()) {
            if (*carte != nullptr) return autres();
            continue;
        }
        if (!ressources->ownsDepth(*cles.first, params.resourcesPhotoId, params.resourcesOriginalPath, *carte, g))
            return autres();
        // The recorded fingerprint is optional: when empty, ownership alone decides; when given,
        // the map must exist and match it.
        if (!cles.second->empty() && (*carte == nullptr || (*carte)->empreinte != *cles.second)) return autres();
    }
    return true;
}

// A missing look matters only when it was named by content id; other names that found nothing
// still give a usable preparation, without a look.
bool LookPrepare::estUtilisable() const {
    return erreur.empty() && !(identiteImmuable && profil == nullptr) &&
           (ressources == nullptr || ressources->generation() == uint64_t(generation));
}

std::string LookPrepare::erreurCourante() const {
    // Tested before the stored error, so a preparation that is out of date reports the change even
    // if it had also failed for another reason.
    if (ressources != nullptr && uint64_t(generation) != ressources->generation())
        return resources::diagnostic("Ressource restaurée modifiée, nouvelle préparation requise");
    return erreur;
}

namespace {

// Steps after the resources: the look itself. Returns with r.erreur set on failure.
void preparerProfilLook(LookPrepare& r, const DevelopParams& params, const ProfilLookStore& store,
                        const ContexteBancRgb* banc) {
    const std::string& id = params.profilLookId;
    if (id.empty()) return;
    // Tests whether the id starts with the prefix. Names and paths without it go through acquire,
    // and one that is not found is no error: profil stays null and the photo's settings are used
    // alone.
    if (id.rfind(kPrefixeIdLook, 0) != 0) {
        r.profil = acquire(id);
        if (r.profil == nullptr) return;
    } else {
        // Set before the first step that can fail, so that estUtilisable refuses the preparation
        // if the look data never arrives.
        r.identiteImmuable = true;
        if (r.ressources != nullptr && !r.ressources->observeLook(id, &r.erreur)) return;
        std::filesystem::path racine;
        // The bench folder takes precedence over the resources, and the caller's store is used
        // only when there is neither.
        if (banc != nullptr) {
            const std::filesystem::path m = banc->magasin();
            if (!m.empty()) racine = std::filesystem::absolute(m).lexically_normal();
        } else if (r.ressources != nullptr) {
            racine = std::filesystem::path(r.ressources->root) / "look-resources";
        } else {
            racine = store.racine();
        }
        std::string m;
        r.profil = ProfilLookStore(racine).charger(id, &m);
        if (r.profil == nullptr) {
            r.erreur = m.empty() ? "Ressource Look immuable invalide" : m;
            return;
        }
    }
    r.reglagesComposes = params;
    r.reglagesSource = params;
    const double quantite = params.profilLookIntensite;
    const ProfilLookDonnees& look = *r.profil;
    if (look.typeTable != 1) {
        // The intensity is a percentage: 50 is merged at 0.5, and 250 is clamped by composer to 2.
        // At zero or below the photo's settings stay as they are.
        if (quantite > 0) r.reglagesComposes = composer(params, look, quantite / 100);
        if (r.ressources != nullptr) {
            // Merging may bring in a CLUT or map key from the look, but those resources were
            // loaded from the photo's own keys, so a changed key has nothing prepared behind it.
            const DevelopParams& e = r.reglagesComposes;
            if (e.filmSim.clut != params.filmSim.clut || e.flouObjectif.carte != params.flouObjectif.carte ||
                e.lumiereProfondeur.carte != params.lumiereProfondeur.carte ||
                e.atmosphere.carte != params.atmosphere.carte)
                r.erreur = resources::diagnostic("Dépendance implicite du Look absente de la préparation");
        }
        return;
    }
    // An RGB look that was found by name or path stops here; only a content id is accepted.
    if (!ProfilLookStore::estId(id)) {
        r.erreur = "Le profil RGB exige une identité immuable par contenu";
        return;
    }
    // Nothing has been merged yet, so a look refused from here on leaves reglagesComposes equal to
    // the photo's settings.
    if (params.renderVersion < 8 || params.renderVersion > 10 || params.renderCurveMode != 0) {
        r.erreur = "Recette RGB limitée au rendu v8 ou v9 Standard SDR";
        return;
    }
    bool actif = false;
    // actif is kept for the recipe choice below, where the plain operator recipe accepts only a
    // look for which it is false.
    if (!qualifierParametresRgb(look.parametresNatifs, &actif, &r.erreur)) return;
    // Contract 2 needs the lock to be open and is limited to the plain operator recipe with actif
    // false, so the two other recipes are ruled out for it.
    if (look.tableRgb.contrat(false) == 2) {
        if (!verrouAdobeRgbOuvert()) {
            r.erreur = motifRefusContratRgb(look.tableRgb, false);
            return;
        }
        if (look.recette != "rgb-operator-v1" || actif) {
            r.erreur = "Composition interne avec table Adobe RGB non qualifiée";
            return;
        }
    }
    if (look.recette == "rgb-experimental-internal-first-v1") {
        std::string m;
        // Runs the full bench verification again, contents included, for each preparation of such
        // a look.
        if (banc == nullptr || !banc->verifierLook(id, r.ressources, &m)) {
            r.erreur = m.empty() ? "Composition expérimentale réservée à une copie de banc vérifiée" : m;
            return;
        }
        // On a bench without resources, a CLUT or map key could not be resolved, so the settings
        // must not name one.
        if (r.ressources == nullptr && (!params.filmSim.clut.empty() || !params.flouObjectif.carte.empty() ||
                                        !params.lumiereProfondeur.carte.empty() || !params.atmosphere.carte.empty())) {
            r.erreur = "Contexte de ressources restaurées obligatoire";
            return;
        }
        if (quantite != 100) {
            r.erreur = "Quantité du Look expérimental limitée à 1";
            return;
        }
        // The inner settings are marked active only after their translation succeeds; a failure
        // leaves interieursActifs false and the dose at its default.
        if (!traduireInterieursRgb(look.parametresNatifs, &r.reglagesInterieurs, &r.erreur)) return;
        r.interieursActifs = true;
        preparerDoseRgb(look.tableRgb, quantite / 100, &r.dose, &r.erreur);
        return;
    }
    // Here the amount acts twice, on the merged settings and on the table. At zero the merge is
    // skipped but the dose is still prepared.
    if (look.recette == kRecetteRgbReglages) {
        if (quantite > 0) r.reglagesComposes = composer(params, look, quantite / 100);
        preparerDoseRgb(look.tableRgb, quantite / 100, &r.dose, &r.erreur);
        return;
    }
    // Catches unknown recipes too. What passes is the plain operator: the settings stay those of
    // the photo and only the table's dose follows the amount.
    if (actif || look.recette != "rgb-operator-v1") {
        r.erreur = "Composition interne du Look RGB non qualifiée, rendu strict refusé";
        return;
    }
    preparerDoseRgb(look.tableRgb, quantite / 100, &r.dose, &r.erreur);
}

}  // namespace

LookPrepare preparerLook(const DevelopParams& params, const ProfilLookStore& store, const ContexteBancRgb* banc,
                         const std::function<void()>& surClut) {
    LookPrepare r;
    // Both records start as the photo's settings, so a preparation that fails early still holds
    // complete values.
    r.reglagesSource = params;
    r.reglagesComposes = params;
    r.ressources = params.catalogResources;
    if (r.ressources != nullptr) {
        // Noted before anything is loaded, as the reference for the comparison at the end.
        const uint64_t g = r.ressources->generation();
        r.generation = int64_t(g);
        r.cleRessources = cleDeRessources(*r.ressources, g);
    }
    // The steps run in a lambda called at once, so that a return inside it ends the loading but
    // still reaches the generation check after it.
    [&] {
        // A record marked as having resources is refused without them, before its look could be
        // sought in the caller's store.
        if (params.hasCatalogResources && r.ressources == nullptr) {
            r.erreur = resources::diagnostic("Contexte de ressources restaurées obligatoire");
            return;
        }
        if (r.ressources != nullptr) {
            if (!r.ressources->validateMetadata(&r.erreur)) return;
            if (!params.filmSim.clut.empty()) {
                r.clut = r.ressources->clut(params.filmSim.clut, &r.erreur);
                if (r.clut == nullptr) return;
            }
            // Called even when the settings name no CLUT, but not without resources or after a
            // CLUT that failed to load.
            if (surClut) surClut();
            const std::pair<std::shared_ptr<const ops::CarteFlou>*, std::pair<const std::string*, const std::string*>>
                cartes[] = {
                    {&r.carteFlou, {&params.flouObjectif.carte, &params.flouObjectif.empreinteCarte}},
                    {&r.carteLumiere, {&params.lumiereProfondeur.carte, &params.lumiereProfondeur.empreinteCarte}},
                    {&r.carteAtmosphere, {&params.atmosphere.carte, &params.atmosphere.empreinteCarte}},
                };
            // The maps load in table order and the first failure ends the preparation, so later
            // maps and the look stay null.
            for (const auto& [carte, cles] : cartes) {
                if (cles.first->empty()) continue;
                *carte = r.ressources->depth(*cles.first, *cles.second, params.resourcesPhotoId,
                                             params.resourcesOriginalPath, &r.erreur);
                if (*carte == nullptr) return;
            }
        }
        preparerProfilLook(r, params, store, banc);
    }();
    // Replaces any earlier error. If generation 4 was noted and the resources are now at 5, what
    // was loaded may mix both states, and preparing again is the answer.
    if (r.ressources != nullptr && r.ressources->generation() != uint64_t(r.generation))
        r.erreur = resources::diagnostic("Ressource restaurée modifiée, nouvelle préparation requise");
    return r;
}

}  // namespace vantorel::engine::looks
