/*
 * Builds up one camera's JSON settings object in place, by laying recipes over it in a fixed order
 * where a later layer replaces the keys of an earlier one. The built-in recipes are looked up by a
 * reference model, while the files named in the engine options are matched against the decoder's
 * own model. appliquerSurchargesBoitier writes the same keys as appliquerRecettesBoitier, so its
 * values survive only when it runs second. A bad calibration file throws to the caller, whereas a
 * bad local-field or override file is reported on stderr and leaves the object as it was. The
 * remaining functions print diagnostics when an option asks for them.
 */
#include "engine/ops/camera/camera_recipes.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/compute/engine_options.h"
#include "engine/model/file_access.h"
#include "engine/model/json_bounds.h"
#include "engine/ops/camera/camera_rendering_tables.h"

namespace vantorel::engine::ops {

namespace camrecettes_detail {

using json = nlohmann::json;

// These flags limit the messages, not the work: the option files are read and applied again on
// each call, but their outcome is printed once until reinitialiserLignesBoitier clears the flags.
std::atomic<bool> ligneChampLocalEcrite{false};
std::atomic<bool> ligneSurchargeEcrite{false};

// Largest files read from the ARL_* variables (a residual correction of
// 1521 triples is some 50 kB).
constexpr std::size_t kCalibrationOctetsMax = std::size_t(1) << 20;
constexpr std::size_t kChampLocalOctetsMax = std::size_t(4) << 20;
constexpr std::size_t kSurchargeOctetsMax = std::size_t(8) << 20;

constexpr const char* kCalibrationExports = "calibrationExports";
constexpr const char* kCorrectionResiduelle = "correctionResiduelleExports";

// The three gains are not in this list, so a gain found in such a recipe is ignored.
constexpr const char* kClesBoucle[] = {"calibrationExports", "correctionResiduelleExports", "equilibreRouges", "equilibreVerts",
                                       "contraste", "vibrance", "saturation", "hautesLumieres", "blancs", "etalonnageFin"};
// Leaves out the calibration and the residual correction, so this layer keeps whichever ones the
// earlier layers left.
constexpr const char* kClesColorMatch[] = {"gainRouge", "gainVert", "gainBleu", "contraste", "vibrance", "saturation",
                                           "equilibreRouges", "equilibreVerts", "hautesLumieres", "blancs", "etalonnageFin"};
// The union of the two lists above: the ten loop keys plus the three gains. A key outside it is
// dropped from an override entry.
constexpr const char* kClesSurcharge[] = {"gainRouge", "gainVert", "gainBleu", "contraste", "vibrance", "saturation",
                                          "equilibreRouges", "equilibreVerts", "hautesLumieres", "blancs",
                                          "correctionResiduelleExports", "calibrationExports", "etalonnageFin"};

// An option's text when not empty, else null.
const char* optionNonVide(const std::string& texte) { return texte.empty() ? nullptr : texte.c_str(); }

// A model string as a file name: every character other than an ASCII letter,
// digit, '-' or '_' becomes '_'.
std::string nomFichierModele(const std::string& modele) {
    // Works byte by byte, so "A b.c" gives "A_b_c" and a two-byte UTF-8 letter gives two
    // underscores. Slashes and dots go too, so the result adds no path component. Different models
    // can share one name, which is why calibrationDepuisFichier also compares the model inside the
    // file.
    std::string nom = modele;
    for (char& c : nom) {
        const bool garde = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!garde) c = '_';
    }
    return nom;
}

// "To copy a key": a null value removes it, any other value replaces it, a
// key the source lacks leaves the object alone.
void copierCle(json& objet, const json& source, const char* cle) {
    const auto it = source.find(cle);
    if (it == source.end()) return;
    if (it->is_null()) {
        objet.erase(cle);
    } else {
        objet[cle] = *it;
    }
}

bool possede(const json& objet, const char* cle) { return objet.contains(cle); }

// First text of a set whose "model" equals the reference model.
std::optional<json> trouverParModele(const std::vector<std::string_view>& textes, const std::string& reference) {
    // Parses in order and stops at the first match, so with duplicates the earliest wins. A
    // malformed text, or one without "model", throws if it comes before the match.
    for (std::string_view t : textes) {
        json r = json::parse(t);
        if (r.at("model") == json(reference)) return r;
    }
    return std::nullopt;
}

// First text that begins, without blanks, with {"model":<reference>, and
// whose parsed "model" is the reference model.
std::optional<json> trouverParEntete(const std::vector<std::string_view>& textes, const std::string& reference) {
    // dump() adds the quotes and escapes, so ILCE-7M4 gives {"model":"ILCE-7M4", and the closing
    // quote keeps a longer name with the same beginning from matching.
    const std::string entete = "{\"model\":" + json(reference).dump() + ",";
    for (std::string_view t : textes) {
        // Texts of other models are skipped unparsed. substr clamps to the length, so a text
        // shorter than the header simply differs.
        if (t.substr(0, entete.size()) != entete) continue;
        json r = json::parse(t);
        // The prefix alone does not settle it: if "model" is repeated further on, the parser keeps
        // the last value.
        if (r.at("model") == json(reference)) return r;
    }
    return std::nullopt;
}

// Any failure throws before the object is touched, and there is no fallback to the built-in
// recipes.
void calibrationDepuisFichier(json& objet, const char* dossier, const std::string& modele) {
    const std::string chemin = std::string(dossier) + "/" + nomFichierModele(modele) + ".json";
    std::string texte;
    switch (lireFichierRegulier(chemin, kCalibrationOctetsMax, texte)) {
        case LectureFichier::illisible: throw std::runtime_error("Calibration exports absente pour " + modele);
        case LectureFichier::tropGrand: throw std::runtime_error("Calibration exports trop grande");
        case LectureFichier::ok: break;
    }
    json fichier = json::parse(texte);
    if (!jsonProfondeurAuPlus(fichier)) throw std::runtime_error("Calibration exports trop imbriquée");
    if (fichier.at("model") != json(modele)) throw std::runtime_error("Boîtier calibration différent");
    objet[kCalibrationExports] = std::move(fichier);
    objet["origine"] = "calibration-exports";
}

// The residual correction of the champ-local file, for the decoder's model;
// the error text when the file is unusable.
std::string champLocal(json& objet, const char* chemin, const std::string& modele) {
    try {
        std::string texte;
        switch (lireFichierRegulier(chemin, kChampLocalOctetsMax, texte)) {
            case LectureFichier::illisible: return "fichier illisible";
            case LectureFichier::tropGrand: return "fichier trop grand";
            case LectureFichier::ok: break;
        }
        const json f = json::parse(texte);
        if (!jsonProfondeurAuPlus(f)) return "json trop imbriqué";
        if (!f.is_object()) return "objet json attendu";
        // A file without "model" is accepted and takes the decoder's model below; only a different
        // one is refused.
        if (const auto m = f.find("model"); m != f.end() && *m != json(modele))
            return "model " + m->dump() + " différent du RAW (" + modele + ")";
        // Copies the named fields alone, so extra ones in the file are dropped. A missing field
        // makes at() throw, which the catch turns into the error text.
        json correction{{"format", f.at("format")}, {"model", modele},          {"shape", f.at("shape")},
                        {"origin", f.at("origin")}, {"step", f.at("step")}, {"delta", f.at("delta")}};
        (void)preparerChampResiduelExports(correction);
        // Written only after the preparation call has returned without throwing, so a rejected
        // field leaves the object unchanged. The empty string returned below means success.
        objet[kCorrectionResiduelle] = std::move(correction);
        objet["champLocal"] = "diagnostic-ARL_CHAMP_LOCAL_BOITIER";
        return {};
    } catch (const std::exception& e) {
        return e.what();
    }
}

// The per-model overrides of the surcharge file; the status ("posée" or
// "sans entrée") or the error text.
std::string surcharge(json& objet, const char* chemin, const std::string& modele, bool& erreur) {
    // Failure is assumed until proven otherwise, so each early return reports an error without
    // setting the flag. It is lowered for a missing entry, which is a normal outcome, and raised
    // again while the entry is applied.
    erreur = true;
    try {
        std::string texte;
        switch (lireFichierRegulier(chemin, kSurchargeOctetsMax, texte)) {
            case LectureFichier::illisible: return "fichier illisible";
            case LectureFichier::tropGrand: return "fichier trop grand";
            case LectureFichier::ok: break;
        }
        const json f = json::parse(texte);
        if (!jsonProfondeurAuPlus(f)) return "json trop imbriqué";
        if (!f.is_object()) return "objet json attendu";
        erreur = false;
        const auto entree = f.find(modele);
        if (entree == f.end()) return "sans entrée";
        erreur = true;
        if (!entree->is_object()) return "entrée du modèle non objet";
        // The keys go into a copy, so an exception halfway, such as a residual correction that is
        // not an object, cannot leave the object partly overridden.
        json copie = objet;
        for (const char* cle : kClesSurcharge) copierCle(copie, *entree, cle);
        if (possede(copie, kCorrectionResiduelle)) copie[kCorrectionResiduelle]["model"] = modele;
        objet = std::move(copie);
        objet["surcharge"] = "diagnostic-ARL_SURCHARGE_BOITIER";
        erreur = false;
        return "posée";
    } catch (const std::exception& e) {
        erreur = true;
        return e.what();
    }
}

}  // namespace camrecettes_detail

using namespace camrecettes_detail;

// With a calibration folder or the reference option set, none of the recipe tables is consulted;
// only the final relabelling for a mapped camera still applies.
void appliquerRecettesBoitier(nlohmann::json& objet, const std::string& modele, const std::string& reference, bool mappe,
                              const RecettesBoitier& recettes) {
    const EngineOptions& options = engineOptions();
    const char* dossierCalibration = options.calibrationExports ? options.calibrationExports->c_str() : nullptr;
    const bool reference13 = options.referenceTrameVoile;
    const bool ilce7cm2 = reference == "ILCE-7CM2";

    if (dossierCalibration != nullptr) {
        calibrationDepuisFichier(objet, dossierCalibration, modele);
    } else if (!reference13) {
        if (auto c = trouverParModele(recettes.calibrationsExports, reference)) {
            objet[kCalibrationExports] = std::move(*c);
            objet["origine"] = "calibration-exports";
        }
    }

    if (dossierCalibration == nullptr && !reference13) {
        // The validated recipe replaces an existing calibration, whether just found or already in
        // the object; without one it is not even looked up.
        if (possede(objet, kCalibrationExports)) {
            if (auto v = trouverParModele(recettes.recettesValidees, reference)) {
                objet[kCalibrationExports] = v->at(kCalibrationExports);
                objet[kCorrectionResiduelle] = v->at(kCorrectionResiduelle);
                objet["equilibreRouges"] = 0.22;
                objet["equilibreVerts"] = 0.4;
                objet["renduValide"] = "couleurs11-20261031";
            }
        }
        if (!ilce7cm2) {
            // Runs after the validated recipe and overwrites it. A transposed recipe may omit its
            // calibration and rely on the one present; if there is neither, nothing is written.
            if (auto t = trouverParModele(recettes.recettesTransposees, reference)) {
                if (possede(*t, kCalibrationExports)) {
                    objet[kCalibrationExports] = t->at(kCalibrationExports);
                    objet["origine"] = "calibration-exports";
                }
                if (possede(objet, kCalibrationExports)) {
                    objet[kCorrectionResiduelle] = t->at(kCorrectionResiduelle);
                    objet["equilibreRouges"] = 0.22;
                    objet["equilibreVerts"] = 0.4;
                    objet["renduValide"] = "recette-a7cii-20261109";
                }
            }
        }
        // True only if the validated recipe still has the last word, since a transposed recipe
        // changes "renduValide". The comparative correction then replaces the validated one;
        // otherwise it only fills a gap. So validated plus transposed keeps the transposed
        // correction, and ILCE-7CM2 keeps its validated one.
        const bool compose = objet.value("renduValide", json()) == json("couleurs11-20261031") && !ilce7cm2;
        if (!possede(objet, kCorrectionResiduelle) || compose) {
            if (auto r = trouverParModele(recettes.correctionsResiduelles, reference)) {
                objet[kCorrectionResiduelle] = std::move(*r);
                objet["champLocal"] = compose ? "comparatif-0111-compose-sur-couleurs11" : "comparatif-0111";
            }
        }
        if (!ilce7cm2) {
            if (auto b = trouverParEntete(recettes.recettesBoucle, reference)) {
                for (const char* cle : kClesBoucle) copierCle(objet, *b, cle);
                // Relabels the correction even if it came from an earlier layer and the loop
                // recipe had none.
                if (possede(objet, kCorrectionResiduelle)) objet[kCorrectionResiduelle]["model"] = modele;
                // A null in the recipe removes the key, so only a real value counts as the new
                // source.
                if (b->contains(kCorrectionResiduelle) && !b->at(kCorrectionResiduelle).is_null()) objet["champLocal"] = "boucle-1311";
                if (b->contains(kCalibrationExports) && !b->at(kCalibrationExports).is_null()) objet["origine"] = "calibration-exports";
                objet["boucle"] = "boucle-20261113";
            }
            if (auto c = trouverParEntete(recettes.recettesColorMatch, reference)) {
                // Comes after the loop recipe, so its values win: a "contraste" of 10 from the
                // loop and 5 here ends as 5, and a null here removes it.
                for (const char* cle : kClesColorMatch) copierCle(objet, *c, cle);
                objet["colorMatch"] = "color-match-20261115";
            }
        }
    }

    // Corrections found by reference may carry that model's name, so the decoder's own is put in
    // its place and the reference is kept under "parentCapteur".
    if (mappe) {
        if (possede(objet, kCorrectionResiduelle)) objet[kCorrectionResiduelle]["model"] = modele;
        objet["parentCapteur"] = reference;
    }
}

void appliquerSurchargesBoitier(nlohmann::json& objet, const std::string& modele) {
    const EngineOptions& options = engineOptions();
    // Applied before the override file, whose own residual correction can therefore replace this
    // one.
    if (const char* chemin = optionNonVide(options.cameraLocalField)) {
        const std::string erreur = champLocal(objet, chemin, modele);
        // exchange returns the previous value, so when several threads arrive together exactly one
        // prints. Later results stay silent, even for another model.
        if (!ligneChampLocalEcrite.exchange(true)) {
            if (erreur.empty()) {
                std::fprintf(stderr, "boitier-champ-local ARL_CHAMP_LOCAL_BOITIER=%s posé pour %s\n", chemin, modele.c_str());
            } else {
                std::fprintf(stderr, "boitier-champ-local ARL_CHAMP_LOCAL_BOITIER=%s invalide (%s), ignorée\n", chemin,
                             erreur.c_str());
            }
        }
    }
    // Placed between the two files on purpose of order: ILCE-7CM2 can receive the local field but
    // not the override.
    if (modele == "ILCE-7CM2") return;
    if (const char* chemin = optionNonVide(options.cameraOverride)) {
        bool erreur = false;
        const std::string etat = surcharge(objet, chemin, modele, erreur);
        if (!ligneSurchargeEcrite.exchange(true)) {
            if (erreur) {
                std::fprintf(stderr, "boitier-surcharge ARL_SURCHARGE_BOITIER=%s invalide (%s), ignorée\n", chemin, etat.c_str());
            } else {
                std::fprintf(stderr, "boitier-surcharge ARL_SURCHARGE_BOITIER=%s %s pour %s\n", chemin, etat.c_str(),
                             modele.c_str());
            }
        }
    }
}

void diagnostiquerProxyBoitier(const ProxyBoitier& proxy, int flip, const std::string& modele,
                               const std::array<double, 3>& wb, const std::array<double, 9>& wInverse) {
    if (!engineOptions().extractProxy) return;
    json camera = json::array();
    // Row-major 3×3 matrix applied to each sensor cell. If it is the inverse of the W used in the
    // sensor pass, the product gives back the cell's white-balanced camera means.
    const auto& m = wInverse;
    for (const Rvb& s : proxy.capteur)
        camera.push_back({m[0] * s[0] + m[1] * s[1] + m[2] * s[2], m[3] * s[0] + m[4] * s[1] + m[5] * s[2],
                          m[6] * s[0] + m[7] * s[1] + m[8] * s[2]});
    json sature = json::array();
    // A cell with no saturation entry is written as false, so "clipped" has the same length as
    // "camera".
    for (std::size_t i = 0; i < proxy.capteur.size(); ++i) sature.push_back(i < proxy.sature.size() && proxy.sature[i] != 0);
    const json sortie{{"w", proxy.nx},   {"h", proxy.ny},         {"flip", flip},        {"model", modele},
                      {"wb", wb},        {"camera", std::move(camera)}, {"clipped", std::move(sature)}};
    std::fprintf(stderr, "boitier-proxy %s\n", sortie.dump().c_str());
}

void diagnostiquerJsonBoitier(const std::string& texte) {
    if (engineOptions().cameraDiagnostic) std::fprintf(stderr, "boitier-json %s\n", texte.c_str());
}

// After this, the next call that uses either option file prints its outcome again.
void reinitialiserLignesBoitier() {
    ligneChampLocalEcrite.store(false);
    ligneSurchargeEcrite.store(false);
}

}  // namespace vantorel::engine::ops
