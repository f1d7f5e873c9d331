/*
 * Runs passes that take photo ids from a queue and keep a bounded number of thumbnail requests
 * with the loader. relancer resets the state, starts the catalogue listing and queues the model's
 * rows; nourrir sends requests up to the limit, and each accepted answer in onFini frees a place
 * and calls it again. recevoirListe rebuilds the queue when the list arrives. A ticket number
 * tells answers of the current batch from those of an abandoned one.
 */
#include "ui/library/prechargement_vignettes.h"

#include <QAbstractItemModel>
#include <QSet>
#include <QSettings>
#include <QtDebug>

#include <optional>

#include "catalog/catalog.h"
#include "catalog/photo_filter.h"
#include "catalog/photo_record.h"
#include "engine/preview/faithful_preview.h"
#include "ui/library/modele_vignettes.h"
#include "ui/library/thumbnail_loader.h"

namespace vantorel {

namespace {

// The photo's develop fingerprint with the thumbnail tier in its upper bits:
// a new edit, new look resources or another tier make it eligible again.
qint64 prechargementCle(const PhotoRecord& photo, int palier) {
    // The XOR leaves the low 40 bits alone, so with the same fingerprint a change of tier from 360
    // to 720 still gives another key.
    const quint64 empreinte = empreinteReglages(photo.develop_params, photo.resources);
    return qint64(empreinte ^ (quint64(quint32(palier)) << 40));
}

}  // namespace

PrechargementVignettes* PrechargementVignettes::pour(ThumbnailLoader* chargeur, ModeleVignettes* modele,
                                                     PlageVisible plage) {
    if (modele == nullptr || modele->modeleQt() == nullptr) return nullptr;
    // Looking among the direct children keeps one preloader per model. The loader passed in counts
    // only on creation: a preloader already there keeps its own.
    auto* p = modele->modeleQt()->findChild<PrechargementVignettes*>(QString(), Qt::FindDirectChildrenOnly);
    if (p == nullptr) p = new PrechargementVignettes(chargeur, modele, modele->modeleQt());
    if (plage) p->plage_ = std::move(plage);
    return p;
}

PrechargementVignettes::PrechargementVignettes(ThumbnailLoader* chargeur, ModeleVignettes* modele, QObject* parent)
    : QObject(parent),
      chargeur_(chargeur),
      modele_(modele),
      objetModele_(modele ? modele->modeleQt() : nullptr),
      listage_(this, taches::Pool::Requetes),
      reprise_(this, 250, [this] { etapeMinuterie(); }) {
    if (chargeur != nullptr) {
        // Queued delivery means an answer is handled from the event loop, never inside the loop of
        // nourrir that is still sending requests.
        connect(chargeur, &ThumbnailLoader::prechargementFini, this, &PrechargementVignettes::onFini,
                Qt::QueuedConnection);
        connect(chargeur, &ThumbnailLoader::demandesJetees, this, &PrechargementVignettes::onDemandesJetees,
                Qt::QueuedConnection);
    }
    if (objetModele_)
        connect(objetModele_.data(), &QAbstractItemModel::modelReset, this,
                &PrechargementVignettes::onModeleReinitialise);
}

// The listing's task object cancels it and waits for it: a listing never
// outlives its preloader (nor, at exit, the program's statics), and its
// catalogue goes with it.
PrechargementVignettes::~PrechargementVignettes() = default;

QString PrechargementVignettes::cleReglage() { return QStringLiteral("bibliotheque/prechargementVignettes"); }

bool PrechargementVignettes::active() { return QSettings().value(cleReglage(), true).toBool(); }

bool PrechargementVignettes::catalogueChange() const {
    // modele_ is a raw pointer; the guarded objetModele_ tells whether the model still exists, so
    // it must be tested before modele_ is used.
    if (!objetModele_ || modele_ == nullptr) return true;
    if (modele_->generationCatalogue() != generationVue_) return true;
    return modele_->catalogue() != catalogueVu_.lock();
}

// From two decoding threads up, at least one is left for other requests: 2 threads give 1, 3 give
// 2, and 8 still give 2.
int PrechargementVignettes::enVolMax() const {
    if (!chargeur_) return 1;
    const int t = chargeur_->threadsDecodage();
    if (t > 3) return 2;
    if (t >= 2) return t - 1;
    return 1;
}

// Raising the ticket makes onFini refuse answers to requests already sent. prepares_ is kept on
// purpose, so the next pass on the same catalogue skips what is done.
void PrechargementVignettes::arreter() {
    reprise_.abandonner();
    listage_.annuler();
    file_.clear();
    enVol_.clear();
    nombreEnVol_ = 0;
    ++ticket_;
    enMarche_ = false;
    catalogue_.reset();
}

void PrechargementVignettes::relancer() {
    arreter();
    if (!active()) return;
    if (!chargeur_ || !objetModele_ || modele_ == nullptr) return;
    std::shared_ptr<Catalog> catalogue = modele_->catalogue();
    if (!catalogue) return;
    // Ids are only meaningful within one catalogue, so the record of prepared photos is dropped
    // when it changes. The generation also catches a catalogue that was given again.
    if (catalogueChange()) {
        prepares_.clear();
        catalogueVu_ = catalogue;
        generationVue_ = modele_->generationCatalogue();
    }
    catalogue_ = std::move(catalogue);
    tous_.clear();

    // The catalogue's photos are listed away from the interface thread; only
    // the newest pass's list arrives, while this preloader lives.
    listage_.lancer(
        [catalogue = catalogue_](const CancelToken&) mutable {
            std::vector<qint64> ids;
            if (catalogue->photoCount() <= kMaxListeComplete) {
                const std::vector<PhotoRecord> photos = catalogue->listPhotos(PhotoFilter{});
                ids.reserve(photos.size());
                for (const PhotoRecord& p : photos) ids.push_back(p.id);
            }
            catalogue.reset();  // before the pass can see its list and end
            return ids;
        },
        [this](std::vector<qint64> ids) { recevoirListe(std::move(ids)); });
    // This must be set before nourrir runs: with no rows to queue, terminerSiFini would otherwise
    // end the pass before the list arrives.
    listageEnCours_ = true;

    preparees_ = dejaPretes_ = echecs_ = 0;
    dureeMs_ = 0;
    chrono_.start();
    enMarche_ = true;
    envoyes_ = 0;
    reconstruireFile();
    nourrir();
}

// Builds the order from scratch, so it can be called again whenever the rows or the list change.
// misEnFile keeps a photo from being queued twice; photos already prepared are filtered later, in
// nourrir.
void PrechargementVignettes::reconstruireFile() {
    file_.clear();
    if (modele_ == nullptr || !objetModele_) return;
    const int r = modele_->nombreLignes();
    QSet<qint64> misEnFile;
    misEnFile.reserve(int(tous_.size()) + r);
    auto ajouterLigne = [&](int ligne) {
        const PhotoRecord* photo = modele_->recordAt(ligne);
        if (photo == nullptr || misEnFile.contains(photo->id)) return;
        misEnFile.insert(photo->id);
        file_.push_back(photo->id);
    };
    if (r > 0) {
        const std::pair<int, int> plage = plage_ ? plage_() : std::pair<int, int>(0, 0);
        // The range is clamped to the rows: with 100 rows, (-5, 300) becomes 0 to 99. Without a
        // callback the walk starts from row 0.
        const int f = plage.first < 0 ? 0 : plage.first > r - 1 ? r - 1 : plage.first;
        const int l = std::min(r - 1, std::max(f, plage.second));
        for (int i = f; i <= l; ++i) ajouterLigne(i);
        // The walk alternates below and above and goes on until both sides run out: a visible
        // range of 40 to 59 is followed by 60, 39, 61, 38 and so on.
        for (int i = 1; l + i < r || f - i >= 0; ++i) {
            if (l + i < r) ajouterLigne(l + i);
            if (f - i >= 0) ajouterLigne(f - i);
        }
    }
    for (const qint64 id : tous_)
        if (!misEnFile.contains(id)) {
            misEnFile.insert(id);
            file_.push_back(id);
        }
}

void PrechargementVignettes::nourrir() {
    if (!enMarche_) return;
    // The setting is read again at each step, so turning it off stops a running pass at the next
    // one.
    if (!chargeur_ || catalogueChange() || !active()) {
        arreter();
        return;
    }
    const int palier = modele_->palierVignette();
    int pris = 0;
    while (nombreEnVol_ < enVolMax() && !file_.empty()) {
        // Skipped entries cost time without filling a place, so after 64 of them control returns
        // to the event loop. etapeDifferee_ keeps at most one such continuation pending, however
        // often nourrir is called meanwhile.
        if (pris == kEntreesParEtape) {
            if (!etapeDifferee_) {
                etapeDifferee_ = true;
                QTimer::singleShot(0, this, [this] {
                    etapeDifferee_ = false;
                    nourrir();
                });
            }
            return;
        }
        const qint64 id = file_.front();
        file_.pop_front();
        ++pris;
        // A rebuilt queue can contain photos whose request has not been answered yet.
        if (enVol_.contains(id)) continue;
        const int ligne = modele_->rowForId(id);
        const PhotoRecord* photo = ligne >= 0 ? modele_->recordAt(ligne) : nullptr;
        // Declared outside the branch because photo may point into it until the request is sent.
        std::optional<PhotoRecord> lu;
        if (photo == nullptr) {
            // A photo outside the rows that is already prepared is skipped before the catalogue
            // read; its key is compared only when it is a row.
            if (prepares_.contains(id)) continue;
            lu = catalogue_->photoById(id);
            if (!lu) continue;
            photo = &*lu;
        }
        const qint64 cle = prechargementCle(*photo, palier);
        const auto prepare = prepares_.constFind(id);
        if (prepare != prepares_.constEnd() && prepare.value() == cle) continue;
        enVol_.insert(id, cle);
        ++nombreEnVol_;
        // The first 200 requests are sent with garder true. The queue starts at the visible rows,
        // so these are the ones nearest to the screen.
        const bool garder = envoyes_ < kGardesEnMemoire;
        ++envoyes_;
        chargeur_->precharger(id, QString::fromStdString(photo->file_path), palier,
                              QString::fromStdString(photo->develop_params), photo->resources, garder, ticket_);
    }
    terminerSiFini();
}

void PrechargementVignettes::recevoirListe(std::vector<qint64> ids) {
    if (!enMarche_) return;
    listageEnCours_ = false;
    tous_ = std::move(ids);
    reconstruireFile();
    nourrir();
}

void PrechargementVignettes::terminerSiFini() {
    // Each condition guards against ending early: a list still to come, photos still queued, or
    // answers still expected.
    if (!enMarche_ || listageEnCours_ || !file_.empty() || nombreEnVol_ > 0) return;
    enMarche_ = false;
    dureeMs_ = chrono_.elapsed();
    catalogue_.reset();
    qInfo().noquote() << tr("Vignettes\u00a0: %1 préparées en fond, %2 déjà prêtes, %3 laissées à l'affichage, en %4 s")
                             .arg(preparees_)
                             .arg(dejaPretes_)
                             .arg(echecs_)
                             .arg(QString::number(double(dureeMs_) / 1000.0, 'f', 1));
    emit passeTerminee(preparees_, dejaPretes_, echecs_, dureeMs_);
}

void PrechargementVignettes::onFini(qint64 photoId, quint64 ticket, int issue) {
    // An answer with an old ticket must not touch the counters, which were already reset when the
    // ticket was raised.
    if (ticket != ticket_ || !enMarche_) return;
    const auto it = enVol_.find(photoId);
    if (it == enVol_.end()) return;
    const qint64 cle = it.value();
    enVol_.erase(it);
    nombreEnVol_ = std::max(0, nombreEnVol_ - 1);
    // Failures (2) are recorded as well, so a photo that cannot be prepared is not asked for again
    // until its key changes. Any other value frees the place without recording the photo.
    if (issue >= 0 && issue <= 2) {
        if (issue == 0) ++preparees_;
        if (issue == 1) ++dejaPretes_;
        if (issue == 2) ++echecs_;
        prepares_.insert(photoId, cle);
    }
    nourrir();
}

// The places are freed at once, since dropped requests would otherwise hold them forever. The
// photos are not in prepares_, so the delayed rebuild queues them again.
void PrechargementVignettes::onDemandesJetees() {
    if (!enMarche_) return;
    ++ticket_;
    enVol_.clear();
    nombreEnVol_ = 0;
    reprise_.demander();
}

void PrechargementVignettes::onModeleReinitialise() {
    if (!enMarche_) return;
    // A reset with the same catalogue, such as a new order of rows, only needs the queue rebuilt;
    // another catalogue makes the queued ids meaningless.
    if (catalogueChange())
        arreter();
    else
        reprise_.demander();
}

void PrechargementVignettes::etapeMinuterie() {
    if (!enMarche_) return;
    if (catalogueChange()) {
        arreter();
        return;
    }
    // The rebuilt queue starts again from the visible rows, so its first requests get garder true
    // once more.
    envoyes_ = 0;
    reconstruireFile();
    nourrir();
}

}  // namespace vantorel

#include "moc_prechargement_vignettes.cpp"
