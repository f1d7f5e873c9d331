/*
 * Runs the program from its first instruction to its exit code. The start installs crash reports
 * and the AI hooks, creates the Qt application, then settles identity, settings, migrations and
 * language, in that order because later steps read what earlier ones set. The command line then
 * selects either a mode that returns its own code or the interactive window. For the window, the
 * services are gathered, the window built, the options applied to it and the event loop run, after
 * which everything is torn down in a fixed order. Isolated settings, decided once from the
 * arguments and the environment, keep proof runs away from the user's own settings.
 */
#include "app/startup.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <cstring>
#include <iostream>

#include "app/a_propos.h"
#include "app/ab_bench.h"
#include "automation/command_line_export.h"
#include "app/bench.h"
#include "app/bench_catalog.h"
#include "app/instantane_widget.h"
#include "app/importer_profils.h"
#include "app/migrations.h"
#include "app/options_programme.h"
#include "app/poser_rendu_boitier.h"
#include "app/render_headless.h"
#include "app/revue_ecrans.h"
#include "ui/develop/ordre_sections.h"
#include "ui/develop/tools/remplissage_generatif/remplissage_generatif.h"
#include "ui/presets/preset_panel.h"
#include "app/self_test.h"
#include "app/service_import_programme.h"
#include "app/service_import_lightroom_programme.h"
#include "app/service_doublons_programme.h"
#include "app/service_fusions_programme.h"
#include "app/service_galeries_programme.h"
#include "app/service_simulations_programme.h"
#include "app/service_impression_programme.h"
#include "app/service_livre_programme.h"
#include "app/service_capture_programme.h"
#include "app/service_galerie_web_programme.h"
#include "app/service_synchro_programme.h"
#include "app/service_tri_programme.h"
#include "app/service_auto_edition_programme.h"
#include "catalog/catalog.h"
#include "diag/passage.h"
#include "diag/plantage.h"
#include "diag/sentinelle_fil_ui.h"
#include "maj/update_manager.h"
#include "ui/shell/hote_extensions_plugins.h"
#include "ui/shell/main_window.h"
#include "ui/shell/controleur_espace_developpement.h"
#include "ui/shell/controleur_espace_imports.h"
#include "ui/shell/service_export.h"
#include "presets/classics_installer.h"
#include "ai/installateur_modele.h"
#include "ai/installation/service_installation.h"
#include "ai/installation/service_preparation.h"
#include "ai/installation/transport_reseau_qt.h"
#include "app/socle_preparation.h"
#include "ai/runtime/outil_generatif.h"
#include "ai/runtime/restauration.h"
#include "ai/runtime/session.h"
#include "presets/film_sim_store.h"
#include "presets/profils_look.h"
#include "ui/shell/services.h"
#include "ui/tasks/taches.h"
#include "engine/compute/compute_backend.h"
#include "engine/compute/engine_options.h"
#include "platform/apparence_systeme.h"
#include "ui/library/services_vignettes.h"
#include "ui/shell/widgets/langue.h"
#include "ui/shell/widgets/modes_apparence.h"
#include "ui/shell/widgets/profil_ecran.h"
#include "ui/shell/widgets/style_demarrage.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel::demarrage {

namespace {

// One row of the command line table. configurerParseur turns the rows into parser options, so a
// new option needs a row here as well as the code that reads it.
struct StartupOption {
    const char* nom;
    const char* valeur;  // empty: a switch
    const char* defaut;
    const char* aide;    // null: built apart
};

// In the order the help lists them.
constexpr StartupOption kStartupOptions[] = {
    {"poser-rendu-boitier", "catalogue.vtcat", "", "Prépare et pose le rendu v13 sur un catalogue fermé, avec sauvegarde"},
    {"essai", "", "", "Liste la bascule sans modifier le catalogue"},
    {"selftest", "raw", "", "Autotest\u00a0: decode un RAW puis quitte"},
    {"render", "raw", "", "Rend un RAW avec un preset en PNG 16 bits puis quitte (voir --preset, --out, --full, --ia)"},
    {"preset", "nom|json", "", "Preset de --render\u00a0: nom dans le magasin, ou chemin d'un fichier .json"},
    {"importer-profil", "xmp", "",
     "Importe un profil Look de Camera Raw (.xmp) dans les profils de l'utilisateur puis quitte (repetable)"},
    {"ia", "", "", "Autorise les etages par apprentissage dans --render (defaut\u00a0: desactives, rendu deterministe)"},
    {"out", "png", "", "PNG de sortie de l'autotest"},
    {"full", "", "", "Autotest en pleine resolution"},
    {"catalog", "vtcat", "", "Catalogue a ouvrir au demarrage"},
    {"import", "dir", "", "Dossier a importer au demarrage"},
    {"snapshot", "png", "", "Capture la fenetre en PNG apres 12 s puis quitte (preuve UI)"},
    {"import-presets", "dir", "", "Importe les presets Lightroom (.xmp) d'un dossier"},
    {"develop-first", "preset", "", "Ouvre le Developpement sur la premiere photo, avec un preset optionnel"},
    {"snapshot-widget", "nom", "", nullptr},
    {"new-session", "dir", "", "Cree une session sous ce dossier et l'ouvre au demarrage"},
    {"session-name", "nom", "Session démo", "Nom de la session creee par --new-session"},
    {"bench", "", "", "Benchmarks J6 sur un ARW (argument, ou premier de test-assets/local) puis quitte"},
    {"bench-catalog", "N", "100000",
     "Banc grande echelle du catalogue\u00a0: construit N photos synthetiques (defaut 100000) et mesure ouverture, "
     "listPhotos, filtres, recherche, mots-cles puis quitte"},
    {"detail-first", "", "",
     "Ouvre la vue Details sur la premiere photo (preuve UI\u00a0; ARL_DEVELOP_ZOOM=<5..400> pour le facteur de zoom, "
     "ARL_DETAIL_TOOL=edit|crop|heal|masks|history|presets|annotations)"},
    {"loupe-first", "", "", "Alias de --detail-first (la loupe est fusionnee dans la vue Details)"},
    {"ab-presets", "dossier-arw", "",
     "Banc A/B de fidelite des presets\u00a0: rend chaque ARW du dossier avec chaque preset du magasin puis ecrit un "
     "rapport HTML (voir --references, --out)"},
    {"references", "dossier", "",
     "Dossier des exports Lightroom de reference pour --ab-presets (fichiers <stem>__<slug>.jpg)"},
    {"theme", "jour|nuit|gris|verre|classique|studio|studio-hanken", "",
     "Theme de l'interface pour cette session, classique (defaut), studio, ou studio-hanken (Studio avec la police "
     "du Classique, pour la planche de comparaison)"},
};

// The widget names the single-widget snapshot accepts, in the help's order.
constexpr const char* kStartupWidgets[] = {
    "import",    "preferences", "print",   "metadata", "gallery",  "duplicates", "newsession",
    "lrcat",     "lrcatreport", "shortcuts", "map",    "palette",  "workspaces", "density",
    "sliders",   "capsule",     "presetsplus", "icones", "etats",  "courbe",     "sections",   "auto",
    "galeries",  "albums",      "export",  "apropos"};

// The temporary settings folder of this process, kept while it runs and
// removed with its content at exit (a normal return or exit()), so that runs
// leave nothing in the temporary folder.
QTemporaryDir& startupDossierReglages() {
    // Created at the first call, so a normal run that never isolates its settings makes no folder.
    // QSettings keeps using this path until exit, so the folder must not be a local of the caller.
    static QTemporaryDir dossier;
    return dossier;
}

// The window snapshot waits 12 s for the window to settle; ARL_SNAPSHOT_DELAI
// (ms) shortens it for the tests.
int delaiInstantaneFenetre() {
    // A negative value stands for no choice: -1 gives 12000, 500 gives 500, and 0 is accepted and
    // captures at the first turn of the event loop.
    const int ms = optionsProgramme().delaiInstantaneFenetre;
    return ms >= 0 ? ms : 12000;
}

// Writes in the local 8-bit encoding, as a console expects, and flushes at once so that the
// message is out even if the program ends right after.
void startupEcrire(std::ostream& flux, const QString& texte) {
    const QByteArray octets = texte.toLocal8Bit();
    flux.write(octets.constData(), octets.size());
    flux.flush();
}

}  // namespace

// Works on the raw arguments because the answer is needed before QApplication exists, when neither
// the parser nor QCoreApplication::arguments() can be used.
bool plateformeHorsEcran(int argc, const char* const* argv) {
    static const char* const kOptions[] = {"--selftest", "--render",   "--poser-rendu-boitier", "--importer-profil",
                                           "--snapshot", "--bench",    "--bench-catalog",       "--ab-presets",
                                           "-h",         "--help",     "-?",                    "--help-all"};
    // Starts at 1 to skip the program's own name.
    for (int i = 1; i < argc; ++i) {
        // The word counts only as the first argument, the same test lancer uses for the export
        // mode. A later argument that happens to be called export, such as a folder to import,
        // changes nothing.
        if (i == 1 && std::strcmp(argv[i], "export") == 0) return true;
        for (const char* o : kOptions)
            if (std::strcmp(argv[i], o) == 0) return true;
    }
    return false;
}

// A QSettings built without arguments finds its store from these names, so this must run before
// the first such object. Changing a name moves the settings elsewhere, which is the case
// executerMigrations receives the former organisation for.
void poserIdentite() {
    QCoreApplication::setOrganizationName(QString::fromUtf8(kOrganisation));
    QCoreApplication::setOrganizationDomain(QStringLiteral(ARL_ORGANISATION_DOMAIN));
    QCoreApplication::setApplicationName(QString::fromUtf8(kNomApplication));
    QCoreApplication::setApplicationVersion(QStringLiteral(ARL_VERSION));
    QGuiApplication::setApplicationDisplayName(QString::fromUtf8(kNomApplication));
}

// The environment's request is enough alone; otherwise one listed option is. lancer and
// executerFenetre both ask with the same inputs, so they agree on whether the run is isolated.
bool reglagesIsolesDemandes(const QStringList& arguments, bool variableIsolement) {
    static const QStringList kOptions = {QStringLiteral("--snapshot"),           QStringLiteral("--snapshot-widget"),
                                         QStringLiteral("--selftest"),           QStringLiteral("--render"),
                                         QStringLiteral("--poser-rendu-boitier"), QStringLiteral("--importer-profil")};
    if (variableIsolement) return true;
    for (const QString& a : arguments)
        if (kOptions.contains(a)) return true;
    return false;
}

bool installerReglagesIsoles(std::ostream& err) {
    QTemporaryDir& dossier = startupDossierReglages();
    // The folder is invalid when it could not be created. Stopping here keeps an isolated run from
    // going on with the user's real settings.
    if (!dossier.isValid()) {
        err << "creation des reglages isoles impossible\n";
        err.flush();
        return false;
    }
    // Both calls must come before the QSettings objects they are to affect: setPath does not
    // change existing ones. The default format also serves later as the sign of isolation, since
    // executerFenetre checks for IniFormat before it allows the screen review.
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dossier.path());
    startupEcrire(err, QStringLiteral("reglages isoles conserves : %1\n").arg(dossier.path()));
    return true;
}

// Takes a list such as "a=true;b=x=y;c": it stores a as the boolean true and b as the text "x=y",
// and skips c, which has no equals sign. Empty entries between semicolons are dropped, and a value
// cannot contain a semicolon.
void appliquerReglagesPreuve(const QString& valeur, QSettings& reglages, std::ostream& err) {
    const QStringList entrees = valeur.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& entree : entrees) {
        const qsizetype egal = entree.indexOf(QLatin1Char('='));
        // Covers both unusable forms: -1 when there is no equals sign, and 0 when the key before
        // it is empty.
        if (egal <= 0) continue;
        const QString cle = entree.left(egal);
        // Splits at the first equals sign only, so the value may hold others.
        const QString texte = entree.mid(egal + 1);
        // The two words become real booleans; everything else, numbers included, stays text. The
        // comparison is case-sensitive, so "True" is stored as text.
        if (texte == QLatin1String("true"))
            reglages.setValue(cle, true);
        else if (texte == QLatin1String("false"))
            reglages.setValue(cle, false);
        else
            reglages.setValue(cle, texte);
        startupEcrire(err, QStringLiteral("reglage de preuve : %1 = %2\n").arg(cle, texte));
    }
    // Writes the values to the settings file now instead of waiting for the object to be
    // destroyed.
    reglages.sync();
}

// Only declares the options; nothing is parsed until lancer calls process. Rows are added in table
// order, which is also the order of the help.
void configurerParseur(QCommandLineParser& parseur) {
    parseur.setApplicationDescription(QString::fromUtf8(kNomApplication) +
                                      QString::fromUtf8("\u00a0: catalogueur et développeur RAW non destructif"));
    parseur.addHelpOption();
    // The widget names are joined into the help of the one row whose help is null, so the list
    // shown follows kStartupWidgets without a second copy to maintain.
    QStringList widgets;
    for (const char* w : kStartupWidgets) widgets << QString::fromLatin1(w);
    for (const StartupOption& o : kStartupOptions) {
        const QString aide = o.aide != nullptr ? QString::fromUtf8(o.aide)
                                               : QStringLiteral("Capture un widget isole (") + widgets.join(QLatin1Char('|')) +
                                                     QStringLiteral(") dans le PNG de --snapshot puis quitte");
        QCommandLineOption option(QString::fromLatin1(o.nom), aide);
        // In Qt, an option expects a value only if it has a value name. Without this call it is a
        // switch, and an argument after it is taken as positional.
        if (*o.valeur != '\0') option.setValueName(QString::fromUtf8(o.valeur));
        // value() returns the default when the option is absent while isSet() stays false. So
        // --session-name can be read without a test, whereas modes such as --bench-catalog must be
        // detected with isSet().
        if (*o.defaut != '\0') option.setDefaultValue(QString::fromUtf8(o.defaut));
        parseur.addOption(option);
    }
    // Serves the help text only: the parser accepts positional arguments whether declared or not,
    // and the benchmark reads the first one itself.
    parseur.addPositionalArgument(QStringLiteral("arw"), QStringLiteral("Fichier ARW pour --bench"),
                                  QStringLiteral("[arw]"));
}

// QCommandLineParser has no optional values, so an empty one is inserted where the user gave none.
// For example "app --develop-first --catalog c" becomes "app", "--develop-first", "", "--catalog",
// "c". Without it the parser would take "--catalog" as the preset's name.
QStringList argumentsValeursFacultatives(const QStringList& arguments) {
    QStringList resultat;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        resultat << arguments[i];
        // The program's name is copied without being examined, and so are the arguments other than
        // the two options whose value may be left out.
        if (i == 0 || (arguments[i] != QLatin1String("--develop-first") && arguments[i] != QLatin1String("--snapshot")))
            continue;
        // The end of the list is tested first, which keeps the access to the next argument within
        // bounds. A next argument that starts with a dash counts as an option, so a value given
        // separately cannot start with one.
        if (i + 1 == arguments.size() || arguments[i + 1].startsWith(QLatin1Char('-'))) resultat << QString();
    }
    return resultat;
}

QString ancienneOrganisation() { return QStringLiteral(ARL_ANCIENNE_ORGANISATION); }

// Makes the data installed beside the program visible to lookups through XDG_DATA_DIRS. It works
// from the executable's folder, so an installation can be moved as a whole.
void poserDossierRessources(const QString& dossierApplication) {
    const QFileInfo ressources(dossierApplication + QStringLiteral("/../share/ardelune-studio"));
    // The lensfun folder shows that the data is really there; a run without it leaves the
    // environment alone. A value already set by the user or the system is kept unchanged.
    if (!QFileInfo(ressources.filePath() + QStringLiteral("/lensfun")).isDir() || qEnvironmentVariableIsSet("XDG_DATA_DIRS"))
        return;
    // Unset means "/usr/local/share:/usr/share": keep them after ours.
    qputenv("XDG_DATA_DIRS", QFile::encodeName(ressources.canonicalFilePath()) + ":/usr/local/share:/usr/share");
}

// Adds the existing plug-in folders to Qt's search paths and returns them in the order they were
// added. Paths are relative to the executable, and a missing folder is passed over without a
// message.
QStringList ajouterDossiersGreffons(const QString& dossierApplication) {
    QStringList ajoutes;
    // Where the build puts the plug-ins, and where the install rule copies them.
    for (const char* relatif : {"/../plugins", "/../lib/ardelune-studio/plugins"}) {
        const QFileInfo dossier(dossierApplication + QString::fromLatin1(relatif));
        // An imageformats subfolder marks a Qt plug-in folder. An unrelated folder named plugins
        // is therefore not added.
        if (!QFileInfo(dossier.filePath() + QStringLiteral("/imageformats")).isDir()) continue;
        // The canonical path removes the ".." and resolves links, so Qt and the returned list get
        // the real location.
        const QString chemin = dossier.canonicalFilePath();
        // Qt puts an added path at the head of its list, so when both folders exist the second one
        // is searched first.
        QCoreApplication::addLibraryPath(chemin);
        ajoutes.append(chemin);
    }
    return ajoutes;
}

// Reads the whole text as a decimal number: "250000" gives 250000, while an empty text, "10k" or
// "0x10" fails to convert and gives the default count.
long long nombrePhotosBancCatalogue(const QString& valeur) {
    bool ok = false;
    const long long n = valeur.toLongLong(&ok, 10);
    return ok ? n : kBenchCataloguePhotosParDefaut;
}

// Decides the theme without applying it; lancer passes the result to appliquerStyleApplication. A
// theme given on the command line wins over the session's mode, which wins over the stored one.
ChoixTheme choisirTheme(bool themeDonne, const QString& valeur) {
    namespace th = theme;
    if (themeDonne) {
        const QString nom = valeur.trimmed().toLower();
        // Tested by itself because it is the one name that sets the second field, the font choice,
        // along with the theme.
        if (nom == QLatin1String("studio-hanken")) return {1, true};
        if (nom == QLatin1String("jour") || nom == QLatin1String("nuit") || nom == QLatin1String("gris") ||
            nom == QLatin1String("verre")) {
            // These four names are appearance modes, not themes. The mode is kept in a session
            // variable, so it holds for this run without being stored here, and the theme is then
            // derived from it.
            th::detail::gModeSession = th::modeDepuisNom(nom);
            return {th::themeDuMode(th::detail::gModeSession), false};
        }
        return {th::themeDepuisNom(nom), false};
    }
    // A negative session mode means none was chosen, and only then is the stored mode read.
    const int mode = th::detail::gModeSession >= 0 ? th::detail::gModeSession : th::lireModeApparence();
    return {th::themeDuMode(mode), false};
}

// Keeps the two streams apart: the message goes to the error stream and the written files to the
// output stream, one per line, so a script can read the list without filtering. The result's code
// becomes the exit code of the process.
int executerModeExport(const QStringList& arguments, std::ostream& out, std::ostream& err) {
    const controle::ResultatExportLigneCommande r =
        controle::executerExportLigneCommande(arguments, PresetPanel::storeDir());
    if (!r.message.isEmpty()) {
        const QByteArray texte = r.message.toUtf8();
        err.write(texte.constData(), texte.size());
        err.flush();
    }
    for (const QString& fichier : r.fichiers) {
        // File names are written in the file system's encoding, not forced to UTF-8 as the message
        // is, so another program can reopen them as they are.
        const QByteArray ligne = QFile::encodeName(fichier) + '\n';
        out.write(ligne.constData(), ligne.size());
    }
    out.flush();
    return r.code;
}

// The one place where the window's services are tied to the program's implementations.
// executerFenetre calls it before building the window, which receives the result in its
// constructor.
Services servicesDuProgramme() {
    Services services;
    services.titreAPropos = titreAPropos;
    services.texteAPropos = texteAPropos;
    services.exportation = serviceExportDialogue();
    services.import = serviceImportProgramme();
    services.volumes = serviceVolumesProgramme();
    // Installs something global instead of filling a field, so it leaves no trace in the returned
    // structure; the automatic mode's dialogue below is handled the same way.
    installerSurveillanceProgramme();
    services.simulations = serviceSimulationsProgramme();
    services.capture = serviceCaptureProgramme();
    services.importLightroom = serviceImportLightroomProgramme();
    services.doublons = serviceDoublonsProgramme();
    services.galeries = serviceGaleriesProgramme();
    services.hoteExtensions = creerHoteExtensionsPlugins;
    services.synchro = serviceSynchroProgramme();
    services.impression = serviceImpressionProgramme();
    services.livre = serviceLivrePhotoProgramme();
    services.galerieWeb = serviceGalerieWebProgramme();
    services.publication = servicePublicationProgramme();
    services.galerie = serviceGalerieProgramme();
    services.fusions = serviceFusionsProgramme();
    services.triAssiste = fabriqueTriAssisteProgramme();
    services.docksAuto = serviceDocksAutoProgramme();
    // The "Mode auto" page, its batches and report; "Réglages de la base…".
    services.autoEdition = serviceAutoEditionProgramme();
    installerDialogueAutoProgramme();
    return services;
}

// Gives the language switch the address of the owning pointer, not the window itself, so the
// pointer must outlive this object. A snapshot run connects nothing, and its window is not
// replaced under the pending capture.
BasculeLangueDemarrage::BasculeLangueDemarrage(std::unique_ptr<MainWindow>& fenetre, bool instantane) {
    if (instantane) return;
    MainWindow::brancherBasculeLangue(&fenetre);
}

// Disconnects in every case, including when the constructor returned early, so the hook does not
// keep the address of a pointer about to disappear.
BasculeLangueDemarrage::~BasculeLangueDemarrage() { MainWindow::brancherBasculeLangue(nullptr); }

// Builds the window, applies the options to it in a fixed order, runs the event loop and tears
// everything down. An option that fails writes a message and the start goes on; a capture that
// cannot be saved changes the exit code.
int executerFenetre(const QCommandLineParser& parseur, std::ostream& err, const ApresFenetre& apresFenetre) {
    // Library hooks that write the catalogue act only in proof and isolated
    // runs.
    MainWindow::autoriserCrochetsEcriture(
        reglagesIsolesDemandes(QCoreApplication::arguments(), optionsProgramme().reglagesIsoles));
    const Services services = servicesDuProgramme();
    auto fenetre = std::make_unique<MainWindow>(services);
    // Isolated runs neither read nor write the session marker, so a proof run cannot be reported
    // as a crash or hide a real one.
    if (!reglagesIsolesDemandes(QCoreApplication::arguments(), optionsProgramme().reglagesIsoles)) {
        // The previous run's marker is read before this run writes its own.
        const std::string dossierJournaux = plantage::dossierParDefaut();
        const bool finBrutale = plantage::sessionPrecedenteBrutale(dossierJournaux).has_value();
        plantage::ouvrirSession(dossierJournaux, ARL_VERSION);
        // The report waits 1.5 s so that it comes over a window already shown. The window is the
        // timer's context object, so Qt drops the call if the window is destroyed before then, and
        // the captured pointer is not used after its end.
        if (finBrutale)
            QTimer::singleShot(1500, fenetre.get(), [f = fenetre.get(), d = QString::fromStdString(dossierJournaux)] {
                f->signalerFermetureBrutale(d);
            });
    }
    // The caller's hook sees a complete window that is not yet shown and has not yet received any
    // option. An empty function is allowed.
    if (apresFenetre) apresFenetre(*fenetre);
    const bool instantane = parseur.isSet(QStringLiteral("snapshot"));
    // True when the command line asks for a precise action or a capture. It selects when the
    // startup catalogue opens: before the actions if there are any, otherwise after the window is
    // shown.
    bool explicite = instantane;
    for (const char* o : {"new-session", "import", "develop-first", "detail-first", "loupe-first"})
        explicite = explicite || parseur.isSet(QString::fromLatin1(o));
    const bool catalogueDonne = parseur.isSet(QStringLiteral("catalog"));
    // The actions below need a catalogue, so with --import alone, for example, the startup
    // catalogue is opened first. With --catalog, the given one is used instead.
    if (explicite && !catalogueDonne) fenetre->ouvrirCatalogueDeDemarrage(false);
    if (catalogueDonne) {
        const QString chemin = parseur.value(QStringLiteral("catalog"));
        // Read before the opening, which may create the file; afterwards the message could no
        // longer tell a catalogue that was opened from one that was created.
        const bool existait = QFileInfo::exists(chemin);
        if (fenetre->openCatalogPath(chemin))
            startupEcrire(err, QStringLiteral("catalogue %1 : %2\n").arg(existait ? QStringLiteral("ouvert") : QStringLiteral("cree"), chemin));
    }
    if (parseur.isSet(QStringLiteral("new-session"))) {
        std::string erreur, cree;
        std::unique_ptr<Catalog> session =
            Catalog::createSession(parseur.value(QStringLiteral("new-session")).toStdString(),
                                   parseur.value(QStringLiteral("session-name")).toStdString(), &erreur, &cree);
        if (session) {
            // Releases this handle on the new catalogue before the window opens the same file
            // through its own.
            session.reset();
            const QString chemin = QString::fromStdString(cree);
            if (fenetre->openCatalogPath(chemin)) startupEcrire(err, QStringLiteral("session creee : %1\n").arg(chemin));
        } else {
            startupEcrire(err, QStringLiteral("--new-session : %1\n").arg(QString::fromStdString(erreur)));
        }
    }
    if (parseur.isSet(QStringLiteral("import"))) {
        // The catalogue may come from --catalog, --new-session or the startup opening, so this is
        // tested only after all three. The import service is tested next because a program may be
        // built without it.
        if (!fenetre->catalogue())
            startupEcrire(err, QStringLiteral("--import ignore : aucun catalogue ouvert (utilisez --catalog)\n"));
        else if (!services.import)
            startupEcrire(err, QStringLiteral("--import ignore : import indisponible dans cette version\n"));
        else
            fenetre->espaceImports().importFolderPath(parseur.value(QStringLiteral("import")));
    }
    if (parseur.isSet(QStringLiteral("import-presets")))
        startupEcrire(err, QStringLiteral("presets importes : %1\n")
                               .arg(fenetre->importPresetsFromDir(parseur.value(QStringLiteral("import-presets")),
                                                                  PresetPanel::storeDir())));
    // The second condition does the opening and runs only if the option is set. The preset may be
    // empty, as argumentsValeursFacultatives supplies an empty value when none was given.
    if (parseur.isSet(QStringLiteral("develop-first")) &&
        !fenetre->espaceDeveloppement().openDevelopOnFirstPhoto(parseur.value(QStringLiteral("develop-first")), PresetPanel::storeDir()))
        startupEcrire(err, QStringLiteral("--develop-first ignore (catalogue vide ?)\n"));
    if ((parseur.isSet(QStringLiteral("detail-first")) || parseur.isSet(QStringLiteral("loupe-first"))) &&
        !fenetre->espaceDeveloppement().openDetailOnFirstPhoto())
        startupEcrire(err, QStringLiteral("--detail-first ignore (catalogue vide ?)\n"));
    fenetre->show();
    // A zero delay runs the call at the first turn of the event loop, hence after the startup
    // catalogue below has been opened. Captures skip it, so that no welcome covers the image.
    if (!instantane) QTimer::singleShot(0, fenetre.get(), [f = fenetre.get()] { f->proposerAccueil(); });
    if (!instantane) UpdateManager::instance()->startIfEnabled();
    // A plain start opens its catalogue once the window is visible, with the other value of the
    // flag used for explicit starts.
    if (!explicite && !catalogueDonne) fenetre->ouvrirCatalogueDeDemarrage(true);
    int code = 0;
    // The screen review, only over isolated settings: the screens it closes
    // store what they store on closing.
    const bool revue = instantane && optionsProgramme().revueEcrans &&
                       QSettings::defaultFormat() == QSettings::IniFormat;
    // The review replaces the delayed capture: with it, no timer is set here and the png path is
    // not read.
    if (revue) {
        RevueEcrans::lancer(fenetre.get(), optionsProgramme().dossierRevue);
    } else if (instantane) {
        const QString png = parseur.value(QStringLiteral("snapshot"));
        const bool menuTri = optionsProgramme().instantaneMenuTri;
        const bool actif = optionsProgramme().instantaneActif;
        // The raw pointer stays good until the timer fires: snapshot runs do not connect the
        // language switch, and the window is released only after the loop.
        MainWindow* f = fenetre.get();
        // The references to code and err are valid because the event loop runs inside this
        // function, while both are alive.
        QTimer::singleShot(delaiInstantaneFenetre(), Qt::CoarseTimer, f, [f, png, menuTri, actif, &code, &err] {
            // The main window is the fallback whenever the requested target does not exist, so a
            // capture is still written.
            QWidget* cible = f;
            if (menuTri && f->menuTri() != nullptr) {
                cible = f->menuTri();
            } else if (actif) {
                // A modal dialogue comes before a popup, as it holds the input. Only when neither
                // is open are the top-level widgets searched for the second window, and the last
                // match is kept.
                if (QWidget* w = QApplication::activeModalWidget()) cible = w;
                else if (QWidget* w = QApplication::activePopupWidget()) cible = w;
                else
                    for (QWidget* w : QApplication::topLevelWidgets())
                        if (w->objectName() == QLatin1String("secondeFenetre")) cible = w;
            }
            if (!enregistrerInstantane(*cible, png)) {
                startupEcrire(err, QStringLiteral("capture impossible a enregistrer : %1\n").arg(png));
                // Reaches the exit code after the loop. The program quits in either case, so a
                // failed capture does not leave the process waiting.
                code = 1;
            }
            QCoreApplication::quit();
        });
    }
    int boucle = 0;
    {
        // The inner block limits the connection to the life of the event loop: it must be cut
        // before the window is destroyed below.
        const BasculeLangueDemarrage bascule(fenetre, instantane);  // emptied when the loop returns
        boucle = QApplication::exec();
    }
    // Destroying the window can still run code that matters, so the session marker must stay open
    // until it is done. A crash during closing then leaves the marker behind for the next start.
    fenetre.reset();  // before the session marker closes
    plantage::fermerSession();
    // The background work left by the windows ends while statics still live.
    taches::attendreTout();
    // A failed capture gives 1 even if the loop ended with 0; otherwise the loop's own code is
    // returned.
    return code != 0 ? code : boucle;
}

// The order of the steps is the contract here: what works without Qt first, then the application,
// identity, settings, language, the modes without a window and last the window. Before moving a
// step, check what it reads and what reads it.
int lancer(int argc, char** argv, const ApresFenetre& apresFenetre) {
    // Crash reports first, so that every mode and the preparation child have them.
    plantage::installer(plantage::dossierParDefaut(), ARL_VERSION);
    // Comes before the child's branch below, because the child process needs the installed
    // callbacks to load its tool.
    installerSocleDuProgramme();
    // The isolated preparation child, before any GUI application object.
    if (argc >= 2 && std::strcmp(argv[1], "--prepare-ai-model") == 0)
        return ServicePreparation::executerProcessusIsole(argc, argv);
    // The engine's switches, read from the environment now, before any other
    // thread starts; the engine reads them nowhere else.
    engine::engineOptions();
    // Qt chooses its platform while constructing QApplication, so the variable has no effect if
    // set later. With it, the modes without a window run on a machine that has no display.
    if (plateformeHorsEcran(argc, argv)) qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication application(argc, argv);
    ProfilEcran::instance()->installer();
    // This and the next call need the application object, since applicationDirPath() depends on
    // it.
    poserDossierRessources(QCoreApplication::applicationDirPath());
    ajouterDossiersGreffons(QCoreApplication::applicationDirPath());
    poserIdentite();
    // Faithful previews read the thumbnail service's pyramids and files.
    installerServicesVignettes();
    // Export's and render's AI denoise and upscale run their graphs through
    // ONNX Runtime; the tools' factory makes their models.
    static ai::ExecuteurOnnx executeurModeles;
    // Static like the executor above: the AI layer is given addresses, which must stay valid for
    // background work until the process ends.
    static ai::FabriqueOutilsOnnx fabriqueOutils;
    ai::installerExecuteurModeles(&executeurModeles);
    ai::installerFabriqueOutilsIA(&fabriqueOutils);
    ai::installerVerificateurGraphe(ai::grapheOuvrableSurCpu);
    // The develop view's generative fill and its preparation run the store's
    // graphs on the runtime.
    installerRemplissageGeneratif(
        [](const ai::PlanF32& image, const ai::PlanF32& masque, ai::PlanF32* sortie, std::string* erreur,
           const CancelToken* annulation, std::atomic<int>* avancement, uint32_t graine,
           ai::RelevePhasesGeneratif* releve) {
            // The store is built again for each call from the default root, so no store is shared
            // between fills. The parameters are in a different order from the callback's: the seed
            // and the progress counter come first here.
            return ai::remplir(ai::ModelStore(ai::ModelStore::racineParDefaut()), graine, avancement, image, masque,
                               sortie, erreur, annulation, releve);
        },
        [](const CancelToken* annulation) {
            // The error text stays local and is dropped; the caller learns only the returned
            // result.
            std::string erreur;
            return ai::preparerSessionsGeneratif(ai::ModelStore(ai::ModelStore::racineParDefaut()), &erreur,
                                                 annulation);
        });
    // The store extracts provided packages through the package installer.
    // The background installation queue stops when the program quits.
    ai::installerExtracteurPaquetEmbarque(ai::extraireAvecInstallateur);
    // Tied to the application's end signal and not to the window, since the language switch may
    // replace the window while the queue goes on.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                     [] { ServiceInstallation::instance()->arreter(); });
    if (!ai::socleDisponible())
        startupEcrire(std::cerr, QStringLiteral("IA : ONNX Runtime %1 sans son API C 29 : aucun modele ne sera charge\n")
                                     .arg(QString::fromStdString(ai::versionOrt())));

    // Decided after the identity is set and before anything below reads or writes settings, so
    // migrations, presets, language and rendering options all find the right store.
    const bool isole =
        reglagesIsolesDemandes(QCoreApplication::arguments(), optionsProgramme().reglagesIsoles);
    if (isole) {
        if (!installerReglagesIsoles(std::cerr)) return 2;
        // Proof settings are applied only in this branch, so a variable left in the environment
        // does not alter the user's settings in a normal run.
        if (const std::optional<QString>& entrees = optionsProgramme().reglagesPreuve) {
            QSettings reglages;
            appliquerReglagesPreuve(*entrees, reglages, std::cerr);
        }
    } else {
        // Migrations act on the user's real data, so isolated runs skip them and start from empty
        // settings.
        executerMigrations(ancienneOrganisation(), std::cerr);
    }

    // The classic presets arrive in the store once each (isolated runs only when asked).
    if (!isole || optionsProgramme().installerClassiques) {
        const QString ligne = classics::ligneBilan(classics::installer(PresetPanel::storeDir()));
        if (!ligne.isEmpty()) startupEcrire(std::cerr, ligne);
    }

    // A language given for this run takes precedence, and the interface language is not looked up
    // then.
    const std::optional<QString>& langueDonnee = optionsProgramme().langue;
    langue::installer(langueDonnee ? *langueDonnee : lireLangueInterface());
    // Headless renders find film simulations too.
    FilmSimStore::registerEngineLoader();
    // Presets converted here resolve foreign looks against the user's profiles.
    installerResolveurProfilsLook();
    // The GPU is used unless the setting says otherwise: a missing key reads as true. Set before
    // the modes below, so headless renders follow the same choice as the window.
    engine::setComputeEnabled(QSettings().value(QStringLiteral("rendu/gpu"), true).toBool());

    // The command-line export comes before any option parsing.
    if (argc >= 2 && std::strcmp(argv[1], "export") == 0)
        return executerModeExport(QCoreApplication::arguments().mid(2), std::cout, std::cerr);

    QCommandLineParser parseur;
    configurerParseur(parseur);
    // unknown option or missing value: exit 1; help: exit 0
    parseur.process(argumentsValeursFacultatives(QCoreApplication::arguments()));

    // This mode changes a closed catalogue, so contradictory requests are refused here, with code
    // 2, before any mode has started.
    const bool bascule = parseur.isSet(QStringLiteral("poser-rendu-boitier"));
    if (bascule) {
        for (const char* autre : {"render", "selftest", "importer-profil", "import", "catalog", "snapshot", "bench"})
            if (parseur.isSet(QString::fromLatin1(autre))) {
                std::cerr << "La bascule ne se combine pas avec un autre mode.\n";
                return 2;
            }
    } else if (parseur.isSet(QStringLiteral("essai"))) {
        // The trial switch has a meaning only with the catalogue switch. Refusing it alone avoids
        // starting a normal session for someone who expected a dry run.
        std::cerr << "--essai exige --poser-rendu-boitier.\n";
        return 2;
    }
    if (!bascule && parseur.isSet(QStringLiteral("selftest")))
        return runSelfTest(parseur.value(QStringLiteral("selftest")), parseur.value(QStringLiteral("out")),
                           parseur.isSet(QStringLiteral("full")));
    // The catalogue switch, the profile import and the headless render come
    // before the benchmarks.
    if (bascule)
        return runPoserRenduBoitier(parseur.value(QStringLiteral("poser-rendu-boitier")),
                                    parseur.isSet(QStringLiteral("essai")));
    // values() returns each occurrence, so the option can be repeated to import several profiles
    // in one run.
    if (parseur.isSet(QStringLiteral("importer-profil")))
        return runImporterProfils(parseur.values(QStringLiteral("importer-profil")));
    if (parseur.isSet(QStringLiteral("render")))
        return runRenderHeadless(parseur.value(QStringLiteral("render")), parseur.value(QStringLiteral("preset")),
                                 parseur.value(QStringLiteral("out")), parseur.isSet(QStringLiteral("full")),
                                 parseur.isSet(QStringLiteral("ia")));
    // value(0) gives an empty string when no file was named, where indexing an empty list would be
    // invalid.
    if (parseur.isSet(QStringLiteral("bench")))
        return runBench(parseur.positionalArguments().value(0));
    if (parseur.isSet(QStringLiteral("bench-catalog")))
        return runBenchCatalog(nombrePhotosBancCatalogue(parseur.value(QStringLiteral("bench-catalog"))));
    if (parseur.isSet(QStringLiteral("ab-presets"))) {
        abbench::Options options;
        options.dossierArw = parseur.value(QStringLiteral("ab-presets"));
        options.dossierReferences = parseur.value(QStringLiteral("references"));
        // The --out option is shared by several modes; here it names the report's folder, and a
        // default folder is used if it is absent.
        options.dossierSortie = parseur.isSet(QStringLiteral("out")) ? parseur.value(QStringLiteral("out"))
                                                                      : abbench::dossierSortieParDefaut();
        return abbench::run(options);
    }

    // Interactive start: the session's appearance.
    theme::mac::releverSysteme();
    theme::migrerJourParDefaut();
    ordre_sections::adopterOrdreLightroom();
    // Whether --theme was given is passed apart from its value, so that an absent option leads to
    // the session's or the stored mode instead of being read as a name.
    const ChoixTheme choix = choisirTheme(parseur.isSet(QStringLiteral("theme")), parseur.value(QStringLiteral("theme")));
    theme::appliquerStyleApplication(&application, choix.theme, choix.hanken);
    SentinelleFilUi::creerSiDemandee(&application);
    diag::noterPassage("démarrage\u00a0: application prête");

    // Placed after the style is applied, so the captured widget has the chosen theme, and before
    // the first-run question, which would block the capture.
    if (parseur.isSet(QStringLiteral("snapshot-widget")))
        return executerInstantaneWidget(parseur.value(QStringLiteral("snapshot-widget")),
                                        parseur.value(QStringLiteral("snapshot")), std::cerr);

    // ARL_FENETRE_FERMER=1 (tests): the window closes as soon as the event
    // loop runs, and no first-run question waits for an answer.
    const bool fermer = optionsProgramme().fermerFenetre;
    // Asked only in an ordinary run. A refusal ends the program with 0, before a window or a
    // session marker exists.
    if (!isole && !fermer && !demanderLanguePremierLancement()) return 0;
    // Goes through the event loop because quit() has no effect before exec() has started.
    if (fermer) QTimer::singleShot(0, &application, [] { QCoreApplication::quit(); });
    return executerFenetre(parseur, std::cerr, apresFenetre);
}

}  // namespace vantorel::demarrage
