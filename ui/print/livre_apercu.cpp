/*
 * Paints the book's own marks over the print preview and widens the area in which cells can be
 * moved. The page comes twice: the base class draws the settings and layout it was given, while
 * the copies set here supply the bleed, spine, badges and texts, so the caller has to keep both in
 * step. Measures are matched to cells by position. Drawing converts millimetres from the page's
 * top left corner into pixels.
 */
#include "ui/print/livre_apercu.h"

#include <QCoreApplication>
#include <QFont>
#include <QPainter>
#include <QPen>

#include <algorithm>

#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace {

// The class has no Q_OBJECT of its own, so its tr would look under the base class; the context is
// therefore named by hand.
constexpr char kContexteApercuLivre[] = "vantorel::LivreApercu";

QString trLivreApercu(const char* texte) { return QCoreApplication::translate(kContexteApercuLivre, texte); }

struct CouleursApercuLivre {
    QColor fondPerdu;
    QColor gris;
    QColor alerte;
};

CouleursApercuLivre couleursApercuLivre() {
    if (theme::detail::gTheme == 0) {
        QColor alerte(0xc4, 0x2e, 0x2e, 215);
        return {QColor(0xd6, 0x78, 0x8c), QColor(0x78, 0x7a, 0x7e), alerte};
    }
    QColor alerte(0xff, 0x3b, 0x30, 215);
    return {QColor(0xff, 0x2d, 0x55), QColor(0x8e, 0x8e, 0x8e), alerte};
}

}  // namespace

LivreApercu::LivreApercu(QWidget* parent) : PrintLayoutPreview(parent) { setMinimumSize(420, 480); }

LivreApercu::~LivreApercu() = default;

// Copies are kept, so a later change to the book shows only after another call.
void LivreApercu::setPageLivre(const print::LivreProjet& p, bool c, const print::LivrePage& pg) {
    projet = p;
    couverture = c;
    page = pg;
    update();
}

// The lists may be shorter than the cells: painting tests each index and leaves out the mark that
// has no entry.
void LivreApercu::setMesures(const QList<int>& r, const QList<bool>& t, const QList<QString>& n) {
    resolutionsPpp = r;
    photosTrouvees = t;
    nomsPhotos = n;
    update();
}

// With a 200 by 200 mm page and 3 mm of bleed the area starts at -3, -3 and measures 206 by 206
// mm. A negative bleed counts as 0, so the area never gets smaller than the page.
QRectF LivreApercu::rectangleDeContrainte() const {
    const QSizeF taille = print::pageSizeMm(settings);
    const double b = std::max(projet.fond_perdu_mm, 0.0);
    return QRectF(-b, -b, taille.width() + 2 * b, taille.height() + 2 * b);
}

print::LignesSupplementaires LivreApercu::lignesAimant() const {
    const QSizeF taille = print::pageSizeMm(settings);
    const double b = std::max(projet.fond_perdu_mm, 0.0);
    print::LignesSupplementaires l;
    l.verticales = {0, taille.width()};
    l.horizontales = {0, taille.height()};
    // Without bleed the outer lines would fall on the page edges already listed, so they are left
    // out.
    if (b > 0) {
        l.verticales << -b << taille.width() + b;
        l.horizontales << -b << taille.height() + b;
    }
    return l;
}

void LivreApercu::paintEvent(QPaintEvent* event) {
    // The base paints first; what follows goes on top of its photos.
    PrintLayoutPreview::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF r = pageRectOnScreen();
    const double s = pixelsPerMm();
    const double x0 = r.x(), y0 = r.y();
    auto ecran = [&](const QRectF& mm) {
        return QRectF(x0 + mm.x() * s, y0 + mm.y() * s, mm.width() * s, mm.height() * s);
    };
    const CouleursApercuLivre c = couleursApercuLivre();

    const double b = projet.fond_perdu_mm;
    if (b > 0) {
        p.setPen(QPen(c.fondPerdu, 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(x0 - b * s, y0 - b * s, r.width() + 2 * b * s, r.height() + 2 * b * s));
    }

    QFont etiquette = font();
    etiquette.setPixelSize(10);
    if (couverture) {
        // The spine comes in millimetres across the flat cover, and its two edges run over the
        // full page height.
        const QRectF dos = print::livreZonesCouverture(projet).dos;
        const double d = dos.left(), e = dos.width();
        p.setPen(QPen(c.gris, 1, Qt::DotLine));
        p.drawLine(QPointF(x0 + d * s, y0), QPointF(x0 + d * s, y0 + r.height()));
        p.drawLine(QPointF(x0 + (d + e) * s, y0), QPointF(x0 + (d + e) * s, y0 + r.height()));
        p.setFont(etiquette);
        p.setPen(c.gris);
        p.drawText(QRectF(x0 + d * s, y0 + 2, e * s, 14), Qt::AlignHCenter | Qt::AlignTop, trLivreApercu("dos"));
    }

    p.setFont(etiquette);
    for (int i = 0; i < page.cellules.size(); ++i) {
        const print::FreeCell& cellule = page.cellules[i];
        const QRectF cr = ecran(cellule.rect);
        if (i < resolutionsPpp.size() && resolutionsPpp[i] > 0) {
            const int ppp = resolutionsPpp[i];
            const QString t = trLivreApercu("%1 ppp").arg(ppp);
            // The width is estimated from the number of characters: seven give 6 * 7 + 14 = 56
            // pixels. The badge sits at the foot of the cell, the banner at its top, so both fit
            // in a cell of ordinary height.
            const QRectF badge(cr.x() + 2, cr.y() + cr.height() - 15, 6 * t.size() + 14, 13);
            p.setPen(Qt::NoPen);
            // Below 150 the badge takes the alert colour; 150 itself is still drawn dark.
            p.setBrush(ppp < 150 ? c.alerte : QColor(0, 0, 0, 140));
            p.drawRect(badge);
            p.setPen(Qt::white);
            p.drawText(badge, Qt::AlignCenter, t);
        }
        // An empty cell has a negative photo index and gets no banner, even though its entry says
        // not found. Without a name in the list the photo's number is shown, counted from 1.
        if (cellule.photo >= 0 && i < photosTrouvees.size() && !photosTrouvees[i]) {
            const QString nom = i < nomsPhotos.size() ? nomsPhotos[i] : QString::number(cellule.photo + 1);
            const QRectF banniere(cr.x() + 2, cr.y() + 2, cr.width() - 4, 16);
            p.setPen(Qt::NoPen);
            p.setBrush(c.alerte);
            p.drawRect(banniere);
            p.setPen(Qt::white);
            p.drawText(banniere, Qt::AlignCenter, trLivreApercu("Photo introuvable%1: %2").arg(QChar(0x00a0), nom));
        }
    }

    for (const print::LivreTexte& t : page.textes) {
        const QRectF tr = ecran(t.rect);
        if (!t.texte.isEmpty()) {
            QFont f;
            if (t.police == print::Produit) f.setFamily(QStringLiteral("Hanken Grotesk"));
            // Points become millimetres, then pixels: 24 pt is 8.47 mm, which at 3 pixels per mm
            // gives 25. At least 1, because Qt does not accept a pixel size of 0.
            f.setPixelSize(std::max(1, int(s * t.taille_pt * 25.4 / 72)));
            int drapeaux = Qt::TextWordWrap;
            if (t.align_h == 0) drapeaux |= Qt::AlignLeft;
            else if (t.align_h == 1) drapeaux |= Qt::AlignHCenter;
            else if (t.align_h == 2) drapeaux |= Qt::AlignRight;
            if (t.align_v == 0) drapeaux |= Qt::AlignTop;
            else if (t.align_v == 1) drapeaux |= Qt::AlignVCenter;
            else if (t.align_v == 2) drapeaux |= Qt::AlignBottom;
            p.setFont(f);
            p.setPen(t.couleur);
            p.drawText(tr, drapeaux, t.texte);
        } else {
            // An empty block is drawn as a dashed frame with the name of its role, so that it can
            // still be found on the page.
            p.setPen(QPen(c.gris, 1, Qt::DashLine));
            p.setBrush(Qt::NoBrush);
            p.drawRect(tr);
            p.setFont(etiquette);
            p.setPen(c.gris);
            p.drawText(tr, Qt::AlignCenter, print::livreRoleNom(t.role));
        }
    }
}

}  // namespace vantorel
