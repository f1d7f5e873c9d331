/*
 * Computes ready-made page layouts for a photo book, copies one onto the cover or a page, and
 * checks a whole book for problems. Layouts are in millimetres from the top left corner of the
 * trimmed page, so the bleed lies at negative coordinates. Pages share one numbering, 0 for the
 * cover and n for pages[n - 1]. The check collects its findings as values, and message() only
 * turns them into text.
 */
#include "print/livre_gabarits.h"

#include <QPageSize>

#include <algorithm>

#include "print/free_print.h"
#include "print/free_snap.h"

namespace vantorel::print {

namespace {

const QChar kInsecable(0x00A0);

FreeCell livreCelluleGabarit(double x, double y, double w, double h) {
    FreeCell c;
    c.rect = QRectF(x, y, w, h);
    c.photo = -1;
    c.ajustement = Fill;
    return c;
}

LivreTexte livreTexteGabarit(LivreRoleTexte role, double taille, const QRectF& boite) {
    LivreTexte t;
    t.role = role;
    t.taille_pt = taille;
    t.police = Produit;
    t.align_h = 1;
    t.align_v = 1;
    t.couleur = QColor(0, 0, 0);
    t.rect = boite;
    return t;
}

QString livreEtiquettePage(int index) {
    return index == 0 ? QStringLiteral("couverture") : QStringLiteral("page %1").arg(index);
}

}  // namespace

QList<LivreGabarit> livreGabarits(const LivreProjet& p) {
    const QSizeF f = livreFormatFermeMm(p);
    const double w = f.width(), h = f.height(), m = p.marge_securite_mm, b = p.fond_perdu_mm;
    PrintSettings reglages;
    // ExactMatch keeps the book's own dimensions; a fuzzy match could snap them to a nearby
    // standard paper size.
    reglages.paper = QPageSize(QSizeF(w, h), QPageSize::Millimeter, QStringLiteral("livre"), QPageSize::ExactMatch);
    reglages.orientation = 0;
    reglages.margin = m;

    QList<LivreGabarit> liste;
    for (const FreeTemplate& t : builtInTemplates()) {
        LivreGabarit g;
        g.nom = t.nom;
        g.page.cellules = applyTemplate(t, reglages).cells;
        liste.append(g);
    }
    const double o = std::max(w - 2 * m, 0.0), t = std::max(h - 2 * m, 0.0);
    // Two columns with a 4 mm gutter: for w = 200 and m = 5, o is 190 and u is 93, so the cells
    // span 5 to 98 and 102 to 195.
    const double u = (o - 4) / 2;
    LivreGabarit plein{QStringLiteral("Pleine page à fond perdu"), {}};
    plein.page.cellules = {livreCelluleGabarit(-b, -b, w + 2 * b, h + 2 * b)};
    LivreGabarit deux{QStringLiteral("Deux côte à côte"), {}};
    deux.page.cellules = {livreCelluleGabarit(m, m, u, t), livreCelluleGabarit(m + u + 4, m, u, t)};
    LivreGabarit texte{QStringLiteral("Texte seul"), {}};
    texte.page.textes = {livreTexteGabarit(Libre, 14, QRectF(m, m, o, t))};
    LivreGabarit titre{QStringLiteral("Titre avec une photo"), {}};
    // The title box is 16 mm high and the photo starts 20 mm below the margin, which leaves 4 mm
    // between them.
    titre.page.cellules = {livreCelluleGabarit(m, m + 20, o, std::max(t - 20, 0.0))};
    titre.page.textes = {livreTexteGabarit(Titre, 24, QRectF(m, m, o, 16))};
    liste << plein << deux << texte << titre;
    return liste;
}

void livreAppliquerGabarit(LivreProjet& p, int index, const LivreGabarit& g) {
    if (index < 0 || index > p.pages.size()) return;
    LivrePage& cible = index == 0 ? p.couverture : p.pages[index - 1];
    cible.cellules = g.page.cellules;
    cible.textes = g.page.textes;
}

LivreControle livreControler(const LivreProjet& p, const QList<PhotoRecord>& photos,
                             const std::function<QSize(const PhotoRecord&)>& taillePixels) {
    LivreControle r;
    FreeLayout disposition;
    for (int i = 0; i <= p.pages.size(); ++i) {
        const LivrePage& page = i == 0 ? p.couverture : p.pages[i - 1];
        const QString etiquette = livreEtiquettePage(i);
        // Every page is added, even one without cells, so that the page number of an overlap is
        // the same index as i.
        disposition.pages.append(FreePage{page.cellules});
        for (int j = 0; j < page.cellules.size(); ++j) {
            const FreeCell& c = page.cellules[j];
            // An empty cell (-1) or an index outside the list is no finding.
            if (c.photo < 0 || c.photo >= photos.size()) continue;
            const PhotoRecord& rec = photos[c.photo];
            if (rec.id < 0) {
                const QString nom = c.photo < p.photos.size() ? p.photos[c.photo].nom : QString();
                r.manquantes.append(QStringLiteral("Photo disparue du catalogue, %1, cellule %2%3: %4.")
                                        .arg(etiquette, QString::number(j + 1), QString(kInsecable), nom));
                continue;
            }
            // The caption strip is taken off the height first, as ecrireLivrePdf does, so the
            // resolution is judged on the area the photo really gets.
            const QSize px = taillePixels ? taillePixels(rec) : usefulPixelSize(rec);
            const double hauteur = c.caption.isEmpty() ? c.rect.height()
                                                       : std::max(c.rect.height() - kBandeLegendeMm, 0.0);
            const int ppp = usefulPpi(px, QSizeF(c.rect.width(), hauteur), c.ajustement);
            // A result below 1 is left out rather than reported as a low resolution.
            if (ppp >= 1 && ppp < kPppMinimum)
                r.resolutions.append({etiquette, j + 1, QString::fromStdString(rec.file_name.str()), ppp});
        }
    }
    // Cell numbers go from 0-based to 1-based here; the page number stays, since
    // livreEtiquettePage takes 0 as the cover.
    for (const CellOverlap& o : overlappingCells(disposition))
        r.chevauchements.append({livreEtiquettePage(o.page), o.cellA + 1, o.cellB + 1});
    return r;
}

QString LivreControle::message() const {
    QStringList lignes = manquantes;
    const QString insecable(kInsecable);
    // The values go in through one arg() call, which replaces all markers in a single pass, so a
    // file name containing "%1" stays as it is.
    for (const LivreResolutionFaible& e : resolutions)
        lignes.append(QStringLiteral("Résolution insuffisante, %1, cellule %2 (%6)%3: %4 ppp utiles, %5 ppp au minimum.")
                          .arg(e.page, QString::number(e.cellule), insecable, QString::number(e.ppp),
                               QString::number(kPppMinimum), e.fichier));
    for (const LivreChevauchement& e : chevauchements)
        lignes.append(QStringLiteral("Chevauchement, %1%2: cellules %3 et %4.")
                          .arg(e.page, insecable, QString::number(e.celluleA), QString::number(e.celluleB)));
    return lignes.join(QLatin1Char('\n'));
}

}  // namespace vantorel::print
