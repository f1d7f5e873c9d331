#pragma once
// The background bodies of the develop view's three automatic edits (Auto
// mode, Auto, fitting the Auto on the photo) and their records; and the
// delayed check of the "preuve A" diagnostic. The tasks touch only their copies and the shared base, which
// they read. No widgets.

#include <QJsonObject>
#include <QString>

#include <cstdio>
#include <memory>

#include "auto/edition_auto.h"
#include "catalog/photo_record.h"
#include "engine/model/develop_params.h"
#include "engine/model/image_buffer.h"

namespace vantorel {

class Catalog;

// Settings proposed by an automatic edit and the ones it started from.
struct ResultatReglagesAuto {
    bool ok = false;
    engine::DevelopParams apres;
    engine::DevelopParams avant;
    QString raison;
};

// The Auto's result: the settings pair, the preset named and whether it was
// applied, the reference named and whether the result was fitted on it.
struct ResultatTacheAuto : ResultatReglagesAuto {
    QString preset;
    bool presetApplique = false;
    QString reference;
    bool referenceUtilisee = false;
};

// A base whose size and samples agree.
bool baseCoherente(const ImageBuffer* base);

ResultatReglagesAuto tacheModeAuto(CalculsAuto& ouvrier, const QString& chemin, double iso, double focale,
                                   const autoedit::StyleProfile& profil, const engine::DevelopParams& reglages);
// Measures the given base when it is coherent, else decodes the photo.
ResultatTacheAuto tacheAuto(CalculsAuto& ouvrier, const engine::DevelopParams& reglages,
                            const ReglagesAuto& auto_, const std::shared_ptr<const ImageBuffer>& base, double iso,
                            const QString& chemin);
// The reference as JSON, empty when none could be made.
QJsonObject tacheCalage(CalculsAuto& ouvrier, const PhotoRecord& photo, const engine::DevelopParams& reglages,
                        const std::shared_ptr<const ImageBuffer>& base);

// The "preuve A" lines of the photo's record as the catalogue now holds it
// (HSL red and orange, the curves' point counts, the red curve's points), or
// "preuve A : catalogue illisible" when it cannot be read; written to `sortie`.
void ecrirePreuveA(Catalog& catalogue, int64_t idPhoto, std::FILE* sortie);

}  // namespace vantorel
