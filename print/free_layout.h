#pragma once
// The free layout: pages of rectangular cells placed anywhere on the paper
// (FreeCell, FreePage, FreeLayout), the named arrangements of cells kept as
// templates (FreeTemplate: three built in, the user's as JSON files in one
// folder), their fitting onto the current paper and the giving of the job's
// photos to cells in reading order. Millimetres from the top-left corner of
// the paper in its printing orientation, y downwards. Free functions without
// state: any thread.

#include <QJsonObject>
#include <QList>
#include <QRectF>
#include <QString>

#include "print/print_settings.h"

namespace vantorel::print {

struct FreeCell {
    QRectF rect;              // mm
    int photo = -1;           // index in the job's photo list, -1 empty
    FitMode ajustement = Fill;
    QString caption;          // empty: the file name, only with the settings' captions
};

// The list order is the numbering shown (cell 1 first) and the stacking
// order (later cells drawn over earlier ones).
struct FreePage {
    QList<FreeCell> cells;
};

struct FreeLayout {
    QList<FreePage> pages;
};

struct FreeTemplate {
    QString nom;
    double page_largeur_mm = -1;  // the paper the cells were drawn for, orientation included
    double page_hauteur_mm = -1;
    double marge_mm = 10;
    QList<FreeCell> cellules;     // photo -1 in every cell
    bool builtIn = false;         // never stored
};

// Below this a cell's photo prints too coarsely.
inline constexpr int kPppMinimum = 150;
// The caption band under a cell: one sixth of an inch.
inline constexpr double kBandeLegendeMm = 4.233333333333333;

// Files larger than this are refused as templates.
inline constexpr qint64 kTailleMaxGabarit = 1 << 20;

// Two numbers equal within 1e-12 relative (absolute when either is 0).
bool presqueEgaux(double a, double b);

// "Une grande et deux petites", "Trois bandes", "Mosaïque de cinq": A4
// portrait with a 10 mm margin, 4 mm gaps filling the 190 x 277 mm content.
QList<FreeTemplate> builtInTemplates();
// The template's cells mapped from its content area onto the settings'
// (each axis by its own factor), copied unchanged when both areas agree;
// every cell empty.
FreePage applyTemplate(const FreeTemplate& tpl, const PrintSettings& settings);
// The page's cells (empty, without captions) for the settings' paper and
// margin, under the trimmed name; not validated.
FreeTemplate templateFromPage(const FreePage& page, const QString& name, const PrintSettings& settings);
// {"version": 1, "nom", "page_largeur_mm", "page_hauteur_mm", "marge_mm",
//  "cellules": [{"x", "y", "largeur", "hauteur", "ajustement": "remplir"|"adapter"}]}.
QJsonObject templateToJson(const FreeTemplate& tpl);
// Reads and checks a template; *out replaced only on success, else the
// French reason in *error.
bool templateFromJson(const QJsonObject& obj, FreeTemplate* out, QString* error);

// The file of a template name: letters, digits, space, "-" and "_" kept
// (Unicode letters and numbers too), others turned into "-"; "gabarit" when
// blank; ".json" appended. "Mon/gabarit: 1" gives "Mon-gabarit- 1.json".
QString templateFileName(const QString& name);
// "gabarits-impression" in the application's writable data folder (not created).
QString defaultTemplatesDir();
// Writes the template into dir (created when missing) through a save file.
bool saveUserTemplate(const FreeTemplate& tpl, const QString& dir, QString* error);
// Every valid "*.json" regular file of dir, sorted by name (locale-aware);
// the files that fail to open, parse or check are counted in *rejected.
QList<FreeTemplate> loadUserTemplates(const QString& dir, int* rejected);
// Removes the file of that name; false when it is not there or stays.
bool removeUserTemplate(const QString& name, const QString& dir);
// Photos 0 .. photoCount - 1 to the cells, page by page, in list order;
// the cells beyond the last photo emptied.
void assignInOrder(FreeLayout& layout, int photoCount);

}  // namespace vantorel::print
