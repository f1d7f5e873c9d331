#pragma once
// The automatic-editing port below the window and the develop view: the Auto
// settings record, the learned style profile, the calibration reference and
// the worker that computes automatic settings for one photo. The program
// installs a worker once automatic editing is built in; without one, nothing
// automatic runs. Qt Core only.

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <memory>
#include <optional>

#include "catalog/photo_record.h"
#include "engine/model/develop_params.h"
#include "engine/model/image_buffer.h"

namespace vantorel {

// Name of the default Auto preset.
inline const QString kPresetAutoDefaut = QStringLiteral("Ardelune Auto");

// The Auto settings record (settings group "auto/"), with the calibrated
// reference of one catalogue when read for it.
struct ReglagesAuto {
    QString preset = kPresetAutoDefaut;
    int balance = 0;         // 0 camera, 1 automatic, 2 adjusted camera, 3 keep current
    int chaleurKelvins = 0;  // multiple of 50 within -1500..+1500
    bool avecReference = false;
    QByteArray reference;    // the reference record as the service stores it
};

// The name ("nom") of the reference the settings carry, empty without one.
QString nomReferenceAuto(const ReglagesAuto& reglages);

namespace autoedit {

// The learned style profile of the Auto mode, as its JSON object.
struct StyleProfile {
    QJsonObject json;
    int palier = 0;  // 0: nothing learned
    bool baseSeule = false;
};

// What an Auto computation did.
struct ResultatAuto {
    QString preset;
    bool presetApplique = false;
    QString reference;
    bool referenceUtilisee = false;
};

// The Auto mode's suggestion for the photo, when asked for.
struct Suggestion {
    QString texte;
};

}  // namespace autoedit

// A calibration reference of the Auto, made from one photo.
struct ReferenceAuto {
    QJsonObject donnees;
    QJsonObject versJson() const { return donnees; }
};

// The computations the develop view's Auto tasks make. Any thread: several
// calls may run at once on their own arguments.
class AutoEditWorker {
public:
    virtual ~AutoEditWorker() = default;
    // The learned Auto for one photo into `out` (in and out); false when the
    // photo cannot be metered.
    virtual bool modeAutoPourPhoto(const QString& chemin, double iso, double focale,
                                   const autoedit::StyleProfile& profil, engine::DevelopParams* out,
                                   autoedit::Suggestion* suggestion) = 0;
    // The Auto from a decoded base image, or decoding the photo itself.
    virtual bool autoSurApercu(const ImageBuffer& base, double iso, const ReglagesAuto& reglages,
                               engine::DevelopParams* out, autoedit::ResultatAuto* resultat,
                               const QString& chemin) = 0;
    virtual bool autoPourPhoto(const QString& chemin, double iso, const ReglagesAuto& reglages,
                               engine::DevelopParams* out, autoedit::ResultatAuto* resultat) = 0;
    // The French reason the photo could not be metered.
    virtual QString raisonMesureImpossible(const QString& chemin) = 0;
    // A calibration reference from the photo; `base` may be null.
    virtual std::optional<ReferenceAuto> referenceDepuis(const PhotoRecord& photo, const engine::DevelopParams& reglages,
                                                         const ImageBuffer* base) = 0;
};

// The installed worker (null: none), shared with the tasks that use it.
std::shared_ptr<AutoEditWorker> ouvrierAutoInstalle();
void installerOuvrierAuto(std::shared_ptr<AutoEditWorker> ouvrier);

}  // namespace vantorel
