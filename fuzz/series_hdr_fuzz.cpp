// Capture-time texts and series detection over candidates read from the
// input (one per line: time, shutter, camera): never crashes; a time is -1 or
// within the range its fields allow; every series holds two or more valid,
// distinct candidates in time order.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "merge/series_hdr.h"

ARL_FUZZ_SEEDS({
    arl_fuzz::seed("time", "2024-05-01T10:00:00,5");
    arl_fuzz::seed("bracket", "2024-05-01T10:00:00|0.25|Canon R5\n2024-05-01T10:00:01|1|Canon R5\n"
                              "2024-05-01 10:00:01.999|4|Canon R5\n9999-12-31T99:99:99|0|\n");
})

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vantorel::merge;
    const std::string texte(reinterpret_cast<const char*>(data), size);
    const double t = secondesIso(texte);
    // Years 0000 to 9999, fields of at most 99.
    if (t != -1 && (t < -62167219200.0 - 1 || t > 253402300800.0 + 400000)) std::abort();

    std::vector<CandidatSerie> candidats;
    std::size_t debut = 0;
    while (debut < texte.size() && candidats.size() < 2000) {
        std::size_t fin = texte.find('\n', debut);
        if (fin == std::string::npos) fin = texte.size();
        const std::string ligne = texte.substr(debut, fin - debut);
        const std::size_t a = ligne.find('|'), b = a == std::string::npos ? a : ligne.find('|', a + 1);
        CandidatSerie c;
        c.chemin = std::to_string(candidats.size());
        c.dateCapture = ligne.substr(0, a);
        if (a != std::string::npos) c.vitesse = std::strtof(ligne.substr(a + 1, b - a - 1).c_str(), nullptr);
        if (b != std::string::npos) c.boitier = ligne.substr(b + 1);
        c.iso = float(candidats.size() % 7) * 100;
        c.ouverture = float(candidats.size() % 5);
        candidats.push_back(std::move(c));
        debut = fin + 1;
    }
    std::set<int> vus;
    for (const std::vector<int>& serie : detecterSeriesHdr(candidats, 2.0)) {
        if (serie.size() < 2) std::abort();
        double avant = -1;
        for (int i : serie) {
            if (i < 0 || std::size_t(i) >= candidats.size() || !vus.insert(i).second) std::abort();
            const double ti = secondesIso(candidats[std::size_t(i)].dateCapture);
            if (ti < 0 || ti < avant) std::abort();
            avant = ti;
        }
    }
    return 0;
}
