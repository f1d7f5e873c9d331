/*
 * Maps a stored pair of group and name to the name and group shown to the user. Two constant
 * tables are searched in turn, the built-in presets before the foreign packs, and one row supplies
 * both the display name and the filing group. A name found in neither table may still be a
 * built-in look; otherwise its raw text is shown. The tables hold French source texts and
 * translation happens at each lookup, so a newly installed translator takes effect on the next
 * call.
 */
#include "presets/libelles_presets.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstring>

namespace vantorel {

namespace {
// Must stay equal to the context written in the macro below, which repeats it because the
// extraction tool needs a literal. If the two differed, lookups would miss and the French source
// would be shown.
constexpr const char* kContexte = "LibellesPresets";
}

// Marks a text for extraction but expands to the plain literal, so the tables need no translator
// when they are built.
#define ARL_LIBELLE(t) QT_TRANSLATE_NOOP("LibellesPresets", t)

// The first two columns are search keys and must match the stored bytes, accents included; the
// last is also the translation key, so rewording it orphans its translations. The row count must
// equal the declared size: extra rows do not compile, and missing ones would leave null pointers
// that chercher would compare with a std::string, which is undefined.
const std::array<RangementPreset, 32> kRangementClassics = {{
    {"Looks", "Ardelune Edit", "Couleur", ARL_LIBELLE("Rendu signature")},
    {"Jour", "Base Leica Q", "Couleur", ARL_LIBELLE("Lumière neutre")},
    {"Jour", "Couleurs vives", "Couleur", ARL_LIBELLE("Couleurs vives")},
    {"Jour", "Flash éditorial", "Couleur", ARL_LIBELLE("Contraste franc")},
    {"Jour", "Naturel lumineux", "Couleur", ARL_LIBELLE("Lumière douce")},
    {"Jour", "Nostalgique", "Couleur", ARL_LIBELLE("Souvenir tendre")},
    {"Jour", "Plein jour", "Couleur", ARL_LIBELLE("Soleil haut")},
    {"Jour", "Voile pastel", "Couleur", ARL_LIBELLE("Voile pastel")},
    {"Nuit", "Crépuscule", "Couleur", ARL_LIBELLE("Crépuscule doré")},
    {"Nuit", "Crépuscule mauve", "Couleur", ARL_LIBELLE("Crépuscule mauve")},
    {"Nuit", "Nuit bleue", "Couleur", ARL_LIBELLE("Nuit bleue")},
    {"Nuit", "Nuit teal", "Couleur", ARL_LIBELLE("Nuit sarcelle")},
    {"Nuit", "Nuit teal chaude", "Couleur", ARL_LIBELLE("Nuit cuivrée")},
    {"Cinéma", "Bleu et rouge", "Couleur", ARL_LIBELLE("Cinéma vif")},
    {"Cinéma", "Blockbuster bleu et jaune", "Couleur", ARL_LIBELLE("Cinéma épique")},
    {"Cinéma", "Blockbuster bleu et jaune (grain)", "Couleur", ARL_LIBELLE("Cinéma grenu")},
    {"Cinéma", "Cinéma doux", "Couleur", ARL_LIBELLE("Cinéma doux")},
    {"Cinéma", "Rêveur", "Couleur", ARL_LIBELLE("Cinéma rêveur")},
    {"Noir et blanc", "Flash noir et blanc", "Noir et blanc", ARL_LIBELLE("Charbon profond")},
    {"Noir et blanc", "Noir et blanc classique", "Noir et blanc", ARL_LIBELLE("Argent classique")},
    {"Noir et blanc", "Noir et blanc vintage", "Noir et blanc", ARL_LIBELLE("Platine ancien")},
    {"Argentique", "Aérochrome", "Couleur", ARL_LIBELLE("Infrarouge pourpre")},
    {"Argentique", "Aérochrome (grain)", "Couleur", ARL_LIBELLE("Infrarouge grenu")},
    {"Argentique", "Infrarouge", "Couleur", ARL_LIBELLE("Infrarouge doux")},
    {"Argentique", "Couleurs nettes", "Couleur", ARL_LIBELLE("Inversible net")},
    {"Argentique", "Couleurs nettes (grain)", "Couleur", ARL_LIBELLE("Inversible grenu")},
    {"Argentique", "Doré argentique", "Couleur", ARL_LIBELLE("Négatif doré")},
    {"Argentique", "Doré contrasté", "Couleur", ARL_LIBELLE("Négatif contrasté")},
    {"Argentique", "Négatif classique (grain)", "Couleur", ARL_LIBELLE("Négatif classique")},
    {"Argentique", "Flash vintage", "Couleur", ARL_LIBELLE("Instantané ancien")},
    {"Argentique", "Vert vintage", "Couleur", ARL_LIBELLE("Émulsion verte")},
    {"Argentique", "Vert vintage (grain)", "Couleur", ARL_LIBELLE("Émulsion grenue")},
}};

// The free pack named after its author is left out: the group under which it
// installs its presets is not known, so its six rows could never match.
const std::array<RangementPreset, 23> kAbsorptionPacksTiers = {{
    {"Presetpro - Blockbuster", "Presetpro - Blockbuster", "Couleur", ARL_LIBELLE("Cinéma contrasté")},
    {"Presetpro - Cinematic Vibe", "Presetpro - Cinematic Vibe", "Couleur", ARL_LIBELLE("Cinéma feutré")},
    {"Fuji Emulations for Sony", "Acros", "Noir et blanc", ARL_LIBELLE("Argent fin")},
    {"PRESET PACK 1", "MONOCHROM", "Noir et blanc", ARL_LIBELLE("Monochrome dense")},
    {"RNI FILMS 5 BW - Demo", "Ilford Delta 100", "Noir et blanc", ARL_LIBELLE("Argent velouté")},
    {"RNI FILMS 5 BW - Demo (grainy)", "Ilford Delta 100 - grainy", "Noir et blanc", ARL_LIBELLE("Argent grenu")},
    {"Fuji Emulations for Sony", "Astia", "Couleur", ARL_LIBELLE("Diapositive douce")},
    {"Fuji Emulations for Sony", "Provia", "Couleur", ARL_LIBELLE("Diapositive fidèle")},
    {"Fuji Emulations for Sony", "Velvia", "Couleur", ARL_LIBELLE("Diapositive saturée")},
    {"Fuji Emulations for Sony", "Classic Chrome", "Couleur", ARL_LIBELLE("Chrome sobre")},
    {"Fuji Emulations for Sony", "Classic Negative", "Couleur", ARL_LIBELLE("Négatif rétro")},
    {"Fuji Emulations for Sony", "Eterna", "Couleur", ARL_LIBELLE("Pellicule cinéma")},
    {"Fuji Emulations for Sony", "Pro Negative Hi", "Couleur", ARL_LIBELLE("Négatif portrait")},
    {"RNI FILMS 5 Negative - Demo", "Kodak Portra 400", "Couleur", ARL_LIBELLE("Négatif chaud")},
    {"RNI FILMS 5 Negative - Demo (grainy)", "Kodak Portra 400 - grainy", "Couleur", ARL_LIBELLE("Négatif grenu")},
    {"RNI FILMS 5 Slide - Demo", "Kodak E 200", "Couleur", ARL_LIBELLE("Inversible solaire")},
    {"RNI FILMS 5 Slide - Demo (grainy)", "Kodak E 200 - grainy", "Couleur", ARL_LIBELLE("Inversible sablé")},
    {"RNI FILMS 5 Infrared - Demo", "Aerochrome 16", "Couleur", ARL_LIBELLE("Infrarouge vif")},
    {"RNI FILMS 5 Infrared - Demo (grainy)", "Aerochrome 16 - grainy", "Couleur", ARL_LIBELLE("Infrarouge sablé")},
    {"003. Stockpresets - K003", "01 - KDK - Portra", "Couleur", ARL_LIBELLE("Négatif pastel 1")},
    {"Stockpresets - KDK Sample", "01 - KDK - Portra", "Couleur", ARL_LIBELLE("Négatif pastel 2")},
    {"PRESET PACK 1", "EVERYDAY 400", "Couleur", ARL_LIBELLE("Négatif quotidien")},
    {"PRESET PACK 1", "NIGHTLIFE 800", "Couleur", ARL_LIBELLE("Négatif nocturne")},
}};

namespace {

// The built-in looks of the group "Looks", shown through the translator.
constexpr const char* kLooksIntegres[] = {
    ARL_LIBELLE("Cinema Doux"),   ARL_LIBELLE("Crepuscule"),     ARL_LIBELLE("Crepuscule Mauve"),
    ARL_LIBELLE("Dore Argentique"), ARL_LIBELLE("Flash Editorial"), ARL_LIBELLE("Flash Vintage"),
    ARL_LIBELLE("Jour"),          ARL_LIBELLE("NB Flash"),       ARL_LIBELLE("Noir et Blanc"),
    ARL_LIBELLE("Nuit Bleue"),    ARL_LIBELLE("Nuit Teal"),      ARL_LIBELLE("Voile Pastel"),
};

// Each text is both the key compared with the group and the source to translate. The third one is
// never returned by groupeRangementPreset, so it matches only when a caller passes that group
// directly.
constexpr const char* kGroupesConnus[] = {
    ARL_LIBELLE("Couleur"),
    ARL_LIBELLE("Noir et blanc"),
    ARL_LIBELLE("Paramètres prédéfinis de l'utilisateur"),
};

// Linear search on both columns, since neither is unique alone: "01 - KDK - Portra" stands under
// two groups and gets "Négatif pastel 1" in one and "Négatif pastel 2" in the other. The returned
// pointer refers to a constant table and stays valid for the life of the program.
template <std::size_t N>
const RangementPreset* chercher(const std::array<RangementPreset, N>& table, const std::string& groupe,
                                const std::string& nom) {
    const auto it = std::find_if(table.begin(), table.end(), [&](const RangementPreset& r) {
        return groupe == r.groupe && nom == r.nom;
    });
    return it == table.end() ? nullptr : &*it;
}

// Qt returns the source text itself when no translation is found, so a known label never comes out
// empty.
QString traduire(const char* source) { return QCoreApplication::translate(kContexte, source); }

}  // namespace

#undef ARL_LIBELLE

const RangementPreset* trouverRangementClassic(const std::string& groupe, const std::string& nom) {
    return chercher(kRangementClassics, groupe, nom);
}

const RangementPreset* trouverAbsorptionPackTiers(const std::string& groupe, const std::string& nom) {
    return chercher(kAbsorptionPacksTiers, groupe, nom);
}

// "Jour" with "Nuit bleue" is in no row, so the stored name comes back; "Nuit" with "Nuit teal"
// gives the translation of "Nuit sarcelle". The built-in looks are compared only inside the group
// "Looks", so a preset named "Jour" in another group keeps its name untranslated.
QString libellePresetTraduit(const std::string& groupe, const std::string& nom) {
    if (const RangementPreset* r = trouverRangementClassic(groupe, nom)) return traduire(r->libelle);
    if (const RangementPreset* r = trouverAbsorptionPackTiers(groupe, nom)) return traduire(r->libelle);
    if (groupe == "Looks")
        for (const char* look : kLooksIntegres)
            if (nom == look) return traduire(look);
    return QString::fromStdString(nom);
}

// The result is the untranslated key, fit for grouping and comparing; libelleGroupePresetTraduit
// turns it into a label. "Argentique" with "Infrarouge" gives "Couleur" from its row, and an
// unlisted preset of the group "Nuit" gives "Couleur" from the last line.
std::string groupeRangementPreset(const std::string& groupe, const std::string& nom) {
    if (const RangementPreset* r = trouverRangementClassic(groupe, nom)) return r->rangement;
    if (const RangementPreset* r = trouverAbsorptionPackTiers(groupe, nom)) return r->rangement;
    if (groupe.empty()) return {};
    return "Couleur";
}

// An unknown group keeps its own text, and the empty group gives an empty label.
QString libelleGroupePresetTraduit(const std::string& groupe) {
    for (const char* connu : kGroupesConnus)
        if (groupe == connu) return traduire(connu);
    return QString::fromStdString(groupe);
}

}  // namespace vantorel
