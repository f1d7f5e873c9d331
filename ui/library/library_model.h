#pragma once
// The one list model through which the library's views see the photos of the
// open catalogue: one row per PhotoRecord of the current query, in the
// catalogue's order, the whole result held in memory. It answers the
// display, decoration (thumbnails from the loader, by size tier, with quick
// previews standing in) and tooltip roles and the custom roles below, writes
// the photo-id drag payload, and serves the thumbnail preloader.
//
// The catalogue is held through the shared handle every view and task uses
// (docs/ARCHITECTURE.md), so a switch or a closing never leaves it dangling
// under a running query. Interface thread only; the loader's answers arrive
// through queued connections.

#include <QAbstractListModel>
#include <QCache>
#include <QHash>
#include <QPixmap>
#include <QSet>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "catalog/listing_reuse.h"
#include "catalog/photo_filter.h"
#include "catalog/photo_record.h"
#include "ui/library/modele_vignettes.h"
#include "ui/tasks/taches.h"

class QMimeData;

namespace vantorel {

class Catalog;
class ThumbnailLoader;

// Where a view draws the library's thumbnails, so that an arriving one is
// brightened and scaled for its cell once, off the interface thread, before
// the model shows it. taillePeinte and garderReduite run on the interface
// thread, reduire on any thread.
class CibleVignettes {
public:
    virtual ~CibleVignettes() = default;
    // Device pixels at which the photo's thumbnail of `source` pixels is
    // drawn; empty when the photo has no cell.
    virtual QSize taillePeinte(qint64 photoId, const QSize& source) const = 0;
    // Keeps the copy of `dessinee` (the thumbnail as drawn, brightened when
    // that display is on) that the paint draws at `taille`: its smooth scale
    // to cover `taille`, keeping its ratio, made by the model.
    virtual void garderReduite(const QPixmap& dessinee, const QSize& taille, const QImage& reduite) = 0;
};

class LibraryModel : public QAbstractListModel, public ModeleVignettes {
    Q_OBJECT

public:
    enum Role {
        IdRole = Qt::UserRole + 1,        // qint64 photo id
        PathRole = Qt::UserRole + 2,      // QString file path
        RatingRole = Qt::UserRole + 3,    // int 0..5
        FlagRole = Qt::UserRole + 4,      // int: -1 rejected, 0 none, 1 picked
        ColorLabelRole = Qt::UserRole + 5,
        CameraRole = Qt::UserRole + 6,    // camera model
        HasJpegRole = Qt::UserRole + 7,   // RAW with a JPEG/HEIC twin (filled only when the filter asks)
        CopyNameRole = Qt::UserRole + 8,  // empty for a master
        AspectRole = Qt::UserRole + 10,   // double width / height as displayed, 0 when unknown
        BlurRole = Qt::UserRole + 11,     // bool blur badge
        ExifRole = Qt::UserRole + 12,     // short capture strip "ISO · focal · aperture"
        ThumbFailureRole = Qt::UserRole + 13,  // int 0 none, 1 missing, 2 unreadable, 3 no image, 4 refused
        GenerativeRole = Qt::UserRole + 14,    // bool generative fills
    };

    // Placeholders' fingerprints: a quick preview answered from rendered
    // files or the develop cache, and one answered from the file itself.
    static constexpr quint64 kHashApercu = 0xFFFFFFFFFFFFFFFEull;
    static constexpr quint64 kHashRepli = 0xFFFFFFFFFFFFFFFDull;
    // Fingerprint bit inverted by interim answers from the develop cache.
    static constexpr quint64 kBitInterim = 0x8000000000000000ull;

    // The loader must outlive the model; it is required for thumbnails.
    explicit LibraryModel(ThumbnailLoader* loader, QObject* parent = nullptr);
    ~LibraryModel() override;

    // Attaches a catalogue (null detaches): forgets the thumbnails of the
    // previous one, raises generationCatalogue, lists and reloads the blur
    // scores. With `lister` false the model starts empty and waits for the
    // rows of whoever drives it (setRows): a window listing in the background
    // does not pay for a second, blocking listing.
    void setCatalog(std::shared_ptr<Catalog> catalog, bool lister = true);
    void setFilter(const PhotoFilter& filter);
    // Lists the catalogue again for the current filter: one model reset.
    // After a reload whose rows are still untouched, the records of the
    // photos not written since are taken over rather than read again.
    void reload();
    // Rows listed elsewhere (the background listing), installed in one reset.
    void setRows(const PhotoFilter& filter, std::vector<PhotoRecord> rows);
    // The same from a shared list, read in place and copied only on the
    // first change of a row (an import's insertion, a row read again).
    void setRows(const PhotoFilter& filter, std::shared_ptr<const std::vector<PhotoRecord>> rows);
    // During an import: inserts the new photos of the current filter in
    // place. Returns the rows inserted, 0 when nothing changed or no
    // catalogue is open, -1 when a listed photo left the list (model reset).
    int syncWithCatalog();
    // Reads one photo again from the catalogue; nothing when it is gone.
    void refreshRow(int row);
    // Changes one row in place, without reading the catalogue: a write still
    // queued shows at once (and a refused one is put back the same way).
    void modifierLigne(int row, const std::function<void(PhotoRecord&)>& changer);

    const PhotoRecord* recordAt(int row) const override;
    int rowForId(qint64 photoId) const override;
    const PhotoFilter& filter() const { return filter_; }
    std::shared_ptr<Catalog> catalogue() const override { return catalog_; }
    qint64 generationCatalogue() const override { return qint64(generationCatalogue_); }
    int palierVignette() const override { return palierVignette_; }
    ThumbnailLoader* loader() const { return loader_; }

    // Qt model.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Photo-id drag payload: a QDataStream of one QList<qint64>.
    static const QString& photoIdsMime();
    static QByteArray encodePhotoIds(const QList<qint64>& ids);
    // Empty for corrupt or truncated data, never a partial list; a claimed
    // count larger than the bytes can hold reserves nothing.
    static QList<qint64> decodePhotoIds(const QByteArray& payload);

    // HTML tooltip of a photo (lines joined by "<br>"), empty with nothing to show.
    static QString tooltipFor(const PhotoRecord& record);
    // "ISO · focal · aperture" without units, empty with no capture settings.
    static QString captureStrip(const PhotoRecord& record);

    // Thumbnail size tier asked of the loader (at least 1); no signal.
    void definirPalierVignette(int palier);
    // Re-reads the blur-badge setting and threshold; with reloadScores the
    // culling memory's sharpness scores too. Signals role 267 of all rows.
    void refreshBlurBadgePrefs(bool reloadScores);
    // Generative fills in the record's settings, memoised by settings hash.
    bool estGeneratif(const PhotoRecord& record) const;
    // Width over height as displayed (0 when unknown): the orientation, then
    // the quarter turns and crop of the develop settings. A text still owed
    // by its listing is not read for this: the shape last read for the photo
    // stands in, else the orientation alone.
    double rapportAffiche(const PhotoRecord& record) const;
    // The same from a given settings text (the orientation alone when it
    // cannot be read).
    static double rapportAvecReglages(const PhotoRecord& record, const std::string& reglages);
    // Keeps the image as the photo's pixmap for `palier` (cost in KiB).
    void rangerPixmap(qint64 photoId, const QImage& image, int palier) const;
    // A full thumbnail (or an interim one) for the photo, kept at once.
    void recevoirVignette(qint64 photoId, const QImage& image, quint64 paramsHash, int palier);
    // The same as it comes from the loader: first scaled for the cell that
    // shows it, when a view has one, then kept (in arrival order).
    void accueillirVignette(qint64 photoId, const QImage& image, quint64 paramsHash, int palier);

    // State, for the views and the tests.
    bool aPixmap(qint64 photoId) const { return pixmaps_.contains(photoId); }
    int palierStocke(qint64 photoId) const { return paliers_.value(photoId, 0); }
    quint64 empreinteStockee(qint64 photoId) const { return empreintes_.value(photoId, ~0ull); }
    QString refusDe(qint64 photoId) const { return refus_.value(photoId); }
    bool apercuDemande(qint64 photoId) const { return apercusDemandes_.contains(photoId); }

    // The view whose cells arriving thumbnails are scaled for (not owned;
    // null: each is shown at once and scaled by the paint). An owner other
    // than the current one clears nothing.
    void poserCibleVignettes(CibleVignettes* cible) { cible_ = cible; }
    void retirerCibleVignettes(const CibleVignettes* cible) {
        if (cible_ == cible) cible_ = nullptr;
    }
    // Arrivals still being scaled or waiting for their batch, for the tests
    // and benchmarks.
    int vignettesEnPreparation() const { return preparations_.enCours; }
    // Scaled arrivals are kept in batches, one posted event each, so that a
    // paint comes between them: at most kLotVignettes arrivals a batch, and
    // none started once kLotMillisecondes have passed; one dataChanged per
    // run of neighbouring rows a batch.
    static constexpr int kLotVignettes = 12;
    static constexpr int kLotMillisecondes = 3;
    // Arrivals kept by the last batch, and batches run, for the tests.
    int dernierLot() const { return preparations_.dernierLot; }
    int lotsAppliques() const { return preparations_.lots; }
    bool vignetteEnPreparation(qint64 photoId) const { return preparations_.parPhoto.contains(photoId); }

    // ModeleVignettes.
    QAbstractItemModel* modeleQt() override { return this; }
    int nombreLignes() const override { return int(lignes().size()); }

public slots:
    void onThumbnailReady(qint64 photoId, const QImage& image, quint64 paramsHash);
    void onDemandesJetees();
    void onEchecVignette(qint64 photoId, int etat);
    void onApercuRapide(qint64 photoId, const QImage& image, quint64 generationCatalogue, bool rendus);

private:
    QVariant decoration(const PhotoRecord& record) const;
    // The record's develop fingerprint; remembered by photo id for records
    // without resources (their fingerprint changes only with their text),
    // forgotten whenever rows are replaced.
    quint64 empreinteDe(const PhotoRecord& record) const;
    void refuser(qint64 photoId, const QString& raison);
    void apercuRapideMaintenant(qint64 photoId, const QImage& image, quint64 generationCatalogue, bool rendus);
    // Runs `ranger` (which stores `image` through rangerPixmap) once the
    // image is scaled for its cell, in arrival order for each photo; at once
    // when no view draws the photo.
    void preparerPuisRanger(qint64 photoId, const QImage& image, std::function<void()> ranger);
    // The form of a pixmap made of a 24-bit RGB picture (interface thread).
    static QImage::Format formePixmapRgb888();
    // Keeps the photo's first waiting arrival if it is ready; false if none is.
    bool appliquerPreparee(qint64 photoId);
    void prevoirLot();
    void appliquerLot();
    // dataChanged of one row, held until the end of a running batch.
    void signalerLigne(int ligne, const QList<int>& roles);
    void customEvent(QEvent* event) override;
    void reconstruireIndex();
    void signalerTout(int role);

    std::shared_ptr<Catalog> catalog_;
    ThumbnailLoader* loader_ = nullptr;
    PhotoFilter filter_;
    quint64 generationCatalogue_ = 0;
    // The rows: a list of the model's own, or a shared one read in place
    // until a row changes.
    const std::vector<PhotoRecord>& lignes() const { return partagees_ ? *partagees_ : rows_; }
    std::vector<PhotoRecord>& lignesModifiables();
    // Both lists let go (freed on a pool thread).
    void lacherLignes();
    std::vector<PhotoRecord> rows_;
    std::shared_ptr<const std::vector<PhotoRecord>> partagees_;
    // Where the rows stand in the catalogue's changes when they are a
    // listing of reload's, untouched since (zero otherwise): the next reload
    // reads only the photos written in between.
    ListingMark marque_;
    QHash<qint64, int> rowById_;
    // Thumbnail state, filled by the const decoration role.
    mutable QHash<qint64, quint64> empreintes_;
    mutable QHash<qint64, QString> refus_;
    mutable QHash<qint64, int> echecs_;
    mutable QCache<qint64, QPixmap> pixmaps_;
    mutable QHash<qint64, int> paliers_;
    mutable QSet<qint64> apercusDemandes_;
    int palierVignette_ = 360;
    mutable QHash<qint64, std::pair<quint64, bool>> memoGeneratif_;
    // Displayed shape by photo id: the settings hash and the ratio, kept
    // across listings for the texts they leave unread.
    mutable QHash<qint64, std::pair<quint64, double>> formes_;
    mutable QHash<qint64, quint64> empreintesLignes_;
    bool badgeFlouActif_ = false;
    double seuilFlou_ = 0.0;
    QHash<qint64, double> nettetes_;
    // Arriving thumbnails scaled for their cells on the model's own pool.
    struct Preparation {
        std::function<void()> ranger;
        QPixmap pixmap;    // what rangerPixmap keeps
        QImage renforcee;  // brightened copy made with it (null: none)
        bool renfort = false;
        QSize taille;      // empty: nothing to scale
        QImage reduite;
        bool prete = false;
    };
    struct Preparations {
        QHash<qint64, std::deque<std::shared_ptr<Preparation>>> parPhoto;
        // Photos with a ready arrival, in the order they became ready.
        std::deque<qint64> pretes;
        int enCours = 0;
        quint64 epoque = 0;
        bool lotPrevu = false;
        bool lotActif = false;
        int dernierLot = 0;
        int lots = 0;
        // Rows changed by the running batch, with their roles.
        std::vector<std::pair<int, QList<int>>> lignes;
    } preparations_;
    CibleVignettes* cible_ = nullptr;
    // Used by rangerPixmap for that photo while set.
    mutable const QPixmap* pixmapPreparee_ = nullptr;
    qint64 idPreparee_ = 0;
    // The scaling jobs, a processor left to the interface thread when there
    // are two; none outlives the model it answers.
    taches::GroupeTaches tachesPreparations_{this, taches::Pool::Vignettes};
};

}  // namespace vantorel
