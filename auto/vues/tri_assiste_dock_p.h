#pragma once
// What the dock's source files share: the messages of its background work
// and the small helpers of its rows and texts.

#include <QImage>
#include <QPixmap>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

#include "auto/tri/analyseur_tri.h"
#include "auto/vues/tri_assiste_dock.h"

class QLabel;
class QWidget;

namespace vantorel {

struct ArretAnalyse;

struct TriAssisteDock::MessageRun {
    enum Genre { Progression, PreparationVisages, PremierPassage, Fin };
    Genre genre = Progression;
    std::shared_ptr<ArretAnalyse> run;  // the run that sent it
    bool visages = false;               // progress of the face pass
    int faites = 0;
    int total = 0;
    tri::BilanTri bilan;
    std::vector<tri::PhotoATrier> photos;
    int ignorees = 0;
    QString erreur;
};

struct TriAssisteDock::ResultatVignette {
    bool fin = false;  // the load's end, after its last result
    qint64 photoId = 0;
    QImage image;
    std::uint64_t generation = 0;
    std::shared_ptr<const resources::CatalogResources> ressources;
    unsigned long long generationRessources = 0;
    QString note;
};

// A word-wrapped caption label in the primary or secondary text colour, its
// text always plain.
QLabel* etiquetteTri(const QString& texte, QWidget* parent, bool secondaire);
// "n singular" below 2, "n plural" from 2 on.
QString compteAccorde(int n, const QString& singulier, const QString& pluriel);
// The 72-point rounded square of a thumbnail, covered by the image (cropped)
// or filled with the raised token when null.
QPixmap pixmapVignette(const QImage& image, qreal ratio);

}  // namespace vantorel
