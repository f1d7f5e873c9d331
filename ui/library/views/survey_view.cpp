/*
 * Shows a few photos side by side, each rendered with its settings, in the grid that gives the
 * pictures the most area. setPhotos fills the cells and launches a load per position; launchLoad
 * runs apercuFideleOuRendu in a task, and onPreviewReady puts the result in the cell and lays the
 * grid out again. Loads are tied to positions, not photos, so a change to the list has to raise
 * generation_ before new loads start; late results are refused by comparing generations. Ratings,
 * flags and opening leave as signals, while removal happens here and is announced afterwards.
 */
#include "ui/library/views/survey_view.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleHints>
#include <QToolTip>
#include <QPointer>

#include <algorithm>
#include <cmath>

#include "catalog/resources/catalog_resources.h"
#include "engine/proxy/develop_loading.h"
#include "engine/decode/raw/raw_decoder.h"
#include "engine/model/develop_json.h"
#include "catalog/photo_record.h"
#include "engine/model/develop_params.h"
#include "engine/preview/faithful_preview.h"
#include "engine/render/gesture_preview.h"
#include "engine/render/render.h"
#include "platform/fenetre_native.h"
#include "ui/library/preview_pyramid.h"
#include "ui/library/renfort.h"
#include "ui/library/thumbnail_loader.h"
#include "ui/library/views/couleurs_vues.h"
#include "ui/shell/widgets/barres_progression.h"
#include "ui/shell/widgets/calque_bandes.h"
#include "ui/shell/widgets/fondu_surface.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace {

}  // namespace

// Returns an image that owns its pixels, or a null one for a null input. The QImage built on `rgb`
// merely borrows its buffer, so both paths end in a copy: the change of format for 16 bits, copy()
// for 8 bits.
QImage imageRgbVersQImage(const ImageRgb& rgb) {
    if (rgb.isNull()) return {};
    // Four 16-bit channels make 8 bytes per pixel.
    if (rgb.bits == 16)
        return QImage(reinterpret_cast<const uchar*>(rgb.rgbx16.data()), rgb.width, rgb.height, rgb.width * 8,
                      QImage::Format_RGBX64)
            .convertToFormat(QImage::Format_RGB32);
    // The line length is given because QImage otherwise expects lines padded to 4 bytes: a width
    // of 5 takes 15 bytes here, not 16.
    return QImage(rgb.rgb8.data(), rgb.width, rgb.height, rgb.width * 3, QImage::Format_RGB888).copy();
}

namespace {

// The photo decoded and rendered with its settings, long side at most `taille`.
QImage survolRendre(const QString& chemin, const std::string& reglages, int taille,
                    const std::shared_ptr<const resources::CatalogResources>& ressources, qint64 photoId,
                    QString* message) {
    // Settings come first: if they cannot be read, the function gives up before the costly
    // decoding.
    engine::DevelopParams params;
    if (!ThumbnailLoader::reglagesPourVignette(photoId, chemin, QString::fromStdString(reglages), &params)) {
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
    // Twice the target leaves room for a crop. With `taille` at 1000, a 6000 pixel side comes down
    // to 2000, and a crop keeping half of it still yields 1000. The result can therefore exceed
    // `taille`; launchLoad scales it down.
    if (grandCote > 2 * taille) *source = engine::reduireAuGrandCote(*source, 2 * taille);
    engine::RenderOutput sortie;
    try {
        sortie = engine::render(*source, params, nullptr, PreviewPyramid::enteteNatif(chemin).iso,
                                engine::PrimairesSortie::Srgb, false, nullptr, nullptr);
    } catch (const std::bad_alloc&) {
        // Running out of memory on one photo becomes that cell's message instead of an exception
        // leaving the task.
        if (message != nullptr) *message = QCoreApplication::translate("vantorel::SurveyView", "Mémoire insuffisante");
        return {};
    }
    if (!sortie.error.empty()) {
        if (message != nullptr) *message = QString::fromStdString(sortie.error);
        return {};
    }
    return imageRgbVersQImage(renderOutputToImageRgb(sortie));
}

}  // namespace

// Looks in the cache first and has three outcomes: a cached image is returned; an error gives a
// null image with its message and no render; neither one leads to a full render by survolRendre.
QImage apercuFideleOuRendu(const QString& chemin, const std::string& reglages, int taille, QString* message,
                           const std::shared_ptr<const resources::CatalogResources>& ressources, qint64 photoId,
                           quint64* generationRessources) {
    std::string erreur;
    unsigned long long generation = 0;
    const ImageRgb enCache = apercuFideleEnCache(chemin.toStdString(), reglages, taille, std::string(), &erreur,
                                                 ressources, photoId, &generation);
    // This generation comes from the cache lookup, before any render. If the resources change
    // while rendering, onPreviewReady sees the difference and drops the image.
    if (generationRessources != nullptr) *generationRessources = generation;
    if (message != nullptr) *message = QString::fromStdString(erreur);
    if (!enCache.isNull()) return imageRgbVersQImage(enCache);
    if (!erreur.empty()) return {};
    return survolRendre(chemin, reglages, taille, ressources, photoId, message);
}

SurveyView::SurveyView(QWidget* parent) : QWidget(parent) {
    surveillance_ = new QFileSystemWatcher(this);
    connect(surveillance_, &QFileSystemWatcher::fileChanged, this, &SurveyView::preparerDeNouveau);
    connect(surveillance_, &QFileSystemWatcher::directoryChanged, this, &SurveyView::preparerDeNouveau);
    // The timer stops itself once the view is hidden; majAttente starts it again from a later
    // paint if a cell still waits.
    connect(&animation_, &QTimer::timeout, this, [this] {
        if (isVisible())
            update();
        else
            animation_.stop();
    });
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(false);
    // Hover has to follow the pointer with no button held, for the removal cross.
    setMouseTracking(true);
}

// The loads' task objects wait for them.
SurveyView::~SurveyView() = default;

// Estimates width over height before the preview exists, so that the first grid is close to the
// final one; onPreviewReady replaces it with the real ratio. Example: 6000 x 4000 with orientation
// 6 becomes 4000 x 6000, and a crop keeping the top half gives 4000 x 3000, so 1.33. Unknown
// dimensions give 1.5.
double SurveyView::ratioAttendu(const PhotoRecord& photo) {
    if (photo.width < 1 || photo.height < 1) return 1.5;
    double w = photo.width, h = photo.height;
    // Orientations 5 to 8 include a quarter turn, so the stored sides are exchanged.
    if (photo.orientation >= 5 && photo.orientation <= 8) std::swap(w, h);
    engine::DevelopParams params;
    if (engine::fromCatalogJson(photo.develop_params, &params, nullptr)) {
        const auto& g = params.geometry;
        if (g.quarterTurns % 2 != 0) std::swap(w, h);
        const double cw = g.cropRight - g.cropLeft, ch = g.cropBottom - g.cropTop;
        // Crop edges are fractions of the turned image. An empty or oversized crop is ignored,
        // which also keeps the division below away from zero.
        if (cw > 0.0 && ch > 0.0 && cw <= 1.0 && ch <= 1.0) {
            w *= cw;
            h *= ch;
        }
    }
    return w / h;
}

// Tries each column count from 1 to n and keeps the one where the fitted pictures cover the
// largest total area. The strict comparison keeps the smaller number of columns on a tie.
SurveyView::Grille SurveyView::choisirGrille(const QList<double>& aspects, int W, int H) {
    Grille g;
    const int n = int(aspects.size());
    if (n == 0) return g;
    double meilleur = -1.0;
    bool trouve = false;
    for (int c = 1; c <= n; ++c) {
        const int w = (W - kEcart * (c + 1)) / c;
        // Rounded up: 5 photos in 3 columns need (5 + 3 - 1) / 3 = 2 rows.
        const int r = (n + c - 1) / c;
        const int h = (H - kEcart * (r + 1)) / r;
        if (w < 1 || h < 1) continue;
        double score = 0.0;
        if (w >= 17 && h >= 57) {
            // Margins around the picture, as drawn by peindreCellule: 8 on each side, 8 above and
            // 48 below for the caption. The two must change together.
            const double bw = w - 16, bh = h - 56;
            for (double a : aspects) {
                if (!std::isfinite(a) || a <= 0.0) a = 1.0;
                // Width of the picture once fitted; its height is d / a, hence the area d * d / a.
                // In a 316 x 256 cell the room is 300 x 200: a ratio of 1.5 gives 300 wide and an
                // area of 60000.
                const double d = std::min(a * bh, bw);
                score += d * d / a;
            }
        }
        // Starting from -1 lets a grid of cells too small for a picture, whose score is 0, still
        // be chosen.
        if (score > meilleur) {
            meilleur = score;
            g = Grille{c, r, w, h};
            trouve = true;
        }
    }
    // The widget is too small for any grid. These sizes may be zero or negative, in which case
    // cellRect returns a null rectangle.
    if (!trouve) g = Grille{1, n, W - 2 * kEcart, (H - kEcart - kEcart * n) / n};
    return g;
}

// Has to follow a change to the cells, their ratios or the widget's size, since cellRect reads the
// stored grid.
void SurveyView::computeLayout() {
    QList<double> aspects;
    aspects.reserve(cells_.size());
    for (const Cellule& c : std::as_const(cells_)) aspects.append(c.aspect);
    grille_ = cells_.isEmpty() ? Grille{} : choisirGrille(aspects, width(), height());
}

// Rectangle of a cell, from the grid last computed. The index test comes first and protects the
// divisions by the column count, which is at least 1 as soon as there is a cell.
QRect SurveyView::cellRect(int index) const {
    if (index < 0 || index >= int(cells_.size()) || grille_.largeurCellule < 1 || grille_.hauteurCellule < 1)
        return {};
    const int rangee = index / grille_.colonnes;
    const int colonne = index % grille_.colonnes;
    // Centres the block of rows; the added kEcart makes up for the gap counted after the last row.
    const int haut = std::max(kEcart, (height() + kEcart - grille_.rangees * (grille_.hauteurCellule + kEcart)) / 2);
    const int y = haut + rangee * (grille_.hauteurCellule + kEcart);
    // Cells in this row, so that a short last row is centred on its own: with 5 photos in 3
    // columns, row 1 has min(3, 5 - 3) = 2.
    const int k = std::min(grille_.colonnes, int(cells_.size()) - rangee * grille_.colonnes);
    const int gauche = std::max(kEcart, (width() + kEcart - k * (grille_.largeurCellule + kEcart)) / 2);
    const int x = gauche + colonne * (grille_.largeurCellule + kEcart);
    return QRect(x, y, grille_.largeurCellule, grille_.hauteurCellule);
}

// Adds the photo and resource files of the cells that carry resources. It removes nothing, so
// callers that need a fresh list clear the watcher first.
void SurveyView::surveillerFichiers() {
    QStringList deja = surveillance_->files() + surveillance_->directories();
    QStringList nouveaux;
    for (const Cellule& c : std::as_const(cells_)) {
        if (!c.ressources) continue;
        QStringList chemins;
        for (const std::string& f : c.ressources->watchedFiles()) chemins << QString::fromStdString(f);
        chemins << c.chemin;
        // Several cells may share a resource file, and a path that does not exist cannot be
        // watched.
        for (const QString& chemin : std::as_const(chemins))
            if (!chemin.isEmpty() && !deja.contains(chemin) && !nouveaux.contains(chemin) && QFileInfo::exists(chemin))
                nouveaux.append(chemin);
    }
    if (!nouveaux.isEmpty()) surveillance_->addPaths(nouveaux);
}

void SurveyView::setPhotos(const QList<PhotoRecord>& photos) {
    // Raised first, so that results still on their way for the former cells are refused.
    ++generation_;
    cells_.clear();
    const QStringList surveilles = surveillance_->files() + surveillance_->directories();
    // Files of the former photos must no longer trigger preparerDeNouveau on the new ones.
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
    // Must precede the loads: launchLoad does nothing for a position without a loader.
    ensureWatchers(int(cells_.size()));
    for (int i = 0; i < int(cells_.size()); ++i) launchLoad(i);
    computeLayout();
    update();
}

// Takes a photo out of the view and returns false if it is not there. Later cells move down one
// position, so loads in progress would report to the wrong cell: the generation is raised,
// finished cells adopt it and keep their image, and the others are loaded again at their new
// position.
bool SurveyView::retirerPhoto(qint64 photoId) {
    const auto it = std::find_if(cells_.begin(), cells_.end(), [&](const Cellule& c) { return c.photoId == photoId; });
    if (it == cells_.end()) return false;
    const int retire = int(it - cells_.begin());
    ++generation_;
    cells_.erase(it);
    const int n = int(cells_.size());
    if (n == 0)
        focusIndex_ = -1;
    else if (retire < focusIndex_)
        --focusIndex_;
    else if (retire == focusIndex_)
        focusIndex_ = std::min(focusIndex_, n - 1);
    hoverIndex_ = -1;
    survolRetrait_ = false;
    unsetCursor();
    const QStringList surveilles = surveillance_->files() + surveillance_->directories();
    if (!surveilles.isEmpty()) surveillance_->removePaths(surveilles);
    surveillerFichiers();
    for (int i = 0; i < n; ++i) {
        if (cells_[i].charge)
            cells_[i].generation = generation_;
        else
            launchLoad(i);
    }
    // Comes after the loads, which clear the messages of the cells they restart.
    reconstruireInfobulle();
    computeLayout();
    update();
    // Emitted last, so that a receiver finds the view already up to date.
    emit photoRetiree(photoId);
    return true;
}

// Takes over the rating and flag and repaints that cell; the preview and the settings it was made
// with stay as they are. An unknown photo is ignored.
void SurveyView::updatePhoto(const PhotoRecord& photo) {
    for (int i = 0; i < int(cells_.size()); ++i) {
        if (cells_[i].photoId != photo.id) continue;
        cells_[i].note = photo.rating;
        cells_[i].drapeau = photo.flag;
        update(cellRect(i));
        return;
    }
}

SurveyView::Etat SurveyView::etatCellule(int index) const {
    if (index < 0 || index >= int(cells_.size())) return EnAttente;
    const Cellule& c = cells_[index];
    // A message wins over the image and over `charge`. Without one, a finished load with a null
    // image counts as not rendered, and an unfinished load as waiting.
    if (!c.message.isEmpty()) return Indisponible;
    if (c.charge) return c.apercu.isNull() ? NonRendue : Prete;
    return EnAttente;
}

bool SurveyView::rechercheEnCours(int index) const {
    // enVol_ does not shrink with the cells, so a true value may belong to a position no longer in
    // use.
    return index >= 0 && index < int(enVol_.size()) && enVol_[std::size_t(index)];
}

QString SurveyView::texteDeRepli(Etat etat) {
    if (etat == NonRendue) return tr("Pas encore rendue");
    if (etat == Indisponible) return tr("Rendu indisponible");
    return {};
}

QRect SurveyView::zoneRetrait(int index) const {
    const QRect r = cellRect(index);
    if (r.isNull()) return {};
    // QRect includes both corners: from right - 23 to right - 8 is 16 pixels, set 8 pixels in from
    // the cell's edge.
    return QRect(QPoint(r.right() - 23, r.bottom() - 23), QPoint(r.right() - 8, r.bottom() - 8));
}

int SurveyView::croixAt(const QPoint& p) const {
    for (int i = 0; i < int(cells_.size()); ++i) {
        const QRect z = zoneRetrait(i);
        // Three more pixels around make a 22 pixel target for a 16 pixel cross.
        if (!z.isNull() && z.adjusted(-3, -3, 3, 3).contains(p)) return i;
    }
    return -1;
}

int SurveyView::cellAt(const QPoint& p) const {
    for (int i = 0; i < int(cells_.size()); ++i)
        if (cellRect(i).contains(p)) return i;
    return -1;
}

// Moves the focus by columns and rows, stopping at the edges rather than wrapping. With no focus
// yet, the first arrow key puts it on cell 0.
void SurveyView::moveFocus(int dx, int dy) {
    const int n = int(cells_.size());
    if (n == 0) return;
    if (focusIndex_ < 0) {
        focusIndex_ = 0;
        update();
        return;
    }
    const int colonnes = std::max(1, grille_.colonnes);
    const int rangees = std::max(1, grille_.rangees);
    const int colonne = std::clamp(focusIndex_ % colonnes + dx, 0, colonnes - 1);
    const int rangee = std::clamp(focusIndex_ / colonnes + dy, 0, rangees - 1);
    const int avant = focusIndex_;
    // A short last row has empty places: with 5 photos in 3 columns, going down from index 2 aims
    // at 5 and ends on 4.
    focusIndex_ = std::min(colonne + rangee * colonnes, n - 1);
    if (avant != focusIndex_) {
        update(cellRect(avant));
        update(cellRect(focusIndex_));
    }
}

void SurveyView::majSurvol(const QPoint& p) {
    const int cellule = cellAt(p);
    const bool croix = cellule >= 0 && croixAt(p) == cellule;
    // Mouse moves are frequent; without a change of cell or cross there is nothing to repaint.
    if (cellule == hoverIndex_ && croix == survolRetrait_) return;
    const int avant = hoverIndex_;
    hoverIndex_ = cellule;
    survolRetrait_ = croix;
    if (croix)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    if (avant >= 0) update(cellRect(avant));
    if (cellule >= 0) update(cellRect(cellule));
}

// Runs the waiting animation while an unfinished cell has a load in progress. Called from
// paintEvent, it closes the loop: the timer asks for a paint, and the paint restarts or stops the
// timer.
void SurveyView::majAttente() {
    bool attend = false;
    for (int i = 0; i < int(cells_.size()) && !attend; ++i)
        attend = cells_[i].message.isEmpty() && !cells_[i].charge && rechercheEnCours(i);
    if (attend && isVisible() && !FonduSuperposition::animationsInertes() && !reglages::reduireLesAnimations()) {
        // Started once and left running, so the angle does not jump back when the timer resumes.
        if (!horlogeAnimation_.isValid()) horlogeAnimation_.start();
        if (!animation_.isActive()) animation_.start(40);
    } else {
        animation_.stop();
    }
}

double SurveyView::angleAttente() const {
    if (!horlogeAnimation_.isValid() || FonduSuperposition::animationsInertes() || reglages::reduireLesAnimations())
        return 0.0;
    // One turn takes 1500 ms: 375 ms gives 90 degrees.
    return double(horlogeAnimation_.elapsed() % 1500) * 360.0 / 1500.0;
}

// True for one double-click interval after a removal by the cross, the sole place where this clock
// is restarted.
bool SurveyView::gardeDoubleClic() const {
    return horlogePointeur_.isValid() && horlogePointeur_.elapsed() < QGuiApplication::styleHints()->mouseDoubleClickInterval();
}

bool SurveyView::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        auto* aide = static_cast<::QHelpEvent*>(e);
        // Over a cross, its own help replaces the widget's tooltip, which lists the cells'
        // messages. The rectangle makes it disappear when the pointer leaves the cross.
        const int i = croixAt(aide->pos());
        if (i >= 0) {
            QToolTip::showText(aide->globalPos(), tr("Retirer du survol. La photo reste au catalogue."), this,
                               zoneRetrait(i));
            return true;
        }
    }
    return QWidget::event(e);
}

// A left press on a cross removes the photo; another press, with whichever button, moves the focus
// to the cell under the pointer.
void SurveyView::mousePressEvent(QMouseEvent* e) {
    const bool garde = gardeDoubleClic();
    clicEnCours_ = false;
    const QPoint pos = e->position().toPoint();
    if (e->button() == Qt::LeftButton) {
        const int croix = croixAt(pos);
        if (croix >= 0) {
            clicEnCours_ = true;
            // After a removal the grid closes up and may bring another photo's cross under the
            // pointer. A quick second press is accepted without effect, so that it does not remove
            // that photo too.
            if (!garde) {
                horlogePointeur_.restart();
                retirerPhoto(cells_[croix].photoId);
                // The pointer has not moved, so no mouse move event will restore the hover that
                // retirerPhoto cleared.
                majSurvol(mapFromGlobal(QCursor::pos()));
            }
            e->accept();
            return;
        }
    }
    const int i = cellAt(pos);
    if (i < 0) return;
    const int avant = focusIndex_;
    focusIndex_ = i;
    setFocus(Qt::MouseFocusReason);
    update(cellRect(avant));
    update(cellRect(i));
}

void SurveyView::mouseDoubleClickEvent(QMouseEvent* e) {
    e->accept();
    const QPoint pos = e->position().toPoint();
    // Qt sends this event in place of the second press, so clicEnCours_ still describes the first
    // one. A double click begun on a cross, or following a removal, must not open the photo that
    // slid into its place.
    if (clicEnCours_ || gardeDoubleClic() || croixAt(pos) >= 0) return;
    const int i = cellAt(pos);
    if (i < 0) return;
    focusIndex_ = i;
    update();
    emit openInLoupe(cells_[i].photoId);
}

void SurveyView::mouseMoveEvent(QMouseEvent* e) {
    majSurvol(e->position().toPoint());
    QWidget::mouseMoveEvent(e);
}

void SurveyView::leaveEvent(QEvent* e) {
    const int avant = hoverIndex_;
    hoverIndex_ = -1;
    survolRetrait_ = false;
    unsetCursor();
    if (avant >= 0) update(cellRect(avant));
    QWidget::leaveEvent(e);
}

// Turns keys into requests for the focused photo. Ratings and flags are not changed here: the cell
// shows the new value once updatePhoto brings it. These keys are consumed even without a focus.
void SurveyView::keyPressEvent(QKeyEvent* e) {
    const bool focusValide = focusIndex_ >= 0 && focusIndex_ < int(cells_.size());
    const qint64 id = focusValide ? cells_[focusIndex_].photoId : -1;
    const int k = e->key();
    if (k >= Qt::Key_0 && k <= Qt::Key_5) {
        if (focusValide) emit ratingRequested(id, k - Qt::Key_0);
        return;
    }
    switch (k) {
    case Qt::Key_P:
        if (focusValide) emit flagRequested(id, 1);
        return;
    case Qt::Key_U:
        if (focusValide) emit flagRequested(id, 0);
        return;
    case Qt::Key_X:
        if (focusValide) emit flagRequested(id, -1);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (focusValide) emit openInLoupe(id);
        return;
    case Qt::Key_G:
    case Qt::Key_Escape: emit closed(); return;
    case Qt::Key_Left: moveFocus(-1, 0); return;
    case Qt::Key_Right: moveFocus(1, 0); return;
    case Qt::Key_Up: moveFocus(0, -1); return;
    case Qt::Key_Down: moveFocus(0, 1); return;
    // Unhandled keys go to the base class, so that a parent can still receive them.
    default: QWidget::keyPressEvent(e);
    }
}

// Builds a view with six sample records rated 0 to 5. It has no parent, so the caller owns it.
SurveyView* SurveyView::demo() {
    QList<PhotoRecord> photos;
    for (int i = 0; i < 6; ++i) {
        PhotoRecord r;
        r.id = i + 1;
        r.rating = i;
        r.file_name = i % 2 == 0 ? "DSC05755.ARW" : "DSC05756.ARW";
        r.file_path = "test-assets/local/" + r.file_name;
        photos.append(r);
    }
    auto* vue = new SurveyView;
    vue->resize(1400, 900);
    vue->setPhotos(photos);
    return vue;
}

// Grows the loaders and their flags together, one pair per position. Pairs are kept when the cells
// become fewer and serve again later.
void SurveyView::ensureWatchers(int count) {
    while (int(chargements_.size()) < count) {
        chargements_.push_back(std::make_unique<taches::DerniereTache>(this, taches::Pool::RendusInteractifs));
        enVol_.push_back(false);
    }
}

// Resets the cell to waiting and starts its load. The generation is stamped on both the cell and
// the request, for onPreviewReady to compare.
void SurveyView::launchLoad(int index) {
    if (index < 0 || index >= int(cells_.size()) || index >= int(chargements_.size())) return;
    Cellule& c = cells_[index];
    c.apercu = QImage();
    if (!c.message.isEmpty()) c.message.clear();
    c.charge = false;
    c.generation = generation_;

    // The task works on copies: cells_ may be changed or emptied while it runs.
    const QString chemin = c.chemin;
    const std::string reglages = c.reglages;
    const auto ressources = c.ressources;
    const qint64 id = c.photoId;
    const qint64 generation = generation_;
    // A new request each time: the previous one's result is never delivered
    // (its work still runs to its end).
    enVol_[std::size_t(index)] = true;
    chargements_[std::size_t(index)]->lancer(
        [chemin, reglages, ressources, id, generation](const CancelToken&) {
            ResultatApercuFidele r;
            r.image = apercuFideleOuRendu(chemin, reglages, kCoteApercu, &r.message, ressources, id,
                                          &r.generationRessources);
            // A fresh render can exceed the preview size; smaller images are not enlarged.
            if (!r.image.isNull() && (r.image.width() > kCoteApercu || r.image.height() > kCoteApercu))
                r.image =
                    r.image.scaled(kCoteApercu, kCoteApercu, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            r.ressources = ressources;
            r.generation = generation;
            return r;
        },
        [this, index](ResultatApercuFidele r) {
            // Cleared before the result is judged, so that a refused one does not leave the
            // position marked as loading.
            enVol_[std::size_t(index)] = false;
            onPreviewReady(index, r);
        });
}

void SurveyView::reconstruireInfobulle() {
    QStringList lignes;
    for (const Cellule& c : std::as_const(cells_))
        if (!c.message.isEmpty()) lignes << c.nomFichier + QStringLiteral("\u00a0: ") + c.message;
    setToolTip(lignes.join(QLatin1Char('\n')));
}

// Accepts a result if it still applies. The cell's generation differs after preparerDeNouveau, the
// request's after a change to the list, and the resources' when they changed since the cache
// lookup.
void SurveyView::onPreviewReady(int index, const ResultatApercuFidele& r) {
    if (index < 0 || index >= int(cells_.size())) return;
    Cellule& c = cells_[index];
    if (c.generation != generation_) return;
    if (r.generation != generation_) return;
    if (r.ressources && r.ressources->generation() != r.generationRessources) return;
    c.message = r.message;
    reconstruireInfobulle();
    c.charge = true;
    c.apercu = r.image;
    if (!r.image.isNull() && r.image.height() > 0) {
        // The real ratio replaces the estimate and may change the best grid. If so, the cells move
        // and the whole view is repainted; otherwise this cell is enough.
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

// Answers a change to a watched file, whichever one it is, by discarding the preview of the cells
// with resources. Nothing is reloaded here: the cells show as unavailable.
void SurveyView::preparerDeNouveau() {
    for (Cellule& c : cells_) {
        if (!c.ressources) continue;
        c.ressources->generation();
        // Sets the cell apart from generation_, so a load still in progress for it is refused.
        ++c.generation;
        c.apercu = QImage();
        // Counts as finished, so retirerPhoto keeps this message rather than starting a load.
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

void SurveyView::paintEvent(QPaintEvent* e) {
    // Laid out again so that the rectangles below match the present size and ratios.
    computeLayout();
    const theme::Jetons& j = theme::detail::gJetons;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.fillRect(rect(), j.deep);
    majAttente();
    if (cells_.isEmpty()) {
        p.setPen(j.txtdim);
        p.drawText(rect(), Qt::AlignCenter, tr("Sélectionnez 2 à 12 photos, puis N pour l'enquête."));
        return;
    }
    for (int i = 0; i < int(cells_.size()); ++i)
        if (cellRect(i).intersects(e->rect())) peindreCellule(p, i);
}

// Draws one cell from back to front: panel, picture or placeholder, caption, flag, removal cross,
// then the focus frame above the rest.
void SurveyView::peindreCellule(QPainter& p, int i) {
    const theme::Jetons& j = theme::detail::gJetons;
    const QRect r = cellRect(i);
    if (r.isNull()) return;
    Cellule& c = cells_[i];
    p.setPen(Qt::NoPen);
    p.setBrush(j.panel);
    p.drawRoundedRect(r, 7, 7);
    // Same margins as in choisirGrille: the cell less 16 in width and 56 in height.
    const QRect zone(QPoint(r.left() + 8, r.top() + 8), QPoint(r.right() - 8, r.bottom() - 48));
    const Etat etat = etatCellule(i);
    if (etat == Prete) {
        const QImage image = renfort::renforcerImage(c.apercu);
        const QSize taille = image.size().scaled(zone.size(), Qt::KeepAspectRatio);
        // A rejected photo is dimmed. The opacity is restored right after the picture, so the
        // caption and the flag keep full strength.
        if (c.drapeau == -1) p.setOpacity(0.35);
        // right() is the last pixel inside, one less than left plus width, hence the + 1 when
        // centring.
        const int x = zone.left() + (zone.right() - zone.left() - taille.width() + 1) / 2;
        const int y = zone.top() + (zone.bottom() - zone.top() - taille.height() + 1) / 2;
        const QImage& affichee = c.affichee.pour(image, taille, p.device()->devicePixelRatioF());
        bandes::melanger(p, QPointF(x, y), affichee, {affichee.rect()});
        p.setOpacity(1.0);
    } else {
        p.fillRect(zone, j.deep);
        const QString texte = texteDeRepli(etat);
        if (!texte.isEmpty()) {
            p.setPen(couleurs_vues::repli());
            p.drawText(zone, Qt::AlignCenter | Qt::TextWordWrap, texte);
        }
        if (etat == EnAttente && rechercheEnCours(i)) {
            const QPointF centre = QRectF(zone).center();
            theme::peindreRondAttente(p, QRectF(centre.x() - 7, centre.y() - 7, 14, 14), j.bord, j.txtdim,
                                      angleAttente(), 1.5);
        }
    }
    QFont legende = p.font();
    legende.setPointSizeF(11);
    p.save();
    p.setFont(legende);
    // The 48 pixels under the picture hold two lines of 18, the name then the stars. Eliding in
    // the middle keeps the start of the name and its extension.
    const QRect ligneNom(QPoint(r.left() + 8, r.bottom() - 44), QPoint(r.right() - 8, r.bottom() - 27));
    p.setPen(j.txt);
    p.drawText(ligneNom, Qt::AlignCenter, p.fontMetrics().elidedText(c.nomFichier, Qt::ElideMiddle, ligneNom.width()));
    const QRect ligneNote(QPoint(r.left() + 8, r.bottom() - 26), QPoint(r.right() - 8, r.bottom() - 9));
    p.setPen(couleurs_vues::etoiles());
    // The rating is the number of stars: 3 draws three, 0 an empty line, and values outside 0 to 5
    // are brought back into that range.
    p.drawText(ligneNote, Qt::AlignCenter, QString(std::clamp(c.note, 0, 5), QChar(0x2605)));
    p.restore();
    if (c.drapeau == -1) {
        p.setPen(QPen(couleurs_vues::rejet(), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        p.drawLine(QPoint(r.right() - 21, r.top() + 9), QPoint(r.right() - 9, r.top() + 21));
        p.drawLine(QPoint(r.right() - 9, r.top() + 9), QPoint(r.right() - 21, r.top() + 21));
    } else if (c.drapeau == 1) {
        p.setPen(Qt::NoPen);
        p.setBrush(couleurs_vues::retenue());
        p.drawEllipse(QRect(QPoint(r.right() - 21, r.top() + 9), QPoint(r.right() - 10, r.top() + 20)));
    }
    if (i == hoverIndex_) {
        p.save();
        const QRectF z = zoneRetrait(i);
        if (survolRetrait_) {
            p.setPen(Qt::NoPen);
            p.setBrush(j.raised);
            p.drawEllipse(z);
        }
        p.setPen(QPen(survolRetrait_ ? j.txt : j.txtdim, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin));
        // d and b are the last pixels of the 16 pixel square, so the strokes run from 5 to 11 on
        // both axes.
        const double g = z.left(), h = z.top(), d = z.left() + z.width() - 1, b = z.top() + z.height() - 1;
        p.drawLine(QPointF(g + 5, h + 5), QPointF(d - 4, b - 4));
        p.drawLine(QPointF(d - 4, h + 5), QPointF(g + 5, b - 4));
        p.restore();
    }
    if (i == focusIndex_) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(j.acc, 2.5, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        // Drawn one pixel in, which keeps nearly all of the 2.5 wide stroke inside the cell, the
        // area repainted when the focus moves.
        p.drawRoundedRect(QRect(r.left() + 1, r.top() + 1, r.width() - 2, r.height() - 2), 7, 7);
    }
}

}  // namespace vantorel

#include "moc_survey_view.cpp"
