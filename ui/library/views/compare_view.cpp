/*
 * Shows two photos side by side, or one alone, with fit or pixel view, shared panning and keys for
 * rating and flags. poserPhotos fills the sides and calls loadSide, which first gets a quick
 * preview, then a full render that replaces it. Tasks work on copies, and their results come back
 * through onPreviewReady and onFullReady. prendre refuses a result whose generation, side version
 * or resource generation is out of date, so whatever invalidates a picture must bump one of these.
 * Previews read ahead wait in reserve_, and a full render may be held back until the shown preview
 * has been painted.
 */
#include "ui/library/views/compare_view.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QImageReader>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRegion>

#include <algorithm>
#include <utility>

#include "catalog/resources/catalog_resources.h"
#include "engine/decode/raw/raw_decoder.h"
#include "engine/looks/look_prepare.h"
#include "engine/looks/look_store.h"
#include "engine/model/develop_json.h"
#include "catalog/photo_record.h"
#include "engine/model/develop_params.h"
#include "engine/render/reglages_effectifs.h"
#include "engine/preview/faithful_preview.h"
#include "engine/proxy/develop_loading.h"
#include "engine/render/render.h"
#include "platform/fenetre_native.h"
#include "presets/rgb_diagnostics.h"
#include "ui/library/renfort.h"
#include "ui/library/views/couleurs_vues.h"
#include "ui/library/views/survey_view.h"
#include "ui/shell/widgets/barres_progression.h"
#include "ui/shell/widgets/calque_bandes.h"
#include "ui/shell/widgets/fondu_surface.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace {

QString compareAide() {
    return CompareView::tr("Espace zoome, glisser déplace, les flèches naviguent, Échap ramène à la grille.");
}

}  // namespace

CompareView::CompareView(QWidget* parent) : QWidget(parent) {
    // Each side has its own preview and full-render task objects, so loading one side does not go
    // through those of the other.
    for (int i = 0; i < 2; ++i) {
        tachesApercu_[i] = std::make_unique<taches::DerniereTache>(this, taches::Pool::RendusInteractifs);
        tachesComplet_[i] = std::make_unique<taches::DerniereTache>(this, taches::Pool::RendusInteractifs);
    }
    tachesReserve_ = std::make_unique<taches::GroupeTaches>(this, taches::Pool::RendusInteractifs);
    surveillant_ = new QFileSystemWatcher(this);
    connect(surveillant_, &QFileSystemWatcher::fileChanged, this, &CompareView::fichiersModifies);
    connect(surveillant_, &QFileSystemWatcher::directoryChanged, this, &CompareView::fichiersModifies);
    // Repaints drive the waiting ring. Once the view is hidden the timer stops itself, and the
    // next paint starts it again through majAttente if a side still waits.
    connect(&minuterieAttente_, &QTimer::timeout, this, [this] {
        if (isVisible())
            update();
        else
            minuterieAttente_.stop();
    });
    // A held-back full render starts at the latest this long after its step,
    // painted or not.
    minuterieComplets_.setSingleShot(true);
    minuterieComplets_.setInterval(100);
    connect(&minuterieComplets_, &QTimer::timeout, this, &CompareView::lancerCompletsDifferes);
    // paintEvent covers the whole view: nothing below it is painted first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Rating, flags and navigation are all keyboard commands, so the view must be able to take the
    // focus.
    setFocusPolicy(Qt::StrongFocus);
    // Moves without a pressed button are needed too: in the panel layout the captions depend on
    // the pointer being over the view.
    setMouseTracking(true);
    setAutoFillBackground(false);
    setToolTip(compareAide());
}

// The loads' task objects wait for them.
CompareView::~CompareView() = default;

void CompareView::setPhotos(const PhotoRecord& a, const PhotoRecord& b) { poserPhotos(a, b, false); }

// Both sides receive the record, but in this mode only side 0 is loaded and painted.
void CompareView::setPhoto(const PhotoRecord& photo) { poserPhotos(photo, photo, true); }

// Replaces the photos, keeps a side whose picture is still good, and restarts the others.
// unePhoto_ is set first because halfRect, which loadSide uses for the target size, depends on it.
void CompareView::poserPhotos(const PhotoRecord& a, const PhotoRecord& b, bool unePhoto) {
    unePhoto_ = unePhoto;
    // From here on, results of loads started for the previous photos are refused by prendre.
    ++generation_;
    // The watch list is emptied and rebuilt below, so files of photos no longer shown stop
    // triggering fichiersModifies.
    const QStringList surveilles = surveillant_->files() + surveillant_->directories();
    if (!surveilles.isEmpty()) surveillant_->removePaths(surveilles);
    const PhotoRecord* records[2] = {&a, &b};
    // A side is kept only when none of its tasks is pending: a pending result carries the old
    // generation and would be refused, leaving the side without its full render. Side 1 is never
    // kept in single-photo mode.
    std::array<bool, 2> gardes{};
    for (int i = 0; i < 2; ++i) {
        const PhotoRecord& r = *records[i];
        Cote& c = cotes_[i];
        // A side that stays on the same photo, settled, keeps what it shows.
        gardes[std::size_t(i)] = memePhoto(c, r) && !c.image.isNull() && c.erreur.isEmpty() && !apercuEnVol_[i] &&
                                 !completEnVol_[i] && (i == 0 || !unePhoto);
        // The record is copied even for a kept side, because its rating or flag may differ while
        // its picture stays valid.
        c.id = r.id;
        c.nom = QString::fromStdString(r.file_name);
        c.chemin = QString::fromStdString(r.file_path);
        c.reglages = r.develop_params;
        c.ressources = r.resources;
        c.iso = r.iso;
        c.note = r.rating;
        c.drapeau = r.flag;
        if (c.ressources) {
            QStringList chemins;
            for (const std::string& f : c.ressources->watchedFiles()) chemins << QString::fromStdString(f);
            chemins << c.chemin;
            // Read again for each side, so that a file shared by both photos is not added twice.
            const QStringList deja = surveillant_->files() + surveillant_->directories();
            for (const QString& chemin : std::as_const(chemins))
                if (!chemin.isEmpty() && !deja.contains(chemin) && QFileInfo::exists(chemin))
                    surveillant_->addPath(chemin);
        }
        if (gardes[std::size_t(i)]) continue;
        // Marks everything computed for the side's former content as out of date.
        ++c.version;
        c.image = QImage();
        c.erreur.clear();
        c.complet = false;
        // A preview read ahead is shown at once; the full render follows.
        for (const ApercuReserve& e : reserve_)
            if (reserveValable(e, r)) {
                // The image makes loadSide skip the preview task. The copy already scaled, when
                // there is one, is handed over as well to spare the first paint that work.
                c.image = e.image;
                if (!e.affichee.isNull()) affichages_[std::size_t(i)].poser(e.image, e.tailleAffichee, e.dpr, e.affichee);
            }
    }
    // New photos start fitted and unpanned, with side 0 active.
    ajuste_ = true;
    decalage_ = QPoint();
    coteActif_ = 0;
    if (!gardes[0]) loadSide(0);
    if (!unePhoto_ && !gardes[1]) loadSide(1);
    update();
}

// Compares only what determines the pixels: photo, path, settings and the very same resources
// object. Rating and flag are left out, so changing them does not cause a new render.
bool CompareView::memePhoto(const Cote& c, const PhotoRecord& r) {
    return c.id == r.id && c.chemin == QString::fromStdString(r.file_path) && c.reglages == r.develop_params.str() &&
           c.ressources == r.resources;
}

// Besides the photo itself, the resources must still be at the generation the preview was made
// from; otherwise the entry is ignored.
bool CompareView::reserveValable(const ApercuReserve& e, const PhotoRecord& r) {
    return e.id == r.id && e.chemin == QString::fromStdString(r.file_path) && e.reglages == r.develop_params.str() &&
           e.ressources == r.resources && (!e.ressources || e.ressources->generation() == e.generationRessources);
}

// Reads a preview in advance for a photo likely to be shown next. Nothing is started when a side
// already shows that photo or when a valid entry exists.
void CompareView::prechargerApercu(const PhotoRecord& photo) {
    for (const Cote& c : cotes_)
        if (memePhoto(c, photo) && !c.image.isNull()) return;
    for (const ApercuReserve& e : reserve_)
        if (reserveValable(e, photo)) return;
    ApercuReserve e;
    e.id = photo.id;
    e.chemin = QString::fromStdString(photo.file_path);
    e.reglages = photo.develop_params;
    e.ressources = photo.resources;
    // Remembered so that a change of watched files during the reading makes the result worthless.
    const int generation = generationReserve_;
    // Read ahead for the right side, which is where a pair step puts it.
    const QSize cadre = halfRect(1).size();
    const qreal dpr = devicePixelRatioF();
    tachesReserve_->lancer(
        [e, generation, cadre, dpr](const CancelToken&) mutable {
            ResultatCompare r = lireApercu(e.chemin, e.reglages, e.ressources, e.id);
            r.generation = generation;
            e.generationRessources = r.generationRessources;
            // A failed reading leaves the image null, and the receiving function drops it. The
            // error is not reported, since the photo is not on screen.
            e.image = r.erreur.isEmpty() ? r.image : QImage();
            if (!e.image.isNull()) {
                preparerAffichage(r, cadre, dpr);
                e.affichee = r.affichee;
                e.tailleAffichee = r.tailleAffichee;
                e.dpr = r.dpr;
            }
            return std::make_pair(e, r.generation);
        },
        [this](std::pair<ApercuReserve, int> resultat) {
            const ApercuReserve& e = resultat.first;
            if (resultat.second != generationReserve_ || e.image.isNull()) return;
            // The resources may have changed between the reading and its arrival here.
            if (e.ressources && e.ressources->generation() != e.generationRessources) return;
            // One entry per photo: a newer reading replaces the one made with other settings.
            // Beyond kApercusReserve the entry at the front, the oldest, goes.
            std::erase_if(reserve_, [&](const ApercuReserve& x) { return x.id == e.id; });
            reserve_.push_back(e);
            if (reserve_.size() > kApercusReserve) reserve_.erase(reserve_.begin());
        },
        -1);
}

// Looks only at the id; whether the entry still matches the settings is decided by reserveValable.
bool CompareView::apercuEnReserve(qint64 id) const {
    return std::any_of(reserve_.begin(), reserve_.end(), [id](const ApercuReserve& e) { return e.id == id; });
}

// Does the costly scaling within the task instead of during a paint. The size is computed as
// rectImage does for the fitted view: a 1500 x 1000 picture in a 695 x 800 frame becomes 695 x
// 463.
void CompareView::preparerAffichage(ResultatCompare& r, QSize cadre, qreal dpr) {
    if (r.image.isNull() || cadre.isEmpty() || !r.erreur.isEmpty()) return;
    r.tailleAffichee = r.image.size().scaled(cadre, Qt::KeepAspectRatio);
    r.dpr = dpr;
    r.affichee = affichage::aLaTaille(r.image, r.tailleAffichee, dpr);
}

// Returns the image or the error text, together with the resource generation reported by the call,
// which prendre later compares with the current one.
CompareView::ResultatCompare CompareView::lireApercu(const QString& chemin, const std::string& reglages,
                                                     const std::shared_ptr<const resources::CatalogResources>& ressources,
                                                     qint64 id) {
    ResultatCompare r;
    std::string erreur;
    unsigned long long genRessources = 0;
    const ImageRgb image =
        apercuFideleEnCache(chemin.toStdString(), reglages, kCoteApercu, std::string(), &erreur, ressources, id, &genRessources);
    r.image = imageRgbVersQImage(image);
    r.erreur = QString::fromStdString(erreur);
    r.ressources = ressources;
    r.generationRessources = genRessources;
    return r;
}

// Rating and flag are only painted over the picture, so a repaint is enough and no load is
// started.
void CompareView::updatePhoto(const PhotoRecord& photo) {
    for (int i = 0; i < 2; ++i) {
        if (cotes_[i].id != photo.id) continue;
        cotes_[i].note = photo.rating;
        cotes_[i].drapeau = photo.flag;
        update();
        return;
    }
}

// An error outranks a picture, and an index out of range counts as waiting.
CompareView::Etat CompareView::etatCote(int cote) const {
    if (cote < 0 || cote > 1) return EnAttente;
    const Cote& c = cotes_[cote];
    if (!c.erreur.isEmpty()) return Indisponible;
    if (c.image.isNull()) return EnAttente;
    return c.complet ? Complet : Apercu;
}

// Also true while a full render is held back, because loadSide sets completEnVol_ before it
// defers.
bool CompareView::renduEnCours(int cote) const {
    if (cote < 0 || cote > 1 || cotes_[cote].id < 0) return false;
    return apercuEnVol_[cote] || completEnVol_[cote];
}

QString CompareView::texteDeRepli(Etat etat) { return etat == Indisponible ? tr("Rendu indisponible") : QString(); }

QRect CompareView::halfRect(int cote) const {
    const int W = width(), H = height(), R = reserveBas;
    const int A = std::max(H - R, 1);
    if (R <= 0) {
        // Two columns stay free for the split line. At a width of 1400 the sides cover 0 to 698
        // and 701 to 1399.
        const int milieu = (W - 2) / 2;
        if (cote == 0) return QRect(QPoint(0, 0), QPoint(milieu - 1, A - 1));
        return QRect(QPoint(milieu + 2, 0), QPoint(W - 1, A - 1));
    }
    const int P = std::min(A, unePhoto_ ? 570 : 500);
    const int haut = (A - P) / 2;
    if (!unePhoto_) {
        // Margins of 28 and a gap of 10 add up to 66. At a width of 1400 each side is 667 wide,
        // and they start at 28 and 705.
        const int w = std::max((W - 66) / 2, 1);
        return QRect(28 + cote * (w + 10), haut, w, P);
    }
    // The lower bound of 57 keeps the picture at least one pixel wide. At a width of 1400, d is
    // 786, so the picture is 730 wide and starts at 335.
    const int d = std::clamp(W, 57, 786);
    return QRect((W - d + 56) / 2, haut, d - 56, P);
}

// Both sides share one offset, so the limit is that of the side with the most to show. A
// 1500-pixel picture in a 699-pixel side exceeds it by 801 and may move 400 + 40 = 440 either way,
// which exposes at most about 40 pixels beyond its edge. At an excess of -80 the formula reaches
// zero, and from there down the limit is 0.
void CompareView::clampPan() {
    int limiteX = 0, limiteY = 0;
    for (int i = 0; i < (unePhoto_ ? 1 : 2); ++i) {
        if (cotes_[i].image.isNull()) continue;
        const QRect r = halfRect(i);
        const int overX = cotes_[i].image.width() - r.width();
        const int overY = cotes_[i].image.height() - r.height();
        limiteX = std::max(limiteX, overX > -80 ? overX / 2 + 40 : 0);
        limiteY = std::max(limiteY, overY > -80 ? overY / 2 + 40 : 0);
    }
    decalage_.setX(std::clamp(decalage_.x(), -limiteX, limiteX));
    decalage_.setY(std::clamp(decalage_.y(), -limiteY, limiteY));
}

// Narrower than renduEnCours: the ring is for a side with nothing to show yet, so it ends with the
// first picture even while the full render goes on.
bool CompareView::attend(int cote) const {
    const Cote& c = cotes_[cote];
    return c.erreur.isEmpty() && c.image.isNull() && c.id >= 0 &&
           (apercuEnVol_[cote] || completEnVol_[cote]);
}

// Called at the end of each paint, so the timer's own repaints bring it back here and it stops
// once no shown side waits. The clock is started once and then left running, which avoids a jump
// in the angle.
void CompareView::majAttente() {
    const bool enAttente = attend(0) || (!unePhoto_ && attend(1));
    if (enAttente && isVisible() && !FonduSuperposition::animationsInertes() && !reglages::reduireLesAnimations()) {
        if (!horlogeAttente_.isValid()) horlogeAttente_.start();
        if (!minuterieAttente_.isActive()) minuterieAttente_.start(40);
    } else {
        minuterieAttente_.stop();
    }
}

double CompareView::angleAttente() const {
    if (!horlogeAttente_.isValid() || FonduSuperposition::animationsInertes() || reglages::reduireLesAnimations())
        return 0.0;
    // One turn takes 1500 ms, so 375 ms gives 90 degrees.
    return double(horlogeAttente_.elapsed() % 1500) * 360.0 / 1500.0;
}

// Renders at full quality from the original file. It works only on its arguments because it runs
// inside a task, and it reports failures through erreur instead of throwing for lack of memory
// during the render.
CompareView::ResultatCompare CompareView::rendreComplet(
    const QString& chemin, const std::string& reglages,
    const std::shared_ptr<const resources::CatalogResources>& ressources, qint64 id, float iso) {
    ResultatCompare r;
    r.ressources = ressources;
    // Read before any work, so that a change of resources during the render makes prendre refuse
    // the result.
    r.generationRessources = ressources ? ressources->generation() : 0;
    engine::DevelopParams params;
    PhotoRecord photo;
    photo.id = id;
    photo.file_path = chemin.toStdString();
    photo.iso = iso;
    photo.develop_params = reglages;
    if (!reglagesPourRendu(photo, &params, nullptr)) {
        r.erreur = QCoreApplication::translate("ThumbnailLoader", "Réglages du profil Look illisibles");
        return r;
    }
    const std::string fichier = chemin.toStdString();
    // The resources must be bound before preparerLook, which prepares the look from these
    // parameters.
    engine::lierRessourcesCatalogue(&params, ressources, id, fichier);
    // True when the settings depend on a look: catalogue resources are present, or the id starts
    // with the 12 characters of the prefix. It decides below whether a plain decode may stand in
    // for the render.
    const bool lookRequis =
        ressources != nullptr || (params.profilLookId.size() >= 12 && params.profilLookId.rfind("look-sha256:", 0) == 0);
    const engine::looks::ProfilLookStore magasin(engine::looks::ProfilLookStore::racineParDefaut());
    const engine::looks::LookPrepare look = engine::looks::preparerLook(params, magasin, nullptr, {});
    if (!look.estUtilisable()) {
        r.erreur = QString::fromStdString(presets::localiserDiagnosticRgb(look.erreurCourante()));
        return r;
    }
    std::optional<ImageBuffer> source =
        loadLinearForDevelop(fichier, true, nullptr, DecodeOptions::Auto, false, nullptr);
    if (source) {
        // Running out of memory here becomes an error text on the side instead of an exception
        // leaving the task.
        try {
            const engine::RenderOutput sortie = engine::render(*source, params, nullptr, iso,
                                                               engine::PrimairesSortie::Srgb, false, nullptr, &look);
            r.erreur = QString::fromStdString(presets::localiserDiagnosticRgb(sortie.error));
            if (r.erreur.isEmpty()) r.image = imageRgbVersQImage(renderOutputToImageRgb(sortie));
        } catch (const std::bad_alloc&) {
            r.erreur = tr("Mémoire insuffisante");
        }
        return r;
    }
    // The fallback below applies no settings, so with a look it would show a misleading picture;
    // an error is reported instead.
    if (lookRequis) {
        r.erreur = tr("Décodage impossible pour le rendu avec profil Look");
        return r;
    }
    // Last resort, a plain decode without the develop settings. If this gives no image either,
    // onFullReady leaves the preview in place.
    if (RawDecoder::isRawFile(fichier))
        r.image = imageRgbVersQImage(decodeRawToImageRgb(fichier, true, nullptr));
    else
        r.image = QImageReader(chemin).read();
    return r;
}

// Starts the preview and the full render of a side. Everything the tasks need is copied into
// locals first, so that they never read cotes_ while it changes.
void CompareView::loadSide(int cote) {
    if (cote < 0 || cote > 1) return;
    const Cote& c = cotes_[cote];
    const QString chemin = c.chemin;
    const std::string reglages = c.reglages;
    const auto ressources = c.ressources;
    const qint64 id = c.id, version = c.version;
    const int generation = generation_;
    const QSize cadre = halfRect(cote).size();
    const qreal dpr = devicePixelRatioF();
    // The faithful preview before the full render of the same side, unless
    // a preview read ahead is already shown.
    apercuEnVol_[cote] = c.image.isNull();
    // Set even when the render is held back below, so that poserPhotos does not take the side for
    // settled.
    completEnVol_[cote] = true;
    if (apercuEnVol_[cote])
        tachesApercu_[cote]->lancer(
            [=](const CancelToken&) {
                ResultatCompare r = lireApercu(chemin, reglages, ressources, id);
                r.generation = generation;
                r.version = version;
                preparerAffichage(r, cadre, dpr);
                return r;
            },
            [this, cote](ResultatCompare r) {
                apercuEnVol_[cote] = false;
                onPreviewReady(cote, r);
            },
            1);
    // A hidden view has no paint to wait for, so its full render starts at once.
    if (!apercuEnVol_[cote] && isVisible()) {
        // The full render waits for the preview's first paint (or the
        // timer), so that the repaint of a step does not share the
        // processors with it.
        completDiffere_[cote] = true;
        // Lets lancerCompletsDifferes tell whether the side is still the one that was deferred.
        versionDifferee_[cote] = c.version;
        if (!minuterieComplets_.isActive()) minuterieComplets_.start();
        return;
    }
    lancerComplet(cote);
}

// Reached both from the timer and from the end of a paint. Whichever comes first takes the flags,
// and the other finds nothing left to do. For a side that has changed, completEnVol_ is cleared
// here because no task will ever do so.
void CompareView::lancerCompletsDifferes() {
    minuterieComplets_.stop();
    for (int cote = 0; cote < 2; ++cote) {
        if (!std::exchange(completDiffere_[cote], false)) continue;
        // A side changed since (a watched file, an error) has nothing to render.
        if (cotes_[cote].version == versionDifferee_[cote])
            lancerComplet(cote);
        else
            completEnVol_[cote] = false;
    }
}

// Reads the side afresh instead of taking values from loadSide, so a held-back render uses the
// view's size and ratio at the moment it starts.
void CompareView::lancerComplet(int cote) {
    completDiffere_[cote] = false;
    const Cote& c = cotes_[cote];
    const QString chemin = c.chemin;
    const std::string reglages = c.reglages;
    const auto ressources = c.ressources;
    const qint64 id = c.id, version = c.version;
    const int generation = generation_;
    const float iso = c.iso;
    const QSize cadre = halfRect(cote).size();
    const qreal dpr = devicePixelRatioF();
    tachesComplet_[cote]->lancer(
        [=](const CancelToken&) {
            ResultatCompare r = rendreComplet(chemin, reglages, ressources, id, iso);
            r.generation = generation;
            r.version = version;
            preparerAffichage(r, cadre, dpr);
            return r;
        },
        [this, cote](ResultatCompare r) {
            // Cleared before the result is judged, because the task is over even when its result
            // is refused.
            completEnVol_[cote] = false;
            onFullReady(cote, r);
        });
}

// The generation covers a change of photos, the version an invalidation of this side alone, and
// the last test a change of resources since the result was made.
bool CompareView::prendre(int cote, const ResultatCompare& r) const {
    if (r.generation != generation_ || r.version != cotes_[cote].version) return false;
    return !r.ressources || r.ressources->generation() == r.generationRessources;
}

void CompareView::onPreviewReady(int cote, const ResultatCompare& r) {
    if (cote < 0 || cote > 1) return;
    if (!prendre(cote, r)) return;
    Cote& c = cotes_[cote];
    if (!r.erreur.isEmpty()) {
        // The new version makes prendre refuse the full render of the same side, so a late result
        // cannot cover the error.
        ++c.version;
        c.erreur = r.erreur;
        c.image = QImage();
        c.complet = false;
        setToolTip(r.erreur);
        update();
        return;
    }
    // The full render may arrive before the preview, and must not be replaced by it.
    if (c.complet || r.image.isNull()) return;
    c.erreur.clear();
    c.image = r.image;
    if (!r.affichee.isNull()) affichages_[std::size_t(cote)].poser(r.image, r.tailleAffichee, r.dpr, r.affichee);
    update();
}

void CompareView::onFullReady(int cote, const ResultatCompare& r) {
    if (cote < 0 || cote > 1) return;
    if (!prendre(cote, r)) return;
    Cote& c = cotes_[cote];
    if (!r.erreur.isEmpty()) {
        // An error of the full render also removes a preview already shown, and sets the tooltip
        // to the reason.
        ++c.version;
        c.erreur = r.erreur;
        c.image = QImage();
        c.complet = false;
        setToolTip(r.erreur);
        update();
        return;
    }
    // No image and no error: the preview stays and the side does not count as complete.
    if (r.image.isNull()) return;
    c.erreur.clear();
    c.image = r.image;
    if (!r.affichee.isNull()) affichages_[std::size_t(cote)].poser(r.image, r.tailleAffichee, r.dpr, r.affichee);
    c.complet = true;
    // Puts the help back in case an earlier error had taken over the tooltip.
    setToolTip(compareAide());
    update();
}

// A watched file has changed, so pictures made with restored resources can no longer be shown.
// Each such side falls into an error state that lasts until the photos are set again: poserPhotos
// does not keep a side with an error and reloads it.
void CompareView::fichiersModifies() {
    reserve_.clear();
    // Also discards the read-aheads still under way, which carry the former number.
    ++generationReserve_;
    for (Cote& c : cotes_) {
        if (!c.ressources) continue;
        c.ressources->generation();
        ++c.version;
        c.image = QImage();
        c.complet = false;
        c.erreur = tr("Ressource restaurée modifiée, nouvelle préparation requise");
    }
    update();
}

void CompareView::keyPressEvent(QKeyEvent* e) {
    // Rating and flag commands go to the active side, which is always side 0 with a single photo.
    const qint64 id = cotes_[coteActif_].id;
    const int k = e->key();
    if (k >= Qt::Key_0 && k <= Qt::Key_5) {
        emit ratingRequested(id, k - Qt::Key_0);
        return;
    }
    switch (k) {
    case Qt::Key_Space:
        ajuste_ = !ajuste_;
        // Returning to the fitted view forgets the pan, so the next switch to pixels starts
        // centred.
        if (ajuste_) decalage_ = QPoint();
        update();
        return;
    case Qt::Key_P: emit flagRequested(id, 1); return;
    case Qt::Key_U: emit flagRequested(id, 0); return;
    case Qt::Key_X: emit flagRequested(id, -1); return;
    case Qt::Key_G:
    case Qt::Key_Escape: emit closed(); return;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const int sens = k == Qt::Key_Left ? -1 : 1;
        // With one photo the arrows ask the owner for the previous or next one; with a pair they
        // only choose the active side.
        if (unePhoto_) {
            emit navigationDemandee(sens);
        } else {
            coteActif_ = sens < 0 ? 0 : 1;
            update();
        }
        return;
    }
    // Other keys go on to the base class, so that the view does not swallow them.
    default: QWidget::keyPressEvent(e);
    }
}

void CompareView::mousePressEvent(QMouseEvent* e) {
    const QPoint pos = e->position().toPoint();
    // A press also selects the side under the pointer, which the keys then act on.
    coteActif_ = (!unePhoto_ && pos.x() >= width() / 2) ? 1 : 0;
    glisse_ = true;
    dernierPoint_ = pos;
    setFocus(Qt::MouseFocusReason);
    update();
}

void CompareView::mouseMoveEvent(QMouseEvent* e) {
    // The captions and the hint of the panel layout depend on hovering, so a repaint is needed
    // even without a drag.
    if (reserveBas > 0) update();
    if (glisse_ && !ajuste_) {
        const QPoint pos = e->position().toPoint();
        // The step since the last event is added, then clampPan bounds the total. In the fitted
        // view dragging has no effect.
        decalage_ += pos - dernierPoint_;
        dernierPoint_ = pos;
        clampPan();
        update();
    }
}

void CompareView::mouseReleaseEvent(QMouseEvent*) { glisse_ = false; }

void CompareView::leaveEvent(QEvent* e) {
    // Makes the captions shown on hover disappear.
    if (reserveBas > 0) update();
    QWidget::leaveEvent(e);
}

// Draws one side: picture or waiting state, caption, then the active frame. The clip keeps an
// unfitted picture from running into the other side, and save and restore confine it to this call.
void CompareView::peindreCote(QPainter& p, int i, bool survolee) {
    const theme::Jetons& j = theme::detail::gJetons;
    const Cote& c = cotes_[i];
    const QRect r = halfRect(i);
    const bool panneau = reserveBas > 0;
    p.save();
    if (!panneau) {
        p.setClipRect(r);
    } else {
        // The panel layout rounds the corners, and its fill shows around a picture that does not
        // cover the whole side.
        QPainterPath arrondi;
        arrondi.addRoundedRect(QRectF(r), 5, 5);
        p.setClipPath(arrondi);
        p.fillRect(r, j.panel);
    }
    if (!c.image.isNull()) {
        const QRect cible = rectImage(i);
        // Scaled once for its size; a repaint only copies it.
        const QImage source = panneau ? renfort::renforcerImage(c.image) : c.image;
        const QImage& affichee = affichages_[std::size_t(i)].pour(source, cible.size(), devicePixelRatioF());
        bandes::melanger(p, cible.topLeft(), affichee, {affichee.rect()});
    } else {
        if (!c.erreur.isEmpty()) {
            p.setPen(couleurs_vues::repli());
            p.drawText(r, Qt::AlignCenter, texteDeRepli(Indisponible));
        }
        if (attend(i)) {
            const QPointF centre = QRectF(r).center();
            theme::peindreRondAttente(p, QRectF(centre.x() - 7, centre.y() - 7, 14, 14), j.bord, j.txtdim,
                                      angleAttente(), 1.5);
        }
    }
    // Always shown in the plain layout, only on hover in the panel layout.
    if (!panneau || survolee) {
        const QRect bande = bandeLegende(i);
        QColor fondBande = j.panel;
        fondBande.setAlpha(215);
        p.fillRect(bande, fondBande);
        QFont f = p.font();
        if (!unePhoto_) {
            f.setPointSizeF(12);
            f.setWeight(QFont::Bold);
            p.setFont(f);
            p.setPen(j.acc);
            p.drawText(QRect(QPoint(bande.left() + 12, bande.top()), bande.bottomRight()),
                       Qt::AlignLeft | Qt::AlignVCenter, i == 0 ? QStringLiteral("A") : QStringLiteral("B"));
        }
        f.setPointSizeF(11);
        f.setWeight(QFont::Normal);
        p.setFont(f);
        p.setPen(j.txt);
        // The name starts 34 pixels in and must end 12 before the edge. Eliding at the band width
        // less 119 leaves a further 73 pixels or so for the stars on the right.
        p.drawText(QRect(QPoint(bande.left() + 34, bande.top()), QPoint(bande.right() - 12, bande.bottom())),
                   Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(c.nom, Qt::ElideMiddle, (bande.right() - bande.left()) - 119));
        p.setPen(couleurs_vues::etoiles());
        p.drawText(QRect(bande.topLeft(), QPoint(bande.right() - 12, bande.bottom())), Qt::AlignRight | Qt::AlignVCenter,
                   QString(std::clamp(c.note, 0, 5), QChar(0x2605)));
    }
    // Only a pair needs to show which side the keys act on.
    if (!unePhoto_ && i == coteActif_) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(j.acc, 2.5, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        const QRect cadre(QPoint(r.left() + 1, r.top() + 1), QPoint(r.right() - 2, r.bottom() - 2));
        if (panneau)
            p.drawRoundedRect(cadre, 5, 5);
        else
            p.drawRect(cadre);
    }
    p.restore();
}

QRect CompareView::rectImage(int i) const {
    // The mask keeps the index within the two sides.
    const Cote& c = cotes_[std::size_t(i & 1)];
    if (c.image.isNull()) return {};
    const QRect r = halfRect(i);
    if (ajuste_) {
        // Scales up as well as down, so a small picture also fills the side in one direction.
        const QSize taille = c.image.size().scaled(r.size(), Qt::KeepAspectRatio);
        return QRect(QPoint(r.left() + (r.width() - taille.width()) / 2, r.top() + (r.height() - taille.height()) / 2),
                     taille);
    }
    // One image pixel per logical pixel, centred and then shifted by the pan. A 1500-pixel picture
    // in a 699-pixel side starts 400 pixels to the left of it when unpanned.
    return QRect(QPoint(r.left() + (r.right() - r.left() - c.image.width() + 1) / 2 + decalage_.x(),
                        r.top() + (r.bottom() - r.top() - c.image.height() + 1) / 2 + decalage_.y()),
                 c.image.size());
}

void CompareView::paintEvent(QPaintEvent*) {
    const theme::Jetons& j = theme::detail::gJetons;
    QPainter p(this);
    // The background goes only where no opaque picture of the plain layout
    // lies: the pictures cover most of the view.
    QRegion fond(rect());
    // Pictures with an alpha channel keep the background beneath them. The panel layout is filled
    // entirely, since its rounded corners let the background through.
    if (reserveBas <= 0)
        for (int i = 0; i < (unePhoto_ ? 1 : 2); ++i)
            if (!cotes_[std::size_t(i)].image.isNull() && !cotes_[std::size_t(i)].image.hasAlphaChannel())
                fond -= rectImage(i) & halfRect(i);
    p.setClipRegion(fond);
    p.fillRect(rect(), reserveBas > 0 ? j.deep : j.fondalt);
    // The clip was for the background only; without this the pictures would be cut out of their
    // own painting.
    p.setClipping(false);
    p.setRenderHint(QPainter::Antialiasing, true);
    const bool survolee = underMouse();
    for (int i = 0; i < (unePhoto_ ? 1 : 2); ++i) peindreCote(p, i, survolee);
    majAttente();
    // Queued rather than called directly, so that the held-back render starts after this paint has
    // ended.
    if (completDiffere_[0] || completDiffere_[1]) QTimer::singleShot(0, this, &CompareView::lancerCompletsDifferes);
    const int W = width(), H = height();
    // Fills the two columns that halfRect leaves between the sides.
    if (reserveBas <= 0 && !unePhoto_)
        p.fillRect(QRect(QPoint((W - 2) / 2, 0), QPoint((W - 2) / 2 + 1, H - 1 - reserveBas)), j.raised);
    // The hint is left out only in the panel layout, when fitted and not hovered.
    if (!(reserveBas > 0 && ajuste_ && !survolee)) {
        // In the plain layout the line sits on a plate of the background, so
        // neither the split line nor the pictures run through its words.
        if (reserveBas <= 0) {
            p.setPen(Qt::NoPen);
            p.setBrush(j.fondalt);
            p.drawRoundedRect(rectIndication(), 4, 4);
        }
        p.setFont(policeIndication());
        p.setPen(j.txtdim);
        p.drawText(QRect(QPoint(0, 6), QPoint(W - 1, 23)), Qt::AlignHCenter | Qt::AlignTop, texteIndication());
    }
}

// Thirty rows that end one row above the bottom of the side.
QRect CompareView::bandeLegende(int cote) const {
    const QRect r = halfRect(cote);
    return QRect(QPoint(r.left(), r.bottom() - 30), QPoint(r.right(), r.bottom() - 1));
}

QString CompareView::texteIndication() const {
    return ajuste_ ? tr("ajusté (Espace : pixels de l'aperçu)")
                   : tr("pixels de l'aperçu (Espace : ajusté · glisser pour déplacer)");
}

// Shared by the painting and by rectIndication, so that the plate is measured with the font
// actually drawn.
QFont CompareView::policeIndication() const {
    QFont f = font();
    f.setPointSizeF(10);
    return f;
}

QRect CompareView::rectIndication() const {
    const QFontMetrics fm(policeIndication());
    // Same rectangle, alignment and text as the drawText call in paintEvent; if one changes, the
    // other must follow, or the plate no longer sits behind the words. The margins are 8 pixels at
    // the sides and 2 above and below.
    const QRect texte = fm.boundingRect(QRect(QPoint(0, 6), QPoint(width() - 1, 23)), Qt::AlignHCenter | Qt::AlignTop,
                                        texteIndication());
    return texte.adjusted(-8, -2, 8, 2);
}

// Builds a view on two sample photos. It has no parent and is not shown, so the caller has to do
// both and owns the object.
CompareView* CompareView::demo() {
    PhotoRecord a, b;
    a.id = 1;
    a.file_name = "DSC05755.ARW";
    a.file_path = "test-assets/local/" + a.file_name;
    a.rating = 4;
    b.id = 2;
    b.file_name = "DSC05756.ARW";
    b.file_path = "test-assets/local/" + b.file_name;
    b.rating = 3;
    auto* vue = new CompareView;
    vue->resize(1400, 800);
    vue->setPhotos(a, b);
    return vue;
}

}  // namespace vantorel

#include "moc_compare_view.cpp"
