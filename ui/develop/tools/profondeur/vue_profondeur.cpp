// The depth tool's view: the photo's depth map in grey in place of the photo
// (near light, far dark), switched by Shift+D, held D or a section's check
// box, and the depth-map thumbnail of the edit page.

#include "ui/develop/tools/profondeur/outil_profondeur.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <algorithm>
#include <cmath>

#include "ui/develop/panneau_edition.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"
#include "ui/develop/develop_session.h"
#include "ui/shell/widgets/theme.h"
#include "ui/develop/tools/selections_ia/outil_selections_ia.h"

namespace vantorel {

// Turns the depths, where 0 is near and 1 is far, into grey levels with near in white. A map with
// an empty side or a count of values that doesn't match its size gives a null image, which callers
// test with isNull.
QImage imageProfondeur(const engine::ops::CarteFlou& carte) {
    if (carte.largeur < 1 || carte.hauteur < 1 ||
        carte.profondeurs.size() != std::size_t(carte.largeur) * std::size_t(carte.hauteur))
        return {};
    QImage image(carte.largeur, carte.hauteur, QImage::Format_Grayscale8);
    const float* d = carte.profondeurs.data();
    for (int y = 0; y < carte.hauteur; ++y) {
        // The row is asked for each time because QImage may pad its rows, while the map's values
        // follow one another without gaps.
        uchar* ligne = image.scanLine(y);
        const float* src = d + std::size_t(y) * std::size_t(carte.largeur);
        for (int x = 0; x < carte.largeur; ++x) {
            // NaN is tested apart because clamp lets it through, and turning it into a byte would
            // be undefined. It counts as 0, so it comes out white. A depth of 0.25 gives 0.75 *
            // 255 + 0.5 = 191.75, stored as 191.
            const float v = std::isnan(src[x]) ? 0.f : std::clamp(src[x], 0.f, 1.f);
            ligne[x] = uchar((1.f - v) * 255.f + 0.5f);  // round half away from zero (non-negative)
        }
    }
    return image;
}

namespace {

// The part of a map-sized image the crop keeps, as the photo is shown.
QImage recadrer(const QImage& image, const engine::DevelopParams::Geometry& g) {
    // The edges may come in either order and beyond the photo: min and max sort them and clamp
    // brings them back to 0..1.
    const double l = std::clamp(std::min(g.cropLeft, g.cropRight), 0.0, 1.0);
    const double r = std::clamp(std::max(g.cropLeft, g.cropRight), 0.0, 1.0);
    const double t = std::clamp(std::min(g.cropTop, g.cropBottom), 0.0, 1.0);
    const double b = std::clamp(std::max(g.cropTop, g.cropBottom), 0.0, 1.0);
    // An uncropped photo returns the same image, shared and not copied.
    if (l <= 0 && t <= 0 && r >= 1 && b >= 1) return image;
    // Rounds outwards so that partly covered pixels are kept. For a width of 101 cropped from 0.25
    // to 0.5, 25.25 goes down to 25 and 50.5 up to 51, which makes 26 columns.
    const int x0 = int(std::floor(l * image.width())), y0 = int(std::floor(t * image.height()));
    const int x1 = std::max(x0 + 1, int(std::ceil(r * image.width())));
    const int y1 = std::max(y0 + 1, int(std::ceil(b * image.height())));
    return image.copy(x0, y0, std::min(x1, image.width()) - x0, std::min(y1, image.height()) - y0);
}

// A null widget gives false, as qobject_cast passes null on, so the result of focusWidget can be
// given as it is.
bool champTexte(const QWidget* w) {
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w);
}

}  // namespace

QCheckBox* OutilProfondeur::caseVueProfondeur(QWidget* parent, const char* nom) {
    auto* c = new QCheckBox(tr("Voir la carte de profondeur"), parent);
    if (nom) c->setObjectName(QLatin1String(nom));
    c->setToolTip(tr("Montre la carte en noir et blanc à la place de la photo (Maj+D)%1: proche en clair, loin en sombre.")
                      .arg(theme::kNbsp));
    // The flag keeps a refresh that ticks the box from switching the view.
    connect(c, &QCheckBox::toggled, this, [this](bool on) {
        if (!synchro()) basculerVueProfondeur(on);
    });
    // Kept as a guarded pointer, so a box destroyed with its section is skipped later on.
    cases.append(c);
    c->hide();
    c->setProperty("arToujoursCache", true);
    return c;
}

// The single way in for the boxes, the shortcut and the held key. The wish is stored first because
// majVueProfondeur reads it; if no image comes out of that, the view falls back to off.
void OutilProfondeur::basculerVueProfondeur(bool on) {
    vueActive = on;
    majVueProfondeur();
    if (on && image.isNull()) vueActive = false;
    for (const QPointer<QCheckBox>& c : std::as_const(cases))
        if (c) {
            // Blocked so that ticking the boxes to match doesn't call this method again.
            const QSignalBlocker b(c.data());
            c->setChecked(vueActive);
        }
    if (liens_.repeindre) liens_.repeindre();
}

// Brings the image, the thumbnail and the boxes in line with the current photo and crop. It is
// also called at each state refresh of the creative blocks, so it returns quickly when nothing has
// changed.
void OutilProfondeur::majVueProfondeur() {
    const QString attendu = session().photo() ? cheminCarteFlouAttendu() : QString();
    std::shared_ptr<const engine::ops::CarteFlou> carte =
        attendu.isEmpty() ? nullptr : chargerCarteProfondeurUi(attendu.toStdString());
    const bool valide = carte && carte->largeur >= 1 && carte->hauteur >= 1 &&
                        carte->profondeurs.size() == std::size_t(carte->largeur) * std::size_t(carte->hauteur);
    for (const QPointer<QCheckBox>& c : std::as_const(cases))
        if (c) c->setEnabled(valide);
    if (valide) {
        const engine::DevelopParams::Geometry& g = session().params().geometry;
        // The path and the four crop edges identify the image. The arg calls apply to the literal
        // alone, before the path is joined, so a percent sign in the path can't be taken for a
        // placeholder.
        const QString cleImage = attendu + QStringLiteral("|%1,%2,%3,%4")
                                          .arg(g.cropLeft, 0, 'g', -1)
                                          .arg(g.cropTop, 0, 'g', -1)
                                          .arg(g.cropRight, 0, 'g', -1)
                                          .arg(g.cropBottom, 0, 'g', -1);
        // A null image is rebuilt even if the key is the same.
        if (cleImage != cle || image.isNull()) {
            image = recadrer(imageProfondeur(*carte), g);
            cle = cleImage;
            majMiniatureProfondeur();
            if (vueActive && liens_.repeindre) liens_.repeindre();
        }
        return;
    }
    // Without a valid map the image and its key go together, so the next valid map is sure to be
    // drawn.
    image = QImage();
    cle.clear();
    majMiniatureProfondeur();
    // The view can't stay on with nothing to show. It is switched off here directly, because
    // basculerVueProfondeur would call this method again.
    if (vueActive) {
        vueActive = false;
        for (const QPointer<QCheckBox>& c : std::as_const(cases))
            if (c) {
                const QSignalBlocker b(c.data());
                c->setChecked(false);
            }
        if (liens_.repeindre) liens_.repeindre();
    }
}

// Shows the image in the edit page's label, or a short text if a photo is open without a map; the
// height is fixed in both cases.
void OutilProfondeur::majMiniatureProfondeur() {
    QLabel* m = liens_.miniature ? liens_.miniature() : nullptr;
    if (!m) return;
    if (image.isNull()) {
        m->setPixmap(QPixmap());
        m->setText(session().photo() ? tr("Pas encore de carte de profondeur") : QString());
        m->setFixedHeight(120);
        return;
    }
    // A label not yet laid out may report a tiny width, so its parent's is tried, then 260. A 520
    // by 390 image shown at 260 is 195 high, and the label takes that height.
    int largeur = m->width();
    if (largeur <= 79 && m->parentWidget()) largeur = m->parentWidget()->width();
    if (largeur < 80) largeur = 260;
    const QImage petite = image.scaledToWidth(largeur, Qt::SmoothTransformation);
    m->setText(QString());
    m->setFixedHeight(petite.height());
    m->setPixmap(QPixmap::fromImage(petite));
}

void OutilProfondeur::declarerVueProfondeur() {
    // Needs the host, and does its work once: a second call would add a second action and a second
    // filter.
    if (action != nullptr || liens_.hote == nullptr) return;
    QWidget* hote = liens_.hote;
    action = new QAction(tr("Carte de profondeur"), hote);
    action->setObjectName(QStringLiteral("actionVueProfondeur"));
    action->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_D));
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    hote->addAction(action);
    connect(action, &QAction::triggered, this, [this] { basculerVueProfondeur(!vueActive); });

    // Set on the application, so D works wherever the focus is; the tests below then limit it to a
    // visible host in the active window, with a photo open and no text field in use.
    filtreD = new FiltreZonesIA(hote, [this, hote](QEvent* ev) {
        const QEvent::Type t = ev->type();
        if (t != QEvent::KeyPress && t != QEvent::KeyRelease && t != QEvent::ShortcutOverride) return false;
        auto* k = static_cast<QKeyEvent*>(ev);
        if (k->key() != Qt::Key_D) return false;
        // Any modifier other than the keypad's leaves the key alone, which lets Shift+D reach the
        // action above.
        if ((k->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
        if (!hote->isVisible() || !session().photo() || !hote->window()->isActiveWindow()) return false;
        if (champTexte(QApplication::focusWidget())) return false;
        // Accepting this event tells Qt to deliver D as an ordinary key press instead of trying it
        // as a shortcut; the press then comes back through this filter.
        if (t == QEvent::ShortcutOverride) {
            ev->accept();
            return true;
        }
        // A held key repeats, and some platforms send repeated releases as well. Repeats are
        // swallowed without acting, so the view doesn't flicker while D is held.
        if (!k->isAutoRepeat()) {
            const bool active = vueActive;
            if (t == QEvent::KeyPress && !active) basculerVueProfondeur(true);
            if (t == QEvent::KeyRelease && active) basculerVueProfondeur(false);
        }
        return true;
    });
    qApp->installEventFilter(filtreD);
}

// The image has the map's size and is already cropped like the photo, so stretching it over the
// photo's rectangle lines the two up; smoothing softens the enlargement.
void OutilProfondeur::peindreVueProfondeur(QPainter& p, const QRect& rectImage) const {
    if (!vueActive || image.isNull()) return;
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.drawImage(rectImage, image);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
}

}  // namespace vantorel
