#pragma once
// A photo book project (LivreProjet): a named book of one trimmed format
// with a flat cover and an even number of interior pages of photo cells and
// text blocks, its photos referring to catalogue photos. The formats table,
// the book geometry (trimmed page, spine, flat cover and its zones), the
// normalisation every load, save and export applies, the creation of a new
// project and the finding of its photos in the catalogue. Millimetres; an
// interior page from its trimmed top-left corner, the cover from the back
// cover's trimmed top-left corner, y downwards. Values and free functions
// without state: any thread.

#include <QColor>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <cstdint>

#include "catalog/photo_record.h"
#include "print/free_layout.h"

namespace vantorel::print {

enum LivreRoleTexte : int32_t {
    Titre = 0,
    Legende = 1,
    Libre = 2,
};

enum LivrePolice : int32_t {
    Produit = 0,  // "Hanken Grotesk", registered at start-up
    Systeme = 1,  // a default-constructed QFont
};

struct LivreTexte {
    LivreRoleTexte role = Libre;
    QString texte;            // several lines allowed; empty: not printed
    double taille_pt = 14;    // printed clamped into 8..72
    LivrePolice police = Produit;
    int align_h = 0;          // 0 left, 1 centred, 2 right
    int align_v = 0;          // 0 top, 1 middle, 2 bottom
    QColor couleur = QColor(0, 0, 0);
    QRectF rect;              // mm, page coordinates

    bool operator==(const LivreTexte&) const = default;
};

// The cover or one interior page. A cell's photo indexes the project's
// photos (-1 empty); a non-empty caption takes a band at the cell's bottom.
struct LivrePage {
    QList<FreeCell> cellules;  // numbering and drawing order
    QList<LivreTexte> textes;  // drawn after the cells

    bool operator==(const LivrePage& autre) const;
};

struct LivrePhoto {
    qint64 id = 0;         // catalogue id
    qint64 empreinte = 0;  // file size in bytes when added
    QString chemin;        // file path
    QString nom;           // file name, for messages

    bool operator==(const LivrePhoto&) const = default;
};

struct LivreProjet {
    QString nom;
    QString format;                     // a row id of livreFormats()
    double fond_perdu_mm = 3;           // 0..10
    double marge_securite_mm = 5;       // 0..20
    double epaisseur_feuille_mm = 0.12; // one sheet (two pages), 0.01..2
    bool couverture_a_plat = true;      // one flat PDF page, else back, spine, front
    bool fond_perdu_compris = true;     // PDF pages include the bleed
    bool traits_de_coupe = false;       // only with the bleed included
    int dpi = 300;                      // 150, 300 or 600
    LivrePage couverture;               // cover coordinates
    QList<LivrePage> pages;             // reading order; a non-zero even count once normalised
    QList<LivrePhoto> photos;

    bool operator==(const LivreProjet&) const = default;
};

struct LivreFormat {
    QString id;
    QString libelle;
    double largeur_mm = 0;
    double hauteur_mm = 0;
};

// The flat cover's zones in cover coordinates (mm).
struct ZonesCouverture {
    QRectF quatrieme;
    QRectF dos;
    QRectF premiere;
    QRectF ensemble;
};

// One record per photo reference, in order (placeholders of id -1 for the
// missing ones), and one "nom (chemin)" line per missing reference.
struct LivrePhotosResolues {
    QList<PhotoRecord> photos;
    QStringList manquantes;
};

// "carre-20", "carre-21", "a4-paysage", "a4-portrait", in that order.
QList<LivreFormat> livreFormats();
// The trimmed page of the project's format (exact id); 200 x 200 for an unknown one.
QSizeF livreFormatFermeMm(const LivreProjet& p);
// Sheet thickness times the number of pages over 2, rounded down.
double livreDosMm(const LivreProjet& p);
// (2W + spine, H).
QSizeF livreCouverturePlateMm(const LivreProjet& p);
ZonesCouverture livreZonesCouverture(const LivreProjet& p);
// "Hanken Grotesk" or "Police du système".
QString livrePoliceNom(const LivrePolice& f);
// "Titre", "Légende" or "Texte libre".
QString livreRoleNom(const LivreRoleTexte& r);
// Repairs the format, the name, the ranges, the resolution, the page count
// and the cells' photo indexes in place; true when something changed.
bool livreNormaliser(LivreProjet& p);
// A project of `pages` rounded toward zero to an even count (at least 2)
// empty pages, with the two cover cells and the empty title; nothing normalised.
LivreProjet livreNouveau(const QString& nom, const QString& format, int pages);
// The project's photos found by id, else by file size and path.
LivrePhotosResolues livreResoudrePhotos(const LivreProjet& p, const QList<PhotoRecord>& catalogue);

// Cells compared by rectangle, photo, fit and caption.
bool livreCellulesEgales(const FreeCell& a, const FreeCell& b);

}  // namespace vantorel::print
