// The colour loupe and its colour reference.

#include "ui/shell/widgets/color_loupe.h"

#include "metadata/formulation_comptes.h"
#include "platform/fenetre_native.h"
#include "ui/shell/widgets/theme.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVariant>

#include <algorithm>
#include <cmath>

namespace vantorel {

namespace {

// Samples a colour from an image, derives its hue, saturation, brightness and hex code, and paints
// them as a swatch, text lines and an optional magnified view. A new sample is averaged into one
// colour, turned into a stored reference, and only then are its pixels kept for magnifying;
// painting reads nothing but this stored state. The text lines are built in one place and shared
// by the tool tip, the width measurements and the painter, so they agree. Line fonts and pixel
// offsets are shared between measuring and painting in the same way, and must change together.
bool apparenceVerre() {
    return theme::detail::gTheme == 1 && theme::detail::gVerre && !verre::detail::gOpaque;
}

int arrondi(double v) { return int(std::lround(v)); }

struct StyleLigne {
    int px;
    int poids;
};
// One row per text line, the first heavier and larger. Fonts are looked up by line number, so an
// index must stay within 0..2, which is why the loops over the lines also test i < 3.
constexpr StyleLigne kStyles[3] = {{12, 600}, {11, 400}, {11, 400}};

}  // namespace

QString ReferenceCouleur::texteTeinte() const {
    // A negative hue means a grey or no colour at all, neither of which has an angle to show.
    return teinte < 0 ? QStringLiteral("-") : QStringLiteral("%1°").arg(teinte);
}

QString ReferenceCouleur::texteSaturation() const { return textePourcentage(saturation); }

QString ReferenceCouleur::texte() const {
    // Passing all the strings to one arg call substitutes them in a single pass, so a percent sign
    // inside an inserted text is not taken for a placeholder.
    return QStringLiteral("Teinte %1 · Saturation %2 · %3").arg(texteTeinte(), textePourcentage(saturation), hex);
}

// The magnified view starts on for a bubble and off for a panel. It is set in the initialiser list
// because the fixed height computed at the end depends on it.
ColorLoupe::ColorLoupe(Mode mode, QWidget* parent) : QWidget(parent), mode_(mode), voisinage_(mode == Bulle) {
    if (mode_ == Bulle) {
        // The bubble sits near the pointer, so it must neither catch its events nor take focus
        // from the window being sampled.
        setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                       Qt::NoDropShadowWindowHint);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TranslucentBackground);
        hide();
    }
    setToolTip(tr("Affiche la couleur sous le curseur (teinte, saturation, code hexadécimal)."));
    setFixedHeight(hauteurNaturelle());
}

QColor ColorLoupe::moyenne(const QImage& image, const QPoint& centre, int radius) {
    if (image.isNull()) return {};
    const int r = std::max(radius, 0);
    // Clips the square to the image. With a width of 100, centre x 98 and radius 5, columns 93..99
    // remain.
    const int x0 = std::max(centre.x() - r, 0);
    const int x1 = std::min(centre.x() + r, image.width() - 1);
    const int y0 = std::max(centre.y() - r, 0);
    const int y1 = std::min(centre.y() + r, image.height() - 1);
    // A centre too far outside leaves nothing: with a width of 100, centre x 110 and radius 5, x0
    // is 105 and x1 is 99.
    if (x0 > x1 || y0 > y1) return {};
    // An ARGB32 image is read in place; another format is cropped first, so only the sampled
    // pixels are converted.
    const QImage argb =
        image.format() == QImage::Format_ARGB32 ? image : image.copy(x0, y0, x1 - x0 + 1, y1 - y0 + 1).convertToFormat(QImage::Format_ARGB32);
    // Offsets into the buffer being read: the full image still needs the square's origin, while
    // the cropped copy already starts at it.
    const int dx = image.format() == QImage::Format_ARGB32 ? x0 : 0;
    const int dy = image.format() == QImage::Format_ARGB32 ? y0 : 0;
    long long sr = 0, sg = 0, sb = 0, k = 0;
    for (int y = 0; y <= y1 - y0; ++y) {
        const QRgb* ligne = reinterpret_cast<const QRgb*>(argb.constScanLine(y + dy));
        for (int x = 0; x <= x1 - x0; ++x) {
            const QRgb c = ligne[x + dx];
            // Fully transparent pixels carry no visible colour and are left out of the count too.
            // Partly transparent ones weigh as much as opaque ones.
            if (qAlpha(c) == 0) continue;
            sr += qRed(c);
            sg += qGreen(c);
            sb += qBlue(c);
            ++k;
        }
    }
    if (k == 0) return {};
    // Adding half the divisor rounds to nearest: a sum of 10 over 4 pixels gives (10 + 2) / 4 = 3
    // instead of 2.
    return QColor(int((sr + k / 2) / k), int((sg + k / 2) / k), int((sb + k / 2) / k));
}

ReferenceCouleur ColorLoupe::reference(const QColor& couleur) {
    if (!couleur.isValid()) return {};
    const QColor rgb = couleur.toRgb();
    int h = 0, s = 0, v = 0;
    // Qt gives -1 as the hue of an achromatic colour, which is the same value the reference uses
    // for no hue.
    rgb.getHsv(&h, &s, &v);
    ReferenceCouleur ref;
    ref.teinte = h;
    // Qt's saturation and value run 0..255; 200 becomes 78.43, stored as 78.
    ref.saturation = arrondi(s * 100.0 / 255.0);
    ref.luminosite = arrondi(v * 100.0 / 255.0);
    ref.hex = rgb.name().toUpper();
    return ref;
}

void ColorLoupe::poserCouleur(const QColor& couleur, int radius) {
    couleur_ = couleur;
    rayon_ = std::max(radius, 0);
    reference_ = reference(couleur);
    // A colour set directly has no source pixels, so the magnified view must not keep those of an
    // earlier sample.
    echantillon_ = QImage();
    majInfobulle();
    update();
}

void ColorLoupe::poserEchantillon(const QImage& image, const QPoint& centre, int radius) {
    const int r = std::max(radius, 0);
    // Must come before the pixels are stored, since setting the colour clears them.
    poserCouleur(moyenne(image, centre, r), r);
    if (!image.isNull()) {
        const QRect carre = QRect(centre.x() - r, centre.y() - r, 2 * r + 1, 2 * r + 1) & image.rect();
        // Keeps a copy of just the clipped square, so the source image need not outlive the call.
        // The pixels are kept even when all are transparent and the colour is therefore invalid.
        if (!carre.isEmpty()) echantillon_ = image.copy(carre);
    }
    update();
}

void ColorLoupe::effacer() {
    couleur_ = QColor();
    reference_ = ReferenceCouleur{};
    echantillon_ = QImage();
    majInfobulle();
    update();
}

// Gives one line without a colour, two in a bubble, three in a panel. Only the bubble names the
// luminosity.
QStringList ColorLoupe::lignesReference() const {
    if (!couleur_.isValid()) return {tr("Aucune couleur")};
    if (mode_ == Bulle)
        return {tr("Teinte %1 · Saturation %2").arg(reference_.texteTeinte(), textePourcentage(reference_.saturation)),
                tr("Luminosité %1 · %2").arg(textePourcentage(reference_.luminosite), reference_.hex)};
    return {tr("Teinte %1").arg(reference_.texteTeinte()),
            tr("Saturation %1").arg(textePourcentage(reference_.saturation)), reference_.hex};
}

QString ColorLoupe::texteReference() const { return lignesReference().join(QStringLiteral(" · ")); }

void ColorLoupe::majInfobulle() {
    // The help text is a dynamic property that the owner may set; it is read again at each colour
    // change, so a later value appears with the next one.
    const QString aide = property("aideLoupe").toString();
    const QString ref = texteReference();
    setToolTip(aide.isEmpty() ? ref : aide + QLatin1Char('\n') + ref);
}

void ColorLoupe::suivrePointeur(const QPoint& globalPos) {
    if (mode_ != Bulle) return;
    // The placement below uses the widget's width and height, so the size must first fit the
    // current text.
    resize(sizeHint());
    QPoint p = globalPos + QPoint(20, 20);
    QScreen* ecran = QGuiApplication::screenAt(globalPos);
    // screenAt returns null when the point lies on no screen, such as a gap between monitors.
    if (ecran == nullptr) ecran = QGuiApplication::primaryScreen();
    if (ecran != nullptr) {
        const QRect a = ecran->availableGeometry();
        const int w = width();
        const int h = height();
        // Flips to the other side of the pointer instead of sliding under it. With a right edge of
        // 1919, pointer x 1850 and width 200, 1870 + 200 overflows, so x becomes 1630.
        if (p.x() + w > a.right()) p.setX(globalPos.x() - w - 20);
        if (p.y() + h > a.bottom()) p.setY(globalPos.y() - h - 20);
        // Applied last, so a bubble too large for either side keeps its top left corner, where the
        // text begins, on the screen.
        p.setX(std::max(p.x(), a.left()));
        p.setY(std::max(p.y(), a.top()));
    }
    move(p);
    if (isHidden()) show();
    raise();
}

void ColorLoupe::masquerBulle() {
    if (mode_ == Bulle) hide();
}

void ColorLoupe::setAfficherVoisinage(bool afficher) {
    if (afficher == voisinage_) return;
    voisinage_ = afficher;
    setFixedHeight(hauteurNaturelle());
    updateGeometry();
    update();
}

QFont ColorLoupe::policeLigne(int i) const {
    QFont f = font();
    // The size, weight and slant are fixed here; only the rest, such as the family, comes from the
    // widget's font.
    f.setPixelSize(kStyles[i].px);
    f.setWeight(QFont::Weight(kStyles[i].poids));
    f.setStyle(QFont::StyleNormal);
    return f;
}

QColor ColorLoupe::couleurLigne(int i) const {
    const theme::Jetons& j = theme::detail::gJetons;
    return i == 0 ? j.txt : i == 1 ? j.txtlab : j.txtdim;
}

// Counts three lines even when fewer are shown, so the height does not jump as colours come and
// go. Text totalling 45 px gives 60 + 16 = 76 with the magnified view and 45 + 16 = 61 without.
int ColorLoupe::hauteurNaturelle() const {
    int somme = 0;
    for (int i = 0; i < 3; ++i) somme += QFontMetrics(policeLigne(i)).height();
    return std::max(somme, voisinage_ ? 60 : 36) + 16;
}

int ColorLoupe::largeurTexteNaturelle() const {
    const QStringList lignes = lignesReference();
    int large = 0;
    for (int i = 0; i < lignes.size() && i < 3; ++i)
        large = std::max(large, QFontMetrics(policeLigne(i)).horizontalAdvance(lignes[i]));
    return large;
}

// Text starts after a margin of 8, the 60 px view, a gap of 8, the 36 px swatch and another 8: 120
// in all, or 52 without the view and its gap.
int ColorLoupe::xTexte() const { return voisinage_ ? 120 : 52; }

// Takes off the text's left offset and 8 px on the right; never negative, however narrow the
// widget.
int ColorLoupe::largeurTexteDisponible() const { return std::max(0, width() - (voisinage_ ? 128 : 60)); }

// Repeats the painter's elision with the same font and width, so it reports what is really cut at
// the current size.
bool ColorLoupe::referenceElidee() const {
    const QStringList lignes = lignesReference();
    for (int i = 0; i < lignes.size() && i < 3; ++i)
        if (QFontMetrics(policeLigne(i)).elidedText(lignes[i], Qt::ElideRight, largeurTexteDisponible()) != lignes[i])
            return true;
    return false;
}

QSize ColorLoupe::sizeHint() const {
    // Adds 6 px more than the painter reserves around the text, so that at this size the longest
    // line fits without being elided.
    return {largeurTexteNaturelle() + (voisinage_ ? 134 : 66), hauteurNaturelle()};
}

QSize ColorLoupe::minimumSizeHint() const {
    // A bubble may not shrink below its full text. A panel may go down to 132 px, its lines then
    // being elided.
    return mode_ == Bulle ? sizeHint() : QSize(132, hauteurNaturelle());
}

void ColorLoupe::paintEvent(QPaintEvent*) {
    const theme::Jetons& j = theme::detail::gJetons;
    const bool verre = apparenceVerre();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int w = width();
    const int h = height();
    const double rayonCoin = j.rayonpetit;
    // The half-pixel inset centres the 1 px border on whole pixels, keeping it sharp and inside
    // the widget.
    const QRectF cadre(0.5, 0.5, w - 1, h - 1);
    p.setPen(QPen(mode_ == Bulle ? j.bordhi : j.bord, 1));
    p.setBrush(verre ? QColor(255, 255, 255, 18) : j.raised);
    p.drawRoundedRect(cadre, rayonCoin, rayonCoin);

    double x0 = 8;
    if (voisinage_) {
        const int t = (h - 60) / 2;
        if (echantillon_.isNull()) {
            p.setPen(QPen(j.bordhi, 1));
            p.setBrush(verre ? QColor(255, 255, 255, 42) : j.input);
            p.drawRect(QRectF(QPointF(8, t), QPointF(67, t + 59)));
        } else {
            p.save();
            // Without smoothing each sampled pixel stays a flat block with a clear edge.
            p.setRenderHint(QPainter::SmoothPixmapTransform, false);
            const QRectF zone(8, t, 60, 60);
            p.drawImage(zone, echantillon_, QRectF(echantillon_.rect()));
            const int sw = echantillon_.width();
            const int sh = echantillon_.height();
            // Cells stretch to fill the 60 px view: a radius of 2 gives 5 cells of 12 px, while a
            // square clipped to 3 columns gives cells 20 px wide.
            const double cw = 60.0 / sw;
            const double ch = 60.0 / sh;
            p.setPen(QPen(theme::kLoupeGrille, 1));
            for (int c = 1; c < sw; ++c) p.drawLine(QPointF(8 + c * cw, t), QPointF(8 + c * cw, t + 59));
            for (int l = 1; l < sh; ++l) p.drawLine(QPointF(8, t + l * ch), QPointF(67, t + l * ch));
            const QRectF centre(8 + (sw / 2) * cw, t + (sh / 2) * ch, cw, ch);
            p.setBrush(Qt::NoBrush);
            // A wide dark stroke goes under the thinner accent one, so the outline stands out on
            // light and dark pixels alike.
            p.setPen(QPen(theme::kLoupeVisee, 3));
            p.drawRect(centre);
            p.setPen(QPen(j.acchi, 1.5));
            p.drawRect(centre);
            p.setPen(QPen(j.bordhi, 1));
            p.drawRect(QRectF(7.5, t - 0.5, 61, 61));
            p.restore();
        }
        x0 = 76;
    }

    const QRectF pastille(x0, (h - 36) / 2.0, 36, 36);
    p.setPen(QPen(j.bordhi, 1));
    p.setBrush(couleur_.isValid() ? couleur_ : j.input);
    p.drawRoundedRect(pastille, rayonCoin, rayonCoin);
    // A diagonal stroke tells an empty swatch from one that holds a colour.
    if (!couleur_.isValid()) {
        p.setPen(QPen(j.txtdim, 1.5));
        p.drawLine(QPointF(x0 + 6, pastille.top() + 6), QPointF(x0 + 30, pastille.top() + 30));
    }

    const QStringList lignes = lignesReference();
    int hauteurs[3];
    for (int i = 0; i < 3; ++i) hauteurs[i] = QFontMetrics(policeLigne(i)).height();
    // Centres the block of three lines whatever the number drawn, so the first line keeps its
    // place when the text changes.
    double y = (h - (hauteurs[0] + hauteurs[1] + hauteurs[2])) / 2.0;
    const int dispo = largeurTexteDisponible();
    for (int i = 0; i < lignes.size() && i < 3; ++i) {
        const QFont f = policeLigne(i);
        p.setFont(f);
        p.setPen(couleurLigne(i));
        const QString texte = QFontMetrics(f).elidedText(lignes[i], Qt::ElideRight, dispo);
        p.drawText(QRectF(xTexte(), y, dispo, hauteurs[i]), Qt::AlignLeft | Qt::AlignVCenter, texte);
        y += hauteurs[i];
    }
}

}  // namespace vantorel

#include "moc_color_loupe.cpp"
