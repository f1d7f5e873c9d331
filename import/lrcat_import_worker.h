#pragma once
// One Lightroom import on a thread of its own: the catalogue read from an
// immutable copy and imported, the AI masks the translated Lightroom masks
// still wait for computed on a reduced render and written while the photo's
// settings are unchanged, the report saved beside the catalogue, then
// finished, exactly once on every path.

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/model/raster_mask.h"
#include "import/lightroom/lrcat_import.h"

namespace vantorel {

class Catalog;

// The models of the mask pass, each given the reduced render as an RGB
// plane (3 floats a pixel, 0..1, rows from the top). An empty function is a
// model that is not installed ("modèle absent"). sujet: a matte of
// width x height values 0..1; ciel: the sky's share per pixel 0..1;
// profondeur: relative depth per pixel 0..1. False with *message for a
// failed run.
struct ModelesMasquesIA {
    using Modele = std::function<bool(const std::vector<float>& rgb, int largeur, int hauteur,
                                      std::vector<float>* plan, std::string* message)>;
    Modele sujet;
    Modele ciel;
    Modele profondeur;
};

// The models of this build: no model runtime is packaged, so none.
ModelesMasquesIA modelesMasquesIAInstalles();

// Computes the pending masks of a completed import and adds one line per
// mask to the report's masksComputed or masksNotComputed.
void calculerMasquesIAEnAttente(Catalog& catalog, lrcat::LrImportReport& report, const ModelesMasquesIA& modeles,
                                const lrcat::LrProgress& progress, const lrcat::LrCancel& cancel);

class LrcatImportWorker : public QObject {
    Q_OBJECT
public:
    // The catalogue stays alive until the worker goes.
    LrcatImportWorker(std::shared_ptr<Catalog> catalog, QString sourcePath, lrcat::LrImportOptions options);
    ~LrcatImportWorker() override;

    std::shared_ptr<Catalog> catalog;
    QString sourcePath;  // a .lrcat, a cloud library's ".mcat", or "::base-v8"
    lrcat::LrImportOptions options;
    lrcat::LrImportReport report;
    QString catalogVersion;
    QString cameraRawVersion;
    std::atomic<bool> cancelRequested{false};
    // A caller's own flag, read beside cancelRequested when not null; it
    // outlives run().
    const std::atomic<bool>* alsoCancelled = nullptr;
    ModelesMasquesIA modeles = modelesMasquesIAInstalles();

signals:
    void progress(int done, int total, const QString& phase);
    void finished();

public slots:
    void run();

private:
    // ".mcat" and "::base-v8": the cloud import on a second connection,
    // holding the catalogue's write suspension throughout.
    void runCloud();
};

}  // namespace vantorel
