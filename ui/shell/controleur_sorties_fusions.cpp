// Merges of the selected photos (HDR, panorama, HDR series, focus stacking)
// and the import of every merged DNG, stacked with its sources.
#include "ui/shell/main_window.h"
#include "ui/shell/main_window_p.h"
#include "ui/shell/controleur_sorties.h"

#include "catalog/catalog.h"
#include "engine/decode/raw/raw_decoder.h"
#include "export/output_names.h"
#include "metadata/formulation_comptes.h"
#include "ui/library/library_model.h"
#include "ui/shell/service_fusions.h"
#include "ui/shell/widgets/theme.h"

#include <QAction>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>

namespace vantorel {

namespace {

// A merge renders behind what the photographer watches.
constexpr int kPrioriteFusion = -10;

// Carries the outcome from the pool to the window: chemin is filled when ok is true, erreur when
// it is false.
struct MergeItResult {
    bool ok = false;
    QString erreur;
    QString chemin;
};

}  // namespace

QString ControleurSorties::suffixeFusion(ModeFusion mode) {
    // Without a default branch the compiler can point out a mode added later. Hdr leaves the
    // switch and shares the final return, which also ends the function for a value outside the
    // enum.
    switch (mode) {
    case ModeFusion::Panorama:
        return QStringLiteral("-Pano");
    case ModeFusion::HdrPanorama:
        return QStringLiteral("-HDR-Pano");
    case ModeFusion::Hdr:
        break;
    }
    return QStringLiteral("-HDR");
}

// Goes from the choice in the dialog to a reserved file name, a background render, and then
// importerFusionDans for the finished file.
void ControleurSorties::mergePhotos(ModeFusion mode) {
    if (!d->catalog || !fenetre_->ensureWritable() || !d->services.fusions) return;
    const QList<PhotoRecord> records = d->bibliotheque->selectedRecords();
    if (records.size() < 2) {
        d->etat->updateStatus(tr("Fusion%1: sélectionnez au moins deux photos").arg(theme::kNbsp));
        return;
    }
    const std::shared_ptr<ServiceFusions> service = d->services.fusions;
    // The dialog may return another mode than the one passed in, which is why the suffix below
    // comes from choix->mode. No value means that no merge was chosen.
    std::optional<ChoixFusion> choix = service->choisirFusion(records, mode, fenetre_);
    // The catalogue is tested again because it may have been closed while the dialog was open.
    if (!choix || !d->catalog) return;
    // The merge and its import belong to the catalogue it started on.
    const std::shared_ptr<Catalog> catalogue = d->catalog;

    // The output name is taken now, its file created exclusively: two merges
    // from the same first photo never share a name, nor replace a file.
    const QFileInfo premiere(QString::fromStdString(records.first().file_path.str()));
    // Receives the reason of a failed reservation; if it stays empty, the warning falls back to a
    // general text.
    QString raison;
    // completeBaseName drops only the last extension: for "vue.01.cr3" the base is "vue.01", to
    // which the mode's suffix is added.
    std::optional<exporter::detail::NomReserve> nom = exporter::detail::NomReserve::reserver(
        premiere.absoluteDir(), premiere.completeBaseName(), suffixeFusion(choix->mode), QStringLiteral("dng"), false,
        &raison);
    if (!nom) {
        d->etat->updateStatus(tr("Fusion%1: échec").arg(theme::kNbsp));
        QMessageBox::warning(fenetre_, tr("Fusion"), raison.isEmpty() ? tr("Échec de la fusion") : raison);
        return;
    }
    d->etat->updateStatus(tr("Fusion en cours (%1)…").arg(compteEtNom(int(records.size()), tr("photo"))));

    // Shared ownership lets the task be copied while every copy refers to the same reservation.
    auto reserve = std::make_shared<exporter::detail::NomReserve>(std::move(*nom));
    // Runs on the pool, so it touches no widget and reports through its result. It holds the
    // service by shared pointer, which keeps it alive during the render.
    auto tache = [service, choix = std::move(*choix), reserve](const CancelToken&) -> MergeItResult {
        MergeItResult r;
        std::string erreur;
        // The render writes to the temporary path, and the reserved name gets its content only
        // through finaliser. A failed merge gives the reservation up.
        if (!service->fusionner(choix, reserve->temporaire().toStdString(), &erreur)) {
            reserve->abandonner();
            r.erreur = erreur.empty() ? QStringLiteral("échec de la fusion") : QString::fromStdString(erreur);
            return r;
        }
        // The path to import is the one finaliser hands back, set only when it succeeds.
        QString final;
        if (!reserve->finaliser(&final)) {
            r.erreur = QStringLiteral("écriture du DNG impossible : %1").arg(reserve->chemin());
            return r;
        }
        r.ok = true;
        r.chemin = final;
        return r;
    };
    // Held by both callbacks, so the window counts the merge as running until its result or its
    // failure has been dealt with.
    auto jeton = d->tachesFenetre.ouvrir(tr("Fusion"));
    d->travaux(taches::Pool::RendusInteractifs)
        .lancerAvecEchec(
            std::move(tache),
            [this, catalogue, records, jeton](const MergeItResult& r) {
                // The import gets the records selected at the start and the catalogue of that
                // moment, whatever the user has selected or opened since.
                if (r.ok) {
                    importerFusionDans(catalogue, r.chemin, records);
                    return;
                }
                d->etat->updateStatus(tr("Fusion%1: échec").arg(theme::kNbsp));
                QMessageBox::warning(fenetre_, tr("Fusion"), r.erreur.isEmpty() ? tr("Échec de la fusion") : r.erreur);
            },
            [this, jeton](const std::exception& e) { d->synchro->signalerEchecTache(tr("Fusion"), e); }, kPrioriteFusion);
}

// The service does the merging and calls back with a file and its own sources. Those, not the
// whole selection, are passed to the import, so a file is stacked only with the photos it came
// from.
void ControleurSorties::mergeHdrSeries() {
    if (!d->catalog || !fenetre_->ensureWritable() || !d->services.fusions) return;
    const QList<PhotoRecord> records = d->bibliotheque->selectedRecords();
    if (records.size() < 2) {
        d->etat->updateStatus(tr("Séries HDR%1: sélectionnez les photos des bracketings").arg(theme::kNbsp));
        return;
    }
    const std::shared_ptr<Catalog> catalogue = d->catalog;
    // Becomes null when the window is destroyed, so a late callback does nothing; a captured this
    // would dangle.
    QPointer<MainWindow> fenetre(fenetre_);
    d->services.fusions->fusionnerSeriesHdr(records, fenetre_,
                                         [fenetre, catalogue](const QString& chemin, const QList<PhotoRecord>& sources) {
                                             if (fenetre) fenetre->sorties().importerFusionDans(catalogue, chemin, sources);
                                         });
}

// Follows the same pattern as mergeHdrSeries: the service works from the selection and its
// callback leads to importerFusionDans.
void ControleurSorties::mergeFocusStack() {
    if (!d->catalog || !fenetre_->ensureWritable() || !d->services.fusions) return;
    const QList<PhotoRecord> records = d->bibliotheque->selectedRecords();
    if (records.size() < 2) {
        d->etat->updateStatus(tr("Fusion de mise au point%1: sélectionnez de 2 à 30 vues de la même scène").arg(theme::kNbsp));
        return;
    }
    // The shared pointer keeps the catalogue of the start alive for the callback, even if the
    // window closes it in between.
    const std::shared_ptr<Catalog> catalogue = d->catalog;
    QPointer<MainWindow> fenetre(fenetre_);
    d->services.fusions->fusionnerMiseAuPoint(records, fenetre_,
                                           [fenetre, catalogue](const QString& chemin, const QList<PhotoRecord>& sources) {
                                               if (fenetre) fenetre->sorties().importerFusionDans(catalogue, chemin, sources);
                                           });
}

// Static and free of window state, which lets importerFusionDans call it on the pool. It reads the
// file, so the merge must be written by then.
PhotoRecord ControleurSorties::enregistrementFusion(const QString& chemin, const QList<PhotoRecord>& sources) {
    const QFileInfo info(chemin);
    PhotoRecord r;
    r.file_path = info.absoluteFilePath().toStdString();
    r.file_name = info.fileName().toStdString();
    // Only what follows the last dot, in lower case: "Vue-HDR.DNG" gives "dng".
    r.ext = info.suffix().toLower().toStdString();
    r.file_size = info.size();
    // If the metadata cannot be read, the record keeps the file facts above and the default values
    // of the other fields.
    if (const auto m = RawDecoder::readMetadata(r.file_path.str(), nullptr)) {
        r.camera_make = m->make;
        r.camera_model = m->model;
        r.lens = m->lens;
        r.iso = m->iso;
        r.aperture = m->aperture;
        r.shutter = m->shutter;
        r.focal_len = m->focalLength;
        r.captured_at = m->captureTime;
        r.width = m->width;
        r.height = m->height;
        r.orientation = m->orientation;
    }
    // The time read from the file wins. The first source's time is used only when that one is
    // empty, and with no source the field stays empty.
    if (r.captured_at.empty() && !sources.isEmpty()) r.captured_at = sources.first().captured_at;
    return r;
}

// Uses the catalogue open at the time of the call. A merge that ran in the background must pass
// the one it started on to importerFusionDans instead.
void ControleurSorties::importMergedDng(const QString& path, const QList<PhotoRecord>& sources) {
    importerFusionDans(d->catalog, path, sources);
}

namespace {

// What the import of a merged file did, in the catalogue it went into.
struct ImportFusion {
    // Empty when the photo could not be added; erreur then holds the reason given by the
    // catalogue.
    std::optional<std::int64_t> id;
    std::string erreur;
    std::string nom;
};

}  // namespace

void ControleurSorties::importerFusionDans(const std::shared_ptr<Catalog>& catalogue, const QString& path,
                                    const QList<PhotoRecord>& sources) {
    // Reached with null when importMergedDng is called while no catalogue is open.
    if (!catalogue) return;
    // The file's metadata and the two catalogue writes run on the pool; the
    // window only lists again and reports.
    auto jeton = d->tachesFenetre.ouvrir(tr("Import de fusion"));
    d->travaux(taches::Pool::Ecritures).lancerAvecEchec([catalogue, path, sources](const CancelToken&) {
        ImportFusion r;
        const PhotoRecord record = enregistrementFusion(path, sources);
        r.nom = record.file_name.str();
        r.id = catalogue->addPhoto(record, &r.erreur);
        // Without an id there is nothing to stack, so the sources are left as they are.
        if (!r.id) return r;
        // The merged photo comes first, then the sources in their order: a new id 90 with sources
        // 12 and 13 gives 90, 12, 13.
        std::vector<std::int64_t> pile{*r.id};
        for (const PhotoRecord& s : sources) pile.push_back(s.id);
        catalogue->createStack(pile);
        return r;
    }, [this, catalogue, path, sources, jeton](const ImportFusion& r) {
        // Only the import failed: the merged file exists, and the message says so.
        if (!r.id) {
            d->etat->updateStatus(tr("Fusion créée mais import impossible%1: %2").arg(theme::kNbsp, QString::fromStdString(r.erreur)));
            return;
        }
        const QString avec = compteEtNom(int(sources.size()), tr("source"));
        // Compares the objects, not the paths. If the user has changed catalogue, the displayed
        // library has nothing new to show and is not read again.
        if (catalogue != d->catalog) {
            // The window shows another catalogue now: the merge stays in its
            // own, which the text names with the file's full path.
            const QString cheminCatalogue = QString::fromStdString(catalogue->catalogPath());
            d->etat->updateStatus(tr("Fusion importée dans %1%2: %3 (empilée avec %4)")
                             .arg(QFileInfo(cheminCatalogue).fileName(), theme::kNbsp, QFileInfo(path).absoluteFilePath(), avec));
            return;
        }
        // The photo and its stack were written on the pool, so the library must be read again for
        // them to appear.
        d->bibliotheque->relisterBibliotheque();
        d->etat->updateStatus(tr("Fusion importée%1: %2 (empilée avec %3)")
                         .arg(theme::kNbsp, QString::fromStdString(r.nom), avec));
    }, [this, jeton](const std::exception& e) { d->synchro->signalerEchecTache(tr("Import de fusion"), e); });
}

}  // namespace vantorel
