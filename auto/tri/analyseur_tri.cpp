/*
 * Loads, measures and records a list of photos, window by window. For each window, analyser makes
 * four passes: fingerprints on the pool, store lookups on the calling thread, loading and
 * sharpness on the pool, then faces, storing and reporting on the calling thread. The passes share
 * a vector of Travail in which a pool task touches only its own element, so no lock is needed.
 * chargerParDefaut supplies the images by trying sources in turn, and arretDemande is the one flag
 * meant to be set from elsewhere during a run.
 */
#include "auto/tri/analyseur_tri.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <cstring>

#include "ai/model_store.h"
#include "ai/reserve_modeles.h"
#include "auto/tri/lecture_reduite.h"
#include "auto/tri/magasin_tri.h"
#include "engine/compute/row_pool.h"
#include "engine/decode/raw/raw_decoder.h"
#include "engine/decode/rendered_image.h"
#include "engine/preview/faithful_preview.h"
#include "engine/proxy/develop_loading.h"
#include "people/indexation.h"

namespace vantorel::tri {

namespace {

constexpr ai::ModelId kModeleDetecteur = 8;
constexpr ai::ModelId kModeleMaillage = 9;
constexpr int kVisagesMax = 8;

// A name that JPEG files take; any other (or a JPEG the reduced reader
// refuses) goes to the shared decoder.
bool estCheminJpeg(const QString& chemin) {
    return chemin.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive) ||
           chemin.endsWith(QLatin1String(".jpeg"), Qt::CaseInsensitive) ||
           chemin.endsWith(QLatin1String(".jpe"), Qt::CaseInsensitive);
}

}  // namespace

// Rows are copied one by one because QImage pads them and ImageRgb does not. Null also comes back
// when QImage cannot allocate its buffer.
QImage qimageDepuisRgb(const ImageRgb& rgb) {
    if (rgb.isNull()) return {};
    QImage image(rgb.width, rgb.height, QImage::Format_RGB888);
    if (image.isNull()) return {};
    const size_t ligne = size_t(rgb.width) * 3;
    if (rgb.bits == 8) {
        for (int y = 0; y < rgb.height; ++y) std::memcpy(image.scanLine(y), rgb.rgb8.data() + size_t(y) * ligne, ligne);
    } else {
        for (int y = 0; y < rgb.height; ++y) {
            uchar* out = image.scanLine(y);
            // This layout holds four values per pixel, of which the fourth is skipped. The added
            // 32767 rounds to nearest, so 65535 gives 255 and 32768 gives 128, and the largest
            // product still fits in 32 bits.
            const uint16_t* in = rgb.rgbx16.data() + size_t(y) * size_t(rgb.width) * 4;
            for (int x = 0; x < rgb.width; ++x)
                for (int c = 0; c < 3; ++c) out[3 * x + c] = uchar((unsigned(in[4 * x + c]) * 255u + 32767u) / 65535u);
        }
    }
    return image;
}

QImage decodeRawToQImage(const std::string& chemin, std::string* erreur) {
    return qimageDepuisRgb(decodeRawToImageRgb(chemin, true, erreur));
}

QImage embeddedPreviewToQImage(const std::string& chemin) {
    return qimageDepuisRgb(embeddedPreviewToImageRgb(chemin));
}

AnalyseurTri::AnalyseurTri(MagasinTri& magasin) : magasin_(magasin) {}
AnalyseurTri::~AnalyseurTri() = default;

bool AnalyseurTri::chargerModeleReperes(const std::string& racine, QString* erreur) {
    // Dropped first, so that a failed load leaves no earlier detector in use and noteModele agrees
    // with detecteurVisage. A detecteur set by the caller is untouched and still takes precedence
    // in analyser.
    detecteurVisage.reset();
    const ai::ModelStore store(racine);
    if (!racine.empty() && store.present(kModeleDetecteur) && store.present(kModeleMaillage)) {
        std::string message;
        detecteurVisage = ai::ReserveModeles::instance()->detecteurVisage(store, &message, nullptr);
    }
    noteModele = detecteurVisage ? QString() : texteYeuxNonEvalues();
    if (erreur != nullptr) *erreur = noteModele;
    return detecteurVisage != nullptr;
}

QImage apercuFideleReduit(const PhotoATrier& photo, const QString& dossierCache, QString* source, std::string* erreur) {
    const QImage fidele = qimageDepuisRgb(apercuFideleEnCache(QFile::encodeName(photo.chemin).toStdString(),
                                                              photo.reglages, 1024,
                                                              QFile::encodeName(dossierCache).toStdString(), erreur,
                                                              photo.ressources, photo.id, nullptr));
    // A smaller preview is refused, so each one accepted ends up with a longer side of exactly
    // 1024. A refusal for size alone may leave *erreur empty; chargerParDefaut has its own text
    // for that case.
    if (fidele.isNull() || std::max(fidele.width(), fidele.height()) < 1024) return {};
    if (source != nullptr) *source = QStringLiteral("aperçu fidèle");
    return ramenerPourAnalyse(fidele);
}

// Sources are tried in a fixed order and *source is written only by the one that succeeds. Judge
// the outcome by the returned image and not by *erreur, which can keep the preview cache's text
// even when a later source succeeds.
QImage AnalyseurTri::chargerParDefaut(const PhotoATrier& photo, const QString& dossierCache, QString* source,
                                      QString* erreur) {
    std::string texte;
    const QImage fidele = apercuFideleReduit(photo, dossierCache, source, &texte);
    if (!fidele.isNull()) return fidele;
    if (erreur != nullptr && !texte.empty()) *erreur = QString::fromStdString(texte);
    // A photo with resources has no fallback: without its faithful preview it fails here, with the
    // cache's own text if there is one and the hint otherwise.
    if (photo.ressources) {
        if (erreur != nullptr && erreur->isEmpty())
            *erreur = QCoreApplication::translate("TriAssiste",
                                                  "Ouvrez cette photo dans Développement pour préparer son aperçu "
                                                  "restauré.");
        return {};
    }
    // The decoder's own text, else the translated default.
    const auto echec = [erreur](const std::string& message, const char* defaut) {
        if (erreur != nullptr)
            *erreur = message.empty() ? QCoreApplication::translate("TriAssiste", defaut) : QString::fromStdString(message);
        return QImage();
    };
    const std::string chemin = QFile::encodeName(photo.chemin).toStdString();
    std::string message;
    if (RawDecoder::isRawFile(chemin)) {
        // The preview reader's text goes into its own string and is dropped, so that a later
        // failure reports only what the demosaic said.
        std::string sansApercu;
        const QImage boitier = apercuRawPourAnalyse(chemin, 1024, &sansApercu);
        if (!boitier.isNull()) {
            if (source != nullptr) *source = QStringLiteral("aperçu du boîtier");
            return ramenerPourAnalyse(boitier);
        }
        const QImage raw = decodeRawToQImage(chemin, &message);
        if (raw.isNull()) return echec(message, QT_TRANSLATE_NOOP("TriAssiste", "RAW illisible"));
        if (source != nullptr) *source = QStringLiteral("dématriçage demi-taille");
        return ramenerPourAnalyse(raw);
    }
    if (estCheminJpeg(photo.chemin)) {
        // A refusal is not final here: control falls through to the shared decoder below.
        const QImage reduite = jpegPourAnalyse(chemin, 1024, &message);
        if (!reduite.isNull()) {
            if (source != nullptr) *source = QStringLiteral("JPEG réduit au décodage");
            return ramenerPourAnalyse(reduite);
        }
    }
    const QImage image = qimageDepuisRgb(apercuSRGB8(chemin, 1024, &message));
    if (image.isNull()) return echec(message, QT_TRANSLATE_NOOP("TriAssiste", "image illisible"));
    if (source != nullptr) *source = QStringLiteral("décodeur partagé");
    return ramenerPourAnalyse(image);
}

// One processor gives 4 photos, six give 24, and eight or more give 32, which bounds how many
// reduced images are held at once.
int32_t AnalyseurTri::photosEnsemble() { return std::clamp(4 * engine::processeursDisponibles(), 4, 32); }

BilanTri AnalyseurTri::analyser(const std::vector<PhotoATrier>& photos,
                                const std::function<void(int32_t, int32_t)>& progression) {
    // Cleared on entry, so a stop requested before the call has no effect; it must be set while
    // the run is in progress.
    arretDemande.store(false);
    BilanTri bilan;
    DetectionVisages detection = detecteur;
    if (!detection && detecteurVisage) {
        // The lambda holds its own shared pointer, so the detector outlives a change of
        // detecteurVisage during the run.
        std::shared_ptr<ai::DetecteurVisage> d = detecteurVisage;
        detection = [d](const ai::PlanF32& plan, std::vector<ai::Visage>* visages, std::string* erreur) {
            return d->detecter(plan, visages, erreur, kVisagesMax);
        };
    }
    bilan.yeuxEvalues = bool(detection);
    if (!bilan.yeuxEvalues) bilan.noteYeux = texteYeuxNonEvalues();

    // The default loader is re-entrant: fingerprints, reads and sharpness
    // of a window of photos run on the engine's pool, the store and the
    // faces on this thread, photo after photo in order. A replaced loader
    // takes the photos one at a time. A stop lets the photos begun finish
    // and be kept, and begins no other.
    const bool parallele = !chargeur;
    const int32_t fenetre = parallele ? photosEnsemble() : 1;
    // Runs une for each index from 0 to n - 1 and returns once all are done, which the passes rely
    // on: each reads what the one before wrote. Without the pool the calls stay in order on this
    // thread.
    const auto repartir = [parallele](int n, const std::function<void(int)>& une) {
        if (!parallele) {
            for (int i = 0; i < n; ++i) une(i);
            return;
        }
        engine::ParallelOptions options;
        options.workPerRow = 1;
        engine::parallelForRows(n, [&](int a, int b) {
            for (int i = a; i < b; ++i) une(i);
        }, options);
    };
    struct Travail {
        std::string empreinte;
        std::string erreurEmpreinte;
        std::optional<AnalysePhoto> stockee;
        bool aMesurer = false;
        bool charge = false;
        bool fait = false;  // begun before any stop, so finished and kept
        QString source, erreur;
        AnalysePhoto mesure;
        QImage reduite;
    };
    const int32_t total = int32_t(photos.size());
    for (int32_t debut = 0; debut < total && !bilan.annule; debut += fenetre) {
        const int32_t n = std::min(fenetre, total - debut);
        // Sized once and never grown, so the references that the tasks take to their elements stay
        // valid.
        std::vector<Travail> travaux(static_cast<size_t>(n));
        repartir(n, [&](int k) {
            // Tested before fait is set: a photo reached after the stop keeps fait false, and the
            // last pass ends there.
            if (arretDemande.load()) return;
            Travail& t = travaux[size_t(k)];
            t.fait = true;
            t.empreinte = people::empreinteFichier(QFile::encodeName(photos[size_t(debut + k)].chemin).toStdString(),
                                                   &t.erreurEmpreinte);
        });
        for (int32_t k = 0; k < n; ++k) {
            Travail& t = travaux[size_t(k)];
            // An empty fingerprint means the file could not be read; aMesurer stays false and the
            // last pass reports the failure.
            if (t.empreinte.empty()) continue;
            t.stockee = magasin_.analyse(photos[size_t(debut + k)].id, t.empreinte);
            // A stored analysis is reused unless it lacks the eyes and this run can evaluate them.
            // One made with eyes is therefore kept by a run without a detector, while one made
            // without them is measured again once a detector exists.
            t.aMesurer = !(t.stockee && !(bilan.yeuxEvalues && !t.stockee->yeuxEvalues));
        }
        repartir(n, [&](int k) {
            Travail& t = travaux[size_t(k)];
            if (!t.aMesurer) return;
            // A stop that arrives between the passes withdraws only photos that still need
            // loading; those answered by the store or already failed remain finished.
            if (arretDemande.load()) {
                t.fait = false;
                return;
            }
            const PhotoATrier& photo = photos[size_t(debut + k)];
            const QImage image = chargeur ? chargeur(photo, &t.source, &t.erreur)
                                          : chargerParDefaut(photo, dossierCache, &t.source, &t.erreur);
            t.charge = !image.isNull();
            // The reduced image is kept only when the face stage will need it.
            if (t.charge) t.mesure = mesurerNettete(image, bilan.yeuxEvalues ? &t.reduite : nullptr);
        });
        for (int32_t k = 0; k < n; ++k) {
            const int32_t i = debut + k;
            const PhotoATrier& photo = photos[size_t(i)];
            Travail& t = travaux[size_t(k)];
            // Ending at the first photo not begun keeps bilan.analyses an unbroken run from the
            // start of the input, so analyses[i] belongs to photos[i].
            if (!t.fait) {
                bilan.annule = true;
                break;
            }
            AnalysePhoto a;
            // This test must come before the next one: an unreadable file also has aMesurer false,
            // but its stockee is empty and must not be dereferenced.
            if (t.empreinte.empty()) {
                a.erreur = QCoreApplication::translate("TriAssiste", "fichier illisible%1: %2")
                               .arg(espaceInsecable(), QString::fromStdString(t.erreurEmpreinte));
                ++bilan.echecs;
            } else if (!t.aMesurer) {
                a = std::move(*t.stockee);
                ++bilan.depuisCache;
            } else if (!t.charge) {
                a.erreur = t.erreur;
                ++bilan.echecs;
            } else {
                a = std::move(t.mesure);
                // If the detector fails, the record is still valid, stored and counted as
                // measured, with yeuxEvalues false, so a later run with a detector measures it
                // again.
                if (a.valide && bilan.yeuxEvalues) mesurerVisages(a, t.reduite, detection);
                a.source = t.source;
                if (a.valide) {
                    // The identity has to be filled in before the record goes to the store. It is
                    // set again below for the failed and reused ones.
                    a.photoId = photo.id;
                    a.empreinte = t.empreinte;
                    magasin_.enregistrer(a);
                    ++bilan.mesurees;
                } else {
                    ++bilan.echecs;
                }
            }
            a.photoId = photo.id;
            a.empreinte = t.empreinte;
            bilan.analyses.push_back(std::move(a));
            if (progression) progression(i + 1, total);
        }
    }
    // A stop that comes during the last window marks the run as cancelled even if every photo was
    // delivered.
    if (arretDemande.load()) bilan.annule = true;
    return bilan;
}

}  // namespace vantorel::tri
