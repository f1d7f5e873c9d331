/*
 * Keeps a slideshow project within its limits, works out which views show at a given time, and
 * builds the framed and cross-faded images. Each view starts one transition before the previous
 * one ends, so starts advance by duration minus transition; the start, total, frame count and plan
 * functions all rest on that rule. They need a project already passed through diaporamaNormaliser,
 * which keeps durations from falling below the transition. The plan's indices follow the order of
 * `entrees`, as does the photo list of diaporamaResoudrePhotos, and its `fondu` suits the t of the
 * fade functions. No state is shared between calls.
 */
#include "diaporama/diaporama_projet.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include "engine/compute/fondu_octets.h"

namespace vantorel::diaporama {

QList<DiaporamaFormat> diaporamaFormats() {
    return {
        {QStringLiteral("hd"), QStringLiteral("1 920 × 1 080 (Full HD)"), QSize(1920, 1080)},
        {QStringLiteral("uhd"), QStringLiteral("3 840 × 2 160 (4K UHD)"), QSize(3840, 2160)},
    };
}

bool diaporamaNormaliser(DiaporamaProjet& projet) {
    const DiaporamaProjet avant = projet;
    // NaN fails both comparisons of std::clamp: it becomes the lower bound.
    const auto borner = [](double v, double bas, double haut) { return std::isnan(v) ? bas : std::clamp(v, bas, haut); };
    projet.transition_s = borner(projet.transition_s, 0.0, 3.0);
    // The transition is clamped first because it sets this floor: with a 2 s transition, a 1 s
    // view becomes 2 s. Duration minus transition is then never negative, and view starts never go
    // backwards.
    const double minimum = std::max(projet.transition_s, 0.5);
    for (DiaporamaEntree& e : projet.entrees) e.duree_s = borner(e.duree_s, minimum, 60.0);
    // Clearing the low bit rounds down to even, 1081 to 1080; both bounds are even, so the result
    // stays within them.
    projet.largeur = std::clamp(projet.largeur, 32, 8192) & ~1;
    projet.hauteur = std::clamp(projet.hauteur, 32, 8192) & ~1;
    projet.cadence = std::clamp(projet.cadence, 1, 120);
    if (projet.nom.trimmed().isEmpty()) projet.nom = QStringLiteral("Diaporama");
    // A NaN differs from itself, so a project that held one also counts as changed.
    return !(projet == avant);
}

QSize diaporamaTailleCadre(const DiaporamaProjet& projet) { return QSize(projet.largeur, projet.hauteur); }

double diaporamaDebutEntree(const DiaporamaProjet& projet, int i) {
    if (i <= 0) return 0;
    // An index past the end is treated as the view count, which gives the start a further view
    // would have.
    const int n = std::min<int>(i, int(projet.entrees.size()));
    double debut = 0;
    // With three views of 4 s and a 0.5 s transition, the starts are 0, 3.5 and 7 s.
    for (int j = 0; j < n; ++j) debut += projet.entrees[j].duree_s - projet.transition_s;
    return debut;
}

double diaporamaDureeTotale(const DiaporamaProjet& projet) {
    const int n = int(projet.entrees.size());
    if (n == 0) return 0;
    double somme = 0;
    for (const DiaporamaEntree& e : projet.entrees) somme += e.duree_s;
    // n views overlap n - 1 times: three views of 4 s with 0.5 s fades last 12 - 1 = 11 s.
    return std::max(0.0, somme - double(n - 1) * projet.transition_s);
}

std::int64_t diaporamaNombreImages(const DiaporamaProjet& projet) {
    if (projet.entrees.isEmpty()) return 0;
    // Rounded to the nearest frame: 11 s at 30 frames per second gives 330.
    return std::int64_t(std::llround(diaporamaDureeTotale(projet) * projet.cadence));
}

DiaporamaPlan diaporamaPlanA(const DiaporamaProjet& projet, double t) {
    DiaporamaPlan plan;
    const int n = int(projet.entrees.size());
    if (n == 0) return plan;
    // Starts accumulated once: the search below is linear, not quadratic.
    int c = n;
    // `debut` is the start of view i and `debutK` that of the last view already started; at the
    // end of the loop, `c` is the number of views started by t. For starts 0, 3.5 and 7 and t =
    // 3.7, c is 2 and debutK is 3.5.
    double debut = 0, debutK = 0;
    for (int i = 0; i < n; ++i) {
        if (t < debut) {
            c = i;
            break;
        }
        debutK = debut;
        debut += projet.entrees[i].duree_s - projet.transition_s;
    }
    // A negative t leaves c at 0 and still shows the first view.
    const int k = std::max(c - 1, 0);
    plan.courante = k;
    const double T = projet.transition_s;
    // The first view has no predecessor to fade from, and a zero transition is a hard cut, which
    // also avoids the division by T below.
    if (c <= 1 || !(T > 0)) return plan;
    if (t < debutK + T) {
        plan.precedente = k - 1;
        // With debutK 3.5, T 0.5 and t 3.7, view 0 fades into view 1 at 0.4. The window closes at
        // 4.0, just when view 0 ends.
        plan.fondu = std::clamp((t - debutK) / T, 0.0, 1.0);
    }
    return plan;
}

bool diaporamaDureeCoherente(double a, double b, int cadence) {
    // At 30 frames per second the tolerance is about 0.034 s: 11 and 11.03 agree, 11 and 11.04 do
    // not. A NaN duration fails the comparison.
    return std::abs(a - b) <= 1.0 / std::max(cadence, 1) + 0.001;
}

DiaporamaPhotosResolues diaporamaResoudrePhotos(const DiaporamaProjet& projet, const QList<PhotoRecord>& photos) {
    DiaporamaPhotosResolues r;
    r.photos.reserve(projet.entrees.size());
    for (const DiaporamaEntree& e : projet.entrees) {
        const PhotoRecord* trouve = nullptr;
        for (const PhotoRecord& p : photos)
            if (p.id == e.id) {
                trouve = &p;
                break;
            }
        // The id is searched through the whole list before this fallback, so a match by id wins
        // over one by path. The fallback needs the size and the exact path together; among several
        // matches the first is taken.
        if (trouve == nullptr) {
            const std::string chemin = e.chemin.toStdString();
            for (const PhotoRecord& p : photos)
                if (p.file_size == e.empreinte && p.file_path.str() == chemin) {
                    trouve = &p;
                    break;
                }
        }
        if (trouve != nullptr) {
            r.photos.append(*trouve);
        } else {
            // The empty record holds the place, so that photos[i] still belongs to entrees[i].
            r.photos.append(PhotoRecord{});
            r.manquantes.append(QStringLiteral("%1 (%2)").arg(e.nom, e.chemin));
        }
    }
    return r;
}

QImage diaporamaImageCadree(const QImage& image, const QSize& cadre) {
    // An invalid or empty frame size gives a null image, returned as such by the next line.
    QImage sortie(cadre.isValid() ? cadre : QSize(0, 0), QImage::Format_RGB32);
    if (sortie.isNull()) return sortie;
    sortie.fill(Qt::black);
    if (image.isNull() || image.width() <= 0 || image.height() <= 0 || cadre.width() <= 0 || cadre.height() <= 0)
        return sortie;
    // The smaller ratio makes the whole image fit, enlarging small ones too: 3000 × 2000 in 1920 ×
    // 1080 gives 0.54, hence 1620 × 1080 with 150 black pixels on each side.
    const double s = std::min(double(cadre.height()) / image.height(), double(cadre.width()) / image.width());
    if (!std::isfinite(s) || !(s > 0)) return sortie;
    const int w = std::min<long long>(std::llround(s * image.width()), cadre.width());
    const int h = std::min<long long>(std::llround(s * image.height()), cadre.height());
    // A very thin image can round to nothing: 10000 × 1 in a 1920 × 1080 frame has a height of
    // 0.19, so the frame stays black.
    if (w <= 0 || h <= 0) return sortie;
    const QImage reduite = image.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPainter peintre(&sortie);
    peintre.setRenderHint(QPainter::SmoothPixmapTransform, true);
    peintre.drawImage(QPoint((cadre.width() - w) / 2, (cadre.height() - h) / 2), reduite);
    return sortie;
}

void diaporamaImageFonduDans(const QImage& a, const QImage& b, double t, QImage& sortie) {
    // `ra` and `rb` hold their own references to the pixels, so the inputs stay alive even if
    // `sortie` is the same object as one of them.
    const QImage ra = a.format() == QImage::Format_RGB32 ? a : a.convertToFormat(QImage::Format_RGB32);
    const QImage rb = b.format() == QImage::Format_RGB32 ? b : b.convertToFormat(QImage::Format_RGB32);
    if (ra.isNull()) {
        sortie = QImage();
        return;
    }
    // A null b also lands here: nothing is drawn and the result is a.
    if (rb.size() != ra.size()) {
        // Only the overlap fades; the rest keeps a.
        sortie = ra.copy();
        QPainter peintre(&sortie);
        peintre.setOpacity(std::isnan(t) ? 0.0 : std::clamp(t, 0.0, 1.0));
        peintre.drawImage(QPoint(0, 0), rb);
        return;
    }
    // Sharing counts as unusable: if `sortie` shares pixels with an input, writing in place would
    // overwrite the source, and bits() on a shared image would first copy pixels about to be
    // replaced.
    if (sortie.size() != ra.size() || sortie.format() != QImage::Format_RGB32 || !sortie.isDetached())
        sortie = QImage(ra.size(), QImage::Format_RGB32);
    if (sortie.isNull()) return;
    const int poids = engine::poidsFondu(t);
    const std::size_t octetsLigne = std::size_t(ra.width()) * 4;
    // Without padding in the three images, the pixels form one block and a single call covers
    // them. Otherwise each row is blended alone, since strides may differ.
    if (ra.bytesPerLine() == sortie.bytesPerLine() && rb.bytesPerLine() == sortie.bytesPerLine() &&
        std::size_t(sortie.bytesPerLine()) == octetsLigne) {
        engine::fondreOctets(ra.constBits(), rb.constBits(), sortie.bits(), std::size_t(sortie.sizeInBytes()), poids);
        return;
    }
    for (int y = 0; y < ra.height(); ++y)
        engine::fondreOctets(ra.constScanLine(y), rb.constScanLine(y), sortie.scanLine(y), octetsLigne, poids);
}

QImage diaporamaImageFondu(const QImage& a, const QImage& b, double t) {
    // Starts null, so each call allocates its result; a loop over frames can keep one buffer with
    // diaporamaImageFonduDans.
    QImage sortie;
    diaporamaImageFonduDans(a, b, t, sortie);
    return sortie;
}

}  // namespace vantorel::diaporama
