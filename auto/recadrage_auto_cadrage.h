#pragma once
// The automatic crop's framing of one photo: the analysis of a reduced
// render (faces with their eye line, the centre of the sharp area), the
// frame placed from it at the target ratio, and the face detector the
// analysis uses. Stateless; a detector serves one call at a time.

#include <QRectF>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "auto/recadrage_auto.h"
#include "engine/model/develop_params.h"

namespace vantorel::ai {
class DetecteurVisage;
}

namespace vantorel::recadrageauto {

// RGB values 0..1, rows top to bottom, channels interleaved.
struct Image3 {
    int32_t largeur = 0;
    int32_t hauteur = 0;
    std::vector<float> pixels;
};

// One face as the framing sees it, in image pixels.
struct VisageCadrage {
    QRectF boite;
    std::optional<double> yeuxY;
    std::optional<double> yeuxX;
};

struct Analyse {
    double largeur = 0;
    double hauteur = 0;
    QRectF zone;  // where the frame must stay; empty: the whole image
    std::vector<VisageCadrage> visages;
    double netX = 0;  // centre of the sharp area, when netTrouve
    double netY = 0;
    bool netTrouve = false;
    double angle = 0;  // straightening angle rendered for the analysis, degrees
};

enum class Source : int32_t { LigneDesYeux = 0, Visage = 1, ZoneNette = 2, Centre = 3 };
// "ligne des yeux", "visage", "zone nette", "centre" (any other value).
QString nomDeSource(Source source);

struct Cadrage {
    bool ok = false;
    QString raison;     // why no frame was found
    QStringList notes;  // remarks on the frame found
    QRectF cadre;       // fractions of the analysed image, within (0, 0, 1, 1)
    double angle = 0;
    Source source = Source::Centre;
    bool yeuxPlaces = false;  // eye line within 0.005 of the frame height of its place
    double echelle = 1;       // relative to the largest frame of the ratio in the zone
};

// Fills *analyse (a non-empty zone already set is kept). False only when the
// detector fails, with its message in *erreur (when not null).
bool analyserImage(const Image3& image, ai::DetecteurVisage* detecteur, Analyse* analyse, QString* erreur);
// The frame for the analysis; never fails but with ok false and a reason.
Cadrage calculerCadrage(const Analyse& analyse, const Reglages& reglages);
// Decodes (a JPEG reduced at decode), halves down to 1024 pixels, renders without crop nor effects
// (straightened first when asked) and analyses the photo file. The outputs
// may be null. False with "fichier illisible" (or the decoder's text),
// "rendu impossible" or the detector's text.
bool analyserPourRecadrage(const QString& chemin, const engine::DevelopParams& reglagesPhoto, float iso,
                           const Reglages& reglages, ai::DetecteurVisage* detecteur, Analyse* analyse,
                           engine::DevelopParams::Geometry* geometrie, QString* erreur, Image3* image);
// The program's face detector over the models folder (empty: the default
// one); null with the "Modèle de visages absent" message when the face
// models are not installed.
std::unique_ptr<ai::DetecteurVisage> creerDetecteur(QString* message, const std::string& dossierModeles);

}  // namespace vantorel::recadrageauto
