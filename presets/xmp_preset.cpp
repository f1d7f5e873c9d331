/*
 * Turns the text of a Camera Raw XMP packet into develop settings, plus a report that sorts what
 * was read into mapped, approximated or ignored. The order of the passes matters: the look and the
 * mask containers are read first and cut out of a working copy, because attributes nested in them
 * carry the same prefix as the photo's own settings. Named elements and tone curves are then read
 * from what is left, and one attribute scan handles the rest through a rule per key. Special
 * settings are collected during that scan and applied after it, once the full set of keys is
 * known.
 */
#include "presets/xmp_preset.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/looks/look_profile.h"
#include "presets/c_numbers.h"
#include "presets/camera_raw_tables.h"
#include "presets/camera_raw_tree.h"
#include "presets/look_resolver.h"
#include "presets/preset_report.h"
#include "presets/special_settings.h"
#include "presets/xmp_text.h"

namespace vantorel::presets {

namespace {

constexpr std::size_t kXmpNpos = std::string_view::npos;

// Comparing with literals keeps the result independent of the locale and works for bytes above
// 0x7F, which std::isspace must not be given as negative values.
bool xmpPresetBlanc(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// How the attribute scan treats a key.
enum class GenreAttribut {
    Special,        // set aside for the special settings
    Scalaire,       // one setting, mapped or approximated
    Couleur,        // one entry of an eight-colour setting
    Gris,           // ConvertToGrayscale
    ProfilBoitier,  // CameraProfile
    StyleVignette,  // PostCropVignetteStyle
    // Reported as mapped when the value equals the table entry's neutral one, since nothing is
    // lost then, and otherwise as ignored with the entry's reason.
    SansEquivalent,
    SansEffet,
    Descriptif,
    // Also the genre of a default-made rule, so a key that matches no table and no prefix ends up
    // here.
    Inconnu,
};

// The genre tells which other fields are filled: scalaire for Scalaire, couleur and indice for
// Couleur, sansEquivalent for SansEquivalent. The other pointers stay null, so a pointer may be
// followed only under its own genre. They point at table entries and own nothing.
struct RegleAttribut {
    GenreAttribut genre = GenreAttribut::Inconnu;
    const ReglageScalaire* scalaire = nullptr;
    const PrefixeCouleur* couleur = nullptr;
    int indice = 0;
    const CleSansEquivalent* sansEquivalent = nullptr;
};

// Every key the tables name, made once: the scan then costs one look-up per
// attribute. Prefixed keys (colours, "Upright...", "Supports...") are matched
// apart.
const std::unordered_map<std::string_view, RegleAttribut>& xmpPresetRegles() {
    // A static local is initialised once even when several threads arrive together, and the map is
    // only read afterwards, so no lock is needed. Keys and pointers refer to the tables' own data,
    // which must outlive the map.
    static const std::unordered_map<std::string_view, RegleAttribut> regles = [] {
        std::unordered_map<std::string_view, RegleAttribut> r;
        // emplace leaves an existing entry alone, so for a key named by two tables the first
        // registration wins. The order of the loops below is therefore an order of precedence: a
        // special key stays special even if a later table names it too.
        const auto poser = [&r](std::string_view cle, RegleAttribut regle) { r.emplace(cle, regle); };
        for (std::string_view c : kClesSpeciales) poser(c, {GenreAttribut::Special});
        for (std::string_view c : kClesAncienProcessus) poser(c, {GenreAttribut::Special});
        for (const ReglageScalaire& s : kReglagesScalaires) poser(s.cle, {GenreAttribut::Scalaire, &s});
        poser("ConvertToGrayscale", {GenreAttribut::Gris});
        poser("CameraProfile", {GenreAttribut::ProfilBoitier});
        poser("PostCropVignetteStyle", {GenreAttribut::StyleVignette});
        for (const CleSansEquivalent& c : kClesSansEquivalent) {
            RegleAttribut regle{GenreAttribut::SansEquivalent};
            regle.sansEquivalent = &c;
            poser(c.cle, regle);
        }
        for (std::string_view c : kClesSansEffet) poser(c, {GenreAttribut::SansEffet});
        for (std::string_view c : kClesDescriptives) poser(c, {GenreAttribut::Descriptif});
        return r;
    }();
    return regles;
}

RegleAttribut xmpPresetRegle(std::string_view cle) {
    const auto& regles = xmpPresetRegles();
    if (const auto it = regles.find(cle); it != regles.end()) return it->second;
    // Prefixes are tried only after the exact look-up has failed, so a key starting with "Upright"
    // that a table names keeps the table's rule.
    RegleAttribut regle;
    int indice = 0;
    if (const PrefixeCouleur* p = trouverPrefixeCouleur(cle, &indice)) {
        regle.genre = GenreAttribut::Couleur;
        regle.couleur = p;
        regle.indice = indice;
    } else if (cle.starts_with("Upright")) {
        regle.genre = GenreAttribut::SansEffet;
    } else if (cle.starts_with("Supports")) {
        regle.genre = GenreAttribut::Descriptif;
    }
    return regle;
}

// The working copy of the text, from which read elements are cut. It is the
// text itself until a first cut.
class CopieTravail {
public:
    // The view borrows the caller's string, which must outlive this object.
    explicit CopieTravail(const std::string& texte) : vue_(texte) {}
    std::string_view vue() const { return vue_; }

    // debut and fin are offsets in the current view, fin excluded: cutting 3 to 7 from ten bytes
    // keeps bytes 0 to 2 and 7 to 9. Offsets taken before the cut no longer apply after it, and
    // views into an earlier copy dangle.
    void couper(std::size_t debut, std::size_t fin) {
        std::string reste;
        reste.reserve(vue_.size() - (fin - debut));
        reste.append(vue_.substr(0, debut));
        reste.append(vue_.substr(fin));
        remplacer(std::move(reste));
    }

    // Cuts every element prefix:nom, in text order; each element's text goes
    // to visiter. A search resumes where the last cut was made, so the whole
    // pass is linear in the text.
    template <class Visiteur>
    void couperTous(std::string_view prefixe, std::string_view nom, Visiteur&& visiter) {
        // The kept pieces gather here while vue_ stays untouched, so the slices given to visiter
        // hold during the pass. A visitor that needs one for longer must copy it.
        std::string reste;
        std::size_t lu = 0;  // vue_[lu..] not yet searched
        bool coupe = false;
        for (;;) {
            const std::string_view suite = vue_.substr(lu);
            std::size_t dc = 0, fc = 0, de = 0, fe = 0;
            if (!trouverElementXmp(suite, prefixe, nom, dc, fc, &de, &fe)) break;
            if (!coupe) reste.reserve(vue_.size());
            coupe = true;
            // de and fe count from lu, not from the start of the text. With lu at 100 and an
            // element found at 20 to 50, bytes 100 to 119 are kept and the search resumes at 150.
            reste.append(suite.substr(0, de));
            visiter(suite.substr(de, fe - de));
            lu += fe;
        }
        if (!coupe) return;
        reste.append(vue_.substr(lu));
        remplacer(std::move(reste));
    }

private:
    // vue_ must be set again after the move, because the buffer it may have pointed into is gone.
    // For the same reason callers build the new text completely before they call this.
    void remplacer(std::string texte) {
        copie_ = std::move(texte);
        vue_ = copie_;
    }
    std::string copie_;
    std::string_view vue_;
};

}  // namespace

double lireNombreSouple(std::string_view texte) {
    // strtod reads a NUL-terminated text: a short one is copied on the stack.
    char tampon[64];
    // The stack buffer takes at most 63 bytes plus the NUL; longer texts go to the heap.
    std::string grand;
    const char* c = nullptr;
    if (texte.size() < sizeof tampon) {
        std::copy(texte.begin(), texte.end(), tampon);
        tampon[texte.size()] = '\0';
        c = tampon;
    } else {
        grand.assign(texte);
        c = grand.c_str();
    }
    char* fin = nullptr;
    const double v = lireDoubleC(c, &fin);
    // fin left at the start means that no number was read. "+25" gives 25, "12 px" gives 12 and
    // "auto" gives 0; an overflow to infinity gives 0 too.
    if (fin == c || !std::isfinite(v)) return 0;
    return v;
}

std::optional<std::string> lirePremierLi(std::string_view contenu, std::string_view prefixeRdf) {
    const std::string ouverture = "<" + std::string(prefixeRdf) + ":li";
    for (std::size_t pos = 0;;) {
        const std::size_t p = contenu.find(ouverture, pos);
        if (p == kXmpNpos) return std::nullopt;
        const std::size_t apres = p + ouverture.size();
        if (apres >= contenu.size()) return std::nullopt;
        // The byte after the name must end it, otherwise "<rdf:link>" would pass for an item.
        // "<rdf:li/>" is skipped as well, since "/" is neither ">" nor a blank.
        if (contenu[apres] != '>' && !xmpPresetBlanc(contenu[apres])) {
            pos = p + 1;
            continue;
        }
        const std::size_t chevron = contenu.find('>', apres);
        if (chevron == kXmpNpos) return std::nullopt;
        const std::string fermeture = "</" + std::string(prefixeRdf) + ":li>";
        const std::size_t fin = contenu.find(fermeture, chevron + 1);
        if (fin == kXmpNpos) return std::nullopt;
        // Decoding comes last, on the item's text alone, so an escaped "&lt;" is never taken for
        // markup by the searches above.
        return decoderEntitesXml(contenu.substr(chevron + 1, fin - chevron - 1));
    }
}

std::optional<LightroomPreset> parseLightroomXmp(const std::string& xmp, std::string* erreur,
                                                 const PhotoContext* contexte) {
    if (xmp.empty()) {
        if (erreur) *erreur = "XMP vide";
        return std::nullopt;
    }
    // A packet may bind these namespaces to other prefixes, so each search below uses the declared
    // one; "crs" and "rdf" are fallbacks.
    const std::string crs = prefixeEspaceDeNoms(xmp, kUriCameraRaw, "crs");
    const std::string rdf = prefixeEspaceDeNoms(xmp, kUriRdf, "rdf");

    LightroomPreset preset;
    RapportSansDoublons rapport(preset.report);
    engine::DevelopParams& p = preset.params;
    CopieTravail travail(xmp);
    // Set by any Camera Raw element or attribute, even one that is only reported as ignored. Still
    // false at the end, it makes the call fail.
    bool trouve = false;

    // The look: its own attributes never reach the scan below.
    {
        std::size_t dc = 0, fc = 0, de = 0, fe = 0;
        if (trouverElementXmp(travail.vue(), crs, "Look", dc, fc, &de, &fe)) {
            std::string nomLook, rgbTable, lookTable;
            double montant = 1;
            bool montantLu = false;
            // These pairs own their strings, so they do not depend on the text that is cut below.
            // The search covers what lies between the Look tags, not the opening tag itself.
            const auto paires = lireAttributsXmp(travail.vue().substr(dc, fc - dc), crs);
            for (const PaireAttributXmp& a : paires) {
                // For the three texts the first non-empty value wins. Amount differs: its first
                // occurrence counts even when empty, which leaves montant at 1.
                if (a.cle == "Name" && nomLook.empty()) nomLook = a.valeur;
                else if (a.cle == "RGBTable" && rgbTable.empty()) rgbTable = a.valeur;
                else if (a.cle == "LookTable" && lookTable.empty()) lookTable = a.valeur;
                else if (a.cle == "Amount" && !montantLu) {
                    montantLu = true;
                    if (!a.valeur.empty()) montant = lireNombreSouple(a.valeur);
                }
            }
            // Amount is a factor while the setting is a percentage: "0.5" gives 50, and "2.5"
            // gives 250, which the clamp below brings to 200. A look without any attribute counts
            // as full strength.
            const double intensite = paires.empty() ? 100 : montant * 100;
            const std::string id = idProfilLookPourNom(nomLook, !rgbTable.empty() ? rgbTable : lookTable);
            if (!id.empty()) {
                p.profilLookId = id;
                p.profilLookIntensite = std::clamp(intensite, 0.0, 200.0);
                const std::string montre = id == engine::looks::kIdArdelune      ? "Ardelune profile"
                                           : id == engine::looks::kIdArdeluneRgb ? "Ardelune RGB"
                                                                                 : nomLook;
                rapport.mapped("Look/Name (profil " + nomLook + " rendu par « " + montre + " »)");
            } else if (!nomLook.empty()) {
                rapport.approximated("Look/Name (profil " + nomLook + " non appliqué)");
            } else {
                rapport.approximated("Look/Name (profil de base Adobe non appliqué)");
            }
            // The cut covers both tags, and it happens whether or not a profile was matched, so
            // the look's settings never pass for the photo's.
            travail.couper(de, fe);
            trouve = true;
        }
    }

    // Local corrections, container by container, each cut once read.
    lrcat::ConteneursMasques conteneurs;
    for (std::string_view cleVue : kConteneursMasques) {
        const std::string cle(cleVue);
        // A container is cut and counts as found even when its structure cannot be read; its inner
        // attributes would otherwise overwrite global settings in the scan.
        travail.couperTous(crs, cleVue, [&](std::string_view element) {
            lrcat::NoeudCrs arbre;
            if (lrcat::noeudDepuisXmp(std::string(element), &arbre, nullptr))
                conteneurs.emplace_back(cle, std::move(arbre));
            else rapport.ignored(cle + " (structure de masques illisible)");
            trouve = true;
        });
    }
    if (!conteneurs.empty()) {
        // Without a photo, the shape is passed as 0, the per-photo flag as false and the
        // orientation as 1. With one, the mask orientation is used when it is at least 1,
        // otherwise the photo's.
        const lrcat::MasquesLightroom m =
            contexte ? lrcat::lireMasquesLightroom(conteneurs, contexte->aspectRatio, contexte->forPhoto,
                                                   contexte->maskOrientation >= 1 ? contexte->maskOrientation
                                                                                  : contexte->orientation)
                     : lrcat::lireMasquesLightroom(conteneurs, 0, false, 1);
        const std::size_t avant = p.masks.size();
        p.masks.insert(p.masks.end(), m.masques.begin(), m.masques.end());
        // The index counts within m.masques and is shifted to its place in p.masks: with 2 masks
        // already there, index 1 becomes 3. That is why avant is taken before the insertion.
        for (lrcat::MasqueIAACalculer a : m.aCalculer) {
            a.masque += avant;
            preset.masquesIAACalculer.push_back(a);
        }
        for (const std::string& l : m.repris) rapport.mapped(l);
        for (const std::string& l : m.approximes) rapport.approximated(l);
        for (const std::string& l : m.ignores) rapport.ignored(l);
    }

    std::size_t dc = 0, fc = 0;
    // Captures dc and fc by reference, so each call gives the content of the element found last.
    const auto contenu = [&] { return travail.vue().substr(dc, fc - dc); };
    // Settings written as elements need their own search: the attribute scan wants a blank before
    // the prefix and so passes over "<crs:Name>".
    if (trouverElementXmp(travail.vue(), crs, "Name", dc, fc)) {
        if (auto nom = lirePremierLi(contenu(), rdf)) preset.name = std::move(*nom);
        rapport.ignored("Name");
        trouve = true;
    }
    if (trouverElementXmp(travail.vue(), crs, "Group", dc, fc)) {
        if (auto groupe = lirePremierLi(contenu(), rdf)) preset.group = std::move(*groupe);
        rapport.ignored("Group");
        trouve = true;
    }
    for (std::string_view cle : kElementsDescriptifs) {
        if (trouverElementXmp(travail.vue(), crs, cle, dc, fc)) {
            rapport.ignored(std::string(cle));
            trouve = true;
        }
    }
    for (const CourbeTonale& courbe : kCourbesTonales) {
        if (trouverElementXmp(travail.vue(), crs, courbe.cle, dc, fc)) {
            // The whole curve is replaced; an element without items leaves it empty.
            courbe.courbe(p) = lirePointsCourbe(contenu(), rdf);
            rapport.mapped(std::string(courbe.cle));
            trouve = true;
        }
    }

    ValeursSpeciales speciales;
    ClesRencontrees cles;
    bool paireLue = false;
    // Attributes come in text order, so the last value of a repeated key wins for a setting.
    // valeur may lie in a buffer that the next attribute reuses and must not be kept as a view.
    parcourirAttributsXmp(travail.vue(), crs, [&](std::string_view cle, std::string_view valeur) {
        paireLue = true;
        cles.insert(cle);
        const RegleAttribut regle = xmpPresetRegle(cle);
        switch (regle.genre) {
            case GenreAttribut::Special:
                speciales[std::string(cle)] = valeur;
                break;
            case GenreAttribut::Scalaire:
                regle.scalaire->champ(p) = lireNombreSouple(valeur);
                if (regle.scalaire->rapport == ListeRapport::Mapped) rapport.mapped(cle);
                else rapport.approximated(cle);
                break;
            case GenreAttribut::Couleur:
                regle.couleur->champ(p, regle.indice) = lireNombreSouple(valeur);
                rapport.mapped(cle);
                break;
            case GenreAttribut::Gris:
                // Case matters: any other text, "1" and "TRUE" included, turns black and white
                // off.
                p.bwEnabled = valeur == "True" || valeur == "true";
                rapport.mapped(cle);
                break;
            case GenreAttribut::ProfilBoitier:
                rapport.approximated("CameraProfile (profil " + std::string(valeur) + " non appliqué)");
                break;
            case GenreAttribut::StyleVignette:
                rapport.approximated("PostCropVignetteStyle (style de vignette non reproduit)");
                break;
            case GenreAttribut::SansEquivalent:
                // The comparison is exact and follows the lenient reading, so a text without a
                // number is compared as 0.
                if (lireNombreSouple(valeur) == regle.sansEquivalent->neutre)
                    rapport.mapped(std::string(cle) + " (valeur neutre)");
                else rapport.ignored(std::string(cle) + " (" + std::string(regle.sansEquivalent->raison) + ")");
                break;
            case GenreAttribut::SansEffet:
                rapport.ignored(std::string(cle) + " (sans effet sur le rendu)");
                break;
            case GenreAttribut::Descriptif:
                rapport.ignored(cle);
                break;
            case GenreAttribut::Inconnu:
                rapport.ignored(std::string(cle) + " (clé inconnue)");
                break;
        }
    });
    if (paireLue) trouve = true;

    // Must follow the scan: it takes the collected values together with the set of keys met, and
    // attributes may come in any order.
    appliquerReglagesSpeciaux(speciales, cles, contexte, p, rapport);

    if (!trouve) {
        if (erreur) *erreur = "aucune cle Camera Raw (crs) trouvee dans le XMP";
        return std::nullopt;
    }
    return preset;
}

}  // namespace vantorel::presets
