// The user pre-curve store, as any program may have left "precourbes.json":
// every set read has a non-blank trimmed name, a unique id and finite points
// on 0..255; the list saved and read again is the same list; a file that did
// not load is moved aside, never written over.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "fuzz_support.h"
#include "ui/develop/precourbes.h"

#include <QSet>

namespace {

bool pointsValides(const vantorel::precourbes::Courbe& c) {
    for (const auto& p : c)
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || p.x < 0 || p.x > 255 || p.y < 0 || p.y > 255) return false;
    return true;
}

}  // namespace

ARL_FUZZ_SEEDS({
    arl_fuzz::seed("deux", R"({"version": 1, "precourbes": [
        {"id": "u:0b6f3c3e-8e0a-4f43-9d0e-7d8c3c9a1a11", "nom": "Doux", "maitre": [[0, 12], [128, 134], [255, 240]],
         "rouge": [], "vert": [[0, 0], [255, 250]], "bleu": []},
        {"id": "u:x", "nom": "  Sec  ", "maitre": [[300, -5], [1, 2, 3], ["1", 2]]}]})");
    arl_fuzz::seed("doublon", R"({"precourbes": [{"id": "a", "nom": "A"}, {"id": "a", "nom": "B"}, {"id": "b", "nom": " "}]})");
    arl_fuzz::seed("vide", "{}");
})

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    namespace pc = vantorel::precourbes;
    const fs::path dossier = arl_fuzz::scratchDir() / "precourbes";
    std::error_code ec;
    fs::remove_all(dossier, ec);
    fs::create_directories(dossier, ec);
    const fs::path fichier = dossier / "precourbes.json";
    if (!arl_fuzz::writeFile(fichier, data, size)) return 0;
    const QString chemin = QString::fromStdString(fichier.string());
    pc::Magasin m(chemin);
    const bool lu = m.charger();
    QSet<QString> ids;
    for (const pc::PreCourbe& p : m.liste()) {
        if (p.id.isEmpty() || p.nom.isEmpty() || p.nom != p.nom.trimmed() || ids.contains(p.id)) std::abort();
        ids.insert(p.id);
        if (!pointsValides(p.jeu.maitre) || !pointsValides(p.jeu.rouge) || !pointsValides(p.jeu.vert) ||
            !pointsValides(p.jeu.bleu))
            std::abort();
    }
    if (!m.enregistrer()) return 0;
    // The unreadable bytes are kept aside, intact.
    if (!lu && arl_fuzz::readFile(m.cheminMisDeCote().toStdString()) !=
                   std::string(reinterpret_cast<const char*>(data), size))
        std::abort();
    pc::Magasin relu(chemin);
    if (!relu.charger() || relu.liste().size() != m.liste().size()) std::abort();
    for (std::size_t i = 0; i < m.liste().size(); ++i) {
        const pc::PreCourbe& a = m.liste()[i];
        const pc::PreCourbe& b = relu.liste()[i];
        if (a.id != b.id || a.nom != b.nom || a.jeu.maitre != b.jeu.maitre || a.jeu.rouge != b.jeu.rouge ||
            a.jeu.vert != b.jeu.vert || a.jeu.bleu != b.jeu.bleu)
            std::abort();
    }
    return 0;
}
