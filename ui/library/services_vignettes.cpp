/*
 * Adapts the thumbnail code's Qt-based classes to the standard-string and ImageRgb interface that
 * the faithful preview cache calls. installerServicesVignettes fills a table of three callbacks
 * and hands it over; later requests run through them, converting paths and texts between
 * std::string and QString on the way in and out.
 */
#include "ui/library/services_vignettes.h"

#include <QCoreApplication>

#include <memory>

#include "engine/preview/faithful_preview.h"
#include "presets/rgb_diagnostics.h"
#include "ui/library/preview_pyramid.h"
#include "ui/library/thumbnail_loader.h"

namespace vantorel {

namespace {

// A preview pyramid as the faithful preview cache sees it.
class ServicesPyramide : public PyramideApercus {
public:
    explicit ServicesPyramide(const QString& dossier)
        : pyramide_([&] {
              PreviewPyramid::Config c;
              c.cacheDir = dossier;
              return c;
          }()) {}

    // Asked of the pyramid, not kept from the constructor's argument, which may be empty to mean
    // the default folder.
    std::string dossier() const override { return pyramide_.cacheDir().toStdString(); }

    ImageRgb cachedLevel(const std::string& chemin, int longSide) const override {
        const QImage niveau = pyramide_.cachedLevel(QString::fromStdString(chemin), longSide)
                                  .convertToFormat(QImage::Format_RGB888);
        ImageRgb out;
        // A level that is not cached gives a null image, still null after conversion, and so an
        // ImageRgb without pixels.
        if (niveau.isNull()) return out;
        out.width = niveau.width();
        out.height = niveau.height();
        out.bits = 8;
        const size_t ligne = size_t(out.width) * 3;
        out.rgb8.resize(ligne * size_t(out.height));
        // Copied row by row because QImage pads rows to 4 bytes: at width 5 a row holds 15 bytes
        // but occupies 16, while rgb8 is packed.
        for (int y = 0; y < out.height; ++y)
            std::copy_n(niveau.constScanLine(y), ligne, out.rgb8.begin() + ptrdiff_t(ligne * size_t(y)));
        return out;
    }

private:
    PreviewPyramid pyramide_;
};

}  // namespace

QString localiserDiagnosticLook(const std::string& diagnostic) {
    if (diagnostic.empty()) return {};
    return QString::fromStdString(presets::localiserDiagnosticRgb(diagnostic));
}

void installerServicesVignettes() {
    ServicesApercus services;
    services.pyramide = [](const std::string& dossier) -> std::shared_ptr<PyramideApercus> {
        // Each call builds a separate pyramid, which lives as long as its caller holds the
        // pointer.
        return std::make_shared<ServicesPyramide>(QString::fromStdString(dossier));
    };
    services.cheminVignetteRendue = [](const std::string& dossier, const std::string& chemin, uint64_t cle,
                                       int taille) {
        return ThumbnailLoader::cheminVignetteRendue(QString::fromStdString(dossier), QString::fromStdString(chemin),
                                                     cle, taille)
            .toStdString();
    };
    services.localiserDiagnosticRgb = [](const std::string& diagnostic) {
        return localiserDiagnosticLook(diagnostic).toStdString();
    };
    // The callbacks capture nothing, so they stay valid after this function returns.
    installerServicesApercus(std::move(services));
}

}  // namespace vantorel
