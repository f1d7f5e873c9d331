/*
 * Turns a French diagnostic into the text to display. localiserDiagnosticRgb hands it to
 * localiserDiag, which tries the parameter suffixes, then the known prefixes, then the whole text
 * as a translation key; the first match wins. The two tables pair the fixed bytes to compare with
 * the %1 template to translate, and diagTraduit puts the variable part back in. An exception on
 * the way leaves the diagnostic as it came.
 */
#include "presets/rgb_diagnostics.h"

#include <QCoreApplication>
#include <QString>

#include <array>
#include <exception>
#include <string_view>

namespace vantorel::presets {

namespace {

constexpr std::string_view kDiagParametres = "Look/Parameters/";

// The templates are written out whole so that the translation tools see them.
struct FormeSuffixe {
    std::string_view suffixe;
    const char* modele;
};
// The template is the translation key, so it must stay equal to kDiagParametres, %1 and the
// suffix, byte for byte.
constexpr std::array<FormeSuffixe, 3> kDiagSuffixes = {{
    {" n'est pas un nombre fini", "Look/Parameters/%1 n'est pas un nombre fini"},
    {" hors limites", "Look/Parameters/%1 hors limites"},
    {" actif ou inconnu, non pris en charge", "Look/Parameters/%1 actif ou inconnu, non pris en charge"},
}};

// The producers write a no-break space before the colon in the first seven,
// an ordinary one in the last two.
struct FormePrefixe {
    std::string_view prefixe;
    const char* modele;
};
constexpr std::array<FormePrefixe, 9> kDiagPrefixes = {{
    {"Propriété Lightroom extérieure non prise en charge\u00a0: ",
     "Propriété Lightroom extérieure non prise en charge\u00a0: %1"},
    {"Valeur numérique Lightroom invalide\u00a0: ", "Valeur numérique Lightroom invalide\u00a0: %1"},
    {"Création exclusive impossible\u00a0: ", "Création exclusive impossible\u00a0: %1"},
    {"Écriture ou synchronisation impossible\u00a0: ", "Écriture ou synchronisation impossible\u00a0: %1"},
    {"Profil Look externe à chemin non restaurable, archive refusée\u00a0: ",
     "Profil Look externe à chemin non restaurable, archive refusée\u00a0: %1"},
    {"Dépendance externe non autonome, archive refusée\u00a0: ",
     "Dépendance externe non autonome, archive refusée\u00a0: %1"},
    {"Banc expérimental hors de sa copie vérifiée\u00a0: ", "Banc expérimental hors de sa copie vérifiée\u00a0: %1"},
    {"Étalonnage interne du profil non pris en charge : ", "Étalonnage interne du profil non pris en charge : %1"},
    {"Réglage interne du profil non pris en charge : ", "Réglage interne du profil non pris en charge : %1"},
}};

// Translates first and fills %1 afterwards, so a variable part that itself contains %1 is not
// expanded again. The view need not end in a null, hence the explicit length.
std::string diagTraduit(const char* modele, std::string_view variable) {
    return QCoreApplication::translate("RgbLook", modele)
        .arg(QString::fromUtf8(variable.data(), qsizetype(variable.size())))
        .toStdString();
}

// The three steps of the lookup; Qt's allocations may throw.
std::string localiserDiag(const std::string& diagnostic) {
    const std::string_view d = diagnostic;
    if (d.size() >= kDiagParametres.size() && d.starts_with(kDiagParametres)) {
        // What lies between prefix and suffix is the variable part: "Look/Parameters/Exposure hors
        // limites" has 37 bytes, less 16 and 13, which leaves the 8 of "Exposure". The size test
        // keeps that subtraction from wrapping below zero. Without a known suffix the text goes on
        // to the next steps.
        for (const FormeSuffixe& f : kDiagSuffixes)
            if (d.size() >= kDiagParametres.size() + f.suffixe.size() && d.ends_with(f.suffixe))
                return diagTraduit(f.modele, d.substr(kDiagParametres.size(),
                                                      d.size() - kDiagParametres.size() - f.suffixe.size()));
    }
    for (const FormePrefixe& f : kDiagPrefixes)
        if (d.starts_with(f.prefixe)) return diagTraduit(f.modele, d.substr(f.prefixe.size()));
    // Qt gives back the source text when it has no translation, so an unknown diagnostic is still
    // shown.
    return QCoreApplication::translate("RgbLook", diagnostic.c_str()).toStdString();
}

}  // namespace

std::string localiserDiagnosticRgb(const std::string& diagnostic) {
    try {
        return localiserDiag(diagnostic);
    } catch (const std::exception&) {
        return diagnostic;  // out of memory: the text as written
    }
}

}  // namespace vantorel::presets
