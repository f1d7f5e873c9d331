#pragma once
// The Auto mode's culling pass: a working image per photo, its measures
// (subject sharpness, confident faces' eyes, exposure, difference hash) and
// one decision over all photos (keep, to check, reject) with reason texts and
// burst numbers. The loader and the measure keep no state (several worker
// threads at once); the decision is pure.

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <utility>

#include "auto/tri/analyse_photo.h"
#include "ui/library/reglages_culling.h"

namespace vantorel::autotri {

struct PhotoCulling {
    qint64 id = 0;
    QString chemin;
    QDateTime datePrise;  // invalid when unknown
};

struct MesureCulling {
    qint64 id = 0;
    bool valide = false;
    QString erreur;
    double nettete = -1;
    bool visage = false;
    bool yeuxEvalues = false;
    QList<std::pair<float, float>> yeux;  // (ouverture, iris) per confident face
    double luminance = 0;
    double partBrulee = 0;
    quint64 empreinte = 0;  // difference hash of the reduced image
};

struct DecisionCulling {
    qint64 id = 0;
    int verdict = 0;  // 1 keep, 0 to check, -1 reject
    QStringList raisons;
    int rafale = -1;
};

QImage chargerPourCulling(const tri::PhotoATrier& photo, const QString& dossierCache, QString* source = nullptr,
                          QString* erreur = nullptr);
MesureCulling mesurer(const QImage& image, const tri::DetectionVisages* detecteur);
QList<DecisionCulling> decider(const QList<PhotoCulling>& photos, const QList<MesureCulling>& mesures,
                               const ReglagesCulling& reglages);

// The reasons in the current language.
QString raisonFloue();
QString raisonYeuxFermes();
QString raisonSombre();
QString raisonBrulee();
QString raisonRafale();

enum class Raison { Floue, YeuxFermes, Sombre, Brulee, Rafale };
// Every form a stored reason may take: the French text, the current
// translation and those of the translation files in ":/i18n".
QStringList formesRaison(Raison raison);
// Whether `texte` (one reason, as stored) is that reason in any language.
bool estRaison(const QString& texte, Raison raison);

}  // namespace vantorel::autotri
