#pragma once
// Prepares thumbnails in the background before the user scrolls to them: the
// rows on screen first, then the rows around them moving outwards, then, for
// catalogues of at most 20,000 photos, every other photo of the catalogue,
// a few requests at a time. What it prepared stays known while the catalogue
// stays the same, so a later pass only asks for photos whose settings or
// thumbnail size changed. One per library model, its child; interface thread
// only.

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "ui/tasks/taches.h"

class QAbstractItemModel;

namespace vantorel {

class Catalog;
class ModeleVignettes;
class ThumbnailLoader;

class PrechargementVignettes : public QObject {
    Q_OBJECT

public:
    // First and last rows on screen.
    using PlageVisible = std::function<std::pair<int, int>()>;

    // The model's preloader, made as its child on first use; a callback given
    // replaces the stored one (an empty one keeps it). Null without a model.
    static PrechargementVignettes* pour(ThumbnailLoader* chargeur, ModeleVignettes* modele, PlageVisible plage);

    PrechargementVignettes(ThumbnailLoader* chargeur, ModeleVignettes* modele, QObject* parent);
    ~PrechargementVignettes() override;

    // "bibliotheque/prechargementVignettes", and its value (true when absent).
    static QString cleReglage();
    static bool active();

    // Starts a new pass when the setting is on and a loader, model and
    // catalogue exist; stops any pass in progress first. The rows of the
    // model are queued at once; the catalogue's other photos (at most
    // 20,000) are listed on a worker thread and queued when they arrive.
    void relancer();
    // Stops the pass; answers still on their way are ignored.
    void arreter();
    // The model is gone, or lists another catalogue than at the last start.
    bool catalogueChange() const;
    // Requests in flight at most: 1 to 2, from the loader's pool size.
    int enVolMax() const;

    void reconstruireFile();
    void nourrir();
    void terminerSiFini();

    // Observed by tests and the status line.
    bool enMarche() const { return enMarche_; }
    bool listageEnCours() const { return listageEnCours_; }
    quint64 ticket() const { return ticket_; }
    const std::deque<qint64>& file() const { return file_; }
    int nombreEnVol() const { return nombreEnVol_; }
    bool estPrepare(qint64 photoId) const { return prepares_.contains(photoId); }
    qint64 dureeDernierePasseMs() const { return dureeMs_; }

    static constexpr int kMaxListeComplete = 20000;
    static constexpr int kEntreesParEtape = 64;
    static constexpr int kGardesEnMemoire = 200;

public slots:
    void onFini(qint64 photoId, quint64 ticket, int issue);
    void onDemandesJetees();
    void onModeleReinitialise();

signals:
    void passeTerminee(int preparees, int dejaPretes, int echecs, qint64 dureeMs);

private:
    void etapeMinuterie();
    void recevoirListe(std::vector<qint64> ids);

    QPointer<ThumbnailLoader> chargeur_;
    ModeleVignettes* modele_;
    QPointer<QAbstractItemModel> objetModele_;
    PlageVisible plage_;
    // Identity of the catalogue seen at the last start, without keeping it open.
    std::weak_ptr<Catalog> catalogueVu_;
    qint64 generationVue_ = -1;
    // The catalogue a running pass reads photos from; released when it stops.
    std::shared_ptr<Catalog> catalogue_;
    bool etapeDifferee_ = false;
    std::deque<qint64> file_;
    std::vector<qint64> tous_;
    QHash<qint64, qint64> prepares_;
    QHash<qint64, qint64> enVol_;
    int envoyes_ = 0;
    int nombreEnVol_ = 0;
    quint64 ticket_ = 1;
    bool enMarche_ = false;
    bool listageEnCours_ = false;  // the pass waits for the catalogue's list
    QElapsedTimer chrono_;
    int preparees_ = 0;
    int dejaPretes_ = 0;
    int echecs_ = 0;
    qint64 dureeMs_ = 0;
    // The catalogue's listing (newest pass only), and the restart of the
    // queue after dropped requests or a model reset, 250 ms after the last.
    taches::DerniereTache listage_;
    taches::Compresseur reprise_;
};

}  // namespace vantorel
