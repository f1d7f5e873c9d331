/*
 * Turns a slideshow project into a video file, frame by frame, and puts it at the destination only
 * once it has been read back and checked. Missing photos are dropped first, then each frame time
 * is mapped to one view or to a blend of two, whose rendered images come from a small cache.
 * Frames identical to the previous one are repeated by the writer instead of being built again.
 * All the writing goes to a temporary neighbour of the destination, so a failure or a cancellation
 * leaves an existing destination file as it was.
 */
#include "diaporama/diaporama_export.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <system_error>

#include <unistd.h>

#include "engine/compute/fondu_octets.h"
#include "engine/model/processeurs.h"
#include "print/print_render.h"

namespace vantorel::diaporama {
namespace {

const QChar kInsecableExport(0x00A0);

// Follows the default locale, so 12.34 reads "12,3" in French.
QString uneDecimale(double v) { return QLocale().toString(v, 'f', 1); }

// A name beside the destination that no file holds yet: the video is
// finished and checked there before it replaces the destination.
QString cheminDeVerification(const QString& destination) {
    static std::atomic<unsigned> compteur{0};
    const QFileInfo info(destination);
    for (;;) {
        // The process id separates concurrent processes and the counter separates exports within
        // one process. For "film.mp4" the name looks like ".film.mp4.4242-0.verif". Staying in the
        // destination's folder keeps the final rename within one file system.
        const QString nom = QStringLiteral(".%1.%2-%3.verif")
                                .arg(info.fileName())
                                .arg(qint64(::getpid()))
                                .arg(compteur.fetch_add(1, std::memory_order_relaxed));
        const QString chemin = info.dir().filePath(nom);
        // exists() follows links and is false for a dangling one, so links are tested separately.
        if (!QFileInfo::exists(chemin) && !QFileInfo(chemin).isSymLink()) return chemin;
    }
}

// The two newest framed views, newest first.
class CacheCadres {
public:
    // Keeps references to the lists, the source and the error text: they must outlive the cache.
    // The error text is how a failed render reaches the export loop.
    CacheCadres(const QList<PhotoRecord>& photos, const QList<DiaporamaEntree>& entrees, const QSize& cadre, int cote,
                const SourceImages& source, const CancelToken* annulation, QString& erreurRendu)
        : photos_(photos), entrees_(entrees), cadre_(cadre), cote_(cote), source_(source), annulation_(annulation),
          erreurRendu_(erreurRendu) {}

    // Returns the framed image of a view, rendering it on a miss. A null image means failure; the
    // first failure's text is kept and later ones do not replace it.
    QImage cadre(int vue) {
        // Keyed by the position in the slideshow, not by the photo: a photo used twice is rendered
        // once for each position.
        for (const auto& [i, image] : paires_)
            if (i == vue) return image;
        QString raison;
        const PhotoRecord& photo = photos_[vue];
        const QImage rendu = source_ ? source_(photo, cote_, &raison, annulation_)
                                     : print::renderDevelopedFullRes(photo, cote_, &raison, annulation_);
        QImage cadree;
        if (!rendu.isNull()) {
            cadree = diaporamaImageCadree(rendu, cadre_);
        } else if (erreurRendu_.isEmpty()) {
            erreurRendu_ = QStringLiteral("Rendu impossible de « %1 »%2: %3")
                               .arg(entrees_[vue].nom, kInsecableExport,
                                    raison.isEmpty() ? QStringLiteral("raison inconnue") : raison);
        }
        // A failed view is stored too, as a null image, so asking for it again does not start
        // another render while it stays cached.
        paires_.prepend({vue, cadree});
        // Two are enough for a transition from A to B: asking for B gives [B, A], and A is then a
        // hit. When C comes in, A is dropped. A hit does not change the order.
        if (paires_.size() > 2) paires_.removeLast();
        return cadree;
    }

private:
    const QList<PhotoRecord>& photos_;
    const QList<DiaporamaEntree>& entrees_;
    QSize cadre_;
    int cote_;
    const SourceImages& source_;
    const CancelToken* annulation_;
    QString& erreurRendu_;
    QList<std::pair<int, QImage>> paires_;
};

}  // namespace

video::ReglagesEncodage diaporamaReglagesEncodage() {
    video::ReglagesEncodage r;
    r.preset = QStringLiteral("veryfast");
    const int coeurs = engine::processeursDisponibles();
    // One and a half threads per core, held between 1 and 4: 1 core gives 1, 2 cores give 3, and
    // from 3 cores on it is 4.
    r.fils = std::clamp(coeurs + coeurs / 2, 1, 4);
    r.anticipation = 10;
    return r;
}

// Every early return carries a message, and ok is set only after the rename has succeeded. Errors
// found while encoding go through abandonner, those found after finalising remove the temporary
// file here.
DiaporamaResultatVideo diaporamaExporter(const QString& destination, const DiaporamaProjet& projetDonne,
                                         const QList<PhotoRecord>& photosDonnees, const ProgressionExport& progression,
                                         const CancelToken* annulation, const SourceImages& source,
                                         const LecteurVideo& lecteur) {
    DiaporamaResultatVideo r;
    // Normalising works on a copy; the caller's project is not changed.
    DiaporamaProjet projet = projetDonne;
    diaporamaNormaliser(projet);
    const DiaporamaPhotosResolues resolues = diaporamaResoudrePhotos(projet, photosDonnees);

    // The kept entries and their photos are appended together, so one view index is valid in both
    // lists. The cache and the frame plan rely on this.
    DiaporamaProjet gardes = projet;
    gardes.entrees.clear();
    QList<PhotoRecord> photos;
    for (int i = 0; i < projet.entrees.size(); ++i) {
        if (resolues.photos[i].id >= 0) {
            gardes.entrees.append(projet.entrees[i]);
            photos.append(resolues.photos[i]);
        } else {
            r.sautees.append(projet.entrees[i].nom);
        }
    }
    if (!r.sautees.isEmpty())
        r.avertissement =
            QStringLiteral("Photos sautées (absentes du catalogue)%1: %2").arg(kInsecableExport, r.sautees.join(QStringLiteral(", ")));
    if (gardes.entrees.isEmpty()) {
        r.message = QStringLiteral("Aucune photo à exporter (toutes ont disparu du catalogue).");
        return r;
    }

    const std::int64_t images = diaporamaNombreImages(gardes);
    // Checked in 64 bits before narrowing to int, which the frame loop and the result use.
    if (images <= 0 || images > std::int64_t(INT32_MAX)) {
        r.message = QStringLiteral("Durée du diaporama nulle.");
        return r;
    }
    r.imagesAttendues = int(images);
    // Computed from the whole number of frames, not from the entries' durations, so that it is the
    // length the file should really have: 75 frames at 25 per second give 3 s.
    r.dureeAttendue = double(r.imagesAttendues) / gardes.cadence;

    const QSize taille = diaporamaTailleCadre(gardes);
    // The longer side serves as the render size in both orientations: 1920 for 1920 × 1080 and for
    // 1080 × 1920.
    const int cote = std::max(gardes.largeur, gardes.hauteur);
    const QString verification = cheminDeVerification(destination);
    video::EcrivainVideo ecrivain;
    ecrivain.definirReglages(diaporamaReglagesEncodage());
    QString erreur;
    if (!ecrivain.ouvrir(verification, gardes.largeur, gardes.hauteur, gardes.cadence, &erreur)) {
        r.message = erreur;
        return r;
    }
    if (!gardes.audio.isEmpty() && !ecrivain.ajouterPisteAudio(gardes.audio, r.dureeAttendue, &erreur)) {
        ecrivain.abandonner();
        r.message = erreur;
        return r;
    }

    QString erreurRendu;
    CacheCadres cache(photos, gardes.entrees, taille, cote, source, annulation, erreurRendu);
    QImage fondu;  // the cross-faded frame, its pixels reused
    // What the last frame written showed: a frame that shows it again is
    // repeated by the writer, neither made nor converted again.
    struct Montre {
        // The initial -1 matches no real view, so the first frame cannot pass for a repetition.
        int courante = -1, precedente = -1, poids = 0;
        bool operator==(const Montre&) const = default;
    } dernier;
    for (int f = 0; f < r.imagesAttendues; ++f) {
        // Tested before each frame; the same token also goes to the renders, which can be long.
        if (cancelRequested(annulation)) {
            ecrivain.abandonner();
            r.message = QStringLiteral("Export annulé.");
            return r;
        }
        // A frame's time is derived from its index, so rounding errors do not add up over a long
        // video. At 25 frames per second, frame 50 shows the instant 2 s.
        const DiaporamaPlan plan = diaporamaPlanA(gardes, double(f) / gardes.cadence);
        QImage image = cache.cadre(plan.courante);
        Montre montre{plan.courante, -1, 0};
        // Skipped once the current view has failed, as rendering the other one would be wasted
        // work.
        if (plan.precedente >= 0 && erreurRendu.isEmpty()) {
            const QImage avant = cache.cadre(plan.precedente);
            // The weight is an integer, so neighbouring frames of a slow fade can share one and
            // count as identical. 0 shows the previous view alone, 256 the current view alone, and
            // only the values between need a blend.
            const int poids = engine::poidsFondu(plan.fondu);
            if (!avant.isNull() && !image.isNull() && poids < 256) {
                if (poids == 0) {
                    // Described exactly like a plain frame of the previous view, so a fade that
                    // begins at weight 0 repeats the frame before it.
                    montre = {plan.precedente, -1, 0};
                    image = avant;
                } else {
                    montre = {plan.courante, plan.precedente, poids};
                    // When nothing has changed, the image stays the unblended current view; this
                    // does no harm, as the repetition below does not read it.
                    if (!(montre == dernier)) {
                        diaporamaImageFonduDans(avant, image, plan.fondu, fondu);
                        image = fondu;
                    }
                }
            }
        }
        // Also catches a failed render of the previous view, which leaves its text in erreurRendu
        // although the current image is valid.
        if (!erreurRendu.isEmpty() || image.isNull()) {
            ecrivain.abandonner();
            // A render stopped by the cancellation is the cancellation, not a render failure.
            r.message = cancelRequested(annulation) ? QStringLiteral("Export annulé.")
                        : erreurRendu.isEmpty()     ? QStringLiteral("Rendu impossible d'une photo.")
                                                    : erreurRendu;
            return r;
        }
        const bool ecrite =
            f > 0 && montre == dernier ? ecrivain.repeterImage(&erreur) : ecrivain.ecrireImage(image, &erreur);
        image = {};  // the cross-faded frame's pixels stay unshared for the next one
        if (!ecrite) {
            ecrivain.abandonner();
            r.message = erreur;
            return r;
        }
        // Updated only after a successful write, so it always describes the frame the writer would
        // repeat.
        dernier = montre;
        r.imagesEcrites = f + 1;
        if (progression)
            progression(f + 1, r.imagesAttendues, QStringLiteral("Image %1 sur %2").arg(f + 1).arg(r.imagesAttendues));
    }
    if (!ecrivain.finaliser(&erreur)) {
        ecrivain.abandonner();
        r.message = erreur;
        return r;
    }

    // From here the finished file is ours: removed on any failure.
    const auto echecRelu = [&](const QString& message) {
        QFile::remove(verification);
        r.message = message;
        return r;
    };
    // A supplied reader takes the place of the default one; both are given the temporary path,
    // since the destination has not been touched yet.
    const video::InfosVideo infos = lecteur ? lecteur(verification) : video::lireInfosVideo(verification);
    if (!infos.ok) return echecRelu(infos.erreur);
    r.dureeRelue = infos.duree;
    if (!diaporamaDureeCoherente(r.dureeRelue, r.dureeAttendue, gardes.cadence))
        return echecRelu(QStringLiteral("Durée du fichier écrit inattendue%1: %2 s relus contre %3 s attendus (écart "
                                        "de plus d'une image).")
                             .arg(kInsecableExport, uneDecimale(r.dureeRelue), uneDecimale(r.dureeAttendue)));
    if (infos.largeur != gardes.largeur || infos.hauteur != gardes.hauteur)
        return echecRelu(QStringLiteral("Dimensions du fichier écrit inattendues%1: %2 × %3 relues contre %4 × %5 "
                                        "attendues.")
                             .arg(kInsecableExport)
                             .arg(infos.largeur)
                             .arg(infos.hauteur)
                             .arg(gardes.largeur)
                             .arg(gardes.hauteur));
    std::error_code ec;
    // Unlike QFile::rename, this replaces an existing destination, in one step on a POSIX system:
    // other programs see either the old file or the complete new one. With the error code
    // argument, a failure is reported there instead of being thrown.
    std::filesystem::rename(QFile::encodeName(verification).toStdString(), QFile::encodeName(destination).toStdString(),
                            ec);
    if (ec) return echecRelu(QStringLiteral("Impossible de créer le fichier vidéo."));

    r.ok = true;
    // Lines for the user built from what was read back from the file, set beside the expected
    // values.
    r.controles = {
        QStringLiteral("Durée relue%1: %2 s (attendue%1: %3 s)")
            .arg(kInsecableExport, uneDecimale(r.dureeRelue), uneDecimale(r.dureeAttendue)),
        QStringLiteral("Dimensions lues%1: %2 × %3").arg(kInsecableExport).arg(infos.largeur).arg(infos.hauteur),
        QStringLiteral("Images comptées%1: %2 sur %3 attendues")
            .arg(kInsecableExport)
            .arg(infos.nombreImages)
            .arg(r.imagesAttendues),
        infos.audio ? QStringLiteral("Piste sonore%1: %2 s (coupée à la durée de la vidéo)")
                          .arg(kInsecableExport, uneDecimale(infos.dureeAudio))
                    : QStringLiteral("Piste sonore%1: aucune").arg(kInsecableExport),
    };
    return r;
}

}  // namespace vantorel::diaporama
