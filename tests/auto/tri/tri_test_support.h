#pragma once
// Synthetic face meshes and pictures for the assisted-culling tests.

#include <QImage>

#include <cmath>
#include <cstdint>

#include "ai/face_models.h"
#include "ai/face_regions.h"
#include "auto/tri/analyse_photo.h"

namespace vantorel::tri::essais {

inline void poserPoint(ai::Visage& v, int i, float x, float y) {
    v.points[size_t(3 * i)] = x;
    v.points[size_t(3 * i + 1)] = y;
}

// One eye of the mesh: corners `largeur` apart on y = cy, lower lid entry k
// (1..7) at the corner line, upper entry 16 - k above it at `hauteurs[k]`,
// the iris of radius `rayon`. hauteurs[k] is the opening at lower entry k.
inline void poserOeil(ai::Visage& v, bool droit, float x0, float cy, float largeur, const float hauteurs[8],
                      float rayon) {
    const auto& contour = ai::indicesDeRegion(droit ? ai::RegionVisage::OeilDroit : ai::RegionVisage::OeilGauche);
    const auto& iris = ai::indicesDeRegion(droit ? ai::RegionVisage::IrisDroit : ai::RegionVisage::IrisGauche);
    for (int k = 0; k <= 8; ++k) poserPoint(v, contour[size_t(k)], x0 + largeur * float(k) / 8.0f, cy);
    for (int k = 1; k <= 7; ++k)
        poserPoint(v, contour[size_t(16 - k)], x0 + largeur * float(k) / 8.0f, cy - hauteurs[k]);
    const float cx = x0 + largeur / 2.0f;
    poserPoint(v, iris[0], cx, cy);
    poserPoint(v, iris[1], cx + rayon, cy);
    poserPoint(v, iris[2], cx, cy - rayon);
    poserPoint(v, iris[3], cx - rayon, cy);
    poserPoint(v, iris[4], cx, cy + rayon);
}

// A face whose two eyes have the lid opening `ouverture` (same at every lid
// pair) over a 40-pixel eye width and an iris of radius `rayon`.
inline ai::Visage visageYeux(float ouvertureD, float ouvertureG, float rayon = 5.0f, float score = 0.95f,
                             float gauche = 100, float haut = 100, float droite = 300, float bas = 320) {
    ai::Visage v;
    v.score = score;
    v.gauche = gauche;
    v.haut = haut;
    v.droite = droite;
    v.bas = bas;
    const float hd[8] = {0, ouvertureD, ouvertureD, ouvertureD, ouvertureD, ouvertureD, ouvertureD, ouvertureD};
    const float hg[8] = {0, ouvertureG, ouvertureG, ouvertureG, ouvertureG, ouvertureG, ouvertureG, ouvertureG};
    poserOeil(v, true, 120, 180, 40, hd, rayon);
    poserOeil(v, false, 220, 180, 40, hg, rayon);
    return v;
}

// A grey picture with black and white squares of `cote` pixels: sharp edges.
inline QImage damier(int w, int h, int cote = 8) {
    QImage image(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y) {
        uchar* p = image.scanLine(y);
        for (int x = 0; x < w; ++x) {
            const uchar g = ((x / cote + y / cote) % 2) != 0 ? 230 : 25;
            p[3 * x] = p[3 * x + 1] = p[3 * x + 2] = g;
        }
    }
    return image;
}

// A detection function that gives these faces.
inline DetectionVisages detection(std::vector<ai::Visage> visages) {
    return [visages](const ai::PlanF32&, std::vector<ai::Visage>* sortie, std::string*) {
        *sortie = visages;
        return true;
    };
}

inline AnalysePhoto analyseAvecVisages(std::initializer_list<std::pair<float, double>> scoresNettetes) {
    AnalysePhoto a;
    a.valide = true;
    a.yeuxEvalues = true;
    a.netteteCentre = 12;
    for (const auto& [score, nettete] : scoresNettetes) {
        MesureVisage m;
        m.score = score;
        m.nettete = nettete;
        a.visages.push_back(m);
    }
    return a;
}

// A measured photo with one confident face, as the store keeps it.
inline AnalysePhoto analyseStockable(qint64 id, const std::string& empreinte) {
    AnalysePhoto a;
    a.photoId = id;
    a.empreinte = empreinte;
    a.valide = true;
    a.source = QStringLiteral("décodeur partagé");
    a.largeur = 1024;
    a.hauteur = 683;
    a.netteteCentre = 42.5;
    a.yeuxEvalues = true;
    MesureVisage v;
    v.x = 0.25;
    v.y = 0.125;
    v.w = 0.5;
    v.h = 0.375;
    v.score = 0.875f;
    v.nettete = 17.25;
    v.droit = {0.25f, 0.5f, false};
    v.gauche = {0.0625f, 0.125f, true};
    a.visages.push_back(v);
    return a;
}

}  // namespace vantorel::tri::essais
