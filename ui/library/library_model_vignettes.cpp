// The thumbnail side of the library model: the decoration road by size tier,
// the loader's answers (full, interim, quick previews, refusals, failures,
// dropped requests), the blur badge and the generative mark.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QSettings>

#include <algorithm>

#include "catalog/catalog.h"
#include "engine/preview/city_hash.h"
#include "engine/preview/faithful_preview.h"
#include "platform/fil_calcul.h"
#include "ui/library/generatif.h"
#include "ui/library/library_model.h"
#include "ui/library/magasin_culling.h"
#include "ui/library/reglages_culling.h"
#include "ui/library/reglages_mode_auto.h"
#include "ui/library/renfort.h"
#include "ui/library/thumbnail_loader.h"

namespace vantorel {

// Serves row decorations from a cost-bounded pixmap cache and asks the loader for whatever is
// lacking. The loader's pictures pass through preparerPuisRanger, which may have a worker convert,
// brighten and scale them, and which queues them per photo so that they are applied in order of
// arrival. A low-priority event then applies the ready ones in small batches and tells the views
// about the changed rows together. Beside each kept pixmap, a fingerprint says which settings it
// shows and a tier says how large it is; decoration compares both with what it needs now.
quint64 LibraryModel::empreinteDe(const PhotoRecord& r) const {
    // The memo below is keyed by photo id alone, so a record that brings resources is hashed
    // afresh on each call.
    if (r.resources) return empreinteReglages(r.develop_params, r.resources);
    const auto it = empreintesLignes_.constFind(r.id);
    // A hit is returned without looking at develop_params, so the entry has to be dropped whenever
    // the settings of that photo change.
    if (it != empreintesLignes_.constEnd()) return it.value();
    const quint64 fp = empreinteReglages(r.develop_params, nullptr);
    empreintesLignes_.insert(r.id, fp);
    return fp;
}

// Anything below 2 becomes 1, which keeps the tier above the 0 that quick previews are stored
// with.
void LibraryModel::definirPalierVignette(int palier) { palierVignette_ = palier < 2 ? 1 : palier; }

void LibraryModel::rangerPixmap(qint64 photoId, const QImage& image, int palier) const {
    // One unit is 256 pixels, or 1 KiB at four bytes per pixel: a 512 by 512 image costs 1024. The
    // floor of 1 keeps tiny images from counting as free.
    const qint64 cout = std::max<qint64>(1, qint64(image.width()) * image.height() / 256);
    paliers_.insert(photoId, palier);
    // QCache would delete an object costlier than its whole capacity at once. Leaving early saves
    // building the pixmap, and the older one is removed so that it does not pass for the new
    // picture.
    if (cout > pixmaps_.maxCost()) {
        pixmaps_.remove(photoId);
        return;
    }
    // The pixmap made with the arrival's scaled copy, for that photo only
    // (a view may read other rows while this one is kept).
    const bool preparee = pixmapPreparee_ != nullptr && photoId == idPreparee_ &&
                          pixmapPreparee_->size() == image.size();
    // Copying the prepared pixmap keeps its cache key, by which appliquerPreparee later recognises
    // it. The cache owns the new object and may delete others to make room, so pointers obtained
    // earlier from pixmaps_ must not be used after this.
    pixmaps_.insert(photoId, new QPixmap(preparee ? *pixmapPreparee_ : QPixmap::fromImage(image)), cout);
    if (preparee) pixmapPreparee_ = nullptr;
}

QImage::Format LibraryModel::formePixmapRgb888() {
    // Found once by sending a single pixel through QPixmap and back, since the form a pixmap takes
    // depends on the platform.
    static const QImage::Format forme = [] {
        QImage une(1, 1, QImage::Format_RGB888);
        une.fill(Qt::black);
        return QPixmap::fromImage(une).toImage().format();
    }();
    return forme;
}

// Calls ranger at once when there is nothing to scale and no arrival of this photo is queued.
// Otherwise the call is queued, and appliquerPreparee makes it once the picture is ready and has
// reached the front.
void LibraryModel::preparerPuisRanger(qint64 photoId, const QImage& image, std::function<void()> ranger) {
    const auto it = preparations_.parPhoto.constFind(photoId);
    // A picture that needs no scaling still waits behind earlier ones; otherwise an older picture
    // could land after it and take its place.
    const bool attente = it != preparations_.parPhoto.constEnd() && !it.value().empty();
    QSize taille;
    if (cible_ != nullptr && !image.isNull() && rowForId(photoId) >= 0)
        taille = cible_->taillePeinte(photoId, image.size());
    auto p = std::make_shared<Preparation>();
    QImage source;
    // A 24-bit RGB picture (the rendered thumbnails' form) is converted to
    // its pixmap's form by the worker, not here.
    const QImage::Format formeOpaque = formePixmapRgb888();
    const bool convertir = !taille.isEmpty() && image.format() == QImage::Format_RGB888 && formeOpaque != image.format();
    if (convertir) {
        source = image;
    } else if (!taille.isEmpty()) {
        // The source is read back from the pixmap, so the worker scales the same pixels that will
        // be kept.
        p->pixmap = QPixmap::fromImage(image);
        source = p->pixmap.toImage();
        // Only opaque pictures: their brightened copy is shown as it is made.
        if (source.hasAlphaChannel()) taille = QSize();
    }
    if (taille.isEmpty() && !attente) {
        ranger();
        return;
    }
    p->ranger = std::move(ranger);
    p->taille = taille;
    // An entry with no size is ready at once but is not added to pretes: the arrival ahead of it
    // puts the photo there, and appliquerLot goes on with that photo while its next entry is
    // ready.
    p->prete = taille.isEmpty();
    preparations_.parPhoto[photoId].push_back(p);
    if (p->prete) return;  // waits for the arrivals ahead of it
    // The brightening state is noted now because it may change before the result is applied;
    // appliquerPreparee then does without the scaled copy.
    p->renfort = renfort::etat();
    ++preparations_.enCours;
    const quint64 epoque = preparations_.epoque;
    const bool renforcer = p->renfort;
    struct Preparee {
        QImage depart, dessinee, reduite;
    };
    // The first function works only on captured values and never touches the model. The second
    // builds pixmaps and changes the model's state, so it belongs on the interface thread.
    tachesPreparations_.lancer(
        [renforcer, taille, source, convertir, formeOpaque](const CancelToken&) {
            // The interface thread lays out and paints what these threads make:
            // on a shared processor it goes first.
            thread_local const bool marque = (reglages::marquerFilDeFond(), true);
            (void)marque;
            Preparee r;
            // The conversion QPixmap::fromImage would make.
            r.depart = convertir ? source.convertToFormat(formeOpaque) : source;
            r.dessinee = renforcer ? renfort::appliquerCourbe(r.depart) : r.depart;
            // Expanding covers the whole target instead of fitting inside it: 300 by 200 scaled
            // for 100 by 100 gives 150 by 100.
            r.reduite = r.dessinee.scaled(taille, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            return r;
        },
        [this, p, photoId, epoque, renforcer, convertir](const Preparee& r) {
            // A result from an earlier epoch is ignored whole: its entry is not marked ready and
            // enCours is not lowered here, so whatever advances the epoch must settle both.
            if (epoque != preparations_.epoque) return;
            // Of the picture already in its form: no copy.
            if (convertir) p->pixmap = QPixmap::fromImage(r.depart);
            if (renforcer) p->renforcee = r.dessinee;
            p->reduite = r.reduite;
            p->prete = true;
            // One id is added per finished preparation, so a photo may be listed more than once;
            // appliquerPreparee returns false for the surplus and the batch moves on.
            preparations_.pretes.push_back(photoId);
            prevoirLot();
        });
}

namespace {

const QEvent::Type kEvenementLot = QEvent::Type(QEvent::registerEventType());

}  // namespace

void LibraryModel::prevoirLot() {
    // At most one batch event is pending, however many pictures become ready meanwhile.
    if (preparations_.lotPrevu) return;
    preparations_.lotPrevu = true;
    // Low priority: behind the update requests already posted, so the views
    // paint what the last batch kept before the next one runs.
    QCoreApplication::postEvent(this, new QEvent(kEvenementLot), Qt::LowEventPriority);
}

void LibraryModel::customEvent(QEvent* event) {
    if (event->type() == kEvenementLot) {
        appliquerLot();
        return;
    }
    QAbstractListModel::customEvent(event);
}

void LibraryModel::appliquerLot() {
    // Cleared before any work, so that a further batch can be posted, as the end of this method
    // does when pictures remain.
    preparations_.lotPrevu = false;
    QElapsedTimer montre;
    montre.start();
    int appliquees = 0;
    // While this is set, signalerLigne notes rows instead of emitting, so the views are told only
    // after the batch.
    preparations_.lotActif = true;
    auto& pretes = preparations_.pretes;
    // The first picture is applied whatever the clock says, so each batch makes progress even when
    // one picture takes longer than the time limit.
    while (!pretes.empty() && appliquees < kLotVignettes &&
           (appliquees == 0 || montre.nsecsElapsed() < qint64(kLotMillisecondes) * 1000000)) {
        // A photo stays at the front while its next arrival is ready too;
        // one waiting for an earlier arrival comes back when that is ready.
        if (appliquerPreparee(pretes.front()))
            ++appliquees;
        else
            pretes.pop_front();
    }
    // Reset before the signals go out: a slot that leads back to signalerLigne then emits directly
    // instead of growing the list walked below.
    preparations_.lotActif = false;
    preparations_.dernierLot = appliquees;
    ++preparations_.lots;
    // One signal per run of neighbouring rows, with the roles of its rows.
    auto& lignes = preparations_.lignes;
    std::sort(lignes.begin(), lignes.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < lignes.size();) {
        size_t j = i;
        QList<int> roles = lignes[i].second;
        // Equal rows join the run as well as adjacent ones: rows 3, 4, 4, 5 and 9 give one signal
        // for 3 to 5 and one for 9.
        while (j + 1 < lignes.size() && lignes[j + 1].first <= lignes[j].first + 1) {
            ++j;
            for (int r : lignes[j].second)
                if (!roles.contains(r)) roles.push_back(r);
        }
        const int debut = lignes[i].first, fin = lignes[j].first;
        i = j + 1;
        // A run that ends beyond the current rows is dropped whole, since its last index would be
        // invalid.
        if (fin < rowCount()) emit dataChanged(index(debut, 0), index(fin, 0), roles);
    }
    lignes.clear();
    if (!pretes.empty()) prevoirLot();
}

void LibraryModel::signalerLigne(int ligne, const QList<int>& roles) {
    if (preparations_.lotActif) {
        preparations_.lignes.emplace_back(ligne, roles);
        return;
    }
    const QModelIndex i = index(ligne, 0);
    emit dataChanged(i, i, roles);
}

// Applies the oldest queued arrival of one photo. False means that nothing can be applied now,
// either because the queue is empty or because its front is still being prepared.
bool LibraryModel::appliquerPreparee(qint64 photoId) {
    const auto it = preparations_.parPhoto.find(photoId);
    if (it == preparations_.parPhoto.end()) return false;
    if (it.value().empty()) {
        preparations_.parPhoto.erase(it);
        return false;
    }
    if (!it.value().front()->prete) return false;
    const std::shared_ptr<Preparation> p = it.value().front();
    // The entry leaves the queue before ranger runs, as the callbacks may look at parPhoto. The
    // shared pointer keeps the entry alive, and the iterator is not used again.
    it.value().pop_front();
    if (it.value().empty()) preparations_.parPhoto.erase(it);
    // Only entries with a size went to the worker and were counted in enCours.
    if (!p->taille.isEmpty()) --preparations_.enCours;
    const QPixmap* avant = pixmaps_.object(photoId);
    const qint64 cleAvant = avant != nullptr ? avant->cacheKey() : 0;
    // Lent to rangerPixmap for the length of this call only. It points into the entry, so it is
    // cleared straight afterwards.
    pixmapPreparee_ = p->pixmap.isNull() ? nullptr : &p->pixmap;
    idPreparee_ = photoId;
    p->ranger();
    pixmapPreparee_ = nullptr;
    const QPixmap* apres = pixmaps_.object(photoId);
    // The scaled copy is kept only if ranger really stored this pixmap. It may have turned the
    // picture down, as recevoirVignette does with an interim one, and the cache key then shows the
    // old pixmap or another.
    if (p->taille.isEmpty() || apres == nullptr || apres->cacheKey() == cleAvant ||
        apres->cacheKey() != p->pixmap.cacheKey() || p->renfort != renfort::etat() || cible_ == nullptr)
        return true;
    QPixmap dessinee = p->pixmap;
    if (p->renfort) {
        // What renfort::renforcerPixmap would make of the pixmap, kept
        // under its key; scaled copies only of one shown as made.
        dessinee = QPixmap::fromImage(p->renforcee);
        dessinee.setDevicePixelRatio(p->pixmap.devicePixelRatio());
        const qint64 octets = qint64(dessinee.width()) * dessinee.height() * 4;
        // A picture costing more than the whole cache could not stay there, so its scaled copy is
        // not kept either.
        if (octets > renfort::cachePixmaps().maxCost()) return true;
        renfort::cachePixmaps().insert(p->pixmap.cacheKey(), new QPixmap(dessinee), int(octets));
        // The same buffer shows that the pixmap took the brightened image as it was. Had it been
        // converted, the scaled copy would come from other pixels.
        if (dessinee.toImage().constBits() != p->renforcee.constBits()) return true;
    }
    cible_->garderReduite(dessinee, p->taille, p->reduite);
    return true;
}

// Looks in order for an exact pixmap that is large enough, then for one in the loader's memory;
// failing both, it sends requests and returns what can stand in meanwhile. Although const, it
// fills the caches.
QVariant LibraryModel::decoration(const PhotoRecord& r) const {
    if (loader_ == nullptr) return {};
    const quint64 fp = empreinteDe(r);
    const QPixmap* pm = pixmaps_.object(r.id);
    const quint64 stockee = empreintes_.value(r.id, ~0ull);
    bool exacteInferieure = false;
    if (pm != nullptr && stockee == fp) {
        if (paliers_.value(r.id, 0) >= palierVignette_) return *pm;
        // The settings match but the picture is too small: it stays on show while the larger one
        // is requested.
        exacteInferieure = true;
    }
    if (!r.resources && !echecs_.contains(r.id) && !refus_.contains(r.id)) {
        const QImage memoire = loader_->vignetteEnMemoire(r.id, fp, palierVignette_);
        if (!memoire.isNull()) {
            rangerPixmap(r.id, memoire, palierVignette_);
            empreintes_.insert(r.id, fp);
            // Looked up again because rangerPixmap may have declined the image as too costly.
            if (const QPixmap* garde = pixmaps_.object(r.id)) return *garde;
            // The pixmap this pointed to has been removed by then, so the pointer must not be read
            // again.
            pm = nullptr;
        }
    }
    const QString chemin = QString::fromStdString(r.file_path);
    // The request first: the quick preview then finds its decode announced and shares its read.
    loader_->request(r.id, chemin, palierVignette_, QString::fromStdString(r.develop_params), r.resources);
    if (pm == nullptr && !apercusDemandes_.contains(r.id)) {
        // Asked once per photo, and only while there is no pixmap to show; onDemandesJetees
        // empties the set so that it can be asked again.
        apercusDemandes_.insert(r.id);
        loader_->demanderApercuRapide(r.id, chemin, palierVignette_, fp, !r.resources);
    }
    if (pm != nullptr) {
        const quint64 e = empreintes_.value(r.id, ~0ull);
        // A pixmap made with other settings is still shown for a record without resources. For one
        // with resources, only a smaller exact picture, a quick preview or a fallback may stand
        // in; otherwise the cell gets nothing.
        if (exacteInferieure || e == kHashApercu || e == kHashRepli || !r.resources) return *pm;
    }
    return {};
}

void LibraryModel::accueillirVignette(qint64 photoId, const QImage& image, quint64 paramsHash, int palier) {
    preparerPuisRanger(photoId, image,
                       [this, photoId, image, paramsHash, palier] { recevoirVignette(photoId, image, paramsHash, palier); });
}

void LibraryModel::recevoirVignette(qint64 photoId, const QImage& image, quint64 paramsHash, int palier) {
    const int ligne = rowForId(photoId);
    if (ligne >= 0 && pixmaps_.contains(photoId)) {
        const quint64 e = empreintes_.value(photoId, ~0ull);
        // An interim picture carries the fingerprint XORed with kBitInterim, so decoration does
        // not take it for exact and goes on requesting the real one. It may replace a quick
        // preview or a fallback.
        if (e != kHashApercu && e != kHashRepli &&
            paramsHash == (empreinteDe(lignes()[size_t(ligne)]) ^ kBitInterim))
            return;  // an interim image never replaces a real thumbnail
    }
    // Stored even when the photo has no row at present; only the signal is skipped.
    empreintes_.insert(photoId, paramsHash);
    rangerPixmap(photoId, image, palier);
    // An arriving thumbnail ends an earlier failure or refusal, so the tooltip and failure roles
    // are signalled along with the picture.
    const bool avaitEchec = echecs_.remove(photoId) > 0;
    const bool avaitRefus = refus_.remove(photoId) > 0;
    if (ligne < 0) return;
    if (avaitEchec || avaitRefus)
        signalerLigne(ligne, {Qt::DecorationRole, ThumbFailureRole, Qt::ToolTipRole});
    else
        signalerLigne(ligne, {Qt::DecorationRole});
}

void LibraryModel::onThumbnailReady(qint64 photoId, const QImage& image, quint64 paramsHash) {
    // The tier is the longer side: a 512 by 341 thumbnail satisfies a tier of 512 but not one of
    // 513.
    accueillirVignette(photoId, image, paramsHash, std::max(image.width(), image.height()));
}

void LibraryModel::onApercuRapide(qint64 photoId, const QImage& image, quint64 generationCatalogue, bool rendus) {
    if (image.isNull() || loader_ == nullptr || generationCatalogue != loader_->generationCatalogue()) return;
    // With arrivals still queued, the choice is left to apercuRapideMaintenant, which checks again
    // once those ahead have been applied.
    if (pixmaps_.contains(photoId) && !preparations_.parPhoto.contains(photoId)) return;
    preparerPuisRanger(photoId, image, [this, photoId, image, generationCatalogue, rendus] {
        apercuRapideMaintenant(photoId, image, generationCatalogue, rendus);
    });
}

void LibraryModel::apercuRapideMaintenant(qint64 photoId, const QImage& image, quint64 generationCatalogue,
                                          bool rendus) {
    // Checked again because the catalogue generation may have changed while the picture was being
    // prepared.
    if (image.isNull() || loader_ == nullptr || generationCatalogue != loader_->generationCatalogue()) return;
    // A refused photo takes only previews that are not marked as rendered.
    if (rendus && refus_.contains(photoId)) return;
    if (pixmaps_.contains(photoId)) return;
    const int ligne = rowForId(photoId);
    if (ligne < 0) return;
    // Tier 0 lies below every tier definirPalierVignette sets, so a quick preview never counts as
    // large enough.
    rangerPixmap(photoId, image, 0);
    empreintes_.insert(photoId, rendus ? kHashApercu : kHashRepli);
    signalerLigne(ligne, {Qt::DecorationRole});
}

void LibraryModel::refuser(qint64 photoId, const QString& raison) {
    refus_.insert(photoId, raison);
    echecs_.insert(photoId, 4);
    // A fallback already on show stays. Any other picture is dropped with its fingerprint and
    // tier, and a quick preview is requested in its place.
    const bool garde = pixmaps_.contains(photoId) && empreintes_.value(photoId, ~0ull) == kHashRepli;
    const int ligne = rowForId(photoId);
    if (!garde) {
        pixmaps_.remove(photoId);
        empreintes_.remove(photoId);
        paliers_.remove(photoId);
        if (ligne >= 0 && loader_ != nullptr)
            loader_->demanderApercuRapide(photoId, QString::fromStdString(lignes()[size_t(ligne)].file_path),
                                          palierVignette_, 0, false);
    }
    if (ligne >= 0) {
        const QModelIndex i = index(ligne, 0);
        emit dataChanged(i, i, {Qt::DecorationRole, Qt::ToolTipRole, ThumbFailureRole});
    }
}

void LibraryModel::onEchecVignette(qint64 photoId, int etat) {
    if (etat == 0) return;
    const int avant = echecs_.value(photoId, 0);
    echecs_.insert(photoId, etat);
    const int ligne = rowForId(photoId);
    // Only a change of state is signalled, so the same failure reported repeatedly does not
    // repaint the row each time.
    if (avant != etat && ligne >= 0) {
        const QModelIndex i = index(ligne, 0);
        emit dataChanged(i, i, {ThumbFailureRole});
    }
}

void LibraryModel::onDemandesJetees() {
    apercusDemandes_.clear();
    // Views that repaint call decoration again, which renews the requests for the rows they show.
    signalerTout(Qt::DecorationRole);
}

void LibraryModel::refreshBlurBadgePrefs(bool reloadScores) {
    badgeFlouActif_ = QSettings().value(QStringLiteral("bibliotheque/badgeFlou"), false).toBool();
    seuilFlou_ = autotri::ReglagesCulling::depuisJson(reglagesCourantsModeAuto(QStringLiteral("culling"))).seuilNettete();
    if (reloadScores) {
        // Emptied before loading, so that a missing catalogue or a failed load leaves no scores
        // rather than old ones.
        nettetes_.clear();
        const std::shared_ptr<Catalog> catalogue = catalog_;
        if (catalogue) {
            autotri::MagasinCulling magasin;
            const QString chemin = QString::fromStdString(catalogue->catalogPath());
            if (magasin.charger(autotri::MagasinCulling::cheminPourCatalogue(chemin))) nettetes_ = magasin.nettetes;
        }
    }
    signalerTout(BlurRole);
}

// A plain text search rules out most work before any hashing or parsing. The memo holds the hash
// of the settings beside the answer, so changed settings are examined again without anyone having
// to clear the entry.
bool LibraryModel::estGeneratif(const PhotoRecord& r) const {
    if (r.develop_params.find("\"genFills\"") == std::string::npos) {
        memoGeneratif_.remove(r.id);
        return false;
    }
    const quint64 h = cityHash64(r.develop_params);
    const auto it = memoGeneratif_.constFind(r.id);
    if (it != memoGeneratif_.constEnd() && it.value().first == h) return it.value().second;
    const bool g = aRemplissageGeneratif(r.develop_params);
    memoGeneratif_.insert(r.id, {h, g});
    return g;
}

}  // namespace vantorel
