/*
 * Shows a catalogue's collections as cover tiles and reports a click as a collection id. A refresh
 * builds the tiles, notes in enAttente_ which tiles use which cover photo, and only then asks the
 * loader for the images. Answers come back by photo id and are written into the tiles' data roles;
 * the delegate paints from those roles alone and knows neither the catalogue nor the loader. A
 * rebuild empties the map, so a late answer for a photo that no longer covers an album changes
 * nothing. The demo panel follows the same path over a catalogue it generates on a worker pool.
 */
#include "ui/publish/albums_panel.h"

#include "catalog/catalog.h"
#include "catalog/photo_filter.h"
#include "metadata/formulation_comptes.h"
#include "ui/library/restriction_volet.h"
#include "ui/library/thumbnail_loader.h"
#include "ui/publish/entete_espace.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/formulation.h"
#include "ui/shell/widgets/theme.h"
#include "ui/tasks/taches.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <memory>
#include <unordered_map>

namespace vantorel {

namespace {

// The cover scaled to cover `zone` (aspect kept, smooth) and its centre
// cut out, at the screen's pixel ratio.
QImage couvertureAjustee(const QImage& image, QSize zone, qreal ratio) {
    // Works in device pixels: a zone of 207 by 141 at ratio 2 gives 414 by 282.
    const QSize pixels = (QSizeF(zone) * ratio).toSize();
    const QImage echelle = image.scaled(pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    // Expanding leaves an excess on one axis at most, and half of it is cut from each side. A 320
    // by 240 image for 207 by 141 pixels scales to 207 by 155, and the copy starts 7 rows down.
    QImage centre = echelle.copy((echelle.width() - pixels.width()) / 2, (echelle.height() - pixels.height()) / 2,
                                 pixels.width(), pixels.height());
    // With the ratio set, drawing at a point covers the zone in logical units; without it the
    // image would come out twice too large at ratio 2.
    centre.setDevicePixelRatio(ratio);
    return centre;
}

// Paints one tile: rounded cover or status text, outline, name, then a second line. All that
// varies is read from the item's roles, so changing a tile means setting its data.
class AlbumDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const theme::Jetons& j = theme::detail::gJetons;
        const QRect r = option.rect;
        p->save();
        p->setRenderHint(QPainter::Antialiasing, true);
        p->setRenderHint(QPainter::SmoothPixmapTransform, true);
        const QRectF couverture(QPointF(r.left() + 4, r.top() + 4), QPointF(r.right() - 4, r.top() + 145));
        QPainterPath contour;
        contour.addRoundedRect(couverture, 3, 3);
        // Filled before the image is looked at, so a tile whose cover has not arrived still shows
        // its rounded frame.
        p->fillPath(contour, j.input);

        const QImage image = index.data(AlbumsPanel::RoleCouverture).value<QImage>();
        QFont f = p->font();
        // Qt refuses a pixel size of zero or less, hence the floor of 1.
        f.setPixelSize(std::max(1, j.fontbase));
        if (!image.isNull()) {
            const QSize zone = couverture.size().toSize();
            const qreal ratio = p->device() != nullptr ? p->device()->devicePixelRatioF() : 1.0;
            // Scaled once, at its first paint: covers of tiles out of sight cost nothing.
            const QSize pixels = (QSizeF(zone) * ratio).toSize();
            // The size is compared as well as the key: a move to a screen of another pixel ratio
            // keeps the key but needs a new scaling.
            auto it = ajustees_.find(image.cacheKey());
            if (it == ajustees_.end() || it->size() != pixels) {
                // Bounds the cache, whose old keys are not removed one by one when covers are
                // replaced. Clearing invalidates the iterator, which the insertion just below sets
                // again.
                if (ajustees_.size() > 1000) ajustees_.clear();
                it = ajustees_.insert(image.cacheKey(), couvertureAjustee(image, zone, ratio));
            }
            const QImage& peinte = *it;
            // A second save confines the clip to the image; the outline and the texts under the
            // cover are drawn after it is lifted.
            p->save();
            p->setClipPath(contour);
            p->drawImage(couverture.topLeft(), peinte);
            p->restore();
        } else {
            p->setFont(f);
            p->setPen(j.txtdis);
            // An empty album says so whatever its state. States 0 and 4 have no text here: 0 is a
            // cover not delivered yet, and 4 is a refusal explained in the tooltip.
            const int etat = index.data(AlbumsPanel::RoleEtat).toInt();
            QString texte;
            if (index.data(AlbumsPanel::RoleCompte).toLongLong() == 0)
                texte = QCoreApplication::translate("AlbumsPanel", "Vide");
            else if (etat == 1)
                texte = QCoreApplication::translate("EtatFichierPhoto", "Fichier introuvable");
            else if (etat == 2)
                texte = QCoreApplication::translate("EtatFichierPhoto", "Fichier indisponible");
            else if (etat == 3)
                texte = QCoreApplication::translate("EtatFichierPhoto", "Aperçu impossible");
            if (!texte.isEmpty()) p->drawText(couverture, Qt::AlignCenter | Qt::TextWordWrap, texte);
        }
        const bool choisie = option.state & QStyle::State_Selected;
        if (choisie || (option.state & QStyle::State_MouseOver)) {
            // Selection wins over hover when both flags are set.
            QPen stylo(choisie ? j.brand : j.bordhi, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
            p->setPen(stylo);
            p->setBrush(Qt::NoBrush);
            p->drawPath(contour);
        }
        const int bas = int(couverture.bottom());
        QFont fn = f;
        fn.setWeight(QFont::Weight(600));
        p->setFont(fn);
        p->setPen(j.txt);
        p->drawText(QRect(QPoint(r.left() + 6, bas + 7), QPoint(r.right() - 6, bas + 22)),
                    Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(fn).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                r.width() - 12));
        QFont fs = f;
        fs.setPixelSize(std::max(1, j.fontbase - 1));
        p->setFont(fs);
        p->setPen(j.txtdim);
        // A smart album shows its kind in place of a photo count.
        const QString second =
            index.data(AlbumsPanel::RoleGenre).toInt() == kCollectionSmart
                ? QCoreApplication::translate("AlbumsPanel", "Album intelligent")
                : compteEtNom(int(index.data(AlbumsPanel::RoleCompte).toLongLong()),
                              QCoreApplication::translate("AlbumsPanel", "photo"));
        p->drawText(QRect(QPoint(r.left() + 6, bas + 24), QPoint(r.right() - 6, bas + 38)),
                    Qt::AlignLeft | Qt::AlignVCenter, second);
        p->restore();
    }

    // The list is set to uniform item sizes, so one constant serves for the whole layout. It does
    // not read the size set on the item, and refresh repeats the same figures.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {216, 194}; }

private:
    // Mutable because paint is const.
    mutable QHash<qint64, QImage> ajustees_;  // by the delivered image's cache key
};

}  // namespace

AlbumsPanel::AlbumsPanel(QWidget* parent) : QWidget(parent) {
    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);

    // Filled by creerEntete through the pointer, and used from the next line on.
    QHBoxLayout* ligne = nullptr;
    QWidget* entete = espace::creerEntete(this, &ligne);
    ligne->setSpacing(12);
    titre_ = new QLabel(tr("Albums"), entete);
    titre_->setObjectName(QStringLiteral("albums.titre"));
    espace::styliserTitre(titre_);
    ligne->addWidget(titre_, 1);
    racine->addWidget(entete);

    liste_ = new QListWidget(this);
    liste_->setObjectName(QStringLiteral("albums.liste"));
    liste_->setFrameShape(QFrame::NoFrame);
    liste_->setViewMode(QListView::IconMode);
    liste_->setMovement(QListView::Static);
    liste_->setResizeMode(QListView::Adjust);
    liste_->setUniformItemSizes(true);
    liste_->setSpacing(6);
    liste_->setMouseTracking(true);
    liste_->setSelectionMode(QAbstractItemView::SingleSelection);
    // The view does not take ownership of a delegate; the list as parent is what deletes it.
    liste_->setItemDelegate(new AlbumDelegate(liste_));
    liste_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(liste_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { emit albumOpened(item->data(RoleId).toLongLong()); });
    racine->addWidget(liste_, 1);

    vide_ = new QLabel(tr("Aucun album pour l'instant."), this);
    vide_->setObjectName(QStringLiteral("albums.vide"));
    vide_->setAlignment(Qt::AlignCenter);
    vide_->setWordWrap(true);
    poserAideWidget(vide_, tr("Sélectionnez des photos, puis «\u00a0Nouvelle collection\u00a0» dans le panneau Sources."));
    vide_->hide();
    racine->addWidget(vide_, 1);

    chargeur_ = new ThumbnailLoader(this, 3);
    // The queued delivery runs later from the event loop, and the photo's generation may have
    // moved on by then. Comparing it on arrival, not on emission, drops an image made for an
    // outdated state.
    connect(
        chargeur_, &ThumbnailLoader::thumbnailReadyVersionnee, this,
        [this](qint64 id, const QImage& image, quint64, quint64 generation, int) {
            if (generation == chargeur_->generationDependance(id)) onThumbnail(id, image);
        },
        Qt::QueuedConnection);
    connect(chargeur_, &ThumbnailLoader::echecVignette, this, &AlbumsPanel::onEchecCouverture);
    // A refusal replaces the cover with a null image, so a rendering that no longer holds is not
    // left on display.
    connect(chargeur_, &ThumbnailLoader::renduRefuse, this,
            [this](qint64 id, const QString& message) { marquer(id, QImage(), 4, message); });
    connect(chargeur_, &ThumbnailLoader::ressourceLookModifiee, this, [this](qint64 id) {
        marquer(id, QImage(), 4, tr("Le profil Look doit être revérifié avant d'afficher le rendu courant."));
    });

    // The colours are read inside the function, not captured, so each run of it takes the current
    // theme values.
    theme::reappliquerApparence(liste_, [] {
        return QStringLiteral("QListWidget{background:%1;padding:%2px;}")
            .arg(espace::sousVerre() ? QStringLiteral("transparent") : theme::detail::gJetons.deep.name(QColor::HexArgb))
            .arg(2);
    });
    theme::reappliquerApparence(vide_, [] {
        return QStringLiteral("color:%1;padding:32px;").arg(theme::detail::gJetons.txtdim.name(QColor::HexArgb));
    });
}

AlbumsPanel::~AlbumsPanel() = default;

void AlbumsPanel::setCatalog(std::shared_ptr<Catalog> catalog) {
    catalog_ = std::move(catalog);
    refresh();
}

// Rebuilds from nothing. Clearing the list invalidates the persistent indexes, so the map is
// cleared with it; without a catalogue only the empty label remains.
void AlbumsPanel::refresh() {
    liste_->clear();
    enAttente_.clear();
    if (!catalog_) {
        titre_->setText(tr("Albums"));
        liste_->hide();
        vide_->show();
        return;
    }
    std::vector<CollectionRecord> gardees;
    std::vector<std::int64_t> couvertures;
    for (CollectionRecord& c : catalog_->listCollections(false)) {
        // Sets and the collection of rejected photos get no tile, and their covers are not read
        // either.
        if (c.kind == kCollectionSet || estCollectionRejetees(c)) continue;
        if (c.coverPhotoId > 0) couvertures.push_back(c.coverPhotoId);
        gardees.push_back(std::move(c));
    }
    // The cover photos in one read.
    std::unordered_map<std::int64_t, PhotoRecord> photos;
    if (!couvertures.empty())
        for (PhotoRecord& p : catalog_->photosByIds(couvertures)) photos.emplace(p.id, std::move(p));

    liste_->setUpdatesEnabled(false);
    for (const CollectionRecord& c : gardees) {
        auto* item = new QListWidgetItem(QString::fromStdString(c.name));
        item->setData(RoleId, qint64(c.id));
        item->setData(RoleCompte, qint64(c.photoCount));
        item->setData(RoleGenre, c.kind);
        item->setData(RoleEtat, 0);
        item->setSizeHint(QSize(216, 194));
        liste_->addItem(item);
        // Only a cover whose record was found is entered in the map; otherwise the tile stays in
        // state 0 without an image.
        if (c.coverPhotoId > 0)
            if (const auto it = photos.find(c.coverPhotoId); it != photos.end())
                enAttente_[c.coverPhotoId].append(QPersistentModelIndex(liste_->model()->index(liste_->row(item), 0)));
    }
    liste_->setUpdatesEnabled(true);
    // One request per photo, not per tile: a photo that covers two albums has one key with two
    // indexes. The at() cannot throw, since the keys were all found in photos above.
    for (auto it = enAttente_.cbegin(); it != enAttente_.cend(); ++it) {
        const PhotoRecord& p = photos.at(it.key());
        chargeur_->request(p.id, QString::fromStdString(p.file_path.str()), 360,
                           QString::fromStdString(p.develop_params.str()), p.resources);
    }
    const int n = liste_->count();
    titre_->setText(n == 0 ? tr("Albums") : tr("Albums · %1").arg(n));
    liste_->setVisible(n > 0);
    vide_->setVisible(n == 0);
}

// Writes image, state and tooltip into the tiles that use this photo as cover. The entry stays in
// the map afterwards, so a later refusal or a new rendering of the same photo still reaches them
// until the next refresh.
void AlbumsPanel::marquer(qint64 photoId, const QImage& image, int etat, const QString& infobulle) {
    const auto it = enAttente_.constFind(photoId);
    if (it == enAttente_.constEnd()) return;
    for (const QPersistentModelIndex& i : *it) {
        if (!i.isValid()) continue;
        QListWidgetItem* item = liste_->item(i.row());
        if (item == nullptr) continue;
        item->setData(RoleCouverture, image);
        item->setData(RoleEtat, etat);
        item->setToolTip(infobulle);
    }
    // A delivered cover repaints its own tiles (their data changed); a
    // refusal repaints the whole viewport.
    if (!image.isNull()) return;
    liste_->viewport()->update();
}

// State 0 and an empty tooltip also wipe what an earlier refusal left on the tile.
void AlbumsPanel::onThumbnail(qint64 photoId, const QImage& image) { marquer(photoId, image, 0, QString()); }

// The loader's reason is stored unchanged as the tile state, so its values must agree with the
// texts chosen in paint. Unlike marquer it leaves the cover alone: a tile that already has an
// image keeps showing it, and the text appears only where there is none.
void AlbumsPanel::onEchecCouverture(qint64 photoId, int reason) {
    const auto it = enAttente_.constFind(photoId);
    if (it == enAttente_.constEnd()) return;
    for (const QPersistentModelIndex& i : *it)
        if (QListWidgetItem* item = i.isValid() ? liste_->item(i.row()) : nullptr) item->setData(RoleEtat, reason);
    liste_->viewport()->update();
}

namespace {

// Recipe for one generated album: teinte is the HSV hue of its first photo, and fichiersRetires
// deletes the image files once they are catalogued.
struct AlbumDemo {
    const char* nom;
    int teinte;
    int photos;
    bool fichiersRetires;
};

constexpr AlbumDemo kAlbumsDemo[] = {
    {"Mariage Morvelle", 20, 4, false},
    {"Portraits studio", 200, 3, false},
    {"Bord de mer", 120, 2, false},
    {"Repérages 2024", 300, 2, true},
};

}  // namespace

// Returns at once with an empty panel. If the folder or the catalogue cannot be made, the task
// stops and the panel stays empty.
AlbumsPanel* AlbumsPanel::demo() {
    auto* panneau = new AlbumsPanel(nullptr);
    panneau->resize(760, 520);
    const QString dossier = QDir::tempPath() + QStringLiteral("/arl-albums-demo");
    // The demonstration catalogue and its photos are made on the writes'
    // pool; the panel shows them once they are.
    const QPointer<AlbumsPanel> garde(panneau);
    // The task only carries the guarded pointer along; the panel itself is touched back on the
    // interface thread.
    taches::lancer(taches::Pool::Ecritures, [dossier, garde] {
        QDir(dossier).removeRecursively();
        if (!QDir().mkpath(dossier)) return;
        std::shared_ptr<Catalog> catalogue =
            Catalog::open(QFile::encodeName(dossier + QStringLiteral("/demo.vtcat")).toStdString());
        if (!catalogue) return;
        std::int64_t premier = -1;
        int k = 0;
        for (const AlbumDemo& a : kAlbumsDemo) {
            const std::optional<std::int64_t> collection =
                catalogue->createCollection(a.nom, kCollectionManual, -1, std::string());
            // Skipping also leaves k unchanged, so k counts the albums really created and premier
            // is the first of them, even if an earlier one failed.
            if (!collection) continue;
            for (int i = 0; i < a.photos; ++i) {
                QImage image(320, 240, QImage::Format_RGB32);
                // A horizontal ramp whose brightness goes from 60 at the left edge to 209 at the
                // right. Each further photo shifts the hue by 12: the second of the album at 300
                // gets 312.
                for (int y = 0; y < image.height(); ++y)
                    for (int x = 0; x < image.width(); ++x)
                        image.setPixelColor(x, y, QColor::fromHsv((i * 12 + a.teinte) % 360, 120,
                                                                  x * 150 / image.width() + 60, 255));
                const QString chemin = dossier + QStringLiteral("/demo-%1-%2.png").arg(k).arg(i);
                image.save(chemin, "PNG");
                PhotoRecord r;
                r.file_path = QFile::encodeName(chemin).toStdString();
                r.file_name = QFileInfo(chemin).fileName().toStdString();
                r.ext = std::string("png");
                if (const std::optional<std::int64_t> id = catalogue->addPhoto(r))
                    catalogue->addToCollection(*collection, *id);
                // Done after the photo is added, so the record stays and its path leads to no
                // file.
                if (a.fichiersRetires) QFile::remove(chemin);
            }
            if (k == 0) premier = *collection;
            ++k;
        }
        if (premier > 0) {
            PhotoFilter filtre;
            filtre.collectionId = premier;
            const std::vector<PhotoRecord> membres = catalogue->listPhotos(filtre);
            if (!membres.empty()) catalogue->setCollectionCover(premier, membres.back().id);
        }
        // Posted to the application object, which lives on the main thread, and not to the panel,
        // which may be deleted meanwhile. The guard is tested there, on the thread where the panel
        // lives.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [garde, catalogue]() mutable {
                if (!garde) return;
                // Copied before the next line moves the pointer away; in the other order demo_
                // would be null.
                garde->demo_ = catalogue;
                garde->setCatalog(std::move(catalogue));
            },
            Qt::QueuedConnection);
    });
    return panneau;
}

}  // namespace vantorel

#include "moc_albums_panel.cpp"
