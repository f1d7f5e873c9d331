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

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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
    bool avecReference = false;
    QByteArray reference;    // the reference record as the service stores it

    // The settings of the settings store (group "auto/"), without reference.
    static ReglagesAuto lire();
    // lire(), with the calibration reference stored beside that catalogue
    // when it is usable (none for an empty path).
    static ReglagesAuto lirePour(const QString& cheminCatalogue);
    // The reference file of a catalogue: its path followed by
    // ".auto-reference.json".
    static QString cheminReference(const QString& cheminCatalogue);
};

// The photos whose settings the Auto last wrote, per catalogue, each with a
// fingerprint of those settings (a side file beside the catalogue, its path
// followed by ".auto-rendus.json").
struct RendusAuto {
    static QString cheminPourCatalogue(const QString& cheminCatalogue);
    // SHA-1 of the settings with geometry and render version at their
    // defaults, 40 lower-case hexadecimal digits; empty for unreadable text.
    static QString empreinte(const std::string& developJson);
    // Records that the Auto wrote these settings for the photo. False for an
    // empty path, a negative id, unreadable settings, a damaged side file
    // (left as it is) or a failed save (the previous file stays whole).
    // Any thread.
    static bool noterEcriture(const QString& cheminCatalogue, int64_t idPhoto, const std::string& developJson);
};

// The name ("nom") of the reference the settings carry, empty without one.
QString nomReferenceAuto(const ReglagesAuto& reglages);

namespace autoedit {

// The learned style profile of the Auto mode: its learning stage, its
// base-only switch and the rest of its fields as their JSON object.
struct StyleProfile {
    StyleProfile();
    QJsonObject json;
    int palier = 0;  // 0: nothing learned, 1 express, 2 complete
    bool baseSeule = false;
};

// The profile as JSON text (UTF-8), which profileFromJson reads back.
std::string toJson(const StyleProfile& profil);
// Fills *profil from a JSON object text; false (profile untouched, *erreur
// set when given) when the text is not one.
bool profileFromJson(const std::string& texte, StyleProfile* profil, std::string* erreur = nullptr);
// The built-in profile: express stage, factory and base-only, median target
// 0.33, white-balance weights 1, no preset.
StyleProfile factoryProfile();

// The run's changes (from `depart` to `resultat`) carried onto `courants`,
// which may have changed meanwhile: every setting the run changed takes its
// value, the others keep the current one.
engine::DevelopParams baseSurReglagesCourants(const engine::DevelopParams& depart,
                                              const engine::DevelopParams& resultat,
                                              const engine::DevelopParams& courants);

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

// The installed worker (null: none), shared with the tasks that use it.
std::shared_ptr<AutoEditWorker> ouvrierAutoInstalle();
void installerOuvrierAuto(std::shared_ptr<AutoEditWorker> ouvrier);

// The settings dialog of the learned style, for the photos it is given.
// Interface thread.
class AutoEditDialog {
public:
    virtual ~AutoEditDialog() = default;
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
using FabriqueDialogueAuto = std::function<std::unique_ptr<AutoEditDialog>(
    std::shared_ptr<Catalog> catalogue, const QString& profilJson, int mode, QObject* parent)>;
FabriqueDialogueAuto fabriqueDialogueAuto();
void installerFabriqueDialogueAuto(FabriqueDialogueAuto fabrique);

}  // namespace vantorel
