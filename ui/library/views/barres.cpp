/*
 * Describes the functions of the toolbars in one constant table and derives from it their symbols,
 * labels, tooltips and icons. Texts are stored untranslated and translated at each call, so they
 * follow the language installed at that moment. Symbol names go through symbole(), which replaces
 * a name the symbol set lacks by the row's fallback and remembers the answer; the widget
 * properties and both icon makers rely on it. That memory and the test hook are shared by all
 * callers without a lock, so calls belong on one thread.
 */
#include "ui/library/views/barres.h"

#include <QCoreApplication>
#include <QHash>
#include <QPixmap>
#include <QWidget>

#include "ui/shell/widgets/formulation.h"

namespace vantorel::barres {

namespace {

// These must equal the context literals written in the QT_TRANSLATE_NOOP of the rows that use
// them: the macro registers a text under its literal, and barresTraduire() looks it up under the
// row's contexte. A mismatch would show the French source text in every language.
constexpr const char* kCtxGrille = "vantorel::GridToolbar";
constexpr const char* kCtxFenetre = "vantorel::MainWindow";

using Icone = ToolRail::Icon;

// The rows must stand in the order of the Fonction values, because entree() indexes by value. A
// row has either a description, from which infobulle() composes the tooltip, or a complete tooltip
// text; Noter has neither.
const std::array<Entree, kNombreFonctions> kTable = {{
    {GrillePhoto, "square.grid.3x1.below.line.grid.1x2", nullptr, "rectangle.grid.2x2", Icone::Layout, kCtxGrille,
     QT_TRANSLATE_NOOP("vantorel::GridToolbar", "Grille photo"),
     QT_TRANSLATE_NOOP("vantorel::GridToolbar", "chaque image garde ses proportions"), nullptr, nullptr, 3},
    {GrilleCarree, "square.grid.2x2", nullptr, nullptr, Icone::Grid, kCtxGrille,
     QT_TRANSLATE_NOOP("vantorel::GridToolbar", "Grille avec informations"),
     QT_TRANSLATE_NOOP("vantorel::GridToolbar", "cellules alignées, aperçu cadré au centre sans toucher à la photo"),
     nullptr, nullptr, 3},
    {Comparer, "rectangle.split.2x1", nullptr, nullptr, Icone::BeforeAfter, kCtxGrille,
     QT_TRANSLATE_NOOP("vantorel::GridToolbar", "Comparer"),
     QT_TRANSLATE_NOOP("vantorel::GridToolbar", "les deux photos sélectionnées côte à côte"), nullptr, nullptr, 3},
    {Detail, "plus.magnifyingglass", nullptr, nullptr, Icone::Loupe, kCtxGrille,
     QT_TRANSLATE_NOOP("vantorel::GridToolbar", "Détail"),
     QT_TRANSLATE_NOOP("vantorel::GridToolbar", "la photo courante en consultation"), nullptr, nullptr, 1},
    {BandeVignettes, "squares.below.rectangle", nullptr, "rectangle.bottomthird.inset.filled", std::nullopt,
     kCtxFenetre, QT_TRANSLATE_NOOP("vantorel::MainWindow", "Bande de vignettes"), nullptr,
     QT_TRANSLATE_NOOP("vantorel::MainWindow", "Afficher ou masquer la bande de vignettes (F)"), "F", 2},
    {Noter, "star", "star.fill", nullptr, std::nullopt, "vantorel::SymbolesBarres",
     QT_TRANSLATE_NOOP("vantorel::SymbolesBarres", "Noter"), nullptr, nullptr, "0-5", 3},
    {Retenir, "flag", "flag.fill", nullptr, std::nullopt, kCtxGrille,
     QT_TRANSLATE_NOOP("vantorel::GridToolbar", "Retenir (P)"), nullptr,
     QT_TRANSLATE_NOOP("vantorel::GridToolbar", "Retenir (P)"), "P", 3},
    {Rejeter, "xmark.circle", "xmark.circle.fill", nullptr, std::nullopt, kCtxGrille,
     QT_TRANSLATE_NOOP("vantorel::GridToolbar", "Rejeter (X)"), nullptr,
     QT_TRANSLATE_NOOP("vantorel::GridToolbar", "Rejeter (X)"), "X", 1},
    {EnleverDrapeau, "flag.slash", nullptr, nullptr, std::nullopt, kCtxGrille,
     QT_TRANSLATE_NOOP("vantorel::GridToolbar", "Enlever le drapeau (U)"), nullptr,
     QT_TRANSLATE_NOOP("vantorel::GridToolbar", "Enlever le drapeau (U)"), "U", 3},
    {TailleVignettes, "square", nullptr, nullptr, std::nullopt, kCtxGrille,
     QT_TRANSLATE_NOOP("vantorel::GridToolbar", "Taille des vignettes"), nullptr,
     QT_TRANSLATE_NOOP("vantorel::GridToolbar", "Taille des vignettes"), nullptr, 1},
    {CopierReglages, "doc.on.doc", nullptr, nullptr, std::nullopt, kCtxFenetre,
     QT_TRANSLATE_NOOP("vantorel::MainWindow", "Copier les réglages…"), nullptr,
     QT_TRANSLATE_NOOP("vantorel::MainWindow", "Copier les réglages…"), nullptr, 2},
    {CollerReglages, "doc.on.clipboard", nullptr, nullptr, std::nullopt, kCtxFenetre,
     QT_TRANSLATE_NOOP("vantorel::MainWindow", "Coller les réglages"), nullptr,
     QT_TRANSLATE_NOOP("vantorel::MainWindow", "Coller les réglages"), nullptr, 2},
    {AdapterFenetre, "arrow.up.left.and.arrow.down.right", nullptr, nullptr, std::nullopt, kCtxFenetre,
     QT_TRANSLATE_NOOP("vantorel::MainWindow", "Adapter la photo à la fenêtre"), nullptr,
     QT_TRANSLATE_NOOP("vantorel::MainWindow", "Adapter la photo à la fenêtre"), nullptr, 2},
    {Zoom100, "1.magnifyingglass", nullptr, nullptr, std::nullopt, kCtxFenetre,
     QT_TRANSLATE_NOOP("vantorel::MainWindow", "Afficher à 100 %"), nullptr,
     QT_TRANSLATE_NOOP("vantorel::MainWindow", "Afficher à 100 %"), nullptr, 2},
    {AvantApres, "circle.lefthalf.filled", nullptr, nullptr, std::nullopt, kCtxFenetre,
     QT_TRANSLATE_NOOP("vantorel::MainWindow", "Avant / Après (B)"), nullptr,
     QT_TRANSLATE_NOOP("vantorel::MainWindow", "Avant / Après (B)"), "B", 2},
}};

// Null means that sf::symboleExiste answers.
bool (*gTestSymbole)(const QString&) = nullptr;

// Answers of the symbol set, asked once per name.
QHash<QString, bool>& barresMemo() {
    static QHash<QString, bool> memo;
    return memo;
}

// Optional texts of a row are null pointers and give a null string here.
QString barresTraduire(const Entree& e, const char* texte) {
    return texte != nullptr ? QCoreApplication::translate(e.contexte, texte) : QString();
}

}  // namespace

namespace detail {
// Names already asked keep their remembered answer, so a new test takes full effect only after
// oublierSymboles().
void definirTestSymbole(bool (*existe)(const QString&)) { gTestSymbole = existe; }
void oublierSymboles() { barresMemo().clear(); }
}  // namespace detail

const std::array<Entree, kNombreFonctions>& table() { return kTable; }

// No range check: f must be below kNombreFonctions.
const Entree& entree(Fonction f) { return kTable[size_t(f)]; }

// The name to draw for a function. An active state without its own symbol uses the normal one. For
// example, Noter active gives "star.fill" at once, having no fallback, while GrillePhoto gives
// "square.grid.3x1.below.line.grid.1x2" if the set has it and "rectangle.grid.2x2" otherwise. The
// fallback itself is not checked.
QString symbole(Fonction f, bool actif) {
    const Entree& e = entree(f);
    const char* candidat = actif && e.symboleActif != nullptr ? e.symboleActif : e.symbole;
    const QString nom = QLatin1String(candidat);
    if (e.symboleRepli == nullptr) return nom;
    QHash<QString, bool>& memo = barresMemo();
    auto it = memo.constFind(nom);
    // Refusals are remembered as well as successes, so a missing symbol is looked up once only.
    if (it == memo.constEnd())
        it = memo.insert(nom, gTestSymbole != nullptr ? gTestSymbole(nom) : sf::symboleExiste(nom));
    return it.value() ? nom : QString(QLatin1String(e.symboleRepli));
}

QString libelle(Fonction f) { return barresTraduire(entree(f), entree(f).libelle); }

// With a description, the tooltip is label, no-break space, colon, description and then the
// shortcut if there is one: Comparer with the key C ends in "côte à côte (C)". The no-break space
// keeps the colon from starting a line. Without a description the row's own text is returned and
// raccourci is ignored.
QString infobulle(Fonction f, const QKeySequence& raccourci) {
    const Entree& e = entree(f);
    if (e.description != nullptr) {
        QString texte = libelle(f) + QChar(0x00A0) + QStringLiteral(": ") + barresTraduire(e, e.description);
        if (!raccourci.isEmpty())
            texte += QStringLiteral(" (") + raccourci.toString(QKeySequence::NativeText) + QLatin1Char(')');
        return texte;
    }
    return barresTraduire(e, e.infobulle);
}

QString infobulleNote(int n) {
    return QCoreApplication::translate(kCtxGrille, "Noter %1. Recliquer la note courante l'enlève.")
        .arg(compteEtNom(n, QCoreApplication::translate(kCtxGrille, "étoile")));
}

// The properties hold names already passed through the fallback. symboleActif is set only for rows
// that have one, so a reader must expect it to be absent.
void poserProprietes(QWidget* widget, Fonction f) {
    if (widget == nullptr) return;
    widget->setProperty("fonctionBarre", int(f));
    widget->setProperty("symbole", symbole(f, false));
    if (entree(f).symboleActif != nullptr) widget->setProperty("symboleActif", symbole(f, true));
}

void marquer(QWidget* widget, Fonction f, const QKeySequence& raccourci) {
    if (widget == nullptr) return;
    poserProprietes(widget, f);
    widget->setAccessibleName(libelle(f));
    // Noter keeps whatever tooltip the widget has, as its row holds no text; infobulleNote() words
    // one for a given number of stars.
    if (f == Noter) return;
    const QString texte = infobulle(f, raccourci);
    if (texte.isEmpty()) return;
    widget->setToolTip(texte);
    widget->setAccessibleDescription(texte);
}

QIcon icone(Fonction f, double taille, sf::Graisse graisse, const QColor& couleur, bool actif) {
    return sf::iconeSf(symbole(f, actif), taille, graisse, couleur);
}

// Fills all eight pairs of mode and state, so that QIcon does not derive a missing one itself,
// such as a greyed disabled picture. Off draws the normal symbol and On the active one. A checked
// button keeps the activee colour under the pointer, while an unchecked one changes to survol.
QIcon iconeEtats(Fonction f, double taille, sf::Graisse graisse, const sf::CouleursEtats& couleurs) {
    const QString normal = symbole(f, false);
    const QString actif = symbole(f, true);
    struct Ligne {
        // Points to one of the two local names above, so a Ligne must not outlive this call.
        const QString* nom;
        QColor couleur;
        QIcon::Mode mode;
        QIcon::State etat;
    };
    const Ligne lignes[] = {
        {&normal, couleurs.normale, QIcon::Normal, QIcon::Off},   {&normal, couleurs.survol, QIcon::Active, QIcon::Off},
        {&actif, couleurs.activee, QIcon::Normal, QIcon::On},     {&actif, couleurs.activee, QIcon::Active, QIcon::On},
        {&normal, couleurs.activee, QIcon::Selected, QIcon::Off}, {&actif, couleurs.activee, QIcon::Selected, QIcon::On},
        {&normal, couleurs.desactivee, QIcon::Disabled, QIcon::Off},
        {&actif, couleurs.desactivee, QIcon::Disabled, QIcon::On},
    };
    QIcon icone;
    // Two densities for each of the eight rows, so sixteen pixmaps are rendered per call.
    for (const Ligne& l : lignes)
        for (const double ratio : {1.0, 2.0})
            icone.addPixmap(QPixmap::fromImage(sf::imageSf(*l.nom, taille, graisse, l.couleur, ratio)), l.mode,
                            l.etat);
    return icone;
}

}  // namespace vantorel::barres
