/*
 * Reduces a file name and a capture date to one comparable text, and words the refusal of an XMP
 * with a nested Look. cloudMatchKey checks the date's layout first and its numbers afterwards,
 * because the digit reader trusts its input. cloudProfileRefusal leaves the parsing to the presets
 * code and only chooses the message.
 */
#include "import/lightroom/cloud_match.h"

#include <QCoreApplication>

#include <cctype>

#include "presets/nested_rgb_look.h"
#include "presets/rgb_diagnostics.h"

namespace vantorel::lrcat {

namespace {

bool chiffreCle(char c) { return c >= '0' && c <= '9'; }

// The n characters from debut must exist and be digits; callers check that first.
int nombreCle(const std::string& s, std::size_t debut, std::size_t n) {
    int v = 0;
    for (std::size_t i = debut; i < debut + n; ++i) v = v * 10 + (s[i] - '0');
    return v;
}

bool zoneValide(const std::string& z) {
    if (z.empty() || z == "Z") return true;
    if (z.size() != 6 || (z[0] != '+' && z[0] != '-') || z[3] != ':') return false;
    for (std::size_t i : {1u, 2u, 4u, 5u})
        if (!chiffreCle(z[i])) return false;
    return nombreCle(z, 1, 2) <= 23 && nombreCle(z, 4, 2) <= 59;
}

int joursDuMois(int annee, int mois) {
    static const int kJours[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Century years need a multiple of 400: 2000 is a leap year, 1900 is not. mois must be 1 to
    // 12.
    const bool bissextile = (annee % 4 == 0 && annee % 100 != 0) || annee % 400 == 0;
    return mois == 2 && bissextile ? 29 : kJours[mois - 1];
}

}  // namespace

std::string cloudMatchKey(const std::string& name, const std::string& date) {
    if (name.empty() || date.size() < 19) return {};
    // Index where the zone starts. In "2024:05:01 10:20:30.25+02:00" it moves from 19 to 22,
    // leaving "+02:00"; a dot without a digit is refused.
    std::size_t zone = 19;
    if (date.size() > 19 && date[19] == '.') {
        if (date.size() < 21 || !chiffreCle(date[20])) return {};
        zone = 20;
        while (zone < date.size() && chiffreCle(date[zone])) ++zone;
    }
    if (!zoneValide(date.substr(zone))) return {};
    std::string d = date.substr(0, 19);
    if ((d[4] != '-' && d[4] != ':') || d[7] != d[4] || (d[10] != 'T' && d[10] != ' ') || d[13] != ':' || d[16] != ':')
        return {};
    for (std::size_t i = 0; i < 19; ++i)
        if (i != 4 && i != 7 && i != 10 && i != 13 && i != 16 && !chiffreCle(d[i])) return {};
    d[4] = d[7] = '-';
    d[10] = 'T';
    const int annee = nombreCle(d, 0, 4), mois = nombreCle(d, 5, 2), jour = nombreCle(d, 8, 2);
    if (annee < 1 || mois < 1 || mois > 12 || jour < 1 || jour > joursDuMois(annee, mois)) return {};
    if (nombreCle(d, 11, 2) > 23 || nombreCle(d, 14, 2) > 59 || nombreCle(d, 17, 2) > 59) return {};
    std::string nom = name;
    for (char& c : nom) c = char(std::tolower(static_cast<unsigned char>(c)));
    const std::string prefixe = d.substr(0, 4) + d.substr(5, 2) + d.substr(8, 2) + "_";
    // For 1 May 2024, "20240501_img.jpg" becomes "img.jpg". A name that is nothing but the prefix
    // stays, so the key never loses its name.
    if (nom.size() > prefixe.size() && nom.compare(0, prefixe.size(), prefixe) == 0) nom.erase(0, prefixe.size());
    return nom + "\n" + d;
}

std::string cloudProfileRefusal(const std::string& xmp) {
    presets::LookRgbExtrait extrait;
    std::string diagnostic;
    if (presets::extraireLookRgbImbrique(xmp, &extrait, &diagnostic)) {
        // A Look that decodes well is still refused; only its absence gives an empty answer.
        if (!extrait.lookTrouve) return {};
        return QCoreApplication::translate("LightroomCloud",
                                           "Table RVB décodée, composition du Look non qualifiée, remplacement strict "
                                           "refusé")
            .toStdString();
    }
    return QCoreApplication::translate("LightroomCloud", "Ressource Look RVB invalide, remplacement refusé\u00a0: ")
               .toStdString() +
           presets::localiserDiagnosticRgb(diagnostic);
}

}  // namespace vantorel::lrcat
