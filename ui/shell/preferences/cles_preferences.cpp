/*
 * Holds the rules of the preference keys as data, so that the code handling them can walk one list
 * instead of repeating names and defaults. The table is built on first use and then kept unchanged
 * for the rest of the program. The list of remembered keys and the search by name are both derived
 * from it, so a new row reaches them without other changes. The last function is apart: it reads
 * one stored value directly from QSettings.
 */
#include "ui/shell/preferences/cles_preferences.h"

#include "ui/library/reglages_mode_auto.h"

#include <QSettings>

namespace vantorel::preferences {

namespace {

using T = TypeCle;
using R = RegleEcriture;
using M = Memoire;

// Each row gives key, type, default, write rule and memory rule, in that order. QVariant() is an
// invalid value, meaning a computed default, while QString() is a valid empty text: the two are
// not interchangeable. The last two columns are independent: "apparence/mode" is never written by
// apply, yet it is kept at opening.
QList<ClePreference> construireTable() {
    const auto s = [](const char* c) { return QString::fromUtf8(c); };
    return {
        {s("interface/langue"), T::Texte, s("en"), R::Toujours, M::Oui},
        {s("general/rouvrirDernierCatalogue"), T::Drapeau, true, R::Changement, M::Oui},
        {s("catalog/last"), T::Texte, QString(), R::Jamais, M::Non},
        {s("catalogue/sauvegarde"), T::Texte, s("quotidien"), R::Toujours, M::Oui},
        {s("catalogue/sauvegardeSessionHeures"), T::Entier, 2, R::Changement, M::Oui},
        {s("misesAJour/verificationAutomatique"), T::Drapeau, true, R::Changement, M::Oui},
        {s("epreuvage/cible"), T::Entier, 0, R::Changement, M::Oui},
        {s("epreuvage/fichier"), T::Texte, QString(), R::Changement, M::Oui},
        {s("apparence/mode"), T::Texte, QVariant(), R::Jamais, M::Oui},
        {s("apparence/jourParDefaut"), T::Drapeau, QVariant(), R::Jamais, M::Non},
        {s("apparence/fondFlouRetouche"), T::Drapeau, false, R::Changement, M::Oui},
        {s("bibliotheque/empilerRawJpeg"), T::Drapeau, false, R::Changement, M::Oui},
        {s("derushage/avanceApresNotation"), T::Drapeau, true, R::Toujours, M::Oui},
        {s("bibliotheque/badgeFlou"), T::Drapeau, false, R::Changement, M::Oui},
        {cleModeAuto(s("culling"), s("courant")), T::Octets, QVariant(), R::Changement, M::Oui},
        {s("bibliotheque/vignettesLumineuses"), T::Drapeau, true, R::Changement, M::Oui},
        {s("apercus/budgetMemoireMo"), T::Entier, 512, R::Changement, M::Oui},
        {s("apercus/budgetDisqueMo"), T::Entier, 2048, R::Changement, M::Oui},
        {s("xmp/ecritureAuto"), T::Drapeau, false, R::Changement, M::Oui},
        {s("import/auteurDefaut"), T::Texte, QString(), R::Changement, M::Oui},
        {s("import/copyrightDefaut"), T::Texte, QString(), R::Changement, M::Oui},
        {s("rendu/gpu"), T::Drapeau, true, R::Changement, M::Oui},
        {s("rendu/expositionImports"), T::Reel, 0.0, R::Toujours, M::Oui},
        {s("rendu/dematricage"), T::Texte, s("menon"), R::Changement, M::Oui},
        {s("filmsim/dossier"), T::Texte, QString(), R::Changement, M::Oui},
        {s("import/modeDefaut"), T::Texte, s("reference"), R::Toujours, M::Oui},
        {s("import/destinationDefaut"), T::Texte, QString(), R::Changement, M::Oui},
        {s("import/motifRenommage"), T::Texte, QString(), R::Changement, M::Oui},
        {s("import/correctionsObjectifAuto"), T::Drapeau, false, R::Toujours, M::Oui},
        // Cancel puts it back too, like every other key apply writes.
        {s("export/parallelisme"), T::Entier, 2, R::Toujours, M::Oui},
        {s("print/dir"), T::Texte, QVariant(), R::Changement, M::Oui},
        {s("controle/pilotageLocal"), T::Drapeau, false, R::Changement, M::Oui},
        {s("controle/lectureSeule"), T::Drapeau, true, R::Toujours, M::Oui},
        {s("ia/detourageBirefnetComplet"), T::Drapeau, false, R::Changement, M::Oui},
    };
}

}  // namespace

const QList<ClePreference>& tableCles() {
    // One instance for the whole program: the pointers given out by trouverCle refer to its rows
    // and stay valid.
    static const QList<ClePreference> table = construireTable();
    return table;
}

QStringList clesMemorisees() {
    QStringList cles;
    // Keeps the table's order. Only Oui passes, so "catalog/last" and "apparence/jourParDefaut"
    // are left out: 34 rows give 32 keys.
    for (const ClePreference& c : tableCles())
        if (c.memoire == Memoire::Oui) cles << c.cle;
    return cles;
}

const ClePreference* trouverCle(const QString& cle) {
    // Compares the whole key, case included.
    for (const ClePreference& c : tableCles())
        if (c.cle == cle) return &c;
    return nullptr;
}

bool lireDetourageFinPrefere() {
    // The key and its default are written here a second time and must stay equal to the table's
    // row.
    return QSettings().value(QStringLiteral("ia/detourageBirefnetComplet"), false).toBool();
}

}  // namespace vantorel::preferences
