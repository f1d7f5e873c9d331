// The rows of the library model: listing, installing, synchronising during
// imports and re-reading one photo; the plain roles and the drag flags.

#include "ui/library/library_model.h"

#include <QCoreApplication>
#include <QMimeData>
#include <QThread>

#include <algorithm>
#include <string_view>

#include "catalog/catalog.h"
#include "engine/model/develop_json.h"
#include "engine/model/develop_params.h"
#include "engine/preview/city_hash.h"
#include "ui/library/origine_glisser.h"
#include "ui/library/thumbnail_loader.h"
#include "ui/tasks/taches.h"

namespace vantorel {

namespace {

// Width over height in the file's orientation; 0 when unknown.
double modeleRapport(const PhotoRecord& r) {
    if (r.width < 1 || r.height < 1) return 0.0;
    // Orientations 5 to 8 include a quarter turn, so the stored sides swap: 6000 x 4000 with
    // orientation 6 gives 0.667.
    const bool quart = r.orientation >= 5 && r.orientation <= 8;
    return quart ? double(r.height) / double(r.width) : double(r.width) / double(r.height);
}

// False when the text holds no turn and no crop, escaped key names aside: the
// file's own shape then, with no parse (a listing read while the catalogue
// was busy brings every text, masks included, to the interface thread).
bool peutFaconner(std::string_view t) {
    return t.find("quarterTurns") != std::string_view::npos || t.find("crop") != std::string_view::npos ||
           t.find("\\u") != std::string_view::npos;
}

}  // namespace

double LibraryModel::rapportAvecReglages(const PhotoRecord& r, const std::string& reglages) {
    const double rapport = modeleRapport(r);
    if (rapport <= 0.0 || !peutFaconner(reglages)) return rapport;
    engine::DevelopParams params;
    if (!engine::fromCatalogJson(reglages, &params, nullptr)) return rapport;
    const auto& g = params.geometry;
    double w = rapport, h = 1.0;
    // Only an odd number of quarter turns swaps the sides. A ratio of 1.5 turned once becomes 1 by
    // 1.5; a crop from 0.25 to 0.75 across and the full height then gives 0.5 / 1.5, about 0.333.
    if ((g.quarterTurns & 1) != 0) std::swap(w, h);
    // The crop is a fraction of the turned picture.
    const double cw = g.cropRight - g.cropLeft, ch = g.cropBottom - g.cropTop;
    // A crop that is empty, inverted or larger than the picture is ignored, while the turn still
    // counts.
    if (cw > 0.0 && ch > 0.0 && cw <= 1.0 && ch <= 1.0) {
        w *= cw;
        h *= ch;
    }
    return w / h;
}

double LibraryModel::rapportAffiche(const PhotoRecord& r) const {
    if (r.width < 1 || r.height < 1) return 0.0;
    // The settings text has not been read yet, so there is no hash to compare: the remembered
    // shape is taken as it is.
    if (r.develop_params.deferred()) {
        const auto it = formes_.constFind(r.id);
        return it != formes_.constEnd() ? it.value().second : modeleRapport(r);
    }
    if (!peutFaconner(r.develop_params.str())) {
        // The remembered shape is dropped as soon as the text shows no turn or crop; otherwise a
        // later listing that defers the text would bring the old crop back.
        formes_.remove(r.id);
        return modeleRapport(r);
    }
    const quint64 h = cityHash64(r.develop_params);
    const auto it = formes_.constFind(r.id);
    // The hash ties the ratio to the text it came from, so the parse runs again only when the text
    // changes.
    if (it != formes_.constEnd() && it.value().first == h) return it.value().second;
    const double rapport = rapportAvecReglages(r, r.develop_params);
    formes_.insert(r.id, {h, rapport});
    return rapport;
}

LibraryModel::LibraryModel(ThumbnailLoader* loader, QObject* parent)
    : QAbstractListModel(parent), loader_(loader), pixmaps_(524288) {
    // One job at a time on one or two processors, two from three processors up.
    tachesPreparations_.limiter(std::clamp(QThread::idealThreadCount() - 1, 1, 2));
    if (loader_ != nullptr) {
        connect(
            loader_, &ThumbnailLoader::thumbnailReadyVersionnee, this,
            [this](qint64 id, const QImage& image, quint64 hash, quint64 generation, int taille) {
                // The check runs at delivery, not at emission: the photo's generation may have
                // moved on while the queued signal waited, and such an image is dropped.
                if (loader_ != nullptr && generation == loader_->generationDependance(id))
                    accueillirVignette(id, image, hash, taille);
            },
            Qt::QueuedConnection);
        connect(loader_, &ThumbnailLoader::demandesJetees, this, &LibraryModel::onDemandesJetees, Qt::QueuedConnection);
        connect(loader_, &ThumbnailLoader::echecVignette, this, &LibraryModel::onEchecVignette, Qt::QueuedConnection);
        connect(loader_, &ThumbnailLoader::apercuRapide, this, &LibraryModel::onApercuRapide, Qt::QueuedConnection);
        connect(
            loader_, &ThumbnailLoader::renduRefuse, this,
            [this](qint64 id, const QString& raison) { refuser(id, raison); }, Qt::QueuedConnection);
        connect(
            loader_, &ThumbnailLoader::ressourceLookModifiee, this,
            [this](qint64 id) {
                refuser(id, tr("Le profil Look doit être revérifié avant d'afficher le rendu courant."));
            },
            Qt::QueuedConnection);
    }
    refreshBlurBadgePrefs(false);
}

LibraryModel::~LibraryModel() = default;

void LibraryModel::setCatalog(std::shared_ptr<Catalog> catalog, bool lister) {
    catalog_ = std::move(catalog);
    // The previous catalogue's rows are still held when reload runs below. Clearing the mark keeps
    // them from being presented as an untouched listing of the new catalogue, whose records could
    // then be taken over by mistake.
    marque_ = {};
    preparations_.parPhoto.clear();
    preparations_.pretes.clear();
    preparations_.enCours = 0;
    ++preparations_.epoque;
    pixmaps_.clear();
    paliers_.clear();
    echecs_.clear();
    apercusDemandes_.clear();
    refus_.clear();
    formes_.clear();
    if (loader_ != nullptr) loader_->oublierCatalogue();
    ++generationCatalogue_;
    if (lister) {
        reload();
    } else {
        // The same reset without the listing: the model is left empty, with its pending thumbnail
        // requests dropped, until setRows brings rows.
        if (loader_ != nullptr) loader_->jeterDemandesEnAttente();
        beginResetModel();
        lacherLignes();
        reconstruireIndex();
        endResetModel();
    }
    refreshBlurBadgePrefs(true);
}

void LibraryModel::setFilter(const PhotoFilter& filter) {
    filter_ = filter;
    reload();
}

void LibraryModel::reload() {
    if (loader_ != nullptr) loader_->jeterDemandesEnAttente();
    // The rows still held lend their records to the listing.
    std::vector<PhotoRecord> fraiches;
    ListingMark marque;
    // The listing runs before the reset begins, while the old rows are still alive to lend their
    // records. Without a catalogue the new list stays empty.
    if (catalog_) fraiches = listPhotosAfter(*catalog_, filter_, lignes(), marque_, &marque);
    beginResetModel();
    lacherLignes();
    rowById_.clear();
    rows_ = std::move(fraiches);
    // Set only after lacherLignes, which clears the mark; the other way round, the next reload
    // would lose its starting point.
    marque_ = marque;
    reconstruireIndex();
    endResetModel();
}

void LibraryModel::setRows(const PhotoFilter& filter, std::vector<PhotoRecord> rows) {
    filter_ = filter;
    if (loader_ != nullptr) loader_->jeterDemandesEnAttente();
    beginResetModel();
    lacherLignes();
    // The mark stays cleared for rows that come from outside, so the next reload does not build on
    // them.
    rows_ = std::move(rows);
    reconstruireIndex();
    endResetModel();
}

void LibraryModel::setRows(const PhotoFilter& filter, std::shared_ptr<const std::vector<PhotoRecord>> rows) {
    if (!rows) {
        // A null list is installed as an empty one, which keeps partagees_ null and lets lignes()
        // fall back to rows_.
        setRows(filter, std::vector<PhotoRecord>());
        return;
    }
    filter_ = filter;
    if (loader_ != nullptr) loader_->jeterDemandesEnAttente();
    beginResetModel();
    lacherLignes();
    partagees_ = std::move(rows);
    reconstruireIndex();
    endResetModel();
}

void LibraryModel::lacherLignes() {
    marque_ = {};
    // A hundred thousand records take tens of milliseconds to free.
    if (!rows_.empty()) taches::detruireEnFond(std::exchange(rows_, {}));
    if (partagees_) taches::detruireEnFond(std::exchange(partagees_, nullptr));
}

std::vector<PhotoRecord>& LibraryModel::lignesModifiables() {
    // An edited row may show a write the catalogue does not hold yet, so the next reload must not
    // take these records over as a clean listing.
    marque_ = {};
    if (partagees_) {
        // The shared list is const and may have other readers, hence a copy on the first change. A
        // reference obtained earlier from lignes() still points into the shared list and must be
        // fetched again.
        rows_ = *partagees_;
        taches::detruireEnFond(std::exchange(partagees_, nullptr));
    }
    return rows_;
}

void LibraryModel::reconstruireIndex() {
    empreintesLignes_.clear();
    rowById_.clear();
    const std::vector<PhotoRecord>& lignes = this->lignes();
    rowById_.reserve(qsizetype(lignes.size()));
    for (size_t i = 0; i < lignes.size(); ++i) rowById_.insert(lignes[i].id, int(i));
}

int LibraryModel::syncWithCatalog() {
    const std::shared_ptr<Catalog> catalogue = catalog_;  // held for the whole pass
    if (!catalogue) return 0;
    std::vector<PhotoRecord> fresh = catalogue->listPhotos(filter_);

    struct Groupe {
        int position;
        std::vector<PhotoRecord> photos;
    };
    std::vector<Groupe> groupes;
    const std::vector<PhotoRecord>& lignes = this->lignes();
    const int n = int(lignes.size());
    int i = 0;
    // Both lists are walked together, matched by id. Held rows 1, 2, 3 against fresh 1, 7, 2, 3, 8
    // give the groups 7 at position 1 and 8 at position 3. Matched rows keep the record already
    // held, even if the fresh one differs.
    for (PhotoRecord& r : fresh) {
        if (i < n && r.id == lignes[size_t(i)].id) {
            ++i;
            continue;
        }
        // The photos are copied, not moved, because the reset below may still need the fresh list
        // whole.
        if (!groupes.empty() && groupes.back().position == i)
            groupes.back().photos.push_back(r);
        else
            groupes.push_back(Groupe{i, {r}});
    }
    // A held row was never matched: its photo left the list or the order changed. Held 1, 2, 3
    // against fresh 1, 3 stops at row 1, and insertions alone cannot lead to the fresh list.
    if (i != n) {
        beginResetModel();
        lacherLignes();
        rows_ = std::move(fresh);
        reconstruireIndex();
        endResetModel();
        return -1;
    }
    int inseres = 0;
    // The insertions work on rows_, so a shared list must be copied into it first. The local
    // reference to the rows is not used past this point, as it may refer to the list just
    // released.
    if (!groupes.empty()) lignesModifiables();
    // Last group first: an insertion shifts only the rows after it, so the earlier positions
    // remain valid.
    for (auto g = groupes.rbegin(); g != groupes.rend(); ++g) {
        const int nombre = int(g->photos.size());
        beginInsertRows(QModelIndex(), g->position, g->position + nombre - 1);
        rows_.insert(rows_.begin() + g->position, std::make_move_iterator(g->photos.begin()),
                     std::make_move_iterator(g->photos.end()));
        endInsertRows();
        inseres += nombre;
    }
    if (!groupes.empty()) reconstruireIndex();
    return inseres;
}

void LibraryModel::refreshRow(int row) {
    const std::shared_ptr<Catalog> catalogue = catalog_;
    if (row < 0 || !catalogue || row >= int(lignes().size())) return;
    std::optional<PhotoRecord> frais = catalogue->photoById(lignes()[size_t(row)].id);
    if (!frais) return;
    // The remembered fingerprint belongs to the old settings text. The id index needs no change,
    // since the record read again has the same id.
    empreintesLignes_.remove(frais->id);
    lignesModifiables()[size_t(row)] = std::move(*frais);
    const QModelIndex i = index(row, 0);
    emit dataChanged(i, i, {});
}

void LibraryModel::modifierLigne(int row, const std::function<void(PhotoRecord&)>& changer) {
    if (row < 0 || row >= int(lignes().size()) || !changer) return;
    PhotoRecord& r = lignesModifiables()[size_t(row)];
    // The callback must leave the id alone: neither the id index nor the fingerprint entry of a
    // former id would follow.
    changer(r);
    empreintesLignes_.remove(r.id);
    const QModelIndex i = index(row, 0);
    // An empty role list tells the views that all roles may have changed.
    emit dataChanged(i, i, {});
}

const PhotoRecord* LibraryModel::recordAt(int row) const {
    const std::vector<PhotoRecord>& lignes = this->lignes();
    // The pointer aims into the current list: a reset, an insertion or the first change of a
    // shared list can invalidate it, so it should not be kept.
    return row >= 0 && row < int(lignes.size()) ? &lignes[size_t(row)] : nullptr;
}

int LibraryModel::rowForId(qint64 photoId) const { return rowById_.value(photoId, -1); }

int LibraryModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(lignes().size()); }

QVariant LibraryModel::data(const QModelIndex& index, int role) const {
    const std::vector<PhotoRecord>& lignes = this->lignes();
    if (!index.isValid() || index.row() < 0 || index.row() >= int(lignes.size())) return {};
    const PhotoRecord& r = lignes[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdString(r.file_name);
    case Qt::DecorationRole:
        return decoration(r);
    case Qt::ToolTipRole: {
        QString texte = tooltipFor(r);
        const auto refus = refus_.constFind(r.id);
        if (refus != refus_.constEnd()) texte += QLatin1Char('\n') + refus.value();
        return texte;
    }
    case IdRole:
        return qint64(r.id);
    case PathRole:
        return QString::fromStdString(r.file_path);
    case RatingRole:
        return int(r.rating);
    case FlagRole:
        return int(r.flag);
    case ColorLabelRole:
        return QString::fromStdString(r.color_label);
    case CameraRole:
        return QString::fromStdString(r.camera_model);
    case HasJpegRole:
        return r.has_jpeg;
    case CopyNameRole:
        return QString::fromStdString(r.copy_name);
    case AspectRole:
        return rapportAffiche(r);
    case BlurRole: {
        if (!badgeFlouActif_) return false;
        const auto it = nettetes_.constFind(r.id);
        // A photo without a sharpness score gets no badge, nor does one exactly at the threshold.
        return it != nettetes_.constEnd() && it.value() < seuilFlou_;
    }
    case ExifRole:
        return captureStrip(r);
    case ThumbFailureRole:
        return echecs_.value(r.id, 0);
    case GenerativeRole:
        return estGeneratif(r);
    default:
        return {};
    }
}

Qt::ItemFlags LibraryModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractListModel::flags(index);
    if (index.isValid()) f |= Qt::ItemIsDragEnabled;
    return f;
}

QStringList LibraryModel::mimeTypes() const { return {photoIdsMime()}; }

QMimeData* LibraryModel::mimeData(const QModelIndexList& indexes) const {
    QList<qint64> ids;
    for (const QModelIndex& i : indexes)
        if (const PhotoRecord* r = recordAt(i.row())) ids.append(r->id);
    // With no data returned, Qt's views start no drag.
    if (ids.isEmpty()) return nullptr;
    auto* donnees = new QMimeData;
    donnees->setData(photoIdsMime(), encodePhotoIds(ids));
    marquerOrigineGlisser(donnees);
    return donnees;
}

void LibraryModel::signalerTout(int role) {
    // Without rows the last index would be row -1, which is invalid.
    if (lignes().empty()) return;
    emit dataChanged(index(0, 0), index(int(lignes().size()) - 1, 0), {role});
}

}  // namespace vantorel

#include "moc_library_model.cpp"
