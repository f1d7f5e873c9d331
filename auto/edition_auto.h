#pragma once
// The automatic-editing port below the window and the develop view: the Auto
// settings record, the learned style profile, the calibration reference and
// the computations of one photo the develop view's tasks make (AutoEditWorker's
// by default; a test installs a double). Qt Core only.

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "auto/posemetre.h"
#include "auto/reference_auto.h"
#include "auto/style_learning.h"
#include "auto/style_profile.h"
#include "auto/suggestion.h"
#include "catalog/photo_record.h"
#include "engine/model/develop_params.h"
#include "engine/model/image_buffer.h"

class QObject;

namespace vantorel {

class Catalog;

// Name of the default Auto preset.
inline const QString kPresetAutoDefaut = QStringLiteral("Ardelune Auto");

// The Auto settings record (settings group "auto/"), with the calibrated
// reference of one catalogue when read for it.
struct ReglagesAuto {
    QString preset = kPresetAutoDefaut;
    int balance = 0;         // 0 camera, 1 automatic, 2 adjusted camera, 3 keep current
    int chaleurKelvins = 0;  // multiple of 50 within -1500..+1500
    bool avecReference = false;  // reference holds the catalogue's valid reference
    ReferenceAuto reference;

    // The settings of the settings store (group "auto/"), without reference.
    static ReglagesAuto lire();
    // lire(), with the calibration reference stored beside that catalogue
    // when it is usable (none for an empty path).
    static ReglagesAuto lirePour(const QString& cheminCatalogue);
    // The reference file of a catalogue: its path followed by
    // ".auto-reference.json".
    static QString cheminReference(const QString& cheminCatalogue);
    // Writes the four keys of group "auto/" and removes the former
    // "auto/chaleur" and "auto/intensite"; the reference is not written.
    void ecrire() const;
    // {"preset", "balance", "chaleurKelvins"}; never the reference.
    QJsonObject versJson() const;
    // The rules of lire() on JSON keys, the former "garderBalance" and
    // "chaleur" included.
    static ReglagesAuto depuisJson(const QJsonObject& objet);
};

// A warmth as shown: sign (U+2212 for negatives), digits grouped by a
// no-break space from 1000 on, a no-break space and "K" ("+1 500 K").
QString libelleChaleur(int kelvins);

// The file name of the reference the settings carry, empty without one.
QString nomReferenceAuto(const ReglagesAuto& reglages);

// The computations the develop view's Auto tasks make. Any thread: several
// calls may run at once on their own arguments.
class CalculsAuto {
public:
    virtual ~CalculsAuto() = default;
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
    // The base settings the profile gives the photo, into `out`; false on
    // failure.
    virtual bool baseForPhoto(const QString& chemin, double iso, double focale, const autoedit::StyleProfile& profil,
                              engine::DevelopParams* out, autoedit::Suggestion* suggestion) = 0;
    // The French reason the photo could not be metered.
    virtual QString raisonMesureImpossible(const QString& chemin) = 0;
    // A calibration reference from the photo; `base` may be null.
    virtual std::optional<ReferenceAuto> referenceDepuis(const PhotoRecord& photo, const engine::DevelopParams& reglages,
                                                         const ImageBuffer* base) = 0;
};

// The installed computations, shared with the tasks that use them: those of
// AutoEditWorker unless a test installed a double (null restores them).
std::shared_ptr<CalculsAuto> ouvrierAutoInstalle();
void installerOuvrierAuto(std::shared_ptr<CalculsAuto> ouvrier);

// The settings dialog of the learned style, for the photos it is given.
// Interface thread.
class PorteDialogueAuto {
public:
    virtual ~PorteDialogueAuto() = default;
    virtual void setLotIds(const std::vector<int64_t>& ids) = 0;
    // Runs the dialog modally; true when accepted.
    virtual bool exec() = 0;
    virtual QString profileJson() const = 0;
    // The profile was learned or edited in the dialog.
    virtual bool profilModifie() const = 0;
    // The learning stage of its profile.
    virtual int palier() const = 0;
};

// Makes the dialog over a catalogue, a profile text and a mode, under a
// parent widget. The program installs it; none: no dialog is offered.
using FabriqueDialogueAuto = std::function<std::unique_ptr<PorteDialogueAuto>(
    std::shared_ptr<Catalog> catalogue, const QString& profilJson, int mode, QObject* parent)>;
FabriqueDialogueAuto fabriqueDialogueAuto();
void installerFabriqueDialogueAuto(FabriqueDialogueAuto fabrique);

}  // namespace vantorel
