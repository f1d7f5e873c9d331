#pragma once
// The screen review's recorder: the state of one tour, the capture of a
// widget (picture, heading and the table of its visible controls), the
// capture of a menu with its sub-menus, the cell text rule and the two waits
// that let the event loop run. Interface thread only.

#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QMenu;

namespace vantorel {

// One control found by a scan, at its top-left corner in the scope's
// coordinates.
struct EntreeInventaire {
    int y = 0;
    int x = 0;
    QString type;     // kind of control ("bouton", "case", "texte"...)
    QString libelle;  // the text it shows
    QString aide;     // its hover help, "-" when none
};

// Drops every "&", turns line feeds into spaces and "|" into "/", then
// simplifies the white space.
QString texteNettoye(const QString& texte);

// The three lines of a screen without its proof: an empty line,
// "## titre : preuve absente" (no-break space before the colon) and `raison`.
QStringList lignesPreuveAbsente(const QString& titre, const QString& raison);

// Runs a local event loop for `ms` milliseconds (at most ARL_REVUE_POSE).
void patienter(int ms);
// Runs the event loop in steps of 20 ms until `condition` holds (true) or
// `delai` milliseconds have passed (then one last evaluation decides).
bool attendreQue(const std::function<bool()>& condition, int delai);

// The Markdown list of the menu's visible entries at depth `profondeur`
// (two spaces of indent per level), sub-menus nested below their entry.
QStringList lignesMenu(const QMenu* menu, int profondeur);

// True when `a` comes before `b`: on the same row (tops less than 7 px
// apart) by x, else by y. Not a strict weak order, so only trierParRangees
// sorts with it.
bool avantParRangee(const EntreeInventaire& a, const EntreeInventaire& b);
// Bottom-up merge sort with avantParRangee: a fixed sequence of merges that
// keeps equal entries in their order, the same result on every library.
void trierParRangees(QList<EntreeInventaire>& entrees);
// The controls below `portee` in the toolkit's child order (not sorted).
QList<EntreeInventaire> inventaireControles(const QWidget* portee);
// The Markdown table of the entries, or "(aucune commande ni texte)".
QStringList tableInventaire(const QList<EntreeInventaire>& entrees);

// QImage quality of the review's PNG pictures: zlib's fastest level. Every
// level is lossless; this one encodes in about half the default's time for
// some 13 % more bytes.
constexpr int kQualitePngRevue = 80;

// The state of one tour: every picture goes to `dossier`, every line to
// `lignes`; the first refused picture stops all recording.
class EtatTour {
public:
    QPointer<QWidget> fenetre;  // the main window; menus pop up at its (40, 30)
    QString dossier;            // the output folder, made by the tour
    int numero = 0;             // number of the last picture tried
    QStringList lignes;         // the inventory, one line each
    bool arrete = false;        // a picture could not be written
    int delaiVisible = 3000;    // ms a target or menu is given to show

    // Waits until `cible` shows, saves its picture "NN-identifiant.png",
    // appends its heading, link and the table of the controls of `portee`
    // (of `cible` when null). A target null, hidden or destroyed meanwhile
    // gives the missing-proof entry.
    void capturer(QWidget* cible, const QString& identifiant, const QString& titre, QWidget* portee = nullptr);
    // Opens the menu when closed, records it, its entries and, recursively,
    // each sub-menu that shows ("identifiant-sous-k"); `vus` skips menus
    // already recorded.
    void menuTexte(QMenu* menu, const QString& identifiant, const QString& titre, QSet<QMenu*>* vus = nullptr);
};

}  // namespace vantorel
