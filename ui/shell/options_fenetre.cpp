/*
 * Turns environment variables into one OptionsFenetre value shared by the process.
 * lireOptionsFenetre does the parsing through a lookup function, so it can be fed from something
 * other than the real environment. optionsFenetre reads the shared value, and poserOptionsFenetre
 * replaces it whole.
 */
#include "ui/shell/options_fenetre.h"

#include <cstdlib>
#include <cstring>

namespace vantorel {

namespace {

QString texte(const char* v) { return v != nullptr ? QString::fromLocal8Bit(v) : QString(); }

OptionsFenetre& optionsDuProcessus() {
    // The environment is read once, on the first call; variables changed later are not seen.
    static OptionsFenetre options = lireOptionsFenetre([](const char* nom) { return std::getenv(nom); });
    return options;
}

} // namespace

// True as soon as one listed text is non-empty. nombreEtiquettes is not in the list, so a label
// count alone does not count.
bool OptionsFenetre::crochetsBibliotheque() const {
    for (const QString* t : {&etiquette, &ongletDossiers, &dossierChoisi, &infosGrille, &filtreNote, &filtreCouleur,
                             &filtreAppareil, &filtresGrille, &selectionGrille, &galeriesOuvertes, &preuveLot, &espace})
        if (!t->isEmpty()) return true;
    return false;
}

OptionsFenetre lireOptionsFenetre(const std::function<const char*(const char*)>& variable) {
    OptionsFenetre o;
    o.etiquette = texte(variable("ARL_SET_LABEL"));
    // Assigned only when the variable exists, so the structure's own default survives otherwise.
    if (const char* v = variable("ARL_SET_LABEL_COUNT")) o.nombreEtiquettes = texte(v);
    o.ongletDossiers = texte(variable("ARL_FOLDERS_TAB"));
    o.dossierChoisi = texte(variable("ARL_FOLDER_SELECT"));
    o.infosGrille = texte(variable("ARL_GRID_INFOS"));
    o.filtreNote = texte(variable("ARL_GRID_FILTER_RATING"));
    o.filtreCouleur = texte(variable("ARL_GRID_FILTER_COLOR"));
    o.filtreAppareil = texte(variable("ARL_GRID_FILTER_CAMERA"));
    o.filtresGrille = texte(variable("ARL_GRID_FILTERS"));
    o.selectionGrille = texte(variable("ARL_GRID_SELECT"));
    o.galeriesOuvertes = texte(variable("ARL_OPEN_GALLERIES"));
    o.preuveLot = texte(variable("ARL_PREUVE_LOT"));
    o.espace = texte(variable("ARL_ESPACE"));

    o.preuveFilmstrip = texte(variable("ARL_PREUVE_FILMSTRIP"));
    if (const char* v = variable("ARL_BARRE_NOTE")) {
        bool lu = false;
        // Base 0 follows C prefixes: "0x10" gives 16 and "010" gives 8. Unreadable text leaves the
        // default.
        const int note = QByteArray(v).toInt(&lu, 0);
        if (lu) o.noteBarre = note;
    }
    // Presence alone counts, so even "0" turns it on.
    o.preuveMenus = variable("ARL_PREUVE_MENUS") != nullptr;
    {
        bool ok = false;
        const int n = texte(variable("ARL_MESURE_THEME")).trimmed().toInt(&ok);
        // "5" gives 5; "-3", "abc" or no variable gives 0.
        o.mesuresTheme = ok && n > 0 ? n : 0;
    }

    if (const char* v = variable("ARL_TAILLE_VIGNETTE")) o.tailleVignette = texte(v).toInt();
    o.masqueMiseAuPoint = texte(variable("ARL_FOCUS_MASK")) == QLatin1String("1");
    if (const char* v = variable("ARL_DEVELOP_JSON")) o.reglagesDeveloppement = QByteArray(v);

    // On by default: only the exact text "0" turns the option off, so an empty value or "false"
    // leaves it on.
    const auto pasZero = [&variable](const char* nom) {
        const char* v = variable(nom);
        return v == nullptr || std::strcmp(v, "0") != 0;
    };
    o.importSousDossiers = pasZero("ARL_IMPORT_RECURSIVE");
    o.importCopieVers = texte(variable("ARL_IMPORT_COPY_DEST"));
    o.importRangerParDate = pasZero("ARL_IMPORT_ORGANIZE");
    o.importMotif = texte(variable("ARL_IMPORT_PATTERN"));
    o.importCopyright = texte(variable("ARL_IMPORT_COPYRIGHT"));
    // "a,,b" gives two keywords, and spaces around a comma are kept.
    o.importMotsCles = texte(variable("ARL_IMPORT_KEYWORDS")).split(QLatin1Char(','), Qt::SkipEmptyParts);
    o.modeleIdentitePersonnes = texte(variable("ARL_PERSONNES_MODELE"));
    {
        bool ok = false;
        const int ms = texte(variable("ARL_EDITION_RETOUR_MS")).trimmed().toInt(&ok);
        // Values outside 1 to 60000 are ignored, not clamped: 60001 keeps the default.
        if (ok && ms >= 1 && ms <= 60000) o.attenteRetourEdition = ms;
    }
    return o;
}

const OptionsFenetre& optionsFenetre() { return optionsDuProcessus(); }

// Assigns into the same object, so references already obtained from optionsFenetre show the new
// values.
void poserOptionsFenetre(const OptionsFenetre& options) { optionsDuProcessus() = options; }

} // namespace vantorel
