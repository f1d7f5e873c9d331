/*
 * Lets the user choose a Lightroom catalogue, imports it, and restores the state kept from before
 * an import. choisir turns an accepted dialog into an import object that owns its worker; the
 * caller then runs executer, and afterwards bilan and montrerRapport read the report left in that
 * same worker. The object must therefore be kept until its report has been shown.
 */
#include "app/service_import_lightroom_programme.h"

#include <QDialog>
#include <algorithm>
#include <limits>

#include "catalog/catalog.h"
#include "import/lightroom/look_recovery.h"
#include "import/lightroom/recovery_archive.h"
#include "import/lrcat_import_worker.h"
#include "import/lrcat_zip_copie.h"
#include "ui/import/lrcat_import_dialog.h"
#include "ui/shell/service_import_lightroom.h"

namespace vantorel {

namespace {

// Brings a 64-bit count into the range of int instead of letting it wrap: -5 gives 0, and
// 3000000000 gives 2147483647.
int enInt(std::int64_t n) { return int(std::clamp<std::int64_t>(n, 0, std::numeric_limits<int>::max())); }
// The cap is applied while the value is still unsigned. Converted first, a size above the signed
// 64-bit range could turn negative and come out as 0.
int enInt(std::size_t n) { return enInt(std::int64_t(std::min<std::size_t>(n, std::numeric_limits<int>::max()))); }

class ImportLightroomProgramme : public ImportLightroom {
public:
    // etiquette: what the report names as its source (the zip for a backup).
    ImportLightroomProgramme(std::shared_ptr<Catalog> catalogue, const QString& chemin,
                             const lrcat::LrImportOptions& options, QString etiquette)
        : travailleur_(std::make_unique<LrcatImportWorker>(std::move(catalogue), chemin, options)),
          etiquette_(std::move(etiquette)) {}

    void executer(const std::function<void(int, int, const QString&)>& progression,
                  const std::atomic<bool>& annulation) override {
        // The worker watches the caller's flag through a pointer. It is cleared after the run
        // because the reference is only promised for the length of this call.
        travailleur_->alsoCancelled = &annulation;
        // The lambda holds progression by reference, so this connection must not outlive the call,
        // hence the disconnect after the run. Being direct, it calls progression on the thread
        // that emits, with no event loop needed.
        const QMetaObject::Connection lien = QObject::connect(
            travailleur_.get(), &LrcatImportWorker::progress, travailleur_.get(),
            [&progression](int fait, int total, const QString& phase) {
                if (progression) progression(fait, total, phase);
            },
            Qt::DirectConnection);
        // run() is called as a plain function, so it executes on the caller's thread and keeps it
        // busy until it returns.
        travailleur_->run();
        QObject::disconnect(lien);
        travailleur_->alsoCancelled = nullptr;
    }

    // Meaningful once executer has returned, as it reads the worker's report without any lock.
    // Counts are narrowed by enInt; lists such as photos, warnings and missing paths are reduced
    // to their sizes.
    Bilan bilan() const override {
        const lrcat::LrImportReport& r = travailleur_->report;
        Bilan b;
        b.reussi = r.ok;
        b.photos = enInt(r.photosAdded);
        b.collections = enInt(r.collections);
        b.motsCles = enInt(r.keywordAssignments);
        b.piles = enInt(r.stacks);
        b.reglagesParPhoto = enInt(r.photos.size());
        b.collectionsDynamiquesEcartees = enInt(r.smartCollectionsNotImported);
        b.fichiersIntrouvables = enInt(r.missingOriginals);
        b.fichiersManquantsIgnores = enInt(r.missingOriginalsSkipped);
        b.listeManquants = enInt(r.missingOriginalPaths.size());
        b.avertissements = enInt(r.warnings.size());
        b.collectionsDynamiquesCreees = enInt(r.smartCollectionsImported);
        b.versionCatalogue = travailleur_->catalogVersion;
        b.versionCameraRaw = travailleur_->cameraRawVersion;
        return b;
    }

    void montrerRapport(QWidget* parent, const QString& source, Restauration restaurer,
                        bool nouveauCatalogue) override {
        // A label given at construction wins over source, so a catalogue taken from a zip is
        // reported under the backup's path and not that of its extracted copy.
        QDialog* rapport = LrcatImportDialog::makeReportDialog(
            travailleur_->report, etiquette_.isEmpty() ? source : etiquette_, travailleur_->catalogVersion,
            travailleur_->cameraRawVersion, parent, std::move(restaurer), nouveauCatalogue);
        // show() returns at once, so the report stays open beside the window and restaurer may be
        // called long after this method has ended.
        rapport->show();
    }

private:
    std::unique_ptr<LrcatImportWorker> travailleur_;
    QString etiquette_;
};

class ServiceImportLightroomProgramme : public ServiceImportLightroom {
public:
    ChoixImportLightroom choisir(QWidget* parent, const std::shared_ptr<Catalog>& catalogue) override {
        ChoixImportLightroom choix;
        LrcatImportDialog dialogue(parent, catalogue);
        // A cancelled dialog and an accepted one without a path both return a choice with no
        // import set, which is how the caller recognises that there is nothing to run.
        if (dialogue.exec() != QDialog::Accepted) return choix;
        const QString chemin = dialogue.catalogPath();
        if (chemin.isEmpty()) return choix;
        const std::shared_ptr<LrcatZipCopie> zip = dialogue.zipCopy();
        choix.cheminCatalogue = chemin;
        // The choice shares ownership of the zip copy, which would otherwise depend on the dialog
        // destroyed at the end of this method. zip is null when the catalogue was not taken from a
        // backup.
        choix.copieZip = zip;
        choix.import = std::make_unique<ImportLightroomProgramme>(catalogue, chemin, dialogue.options(),
                                                                  zip ? zip->cheminSauvegarde : QString());
        return choix;
    }

    bool restaurerArchive(Catalog& catalogue, const QString& archive, QString* message) override {
        std::string erreur;
        if (lrcat::restoreRecoveryArchive(catalogue, archive.toStdString(), &erreur)) return true;
        // message is optional and written only on failure; on success it keeps whatever the caller
        // had in it.
        if (message != nullptr) *message = QString::fromStdString(erreur);
        return false;
    }

    std::shared_ptr<Catalog> restaurerEnNouveauCatalogue(const QString& archive, const QString& cible,
                                                         QString* message) override {
        std::string erreur;
        std::shared_ptr<Catalog> ouvert = lrcat::restoreResourceRecovery(archive.toStdString(), cible.toStdString(), &erreur);
        // A null catalogue is the sign of failure, and message is filled in that case alone.
        if (!ouvert && message != nullptr) *message = QString::fromStdString(erreur);
        return ouvert;
    }
};

}  // namespace

std::shared_ptr<ServiceImportLightroom> serviceImportLightroomProgramme() {
    return std::make_shared<ServiceImportLightroomProgramme>();
}

}  // namespace vantorel
