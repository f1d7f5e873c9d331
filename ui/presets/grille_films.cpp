/*
 * Lays out, paints and handles input for a single column of film rows under foldable headers. The
 * entries are flattened into zones_, a list of rectangles that painting, hit testing and keyboard
 * moves all read, so anything that changes entries, folds, width or thumbnail ratio must go
 * through relayout() before those zones are used again. Pointer and arrow keys report a hover,
 * while a click or Return reports a choice. Thumbnails come from outside: painting notes the ones
 * it lacks, asks for them once the paint is over, and setVignette() brings each one in.
 */
#include "ui/presets/grille_films.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QSettings>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <functional>

#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace {

constexpr int kLargeurMin = 120;
constexpr int kHauteurCase = 54;
// Rows advance by 56 for a height of 54, which leaves a 2 pixel gap that belongs to no zone.
// Headers leave 4 (26 against 22).
constexpr int kPasCase = 56;
constexpr int kHauteurEntete = 22;
constexpr int kPasEntete = 26;

// Walks the entries rather than the zones, so a film inside a folded group is found too.
bool chercherDans(const GroupeFilms& g, const QString& id) {
    for (const CaseFilm& c : g.cases)
        if (c.id == id) return true;
    for (const GroupeFilms& s : g.sousGroupes)
        if (chercherDans(s, id)) return true;
    return false;
}

// Depth first, and the first match wins if a key occurs twice. The pointer leads into the given
// list and is good only until that list is replaced.
const GroupeFilms* groupeDe(const QList<GroupeFilms>& groupes, const QString& cle) {
    for (const GroupeFilms& g : groupes) {
        if (g.cle == cle) return &g;
        if (const GroupeFilms* s = groupeDe(g.sousGroupes, cle)) return s;
    }
    return nullptr;
}

}  // namespace

QFont policeTheme(int pixels, int poids) {
    QFont police = theme::detail::gTheme != 0 ? QFont() : QFont(QStringLiteral("Hanken Grotesk"));
    police.setPixelSize(pixels);
    police.setWeight(QFont::Weight(poids));
    // Qt 6.4 sets no OpenType features: figures keep the face's own widths.
    return police;
}

GrilleFilms::GrilleFilms(const QString& cleReglage, QWidget* parent) : QWidget(parent), cleReglage_(cleReglage) {
    // Move events must arrive with no button held, since hovering is worked out in
    // mouseMoveEvent().
    setAttribute(Qt::WA_MouseTracking);
    setAttribute(Qt::WA_Hover, false);
    setFocusPolicy(Qt::StrongFocus);
    QSizePolicy politique(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Without this flag a layout would not ask heightForWidth() and would rely on the size hint
    // alone.
    politique.setHeightForWidth(true);
    setSizePolicy(politique);
}

void GrilleFilms::definir(const QList<CaseFilm>& cases, const QList<GroupeFilms>& groupes) {
    cases_ = cases;
    groupes_ = groupes;
    // Folds are read again on each call, so those stored under the same key by another grid are
    // picked up here.
    replies_ = QSettings().value(cleReglage_).toStringList();
    // Hover and press hold keys of the old entries. Clearing them keeps a press begun on the old
    // list from ending as a click on the new one.
    survol_.clear();
    appui_.clear();
    relayout();
    // Checks the selection against the new entries: it is dropped if its film is gone.
    if (courantValide_) setCourant(courant_);
}

// An id that no entry carries clears the selection. Because an entry may itself have an empty id,
// courantValide_ and not the string tells whether a film is current. No signal is emitted, so a
// caller can set the selection without causing a choice.
void GrilleFilms::setCourant(const QString& id) {
    bool trouve = false;
    for (const CaseFilm& c : cases_) trouve = trouve || c.id == id;
    for (const GroupeFilms& g : groupes_) trouve = trouve || chercherDans(g, id);
    courant_ = trouve ? id : QString();
    courantValide_ = trouve;
    update();
}

void GrilleFilms::setRatio(double r) {
    // Written as a negation so that NaN is refused along with zero and negative values.
    if (!(r > 0)) return;
    r = std::clamp(r, 0.6, 2.2);
    // Tiny changes are dropped, because a relayout throws away every prepared thumbnail and elided
    // name.
    if (std::abs(r - ratio_) < 0.01) return;
    ratio_ = r;
    relayout();
}

void GrilleFilms::setVignette(const QString& id, const QImage& image) {
    if (image.isNull())
        vignettes_.remove(id);
    else
        vignettes_.insert(id, image);
    // The prepared copy was made from the previous image and would go on being painted if it
    // stayed.
    vignettesPretes_.remove(id);
    // The rectangle is null for a film in a folded group. The image is kept all the same and shows
    // once the group unfolds.
    const QRect r = rectCase(id);
    if (!r.isNull()) update(r.adjusted(-4, -4, 4, 4));
}

void GrilleFilms::effacerVignettes() {
    vignettes_.clear();
    vignettesPretes_.clear();
    update();
}

void GrilleFilms::redisposer() { relayout(); }

// Flips the fold in replies_, then carries only this key over to the settings. The stored list is
// read afresh instead of being overwritten with replies_, so folds another grid has saved in the
// meantime survive.
void GrilleFilms::basculer(const QString& cle) {
    if (cle.isEmpty()) return;
    if (replies_.contains(cle))
        replies_.removeAll(cle);
    else
        replies_.append(cle);
    QSettings reglages;
    QStringList stockes = reglages.value(cleReglage_).toStringList();
    stockes.removeAll(cle);
    if (replies_.contains(cle)) stockes.append(cle);
    reglages.setValue(cleReglage_, stockes);
    relayout();
}

// Adds one row per film and moves y past them. With a null zones it only measures, using the same
// steps, so the measured and the real layout cannot drift apart. At level 1, width 200 and y 26,
// the row spans x 12 to 195 and y 26 to 79, both ends included, and y becomes 82.
void GrilleFilms::disposerCases(const QList<CaseFilm>& cases, int niveau, int largeur, int& y,
                                QList<Zone>* zones) const {
    for (const CaseFilm& c : cases) {
        if (zones != nullptr) {
            Zone z;
            z.rect = QRect(QPoint(8 * niveau + 4, y), QPoint(largeur - 5, y + kHauteurCase - 1));
            z.id = c.id;
            z.libelle = c.libelle;
            z.infobulle = c.infobulle;
            zones->append(z);
        }
        y += kPasCase;
    }
    if (!cases.isEmpty()) y += 4;
}

void GrilleFilms::disposerGroupe(const GroupeFilms& g, int niveau, int largeur, int& y, QList<Zone>* zones) const {
    if (zones != nullptr) {
        Zone z;
        // The header takes the full width at any level, so all of it can be clicked. The indent is
        // applied to its text when painting.
        z.rect = QRect(QPoint(0, y), QPoint(largeur - 1, y + kHauteurEntete - 1));
        z.entete = true;
        z.niveau = niveau;
        z.cle = g.cle;
        zones->append(z);
    }
    y += kPasEntete;
    // A folded group hides its subgroups as well. Their own folds stay in replies_ and apply again
    // when it opens.
    if (replies_.contains(g.cle)) return;
    disposerCases(g.cases, niveau, largeur, y, zones);
    for (const GroupeFilms& s : g.sousGroupes) disposerGroupe(s, niveau + 1, largeur, y, zones);
}

// Loose films come first, then the groups. Two loose films and one folded group give 2 × 56 + 4 +
// 26 = 142. The width only moves right edges; the height follows from the entries and the folds.
int GrilleFilms::disposer(int largeur, QList<Zone>* zones) const {
    const int w = std::max(largeur, kLargeurMin);
    int y = 0;
    disposerCases(cases_, 0, w, y, zones);
    for (const GroupeFilms& g : groupes_) disposerGroupe(g, 0, w, y, zones);
    return std::max(y, 0);
}

int GrilleFilms::heightForWidth(int largeur) const { return disposer(largeur, nullptr); }

QSize GrilleFilms::sizeHint() const { return QSize(kLargeurMin, heightForWidth(width() > 0 ? width() : kLargeurMin)); }

QSize GrilleFilms::minimumSizeHint() const { return sizeHint(); }

// Rebuilds the zones and drops both paint caches, which were made for the former sizes. Pointers
// and references into zones_ are invalid afterwards.
void GrilleFilms::relayout() {
    zones_.clear();
    vignettesPretes_.clear();
    libellesElides_.clear();
    const int h = disposer(width(), &zones_);
    // The parent layout is told only of a real change of height. resizeEvent() calls back into
    // this method, so an unconditional call would ask for a new layout on each resize.
    if (h != hauteur_) {
        hauteur_ = h;
        updateGeometry();
    }
    signalerGrandCote();
    update();
}

// Aims at 48 pixels of height, then limits the width and derives the height again from it. A ratio
// of 1.5 gives 72 × 48; a ratio of 2.2 would need 106, is held to 80, and the height falls to 36.
// Both sides stay at 1 or more, which later divisions rely on.
QSize GrilleFilms::tailleVignette() const {
    const int t = std::clamp(int(std::lround(48 * ratio_)), 24, 80);
    const int u = std::clamp(int(std::lround(t / ratio_)), 1, 48);
    return {t, u};
}

int GrilleFilms::largeurVignette() const { return tailleVignette().width(); }

QRect GrilleFilms::rectVignetteDe(const Zone& zone) const {
    const QSize taille = tailleVignette();
    const QRect& r = zone.rect;
    // Centred in the row: a 48 pixel thumbnail in a row of 54 starts 3 pixels down.
    return QRect(r.left() + 3, r.top() + (r.bottom() - r.top() + 1 - taille.height()) / 2, taille.width(),
                 taille.height());
}

QRect GrilleFilms::rectVignette(const QString& id) const {
    const auto z = zoneCase(id);
    return z ? rectVignetteDe(*z) : QRect();
}

// Reports the longer thumbnail side in physical pixels, and only when it changes: 72 × 48 on a
// screen of ratio 2 gives 144. With no film row laid out nothing is reported.
void GrilleFilms::signalerGrandCote() {
    const bool uneCase = std::any_of(zones_.begin(), zones_.end(), [](const Zone& z) { return !z.entete; });
    if (!uneCase) return;
    const QSize taille = tailleVignette();
    const int cote = int(std::ceil(devicePixelRatioF() * std::max(taille.width(), taille.height())));
    if (cote >= 1 && cote != dernierGrandCote_) {
        dernierGrandCote_ = cote;
        emit grandCoteVignetteChange(cote);
    }
}

QList<QString> GrilleFilms::idsAffiches() const {
    QList<QString> ids;
    for (const Zone& z : zones_)
        if (!z.entete) ids << z.id;
    return ids;
}

QList<QString> GrilleFilms::idsVisibles() const {
    // The visible region leaves out what the scroll area clips, and is empty while the widget is
    // hidden.
    const QRect visible = visibleRegion().boundingRect();
    if (visible.isEmpty()) return {};
    QList<QString> ids;
    for (const Zone& z : zones_)
        if (!z.entete && z.rect.intersects(visible)) ids << z.id;
    return ids;
}

QStringList GrilleFilms::clesEntetes() const {
    QStringList cles;
    for (const Zone& z : zones_)
        if (z.entete) cles << z.cle;
    return cles;
}

QString GrilleFilms::titreEntete(const QString& cle) const {
    const GroupeFilms* g = groupeDe(groupes_, cle);
    return g != nullptr ? g->titre : QString();
}

bool GrilleFilms::estDeplie(const QString& cle) const { return !replies_.contains(cle); }

QRect GrilleFilms::rectCase(const QString& id) const {
    const auto z = zoneCase(id);
    return z ? z->rect : QRect();
}

QRect GrilleFilms::rectEntete(const QString& cle) const {
    for (const Zone& z : zones_)
        if (z.entete && z.cle == cle) return z.rect;
    return {};
}

// Looks at laid out rows only, so a film in a folded group yields nothing. A copy is returned,
// which outlives a relayout.
std::optional<GrilleFilms::Zone> GrilleFilms::zoneCase(const QString& id) const {
    for (const Zone& z : zones_)
        if (!z.entete && z.id == id) return z;
    return std::nullopt;
}

std::optional<GrilleFilms::Zone> GrilleFilms::zoneEn(const QPoint& point) const {
    for (const Zone& z : zones_)
        if (z.rect.contains(point)) return z;
    return std::nullopt;
}

// The prefix keeps a header and a film with the same text apart, and sets a film with an empty id
// ("c:") apart from no hover at all (an empty string).
QString GrilleFilms::cleSurvol(const Zone& z) const {
    return z.entete ? QStringLiteral("e:") + z.cle : QStringLiteral("c:") + z.id;
}

// Acts only when the zone changes. From one film to the next, only the new one is announced, with
// no end of hover between. Entering a header always ends the hover; moving into a gap does so only
// when a film was left.
void GrilleFilms::survoler(const QPoint& point) {
    const auto zone = zoneEn(point);
    const QString cle = zone ? cleSurvol(*zone) : QString();
    if (cle == survol_) return;
    const bool ancienneCase = survol_.startsWith(QLatin1String("c:"));
    survol_ = cle;
    update();
    if (zone && zone->entete)
        emit survolHorsCase();
    else if (zone)
        emit caseSurvolee(zone->id);
    else if (ancienneCase)
        emit survolHorsCase();
}

bool GrilleFilms::event(QEvent* e) {
    if (e->type() != QEvent::ToolTip) return QWidget::event(e);
    auto* aide = static_cast<QHelpEvent*>(e);
    const auto zone = zoneEn(aide->pos());
    if (zone && !zone->entete && !zone->infobulle.isEmpty()) {
        // Given the row's rectangle, Qt hides the tip as soon as the pointer leaves the row.
        QToolTip::showText(aide->globalPos(), zone->infobulle, this, zone->rect);
    } else {
        QToolTip::hideText();
        e->ignore();
    }
    return true;
}

void GrilleFilms::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(e);
        return;
    }
    const auto zone = zoneEn(e->position().toPoint());
    // The zone is remembered by key, since the zones may be rebuilt before the button is released.
    appui_ = zone ? cleSurvol(*zone) : QString();
    e->accept();
}

void GrilleFilms::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(e);
        return;
    }
    const auto zone = zoneEn(e->position().toPoint());
    const QString cle = zone ? cleSurvol(*zone) : QString();
    // Taken and cleared before anything else, so no early return leaves a stale press behind.
    const QString appui = appui_;
    appui_.clear();
    e->accept();
    // A click counts only if press and release fall on the same zone; dragging to another row
    // cancels it.
    if (!zone || cle != appui) return;
    if (zone->entete) {
        basculer(zone->cle);
        return;
    }
    courant_ = zone->id;
    courantValide_ = true;
    update();
    // Emitted last, when the grid already shows the new selection to whoever listens.
    emit caseChoisie(zone->id);
}

void GrilleFilms::mouseMoveEvent(QMouseEvent* e) { survoler(e->position().toPoint()); }

void GrilleFilms::wheelEvent(QWheelEvent* e) {
    // Ignoring the event passes it to the enclosing scroll area. The rows move under a still
    // pointer, which sends no move event, so the hover is worked out again from the event loop,
    // after the scrolling.
    e->ignore();
    QTimer::singleShot(0, this, [this] {
        const QPoint p = mapFromGlobal(QCursor::pos());
        if (rect().contains(p)) survoler(p);
    });
}

void GrilleFilms::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The film is now chosen, so losing the focus later must not report the end of a keyboard
        // preview.
        survolClavier_ = false;
        if (courantValide_) emit caseChoisie(courant_);
        break;
    case Qt::Key_Left: deplacerCourant(-1, 0); break;
    case Qt::Key_Right: deplacerCourant(1, 0); break;
    case Qt::Key_Up: deplacerCourant(0, -1); break;
    case Qt::Key_Down: deplacerCourant(0, 1); break;
    // Returns before accept(), leaving the base class to decide on keys the grid does not use.
    default: QWidget::keyPressEvent(e); return;
    }
    e->accept();
}

// Moves the selection over the rows laid out, skipping headers and folded films. Left and right
// follow the list order. Up and down look for the nearest row top in that direction, then for the
// film on it whose centre is closest. At either end nothing happens.
void GrilleFilms::deplacerCourant(int dx, int dy) {
    QList<const Zone*> cellules;
    for (const Zone& z : zones_)
        if (!z.entete) cellules << &z;
    if (cellules.isEmpty()) return;
    qsizetype ici = -1;
    if (courantValide_)
        for (qsizetype i = 0; i < cellules.size(); ++i)
            if (cellules[i]->id == courant_) ici = i;
    const Zone* cible = nullptr;
    // Nothing is current, or the current film is in a folded group: any arrow starts at the first
    // row.
    if (ici < 0) {
        cible = cellules.front();
    } else if (dx != 0) {
        const qsizetype j = ici + dx;
        if (j < 0 || j >= cellules.size()) return;
        cible = cellules[j];
    } else {
        const QRect depart = cellules[ici]->rect;
        std::optional<int> ligne;
        for (const Zone* z : cellules) {
            const int haut = z->rect.top();
            if (dy < 0 && haut < depart.top() && (!ligne || haut > *ligne)) ligne = haut;
            if (dy > 0 && haut > depart.top() && (!ligne || haut < *ligne)) ligne = haut;
        }
        if (!ligne) return;
        const int centre = depart.center().x();
        int meilleur = 0;
        for (const Zone* z : cellules) {
            if (z->rect.top() != *ligne) continue;
            const int ecart = std::abs(z->rect.center().x() - centre);
            if (cible == nullptr || ecart < meilleur) {
                cible = z;
                meilleur = ecart;
            }
        }
    }
    // Copied because cible points into zones_, which a slot called below may cause to be rebuilt.
    const QString id = cible->id;
    const QRect r = cible->rect;
    courant_ = id;
    courantValide_ = true;
    update();
    amenerEnVue(r);
    survolClavier_ = true;
    // An arrow key only previews, through the same signal as the pointer. Return makes the choice.
    emit caseSurvolee(id);
}

void GrilleFilms::amenerEnVue(const QRect& r) {
    for (QWidget* p = parentWidget(); p != nullptr; p = p->parentWidget()) {
        auto* zone = qobject_cast<QScrollArea*>(p);
        if (zone == nullptr || zone->widget() == nullptr) continue;
        const QPoint centre = mapTo(zone->widget(), QPoint(r.left() + r.width() / 2, r.top() + r.height() / 2));
        // The margin around the row's centre shows the row whole: 54 / 2 + 4 = 31 pixels above and
        // below.
        zone->ensureVisible(centre.x(), centre.y(), 0, r.height() / 2 + 4);
        return;
    }
}

void GrilleFilms::focusOutEvent(QFocusEvent* e) {
    if (survolClavier_) {
        survolClavier_ = false;
        emit survolHorsCase();
    }
    QWidget::focusOutEvent(e);
}

// Only removes the highlight; survolHorsCase is not emitted when the pointer leaves the grid.
void GrilleFilms::leaveEvent(QEvent* e) {
    if (!survol_.isEmpty()) {
        survol_.clear();
        update();
    }
    QWidget::leaveEvent(e);
}

void GrilleFilms::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    relayout();
}

void GrilleFilms::contextMenuEvent(QContextMenuEvent* e) {
    const auto zone = zoneEn(e->pos());
    // A film with an empty id has no menu; the event then goes on to the parent.
    if (zone && !zone->entete && !zone->id.isEmpty()) {
        emit menuDemande(zone->id, e->globalPos());
        e->accept();
        return;
    }
    e->ignore();
}

void GrilleFilms::paintEvent(QPaintEvent* e) {
    using theme::detail::gJetons;
    using theme::detail::gTheme;
    // Repeated at paint time because the device ratio can change with the screen while the layout
    // stays the same.
    signalerGrandCote();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect zonePeinte = e->rect();
    const QSize taille = tailleVignette();
    QList<QString> manquantes;
    const QFont policeCase = policeTheme(13, 400);
    const QFont policeCourante = policeTheme(13, 600);
    const QFontMetrics mesuresCase(policeCase), mesuresCourante(policeCourante);
    for (const Zone& z : zones_) {
        if (!z.rect.adjusted(-4, -4, 4, 4).intersects(zonePeinte)) continue;
        const QRect& r = z.rect;
        if (z.entete) {
            if (survol_ == QStringLiteral("e:") + z.cle) {
                p.setPen(Qt::NoPen);
                p.setBrush(gJetons.hoverbg);
                p.drawRoundedRect(QRectF(r), 6, 6);
            }
            QFont police = z.niveau == 0 ? policeTheme(13, 600) : policeTheme(11, 500);
            if (z.niveau > 0) {
                police.setCapitalization(QFont::AllUppercase);
                police.setLetterSpacing(QFont::PercentageSpacing, 108);
            }
            p.setFont(police);
            p.setPen(z.niveau == 0 ? gJetons.txt : gJetons.txtdim);
            const QRect boite(QPoint(r.left() + 8 * z.niveau + 6, r.top()), QPoint(r.right() - 18, r.bottom()));
            p.drawText(boite, Qt::AlignLeft | Qt::AlignVCenter,
                       QFontMetrics(police).elidedText(titreEntete(z.cle), Qt::ElideRight, boite.width()));
            // Only a folded header gets a chevron, pointing right.
            if (replies_.contains(z.cle)) {
                const double cx = r.right() - 9 + 0.5;
                const double cy = (r.top() + r.bottom()) / 2 + 0.5;
                QPainterPath chevron;
                chevron.moveTo(cx - 1.5, cy - 3);
                chevron.lineTo(cx + 1.5, cy);
                chevron.lineTo(cx - 1.5, cy + 3);
                p.setPen(QPen(gJetons.txtdim, gTheme == 0 ? 1.4 : 1.25, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                p.setBrush(Qt::NoBrush);
                p.drawPath(chevron);
            }
            continue;
        }
        const bool courant = courantValide_ && courant_ == z.id;
        const bool survole = survol_ == QStringLiteral("c:") + z.id;
        if (courant || survole) {
            p.setPen(Qt::NoPen);
            if (courant) {
                QColor accent = gJetons.acc;
                accent.setAlphaF(survole ? 0.30f : 0.22f);
                p.setBrush(accent);
            } else {
                p.setBrush(gJetons.hoverbg);
            }
            p.drawRoundedRect(QRectF(r), 6, 6);
        }
        const QRect vignette = rectVignetteDe(z);
        const QImage image = vignettePrete(z.id, vignette);
        if (!image.isNull()) {
            // The prepared thumbnail carries its outline.
            p.drawImage(QPointF(vignette.topLeft()), image);
        } else {
            QPainterPath arrondi;
            arrondi.addRoundedRect(QRectF(vignette), 4, 4);
            p.fillPath(arrondi, gJetons.hoverbg);
            // Noted here and requested after the loop. Until its image arrives, the film is asked
            // for again at each paint that touches its row.
            manquantes << z.id;
            p.setPen(QPen(couleurContour(), 1));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(
                QRectF(vignette.x() + 0.5, vignette.y() + 0.5, vignette.width() - 1, vignette.height() - 1), 4, 4);
        }
        const QFont& police = courant ? policeCourante : policeCase;
        p.setFont(police);
        p.setPen(gJetons.txt);
        // The thumbnail starts 3 pixels in, so 13 leaves 10 between it and the name.
        const QRect boite(QPoint(r.left() + taille.width() + 13, r.top()), QPoint(r.right() - 7, r.bottom()));
        // The semi-bold name of the current film is wider and may be cut elsewhere, so each weight
        // has its own cache entry.
        const QString cleTexte = (courant ? QStringLiteral("1") : QStringLiteral("0")) + z.id;
        auto texte = libellesElides_.constFind(cleTexte);
        if (texte == libellesElides_.constEnd()) {
            QStaticText statique(QFontMetrics(police).elidedText(z.libelle, Qt::ElideRight, boite.width()));
            // A name holding markup characters must be shown as written, not read as rich text.
            statique.setTextFormat(Qt::PlainText);
            statique.prepare(p.transform(), police);
            texte = libellesElides_.insert(cleTexte, statique);
        }
        const QFontMetrics& mesures = courant ? mesuresCourante : mesuresCase;
        p.drawStaticText(QPointF(boite.left(), boite.top() + (boite.height() - mesures.height()) / 2.0), *texte);
    }
    if (!manquantes.isEmpty())
        QTimer::singleShot(0, this, [this, manquantes] { emit vignettesAttendues(manquantes); });
}

QColor GrilleFilms::couleurContour() {
    using theme::detail::gTheme;
    return gTheme == 0 ? theme::detail::gJetons.bord : gTheme == 1 ? QColor(255, 255, 255, 23) : QColor(0, 0, 0, 23);
}

// Crops, scales and rounds a thumbnail once, then serves it from the cache. The id alone is enough
// as a key because all rows share one thumbnail size and relayout() empties the cache when it
// changes. A missing image is not cached.
QImage GrilleFilms::vignettePrete(const QString& id, const QRect& rect) const {
    const auto pret = vignettesPretes_.constFind(id);
    if (pret != vignettesPretes_.constEnd()) return *pret;
    const QImage image = vignettes_.value(id);
    if (image.isNull()) return {};
    // Cropped around the centre to the rectangle's aspect ratio.
    const double aspect = double(rect.width()) / rect.height();
    QRectF source(0, 0, image.width(), image.height());
    // An image too wide loses its sides, one too tall its top and bottom. For a square rectangle,
    // 300 × 200 keeps the 200 pixels from x = 50.
    if (double(image.width()) / image.height() > aspect) {
        const double l = aspect * image.height();
        source = QRectF((image.width() - l) / 2, 0, l, image.height());
    } else {
        const double h = image.width() / aspect;
        source = QRectF(0, (image.height() - h) / 2, image.width(), h);
    }
    const double ratio = std::max(1.0, devicePixelRatioF());
    QImage pretee(QSize(int(std::ceil(rect.width() * ratio)), int(std::ceil(rect.height() * ratio))),
                  QImage::Format_ARGB32_Premultiplied);
    // Set before painting, so the drawing below uses logical coordinates and still fills the
    // physical pixels.
    pretee.setDevicePixelRatio(ratio);
    pretee.fill(Qt::transparent);
    QPainter p(&pretee);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath arrondi;
    arrondi.addRoundedRect(QRectF(0, 0, rect.width(), rect.height()), 4, 4);
    p.setClipPath(arrondi);
    p.drawImage(QRectF(0, 0, rect.width(), rect.height()), image, source);
    // The outline runs along the clip's edge and would be partly cut by it. Its half pixel offset
    // centres the 1 pixel pen on the pixels.
    p.setClipping(false);
    p.setPen(QPen(couleurContour(), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(0.5, 0.5, rect.width() - 1, rect.height() - 1), 4, 4);
    // Painting must end before the image is shared with the cache.
    p.end();
    vignettesPretes_.insert(id, pretee);
    return pretee;
}

}  // namespace vantorel

#include "moc_grille_films.cpp"
