#pragma once
// What the pickers keep for normalising to a reference zone and matching to
// a model photo: both memories outlive the photo they came from. UI thread.

#include <QString>

#include <array>

#include "engine/ops/effects/match_look.h"

namespace vantorel {

struct EtatHarmonisation {
    // ---- Reference zone: a point of the base (normalised), the colour it
    // showed under its photo's white balance and exposure, and that photo.
    bool zoneMemorisee = false;
    double zoneX = 0;
    double zoneY = 0;
    std::array<double, 3> cible{};
    QString photoZone;

    // ---- Model: its Lab statistics and name; the revision advances at each
    // memorisation, so that an apply started before one is void.
    bool modeleMemorise = false;
    engine::ops::LabStats modele;
    QString nomModele;
    qint64 revisionModele = 0;

    // ---- Serials of the memorise and apply requests; only the latest acts.
    qint64 serieMemoriser = 0;
    qint64 serieAppliquer = 0;
};

}  // namespace vantorel
