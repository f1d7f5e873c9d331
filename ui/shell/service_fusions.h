#pragma once
// Photo merges as the window asks for them: the merge dialog, the merge with
// its DNG writing, and the HDR-series and focus-stacking dialogs. Supplied by
// the merge code; without it the merge entries stay disabled.

#include "catalog/photo_record.h"

#include <QList>
#include <QString>

#include <any>
#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace vantorel {

// 0 HDR, 1 panorama, 2 HDR panorama.
enum class ModeFusion { Hdr = 0, Panorama = 1, HdrPanorama = 2 };

// What the merge dialog settled on: the merge request (the merge code's own
// value) and the mode, which the dialog may have changed.
struct ChoixFusion {
    std::any demande;
    ModeFusion mode = ModeFusion::Hdr;
};

class ServiceFusions {
public:
    // A merged file and the photos it was made from, in their order.
    using FusionFaite = std::function<void(const QString& chemin, const QList<PhotoRecord>& sources)>;

    virtual ~ServiceFusions() = default;
    // Runs the merge dialog modally; nothing when cancelled.
    virtual std::optional<ChoixFusion> choisirFusion(const QList<PhotoRecord>& photos, ModeFusion mode,
                                                     QWidget* parent) = 0;
    // Merges and writes the DNG at `chemin`; any thread. False with the
    // merge's or the writer's message (possibly empty).
    virtual bool fusionner(const ChoixFusion& choix, const std::string& chemin, std::string* erreur) = 0;
    // The HDR-series dialog, modal; `faite` once per merged series.
    virtual void fusionnerSeriesHdr(const QList<PhotoRecord>& photos, QWidget* parent, FusionFaite faite) = 0;
    // The focus-stacking dialog, modal; `faite` once per merged stack.
    virtual void fusionnerMiseAuPoint(const QList<PhotoRecord>& photos, QWidget* parent, FusionFaite faite) = 0;
};

}  // namespace vantorel
