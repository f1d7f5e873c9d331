#pragma once
// The culling analyser: the photos in order, each fingerprinted, its stored
// analysis reused while still valid, otherwise a reduced image loaded,
// measured and stored (the store and the faces on the calling thread, the
// reads on the engine's pool). Stops between photos on request.

#include <QImage>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "auto/tri/analyse_photo.h"
#include "engine/compute/image_rgb.h"

namespace vantorel::tri {

class MagasinTri;

struct BilanTri {
    std::vector<AnalysePhoto> analyses;  // input order, failures included
    int32_t mesurees = 0;
    int32_t depuisCache = 0;
    int32_t echecs = 0;
    bool annule = false;
    bool yeuxEvalues = false;
    QString noteYeux;
};

using ChargeurImage = std::function<QImage(const PhotoATrier&, QString* source, QString* erreur)>;

class AnalyseurTri {
public:
    explicit AnalyseurTri(MagasinTri& magasin);
    ~AnalyseurTri();
    AnalyseurTri(const AnalyseurTri&) = delete;
    AnalyseurTri& operator=(const AnalyseurTri&) = delete;

    ChargeurImage chargeur;  // replaces chargerParDefaut when set
    QString dossierCache;    // empty: the preview cache's default
    std::shared_ptr<ai::DetecteurVisage> detecteurVisage;
    DetectionVisages detecteur;  // replaces detecteurVisage when set
    QString noteModele;
    std::atomic<bool> arretDemande{false};

    // The face detector and landmark model of the store at `racine`; false
    // with texteYeuxNonEvalues() when either model is missing or fails to load.
    bool chargerModeleReperes(const std::string& racine, QString* erreur = nullptr);

    // The faithful preview when cached at 1024 or more, else (without
    // resources) a RAW's embedded preview of 1024 or more read reduced, else
    // its half-size demosaic, a JPEG reduced as it is decoded
    // or the shared decoder at 1024; reduced for analysis. Null with the
    // reason otherwise.
    static QImage chargerParDefaut(const PhotoATrier& photo, const QString& dossierCache, QString* source = nullptr,
                                   QString* erreur = nullptr);

    // Photo after photo in order as seen from the store and the callback;
    // with the default loader, photosEnsemble() photos at a time are read
    // and measured on the engine's pool. A stop lets the photos begun
    // finish (kept and counted) and begins no other.
    BilanTri analyser(const std::vector<PhotoATrier>& photos, const std::function<void(int32_t, int32_t)>& progression);
    // Four times the processors available, from 4 to 32.
    static int32_t photosEnsemble();

private:
    MagasinTri& magasin_;
};

// An 8-bit RGB picture as a QImage (a deep copy); null for a null picture.
QImage qimageDepuisRgb(const ImageRgb& rgb);
// The cached faithful preview when its longer side reaches 1024, reduced for
// analysis, with "aperçu fidèle" as its source; null otherwise (the cache's
// diagnostic in *erreur).
QImage apercuFideleReduit(const PhotoATrier& photo, const QString& dossierCache, QString* source, std::string* erreur);
// A RAW file demosaiced at half size to 8-bit sRGB; null with the decoder's text.
QImage decodeRawToQImage(const std::string& chemin, std::string* erreur);
// The JPEG preview embedded in a RAW file, upright; null without one.
QImage embeddedPreviewToQImage(const std::string& chemin);

}  // namespace vantorel::tri
