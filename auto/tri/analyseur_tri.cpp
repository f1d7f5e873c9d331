#include "auto/tri/analyseur_tri.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <cstring>

#include "ai/model_store.h"
#include "ai/reserve_modeles.h"
#include "auto/tri/magasin_tri.h"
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

}  // namespace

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
    if (fidele.isNull() || std::max(fidele.width(), fidele.height()) < 1024) return {};
    if (source != nullptr) *source = QStringLiteral("aperçu fidèle");
    return ramenerPourAnalyse(fidele);
}

QImage AnalyseurTri::chargerParDefaut(const PhotoATrier& photo, const QString& dossierCache, QString* source,
                                      QString* erreur) {
    std::string texte;
    const QImage fidele = apercuFideleReduit(photo, dossierCache, source, &texte);
    if (!fidele.isNull()) return fidele;
    if (erreur != nullptr && !texte.empty()) *erreur = QString::fromStdString(texte);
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
        const QImage raw = decodeRawToQImage(chemin, &message);
        if (raw.isNull()) return echec(message, QT_TRANSLATE_NOOP("TriAssiste", "RAW illisible"));
        if (source != nullptr) *source = QStringLiteral("dématriçage demi-taille");
        return ramenerPourAnalyse(raw);
    }
    const QImage image = qimageDepuisRgb(apercuSRGB8(chemin, 1024, &message));
    if (image.isNull()) return echec(message, QT_TRANSLATE_NOOP("TriAssiste", "image illisible"));
    if (source != nullptr) *source = QStringLiteral("décodeur partagé");
    return ramenerPourAnalyse(image);
}

BilanTri AnalyseurTri::analyser(const std::vector<PhotoATrier>& photos,
                                const std::function<void(int32_t, int32_t)>& progression) {
    arretDemande.store(false);
    BilanTri bilan;
    DetectionVisages detection = detecteur;
    if (!detection && detecteurVisage) {
        std::shared_ptr<ai::DetecteurVisage> d = detecteurVisage;
        detection = [d](const ai::PlanF32& plan, std::vector<ai::Visage>* visages, std::string* erreur) {
            return d->detecter(plan, visages, erreur, kVisagesMax);
        };
    }
    bilan.yeuxEvalues = bool(detection);
    if (!bilan.yeuxEvalues) bilan.noteYeux = texteYeuxNonEvalues();

    const int32_t total = int32_t(photos.size());
    for (int32_t i = 0; i < total; ++i) {
        if (arretDemande.load()) {
            bilan.annule = true;
            break;
        }
        const PhotoATrier& photo = photos[size_t(i)];
        std::string erreurEmpreinte;
        const std::string empreinte =
            people::empreinteFichier(QFile::encodeName(photo.chemin).toStdString(), &erreurEmpreinte);
        AnalysePhoto a;
        if (empreinte.empty()) {
            a.erreur = QCoreApplication::translate("TriAssiste", "fichier illisible%1: %2")
                           .arg(espaceInsecable(), QString::fromStdString(erreurEmpreinte));
            ++bilan.echecs;
        } else {
            std::optional<AnalysePhoto> stockee = magasin_.analyse(photo.id, empreinte);
            if (stockee && !(bilan.yeuxEvalues && !stockee->yeuxEvalues)) {
                a = std::move(*stockee);
                ++bilan.depuisCache;
            } else {
                QString source, erreur;
                const QImage image = chargeur ? chargeur(photo, &source, &erreur)
                                              : chargerParDefaut(photo, dossierCache, &source, &erreur);
                if (image.isNull()) {
                    a.erreur = erreur;
                    ++bilan.echecs;
                } else {
                    a = mesurerImage(image, bilan.yeuxEvalues ? &detection : nullptr);
                    a.source = source;
                    if (a.valide) {
                        a.photoId = photo.id;
                        a.empreinte = empreinte;
                        magasin_.enregistrer(a);
                        ++bilan.mesurees;
                    } else {
                        ++bilan.echecs;
                    }
                }
            }
        }
        a.photoId = photo.id;
        a.empreinte = empreinte;
        bilan.analyses.push_back(std::move(a));
        if (progression) progression(i + 1, total);
    }
    if (arretDemande.load()) bilan.annule = true;
    return bilan;
}

}  // namespace vantorel::tri
