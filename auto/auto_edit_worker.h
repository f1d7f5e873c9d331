#pragma once
// The automatic editing of one photo: the Auto presets (the user's store,
// then the built-in ":/presets-auto/"), the metered Auto on a linear image or
// a photo file, the neutral measurement and the reference made from a photo,
// the reason a photo cannot be measured; and the learned style's helpers:
// the statistics preview and its statistics, the image a finished render is
// measured on, a photo's learned base or style, the summary of a learning.
// Static, reentrant and free of UI: any thread, several calls at once.
// The worker object runs the long jobs (learning, a batch and its undo, the
// preview of a batch) on a thread of its own, one job per worker.

#include <QImage>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "auto/edition_auto.h"
#include "auto/image_stats.h"
#include "auto/posemetre.h"
#include "auto/style_profile.h"
#include "auto/suggestion.h"
#include "catalog/photo_record.h"
#include "engine/model/develop_params.h"
#include "engine/model/image_buffer.h"

namespace vantorel {

class Catalog;

// The settings of a catalogue photo: its develop text over the defaults ("{}"
// and empty give the defaults), bound to the photo's catalogue resources.
engine::DevelopParams reglagesDuRecord(const PhotoRecord& photo);

// Filled by its caller, moved to a new thread whose started signal runs one
// job slot; the job reports through queued signals and ends with exactly one
// final signal. The jobs read the catalogue only under mutexCatalogue.
class AutoEditWorker : public QObject {
    Q_OBJECT

public:
    // Keeps the handle until lacherCatalogue or its end.
    explicit AutoEditWorker(std::shared_ptr<Catalog> catalogue, QObject* parent = nullptr);
    ~AutoEditWorker() override;

    QMutex mutexCatalogue;
    std::shared_ptr<Catalog> catalogue;  // read and called only under mutexCatalogue

    // Inputs, set before the thread starts.
    QString profileJson;
    std::vector<int64_t> ids;
    std::vector<int64_t> referenceIds;
    QStringList referencePaths;
    QList<qint64> restoreIds;
    QStringList restoreAvant;   // index-aligned with restoreIds
    QStringList restoreEcrits;  // index-aligned with restoreIds
    bool includeEdited = false;
    bool baseOnly = false;
    bool avecReglagesAuto = false;  // true exactly when reglagesAuto was set
    ReglagesAuto reglagesAuto;
    // Read before each item; set by the cancel buttons, the window's cancel
    // and lacherCatalogue.
    std::atomic<bool> annule{false};
    bool arrete() const { return annule.load(std::memory_order_acquire); }

    // Stops the job's catalogue calls: once it returns, no call is running
    // and the job makes none. Any thread, also when no job runs.
    void lacherCatalogue();
    // Workers alive in the process.
    static int instancesVivantes();
    // The canonical form of a settings text, to compare two of them.
    static std::string normaliserReglages(const QString& texte);
    // "temp. +4 · teinte 0 · expo +0,3 IL · …", the preview's line.
    static QString resumeProposition(const engine::DevelopParams& propose);
    // Why a written photo deserves a look ("lumière mixte et exposition
    // extrême (2,1 IL demandés)"); empty when the suggestion flags nothing.
    static QString raisonSignalement(const autoedit::Suggestion& suggestion);

    // ---- Auto presets

    // The test folder when set, else the user's preset store (the writable
    // application data folder followed by "/presets").
    static QString dossierPresetsAuto();
    // Another folder in place of the user's store (tests); empty restores
    // it. Process-wide, without lock: set while no Auto runs.
    static void definirDossierPresetsAuto(const QString& dossier);
    // (group, name) of every preset of that folder, in the store's order.
    static std::vector<std::pair<QString, QString>> presetsDuMagasin();
    // The settings of the named preset (its current name for a former one):
    // the store's first of that name, else the built-in one; false for a null
    // `out`, an empty name or a preset found nowhere.
    static bool presetAuto(const QString& nom, engine::DevelopParams* out);

    // ---- Metered Auto

    // The Auto of a linear image: the catalogue's reference when valid, else
    // the preset and the white-balance mode, metered on the image reduced to
    // 1024 pixels. *reglagesPhoto (the photo's settings) is replaced only on
    // success; *resultat (may be null) is filled whenever the metering ran.
    // `chemin` (may be empty) names the photo: camera white, reference match.
    static bool autoSurApercu(const ImageBuffer& lineaire, double iso, const ReglagesAuto& reglages,
                              engine::DevelopParams* reglagesPhoto, autoedit::ResultatAuto* resultat,
                              const QString& chemin);
    // The same on the photo file decoded at half size.
    static bool autoPourPhoto(const QString& chemin, double iso, const ReglagesAuto& reglages,
                              engine::DevelopParams* reglagesPhoto, autoedit::ResultatAuto* resultat);
    // The display levels of the image rendered with neutral settings; not
    // valid for an unusable image.
    static autoedit::PercentilesAffichage mesureNeutre(const ImageBuffer& lineaire, double iso);
    static autoedit::PercentilesAffichage mesureNeutrePourPhoto(const QString& chemin, double iso);
    // The reference the photo with these settings makes; `image` (may be
    // null) saves decoding it. Invalid when it cannot be measured.
    static ReferenceAuto referenceDepuis(const PhotoRecord& photo, const engine::DevelopParams& reglages,
                                         const ImageBuffer* image);
    // Why the photo cannot be measured (French); empty when it can.
    static QString raisonMesureImpossible(const QString& chemin);

    // ---- Learned style

    // Called with the path of each file about to be read by previewForStats,
    // rendFinalPourMesure and autoPourPhoto, outside its lock (tests observe
    // and delay reads with it). Process-wide: a test that sets it empties it
    // in its teardown. Empty by default, never set by the program.
    static void definirAttenteAvantLecture(std::function<void(const QString&)> attente);
    // A preview of at most 1024 x 1024 pixels: a RAW file's embedded JPEG,
    // another file as read, else the photo's neutral render; null when
    // nothing can be read.
    static QImage previewForStats(const QString& chemin);
    static autoedit::ImageStats statsOf(const QImage& image);
    // A finished rendering to measure, upright, in sRGB, at most 1024 pixels.
    static QImage rendFinalPourMesure(const QString& chemin);
    // The learned base (or style) of a photo into *reglages (in and out),
    // written only on success; *suggestion (may be null) receives it.
    static bool baseForPhoto(const QString& chemin, double iso, double focale, const autoedit::StyleProfile& profil,
                             engine::DevelopParams* reglages, autoedit::Suggestion* suggestion);
    static bool modeAutoPourPhoto(const QString& chemin, double iso, double focale,
                                  const autoedit::StyleProfile& profil, engine::DevelopParams* reglages,
                                  autoedit::Suggestion* suggestion);
    // "14 références analysées sur 16 (2 illisibles), dont 3 en double
    // comptées une fois : profil partiel, influence 11 / 12."
    static QString messageApprentissage(int analysees, int total, int illisibles, int distinctes);

public slots:
    void runLearn();
    // Virtual for the window's test doubles.
    virtual void runApply();
    void runPreview();
    void runLearnFromReferences();
    virtual void runRestore();

signals:
    void progress(int done, int total);
    void phase(const QString& libelle);
    void learnFinished(bool ok, const QString& message, const QString& profileJson);
    void ecrituresFaites(const QList<qlonglong>& ids, const QStringList& avant, const QStringList& ecrits);
    void restoreFinished(int restaurees, int modifieesDepuis, int echecs, bool cancelled);
    void applyFinished(int applied, int skipped, int unreadable, const QList<qlonglong>& flaggedIds,
                       const QStringList& flaggedNames, const QStringList& flaggedReasons, bool cancelled);
    void previewFinished(const QStringList& names, const QStringList& details, int lotSize, int unreadable,
                         const QStringList& paths, const QStringList& paramsProposesJson,
                         const QStringList& developJsonActuels, const QStringList& isos);

private:
    static std::atomic<int> compteurInstances;
};

}  // namespace vantorel
