/*
 * Finds attributes in a Camera Raw XMP text by plain string search, without an XML parser, and
 * builds look-profile data from them. The public functions wrap the work in try blocks, so that an
 * exception becomes an empty value, a false or an error message. The conversion checks the type
 * first, then takes the name, the table and the hidden settings.
 */
#include "presets/camera_raw_look.h"

#include <exception>

#include "presets/look_hidden_settings.h"
#include "presets/look_table.h"
#include "presets/rgb_profile.h"

namespace vantorel::presets {

namespace {

bool estBlancLookCr(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool echecLookCr(std::string* error, const char* message) {
    if (error != nullptr) *error = message;
    return false;
}

// The text of the first rdf:li after the first "<crs:Name>", entities
// replaced; empty when a step finds nothing.
std::string nomElementLookCr(const std::string& xmp) {
    const std::size_t nom = xmp.find("<crs:Name>");
    if (nom == std::string::npos) return {};
    const std::size_t li = xmp.find("<rdf:li", nom);
    if (li == std::string::npos) return {};
    const std::size_t ferme = xmp.find('>', li);
    if (ferme == std::string::npos) return {};
    const std::size_t fin = xmp.find('<', ferme + 1);
    if (fin == std::string::npos) return {};
    return remplacerEntitesXml(xmp.substr(ferme + 1, fin - ferme - 1));
}

bool convertirLookCr(const std::string& xmp, engine::looks::ProfilLookDonnees* out, std::string* error) {
    if (lireAttributCrs(xmp, "PresetType") != "Look")
        return echecLookCr(error, "ce fichier n'est pas un profil Look de Camera Raw");
    // Filled locally and moved out at the very end, so a failure halfway leaves the caller's
    // object as it was.
    engine::looks::ProfilLookDonnees d;
    d.typeTable = 0;
    d.nom = nomElementLookCr(xmp);
    // The attribute is consulted only when the element gave nothing. A profile with neither is
    // still converted, with an empty name.
    if (d.nom.empty()) d.nom = remplacerEntitesXml(lireAttributCrs(xmp, "Name"));
    d.intensiteReglable = lireAttributCrs(xmp, "SupportsAmount") != "False";
    // A text accepted by estProfilLook can therefore still be refused here.
    if (!lireAttributCrs(xmp, "RGBTable").empty()) return echecLookCr(error, "profil à table RVB, non pris en charge");
    const std::string reference = lireAttributCrs(xmp, "LookTable");
    // The attribute holds a key, not the table: LookTable="AB" leads to the attribute
    // crs:Table_AB. Without a reference the profile keeps an empty table and the conversion goes
    // on.
    if (!reference.empty()) {
        // The decoder names every failure of its own; a missing table is ours.
        const std::string texte = lireAttributCrs(xmp, "Table_" + reference);
        if (texte.empty()) return echecLookCr(error, "table du profil introuvable");
        if (!decoderTableLook(texte, &d.table, error)) return false;
    }
    d.reglages = reglagesCachesProfilLook(xmp);
    d.origine = "Converti du profil Look « " + d.nom + " » de Camera Raw.";
    // A null out still runs every check, which makes the call a plain test of the text.
    if (out != nullptr) *out = std::move(d);
    return true;
}

}  // namespace

std::string lireAttributCrs(const std::string& xmp, const std::string& nom) {
    try {
        // The closing =" in the pattern keeps "Contrast" from matching crs:Contrast2012.
        const std::string motif = "crs:" + nom + "=\"";
        for (std::size_t pos = xmp.find(motif); pos != std::string::npos; pos = xmp.find(motif, pos + motif.size())) {
            // Rejects a match inside a longer name, such as xcrs:Name, and searches on after it.
            if (pos != 0 && !estBlancLookCr(xmp[pos - 1])) continue;
            const std::size_t debut = pos + motif.size();
            const std::size_t fin = xmp.find('"', debut);
            if (fin == std::string::npos) return {};
            return xmp.substr(debut, fin - debut);
        }
    } catch (const std::exception&) {
        // Out of memory: read as no attribute.
    }
    return {};
}

bool estProfilLook(const std::string& xmp) {
    try {
        return lireAttributCrs(xmp, "PresetType") == "Look" || estProfilRgbAutonome(xmp);
    } catch (const std::exception&) {
        return false;
    }
}

bool convertirLookCameraRaw(const std::string& xmp, engine::looks::ProfilLookDonnees* out, std::string* error) {
    try {
        return convertirLookCr(xmp, out, error);
    } catch (const std::exception& e) {
        if (error != nullptr) *error = e.what();
        return false;
    }
}

}  // namespace vantorel::presets
