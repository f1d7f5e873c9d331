/*
 * Exports an annotated photo as a two-layer PSD in one blocking call. The photo is decoded and
 * rendered first, because the size of that render sets the size at which the strokes are
 * rasterised. Both layers are packed as 8-bit RGBA and handed to the PSD writer. Each failing step
 * returns at once with its reason in the result, which texteResultatPsd turns into a sentence for
 * the user.
 */
#include "ui/develop/tools/annotations/export_psd_annote.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>

#include <cstring>
#include <vector>

#include "engine/proxy/develop_loading.h"
#include "engine/render/render.h"

namespace vantorel {

namespace {

QString trVue(const char* texte) { return QCoreApplication::translate("vantorel::DevelopView", texte); }

}  // namespace

QString fichierPsdPropose(const QString& source) {
    const QFileInfo info(source);
    // Only the last suffix is dropped: /p/a.b.jpg proposes /p/a.b-annot.psd.
    return info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral("-annot.psd");
}

ResultatPsd executerExportPsd(const DemandePsd& demande) {
    QElapsedTimer chrono;
    chrono.start();
    ResultatPsd res;
    std::vector<psd::PsdLayer> calques(2);
    calques[0].name = "Image";
    calques[1].name = "Annotations";
    {
        std::string message;
        OrigineDeveloppement origine;
        std::optional<ImageBuffer> image = loadLinearForDevelop(demande.cheminSource.toStdString(), false, &message,
                                                                demande.demosaic, demande.correctionCaLaterale, &origine);
        if (!image) {
            res.erreur = message.empty() ? QStringLiteral("décodage impossible") : QString::fromStdString(message);
            return res;
        }
        res.depuisApercu = origine.depuisProxy;
        engine::RenderOutput rendu;
        try {
            rendu = engine::render(*image, demande.params, nullptr, demande.iso, engine::PrimairesSortie::Srgb, true,
                                   nullptr, nullptr);
        } catch (const std::bad_alloc&) {
            // Running out of memory leaves an empty output, which the size check below reports as
            // a failed render.
            rendu = {};
        }
        image.reset();  // the float image goes before the layers are made
        // Negative sides count as 0; converted directly to size_t, they would become huge.
        const std::size_t n = std::size_t(std::max(rendu.width, 0)) * std::size_t(std::max(rendu.height, 0));
        // The exact length is required because the copy below reads three bytes for each of the n
        // pixels without further checks.
        if (!rendu.error.empty() || rendu.width < 1 || rendu.height < 1 || rendu.rgb.size() != n * 3) {
            res.erreur = QStringLiteral("rendu pleine résolution impossible");
            return res;
        }
        res.largeur = rendu.width;
        res.hauteur = rendu.height;
        std::vector<uint8_t>& rgba = calques[0].rgba;
        rgba.resize(n * 4);
        const uint8_t* s = rendu.rgb.data();
        uint8_t* d = rgba.data();
        for (std::size_t i = 0; i < n; ++i, s += 3, d += 4) {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
            // The photo layer is fully opaque.
            d[3] = 255;
        }
    }
    {
        AnnotationLayer calque;
        calque.strokes = demande.traits;
        QImage trace = calque.rasterize(res.largeur, res.hauteur);
        // ARGB32 stores a pixel as one integer whose byte order depends on the machine. RGBA8888
        // fixes the bytes as R, G, B, A, the order used for the photo layer above.
        trace.convertTo(QImage::Format_RGBA8888);
        const std::size_t ligne = std::size_t(res.largeur) * 4;
        std::vector<uint8_t>& rgba = calques[1].rgba;
        rgba.resize(ligne * std::size_t(res.hauteur));
        // Copied row by row, so the layer stays tightly packed whatever the image's row stride:
        // 4000 pixels take 16,000 bytes.
        for (int y = 0; y < res.hauteur; ++y) std::memcpy(rgba.data() + ligne * y, trace.constScanLine(y), ligne);
    }
    std::string message;
    if (!psd::writeRgba8Psd(demande.cheminSortie, res.largeur, res.hauteur, calques, &message, demande.metadonnees)) {
        res.erreur = QString::fromStdString(message);
        return res;
    }
    // Set only once the file is written; the earlier returns leave it false.
    res.ok = true;
    res.chemin = QString::fromStdString(demande.cheminSortie);
    res.octets = QFileInfo(res.chemin).size();
    res.dureeMs = chrono.elapsed();
    return res;
}

QString texteResultatPsd(const ResultatPsd& r, const QLocale& locale) {
    if (!r.ok) return trVue("Échec de l'export PSD\u00a0: %1").arg(r.erreur);
    QString texte = trVue("PSD exporté\u00a0: %1, %2 Mpx, %3 Mo, %4 s")
                        .arg(QFileInfo(r.chemin).fileName(),
                             locale.toString(double(r.largeur) * double(r.hauteur) / 1000000.0, 'f', 1),
                             locale.toString(double(r.octets) / 1048576.0, 'f', 1),
                             locale.toString(double(r.dureeMs) / 1000.0, 'f', 1));
    if (r.depuisApercu) texte += trVue(" (depuis l'aperçu%1: original absent)").arg(QChar(0x00a0));
    return texte;
}

}  // namespace vantorel
