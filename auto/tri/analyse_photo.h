#pragma once
// The records of assisted culling and the measures of one image: centre
// sharpness, faces with their sharpness and eye openness, all on the image
// reduced to at most 1024 pixels on its longer side. Pure and re-entrant.

#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ai/face_models.h"
#include "ai/image_tools.h"

namespace vantorel {

namespace resources {
class CatalogResources;
}

namespace tri {

// One photo handed to the analysis and to the proposal.
struct PhotoATrier {
    qint64 id = -1;
    QString chemin;
    std::string reglages;  // develop JSON
    QString dateCapture;   // as the catalogue stores it; may be empty
    std::shared_ptr<const resources::CatalogResources> ressources;
};

struct MesureOeil {
    float ouverture = 0;  // lid opening / eye width
    float iris = 0;       // lid opening / iris diameter
    bool ferme = false;
};

struct MesureVisage {
    double x = 0, y = 0, w = 0, h = 0;  // box, fractions of the analysed image
    float score = 0;
    double nettete = -1;
    MesureOeil droit;
    MesureOeil gauche;
};

struct AnalysePhoto {
    qint64 photoId = 0;
    std::string empreinte;
    bool valide = false;
    QString erreur;
    QString source;
    int32_t largeur = 0;
    int32_t hauteur = 0;
    double netteteCentre = -1;
    bool yeuxEvalues = false;
    std::vector<MesureVisage> visages;

    // The best confident face's sharpness when there is one, else the centre's.
    double netteteSujet() const;
};

enum class Categorie : int { SansVisage = 0, Portrait = 1, Groupe = 2 };
enum class Motif : int { MoinsNet = 0, YeuxFermes = 1 };

using DetectionVisages = std::function<bool(const ai::PlanF32&, std::vector<ai::Visage>*, std::string*)>;

// A face counts from this score on (compared as float).
inline constexpr float kScoreConfiant = 0.8f;

// The closed-eye rule on two ratios.
inline bool oeilFerme(float ouverture, float iris) { return iris < 0.45f && ouverture < 0.18f; }

// The highest sharpness among confident faces; -1 without one.
double netteteVisages(const AnalysePhoto& analyse);
Categorie categorieDe(const AnalysePhoto& analyse);
// "sans visage", "portrait", "groupe", "?" for other values.
const char* nomCategorie(Categorie categorie);
// Only a less-sharp motive recommends a rejection by itself.
bool motifQualifie(Motif motif, Categorie categorie);
// The no-break space that fills the "%1" before a colon.
const QString& espaceInsecable();
QString texteYeuxNonEvalues();

// Lower lid entry k of the contour paired with upper lid entry 16 - k.
MesureOeil mesurerOeil(const ai::Visage& visage, bool droit);
// At most 1024 on the longer side (smooth), 8-bit RGB; null for null.
QImage ramenerPourAnalyse(const QImage& image);
// 3 channels of bytes / 255, row by row; empty when the image converts to null.
ai::PlanF32 planDepuisImage(const QImage& image);
// photoId, empreinte and source are left to the caller.
AnalysePhoto mesurerImage(const QImage& image, const DetectionVisages* detecteur);
// mesurerImage's first half: the image reduced, its size and centre
// sharpness; the reduced image in *reduite (may be null) when valid.
AnalysePhoto mesurerNettete(const QImage& image, QImage* reduite);
// Its second half on that reduced image: the faces, their sharpness and
// eyes, or the detector's error.
void mesurerVisages(AnalysePhoto& analyse, const QImage& reduite, const DetectionVisages& detecteur);

}  // namespace tri
}  // namespace vantorel
