#pragma once
// The automatic crop turned into stored crops: one photo's develop settings
// in memory, one catalogue photo with its history step, and a batch of
// photos with progress, stop and the record its undo restores from.

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "auto/recadrage_auto.h"
#include "auto/recadrage_auto_cadrage.h"
#include "engine/model/develop_params.h"

namespace vantorel {
class Catalog;
}

namespace vantorel::recadrageauto {

// Result codes of a photo.
inline constexpr int kRecadree = 0;
inline constexpr int kLaissee = 1;
inline constexpr int kEchec = 2;

struct ResultatPhoto {
    int statut = kEchec;
    QString message;  // reason (left) or error (failed)
    Cadrage cadrage;
    std::string avant;  // stored settings text before
    std::string apres;  // settings text after the crop
};

// Crops the settings in memory; message and cadrage may be null.
int recadrerReglages(const QString& chemin, float iso, const Reglages& reglages, ai::DetecteurVisage* detecteur,
                     engine::DevelopParams* params, QString* message, Cadrage* cadrage);
// Crops one catalogue photo; with ecrire, stores the result and its history
// step in one transaction, only while the stored text is the one read.
// verrou (may be null) is held around every catalogue access.
ResultatPhoto recadrerUnePhoto(Catalog& catalogue, qint64 id, const Reglages& reglages,
                               ai::DetecteurVisage* detecteur, bool ecrire, QMutex* verrou);

class RecadrageAutoLot : public QObject {
    Q_OBJECT

public:
    struct Bilan {
        int recadrees = 0;
        int laissees = 0;
        int echecs = 0;
        bool annule = false;
        bool avecVisages = false;
        QString messageVisages;
        QList<qint64> ids;  // photos cropped, with their texts before and after
        QStringList avant;
        QStringList apres;
        QStringList raisons;  // of the photos left as they were
    };

    // Keeps the catalogue handle until lacherCatalogue; starts nothing.
    RecadrageAutoLot(std::shared_ptr<Catalog> catalogue, std::vector<qint64> ids, Reglages reglages,
                     QObject* parent = nullptr);

    // A detector the batch uses in place of making its own (not owned).
    void poserDetecteur(ai::DetecteurVisage* detecteur) { detecteur_ = detecteur; }
    // Valid once termine has been emitted.
    const Bilan& bilan() const { return bilan_; }
    // Stops before the next photo and forgets the catalogue; any thread. A
    // write in progress completes first.
    void lacherCatalogue();
    // Restores the photos of the record whose settings are still those the
    // batch wrote; the others count as conflicts. Returns those restored.
    static int revenir(Catalog& catalogue, const Bilan& bilan, int* conflits);

public slots:
    // Runs the whole batch in the calling thread.
    void executer();

signals:
    void progression(int faites, int total);
    void termine();

private:
    std::shared_ptr<Catalog> catalogue_;
    QMutex verrou_;
    std::vector<qint64> ids_;
    Reglages reglages_;
    std::atomic<bool> arreter_{false};
    std::optional<ai::DetecteurVisage*> detecteur_;
    Bilan bilan_;
};

}  // namespace vantorel::recadrageauto
