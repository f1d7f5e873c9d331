/*
 * Turns a captured cut-out task into a raster mask. The task body gets a model, renders a reduced
 * photo, has the model compute a matte, optionally restricts that matte to a designated zone and
 * converts it to a mask at a suitable size. The stop flag is read between these stages, and a step
 * number is published for the view as they begin. The outcome travels in one result struct, where
 * a cancel, an error text and a mask are told apart. The text helpers at the end only format
 * strings.
 */
#include "ui/develop/tools/detourage/tache_detourage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <vector>

#include "ai/model_store.h"
#include "ai/reserve_modeles.h"
#include "engine/ops/masks/raster_mask_poids.h"
#include "engine/render/gesture_preview.h"
#include "engine/render/render.h"
#include "engine/ops/masks/raster_mask_sample.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {
namespace {

// The data size must match exactly, because the loops below index the plane by width times height
// without further checks.
bool planUnCanal(const ai::PlanF32& p) {
    return p.width >= 1 && p.height >= 1 && p.channels == 1 &&
           p.data.size() == std::size_t(p.width) * std::size_t(p.height);
}

QString trDetourage(const char* texte) { return QCoreApplication::translate("vantorel::DevelopView", texte); }

}  // namespace

ai::PlanF32 matteDansLaZone(const ai::PlanF32& matte, const engine::ops::RasterMaskData& zone) {
    if (!planUnCanal(matte) || zone.width < 1 || zone.height < 1 || zone.weights.empty()) return matte;
    const int w = matte.width, h = matte.height;
    const std::size_t n = matte.data.size();
    std::vector<float> z(n);
    const engine::ops::RasterEchantillonneur echantillon(zone);
    // Rows are sampled at pixel centres, so the zone may have another resolution than the matte.
    // With h = 4, row 0 reads the zone at 0.125 and row 3 at 0.875.
    for (int y = 0; y < h; ++y) echantillon.ligne(0, w, w, (float(y) + 0.5f) / float(h), z.data() + std::size_t(y) * w);
    double S = 0, T = 0;
    for (std::size_t i = 0; i < n; ++i) {
        S += z[i];
        T += double(matte.data[i]) * z[i];
    }
    // T / S is the mean matte value weighted by the zone. With S = 1000 and T = 400 it is 0.4, so
    // the zone itself becomes the result. S is tested first, which also keeps an all-zero zone
    // from dividing by zero.
    if (S <= 0 || T / S < 0.5) return ai::PlanF32{w, h, 1, std::move(z)};
    // A long side of 2048 gives 24.576, rounded to 25 pixels; small planes keep at least 2.
    const int r = std::max(2, int(std::lround(0.012 * std::max(w, h))));
    // Summed-area table with a leading zero row and column, in double.
    const std::size_t ws = std::size_t(w) + 1;
    std::vector<double> sat(ws * (std::size_t(h) + 1), 0.0);
    for (int y = 0; y < h; ++y) {
        double ligne = 0;
        const float* zl = z.data() + std::size_t(y) * w;
        const double* haut = sat.data() + std::size_t(y) * ws;
        double* bas = sat.data() + std::size_t(y + 1) * ws;
        for (int x = 0; x < w; ++x) {
            ligne += zl[x];
            // bas[x + 1] holds the sum of z over rows 0 to y and columns 0 to x, so any rectangle
            // sum later takes four reads whatever the radius.
            bas[x + 1] = haut[x + 1] + ligne;
        }
    }
    ai::PlanF32 sortie{w, h, 1, std::vector<float>(n)};
    for (int y = 0; y < h; ++y) {
        // The window is cut at the plane's borders, and yb is exclusive. The mean is divided by
        // the clipped area, so the borders are not darkened.
        const int ya = std::max(y - r, 0), yb = std::min(y + r, h - 1) + 1;
        const double* sa = sat.data() + std::size_t(ya) * ws;
        const double* sb = sat.data() + std::size_t(yb) * ws;
        const double hauteur = double(yb - ya);
        const std::size_t ligne = std::size_t(y) * w;
        for (int x = 0; x < w; ++x) {
            const int xa = std::max(x - r, 0), xb = std::min(x + r, w - 1) + 1;
            const double moyenne = (sb[xb] - sa[xb] - sb[xa] + sa[xa]) / (hauteur * double(xb - xa));
            // Doubling the mean gives full weight where half the window lies in the zone, as on a
            // straight edge, then falls to zero about r pixels outside: a mean of 0.25 gives 0.5.
            // The maximum with z keeps a zone thinner than the window at its own weight.
            const float poids = std::clamp(std::max(2.0f * float(moyenne), z[ligne + x]), 0.0f, 1.0f);
            sortie.data[ligne + x] = matte.data[ligne + x] * poids;
        }
    }
    return sortie;
}

engine::ops::RasterMaskData delimitationPlanMasque(const ai::PlanF32& matte) {
    if (!planUnCanal(matte)) return {};
    // A plane of 256 or less keeps its size. One of 400 tries 256 and 384, then stops at 512,
    // since a mask is never made larger than its matte.
    int d = std::max(matte.width, matte.height);
    if (d > 256) {
        for (int s : {256, 384, 512, 768, 1024}) {
            if (d <= s) break;
            if (engine::ops::rasterMaskElargissementBande(matte.data.data(), matte.width, matte.height, s,
                                                          1.0f / 255.0f) <= 1.5) {
                d = s;
                break;
            }
        }
    }
    // rasterMaskPourDelimitation(values, width, height, d, 1.5) would measure
    // the band at d again: for a size that qualified it gives that size, and
    // for the plane's own long side the plane's size either way.
    return engine::ops::rasterMaskFromWeights(matte.data.data(), matte.width, matte.height, d);
}

DetourageResult executerDetourage(const TacheDetourage& t) {
    DetourageResult r;
    QElapsedTimer chrono;
    chrono.start();
    auto etape = [&t](int e) {
        if (t.etape) t.etape->store(e, std::memory_order_release);
    };
    auto annule = [&t] { return t.annulation && t.annulation->arret.demande.load(std::memory_order_acquire); };
    etape(10);
    // Stored before any later exit, so a cancelled or failed run still hands the loaded model back
    // to the caller.
    r.detoureur = t.detoureur;
    if (!r.detoureur) {
        std::string message;
        r.detoureur = ai::ReserveModeles::instance()->detoureur(
            ai::ModelStore(t.racineMagasin), &message,
            t.annulation ? &t.annulation->arret.demande : nullptr, t.annulation ? &t.annulation->chargement : nullptr);
        if (!r.detoureur) {
            // No model comes back both after a stop and after a failure; the flag decides, and a
            // cancel reports no error text.
            if (annule()) r.annule = true;
            else r.erreur = QString::fromStdString(message);
            return r;
        }
    }
    if (annule() || !t.base) {
        r.annule = annule();
        if (!t.base) r.erreur = trDetourage("le rendu de la photo n'a pas pu être lu");
        return r;
    }
    etape(11);
    const ImageBuffer reduite = engine::makeDragPreviewBase(*t.base, 2048);
    const auto rendu =
        engine::render(reduite, t.reglages, nullptr, t.iso, engine::PrimairesSortie::Srgb, false, nullptr, nullptr);
    if (annule()) {
        r.annule = true;
        return r;
    }
    if (!rendu.error.empty() || rendu.width < 1 || rendu.height < 1 ||
        rendu.rgb.size() != std::size_t(rendu.width) * std::size_t(rendu.height) * 3) {
        r.erreur = trDetourage("le rendu de la photo n'a pas pu être lu");
        return r;
    }
    // Bytes become floats from 0 to 1, three interleaved channels per pixel; 255 gives 1.0.
    ai::PlanF32 plan{rendu.width, rendu.height, 3, std::vector<float>(rendu.rgb.size())};
    for (std::size_t i = 0; i < rendu.rgb.size(); ++i) plan.data[i] = float(rendu.rgb[i]) / 255.0f;
    ai::MasqueDetourage matte;
    std::string message;
    if (!r.detoureur->detourer(plan, &matte, t.annulation ? &t.annulation->arret : nullptr, t.etape.get(), &message)) {
        // A failure without a message is taken as a cancel, one with a message as an error.
        if (message.empty()) r.annule = true;
        else r.erreur = QString::fromStdString(message);
        return r;
    }
    etape(12);
    if (t.zone.width >= 1 && t.zone.height >= 1 && !t.zone.weights.empty()) {
        matte.plan = matteDansLaZone(matte.plan, t.zone);
        // The share must be measured again after the restriction, because the threshold below and
        // the text shown to the user both rely on it.
        matte.partSujet = ai::partAuDessusDeMoitie(matte.plan);
    }
    r.part = matte.partSujet;
    const ai::PlanF32& m = matte.plan;
    const bool forme = m.width >= 1 && m.height >= 1 && m.channels >= 1 &&
                       m.data.size() == std::size_t(m.width) * std::size_t(m.height) * std::size_t(m.channels);
    // On a matte of 2000 by 1000 pixels, 0.2 % is 4000 pixels above one half.
    if (forme && r.part >= 0.002) {
        r.masque = delimitationPlanMasque(m);
        if (!t.zone.rustines.empty() && !r.masque.weights.empty()) {
            r.masque.rustines = t.zone.rustines;
            engine::ops::rasterMaskPreparerBord(&r.masque);
        }
    } else {
        r.erreur = QString::fromStdString(ai::messageAucunSujet());
    }
    // Also set when no subject was found; the earlier returns leave it at 0.
    r.dureeMs = double(chrono.nsecsElapsed()) / 1e6;
    return r;
}

QString texteSujetDetoure(double part, double dureeMs, bool objet) {
    const QLocale fr(QLocale::French);
    const QString pourcent = fr.toString(part * 100.0, 'f', 1);
    if (objet) return trDetourage("Objet détouré%1: %2%1% de l'image.").arg(theme::kNbsp, pourcent);
    // 2500 ms reads "2,5"; a duration of 0 or less drops the time from the sentence.
    if (dureeMs > 0)
        return trDetourage("Sujet détouré%1: %2%1% de l'image, en %3 s.")
            .arg(theme::kNbsp, pourcent, fr.toString(dureeMs / 1000.0, 'f', 1));
    return trDetourage("Sujet détouré%1: %2%1% de l'image.").arg(theme::kNbsp, pourcent);
}

QString texteProgressionInstallation(const QString& libelle, qint64 fait, qint64 total) {
    // Sizes are divided as integers, so 5,000,000 bytes show as 4.
    if (total < 1) return QStringLiteral("%1…").arg(libelle);
    return QStringLiteral("%1%2: %3 Mo sur %4")
        .arg(libelle, theme::kNbsp, QString::number(fait / 1048576), QString::number(total / 1048576));
}

}  // namespace vantorel
