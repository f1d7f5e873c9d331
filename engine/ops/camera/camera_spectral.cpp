/*
 * Finds the matrix row for a camera named in free text and turns a row into a DCP profile. The
 * table is parsed from a JSON resource on first use and kept in a static vector that nothing
 * changes afterwards, so row pointers handed out stay valid until exit. A lookup reduces the asked
 * name and each candidate to the same upper-case form, tries the aliases first and then the rows
 * in table order. A text holding make and model together is cut at successive word boundaries and
 * each cut goes through that same lookup.
 */
#include "engine/ops/camera/camera_spectral.h"

#include <stdexcept>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/ops/engine_resources.h"

namespace vantorel::engine::ops {

namespace spectral_detail {

struct AliasSpectral {
    const char* make;
    const char* model;
    // Compared with the row's model character for character, so it must be spelled as in the
    // table, case and spaces included.
    const char* rowModel;
};

// Other names of a camera, searched in this order.
constexpr AliasSpectral kAliasSpectraux[] = {
    {"Canon", "EOS 400D", "Digital Rebel XTi"},    {"Canon", "Kiss Digital X", "Digital Rebel XTi"},
    {"Canon", "EOS Rebel SL1", "EOS 100D"},        {"Canon", "Kiss X7", "EOS 100D"},
    {"Canon", "EOS Rebel SL2", "EOS 200D"},        {"Canon", "Kiss X9", "EOS 200D"},
    {"Canon", "EOS 250D", "EOS 200D II"},          {"Canon", "EOS Rebel SL3", "EOS 200D II"},
    {"Canon", "Kiss X10", "EOS 200D II"},          {"Canon", "EOS Rebel T3i", "EOS 600D"},
    {"Canon", "Kiss X5", "EOS 600D"},              {"Canon", "EOS R5 Mark II", "EOS R5m2"},
    {"Canon", "EOS R6 Mark II", "EOS R6m2"},       {"Canon", "EOS 5DS R", "EOS 5DS"},
    {"Canon", "EOS 6D Mark II", "EOS RP"},         {"Canon", "EOS R5 C", "EOS R5"},
    {"Canon", "EOS R50", "EOS R10"},               {"Canon", "EOS R8", "EOS R6m2"},
    {"Nikon", "D800", "D800E"},                    {"Nikon", "Z 6_2", "Z f"},
    {"Sony", "ILCE-7RM5", "ILCE-7RM4"},            {"Sony", "ILCE-7RM4A", "ILCE-7RM4"},
    {"Sony", "ILCE-7RM3A", "ILCE-7RM3"},           {"Fujifilm", "GFX100S", "GFX 100"},
    {"Fujifilm", "X-T30", "X-T3"},                 {"Fujifilm", "X-T30 II", "X-T3"},
    {"Fujifilm", "X-Pro3", "X-T3"},                {"Fujifilm", "X100V", "X-T3"},
    {"Fujifilm", "X-S10", "X-T3"},                 {"Fujifilm", "X-E4", "X-T3"},
};

bool blancSpectral(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Words split at white space, case kept.
std::vector<std::string> motsSpectraux(std::string_view texte) {
    std::vector<std::string> mots;
    std::size_t i = 0;
    while (i < texte.size()) {
        while (i < texte.size() && blancSpectral(texte[i])) ++i;
        const std::size_t debut = i;
        while (i < texte.size() && !blancSpectral(texte[i])) ++i;
        // Trailing white space leaves i equal to debut, so no empty word is stored.
        if (i > debut) mots.emplace_back(texte.substr(debut, i - debut));
    }
    return mots;
}

std::vector<std::string> motsMajuscules(std::string_view texte) {
    std::vector<std::string> mots = motsSpectraux(texte);
    // Only ASCII letters change, whatever the locale; other bytes pass through.
    for (std::string& m : mots)
        for (char& c : m)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return mots;
}

// Keeps the first word alone: "Nikon Corporation" and "NIKON" both give "NIKON". Blank text gives
// an empty make.
std::string normaliserMarque(std::string_view texte) {
    std::vector<std::string> mots = motsMajuscules(texte);
    return mots.empty() ? std::string() : mots.front();
}

// The make must already be normalised, since it is compared with upper-cased words. With "CANON",
// the text "Canon EOS 400D DIGITAL" loses its first two words and its last, leaving "400D".
std::string normaliserModele(const std::string& marque, std::string_view texte) {
    std::vector<std::string> mots = motsMajuscules(texte);
    std::size_t debut = 0, fin = mots.size();
    if (fin > debut && mots[debut] == marque) ++debut;
    if (fin > debut && mots[debut] == "EOS") ++debut;
    // At least two words must remain, so a model that is just "DIGITAL" is not emptied.
    if (fin - debut >= 2 && mots[fin - 1] == "DIGITAL") --fin;
    std::string r;
    for (std::size_t i = debut; i < fin; ++i) {
        if (!r.empty()) r += ' ';
        r += mots[i];
    }
    return r;
}

bool correspondBoitier(const std::string& marqueRequete, std::string_view modeleRequete, std::string_view marqueLigne,
                       std::string_view modeleLigne) {
    const std::string m = normaliserMarque(marqueLigne);
    // The asked model is stripped of the row's make, not the asked one, so "Sony ILCE-7M3" with an
    // empty make still reduces to "ILCE-7M3" against a Sony row.
    const std::string q = normaliserModele(m, modeleRequete);
    // An empty asked make matches any row, but a model with nothing left after stripping matches
    // none.
    if ((!marqueRequete.empty() && marqueRequete != m) || q.empty()) return false;
    return normaliserModele(m, modeleLigne) == q;
}

// An absent key gives nine zeros, which matriceNonNulle later reads as not measured. A present key
// must hold exactly nine numbers, or this throws.
std::array<double, 9> lireMatriceSpectrale(const nlohmann::json& ligne, const char* cle) {
    std::array<double, 9> m{};
    const auto it = ligne.find(cle);
    if (it == ligne.end()) return m;
    if (!it->is_array() || it->size() != 9) throw std::runtime_error(std::string("Matrice spectrale mal formée : ") + cle);
    for (std::size_t i = 0; i < 9; ++i) m[i] = it->at(i).get<double>();
    return m;
}

std::vector<MatricesBoitier> chargerTableSpectrale() {
    const nlohmann::json doc = nlohmann::json::parse(ressourceMoteur("matrices_spectrales.json"));
    std::vector<MatricesBoitier> table;
    for (const nlohmann::json& ligne : doc.at("rows")) {
        MatricesBoitier r;
        r.make = ligne.at("make").get<std::string>();
        r.model = ligne.at("model").get<std::string>();
        r.colorMatrix1 = lireMatriceSpectrale(ligne, "colorMatrix1");
        r.colorMatrix2 = lireMatriceSpectrale(ligne, "colorMatrix2");
        r.forwardMatrix1 = lireMatriceSpectrale(ligne, "forwardMatrix1");
        r.forwardMatrix2 = lireMatriceSpectrale(ligne, "forwardMatrix2");
        table.push_back(std::move(r));
    }
    return table;
}

const std::vector<MatricesBoitier>& tableSpectraleInterne() {
    // Initialisation runs once even with concurrent first callers. If loading throws, nothing is
    // kept and the next call tries again.
    static const std::vector<MatricesBoitier> table = chargerTableSpectrale();
    return table;
}

bool matriceNonNulle(const std::array<double, 9>& m) {
    for (double v : m)
        if (v != 0) return true;
    return false;
}

}  // namespace spectral_detail

using namespace spectral_detail;

const MatricesBoitier* tableSpectrale(std::size_t* count) {
    const std::vector<MatricesBoitier>& t = tableSpectraleInterne();
    if (count != nullptr) *count = t.size();
    return t.data();
}

bool matricesSpectralesMesurees(const MatricesBoitier& row) {
    return matriceNonNulle(row.colorMatrix1) || matriceNonNulle(row.colorMatrix2) ||
           matriceNonNulle(row.forwardMatrix1) || matriceNonNulle(row.forwardMatrix2);
}

const MatricesBoitier* trouverMatricesSpectrales(std::string_view make, std::string_view model) {
    const std::vector<MatricesBoitier>& table = tableSpectraleInterne();
    const std::string marqueRequete = normaliserMarque(make);
    for (const AliasSpectral& a : kAliasSpectraux) {
        // The first alias that matches settles the search, even over a table row bearing the asked
        // name itself: "Nikon" "D800" gives the "D800E" row.
        if (!correspondBoitier(marqueRequete, model, a.make, a.model)) continue;
        const std::string marqueAlias = normaliserMarque(a.make);
        for (const MatricesBoitier& r : table)
            if (normaliserMarque(r.make) == marqueAlias && r.model == a.rowModel) return &r;
        // An alias whose row is absent ends in null, without trying the direct names below.
        return nullptr;
    }
    for (const MatricesBoitier& r : table)
        if (correspondBoitier(marqueRequete, model, r.make, r.model)) return &r;
    return nullptr;
}

const MatricesBoitier* trouverMatricesSpectralesBoitier(std::string_view makeAndModel) {
    const std::vector<std::string> mots = motsSpectraux(makeAndModel);
    if (mots.empty()) return nullptr;
    // A single word can only be a model, so it is searched under any make.
    if (mots.size() == 1) return trouverMatricesSpectrales({}, makeAndModel);
    auto joindre = [&](std::size_t a, std::size_t b) {
        std::string r;
        for (std::size_t i = a; i < b; ++i) {
            if (i > a) r += ' ';
            r += mots[i];
        }
        return r;
    };
    // The shortest make that finds a row wins. "Nikon Corporation D800" fails with the model
    // "Corporation D800", then succeeds at the second cut with "D800".
    for (std::size_t i = 1; i < mots.size(); ++i)
        if (const MatricesBoitier* r = trouverMatricesSpectrales(joindre(0, i), joindre(i, mots.size()))) return r;
    // Serves texts without a make: "EOS 400D" fails when "EOS" is taken as the make, but whole it
    // reduces to "400D" and matches the Canon alias.
    return trouverMatricesSpectrales({}, makeAndModel);
}

dcp::DcpProfile profilDcpSpectral(const MatricesBoitier& row) {
    dcp::DcpProfile p;
    p.profileName = "Matrices spectrales (rawtoaces)";
    p.uniqueCameraModel = row.make + " " + row.model;
    p.colorMatrix1 = row.colorMatrix1;
    p.colorMatrix2 = row.colorMatrix2;
    p.forwardMatrix1 = row.forwardMatrix1;
    p.forwardMatrix2 = row.forwardMatrix2;
    // Presence is judged matrix by matrix, so a partly measured row marks just what it has. An
    // all-zero row still yields a profile, with none of the four marked present.
    p.hasColorMatrix1 = matriceNonNulle(row.colorMatrix1);
    p.hasColorMatrix2 = matriceNonNulle(row.colorMatrix2);
    p.hasForwardMatrix1 = matriceNonNulle(row.forwardMatrix1);
    p.hasForwardMatrix2 = matriceNonNulle(row.forwardMatrix2);
    p.calibrationIlluminant1 = 17;
    p.calibrationIlluminant2 = 21;
    return p;
}

}  // namespace vantorel::engine::ops
