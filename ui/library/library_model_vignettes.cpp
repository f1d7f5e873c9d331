// The thumbnail side of the library model: the decoration road by size tier,
// the loader's answers (full, interim, quick previews, refusals, failures,
// dropped requests), the blur badge and the generative mark.

#include <QSettings>

#include "catalog/catalog.h"
#include "engine/preview/city_hash.h"
#include "engine/preview/faithful_preview.h"
#include "ui/library/generatif.h"
#include "ui/library/library_model.h"
#include "ui/library/magasin_culling.h"
#include "ui/library/reglages_culling.h"
#include "ui/library/reglages_mode_auto.h"
#include "ui/library/thumbnail_loader.h"

namespace vantorel {

quint64 LibraryModel::empreinteDe(const PhotoRecord& r) const {
    if (r.resources) return empreinteReglages(r.develop_params, r.resources);
    const auto it = empreintesLignes_.constFind(r.id);
    if (it != empreintesLignes_.constEnd()) return it.value();
    const quint64 fp = empreinteReglages(r.develop_params, nullptr);
    empreintesLignes_.insert(r.id, fp);
    return fp;
}

void LibraryModel::definirPalierVignette(int palier) { palierVignette_ = palier < 2 ? 1 : palier; }

void LibraryModel::rangerPixmap(qint64 photoId, const QImage& image, int palier) const {
    const qint64 cout = std::max<qint64>(1, qint64(image.width()) * image.height() / 256);
    paliers_.insert(photoId, palier);
    if (cout > pixmaps_.maxCost()) {
        pixmaps_.remove(photoId);
        return;
    }
    pixmaps_.insert(photoId, new QPixmap(QPixmap::fromImage(image)), cout);
}

QVariant LibraryModel::decoration(const PhotoRecord& r) const {
    if (loader_ == nullptr) return {};
    const quint64 fp = empreinteDe(r);
    const QPixmap* pm = pixmaps_.object(r.id);
    const quint64 stockee = empreintes_.value(r.id, ~0ull);
    bool exacteInferieure = false;
    if (pm != nullptr && stockee == fp) {
        if (paliers_.value(r.id, 0) >= palierVignette_) return *pm;
        exacteInferieure = true;
    }
    if (!r.resources && !echecs_.contains(r.id) && !refus_.contains(r.id)) {
        const QImage memoire = loader_->vignetteEnMemoire(r.id, fp, palierVignette_);
        if (!memoire.isNull()) {
            rangerPixmap(r.id, memoire, palierVignette_);
            empreintes_.insert(r.id, fp);
            if (const QPixmap* garde = pixmaps_.object(r.id)) return *garde;
            pm = nullptr;
        }
    }
    const QString chemin = QString::fromStdString(r.file_path);
    if (pm == nullptr && !apercusDemandes_.contains(r.id)) {
        apercusDemandes_.insert(r.id);
        loader_->demanderApercuRapide(r.id, chemin, palierVignette_, fp, !r.resources);
    }
    loader_->request(r.id, chemin, palierVignette_, QString::fromStdString(r.develop_params), r.resources);
    if (pm != nullptr) {
        const quint64 e = empreintes_.value(r.id, ~0ull);
        if (exacteInferieure || e == kHashApercu || e == kHashRepli || !r.resources) return *pm;
    }
    return {};
}

void LibraryModel::recevoirVignette(qint64 photoId, const QImage& image, quint64 paramsHash, int palier) {
    const int ligne = rowForId(photoId);
    if (ligne >= 0 && pixmaps_.contains(photoId)) {
        const quint64 e = empreintes_.value(photoId, ~0ull);
        if (e != kHashApercu && e != kHashRepli &&
            paramsHash == (empreinteDe(lignes()[size_t(ligne)]) ^ kBitInterim))
            return;  // an interim image never replaces a real thumbnail
    }
    empreintes_.insert(photoId, paramsHash);
    rangerPixmap(photoId, image, palier);
    const bool avaitEchec = echecs_.remove(photoId) > 0;
    const bool avaitRefus = refus_.remove(photoId) > 0;
    if (ligne < 0) return;
    const QModelIndex i = index(ligne, 0);
    if (avaitEchec || avaitRefus)
        emit dataChanged(i, i, {Qt::DecorationRole, ThumbFailureRole, Qt::ToolTipRole});
    else
        emit dataChanged(i, i, {Qt::DecorationRole});
}

void LibraryModel::onThumbnailReady(qint64 photoId, const QImage& image, quint64 paramsHash) {
    recevoirVignette(photoId, image, paramsHash, std::max(image.width(), image.height()));
}

void LibraryModel::onApercuRapide(qint64 photoId, const QImage& image, quint64 generationCatalogue, bool rendus) {
    if (image.isNull() || loader_ == nullptr || generationCatalogue != loader_->generationCatalogue()) return;
    if (rendus && refus_.contains(photoId)) return;
    if (pixmaps_.contains(photoId)) return;
    const int ligne = rowForId(photoId);
    if (ligne < 0) return;
    rangerPixmap(photoId, image, 0);
    empreintes_.insert(photoId, rendus ? kHashApercu : kHashRepli);
    const QModelIndex i = index(ligne, 0);
    emit dataChanged(i, i, {Qt::DecorationRole});
}

void LibraryModel::refuser(qint64 photoId, const QString& raison) {
    refus_.insert(photoId, raison);
    echecs_.insert(photoId, 4);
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
    if (avant != etat && ligne >= 0) {
        const QModelIndex i = index(ligne, 0);
        emit dataChanged(i, i, {ThumbFailureRole});
    }
}

void LibraryModel::onDemandesJetees() {
    apercusDemandes_.clear();
    signalerTout(Qt::DecorationRole);
}

void LibraryModel::refreshBlurBadgePrefs(bool reloadScores) {
    badgeFlouActif_ = QSettings().value(QStringLiteral("bibliotheque/badgeFlou"), false).toBool();
    seuilFlou_ = autotri::ReglagesCulling::depuisJson(reglagesCourantsModeAuto(QStringLiteral("culling"))).seuilNettete();
    if (reloadScores) {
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
