#pragma once
// Process start-up: platform choice, application object and identity, the
// settings store (isolated for test and proof runs, else the user's own after
// its one-time migrations), language, GPU switch, the command line, the
// headless modes, the session's appearance and the widget snapshot. Interface
// thread only.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <ostream>

class QCommandLineParser;
class QCoreApplication;
class QSettings;

namespace vantorel {
class MainWindow;
struct Services;
}

namespace vantorel::demarrage {

inline constexpr const char* kOrganisation = "Ardelune";
inline constexpr const char* kNomApplication = "Ardelune Studio";

// Called with the main window once made, before a catalogue is opened: what
// a program built on this start-up adds to the window.
using ApresFenetre = std::function<void(MainWindow&)>;

// The whole start-up; returns the process exit code.
int lancer(int argc, char** argv, const ApresFenetre& apresFenetre = {});

// True when the offscreen platform is wanted: the first argument is one of
// the headless options or "export", or a later one is one of the options
// or asks for the help, which needs no display either (whole arguments,
// byte for byte; "export" counts only first).
bool plateformeHorsEcran(int argc, const char* const* argv);

// The command-line export of the arguments after "export", with the user's
// preset store: its message on `err` exactly as returned (UTF-8), each
// written file on `out` followed by "\n"; returns its exit code.
int executerModeExport(const QStringList& arguments, std::ostream& out, std::ostream& err);

// Organisation name and domain, application name, version, display name.
void poserIdentite();

// True when the isolated test settings store is to be used: an argument
// equal to one of the proof, self-test or headless options, or
// ARL_PREFS_ISOLEES set (even empty).
bool reglagesIsolesDemandes(const QStringList& arguments, bool variableIsolement);

// Makes every default QSettings of the process an INI file in the kept
// temporary folder (created once per process, kept while it runs, removed at
// exit) and reports it on `err`. False, with "creation des reglages isoles
// impossible", when the folder cannot be made.
bool installerReglagesIsoles(std::ostream& err);

// ARL_PREUVE_REGLAGES: "key=value" entries separated by ";"; "true" and
// "false" are written as booleans, other values as text; entries without
// "=" or starting with it are skipped. One line per entry on `err`.
void appliquerReglagesPreuve(const QString& valeur, QSettings& reglages, std::ostream& err);

// The former organisation name of the build (its settings are taken over
// once), empty when there is none.
QString ancienneOrganisation();

// When "<dossierApplication>/../share/ardelune-studio" holds a "lensfun"
// folder and XDG_DATA_DIRS is unset, points XDG_DATA_DIRS at that folder
// followed by the default "/usr/local/share:/usr/share".
void poserDossierRessources(const QString& dossierApplication);

// Adds to Qt's library paths the folder of the program's own plug-ins
// (holding "imageformats/"): "<dossierApplication>/../plugins" in the build
// tree, "<dossierApplication>/../lib/ardelune-studio/plugins" once
// installed, whichever exist. Returns the folders added.
QStringList ajouterDossiersGreffons(const QString& dossierApplication);

// The theme of the session from --theme (trimmed, lower-cased): "studio-hanken"
// is studio dark with the classic face; "jour", "nuit", "gris" and "verre" set
// the session's mode (theme::detail::gModeSession) and give its theme; other
// values name a theme. Without --theme: the session's or the stored mode.
struct ChoixTheme {
    int theme;
    bool hanken;
};
ChoixTheme choisirTheme(bool themeDonne, const QString& valeur);

// The photo count of --bench-catalog: its value as a base-10 integer, else
// 100000.
long long nombrePhotosBancCatalogue(const QString& valeur);

// The parser of the command line: description, help, the 24 options in
// their order, the positional argument.
void configurerParseur(QCommandLineParser& parseur);
// The arguments with an empty value given to a "--develop-first" or a
// "--snapshot" that has none (last, or followed by another option): the
// preset name is optional, and the screen review's snapshot takes none.
QStringList argumentsValeursFacultatives(const QStringList& arguments);

// The services this build hands its main window, built once per window
// start-up: the About texts. None of the optional services (import, sync,
// printing, galleries...) is part of this build: their fields stay empty.
Services servicesDuProgramme();

// While it lives, the live interface-language switch rebuilds the window
// that `fenetre` holds (each new window gets the services of the one it
// replaces); a snapshot run (`instantane`) never offers the switch.
class BasculeLangueDemarrage {
public:
    BasculeLangueDemarrage(std::unique_ptr<MainWindow>& fenetre, bool instantane);
    ~BasculeLangueDemarrage();
    BasculeLangueDemarrage(const BasculeLangueDemarrage&) = delete;
    BasculeLangueDemarrage& operator=(const BasculeLangueDemarrage&) = delete;
};

}  // namespace vantorel::demarrage
