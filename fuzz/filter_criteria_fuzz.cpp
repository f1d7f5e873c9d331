// Range bounds and capture days as typed in the filter drawer: any text
// gives a finite bound above 0 or none, and formats back without failing.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QString>

#include "ui/library/criteres_filtre.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString texte = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    bool illisible = false;
    const auto borne = vantorel::criteres::lireBorne(texte, &illisible);
    if (borne) {
        if (illisible || !std::isfinite(*borne) || *borne <= 0) std::abort();
        (void)vantorel::criteres::formaterNombre(*borne);
        (void)vantorel::criteres::formaterVitesse(*borne);
    }
    const QString jour = vantorel::criteres::lireJour(texte);
    if (!jour.isEmpty() && jour.size() != 10) std::abort();
    (void)vantorel::criteres::jourAffiche(texte);
    return 0;
}
