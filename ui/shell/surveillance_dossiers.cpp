/*
 * One process-wide factory slot, filled by definirFabrique and read by creer at each call.
 */
#include "ui/shell/surveillance_dossiers.h"

namespace vantorel {

namespace {

// Built empty on first use, so creer returns null until definirFabrique has stored a factory.
SurveillanceDossiers::Fabrique& surveillanceFabrique() {
    static SurveillanceDossiers::Fabrique fabrique;
    return fabrique;
}

} // namespace

void SurveillanceDossiers::definirFabrique(Fabrique fabrique) { surveillanceFabrique() = std::move(fabrique); }

SurveillanceDossiers* SurveillanceDossiers::creer(const QString& cheminCatalogue, QObject* parent) {
    const Fabrique& fabrique = surveillanceFabrique();
    return fabrique ? fabrique(cheminCatalogue, parent) : nullptr;
}

} // namespace vantorel

#include "moc_surveillance_dossiers.cpp"
