#pragma once
// The slideshow project: its views, the video formats, the limits every
// project is kept within, the time line of views and cross-fades, the photos
// of the views found again among catalogue photos, and the two image
// operations every frame is made of. Free functions, pure, any thread.

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>

#include "catalog/photo_record.h"

namespace vantorel::diaporama {

// One view: the photo (found again by id, else by size and path) and the
// seconds it occupies on the time line, fade-in included.
struct DiaporamaEntree {
    std::int64_t id = -1;
    std::int64_t empreinte = 0;  // the photo file's size in bytes
    QString chemin;
    QString nom;
    double duree_s = 4;

    bool operator==(const DiaporamaEntree&) const = default;
};

struct DiaporamaProjet {
    QString nom;
    int largeur = 1920;  // pixels
    int hauteur = 1080;
    int cadence = 30;    // frames per second
    double transition_s = 0.5;  // cross-fade between consecutive views; 0 = hard cut
    QString audio;       // soundtrack path; empty = silent
    QList<DiaporamaEntree> entrees;

    bool operator==(const DiaporamaProjet&) const = default;
};

struct DiaporamaFormat {
    QString id;
    QString libelle;
    QSize taille;
};

// "hd" 1920 × 1080 and "uhd" 3840 × 2160, in that order.
QList<DiaporamaFormat> diaporamaFormats();

// What shows at one instant: `precedente` fading into `courante` by `fondu`
// (0..1), or `courante` alone (`precedente` -1, `fondu` 1).
struct DiaporamaPlan {
    int courante = -1;
    int precedente = -1;
    double fondu = 1;
};

struct DiaporamaPhotosResolues {
    QList<PhotoRecord> photos;  // one per view; id -1 for a view not found
    QStringList manquantes;     // "nom (chemin)" per view not found
};

// Limits: transition 0..3 s; each duration max(transition, 0.5)..60 s; sides
// 32..8192, even; rate 1..120; a blank name becomes "Diaporama". True when
// the record changed.
bool diaporamaNormaliser(DiaporamaProjet& projet);

QSize diaporamaTailleCadre(const DiaporamaProjet& projet);

// The timing functions expect a normalised project.
double diaporamaDureeTotale(const DiaporamaProjet& projet);
std::int64_t diaporamaNombreImages(const DiaporamaProjet& projet);
double diaporamaDebutEntree(const DiaporamaProjet& projet, int i);
DiaporamaPlan diaporamaPlanA(const DiaporamaProjet& projet, double t);

// Whether two durations agree within one frame plus a millisecond.
bool diaporamaDureeCoherente(double a, double b, int cadence);

DiaporamaPhotosResolues diaporamaResoudrePhotos(const DiaporamaProjet& projet, const QList<PhotoRecord>& photos);

// The whole image scaled into `cadre`, centred on black (RGB32); black for a
// null image.
QImage diaporamaImageCadree(const QImage& image, const QSize& cadre);

// `a` cross-faded towards `b` (same size) by t (0 gives a, 1 gives b), RGB32.
QImage diaporamaImageFondu(const QImage& a, const QImage& b, double t);

// The same into `sortie`, whose pixels are reused when it already has a's
// size in RGB32 and shares them with no other image.
void diaporamaImageFonduDans(const QImage& a, const QImage& b, double t, QImage& sortie);

}  // namespace vantorel::diaporama
