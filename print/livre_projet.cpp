/*
 * Holds the geometry and the upkeep of a book project: page sizes, spine, cover zones, default
 * values and the link between its photos and the catalogue. The cover is laid out flat with the
 * back at the left, then the spine, then the front, and the spine width follows from the page
 * count, so adding pages moves the front. Cells name a photo by its position in the project's
 * list, which is why livreNormaliser clears bad positions and livreResoudrePhotos keeps the order.
 */
#include "print/livre_projet.h"

#include <algorithm>
#include <cmath>

namespace vantorel::print {

namespace {

// Any index that names no photo of the list becomes -1, an empty cell; with an empty list every
// cell is emptied.
void livreRecalerPhotos(LivrePage& page, qsizetype nombre) {
    for (FreeCell& c : page.cellules)
        if (c.photo < -1 || c.photo >= nombre) c.photo = -1;
}

}  // namespace

bool livreCellulesEgales(const FreeCell& a, const FreeCell& b) {
    return a.rect == b.rect && a.photo == b.photo && a.ajustement == b.ajustement && a.caption == b.caption;
}

// std::equal gets both ends, so pages with different numbers of cells compare unequal instead of
// being read past the end.
bool LivrePage::operator==(const LivrePage& autre) const {
    return textes == autre.textes &&
           std::equal(cellules.begin(), cellules.end(), autre.cellules.begin(), autre.cellules.end(),
                      livreCellulesEgales);
}

QList<LivreFormat> livreFormats() {
    return {
        {QStringLiteral("carre-20"), QStringLiteral("Carré 20 × 20 cm"), 200, 200},
        {QStringLiteral("carre-21"), QStringLiteral("Carré 21 × 21 cm"), 210, 210},
        {QStringLiteral("a4-paysage"), QStringLiteral("A4 paysage (28 × 21 cm)"), 280, 210},
        {QStringLiteral("a4-portrait"), QStringLiteral("A4 portrait (21 × 28 cm)"), 210, 280},
    };
}

// An unknown format gives 200 × 200, the size of the "carre-20" that livreNormaliser would put in
// its place.
QSizeF livreFormatFermeMm(const LivreProjet& p) {
    for (const LivreFormat& f : livreFormats())
        if (f.id == p.format) return {f.largeur_mm, f.hauteur_mm};
    return {200, 200};
}

// Two pages make a sheet: 40 pages of 0.25 mm sheets give 20 × 0.25 = 5 mm. The integer division
// ignores an odd last page.
double livreDosMm(const LivreProjet& p) { return p.epaisseur_feuille_mm * double(p.pages.size() / 2); }

QSizeF livreCouverturePlateMm(const LivreProjet& p) {
    const QSizeF f = livreFormatFermeMm(p);
    return {2 * f.width() + livreDosMm(p), f.height()};
}

ZonesCouverture livreZonesCouverture(const LivreProjet& p) {
    const QSizeF f = livreFormatFermeMm(p);
    const double w = f.width(), h = f.height(), s = livreDosMm(p);
    return {QRectF(0, 0, w, h), QRectF(w, 0, s, h), QRectF(w + s, 0, w, h), QRectF(0, 0, 2 * w + s, h)};
}

QString livrePoliceNom(const LivrePolice& f) {
    return f == Produit ? QStringLiteral("Hanken Grotesk") : QStringLiteral("Police du système");
}

QString livreRoleNom(const LivreRoleTexte& r) {
    if (r == Titre) return QStringLiteral("Titre");
    if (r == Legende) return QStringLiteral("Légende");
    return QStringLiteral("Texte libre");
}

// Brings each value into its range and returns true when something had to change, judged against a
// copy taken first.
bool livreNormaliser(LivreProjet& p) {
    const LivreProjet avant = p;
    const QList<LivreFormat> formats = livreFormats();
    if (std::none_of(formats.begin(), formats.end(), [&](const LivreFormat& f) { return f.id == p.format; }))
        p.format = QStringLiteral("carre-20");
    if (p.nom.trimmed().isEmpty()) p.nom = QStringLiteral("Livre sans titre");
    // Written as comparisons so that a NaN read from a file lands on a bound.
    if (!(p.fond_perdu_mm >= 0)) p.fond_perdu_mm = 0;
    if (p.fond_perdu_mm > 10) p.fond_perdu_mm = 10;
    if (!(p.marge_securite_mm >= 0)) p.marge_securite_mm = 0;
    if (p.marge_securite_mm > 20) p.marge_securite_mm = 20;
    // A NaN fails both tests and ends at 0.01, so the spine keeps a width above zero.
    if (p.epaisseur_feuille_mm > 2) p.epaisseur_feuille_mm = 2;
    if (!(p.epaisseur_feuille_mm >= 0.01)) p.epaisseur_feuille_mm = 0.01;
    if (p.dpi != 150 && p.dpi != 600) p.dpi = 300;
    if (p.pages.isEmpty()) p.pages.resize(2);
    // A blank page completes the last sheet, so that livreDosMm counts it.
    if (p.pages.size() % 2 != 0) p.pages.append(LivrePage{});
    livreRecalerPhotos(p.couverture, p.photos.size());
    for (LivrePage& page : p.pages) livreRecalerPhotos(page, p.photos.size());
    return !(p == avant);
}

LivreProjet livreNouveau(const QString& nom, const QString& format, int pages) {
    LivreProjet p;
    p.nom = nom;
    p.format = format;
    // Rounds down to an even count with a minimum of 2: 25 gives 24, while 1, 0 or a negative
    // number gives 2. The pages are created before the spine is computed, since its width depends
    // on them.
    int n = pages - pages % 2;
    if (n < 2) n = 2;
    p.pages.resize(n);
    const QSizeF f = livreFormatFermeMm(p);
    const double w = f.width(), h = f.height(), b = p.fond_perdu_mm, s = livreDosMm(p), m = p.marge_securite_mm;
    FreeCell dos;
    // Here `dos` is the cell of the back cover, not the spine as in livrePagesPdf. Its bleed is on
    // the outer sides only: with w = 200 and b = 3 it runs from -3 to 200 and stops at the spine.
    dos.rect = QRectF(-b, -b, w + b, h + 2 * b);
    dos.ajustement = Fill;
    FreeCell face = dos;
    face.rect = QRectF(w + s, -b, w + b, h + 2 * b);
    p.couverture.cellules = {dos, face};
    LivreTexte titre;
    titre.role = Titre;
    titre.taille_pt = 40;
    titre.police = Produit;
    titre.align_h = 1;
    titre.align_v = 1;
    titre.rect = QRectF(w + s + m, m, w - 2 * m, h - 2 * m);
    p.couverture.textes = {titre};
    return p;
}

// Gives one record per project photo in the same order, so a cell's index works in both lists.
LivrePhotosResolues livreResoudrePhotos(const LivreProjet& p, const QList<PhotoRecord>& catalogue) {
    LivrePhotosResolues r;
    for (const LivrePhoto& ref : p.photos) {
        auto trouve = std::find_if(catalogue.begin(), catalogue.end(),
                                   [&](const PhotoRecord& rec) { return rec.id == ref.id; });
        // When no record has the id, one with both the same file size and the same path is
        // accepted.
        if (trouve == catalogue.end())
            trouve = std::find_if(catalogue.begin(), catalogue.end(), [&](const PhotoRecord& rec) {
                return rec.file_size == ref.empreinte && QString::fromStdString(rec.file_path.str()) == ref.chemin;
            });
        if (trouve != catalogue.end()) {
            r.photos.append(*trouve);
        } else {
            // A blank record holds the place of a missing photo; skipping it would shift the later
            // indices onto wrong photos.
            r.photos.append(PhotoRecord{});
            r.manquantes.append(QStringLiteral("%1 (%2)").arg(ref.nom, ref.chemin));
        }
    }
    return r;
}

}  // namespace vantorel::print
