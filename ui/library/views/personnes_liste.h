#pragma once
// The widget-free rules of the people page: which faces it shows, what it
// lists from the people index (order, face shown, photos of each person) and
// the round thumbnail's square crop around a face. What they read comes from
// the index file beside the catalogue: any value is taken, none trusted.
// Any thread.

#include <QHash>
#include <QImage>
#include <QSet>

#include <string>
#include <vector>

#include "people/index_personnes.h"

namespace vantorel::ai {
struct PlanF32;
}

namespace vantorel::personnes {

// The side of a face thumbnail, in pixels.
inline constexpr int kCoteVignette = 64;

// Shown when its detection quality is at least 0.70 (a 32-bit comparison
// with 0.7f) or when the uncertain faces are shown.
bool visageVisible(const people::Visage& visage, bool montrerIncertains);

// What the page lists.
struct ListePersonnes {
    // The people with at least one visible face: confirmed ones first, then
    // by name in UTF-8 byte order (unnamed first), then by number of faces
    // descending, then in the order given.
    std::vector<people::Personne> affichees;
    // Person id to the face shown: its visible face of highest quality, the
    // lowest face id among equals.
    QHash<qint64, qint64> representatifs;
    // Face id to that face, for the faces shown.
    QHash<qint64, people::Visage> visagesMontres;
    // Person id to its catalogue photos shown: those of its visible faces
    // that hold, for a confirmed person, one of its confirmed faces.
    QHash<qint64, QSet<qint64>> photos;
    // Face id to its person, for every face that belongs to one.
    QHash<qint64, qint64> personneDuVisage;
};

// `personnes` as the index lists them (most faces first, then id); `membres`
// the faces that belong to someone, by ascending face id.
ListePersonnes composerListe(const std::vector<people::Personne>& personnes,
                             const std::vector<people::Visage>& membres, bool montrerIncertains);

// One face thumbnail to cut: the face and its box.
struct DemandeVignette {
    qint64 visage = 0;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
// The thumbnails to cut from one photo file.
struct FichierVignettes {
    std::string chemin;
    std::vector<DemandeVignette> visages;
};

// The faces shown by `liste` (people in display order) with no thumbnail in
// `faites`, grouped by photo file (`chemins`: index photo row to its path),
// files in the order they first appear; a face whose photo row has no path
// is left out.
std::vector<FichierVignettes> vignettesAFaire(const ListePersonnes& liste, const QHash<qint64, std::string>& chemins,
                                              const QHash<qint64, QImage>& faites);

// The 64 x 64 RGB thumbnail of the face box (fractions of the plane's width
// and height) from an RGB plane: the square of 1.3 times the box's longer
// side around its centre, sampled at the nearest pixel, the edge pixels
// repeated outside the plane. Null when the plane is not W x H x 3 values,
// when the square is under 2 pixels or when the box is not finite.
QImage vignetteVisage(const ai::PlanF32& plan, float x0, float y0, float x1, float y1);

}  // namespace vantorel::personnes
