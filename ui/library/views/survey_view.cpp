#include "ui/library/views/survey_view.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QPainter>
#include <QPointer>
#include <QPromise>
#include <QThreadPool>

#include <algorithm>
#include <cmath>

#include "catalog/resources/catalog_resources.h"
#include "engine/proxy/develop_loading.h"
#include "engine/decode/raw_decoder.h"
#include "engine/model/develop_json.h"
#include "engine/model/develop_params.h"
#include "engine/preview/faithful_preview.h"
#include "engine/render/gesture_preview.h"
#include "engine/render/render.h"
#include "ui/library/renfort.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace {

QImage survolVersQImage(const ImageRgb& rgb) {
    if (rgb.isNull()) return {};
    if (rgb.bits == 16)
        return QImage(reinterpret_cast<const uchar*>(rgb.rgbx16.data()), rgb.width, rgb.height, rgb.width * 8,
                      QImage::Format_RGBX64)
            .convertToFormat(QImage::Format_RGB32);
    return QImage(rgb.rgb8.data(), rgb.width, rgb.height, rgb.width * 3, QImage::Format_RGB888).copy();
}

// The photo decoded and rendered with its settings, long side at most `taille`.
QImage survolRendre(const QString& chemin, const std::string& reglages, int taille,
                    const std::shared_ptr<const resources::CatalogResources>& ressources, qint64 photoId,
                    QString* message) {
    engine::DevelopParams params;
    if (!engine::fromCatalogJson(reglages, &params, nullptr)) {
        if (message != nullptr) *message = QCoreApplication::translate("vantorel::SurveyView", "Réglages illisibles");
        return {};
    }
    const std::string fichier = chemin.toStdString();
    engine::lierRessourcesCatalogue(&params, ressources, photoId, fichier);
    std::string erreur;
    // RAW files at half size (still above the preview size for today's
    // sensors); other files whole, their decoders have no such reduction.
    std::optional<ImageBuffer> source =
        loadLinearForDevelop(fichier, RawDecoder::isRawFile(fichier), &erreur, DecodeOptions::Auto, false, nullptr);
    if (!source) {
        if (message != nullptr) *message = QString::fromStdString(erreur);
        return {};
    }
    // Rendered near the size shown: the crop may enlarge what is kept.
    const int grandCote = std::max(source->width, source->height);
    if (grandCote > 2 * taille) *source = engine::reduireAuGrandCote(*source, 2 * taille);
    engine::RenderOutput sortie;
    try {
        sortie = engine::render(*source, params, nullptr, 0.0f, engine::PrimairesSortie::Srgb, false, nullptr, nullptr);
    } catch (const std::bad_alloc&) {
        if (message != nullptr) *message = QCoreApplication::translate("vantorel::SurveyView", "Mémoire insuffisante");
        return {};
    }
    if (!sortie.error.empty()) {
        if (message != nullptr) *message = QString::fromStdString(sortie.error);
        return {};
    }
    return survolVersQImage(renderOutputToImageRgb(sortie));
}

}  // namespace

QImage apercuFideleOuRendu(const QString& chemin, const std::string& reglages, int taille, QString* message,
                           const std::shared_ptr<const resources::CatalogResources>& ressources, qint64 photoId,
                           quint64* generationRessources) {
    std::string erreur;
    unsigned long long generation = 0;
    const ImageRgb enCache = apercuFideleEnCache(chemin.toStdString(), reglages, taille, std::string(), &erreur,
                                                 ressources, photoId, &generation);
    if (generationRessources != nullptr) *generationRessources = generation;
    if (message != nullptr) *message = QString::fromStdString(erreur);
    if (!enCache.isNull()) return survolVersQImage(enCache);
    if (!erreur.empty()) return {};
    return survolRendre(chemin, reglages, taille, ressources, photoId, message);
}

SurveyView::SurveyView(QWidget* parent) : QWidget(parent) {
    surveillance_ = new QFileSystemWatcher(this);
    connect(surveillance_, &QFileSystemWatcher::fileChanged, this, &SurveyView::preparerDeNouveau);
    connect(surveillance_, &QFileSystemWatcher::directoryChanged, this, &SurveyView::preparerDeNouveau);
    connect(&animation_, &QTimer::timeout, this, [this] {
        if (isVisible())
            update();
        else
            animation_.stop();
    });
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(false);
    setMouseTracking(true);
}

SurveyView::~SurveyView() {
    for (QFutureWatcher<ResultatApercuFidele>* w : std::as_const(watchers_))
        if (w->isRunning()) w->waitForFinished();
}

double SurveyView::ratioAttendu(const PhotoRecord& photo) {
    if (photo.width < 1 || photo.height < 1) return 1.5;
    double w = photo.width, h = photo.height;
    if (photo.orientation >= 5 && photo.orientation <= 8) std::swap(w, h);
    engine::DevelopParams params;
    if (engine::fromCatalogJson(photo.develop_params, &params, nullptr)) {
        const auto& g = params.geometry;
        if (g.quarterTurns % 2 != 0) std::swap(w, h);
        const double cw = g.cropRight - g.cropLeft, ch = g.cropBottom - g.cropTop;
        if (cw > 0.0 && ch > 0.0 && cw <= 1.0 && ch <= 1.0) {
            w *= cw;
            h *= ch;
        }
    }
    return w / h;
}

SurveyView::Grille SurveyView::choisirGrille(const QList<double>& aspects, int W, int H) {
    Grille g;
    const int n = int(aspects.size());
    if (n == 0) return g;
    double meilleur = -1.0;
    bool trouve = false;
    for (int c = 1; c <= n; ++c) {
        const int w = (W - kEcart * (c + 1)) / c;
        const int r = (n + c - 1) / c;
        const int h = (H - kEcart * (r + 1)) / r;
        if (w < 1 || h < 1) continue;
        double score = 0.0;
        if (w >= 17 && h >= 57) {
            const double bw = w - 16, bh = h - 56;
            for (double a : aspects) {
                if (!std::isfinite(a) || a <= 0.0) a = 1.0;
                const double d = std::min(a * bh, bw);
                score += d * d / a;
            }
        }
        if (score > meilleur) {
            meilleur = score;
            g = Grille{c, r, w, h};
            trouve = true;
        }
    }
    if (!trouve) g = Grille{1, n, W - 2 * kEcart, (H - kEcart - kEcart * n) / n};
    return g;
}

void SurveyView::computeLayout() {
    QList<double> aspects;
    aspects.reserve(cells_.size());
    for (const Cellule& c : std::as_const(cells_)) aspects.append(c.aspect);
    grille_ = cells_.isEmpty() ? Grille{} : choisirGrille(aspects, width(), height());
}

QRect SurveyView::cellRect(int index) const {
    if (index < 0 || index >= int(cells_.size()) || grille_.largeurCellule < 1 || grille_.hauteurCellule < 1)
        return {};
    const int rangee = index / grille_.colonnes;
    const int colonne = index % grille_.colonnes;
    const int haut = std::max(kEcart, (height() + kEcart - grille_.rangees * (grille_.hauteurCellule + kEcart)) / 2);
    const int y = haut + rangee * (grille_.hauteurCellule + kEcart);
    const int k = std::min(grille_.colonnes, int(cells_.size()) - rangee * grille_.colonnes);
    const int gauche = std::max(kEcart, (width() + kEcart - k * (grille_.largeurCellule + kEcart)) / 2);
    const int x = gauche + colonne * (grille_.largeurCellule + kEcart);
    return QRect(x, y, grille_.largeurCellule, grille_.hauteurCellule);
}

void SurveyView::surveillerFichiers() {
    QStringList deja = surveillance_->files() + surveillance_->directories();
    QStringList nouveaux;
    for (const Cellule& c : std::as_const(cells_)) {
        if (!c.ressources) continue;
        for (const std::string& f : c.ressources->watchedFiles()) {
            const QString chemin = QString::fromStdString(f);
            if (!deja.contains(chemin) && !nouveaux.contains(chemin) && QFileInfo::exists(chemin))
                nouveaux.append(chemin);
        }
    }
    if (!nouveaux.isEmpty()) surveillance_->addPaths(nouveaux);
}

void SurveyView::setPhotos(const QList<PhotoRecord>& photos) {
    ++generation_;
    cells_.clear();
    const QStringList surveilles = surveillance_->files() + surveillance_->directories();
    if (!surveilles.isEmpty()) surveillance_->removePaths(surveilles);
    for (const PhotoRecord& p : photos) {
        if (cells_.size() >= kMaxPhotos) break;
        Cellule c;
        c.photoId = p.id;
        c.nomFichier = QString::fromStdString(p.file_name);
        c.chemin = QString::fromStdString(p.file_path);
        c.reglages = p.develop_params;
        c.ressources = p.resources;
        c.note = p.rating;
        c.drapeau = p.flag;
        c.aspect = ratioAttendu(p);
        cells_.append(c);
    }
    surveillerFichiers();
    focusIndex_ = cells_.isEmpty() ? -1 : 0;
    hoverIndex_ = -1;
    survolRetrait_ = false;
    clicEnCours_ = false;
    unsetCursor();
    setToolTip(QString());
    ensureWatchers(int(cells_.size()));
    for (int i = 0; i < int(cells_.size()); ++i) launchLoad(i);
    computeLayout();
    update();
}

void SurveyView::retirerPhoto(qint64 photoId) {
    const auto it = std::find_if(cells_.begin(), cells_.end(), [&](const Cellule& c) { return c.photoId == photoId; });
    if (it == cells_.end()) return;
    cells_.erase(it);
    ++generation_;
    for (int i = 0; i < int(cells_.size()); ++i) {
        if (cells_[i].charge)
            cells_[i].generation = generation_;
        else
            launchLoad(i);
    }
    const QStringList surveilles = surveillance_->files() + surveillance_->directories();
    if (!surveilles.isEmpty()) surveillance_->removePaths(surveilles);
    surveillerFichiers();
    if (focusIndex_ >= int(cells_.size())) focusIndex_ = int(cells_.size()) - 1;
    reconstruireInfobulle();
    computeLayout();
    update();
    emit photoRetiree(photoId);
}

void SurveyView::ensureWatchers(int count) {
    while (int(watchers_.size()) < count) {
        auto* w = new QFutureWatcher<ResultatApercuFidele>(this);
        const int index = int(watchers_.size());
        QPointer<SurveyView> vue(this);
        connect(w, &QFutureWatcherBase::finished, this, [vue, index] {
            if (vue) vue->onPreviewReady(index);
        });
        watchers_.append(w);
    }
}

void SurveyView::launchLoad(int index) {
    if (index < 0 || index >= int(cells_.size()) || index >= int(watchers_.size())) return;
    Cellule& c = cells_[index];
    c.apercu = QImage();
    if (!c.message.isEmpty()) c.message.clear();
    c.charge = false;
    c.generation = generation_;

    auto promesse = std::make_shared<QPromise<ResultatApercuFidele>>();
    QFuture<ResultatApercuFidele> futur = promesse->future();
    promesse->start();
    const QString chemin = c.chemin;
    const std::string reglages = c.reglages;
    const auto ressources = c.ressources;
    const qint64 id = c.photoId;
    const qint64 generation = generation_;
    QThreadPool::globalInstance()->start([promesse, chemin, reglages, ressources, id, generation] {
        ResultatApercuFidele r;
        r.image = apercuFideleOuRendu(chemin, reglages, kCoteApercu, &r.message, ressources, id,
                                      &r.generationRessources);
        if (!r.image.isNull() && (r.image.width() > kCoteApercu || r.image.height() > kCoteApercu))
            r.image = r.image.scaled(kCoteApercu, kCoteApercu, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        r.ressources = ressources;
        r.generation = generation;
        promesse->addResult(std::move(r));
        promesse->finish();
    });
    // A new future each time: the watcher lets go of the previous one, whose
    // result is never delivered (its task still runs to its end).
    watchers_[index]->setFuture(futur);
}

void SurveyView::reconstruireInfobulle() {
    QStringList lignes;
    for (const Cellule& c : std::as_const(cells_))
        if (!c.message.isEmpty()) lignes << c.nomFichier + QStringLiteral("\u00a0: ") + c.message;
    setToolTip(lignes.join(QLatin1Char('\n')));
}

void SurveyView::onPreviewReady(int index) {
    if (index < 0 || index >= int(cells_.size()) || index >= int(watchers_.size())) return;
    Cellule& c = cells_[index];
    QFutureWatcher<ResultatApercuFidele>* w = watchers_[index];
    if (c.generation != generation_ || !w->isFinished() || w->future().resultCount() < 1) return;
    const ResultatApercuFidele r = w->result();
    if (r.generation != generation_) return;
    if (r.ressources && r.ressources->generation() != r.generationRessources) return;
    c.message = r.message;
    reconstruireInfobulle();
    c.charge = true;
    c.apercu = r.image;
    if (!r.image.isNull() && r.image.height() > 0) {
        c.aspect = double(r.image.width()) / double(r.image.height());
        const Grille avant = grille_;
        computeLayout();
        if (avant.colonnes != grille_.colonnes || avant.largeurCellule != grille_.largeurCellule ||
            avant.hauteurCellule != grille_.hauteurCellule) {
            update();
            return;
        }
    }
    update(cellRect(index));
}

void SurveyView::preparerDeNouveau() {
    for (Cellule& c : cells_) {
        if (!c.ressources) continue;
        c.ressources->generation();
        ++c.generation;
        c.apercu = QImage();
        c.charge = true;
        c.message = tr("Ressource restaurée modifiée, nouvelle préparation requise");
    }
    // inotify forgets a file replaced by a rename: every path is watched
    // again, the new file in place of the old one.
    const QStringList surveilles = surveillance_->files() + surveillance_->directories();
    if (!surveilles.isEmpty()) surveillance_->removePaths(surveilles);
    surveillerFichiers();
    update();
}

void SurveyView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    computeLayout();
}

void SurveyView::paintEvent(QPaintEvent*) {
    computeLayout();
    const theme::Jetons& j = theme::detail::gJetons;
    QPainter p(this);
    p.fillRect(rect(), j.deep);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (int i = 0; i < int(cells_.size()); ++i) {
        const QRect cellule = cellRect(i);
        if (cellule.isNull()) continue;
        const QRect zone = cellule.adjusted(8, 8, -8, -48);
        const Cellule& c = cells_[i];
        if (!c.apercu.isNull() && !zone.isEmpty()) {
            const QImage image = renfort::renforcerImage(c.apercu);
            const QSize taille = image.size().scaled(zone.size(), Qt::KeepAspectRatio);
            const QRect cible(zone.center() - QPoint(taille.width() / 2, taille.height() / 2), taille);
            p.drawImage(QRectF(cible), image, QRectF(image.rect()));
        } else if (!c.message.isEmpty()) {
            p.setPen(j.txtdis);
            p.drawText(zone, Qt::AlignCenter | Qt::TextWordWrap, c.message);
        }
    }
}

}  // namespace vantorel
