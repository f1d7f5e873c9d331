/*
 * Runs a picture through ai::restaurer: its samples become a packed float plane in 0 to 1, the
 * model returns another plane, and that plane is checked and rounded back to integers. The upscale
 * chains its passes on a working copy, each pass reading what the one before it left; the denoise
 * makes one pass and mixes the result with its input. Both replace the caller's picture only after
 * their last check, so a failure at any step leaves it as it was. Row loops go through the row
 * pool, each band writing its own rows, and nothing is kept here from one call to the next.
 */
#include "export/output_ai.h"

#include <QColorSpace>

#include <algorithm>
#include <cmath>
#include <string>

#include "ai/image_tools.h"
#include "engine/compute/row_pool.h"
#include "engine/ops/detail/neural_detail.h"
#include "export/output_size.h"

namespace vantorel::exporter::detail {

namespace {

// The constant false lets a caller set the message and fail in one return statement; a null
// `message` drops the text.
bool sortieIaEchec(QString* message, const QString& texte) {
    if (message != nullptr) *message = texte;
    return false;
}

// Rows of a picture in parallel, a one-row picture inline.
template <class Fn>
void sortieIaParLignes(int rows, const Fn& fn) {
    if (rows <= 0) return;
    if (rows == 1) {
        fn(0, 1);
        return;
    }
    // Bands may run at the same time, so `fn` may write only to rows y0 to y1 - 1. An empty band
    // is not passed on.
    engine::parallelForRows(rows, [&](int y0, int y1) {
        if (y1 > y0) fn(y0, y1);
    });
}

// roundf(clamp(v, 0, 1) x echelle), NaN giving 0, in a form the compiler
// vectorises: below 2^23, adding the float just under one half then
// truncating rounds halves up and never lifts a value just under a half.
inline int sortieIaArrondi(float v, float echelle) {
    // The comparisons are written so that NaN fails the first one and takes the 0 branch, before
    // the conversion to int, which is undefined for NaN.
    const float c = (v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f) * echelle;
    // With echelle 255, v = 0.5 gives 127.5, and the float sum lands on 128. A c of 0.49999997
    // sums to 0.99999994 and gives 0, where adding 0.5f would round the sum up to 1.
    return static_cast<int>(c + 0.49999997f);
}

// One row of samples to bytes and back; the count is a value so the loops
// vectorise.
void sortieIaVersOctets(const float* __restrict src, uchar* __restrict dst, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) dst[i] = uchar(sortieIaArrondi(src[i], 255.0f));
}

void sortieIaDepuisOctets(const uchar* __restrict src, float* __restrict dst, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) dst[i] = float(src[i]) / 255.0f;
}

// A 3-channel plane of an RGB888 picture, bytes / 255.
ai::PlanF32 sortieIaPlanDepuis8(const QImage& image) {
    ai::PlanF32 plan{image.width(), image.height(), 3, {}};
    const std::size_t w3 = std::size_t(image.width()) * 3;
    plan.data.resize(w3 * std::size_t(image.height()));
    // Copied row by row because QImage pads its rows to 4 bytes and the plane does not: at width 5
    // a row holds 15 bytes of samples but takes 16.
    sortieIaParLignes(image.height(), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            sortieIaDepuisOctets(image.constScanLine(y), plan.data.data() + w3 * std::size_t(y), w3);
        }
    });
    return plan;
}

// A 3-channel plane of an RGBX64 picture, samples / 65535 (alpha dropped).
ai::PlanF32 sortieIaPlanDepuis16(const QImage& image) {
    ai::PlanF32 plan{image.width(), image.height(), 3, {}};
    const std::size_t w = std::size_t(image.width());
    plan.data.resize(w * 3 * std::size_t(image.height()));
    sortieIaParLignes(image.height(), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            // Four 16-bit samples per pixel are read and three floats written, hence the strides 4
            // * x and 3 * x.
            const auto* src = reinterpret_cast<const quint16*>(image.constScanLine(y));
            float* dst = plan.data.data() + w * 3 * std::size_t(y);
            for (std::size_t x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c) dst[3 * x + c] = float(src[4 * x + c]) / 65535.0f;
        }
    });
    return plan;
}

// The row loops index the plane from its width and height without checking, so a model's output
// must pass here first: a short buffer would be read past its end.
bool sortieIaPlanComplet(const ai::PlanF32& p) {
    return p.width >= 1 && p.height >= 1 && p.channels == 3 &&
           p.data.size() == std::size_t(p.width) * std::size_t(p.height) * 3;
}

}  // namespace

bool passeAgrandissement(QImage& travail, ai::ModelId modele, const ai::ModelStore& store, QString* message,
                         const CancelToken* cancel) {
    const QImage source = travail.convertToFormat(QImage::Format_RGB888);
    if (source.isNull()) return sortieIaEchec(message, QStringLiteral("Mémoire insuffisante pour l'agrandissement."));
    const ai::PlanF32 entree = sortieIaPlanDepuis8(source);
    ai::PlanF32 sortie;
    std::string erreur;
    if (!ai::restaurer(store, modele, entree, &sortie, &erreur, cancel))
        return sortieIaEchec(message, QString::fromStdString(erreur));
    // Only the plane's own consistency is tested here. Whether the size matches the factor is for
    // agrandirParApprentissage to check after its last pass.
    if (!sortieIaPlanComplet(sortie)) return sortieIaEchec(message, QStringLiteral("L'agrandissement a rendu une taille inattendue."));
    QImage resultat(sortie.width, sortie.height, QImage::Format_RGB888);
    if (resultat.isNull()) return sortieIaEchec(message, QStringLiteral("Mémoire insuffisante pour l'agrandissement."));
    const std::size_t w3 = std::size_t(sortie.width) * 3;
    // `resultat` must stay unshared until the rows are written: with a second copy alive, scanLine
    // would detach the pixels from several threads at once.
    sortieIaParLignes(sortie.height, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            sortieIaVersOctets(sortie.data.data() + w3 * std::size_t(y), resultat.scanLine(y), w3);
        }
    });
    // A newly built QImage has no colour space, so it is taken from `travail` before that is
    // replaced.
    resultat.setColorSpace(travail.colorSpace());
    travail = std::move(resultat);
    return true;
}

bool agrandirParApprentissage(QImage& image, int facteur, const ai::ModelStore& store, QString* message,
                              const CancelToken* cancel) {
    // Comes before the other tests, so 0, 1 and negative factors succeed. A factor such as 3 fails
    // even on a null picture.
    if (facteur < 2) return true;
    if (facteur != 2 && facteur != 4 && facteur != 6)
        return sortieIaEchec(message, QStringLiteral("Facteur d'agrandissement inconnu\u00a0: x%1.").arg(facteur));
    if (image.isNull()) return true;  // nothing to enlarge
    const int w = image.width(), h = image.height();
    // Starting from a double keeps the whole product out of int overflow. A 6000 x 4000 picture
    // gives 96 Mpx at x2, which passes, and 384 at x4, which is refused.
    const double mpx = double(facteur) * w * h * facteur / 1'000'000.0;
    if (mpx > kAgrandissementMaxMpx)
        return sortieIaEchec(message, QStringLiteral("L'agrandissement x%1 produirait %2 Mpx, au-dela de la limite de "
                                                     "%3 Mpx. Rognez davantage, ou choisissez un facteur plus petit.")
                                          .arg(facteur)
                                          .arg(mpx, 0, 'f', 0)
                                          .arg(kAgrandissementMaxMpx, 0, 'f', 0));
    const bool p2 = store.present(ai::kModeleAgrandissement2x);
    const bool p4 = store.present(ai::kModeleAgrandissement4x);
    // The x2 model is needed for x2 and for the last pass of x6, whatever else is installed; only
    // x4 can do without it, when the x4 model is present.
    if (!p2 && !(facteur == 4 && p4))
        return sortieIaEchec(message, QStringLiteral("Le modele d'agrandissement n'est pas installe. Il se telecharge "
                                                     "une fois, depuis les preferences."));
    // Shares its pixels with `image` until the first pass replaces it.
    QImage travail = image;
    const auto passe = [&](ai::ModelId modele) { return passeAgrandissement(travail, modele, store, message, cancel); };
    const auto versQuatre = [&] {
        if (p4) return passe(ai::kModeleAgrandissement4x);
        // The second pass enlarges the output of the first, and is skipped when the first fails.
        return passe(ai::kModeleAgrandissement2x) && passe(ai::kModeleAgrandissement2x);
    };
    bool ok = false;
    if (facteur == 2) {
        ok = passe(ai::kModeleAgrandissement2x);
    } else if (facteur == 4) {
        ok = versQuatre();
    } else {
        // For 100 x 80: 400 x 320 after this step, scaled down to 300 x 240, then 600 x 480 after
        // the x2 pass. If the scaling yields a null picture, the pass reports it as lack of
        // memory.
        ok = versQuatre();
        if (ok) {
            // No model runs at a factor it was not made for: x4, down to x3, then x2.
            travail = travail.scaled(3 * w, 3 * h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            ok = passe(ai::kModeleAgrandissement2x);
        }
    }
    if (!ok) return false;
    if (travail.width() != facteur * w || travail.height() != facteur * h)
        return sortieIaEchec(message, QStringLiteral("L'agrandissement a rendu une taille inattendue."));
    image = std::move(travail);
    return true;
}

// The target size is computed only for the yes or no answer; nw and nh are dropped. The model's
// presence is tested last, once the settings have all agreed.
bool secondOrdreSApplique(int width, int height, const ExportSettings& settings, const engine::DevelopParams& params) {
    int nw = 0, nh = 0;
    return settings.ordreDebruitageIA == 1 && params.detail.neuralNoise && params.detail.neuralStrength > 0 &&
           settings.agrandissementIA == 0 && tailleCibleExport(width, height, settings, nw, nh) &&
           engine::ops::modeleDebruitageDisponible();
}

bool debruitageIaSurImageDeSortie(QImage& image, const engine::DevelopParams::Detail& detail, QString* message,
                                  const CancelToken* cancel) {
    // Written as a negation so that a NaN strength also counts as off.
    if (!detail.neuralNoise || !(detail.neuralStrength > 0)) return true;
    if (image.width() == 0 || image.height() == 0) return true;
    const bool seize = image.depth() >= 64;
    const QImage source = image.convertToFormat(seize ? QImage::Format_RGBX64 : QImage::Format_RGB888);
    if (source.isNull()) return sortieIaEchec(message, QStringLiteral("Mémoire insuffisante pour le débruitage."));
    const ai::PlanF32 entree = seize ? sortieIaPlanDepuis16(source) : sortieIaPlanDepuis8(source);
    ai::PlanF32 sortie;
    std::string erreur;
    if (!ai::restaurer(ai::ModelStore(ai::ModelStore::racineParDefaut()), ai::kModeleDebruitage, entree, &sortie,
                       &erreur, cancel))
        return sortieIaEchec(message, QString::fromStdString(erreur));
    // Must hold before the mix, which reads both planes with the width and height of `entree`.
    if (sortie.width != entree.width || sortie.height != entree.height || !sortieIaPlanComplet(sortie))
        return sortieIaEchec(message, QStringLiteral("Le débruitage a changé les dimensions de l'image."));
    // Strengths above 100 count as 100, so the mix never goes beyond the model's own value.
    const float s = float(std::clamp(detail.neuralStrength, 0.0, 100.0) / 100.0);
    QImage resultat(source.width(), source.height(), source.format());
    if (resultat.isNull()) return sortieIaEchec(message, QStringLiteral("Mémoire insuffisante pour le débruitage."));
    const std::size_t w = std::size_t(entree.width);
    sortieIaParLignes(entree.height, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const float* a = entree.data.data() + w * 3 * std::size_t(y);
            const float* d = sortie.data.data() + w * 3 * std::size_t(y);
            if (seize) {
                auto* dst = reinterpret_cast<quint16*>(resultat.scanLine(y));
                for (std::size_t x = 0; x < w; ++x) {
                    // At strength 25, a = 0.4 and d = 0.2 mix to 0.35, stored as 22937 here or as
                    // 89 in the 8-bit branch.
                    for (int c = 0; c < 3; ++c)
                        dst[4 * x + c] = quint16(sortieIaArrondi(
                            engine::ops::melangeEchantillonDebruite(a[3 * x + c], d[3 * x + c], s), 65535.0f));
                    // RGBX64 expects its unused fourth sample to be fully opaque, and the new
                    // picture's memory starts uninitialised.
                    dst[4 * x + 3] = 65535;
                }
            } else {
                uchar* dst = resultat.scanLine(y);
                for (std::size_t i = 0; i < w * 3; ++i)
                    dst[i] = uchar(sortieIaArrondi(engine::ops::melangeEchantillonDebruite(a[i], d[i], s), 255.0f));
            }
        }
    });
    resultat.setColorSpace(image.colorSpace());
    image = std::move(resultat);
    return true;
}

}  // namespace vantorel::exporter::detail
