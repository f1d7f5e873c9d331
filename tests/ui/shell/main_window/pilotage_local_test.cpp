// The local control handler of a real window, offscreen, driven through its
// socket by a client in the test: the read-only rule, exact command names,
// the path rule, the server's preference, target photos, the read tools,
// the settings tools, the French inspection commands and the handler's end.
#include "tests/ui/shell/main_window/application_fenetre.h"
#include "tests/support/attente_gtest.h"
#include "tests/ui/shell/main_window/docks_auto_double.h"
#include "ui/shell/services.h"
#include "presets/preset_store.h"
#include "ui/presets/preset_panel.h"
#include "auto/vues/panneau_auto.h"
#include "ui/shell/main_window.h"
#include "ui/shell/controleur_espace_bibliotheque.h"
#include "ui/shell/controleur_espace_developpement.h"
#include "ui/shell/main_window_p.h"
#include "ui/shell/pilotage_local.h"

#include "automation/control_protocol.h"
#include "automation/develop_vocabulary.h"
#include "catalog/catalog.h"
#include "engine/compute/row_pool.h"
#include "engine/model/develop_json.h"
#include "engine/model/develop_params.h"
#include "export/export_result.h"
#include "tests/support/catalog_generator.h"
#include "tests/support/jpegs_reduits.h"
#include "ui/develop/develop_view.h"
#include "ui/library/library_model.h"
#include "ui/library/views/grid_toolbar.h"
#include "ui/library/views/justified_grid_view.h"
#include "ui/shell/commands/command_registry.h"
#include "ui/shell/libelle_bulle.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QItemSelectionModel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLocalSocket>
#include <QLocale>
#include <QMap>
#include <QMutex>
#include <QSettings>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <thread>

#include <gtest/gtest.h>
#include "tests/support/attente_evenements.h"

namespace vantorel {

// Builds a window over a temporary folder, sends it JSON lines and compares the replies with the
// catalogue, the files on disk, the state line and the handler's own lists. Window and client
// share one thread, so a request is written and events are then run until the reply line arrives;
// a plain blocking wait would keep the window from answering. The fixture holds the folder, the
// photo ids and the window, and this class opens the window's private members to tests that call
// the handler directly. Preferences and the control folder's variable are process-wide, so they
// are set before a window exists.
class PilotageTestAccess {
public:
    static PilotageLocal& pilote(MainWindow& f) { return *prive(f).pilotageLocal; }
    static QString ligneEtat(MainWindow& f) { return prive(f).etat->statusMessage->text(); }
    static PanneauAuto* panneau(MainWindow& f) { return prive(f).modeAuto->panneauAuto; }
    static GridToolbar* barre(MainWindow& f) { return prive(f).bibliotheque->gridToolbar; }
};

namespace testpilotage {

using PA = PilotageTestAccess;

// The whole refusal as a client receives it, with %1 standing for the command's name as it was
// sent. Tests compare the full text, so a request refused for another reason, or checked in
// another order, does not pass for a read-only refusal.
const QString kLectureSeule = QStringLiteral(
    "Lecture seule : « %1 » modifie le catalogue ou écrit un fichier. Décochez « Lecture seule » dans "
    "Réglages › Pilotage pour l'autoriser.");

// A client of the window's control socket.
class Client {
public:
    // The socket lies in the folder that ARL_CONTROLE_DOSSIER names, so a window with its server
    // started must exist before a Client is built. The blocking wait is possible here, though the
    // window shares this thread: a listening local socket takes the connection into its queue
    // without the server's event loop having to run.
    Client() {
        s_.connectToServer(controle::cheminSocket());
        connecte_ = s_.waitForConnected(3000);
        jeton_ = controle::jetonLocal();
    }
    bool connecte() const { return connecte_; }
    QLocalSocket& socket() { return s_; }
    // Sends one request and returns its reply, parsed. Ids count up from 1 and the reply must
    // carry the same one, which catches an answer left over from an earlier request. After 20
    // seconds without a line the test is marked as failed and an empty object returned, so the
    // caller's value() calls give empty values. A command that is answered later than that, or
    // after something the test still has to do, must be written to socket() by hand.
    QJsonObject envoyer(const QString& commande, const QJsonObject& arguments = {}, bool confirmer = false,
                        const QString& client = QString()) {
        QJsonObject r{{"id", ++numero_}, {"commande", commande}, {"arguments", arguments}, {"jeton", jeton_}};
        if (confirmer) r.insert("confirmer", true);
        // A null client leaves the field out of the request, while an empty or blank one is sent
        // as it stands. The difference matters because SetSettings sends two spaces to see how a
        // blank name is announced.
        if (!client.isNull()) r.insert("client", client);
        // Compact JSON contains no line break, so the newline added here is the only one and marks
        // the end of the request.
        s_.write(QJsonDocument(r).toJson(QJsonDocument::Compact) + '\n');
        s_.flush();
        if (!arl_attente::attendreQue([&] { return s_.canReadLine(); }, 20000)) {
            ADD_FAILURE() << "no answer to " << commande.toStdString();
            return {};
        }
        const QJsonObject reponse = QJsonDocument::fromJson(s_.readLine()).object();
        EXPECT_EQ(reponse.value("id").toInt(), numero_) << commande.toStdString();
        return reponse;
    }

private:
    QLocalSocket s_;
    bool connecte_ = false;
    QString jeton_;
    int numero_ = 0;
};

// Both give an empty value when the field is absent or of another type: a refused request has an
// empty result, an accepted one an empty error text. That is why tests look at "ok" first, or
// print the error beside the check.
QString erreurDe(const QJsonObject& r) { return r.value("erreur").toString(); }
QJsonObject resultatDe(const QJsonObject& r) { return r.value("resultat").toObject(); }

// The order given is kept, which matters where a reply's list is compared as a whole, order
// included.
QJsonArray idsJson(std::initializer_list<qint64> ids) {
    QJsonArray a;
    for (qint64 id : ids) a.append(id);
    return a;
}

// What a test starts from. f is a pointer so that a test can destroy its window and open another
// on the same files, and services is a member of its own so that the next window can be given
// other docks. ids follows the order of insertion: the first `reels` entries have real files, the
// next three have none, and the rest are the synthetic lot.
class PilotageTest : public ::testing::Test {
protected:
    // The order counts. The settings are emptied first and the two control preferences written
    // after, or they would be lost; the control folder is set before a window is made, since its
    // server listens there. Read-only is left on, so a test that writes through the socket has to
    // turn it off itself.
    void SetUp() override {
        testsfenetre::application();
        QSettings().clear();
        ASSERT_TRUE(racine.isValid());
        support = racine.path() + QStringLiteral("/support");
        qputenv("ARL_CONTROLE_DOSSIER", QFile::encodeName(support));
        controle::poserPilotageAutorise(true);
        controle::poserLectureSeule(true);
        localeAvant = QLocale();
        // History labels are compared with a decimal comma, as in "Exposition +0,50", so the
        // default locale is set to French whatever the machine uses, and put back in TearDown.
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    }
    // The window goes first, while its control folder and the variable naming it are still in
    // place. The temporary folder is deleted later still, with the fixture's members, so a worker
    // that outlived the window would find its files gone.
    void TearDown() override {
        f.reset();
        qunsetenv("ARL_CONTROLE_DOSSIER");
        QLocale::setDefault(localeAvant);
    }

    QString dossierPhotos(const char* nom) const { return racine.path() + QStringLiteral("/photos/") + QLatin1String(nom); }

    // The catalogue: the real JPEGs in "a_b", three absent files in "axb",
    // `lot` synthetic photos in "lot" with ratings and flags that vary.
    void construire(int lot = 0) {
        chemin = racine.path() + QStringLiteral("/cat/pilotage.vtcat");
        QDir().mkpath(QFileInfo(chemin).absolutePath());
        QDir().mkpath(dossierPhotos("a_b"));
        QDir().mkpath(dossierPhotos("axb"));
        const QStringList noms = QDir(QStringLiteral(ARL_TESTDATA_DIR "/jpeg"))
                                     .entryList({QStringLiteral("*.JPG")}, QDir::Files, QDir::Name);
        // This skip, like the ASSERT lines below, returns from construire and not from the test
        // that called it. The CONSTRUIRE macro looks for both outcomes and ends the test, so tests
        // should build through the macro and not call this function directly.
        if (noms.size() < 3) GTEST_SKIP() << "no test material at " ARL_TESTDATA_DIR;
        // The camera files at a long side of 640: the commands read and
        // render them, none asks for more than 512 pixels.
        const QString reduits = testsupport::dossierJpegsReduits(QStringLiteral(ARL_TESTDATA_DIR "/jpeg"), 640);
        ASSERT_FALSE(reduits.isEmpty());
        const QDir jpegs(reduits);
        const int reelsAttendus = int(noms.size());
        // The records are generated in one go and their paths replaced in three runs that share
        // the index k: real copies, three absent files, then the lot. With 5 real JPEGs and a lot
        // of 60 that makes 68 records, where ids[5] is the first absent file and ids[8] the first
        // of the lot. Tests compute positions from this order.
        std::vector<PhotoRecord> records = testsupport::syntheticPhotoRecords(int(noms.size()) + 3 + lot, 0, "/nulle", 9);
        size_t k = 0;
        for (const QString& nom : noms) {
            const QString copie = dossierPhotos("a_b") + QLatin1Char('/') + nom;
            ASSERT_TRUE(QFile::copy(jpegs.filePath(nom), copie));
            // QFile::copy carries the permissions of the source over. One test later saves a
            // larger image over its copy, which a copy without write permission would refuse.
            QFile(copie).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            records[k].file_path = copie.toStdString();
            records[k].file_name = nom.toStdString();
            records[k].ext = std::string("jpg");
            ++k;
        }
        for (int i = 0; i < 3; ++i, ++k) {
            records[k].file_path = (dossierPhotos("axb") + QStringLiteral("/x%1.jpg").arg(i)).toStdString();
            records[k].file_name = QStringLiteral("x%1.jpg").arg(i).toStdString();
        }
        for (int i = 0; i < lot; ++i, ++k) {
            // The number is padded to five digits, as in s00007.jpg, so the names of the lot sort
            // in the order of their ids.
            records[k].file_path = (dossierPhotos("lot") + QStringLiteral("/s%1.jpg").arg(i, 5, 10, QLatin1Char('0'))).toStdString();
            records[k].file_name = QStringLiteral("s%1.jpg").arg(i, 5, 10, QLatin1Char('0')).toStdString();
        }
        // Photos start with the exact text "{}", which tests compare byte for byte after an undo
        // or a refused write.
        for (PhotoRecord& r : records) r.develop_params = std::string("{}");
        std::string erreur;
        const std::string& vide = testsupport::emptyCurrentCatalog();
        ASSERT_FALSE(vide.empty());
        ASSERT_TRUE(QFile::copy(QString::fromStdString(vide), chemin));
        {
            // The block closes this connection before ouvrir has the window open the same file.
            auto c = Catalog::open(chemin.toStdString(), &erreur);
            ASSERT_TRUE(c) << erreur;
            const auto r = c->addPhotosBatch(records, &erreur);
            ASSERT_TRUE(r.ok) << erreur;
            ids.clear();
            for (const auto& item : r.items) ids.push_back(item.id);
            std::vector<std::int64_t> parNote[6], parDrapeau[3];
            for (int i = 0; i < lot; ++i) {
                // Photo i of the lot gets the rating i % 6 and the flag i % 3 - 1: i = 4 is rated
                // 4 and unflagged (0), i = 5 is rated 5 and picked (1). As 6 is a multiple of 3,
                // the rating settles the flag: rejected goes with ratings 0 and 3, unflagged with
                // 1 and 4, picked with 2 and 5.
                parNote[i % 6].push_back(ids[size_t(reelsAttendus + 3 + i)]);
                parDrapeau[i % 3].push_back(ids[size_t(reelsAttendus + 3 + i)]);
            }
            // One call for each value. An empty group is passed over, so a test without a lot
            // makes no rating or flag write at all.
            for (int n = 0; n < 6; ++n) ASSERT_TRUE(parNote[n].empty() || c->setRatingOfPhotos(parNote[n], n));
            for (int d = 0; d < 3; ++d) ASSERT_TRUE(parDrapeau[d].empty() || c->setFlagOfPhotos(parDrapeau[d], d - 1));
        }
        reels = int(noms.size());
        ouvrir();
    }
    // The grid's rows may come after openCatalogPath has returned, so this waits until the model
    // holds one row for each id. Tests can then ask for rowForId at once. A failure here returns
    // to the caller only, as in construire, and has to be looked for with HasFatalFailure.
    void ouvrir() {
        f = std::make_unique<MainWindow>(services);
        f->resize(1000, 700);
        f->show();
        ASSERT_TRUE(f->openCatalogPath(chemin));
        ASSERT_TRUE(arl_attente::attendreQue([&] { return f->modele()->rowCount() == int(ids.size()); }, 10000));
    }
    // A window as it stands before any catalogue is opened. The helpers texte, pas and grilleSur
    // go through the open catalogue or its rows and are not for tests that start this way.
    void sansCatalogue() {
        f = std::make_unique<MainWindow>();
        f->resize(1000, 700);
        f->show();
    }
    PilotageLocal& pilote() { return PA::pilote(*f); }
    // A request as the handler would receive it, for tests that call its methods without the
    // socket. It carries no client name unless the test sets one.
    controle::Requete requete(bool confirmer = false) {
        controle::Requete r;
        r.commande = QStringLiteral("test");
        r.confirmer = confirmer;
        return r;
    }
    // Reads the stored text from the catalogue and not from the develop view, so it shows what was
    // really written. The record is taken without a check: the id must exist. pas counts the
    // photo's history steps in the same way; elsewhere a limit of 1 fetches just the newest step.
    std::string texte(qint64 id) { return f->catalogue()->photoById(id)->develop_params.str(); }
    std::size_t pas(qint64 id) { return f->catalogue()->developHistory(id, -1).size(); }
    // Shows only the photos of the folder in the grid.
    void grilleSur(const QString& dossier, int lignes) {
        // The slash is added here, so callers pass the bare folder. `lignes` must be the exact
        // number of photos in it, as the wait ends on equality.
        f->espaceBibliotheque().surDossierChoisi(dossier + QLatin1Char('/'));
        ASSERT_TRUE(arl_attente::attendreQue([&] { return f->modele()->rowCount() == lignes; }, 10000));
    }

    QTemporaryDir racine{QDir::tempPath() + QStringLiteral("/arlpil-XXXXXX")};
    QString support;
    QString chemin;
    QLocale localeAvant;
    std::vector<qint64> ids;
    int reels = 0;
    // Handed to the windows that ouvrir makes. AVEC_PANNEAU_AUTO fills docksAuto before it opens
    // the window again, since a window already built would not take it up.
    Services services;
    std::unique_ptr<MainWindow> f;
};

// The window again, with the program's Auto panel.
#define AVEC_PANNEAU_AUTO()                                   \
    do {                                                      \
        f.reset();                                            \
        auto docks = std::make_shared<testsfenetre::DocksDouble>(); \
        docks->panneauReel = true;                            \
        services.docksAuto = docks;                           \
        ouvrir();                                             \
        if (HasFatalFailure()) return;                        \
    } while (false)

// The window on the test catalogue; the test ends when it cannot be built.
#define CONSTRUIRE(...)                          \
    do {                                         \
        construire(__VA_ARGS__);                 \
        if (HasFatalFailure() || IsSkipped()) return; \
    } while (false)

// ---- dispatch

TEST_F(PilotageTest, ReadOnlyRefusesTheTenWriteCommandsAndNoOther) {
    CONSTRUIRE();
    Client c;
    ASSERT_TRUE(c.connecte());
    // The commands are sent without arguments, which would be an error of its own for several of
    // them. Getting the read-only text for each shows that the refusal comes before the arguments
    // are looked at.
    const QStringList ecritures = {"executer", "appliquer_preset", "appliquer_reglages", "exporter", "set_settings",
                                   "apply_preset", "apply_profile", "run_auto", "export", "undo_last"};
    // Besides the reading and inspecting commands the list has a name in another case and an
    // unknown one: they must be refused as unknown and not as writes. Some of the others fail for
    // want of arguments, so only the error text is compared and not "ok".
    const QStringList autres = {"get_status", "list_photos", "get_selection", "set_selection", "get_settings",
                                "settings_keys", "list_presets", "list_profiles", "render_preview", "export_status",
                                "export_cancel", "etat", "ouvrir_photo", "capture_ecran", "lister_commandes",
                                "Set_Settings", "inconnue"};
    for (const QString& commande : ecritures) {
        EXPECT_TRUE(PilotageLocal::estEcriture(commande)) << commande.toStdString();
        const QJsonObject r = c.envoyer(commande);
        EXPECT_FALSE(r.value("ok").toBool()) << commande.toStdString();
        EXPECT_EQ(erreurDe(r), kLectureSeule.arg(commande));
    }
    for (const QString& commande : autres) {
        EXPECT_FALSE(PilotageLocal::estEcriture(commande)) << commande.toStdString();
        const QJsonObject r = c.envoyer(commande);
        EXPECT_NE(erreurDe(r), kLectureSeule.arg(commande)) << commande.toStdString();
    }
    // What runs while read-only does run.
    for (const char* commande : {"get_status", "capture_ecran"})
        EXPECT_TRUE(c.envoyer(commande).value("ok").toBool()) << commande;
    // A selection changes the window and not the catalogue, so it is allowed while read-only.
    EXPECT_TRUE(c.envoyer("set_selection", {{"photo_ids", QJsonArray()}}).value("ok").toBool());
    // Allowed to write, the write is no longer refused for being one.
    controle::poserLectureSeule(false);
    // The value 3 is not an object, so the request still fails, but over its argument. The same
    // client and the same window see the change of preference, which shows that it is looked up
    // for each request.
    EXPECT_NE(erreurDe(c.envoyer("set_settings", {{"settings", 3}})), kLectureSeule.arg("set_settings"));
}

// No case folding is done on command names: a name that differs only by its capitals is unknown,
// and the error quotes it as it was sent. Read-only is lifted so that "Apply_Preset" cannot be
// refused for another reason.
TEST_F(PilotageTest, CommandNamesAreMatchedWithTheirCase) {
    sansCatalogue();
    controle::poserLectureSeule(false);
    Client c;
    ASSERT_TRUE(c.connecte());
    const QString inconnue = QStringLiteral(
        "Commande inconnue : « %1 ». Connues : lister_commandes, executer, ouvrir_photo, appliquer_preset, "
        "appliquer_reglages, exporter, etat, capture_ecran, et les outils MCP (get_status, list_photos...).");
    for (const char* commande : {"Get_Status", "ETAT", "Apply_Preset", "settings_Keys"}) {
        const QJsonObject r = c.envoyer(commande);
        EXPECT_FALSE(r.value("ok").toBool()) << commande;
        EXPECT_EQ(erreurDe(r), inconnue.arg(QLatin1String(commande)));
    }
    const QJsonObject cles = c.envoyer("settings_keys");
    ASSERT_TRUE(cles.value("ok").toBool());
    // This command answers with an array, hence no resultatDe, which would read it as an empty
    // object. The number has to follow when a key joins or leaves the vocabulary.
    EXPECT_EQ(cles.value("resultat").toArray().size(), 22);
    EXPECT_EQ(cles.value("resultat").toArray().first().toObject().value("key").toString(), "exposure");
}

// ---- paths

TEST_F(PilotageTest, PathRule) {
    CONSTRUIRE();
    // In the same temporary folder as the catalogue and the photos, but beside them: racine itself
    // is not a root, so this folder is outside.
    const QString dehors = racine.path() + QStringLiteral("/ailleurs");
    QDir().mkpath(dehors);
    QDir().mkpath(support);
    // A link within a permitted folder that leads out of it. Comparing the beginning of the path's
    // text would accept a file below it; the rule has to follow the link.
    ASSERT_TRUE(QFile::link(dehors, dossierPhotos("a_b") + QStringLiteral("/lien")));
    struct Cas {
        const char* nom;
        QString chemin;
        bool confirmer;
        bool permis;
        QString erreur;
    };
    const QString horsTexte = QStringLiteral(
        "Chemin hors des dossiers du catalogue : %1. Renvoyez la requête avec « confirmer » : true pour l'autoriser.");
    const QString absolu = QStringLiteral("Chemin absolu attendu : « %1 ».");
    const QString dansAb = dossierPhotos("a_b") + QStringLiteral("/sortie.tif");
    // Three outcomes are told apart. A path that is not absolute is refused even when confirmed,
    // because a confirmation answers one question only, that of the roots. A path within a root
    // passes unasked. Any other needs the confirmation, and the error quotes it as sent:
    // "photos/a_b/../../ailleurs/x.tif" climbs from a_b to photos, then to racine, and so lands in
    // the outside folder although its text begins with a root.
    const Cas cas[] = {
        {"vide", QString(), false, false, absolu.arg(QString())},
        {"relatif", QStringLiteral("photos/x.tif"), false, false, absolu.arg("photos/x.tif")},
        {"relatif confirme", QStringLiteral("photos/x.tif"), true, false, absolu.arg("photos/x.tif")},
        {"dossier du catalogue", dansAb, false, true, QString()},
        {"dossier du fichier catalogue", racine.path() + QStringLiteral("/cat/copie.vtcat"), false, true, QString()},
        {"dossier de support", support + QStringLiteral("/captures/a.png"), false, true, QString()},
        {"remontee", dossierPhotos("a_b") + QStringLiteral("/../../ailleurs/x.tif"), false, false,
         horsTexte.arg(dossierPhotos("a_b") + QStringLiteral("/../../ailleurs/x.tif"))},
        {"lien qui sort", dossierPhotos("a_b") + QStringLiteral("/lien/x.tif"), false, false,
         horsTexte.arg(dossierPhotos("a_b") + QStringLiteral("/lien/x.tif"))},
        {"dehors", dehors + QStringLiteral("/x.tif"), false, false, horsTexte.arg(dehors + QStringLiteral("/x.tif"))},
        {"dehors confirme", dehors + QStringLiteral("/x.tif"), true, true, QString()},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.nom);
        QString erreur;
        EXPECT_EQ(pilote().cheminPermis(k.chemin, requete(k.confirmer), &erreur), k.permis);
        EXPECT_EQ(erreur, k.erreur);
    }
    // A write while read-only is never let out by its own confirmation.
    QString erreur;
    // The last argument says that the path is to be written. The same confirmed path passed in the
    // table without it; with it, read-only wins over the confirmation until the preference is
    // lifted just below.
    EXPECT_FALSE(pilote().cheminPermis(dehors + "/x.tif", requete(true), &erreur, true));
    controle::poserLectureSeule(false);
    EXPECT_TRUE(pilote().cheminPermis(dehors + "/x.tif", requete(true), &erreur, true));

    const QStringList racines = pilote().racinesAutorisees();
    // The support folder, the folder of the catalogue file, then the photos' folders, of which a_b
    // and axb make at least two. The first two are checked by position.
    ASSERT_GE(racines.size(), 4);
    EXPECT_EQ(racines[0], support);
    EXPECT_EQ(racines[1], racine.path() + QStringLiteral("/cat"));
}

// Without a catalogue there is neither a catalogue folder nor any photo folder to allow, and the
// list must hold the support folder alone, not an empty path beside it: an empty root could be
// taken as the start of any path.
TEST_F(PilotageTest, WithoutCatalogueTheSupportFolderIsTheOnlyRoot) {
    sansCatalogue();
    EXPECT_EQ(pilote().racinesAutorisees(), QStringList{support});
}

// appliquerPreference brings the server in line with the preference and may be called when the two
// agree already. The test walks through the states in order: running and allowed, stopped, allowed
// but unable to start, stopped again with the error kept, and running with the error gone. Each
// step relies on the state the previous one left.
TEST_F(PilotageTest, PreferenceStartsAndStopsTheServer) {
    sansCatalogue();
    PilotageLocal& p = pilote();
    ASSERT_TRUE(p.serveur()->actif());
    p.appliquerPreference();  // nothing to do
    EXPECT_TRUE(p.serveur()->actif());
    controle::poserPilotageAutorise(false);
    p.appliquerPreference();
    EXPECT_FALSE(p.serveur()->actif());
    // A start that fails is kept as the last start error, and retried.
    qputenv("ARL_CONTROLE_DOSSIER", QFile::encodeName(racine.path() + "/fichier/support"));
    // A plain file takes the place where a folder is needed, so "fichier/support" cannot be
    // created by any user. Permissions would not do, since they do not hold back a test run as
    // root.
    QFile bloque(racine.path() + "/fichier");
    ASSERT_TRUE(bloque.open(QIODevice::WriteOnly));
    bloque.close();
    controle::poserPilotageAutorise(true);
    p.appliquerPreference();
    EXPECT_FALSE(p.serveur()->actif());
    EXPECT_FALSE(p.derniereErreurDemarrage().isEmpty());
    controle::poserPilotageAutorise(false);
    p.appliquerPreference();  // agrees already: the error stays
    EXPECT_FALSE(p.derniereErreurDemarrage().isEmpty());
    // The folder's variable is read again at each start, so naming a good folder is enough for the
    // next call to succeed in the same window.
    qputenv("ARL_CONTROLE_DOSSIER", QFile::encodeName(support));
    controle::poserPilotageAutorise(true);
    p.appliquerPreference();
    EXPECT_TRUE(p.serveur()->actif());
    EXPECT_TRUE(p.derniereErreurDemarrage().isEmpty());
}

// ---- targets

TEST_F(PilotageTest, Targets) {
    CONSTRUIRE();
    // a comes after b in the catalogue, so {a, a, b} giving {a, b} shows two things at once: a
    // repeated id counts once, and the targets keep the order of the request and not that of the
    // catalogue.
    const qint64 a = ids[1], b = ids[0];
    struct Cas {
        const char* nom;
        QJsonValue photoIds;
        QList<qint64> attendues;
        QString erreur;
    };
    // One id that does not hold refuses the whole list: {a, 999999} gives no target and not {a}.
    // The message quotes the value as it was sent, 2.5 and not 2. A null reads like an absent
    // field and falls back on the selection; as nothing is selected it ends in the same message as
    // an empty list, whereas a plain string is an error of type.
    const Cas cas[] = {
        {"doublon", idsJson({a, a, b}), {a, b}, QString()},
        {"texte", QJsonArray{a, QStringLiteral("sept")}, {},
         QStringLiteral("Photo inconnue au catalogue : sept (voir list_photos).")},
        {"decimal", QJsonArray{a, 2.5}, {}, QStringLiteral("Photo inconnue au catalogue : 2.5 (voir list_photos).")},
        {"inconnue", idsJson({a, 999999}), {}, QStringLiteral("Photo inconnue au catalogue : 999999 (voir list_photos).")},
        {"negatif", idsJson({-3}), {}, QStringLiteral("Photo inconnue au catalogue : -3 (voir list_photos).")},
        {"vide", QJsonArray(), {}, QStringLiteral("Aucune photo visée : passez « photo_ids » ou appelez set_selection.")},
        {"chaine", QStringLiteral("12"), {}, QStringLiteral("« photo_ids » doit être une liste d'identifiants.")},
        {"rien de choisi", QJsonValue(QJsonValue::Null), {},
         QStringLiteral("Aucune photo visée : passez « photo_ids » ou appelez set_selection.")},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.nom);
        QString erreur;
        QJsonObject arguments;
        arguments.insert("photo_ids", k.photoIds);
        EXPECT_EQ(pilote().cibles(arguments, &erreur), k.attendues);
        EXPECT_EQ(erreur, k.erreur);
    }
    // On the develop page with one photo shown, that photo.
    f->espaceDeveloppement().showDetailForRow(f->modele()->rowForId(b));
    QString erreur;
    EXPECT_EQ(pilote().cibles({}, &erreur), QList<qint64>{b});
}

// ---- read tools

TEST_F(PilotageTest, StatusWithoutCatalogueAndOnTheDevelopPage) {
    sansCatalogue();
    Client c;
    ASSERT_TRUE(c.connecte());
    QJsonObject s = resultatDe(c.envoyer("get_status"));
    EXPECT_TRUE(s.value("catalog").isNull());
    EXPECT_TRUE(s.value("displayed_photo").isNull());
    EXPECT_EQ(s.value("version").toString(), QString::fromLatin1(kVersionPilotage));
    EXPECT_EQ(s.value("app").toString(), "Ardelune Studio");
    EXPECT_TRUE(s.value("read_only").toBool());
    EXPECT_EQ(s.value("undo_available").toInt(), 0);
    // The French and the English command must report the same version text; the exact value was
    // compared with the constant above.
    EXPECT_EQ(resultatDe(c.envoyer("etat")).value("version").toString(), s.value("version").toString());
    // The server ends with its window, and the client is tied to that server. The window made next
    // listens anew, which is why a second Client is built after it.
    f.reset();

    CONSTRUIRE();
    Client d;
    ASSERT_TRUE(d.connecte());
    s = resultatDe(d.envoyer("get_status"));
    EXPECT_EQ(s.value("catalog").toObject().value("path").toString(), chemin);
    EXPECT_EQ(s.value("catalog").toObject().value("photos_visible").toInt(), int(ids.size()));
    EXPECT_FALSE(s.value("catalog").toObject().value("catalog_read_only").toBool());
    EXPECT_EQ(s.value("view").toString(), "library");
    f->espaceDeveloppement().showDetailForRow(f->modele()->rowForId(ids[2]));
    s = resultatDe(d.envoyer("get_status"));
    EXPECT_EQ(s.value("view").toString(), "develop");
    EXPECT_EQ(s.value("displayed_photo").toInteger(), ids[2]);
    // Nothing was selected in the grid by this test: on the develop page the photo shown is what
    // the status gives as the selection.
    EXPECT_EQ(s.value("selection").toArray(), idsJson({ids[2]}));
}

TEST_F(PilotageTest, ListPhotos) {
    CONSTRUIRE(1200);
    Client c;
    ASSERT_TRUE(c.connecte());
    const auto liste = [&](QJsonObject arguments) { return c.envoyer("list_photos", arguments); };
    const int tous = int(ids.size());

    // The limit is brought within 1 to 1000 and not refused: 0 gives one photo and 5000 gives
    // 1000. The lot of 1200 is there so that the upper bound is really reached. "total" counts the
    // matches before the page is cut.
    QJsonObject r = resultatDe(liste({{"limit", 0}}));
    EXPECT_EQ(r.value("returned").toInt(), 1);
    EXPECT_EQ(r.value("total").toInt(), tous);
    r = resultatDe(liste({{"limit", 5000}}));
    EXPECT_EQ(r.value("returned").toInt(), 1000);
    EXPECT_EQ(r.value("photos").toArray().size(), 1000);
    // A negative offset reads as 0. A limit of 2.5 is not a whole number and is set aside for the
    // default of 100; it is not rounded to 2.
    r = resultatDe(liste({{"offset", -4}, {"limit", 2.5}}));
    EXPECT_EQ(r.value("offset").toInt(), 0);
    EXPECT_EQ(r.value("returned").toInt(), 100);
    // The page starts three photos before the end, so it is short: "returned" tells how many came,
    // not how many were allowed.
    r = resultatDe(liste({{"offset", tous - 3}}));
    EXPECT_EQ(r.value("returned").toInt(), 3);

    // Unflagged and rated 3 to 5, against the file itself.
    r = resultatDe(liste({{"flag", "unflagged"}, {"min_rating", 3}, {"limit", 1000}}));
    // A connection of its own to the same file, opened for reading, so that the expected number
    // comes from plain SQL and not from the filter under test.
    testsupport::RawDb db(chemin.toStdString(), SQLITE_OPEN_READONLY);
    // In the lot, unflagged photos are rated 1 or 4, so only i % 6 == 4 passes both conditions,
    // 200 of the 1200. The photos before the lot may add some, which is why the file is asked. The
    // result stays under the limit of 1000, so the loop below sees the matches on one page.
    const qint64 attendu = db.integer("SELECT count(*) FROM photos WHERE flag = 0 AND rating >= 3;");
    ASSERT_GT(attendu, 0);
    EXPECT_EQ(r.value("total").toInteger(), attendu);
    for (const QJsonValue& p : r.value("photos").toArray()) {
        EXPECT_EQ(p.toObject().value("flag").toString(), "unflagged");
        EXPECT_GE(p.toObject().value("rating").toInt(), 3);
    }
    r = resultatDe(liste({{"max_rating", 1}, {"flag", "picked"}}));
    // Picked photos of the lot are rated 2 or 5, so none of them is at most 1. The two counts have
    // to agree even when both are zero.
    EXPECT_EQ(r.value("total").toInteger(), db.integer("SELECT count(*) FROM photos WHERE flag = 1 AND rating <= 1;"));

    // "_" in a folder name matches only itself.
    r = resultatDe(liste({{"folder", dossierPhotos("a_b")}}));
    EXPECT_EQ(r.value("total").toInt(), reels);
    r = resultatDe(liste({{"folder", dossierPhotos("axb") + "/"}}));
    EXPECT_EQ(r.value("total").toInt(), 3);
    // A percent sign is taken as it is too. As a wildcard, "a%" would bring in both a_b and axb
    // and give more than 0.
    r = resultatDe(liste({{"folder", racine.path() + "/photos/a%"}}));
    EXPECT_EQ(r.value("total").toInt(), 0);
    r = resultatDe(liste({{"text", "x1"}}));
    EXPECT_TRUE(r.contains("total"));

    // A month 13 passes the form check and goes to the catalogue as it is.
    PhotoFilter mois;
    mois.capturedFrom = "2024-13-01";
    r = resultatDe(liste({{"date_from", "2024-13-01"}}));
    EXPECT_EQ(r.value("total").toInt(), int(f->catalogue()->listPhotos(mois).size()));

    struct Refus {
        QJsonObject arguments;
        QString erreur;
    };
    // The rating bounds are checked one by one and against each other: 4 and 2 are both valid but
    // in the wrong order. The date is judged by its form, two digits for the month and the day, so
    // "2024-1-01" is refused where "2024-13-01" passed above.
    const Refus refus[] = {
        {{{"flag", "bleu"}}, QStringLiteral("« flag » vaut any, picked, rejected ou unflagged.")},
        {{{"min_rating", 6}}, QStringLiteral("Notes de 0 à 5, min_rating ≤ max_rating.")},
        {{{"min_rating", 4}, {"max_rating", 2}}, QStringLiteral("Notes de 0 à 5, min_rating ≤ max_rating.")},
        {{{"date_to", "2024-1-01"}}, QStringLiteral("« date_to » attend une date AAAA-MM-JJ.")},
    };
    for (const Refus& k : refus) EXPECT_EQ(erreurDe(liste(k.arguments)), k.erreur);
    EXPECT_EQ(resultatDe(liste({{"flag", 3}})).value("total").toInt(), tous);  // not a string: any
}

TEST_F(PilotageTest, ListPhotosByCollection) {
    CONSTRUIRE();
    std::vector<qint64> collections;
    // One more than the 40 names that the error lists, so that the cut is seen.
    for (int i = 0; i < 41; ++i)
        collections.push_back(*f->catalogue()->createCollection(QStringLiteral("Série %1").arg(i).toStdString(), 0, -1, ""));
    ASSERT_TRUE(f->catalogue()->addToCollection(collections[7], ids[0]));
    ASSERT_TRUE(f->catalogue()->addToCollection(collections[7], ids[1]));
    Client c;
    ASSERT_TRUE(c.connecte());
    // The name is found whatever its case, accented letters included: "SÉRIE 7" is "Série 7".
    // SQLite's own case folding covers ASCII only and would not match É with é.
    EXPECT_EQ(resultatDe(c.envoyer("list_photos", {{"collection", "SÉRIE 7"}})).value("total").toInt(), 2);
    // A number is taken as the collection's id, a string as its name.
    EXPECT_EQ(resultatDe(c.envoyer("list_photos", {{"collection", collections[7]}})).value("total").toInt(), 2);
    const QString erreur = erreurDe(c.envoyer("list_photos", {{"collection", "Absente"}}));
    ASSERT_TRUE(erreur.startsWith(QStringLiteral("Collection introuvable : « Absente ». Connues : "))) << erreur.toStdString();
    // "Connues : " is 10 characters long, so the names begin 10 after its start; chopped(1) then
    // drops the closing full stop, which would otherwise stick to the last name.
    const QStringList noms = erreur.mid(erreur.indexOf("Connues : ") + 10).chopped(1).split(", ");
    QStringList premieres;
    for (const auto& col : f->catalogue()->listCollections(false))
        if (premieres.size() < 40) premieres << QString::fromStdString(col.name);
    EXPECT_EQ(noms, premieres);
    // A value that is neither a string nor a number finds nothing and is quoted in its JSON form.
    // It is not an error of type.
    EXPECT_EQ(erreurDe(c.envoyer("list_photos", {{"collection", true}})),
              QStringLiteral("Collection introuvable : « true ». Connues : %1.").arg(noms.join(", ")));
}

TEST_F(PilotageTest, SelectionOfHiddenPhotos) {
    CONSTRUIRE();
    grilleSur(dossierPhotos("a_b"), reels);
    // ids[reels] is the first photo of axb. The grid shows a_b alone, so that photo is in the
    // catalogue but has no row.
    const qint64 visible = ids[0], cachee = ids[size_t(reels)];
    Client c;
    ASSERT_TRUE(c.connecte());
    // A hidden photo and an id the catalogue does not know are reported together in "not_visible",
    // in the order sent, and the visible one is still selected. The settings tools behave
    // otherwise: there an unknown id refuses the request.
    QJsonObject r = resultatDe(c.envoyer("set_selection", {{"photo_ids", idsJson({cachee, visible, 424242})}}));
    EXPECT_EQ(r.value("selected").toArray(), idsJson({visible}));
    EXPECT_EQ(r.value("not_visible").toArray(), idsJson({cachee, 424242}));
    EXPECT_TRUE(r.value("note").toString().startsWith("Photos absentes de la grille"));
    EXPECT_EQ(f->espaceBibliotheque().selectedIds(), QList<qint64>{visible});
    // The grid's current item must follow the selection as well, since it is held apart from the
    // selected rows.
    EXPECT_EQ(f->grille()->selectionModel()->currentIndex().row(), f->modele()->rowForId(visible));
    r = resultatDe(c.envoyer("get_selection"));
    EXPECT_EQ(r.value("count").toInt(), 1);
    EXPECT_EQ(r.value("photos").toArray().first().toObject().value("path").toString(),
              QString::fromStdString(f->catalogue()->photoById(visible)->file_path.str()));
    // The tools that take ids still reach the hidden one.
    EXPECT_TRUE(c.envoyer("get_settings", {{"photo_ids", idsJson({cachee})}}).value("ok").toBool());

    // An empty list is a request here, to select nothing, and gets no note. For the tools that
    // need targets the same empty list is an error.
    r = resultatDe(c.envoyer("set_selection", {{"photo_ids", QJsonArray()}}));
    EXPECT_TRUE(r.value("selected").toArray().isEmpty());
    EXPECT_TRUE(r.value("not_visible").toArray().isEmpty());
    EXPECT_FALSE(r.contains("note"));
    EXPECT_TRUE(f->espaceBibliotheque().selectedIds().isEmpty());
    EXPECT_EQ(erreurDe(c.envoyer("set_selection", {{"photo_ids", 3}})),
              QStringLiteral("« photo_ids » attend une liste (vide pour tout désélectionner)."));
}

// ---- settings tools

TEST_F(PilotageTest, GetSettings) {
    CONSTRUIRE(60);
    engine::DevelopParams avecProfil;
    // A curve of 32 points and two matrices make the stored camera profile bulky, which gives the
    // reply something worth leaving out.
    QJsonArray noeuds;
    for (int i = 1; i <= 32; ++i) noeuds.append(QJsonArray{i / 32.0, 0.9 * i / 32.0});
    const QJsonArray identite{QJsonArray{1, 0, 0}, QJsonArray{0, 1, 0}, QJsonArray{0, 0, 1}};
    avecProfil.cameraProfile.boitierTramevoile =
        QJsonDocument(QJsonObject{{"version", 13}, {"model", "X-T5"}, {"matrix", identite}, {"entree", identite},
                                  {"tone", QJsonObject{{"knots", noeuds}}}})
            .toJson(QJsonDocument::Compact)
            .toStdString();
    avecProfil.filmSim.clut = "kodak-portra";
    avecProfil.exposure = 1.5;
    ASSERT_TRUE(f->catalogue()->setDevelopParams(ids[0], engine::toJson(avecProfil)));
    ASSERT_TRUE(f->catalogue()->setDevelopParams(ids[1], "{pas du json"));
    Client c;
    ASSERT_TRUE(c.connecte());
    QJsonObject r = resultatDe(c.envoyer("get_settings", {{"photo_ids", idsJson({ids[0], ids[1]})}, {"full", true}}));
    const QJsonArray photos = r.value("photos").toArray();
    ASSERT_EQ(photos.size(), 2);
    const QJsonObject premiere = photos[0].toObject();
    EXPECT_EQ(premiere.value("settings").toObject().value("exposure").toDouble(), 1.5);
    EXPECT_EQ(premiere.value("profile").toString(), "kodak-portra");
    EXPECT_EQ(premiere.value("camera_profile").toObject().value("model").toString(), "X-T5");
    // With "full" the stored parameters come along, but the camera profile's text is replaced by a
    // reference equal to the short "camera_profile" object of the same reply. Both keys are
    // checked, so the bulky one cannot slip through beside the short one.
    const QJsonObject camera = premiere.value("params").toObject().value("cameraProfile").toObject();
    EXPECT_FALSE(camera.contains("boitierTramevoile"));
    EXPECT_EQ(camera.value("boitierTramevoileRef"), premiere.value("camera_profile"));
    // Unreadable settings read as the defaults.
    const QJsonObject illisible = photos[1].toObject();
    EXPECT_EQ(illisible.value("settings").toObject().value("grain_size").toDouble(), 25);
    EXPECT_EQ(illisible.value("profile").toString(), "");
    EXPECT_TRUE(illisible.value("camera_profile").isNull());

    QJsonArray soixante;
    for (int i = 0; i < 60; ++i) soixante.append(ids[size_t(i)]);
    // Sixty are asked for and the first 50 answered, with a note that says so and no error.
    // Without "full" the reply has no "params".
    r = resultatDe(c.envoyer("get_settings", {{"photo_ids", soixante}}));
    EXPECT_EQ(r.value("photos").toArray().size(), 50);
    EXPECT_EQ(r.value("note").toString(), "50 premières photos seulement.");
    EXPECT_FALSE(r.value("photos").toArray().first().toObject().contains("params"));
}

TEST_F(PilotageTest, SetSettings) {
    CONSTRUIRE();
    controle::poserLectureSeule(false);
    engine::DevelopParams trois;
    // Starting from 3, two steps below the upper bound of 5, so that a relative change of 4 has to
    // be clamped while an absolute 6 has to be refused.
    trois.exposure = 3;
    for (size_t i : {size_t(0), size_t(1)}) ASSERT_TRUE(f->catalogue()->setDevelopParams(ids[i], engine::toJson(trois)));
    Client c;
    ASSERT_TRUE(c.connecte());
    const QString avant0 = QString::fromStdString(texte(ids[0]));
    const std::size_t pasAvant = pas(ids[0]);

    // Absolute 6 is out of bounds: nothing is written on any target.
    QJsonObject r = c.envoyer("set_settings", {{"settings", QJsonObject{{"exposure", 6}}}, {"photo_ids", idsJson({ids[0], ids[1]})}});
    EXPECT_EQ(erreurDe(r), QStringLiteral("« exposure » vaut 6, hors des bornes -5 à 5."));
    // Text, history and undo list are compared separately: a write undone at once could leave the
    // text as it was and still add a history step.
    EXPECT_EQ(QString::fromStdString(texte(ids[0])), avant0);
    EXPECT_EQ(pas(ids[0]), pasAvant);
    EXPECT_EQ(pilote().passages().size(), 0);
    EXPECT_EQ(erreurDe(c.envoyer("set_settings", {{"settings", 1}})),
              QStringLiteral("« settings » doit être un objet, par exemple {\"exposure\": 0.5}."));
    EXPECT_EQ(erreurDe(c.envoyer("set_settings", {{"settings", QJsonObject()}, {"photo_ids", idsJson({ids[0]})}})),
              QStringLiteral("« settings » est vide : passez au moins une clé (voir get_api_reference)."));

    // A target whose stored settings do not read stops the whole request.
    ASSERT_TRUE(f->catalogue()->setDevelopParams(ids[4], "{pas du json"));
    // ids[0] reads well and comes first, ids[4] does not. That ids[0] keeps its text and its
    // history shows that the targets are read before the first is written; writing as it goes
    // would leave the request half done.
    r = c.envoyer("set_settings", {{"settings", QJsonObject{{"contrast", 10}}}, {"photo_ids", idsJson({ids[0], ids[4]})}});
    EXPECT_TRUE(erreurDe(r).startsWith(QStringLiteral("Réglages actuels illisibles : "))) << erreurDe(r).toStdString();
    EXPECT_EQ(QString::fromStdString(texte(ids[0])), avant0);
    EXPECT_EQ(pas(ids[0]), pasAvant);

    // Relative 4 on a photo at 3: clamped to 5, the label shows +4.
    r = c.envoyer("set_settings", {{"settings", QJsonObject{{"exposure", 4}}}, {"relative", true},
                                   {"photo_ids", idsJson({ids[0], ids[1]})}}, false, "  ");
    ASSERT_TRUE(r.value("ok").toBool()) << erreurDe(r).toStdString();
    EXPECT_EQ(resultatDe(r).value("written").toInt(), 2);
    const QJsonArray photos = resultatDe(r).value("photos").toArray();
    ASSERT_EQ(photos.size(), 2);
    EXPECT_EQ(photos[0].toObject().value("settings").toObject().value("exposure").toDouble(), 5);
    const auto historique = f->catalogue()->developHistory(ids[0], 1);
    ASSERT_EQ(historique.size(), 1u);
    EXPECT_EQ(historique[0].label, "Exposition +4,00");
    ASSERT_EQ(pilote().passages().size(), 1);
    EXPECT_EQ(pilote().passages()[0].ecritures.size(), 2);
    // The two spaces sent as the client's name count as no name, and the pass is kept under the
    // general one.
    EXPECT_EQ(pilote().passages()[0].client, "un assistant");
    // A pass keeps the stored text from before and after for each photo. undo_last relies on both:
    // the second tells whether the photo has changed since, the first is what it puts back.
    EXPECT_EQ(QString::fromStdString(pilote().passages()[0].ecritures[0].avant), avant0);
    EXPECT_EQ(pilote().passages()[0].ecritures[0].apres, texte(ids[0]));
    EXPECT_EQ(PA::ligneEtat(*f), QStringLiteral("Piloté par un assistant\u00a0: exposure sur 2 photos."));

    // Colour, and a photo shown in the develop view changes there at once.
    f->espaceDeveloppement().showDetailForRow(f->modele()->rowForId(ids[2]));
    r = c.envoyer("set_settings", {{"settings", QJsonObject{{"black_and_white", false}, {"contrast", 20}}},
                                   {"photo_ids", idsJson({ids[2]})}}, false, "Script");
    ASSERT_TRUE(r.value("ok").toBool()) << erreurDe(r).toStdString();
    EXPECT_EQ(resultatDe(r).value("written").toInt(), 1);
    EXPECT_EQ(f->vueDeveloppement()->session().params().contrast, 20);
    // This photo is shown, so the change goes through the develop view, whose history step may
    // reach the catalogue after the reply. It is waited for here, unlike the steps of photos that
    // are not shown.
    ASSERT_TRUE(arl_attente::attendreQue([&] { return !f->catalogue()->developHistory(ids[2], 1).empty(); }, 5000));
    // The label joins one text for each key sent. The value false for black and white is worded as
    // "Couleur", and the contrast carries its sign; the grain below is written without one.
    EXPECT_EQ(f->catalogue()->developHistory(ids[2], 1)[0].label, "Couleur, Contraste +20");
    EXPECT_EQ(pilote().passages().size(), 2);
    EXPECT_EQ(pilote().passages()[1].client, "Script");
    r = c.envoyer("set_settings", {{"settings", QJsonObject{{"grain", 30}}}, {"photo_ids", idsJson({ids[3]})}});
    ASSERT_TRUE(r.value("ok").toBool());
    EXPECT_EQ(f->catalogue()->developHistory(ids[3], 1)[0].label, "Grain 30");
    // Three passes can be undone: the relative exposure, the one by "Script" and the grain. The
    // refused requests before them added none.
    EXPECT_EQ(resultatDe(c.envoyer("get_status")).value("undo_available").toInt(), 3);
}

// get_settings stops at 50 photos, but set_settings writes and reports all 60. They make one pass,
// so a single undo takes them back together.
TEST_F(PilotageTest, SetSettingsOnSixtyTargetsReadsBackEach) {
    CONSTRUIRE(60);
    controle::poserLectureSeule(false);
    QJsonArray soixante;
    for (int i = 0; i < 60; ++i) soixante.append(ids[size_t(i)]);
    Client c;
    ASSERT_TRUE(c.connecte());
    const QJsonObject r = c.envoyer("set_settings", {{"settings", QJsonObject{{"vignette", -12.5}}}, {"photo_ids", soixante}});
    ASSERT_TRUE(r.value("ok").toBool()) << erreurDe(r).toStdString();
    EXPECT_EQ(resultatDe(r).value("written").toInt(), 60);
    EXPECT_EQ(resultatDe(r).value("photos").toArray().size(), 60);
    EXPECT_EQ(f->catalogue()->developHistory(ids[59], 1)[0].label, "Vignettage -12,5");
    // Read back from the stored text of the last target, so a write that stopped short of the end
    // of the list would show.
    EXPECT_EQ(controle::lireReglagesPlats(texte(ids[59])).value("vignette").toDouble(), -12.5);
    ASSERT_EQ(pilote().passages().size(), 1);
}

// ---- French commands

TEST_F(PilotageTest, ExecuteRunsAfterTheReplyAndNamesADisabledLabel) {
    CONSTRUIRE();
    controle::poserLectureSeule(false);
    Client c;
    ASSERT_TRUE(c.connecte());
    CommandRegistry* registre = f->registreCommandes();
    ASSERT_NE(registre, nullptr);
    // The "&" marks a keyboard mnemonic in the action's text. The error and the list must give the
    // name without it.
    QAction eteinte(QStringLiteral("Action &éteinte"));
    eteinte.setEnabled(false);
    const QString idEteinte = registre->registerAction(QStringLiteral("test-eteinte"), QStringLiteral("Test"), &eteinte);
    QAction allumee(QStringLiteral("Action allumée"));
    allumee.setCheckable(true);
    const QString idAllumee = registre->registerAction(QStringLiteral("test-allumee"), QStringLiteral("Test"), &allumee);
    int declenchee = 0;
    bool reponseDejaLa = false;
    // When the action fires, the reply has to be on its way already. It can be in one of two
    // places: read into the client socket's buffer, which bytesAvailable sees, or still with the
    // kernel, where recv with MSG_PEEK looks without taking it and MSG_DONTWAIT returns at once if
    // nothing is there. Taking the byte would spoil the reply line that envoyer is waiting for.
    QObject::connect(&allumee, &QAction::triggered, [&] {
        ++declenchee;
        char octet;
        reponseDejaLa = c.socket().bytesAvailable() > 0 ||
                        ::recv(int(c.socket().socketDescriptor()), &octet, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
    });

    EXPECT_EQ(erreurDe(c.envoyer("executer", {{"id", idEteinte}})),
              QStringLiteral("« Action éteinte » est indisponible dans l'état actuel."));
    EXPECT_EQ(erreurDe(c.envoyer("executer", {{"id", "nulle-part"}})),
              QStringLiteral("Commande inconnue : « nulle-part » (voir lister_commandes)."));
    const QJsonObject r = c.envoyer("executer", {{"id", idAllumee}});
    EXPECT_EQ(resultatDe(r).value("libelle").toString(), "Action allumée");
    // The action runs after the reply, so envoyer may have returned before it fired.
    ASSERT_TRUE(arl_attente::attendreQue([&] { return declenchee == 1; }, 5000));
    EXPECT_TRUE(reponseDejaLa);

    const QJsonArray liste = c.envoyer("lister_commandes").value("resultat").toArray();
    bool vueAllumee = false, vueVitesse = false;
    for (const QJsonValue& v : liste) {
        const QJsonObject o = v.toObject();
        if (o.value("id").toString() == idAllumee) {
            vueAllumee = true;
            EXPECT_TRUE(o.value("disponible").toBool());
            // The action can be checked, and running it has just checked it: the list shows the
            // state at the time of asking and not that of registration.
            EXPECT_TRUE(o.value("cochee").toBool());
        }
        // Entries that cannot be run from here carry neither field, so that a client does not take
        // an absent state for "not checked". At least one such entry must be in the list, or the
        // check would prove nothing.
        if (!o.value("executable").toBool()) {
            vueVitesse = true;
            EXPECT_FALSE(o.contains("disponible"));
            EXPECT_FALSE(o.contains("cochee"));
        }
    }
    EXPECT_TRUE(vueAllumee);
    EXPECT_TRUE(vueVitesse);
    // The registry holds plain pointers to two actions that live on this test's stack, while the
    // window lives on until TearDown. The pointers are cleared before the actions are destroyed.
    registre->mutableFind(idAllumee)->action = nullptr;
    registre->mutableFind(idEteinte)->action = nullptr;
}

TEST_F(PilotageTest, OpenPhotoThroughALinkAndAHiddenOne) {
    CONSTRUIRE();
    // The path as the catalogue stores it, which the replies below must give back whatever path
    // was used to ask.
    const QString reelle = QString::fromStdString(f->catalogue()->photoById(ids[1])->file_path.str());
    const QString lien = racine.path() + QStringLiteral("/lien-a_b");
    ASSERT_TRUE(QFile::link(dossierPhotos("a_b"), lien));
    Client c;
    ASSERT_TRUE(c.connecte());
    // The request goes through a link to the folder and a "/./", so its text matches no stored
    // path. The photo has to be found by what the path leads to. Read-only is still on: opening a
    // photo is not a write.
    QJsonObject r = c.envoyer("ouvrir_photo", {{"chemin", lien + "/./" + QFileInfo(reelle).fileName()}});
    ASSERT_TRUE(r.value("ok").toBool()) << erreurDe(r).toStdString();
    EXPECT_EQ(resultatDe(r).value("id").toInteger(), ids[1]);
    EXPECT_EQ(resultatDe(r).value("chemin").toString(), reelle);
    EXPECT_EQ(f->vueDeveloppement()->idPhotoAffichee(), ids[1]);
    // The same photo by way of its neighbour folder: "axb/../a_b/" comes down to "a_b/".
    r = c.envoyer("ouvrir_photo", {{"chemin", dossierPhotos("axb") + "/../a_b/" + QFileInfo(reelle).fileName()}});
    EXPECT_EQ(resultatDe(r).value("id").toInteger(), ids[1]) << erreurDe(r).toStdString();
    QJsonObject e = resultatDe(c.envoyer("etat"));
    EXPECT_EQ(e.value("onglet").toString(), "developpement");
    EXPECT_EQ(e.value("photo").toObject().value("id").toInteger(), ids[1]);
    EXPECT_EQ(e.value("photo").toObject().value("chemin").toString(), reelle);
    EXPECT_EQ(e.value("module").toString(), "edit");
    EXPECT_EQ(e.value("ongletEdition").toString(), "standard");
    EXPECT_EQ(e.value("socket").toString(), support + "/controle.sock");

    // Hidden by the grid's source: said so, and the view stays.
    f->showLibrarySpace();
    // The grid is limited to a_b, so a photo of axb has no row to open. The error must differ from
    // the one for a photo that the catalogue does not hold, because the remedy differs: change the
    // source, or import the folder.
    grilleSur(dossierPhotos("a_b"), reels);
    const QString cachee = QString::fromStdString(f->catalogue()->photoById(ids[size_t(reels)])->file_path.str());
    EXPECT_EQ(erreurDe(c.envoyer("ouvrir_photo", {{"chemin", cachee}})),
              QStringLiteral("La photo est au catalogue mais masquée par le filtre ou la source courante : %1").arg(cachee));
    EXPECT_EQ(f->vueDeveloppement()->idPhotoAffichee(), ids[1]);
    EXPECT_EQ(erreurDe(c.envoyer("ouvrir_photo", {{"chemin", "/nulle/part.jpg"}})),
              QStringLiteral("Photo absente du catalogue : /nulle/part.jpg. Importez d'abord son dossier."));
    // A number is not a path and is treated like an absent field.
    EXPECT_EQ(erreurDe(c.envoyer("ouvrir_photo", {{"chemin", 5}})), QStringLiteral("« chemin » manquant."));
}

TEST_F(PilotageTest, StateWithoutCatalogue) {
    sansCatalogue();
    Client c;
    ASSERT_TRUE(c.connecte());
    const QJsonObject e = resultatDe(c.envoyer("etat"));
    EXPECT_TRUE(e.value("catalogue").isNull());
    EXPECT_TRUE(e.value("photo").isNull());
    EXPECT_EQ(e.value("photosVisibles").toInt(), 0);
    // Which page an empty window opens on is not settled by this test: the expected name is worked
    // out from the page stack, so both the welcome page and the library are accepted as long as
    // the reply agrees with what is shown.
    const int page = prive(*f).pageStack->currentIndex();
    EXPECT_EQ(e.value("onglet").toString(), page == MainWindow::PageAccueil ? "accueil" : "bibliotheque");
    EXPECT_EQ(erreurDe(c.envoyer("ouvrir_photo", {{"chemin", "/x.jpg"}})), QStringLiteral("Aucun catalogue ouvert."));
    EXPECT_EQ(erreurDe(c.envoyer("list_photos")), QStringLiteral("Aucun catalogue ouvert."));
}

TEST_F(PilotageTest, ScreenCaptureByDefaultAndItsMends) {
    CONSTRUIRE();
    Client c;
    ASSERT_TRUE(c.connecte());
    // Read-only, by default: into the support folder's captures.
    QJsonObject r = c.envoyer("capture_ecran");
    ASSERT_TRUE(r.value("ok").toBool()) << erreurDe(r).toStdString();
    // No path was given, so the handler chose one. The name has a fixed beginning and an end that
    // varies, hence the test on the beginning only.
    const QString ecrit = resultatDe(r).value("chemin").toString();
    EXPECT_TRUE(ecrit.startsWith(support + "/captures/capture-")) << ecrit.toStdString();
    const QImage image(ecrit, "PNG");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), resultatDe(r).value("largeur").toInt());
    EXPECT_EQ(image.height(), resultatDe(r).value("hauteur").toInt());
    // Compared with a fresh grab of the window, so the image is the whole window at its real pixel
    // size, whatever the screen's scale factor.
    EXPECT_EQ(image.width(), f->grab().toImage().width());

    // Read-only with a path: only inside the captures folder, confirmed or not.
    const QString victime = dossierPhotos("a_b") + "/victime.png";
    QFile v(victime);
    ASSERT_TRUE(v.open(QIODevice::WriteOnly));
    v.write("precieux");
    v.close();
    // The target lies within a permitted photo folder, so the path rule has nothing against it.
    // Read-only refuses it all the same, and confirming changes nothing, since a confirmation
    // speaks for the path and not for the right to write.
    for (bool confirmer : {false, true})
        EXPECT_EQ(erreurDe(c.envoyer("capture_ecran", {{"chemin", victime}}, confirmer)), kLectureSeule.arg("capture_ecran"));
    // A relative path is turned down as such before read-only is considered.
    EXPECT_EQ(erreurDe(c.envoyer("capture_ecran", {{"chemin", "rel.png"}}, true)),
              QStringLiteral("Chemin absolu attendu : « rel.png »."));
    r = c.envoyer("capture_ecran", {{"chemin", support + "/captures/nommee.png"}});
    EXPECT_TRUE(r.value("ok").toBool()) << erreurDe(r).toStdString();
    // A link left in the captures folder does not lead out of it.
    ASSERT_TRUE(QFile::link(victime, support + "/captures/vers-victime.png"));
    // The link lies in the captures folder but its target is a photo folder's file, so the
    // destination is judged by where it leads.
    EXPECT_EQ(erreurDe(c.envoyer("capture_ecran", {{"chemin", support + "/captures/vers-victime.png"}})),
              kLectureSeule.arg("capture_ecran"));
    const QString absente = racine.path() + "/absente.png";
    ASSERT_TRUE(QFile::link(absente, support + "/captures/piege.png"));
    // This link leads to a file that does not exist. QFile::exists follows links and would find
    // nothing there, and an ordinary open would then create the target outside. The link itself
    // has to count as something in the way, and `absente` must still not exist afterwards.
    EXPECT_EQ(erreurDe(c.envoyer("capture_ecran", {{"chemin", support + "/captures/piege.png"}})),
              QStringLiteral("Capture impossible : %1 existe déjà.").arg(support + "/captures/piege.png"));
    EXPECT_FALSE(QFile::exists(absente));
    ASSERT_TRUE(QFile::link(dossierPhotos("a_b"), support + "/captures/dossier"));
    // A linked folder is judged like a linked file: "captures/dossier/y.png" would land in a_b.
    EXPECT_EQ(erreurDe(c.envoyer("capture_ecran", {{"chemin", support + "/captures/dossier/y.png"}})),
              kLectureSeule.arg("capture_ecran"));

    // Allowed to write: never over an existing file, in any mode.
    controle::poserLectureSeule(false);
    // With writing allowed and the request confirmed, the existing file is the only reason left to
    // refuse; the content is read back below to show that it was not emptied either.
    EXPECT_EQ(erreurDe(c.envoyer("capture_ecran", {{"chemin", victime}}, true)),
              QStringLiteral("Capture impossible : %1 existe déjà.").arg(victime));
    ASSERT_TRUE(v.open(QIODevice::ReadOnly));
    EXPECT_EQ(v.readAll(), QByteArray("precieux"));
    v.close();
    r = c.envoyer("capture_ecran", {{"chemin", dossierPhotos("a_b") + "/neuve.png"}});
    EXPECT_TRUE(r.value("ok").toBool()) << erreurDe(r).toStdString();
    EXPECT_FALSE(QImage(dossierPhotos("a_b") + "/neuve.png").isNull());
    // Directly in racine, which is no root: refused first, then accepted with the confirmation.
    // The first attempt must leave nothing behind, or the second would stop at an existing file.
    const QString dehors = racine.path() + "/dehors.png";
    EXPECT_TRUE(erreurDe(c.envoyer("capture_ecran", {{"chemin", dehors}})).startsWith("Chemin hors des dossiers"));
    EXPECT_TRUE(c.envoyer("capture_ecran", {{"chemin", dehors}}, true).value("ok").toBool());
    // No temporary file is left behind.
    for (const QString& nom : QDir(dossierPhotos("a_b")).entryList(QDir::Files | QDir::Hidden))
        EXPECT_FALSE(nom.endsWith(".part")) << nom.toStdString();
}

// Calls the writing function itself, with its own list of roots and no window. A path is checked
// at one moment and written at a later one, and the folder can change in between, so the writer
// has to check again where it is really about to write.
TEST_F(PilotageTest, SwappedFolderIsRefusedAtTheWrite) {
    QDir().mkpath(racine.path() + "/permis/sous");
    QDir().mkpath(racine.path() + "/interdit");
    const QStringList racines{racine.path() + "/permis"};
    QString erreur;
    bool existe = false;
    EXPECT_TRUE(pilotage::ecrireSansRemplacer(racine.path() + "/permis/sous/a.png", "x", &erreur, &existe, &racines));
    // The folder checked became a link after the check: the file does not go there.
    ASSERT_TRUE(QDir(racine.path() + "/permis").rename("sous", "sous-vrai"));
    ASSERT_TRUE(QFile::link(racine.path() + "/interdit", racine.path() + "/permis/sous"));
    // The text of the path is as good as that of a.png a moment ago, but "sous" now leads to
    // "interdit". The write is refused for its place, so `existe`, which tells of a file already
    // there, stays false.
    EXPECT_FALSE(pilotage::ecrireSansRemplacer(racine.path() + "/permis/sous/b.png", "x", &erreur, &existe, &racines));
    EXPECT_FALSE(QFile::exists(racine.path() + "/interdit/b.png"));
    EXPECT_FALSE(existe);
}

// The work spins until its token is raised and has no other way out. If the window's end waited
// for it before raising the token, f.reset() would not return and the test would hang.
TEST_F(PilotageTest, TheEndRaisesTheTokensBeforeItWaits) {
    sansCatalogue();
    // Shared with the work, which runs on another thread, so the number outlives whichever side
    // ends first. It goes from 0 to 1 when the work has started and to 2 when it has seen the
    // token; finding 2 right after f.reset() proves that the end waited.
    auto etat = std::make_shared<std::atomic<int>>(0);
    pilote().travaux().lancer([etat](const CancelToken& jeton) {
        etat->store(1);
        while (!jeton.cancelled()) QThread::yieldCurrentThread();
        etat->store(2);
    });
    ASSERT_TRUE(arl_attente::attendreQue([&] { return etat->load() == 1; }, 5000));
    f.reset();  // returns only once the work has seen its token and ended
    EXPECT_EQ(etat->load(), 2);
}

// ---- settings writes and their undo

// ecrireReglages, waited for.
int ecrire(PilotageLocal& p, QList<std::pair<qint64, std::string>> e, const QString& libelle, const QString& client) {
    // -1 stands for no answer yet, because 0 is a real result, that of nothing written. The number
    // comes through a callback that may run after ecrireReglages has returned, so events are run
    // until it does.
    int ecrites = -1;
    p.ecrireReglages(std::move(e), libelle, client, [&](int n) { ecrites = n; });
    EXPECT_TRUE(arl_attente::attendreQue([&] { return ecrites >= 0; }, 10000));
    return ecrites;
}

// The text the engine itself writes for this exposure. Two calls with the same value give the same
// bytes, so tests can compare stored texts directly.
std::string exposition(double ev) {
    engine::DevelopParams d;
    d.exposure = float(ev);
    return engine::toJson(d);
}

TEST_F(PilotageTest, WritesSkipUnknownPhotosAndPushOnePass) {
    CONSTRUIRE();
    const qint64 inconnu = 987654;
    // The unknown photo stands between two known ones: it is passed over, the one after it is
    // still written, and the number returned counts the two real writes.
    EXPECT_EQ(ecrire(pilote(), {{ids[0], exposition(1)}, {inconnu, exposition(1)}, {ids[1], exposition(1)}}, "L", "C"), 2);
    ASSERT_EQ(pilote().passages().size(), 1);
    const auto& passe = pilote().passages()[0];
    ASSERT_EQ(passe.ecritures.size(), 2);
    EXPECT_EQ(passe.ecritures[0].photo, ids[0]);
    EXPECT_EQ(passe.ecritures[1].photo, ids[1]);
    // "{}" is what construire stored, so the text from before is kept as it was and not rewritten
    // by the engine.
    EXPECT_EQ(passe.ecritures[0].avant, "{}");
    EXPECT_EQ(passe.ecritures[1].apres, texte(ids[1]));
    EXPECT_EQ(f->catalogue()->developHistory(ids[0], 1)[0].label, "L");
    // Nothing known: nothing pushed.
    EXPECT_EQ(ecrire(pilote(), {{inconnu, exposition(2)}}, "L", "C"), 0);
    EXPECT_EQ(pilote().passages().size(), 1);
}

TEST_F(PilotageTest, TheShownPhotoStoresTheViewsOwnText) {
    CONSTRUIRE();
    f->espaceDeveloppement().showDetailForRow(f->modele()->rowForId(ids[2]));
    // Makes sure the view has really taken the photo up: otherwise the write would go straight to
    // the catalogue and this test would check the wrong route.
    ASSERT_EQ(f->vueDeveloppement()->idPhotoAffichee(), std::optional<qint64>(ids[2]));
    // The same settings laid out otherwise: the view stores its own text.
    const std::string court =
        QJsonDocument::fromJson(QByteArray::fromStdString(exposition(0.75))).toJson(QJsonDocument::Indented).toStdString();
    // The text passed in is indented, the one the view stores is not.
    EXPECT_EQ(ecrire(pilote(), {{ids[2], court}}, "Vue", "C"), 1);
    ASSERT_EQ(pilote().passages().size(), 1);
    const std::string apres = pilote().passages()[0].ecritures[0].apres;
    // The pass has to remember what was really stored. The view loads the settings and writes them
    // in its own layout, so the text given by the caller is not it. The three checks tie the pass
    // to the view and to the catalogue.
    EXPECT_NE(apres, court);
    EXPECT_EQ(apres, engine::toJson(f->vueDeveloppement()->session().params()));
    EXPECT_EQ(apres, texte(ids[2]));
}

TEST_F(PilotageTest, RefusedCatalogueWritesNothingAndPushesNoPass) {
    CONSTRUIRE();
    controle::poserLectureSeule(false);
    f->espaceDeveloppement().showDetailForRow(f->modele()->rowForId(ids[2]));
    // The catalogue refuses writes for as long as this handle lives, which is to the end of the
    // test.
    const std::shared_ptr<void> suspension = f->catalogue()->suspendWritesForImport();
    Client c;
    ASSERT_TRUE(c.connecte());
    // Both routes are tried: ids[2] is shown and goes through the develop view, ids[0] goes
    // straight to the catalogue. The reply stays "ok" with 0 written, so a client has to read the
    // number, and a pass without a write is not put on the undo list.
    for (qint64 id : {ids[2], ids[0]}) {
        const QJsonObject r = c.envoyer("set_settings", {{"settings", QJsonObject{{"exposure", 0.5}}}, {"photo_ids", idsJson({id})}});
        ASSERT_TRUE(r.value("ok").toBool()) << erreurDe(r).toStdString();
        EXPECT_EQ(resultatDe(r).value("written").toInt(), 0);
    }
    EXPECT_EQ(pilote().passages().size(), 0);
}

TEST_F(PilotageTest, UndoLastRestoresWhatIsUnchangedAndKeepsTheRest) {
    CONSTRUIRE();
    controle::poserLectureSeule(false);
    // An empty stored text in place of "{}". The undo at the end gives it back as "{}", the
    // default settings in another form, so the text from before is not always restored to the
    // byte.
    ASSERT_TRUE(f->catalogue()->setDevelopParams(ids[3], ""));
    Client c;
    ASSERT_TRUE(c.connecte());
    EXPECT_EQ(erreurDe(c.envoyer("undo_last")), QStringLiteral("Rien à annuler : aucun passage du pilotage dans cette session."));
    const QJsonObject r = c.envoyer("set_settings", {{"settings", QJsonObject{{"exposure", 0.5}}},
                                                     {"photo_ids", idsJson({ids[0], ids[1], ids[3]})}}, false, "Robot");
    ASSERT_EQ(resultatDe(r).value("written").toInt(), 3);
    // By hand on the first; the same values in another key order on the second.
    ASSERT_TRUE(f->catalogue()->setDevelopParams(ids[0], exposition(2)));
    QJsonObject inverse;
    // QJsonObject keeps its keys sorted, so another order cannot be had by way of it. The text is
    // put together by hand from the reversed keys.
    const QJsonObject lu = QJsonDocument::fromJson(QByteArray::fromStdString(texte(ids[1]))).object();
    QStringList cles = lu.keys();
    std::reverse(cles.begin(), cles.end());
    QByteArray reordonne = "{";
    for (const QString& k : cles) {
        if (reordonne.size() > 1) reordonne += ",";
        // QJsonDocument writes out an object or an array and not a lone value. The value is
        // therefore wrapped in an array of one and the brackets cut off again: [0.5] becomes 0.5,
        // and the key goes in front.
        reordonne += QJsonDocument(QJsonArray{lu.value(k)}).toJson(QJsonDocument::Compact).mid(1).chopped(1).prepend(
            ("\"" + k + "\":").toUtf8());
    }
    reordonne += "}";
    ASSERT_NE(reordonne.toStdString(), texte(ids[1]));
    ASSERT_TRUE(f->catalogue()->setDevelopParams(ids[1], reordonne.toStdString()));
    // The bytes differ and the normalised settings are equal. This has to hold before the undo, or
    // the case would not show that undo compares settings and not text.
    ASSERT_EQ(normaliserReglages(reordonne.toStdString()), normaliserReglages(texte(ids[1])));

    const QJsonObject u = c.envoyer("undo_last", {}, false, "Robot");
    ASSERT_TRUE(u.value("ok").toBool()) << erreurDe(u).toStdString();
    EXPECT_EQ(resultatDe(u).value("undone").toString(), "Exposition +0,50");
    // Three were written. The first has since been set to 2 by hand and is left alone; the second
    // holds the same values in another order and counts as unchanged, as does the third. That
    // makes 2 restored and 1 kept.
    EXPECT_EQ(resultatDe(u).value("restored").toInt(), 2);
    EXPECT_EQ(resultatDe(u).value("kept_changed_since").toInt(), 1);
    EXPECT_EQ(texte(ids[0]), exposition(2));
    EXPECT_EQ(texte(ids[1]), "{}");
    EXPECT_EQ(texte(ids[3]), "{}");
    EXPECT_EQ(f->catalogue()->developHistory(ids[1], 1)[0].label, "Annuler\u00a0: Exposition +0,50");
    EXPECT_EQ(PA::ligneEtat(*f), QStringLiteral("Piloté par Robot\u00a0: «\u00a0Exposition +0,50\u00a0» annulé sur 2 photos."));
    // The pass leaves the list although one of its photos was kept, so a second undo would not
    // come back to it.
    EXPECT_EQ(pilote().passages().size(), 0);
}

TEST_F(PilotageTest, TheStackKeepsTheTwentyNewestAndUndoNeedsAWritableCatalogue) {
    CONSTRUIRE();
    controle::poserLectureSeule(false);
    // One more pass than the list holds. They set the exposure to 0.1, 0.2 and so on up to 2.1 and
    // are labelled with their number, so the first to go is "1" and the labels left run from "2"
    // to "21".
    for (int i = 1; i <= 21; ++i) ASSERT_EQ(ecrire(pilote(), {{ids[0], exposition(i / 10.0)}}, QString::number(i), "C"), 1);
    ASSERT_EQ(pilote().passages().size(), PilotageLocal::kPassagesMax);
    EXPECT_EQ(pilote().passages().first().libelle, "2");
    EXPECT_EQ(pilote().passages().last().libelle, "21");
    Client c;
    ASSERT_TRUE(c.connecte());
    {
        const std::shared_ptr<void> suspension = f->catalogue()->suspendWritesForImport();
        // A refused undo leaves the list at its full size: the pass can still be undone once the
        // catalogue takes writes again.
        EXPECT_EQ(erreurDe(c.envoyer("undo_last")), QStringLiteral("Aucun catalogue modifiable ouvert."));
        EXPECT_EQ(pilote().passages().size(), PilotageLocal::kPassagesMax);
    }
    // The newest goes first, each one giving back the text of the pass before it. Undoing "2"
    // therefore leaves what pass 1 wrote, an exposure of 0.1, and not the initial "{}": pass 1
    // itself had dropped off the list, so nothing is left to undo it.
    for (int i = 21; i >= 2; --i) {
        const QJsonObject u = c.envoyer("undo_last");
        ASSERT_TRUE(u.value("ok").toBool()) << erreurDe(u).toStdString();
        EXPECT_EQ(resultatDe(u).value("undone").toString(), QString::number(i));
        EXPECT_EQ(resultatDe(u).value("restored").toInt(), 1);
    }
    EXPECT_EQ(texte(ids[0]), exposition(0.1));
    EXPECT_FALSE(c.envoyer("undo_last").value("ok").toBool());
}

// ---- export tasks

using Resultats = QList<exporter::ExportResult>;

// Results as an exporter returns them: a success has a path and no error text, a failure an error
// text and no path.
exporter::ExportResult reussi(const QString& chemin) { return {true, chemin, {}, {}, false}; }
exporter::ExportResult rate(const QString& erreur) { return {false, {}, erreur, {}, false}; }

TEST_F(PilotageTest, TaskStates) {
    sansCatalogue();
    struct Cas {
        const char* nom;
        int photos;
        // What the exporter does for photo i; it may raise the token.
        std::function<Resultats(int, CancelToken*)> exporte;
        bool annulerApres;  // cancelled once the worker ended, before its end is handled
        const char* etat;
        int faits, fichiers, erreurs;
        bool horodatee;
    };
    // No photo at all is a failure, and its exporter is null because it is not called. Errors on
    // some photos still end in "done". A cancel that comes after the last photo changes nothing,
    // as no work was left. In the last case photo 0 is exported and the token is raised during
    // photo 1: one photo is done, photo 2 is not tried, and the result "Export annulé." is not
    // listed as an error.
    const Cas cas[] = {
        {"aucune photo", 0, nullptr, false, "failed", 0, 0, 0, false},
        {"deux fichiers, trois erreurs", 5,
         [](int i, CancelToken*) { return i < 2 ? Resultats{reussi(QString::number(i))} : Resultats{rate("Décodage impossible.")}; },
         false, "done", 5, 2, 3, false},
        {"annulée après la dernière", 2, [](int i, CancelToken*) { return Resultats{reussi(QString::number(i))}; }, true,
         "done", 2, 2, 0, false},
        {"interrompue", 3,
         [](int i, CancelToken* t) {
             if (i == 0) return Resultats{reussi("0")};
             t->cancel();
             return Resultats{rate("Export annulé.")};
         },
         false, "cancelled", 1, 1, 0, true},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.nom);
        auto t = std::make_shared<PilotageLocal::TacheExport>();
        t->id = "export-t";
        t->client = "C";
        t->total = k.photos;
        t->debut = QDateTime::currentDateTime();
        std::vector<PhotoRecord> photos(size_t(k.photos));
        // The id carries the photo's index to the exporter of the case.
        for (int i = 0; i < k.photos; ++i) photos[size_t(i)].id = i;
        // Called directly, on this thread, so the task can be looked at between the end of its
        // work and terminerTache, a moment that would be hard to catch through the window.
        PilotageLocal::executerTache(*t, photos, {}, false,
                                     [&](const PhotoRecord& p, const QList<exporter::ExportRecipe>&, const QString&, bool,
                                         const CancelToken* jeton) {
                                         // The exporter receives a token it can only read. The
                                         // interrupted case has to raise it in the middle of the
                                         // work, as another thread would, hence the cast; the
                                         // token itself belongs to the task and is not const.
                                         return k.exporte(int(p.id), const_cast<CancelToken*>(jeton));
                                     });
        // The cancel is put together by hand, a time and a raised token. In the interrupted case
        // the exporter has already raised the token, so the time alone is added.
        if (k.annulerApres || k.horodatee) t->annuleeA = QDateTime::currentDateTime();
        if (k.annulerApres) t->annulation.cancel();
        // Until terminerTache has run, the state does not say how the task ended, even when its
        // photos are done: it reads "running", or "cancelling" once a cancel time is set.
        EXPECT_EQ(pilote().etatTache(*t).value("state").toString(), k.annulerApres || k.horodatee ? "cancelling" : "running");
        pilote().terminerTache(t);
        const QJsonObject e = pilote().etatTache(*t);
        EXPECT_EQ(e.value("state").toString(), k.etat);
        EXPECT_EQ(e.value("done").toInt(), k.faits);
        // For the interrupted case 3 - 1 = 2: the photo during which the token was raised counts
        // as remaining, not as done.
        EXPECT_EQ(e.value("remaining").toInt(), k.photos - k.faits);
        EXPECT_EQ(e.value("files").toArray().size(), k.fichiers);
        EXPECT_EQ(e.value("errors").toArray().size(), k.erreurs);
        // The time is dropped when the cancel came too late to matter, so a task that ended as
        // "done" does not also claim to have been cancelled.
        EXPECT_EQ(e.contains("cancelled_at"), k.horodatee);
        EXPECT_TRUE(e.contains("finished_at"));
        // French uses the singular for 0 and for 1, the plural from 2 on.
        const QString notice = k.fichiers == 0   ? QStringLiteral("0 fichier exporté.")
                               : k.fichiers == 1 ? QStringLiteral("1 fichier exporté.")
                                                 : QStringLiteral("%1 fichiers exportés.").arg(k.fichiers);
        EXPECT_EQ(PA::ligneEtat(*f), QStringLiteral("Piloté par C\u00a0: ") +
                                         (k.horodatee ? QStringLiteral("Export annulé\u00a0: ") : QString()) + notice);
    }
}

// An exporter that holds each photo until its task is cancelled; it counts
// the photos it entered into a counter of its own, which outlives the test.
PilotageLocal::Exporteur exporteurRetenu(std::shared_ptr<std::atomic<int>> enCours) {
    return [enCours](const PhotoRecord&, const QList<exporter::ExportRecipe>&, const QString&, bool, const CancelToken* t) {
        enCours->fetch_add(1);
        while (!cancelRequested(t)) QThread::yieldCurrentThread();
        return Resultats{rate("Export annulé.")};
    };
}

TEST_F(PilotageTest, ExportWaitsAndCancelsTogether) {
    CONSTRUIRE();
    controle::poserLectureSeule(false);
    const QString sortie = dossierPhotos("a_b") + "/sortie";
    Client c;
    ASSERT_TRUE(c.connecte());
    EXPECT_EQ(erreurDe(c.envoyer("export_status", {{"task_id", "export-9"}})),
              QStringLiteral("Tâche d'export inconnue : « export-9 » (voir get_status, champ exports)."));
    // Without a task id the command means every running task. With none running it answers a count
    // of 0 and not an error, unlike an id that is not known.
    QJsonObject r = c.envoyer("export_cancel");
    EXPECT_EQ(resultatDe(r).value("count").toInt(), 0);

    auto enCours = std::make_shared<std::atomic<int>>(0);
    pilote().remplacerExporteur(exporteurRetenu(enCours));
    const QJsonObject arguments{{"output_dir", sortie}, {"photo_ids", idsJson({ids[0], ids[1]})}};
    // Two exports of the same photos: the first does not wait and is answered while it runs; the
    // second asks for 1000 seconds, which the handler brings down to 300, and is answered when its
    // task ends.
    for (int attente : {0, 1000}) {
        QJsonObject a = arguments;
        a.insert("wait_seconds", attente);
        if (attente == 0) {
            r = c.envoyer("export", a);
            ASSERT_TRUE(r.value("ok").toBool()) << erreurDe(r).toStdString();
            EXPECT_EQ(resultatDe(r).value("state").toString(), "running");
            EXPECT_EQ(resultatDe(r).value("task_id").toString(), "export-1");
            EXPECT_EQ(pilote().derniereAttenteExport(), 0);
        } else {
            // Answered only when the task ends: sent without waiting here.
            c.socket().write(QJsonDocument(QJsonObject{{"id", 100}, {"commande", "export"}, {"arguments", a},
                                                       {"jeton", controle::jetonLocal()}})
                                 .toJson(QJsonDocument::Compact) + '\n');
            c.socket().flush();
            // The second request was only written to the socket. The recorded wait turning to 300
            // tells that the handler has taken it up, and shows the upper bound at the same time.
            // Its id of 100 stays clear of the numbers that envoyer gives out.
            ASSERT_TRUE(arl_attente::attendreQue([&] { return pilote().derniereAttenteExport() == 300; }, 10000));
        }
    }
    // envoyer can be used although an export is still waiting on the same connection: the held
    // reply is not sent before its task ends, so the next line is the one for this request.
    const QJsonObject statut = resultatDe(c.envoyer("get_status")).value("exports").toObject();
    EXPECT_EQ(statut.value("running").toInt(), 2);
    EXPECT_EQ(statut.value("tasks").toArray().size(), 2);
    // At least one worker must be inside a photo before the cancel. Waiting for both would suppose
    // that the two tasks run at the same time.
    ASSERT_TRUE(arl_attente::attendreQue([&] { return enCours->load() >= 1; }, 10000));
    // Both tasks at once: the waiting export is answered at its end, then the cancel.
    c.socket().write(QJsonDocument(QJsonObject{{"id", 101}, {"commande", "export_cancel"}, {"arguments", QJsonObject()},
                                               {"jeton", controle::jetonLocal()}})
                         .toJson(QJsonDocument::Compact) + '\n');
    c.socket().flush();
    QMap<int, QJsonObject> recues;
    // The two replies may arrive in one go or apart, so whatever lines are there are read on each
    // turn and filed by id. Their ids are checked afterwards, as two lines alone would not show
    // which requests they answer.
    ASSERT_TRUE(arl_attente::attendreQue([&] {
        while (c.socket().canReadLine()) {
            const QJsonObject o = QJsonDocument::fromJson(c.socket().readLine()).object();
            recues.insert(o.value("id").toInt(), o);
        }
        return recues.size() == 2;
    }, 10000));
    ASSERT_TRUE(recues.contains(100) && recues.contains(101));
    EXPECT_EQ(resultatDe(recues[100]).value("task_id").toString(), "export-2");
    EXPECT_EQ(resultatDe(recues[100]).value("state").toString(), "cancelled");
    const QJsonObject annulation = recues[101];
    const QJsonArray taches = resultatDe(annulation).value("tasks").toArray();
    ASSERT_EQ(resultatDe(annulation).value("count").toInt(), 2);
    for (const QJsonValue& t : taches) {
        EXPECT_EQ(t.toObject().value("state").toString(), "cancelled");
        // The exporter returned "Export annulé." for the photo it was holding. That is neither a
        // photo done nor an error to report, only the effect of the cancel.
        EXPECT_EQ(t.toObject().value("done").toInt(), 0);
        EXPECT_TRUE(t.toObject().value("errors").toArray().isEmpty());
    }
    // A second cancel keeps the first time.
    const QString premiere = taches[0].toObject().value("cancelled_at").toString();
    // The task has ended already. Cancelling it by name is still answered, with the time of the
    // first cancel.
    r = c.envoyer("export_cancel", {{"task_id", "export-1"}});
    EXPECT_EQ(resultatDe(r).value("cancelled_at").toString(), premiere);
    EXPECT_EQ(resultatDe(c.envoyer("get_status")).value("exports").toObject().value("running").toInt(), 0);
}

TEST_F(PilotageTest, ExportOfThreePhotosThroughTheSocket) {
    CONSTRUIRE();
    controle::poserLectureSeule(false);
    Client c;
    ASSERT_TRUE(c.connecte());
    const QString sortie = dossierPhotos("a_b") + "/sortie";
    // The reply is held until the export is over, so one answer carries the final state and the
    // files. envoyer gives up after 20 seconds, well before the 60 asked for here.
    const QJsonObject r = c.envoyer("export", {{"output_dir", sortie}, {"photo_ids", idsJson({ids[0], ids[1], ids[2]})},
                                              {"wait_seconds", 60}}, false, "Script");
    ASSERT_TRUE(r.value("ok").toBool()) << erreurDe(r).toStdString();
    const QJsonObject e = resultatDe(r);
    EXPECT_EQ(e.value("state").toString(), "done") << QJsonDocument(e).toJson().toStdString();
    const QJsonArray fichiers = e.value("files").toArray();
    ASSERT_EQ(fichiers.size(), 3);
    for (const QJsonValue& v : fichiers) EXPECT_TRUE(QFileInfo(v.toString()).isFile()) << v.toString().toStdString();
    EXPECT_EQ(PA::ligneEtat(*f), QStringLiteral("Piloté par Script\u00a0: 3 fichiers exportés."));
}

TEST_F(PilotageTest, ExportDestinationOutsideTheRootsNeedsConfirmation) {
    CONSTRUIRE();
    controle::poserLectureSeule(false);
    const QString dehors = racine.path() + "/ailleurs";
    const QString fichier = dossierPhotos("a_b") + "/recette.json";
    {
        QFile r(fichier);
        ASSERT_TRUE(r.open(QIODevice::WriteOnly));
        // A link inside the roots whose target lies outside them.
        QDir().mkpath(dehors);
        ASSERT_TRUE(QFile::link(dehors, dossierPhotos("a_b") + "/vers"));
        // The output folder is within the roots, and so is the subfolder by its name, but "vers"
        // is the link made above and leads out. Checking "output_dir" alone would let the files
        // through; the recipe's subfolder has to be resolved as well.
        r.write(R"([{"name": "Fuite", "subfolder": "vers", "enabled": true, "settings": {"format": 0}}])");
    }
    Client c;
    ASSERT_TRUE(c.connecte());
    const QJsonObject a{{"output_dir", dossierPhotos("a_b")}, {"photo_ids", idsJson({ids[0]})}, {"recipe", fichier}};
    QJsonObject r = c.envoyer("export", a);
    EXPECT_TRUE(erreurDe(r).startsWith("Chemin hors des dossiers du catalogue : ")) << erreurDe(r).toStdString();
    // The refusal comes before a task is made, so nothing remains in the list for a request that
    // was turned down.
    EXPECT_TRUE(pilote().tachesExport().isEmpty());
    r = c.envoyer("export", a, true);
    EXPECT_TRUE(r.value("ok").toBool()) << erreurDe(r).toStdString();
}

TEST_F(PilotageTest, ClosingTheWindowDuringABigExportReturnsQuickly) {
    CONSTRUIRE();
    controle::poserLectureSeule(false);
    // A 24 MP photo in place of the first one.
    QImage grande(6000, 4000, QImage::Format_RGB32);
    for (int y = 0; y < grande.height(); ++y) {
        auto* ligne = reinterpret_cast<QRgb*>(grande.scanLine(y));
        for (int x = 0; x < grande.width(); ++x) ligne[x] = qRgb(x & 255, y & 255, (x ^ y) & 255);
    }
    // The picture is saved under the path the catalogue already knows. The record itself is not
    // touched; the export opens the larger file.
    const QString chemin0 = QString::fromStdString(f->catalogue()->photoById(ids[0])->file_path.str());
    ASSERT_TRUE(grande.save(chemin0, "JPEG", 95));
    Client c;
    ASSERT_TRUE(c.connecte());
    const QJsonObject r = c.envoyer("export", {{"output_dir", dossierPhotos("a_b") + "/grande"}, {"photo_ids", idsJson({ids[0]})},
                                              {"recipe", "TIFF 16 bits (archive)"}});
    ASSERT_TRUE(r.value("ok").toBool()) << erreurDe(r).toStdString();
    // No wait was asked for, so the reply comes while the export is under way, which the rest of
    // the test needs.
    EXPECT_EQ(resultatDe(r).value("state").toString(), "running");
    QElapsedTimer montre;
    montre.start();
    // Destroying the window raises the task's token and waits for its worker. With a single photo
    // there is no gap between photos to stop in, so the time measured is how soon the export heeds
    // the token within one.
    f.reset();
    std::printf("[pilotage] window closed during a 24 MP export in %lld ms\n", static_cast<long long>(montre.elapsed()));
    // Within a second (an export run to its end takes many seconds); an
    // instrumented build runs several times slower.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    constexpr qint64 kFermetureMs = 5000;
#else
    constexpr qint64 kFermetureMs = 1000;
#endif
    EXPECT_LT(montre.elapsed(), kFermetureMs);
}

// ---- previews

TEST_F(PilotageTest, PreviewInAClosedFolderPrunedToFifty) {
    CONSTRUIRE();
    Client c;
    ASSERT_TRUE(c.connecte());
    EXPECT_EQ(erreurDe(c.envoyer("render_preview", {{"photo_id", ids[0]}, {"size", 64}})),
              QStringLiteral("« size » va de 128 à 2048 pixels."));
    EXPECT_EQ(erreurDe(c.envoyer("render_preview", {{"photo_id", 424242}})),
              QStringLiteral("Aucune photo à rendre : passez « photo_id » (voir list_photos)."));
    // A missing file renders nothing.
    QJsonObject r = c.envoyer("render_preview", {{"photo_id", ids[size_t(reels)]}});
    // The photo is the first of axb, known to the catalogue but without a file. The text after the
    // fixed beginning comes from the exporter and is left open.
    EXPECT_TRUE(erreurDe(r).startsWith(QStringLiteral("Rendu impossible\u00a0: "))) << erreurDe(r).toStdString();

    const QString apercus = PilotageLocal::dossierApercus();
    EXPECT_EQ(apercus, support + "/apercus");
    // Old previews and what is not one.
    QDir().mkpath(apercus + "/20000101-000000-000-1-abcdef");
    QDir().mkpath(apercus + "/garder");
    // A preview folder's name begins with its time, so names sort by age. With the one dated
    // 20000101 there are 56 old folders, and the new preview makes 57; pruning keeps the newest
    // kApercusGardes of them. "garder" does not have the form of a preview's name, so it is
    // neither counted nor removed, hence the + 1 below.
    for (int i = 0; i < 55; ++i) QDir().mkpath(apercus + QStringLiteral("/20010101-000000-%1-7-zzzzzz").arg(i, 3, 10, QLatin1Char('0')));
    r = c.envoyer("render_preview", {{"photo_id", ids[0]}, {"size", 256}});
    ASSERT_TRUE(r.value("ok").toBool()) << erreurDe(r).toStdString();
    const QJsonObject e = resultatDe(r);
    const QString fichier = e.value("path").toString();
    EXPECT_TRUE(fichier.startsWith(apercus + "/")) << fichier.toStdString();
    EXPECT_TRUE(fichier.endsWith(".png"));
    // The size is that of the longer side, whichever way the photo is turned.
    EXPECT_EQ(std::max(e.value("width").toInt(), e.value("height").toInt()), 256);
    QImage lue(fichier);
    EXPECT_EQ(lue.width(), e.value("width").toInt());
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(apercus).constData(), &st), 0);
    // The folder was made above by mkpath with the usual permissions, so 0700 exactly, special
    // bits included, shows that the handler closed it to the group and to others even though it
    // existed before. lstat is used so that a link would be seen as one.
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    const QStringList restants = QDir(apercus).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    EXPECT_EQ(restants.size(), PilotageLocal::kApercusGardes + 1);
    EXPECT_TRUE(restants.contains("garder"));
    EXPECT_FALSE(restants.contains("20000101-000000-000-1-abcdef"));
    EXPECT_TRUE(restants.contains(QFileInfo(fichier).dir().dirName()));
}


// ---- photo summaries

TEST_F(PilotageTest, EditedComesFromHistoryReadOnceForThePage) {
    CONSTRUIRE();
    Catalog& cat = *f->catalogue();
    ASSERT_TRUE(cat.appendDevelopHistory(ids[1], exposition(1), "Main"));
    // Settings without any history step: not edited.
    ASSERT_TRUE(cat.setDevelopParams(ids[2], exposition(1)));
    // The ids of a page are passed together and those with a history step come back. ids[2] has
    // settings without a step and is not among them, so "edited" follows the history and not the
    // stored text.
    EXPECT_EQ(idsEdites(cat, {ids[0], ids[1], ids[2]}), std::set<std::int64_t>{ids[1]});
    EXPECT_TRUE(idsEdites(cat, {}).empty());
    Client c;
    ASSERT_TRUE(c.connecte());
    const QJsonObject r = resultatDe(c.envoyer("list_photos", {{"limit", 1000}}));
    const QJsonArray photos = r.value("photos").toArray();
    ASSERT_EQ(photos.size(), qsizetype(ids.size()));
    for (const QJsonValue& v : photos) {
        const qint64 id = v.toObject().value("id").toInteger();
        // Checked on every photo of the page, since marking too many would otherwise go unnoticed.
        EXPECT_EQ(v.toObject().value("edited").toBool(), id == ids[1]) << id;
    }
    ASSERT_TRUE(c.envoyer("set_selection", {{"photo_ids", idsJson({ids[1], ids[2]})}}).value("ok").toBool());
    const QJsonArray choisies = resultatDe(c.envoyer("get_selection")).value("photos").toArray();
    ASSERT_EQ(choisies.size(), 2);
    for (const QJsonValue& v : choisies)
        EXPECT_EQ(v.toObject().value("edited").toBool(), v.toObject().value("id").toInteger() == ids[1]);
    // Without a catalogue nothing is edited.
    PhotoRecord r0 = *cat.photoById(ids[1]);
    EXPECT_FALSE(resumePhoto(r0, static_cast<Catalog*>(nullptr)).value("edited").toBool());
    EXPECT_TRUE(resumePhoto(r0, &cat).value("edited").toBool());
}

// ---- Auto runs

TEST_F(PilotageTest, RunAutoRefusals) {
    CONSTRUIRE();
    // This destroys the window and opens another on the same catalogue, so the client and the
    // pointer to the panel have to be taken after it.
    AVEC_PANNEAU_AUTO();
    controle::poserLectureSeule(false);
    PanneauAuto* panneau = PA::panneau(*f);
    ASSERT_NE(panneau, nullptr);
    Client c;
    ASSERT_TRUE(c.connecte());
    const QJsonArray une = idsJson({ids[0]});
    struct Cas {
        QJsonObject arguments;
        QString erreur;
    };
    // The mode is matched with its case and judged first. "editing" is a known name with a refusal
    // of its own. The photos and the set of preferences come next, and the last case passes both
    // earlier checks, which is why the panel ends on the mode it asked for.
    const Cas cas[] = {
        {{{"mode", "Culling"}, {"photo_ids", une}}, QStringLiteral("« mode » vaut culling, editing ou retouching.")},
        {{{"photo_ids", une}}, QStringLiteral("« mode » vaut culling, editing ou retouching.")},
        {{{"mode", "editing"}, {"photo_ids", une}},
         QStringLiteral("Le mode editing (recadrage automatique) n'est pas présent dans cette version : utilisez culling ou "
                        "retouching.")},
        {{{"mode", "retouching"}, {"photo_ids", idsJson({987654})}},
         QStringLiteral("Photo inconnue au catalogue : 987654 (voir list_photos).")},
        {{{"mode", "retouching"}, {"preset", "Inconnu"}, {"photo_ids", une}},
         QStringLiteral("Jeu de préférences inconnu pour retouching : « Inconnu ». Connus : aucun.")},
    };
    // The panel starts on another mode than the one the last case asks for, so that the change
    // checked below cannot be there by chance.
    panneau->choisirMode(PanneauAuto::Culling);
    for (const Cas& k : cas) EXPECT_EQ(erreurDe(c.envoyer("run_auto", k.arguments)), k.erreur);
    // The refused set left the panel on the mode asked, with nothing started.
    EXPECT_EQ(panneau->modeCourant(), PanneauAuto::Retouching);
    EXPECT_FALSE(panneau->passageEnCours());
    EXPECT_TRUE(pilote().passages().isEmpty());
    {
        const std::shared_ptr<void> suspension = f->catalogue()->suspendWritesForImport();
        // run_auto refuses outright when the catalogue takes no writes, whereas set_settings
        // answers "ok" with 0 written.
        EXPECT_EQ(erreurDe(c.envoyer("run_auto", {{"mode", "retouching"}, {"photo_ids", une}})),
                  QStringLiteral("Catalogue en lecture seule : l'Auto ne peut rien écrire."));
    }
}

TEST_F(PilotageTest, RunAutoAnswersWhenThePassEndsAndOnlyItsOwnPassIsUndone) {
    CONSTRUIRE();
    AVEC_PANNEAU_AUTO();
    controle::poserLectureSeule(false);
    PanneauAuto* panneau = PA::panneau(*f);
    ASSERT_NE(panneau, nullptr);
    Client c;
    ASSERT_TRUE(c.connecte());
    const QJsonObject r =
        c.envoyer("run_auto", {{"mode", "retouching"}, {"photo_ids", idsJson({ids[0], ids[1]})}}, false, "Robot");
    ASSERT_TRUE(r.value("ok").toBool()) << erreurDe(r).toStdString();
    // The answer comes once the pass is over.
    EXPECT_FALSE(panneau->passageEnCours());
    const QJsonObject e = resultatDe(r);
    EXPECT_EQ(e.value("mode").toString(), "retouching");
    EXPECT_EQ(e.value("photos").toInt(), 2);
    const QString resume = e.value("summary").toString();
    // How many photos the pass changes depends on the images, so only the total at the end of the
    // summary is fixed.
    EXPECT_TRUE(resume.endsWith(QStringLiteral(" sur 2."))) << resume.toStdString();
    EXPECT_EQ(PA::ligneEtat(*f), QStringLiteral("Piloté par Robot\u00a0: ") + resume);
    ASSERT_EQ(pilote().passages().size(), 1);
    const PilotageLocal::PassageAnnulable& passe = pilote().passages().first();
    EXPECT_TRUE(passe.autoPasse);
    EXPECT_EQ(passe.libelle, "Auto retouching");
    EXPECT_EQ(passe.catalogue, chemin);
    // The pass is known by the state object the panel made for it, held as a weak pointer. An undo
    // can then tell whether the panel's last pass is still this one, without keeping the object
    // alive.
    EXPECT_EQ(passe.passeAuto.lock(), std::shared_ptr<const void>(panneau->etatDuPassage()));

    // A pass run by hand since is the panel's last: the client's cannot be undone.
    ASSERT_TRUE(panneau->appliquerA({ids[2]}));
    QTRY_VERIFY_WITH_TIMEOUT(!panneau->passageEnCours(), 20000);
    // The pass run by hand has given the panel another state object. Either the old one is gone
    // and lock() is null, or it lives and differs; in both cases the client's pass is no longer
    // the panel's last.
    EXPECT_NE(pilote().passages().first().passeAuto.lock(), std::shared_ptr<const void>(panneau->etatDuPassage()));
    EXPECT_EQ(erreurDe(c.envoyer("undo_last")), QStringLiteral("Le dernier passage Auto ne peut plus être annulé."));
    // The entry is taken off the list even though the undo was refused, as it could not succeed
    // later either.
    EXPECT_TRUE(pilote().passages().isEmpty());
}

TEST_F(PilotageTest, TheAutoWatchAnswersAtTheFirstTickOrWhenThePanelGoes) {
    sansCatalogue();
    // A bare object stands in for the panel: the watch asks its questions through the two
    // functions in `suivi` and needs the panel itself only to learn that it has gone.
    auto* panneau = new QObject;
    struct Recu {
        int fois = 0;
        bool ok = false;
        QJsonValue valeur;
    };
    // Shared by the copies of the reply function that the two watches keep, so they count into the
    // same place. `fois` shows that a request is answered once and not at each tick.
    auto recu = std::make_shared<Recu>();
    auto reponse = [recu](bool ok, const QJsonValue& v) {
        ++recu->fois;
        recu->ok = ok;
        recu->valeur = v;
    };
    PilotageLocal::SuiviAuto suivi;
    suivi.panneau = panneau;
    suivi.enCours = [] { return false; };
    suivi.resume = [] { return QStringLiteral("Fini"); };
    suivi.mode = "retouching";
    suivi.client = "C";
    suivi.photos = 3;
    // The pass is already over when the watch begins, so the first tick answers. The answer still
    // comes from the event loop and not from within this call, hence the wait.
    pilote().suivreAuto(suivi, reponse);
    QTRY_VERIFY(recu->fois == 1);
    EXPECT_EQ(pilote().derniersToursAuto(), 1);
    EXPECT_TRUE(recu->ok);
    EXPECT_EQ(recu->valeur.toObject(), (QJsonObject{{"mode", "retouching"}, {"photos", 3}, {"summary", "Fini"}}));
    ASSERT_EQ(pilote().passages().size(), 1);
    EXPECT_TRUE(pilote().passages().first().autoPasse);

    // Still running, then the panel is gone: the error, and nothing pushed.
    suivi.enCours = [] { return true; };
    pilote().suivreAuto(suivi, reponse);
    // Two ticks with the pass still running, and no further answer: the count stays at the 1 of
    // the first watch.
    QTRY_VERIFY(pilote().derniersToursAuto() >= 2);
    EXPECT_EQ(recu->fois, 1);
    // With the panel gone nothing can report the end of the pass. The watch has to notice it and
    // answer with an error, or the client would wait without end; the undo list keeps its single
    // entry.
    delete panneau;
    QTRY_VERIFY(recu->fois == 2);
    EXPECT_FALSE(recu->ok);
    EXPECT_EQ(recu->valeur.toString(), QStringLiteral("Le panneau Auto a disparu pendant le passage."));
    EXPECT_EQ(pilote().passages().size(), 1);
}

TEST_F(PilotageTest, UndoInAnotherCatalogueRestoresNothing) {
    CONSTRUIRE();
    controle::poserLectureSeule(false);
    // A second catalogue holding the same photo ids.
    f.reset();
    // The window was closed first, so the catalogue file is copied while no one has it open. The
    // copy holds the same ids with the same texts, which is what could deceive an undo that looked
    // at ids alone.
    const QString copie = racine.path() + "/cat/copie.vtcat";
    ASSERT_TRUE(QFile::copy(chemin, copie));
    ouvrir();
    Client c;
    ASSERT_TRUE(c.connecte());
    const QJsonObject r = c.envoyer("set_settings", {{"settings", QJsonObject{{"exposure", 0.5}}},
                                                     {"photo_ids", idsJson({ids[0], ids[1]})}});
    ASSERT_EQ(resultatDe(r).value("written").toInt(), 2);
    ASSERT_TRUE(f->openCatalogPath(copie));
    ASSERT_TRUE(arl_attente::attendreQue([&] { return QString::fromStdString(f->catalogue()->catalogPath()) == copie; }, 10000));
    const std::string avant0 = texte(ids[0]);
    // The pass remembers the catalogue it was written in. In another one its photos count as kept,
    // 0 restored and 2 kept, and neither text nor history is touched. The client's connection goes
    // on across the change of catalogue.
    const QJsonObject u = c.envoyer("undo_last");
    ASSERT_TRUE(u.value("ok").toBool()) << erreurDe(u).toStdString();
    EXPECT_EQ(resultatDe(u).value("restored").toInt(), 0);
    EXPECT_EQ(resultatDe(u).value("kept_changed_since").toInt(), 2);
    EXPECT_EQ(texte(ids[0]), avant0);
    EXPECT_EQ(pas(ids[0]), 0u);
}


// ---- presets and profiles

// A preset file beside the photos: exposure 0.7 and a film profile of its own.
QString fichierPreset(const QString& chemin) {
    // An empty return means that the file could not be written.
    QFile f(chemin);
    if (!f.open(QIODevice::WriteOnly)) return {};
    // The preset carries a film profile besides its exposure. Applying it through the control
    // handler must set the exposure and leave the profile empty, which the tests check with
    // clutDe.
    f.write(R"({"params": {"v": 1, "tone": {"exposure": 0.7}, "filmSim": {"clut": "Autre/Look.png", "strength": 80}}})");
    return chemin;
}

// The exposure is stored as a float, so 0.7 comes back slightly off as a double; callers compare
// within 1e-6 and not for equality.
double expositionDe(const std::string& texte) {
    engine::DevelopParams d;
    engine::fromJson(texte, &d, nullptr);
    return d.exposure;
}

std::string clutDe(const std::string& texte) {
    engine::DevelopParams d;
    engine::fromJson(texte, &d, nullptr);
    return d.filmSim.clut;
}

TEST_F(PilotageTest, ApplyPresetEmptiesTheProfileAndUndoRestoresWhatIsUnchanged) {
    CONSTRUIRE();
    controle::poserLectureSeule(false);
    engine::DevelopParams avecFilm;
    avecFilm.filmSim.clut = "Fuji/Velvia.png";
    ASSERT_TRUE(f->catalogue()->setDevelopParams(ids[0], engine::toJson(avecFilm)));
    // Two dots and an extension in capitals: the name shown drops the last extension only and
    // gives "Mon look.final", and ".JSON" must be recognised as a file just like ".json".
    const QString preset = fichierPreset(dossierPhotos("a_b") + "/Mon look.final.JSON");
    ASSERT_FALSE(preset.isEmpty());
    Client c;
    ASSERT_TRUE(c.connecte());
    const QJsonArray trois = idsJson({ids[0], ids[1], ids[2]});
    struct Cas {
        QJsonObject arguments;
        bool confirmer;
        QString debut;
    };
    // A name that looks like a file is read from the disk under the path rule, any other is looked
    // up in the store. The path outside appears twice: unconfirmed it is stopped by the path rule,
    // confirmed it gets further and fails because there is no such file. The photos are checked
    // too, and no case leaves a pass behind.
    const Cas refus[] = {
        {{{"photo_ids", trois}}, false, QStringLiteral("« name » manquant (voir list_presets).")},
        {{{"name", "relatif.JSON"}, {"photo_ids", trois}}, false, QStringLiteral("Chemin absolu attendu : « relatif.JSON ».")},
        {{{"name", racine.path() + "/dehors.json"}, {"photo_ids", trois}}, false,
         QStringLiteral("Chemin hors des dossiers du catalogue : ")},
        {{{"name", racine.path() + "/dehors.json"}, {"photo_ids", trois}}, true, QStringLiteral("Preset illisible\u00a0: ")},
        {{{"name", "Absent du magasin"}, {"photo_ids", trois}}, false, QStringLiteral("Preset introuvable : « Absent du magasin »")},
        {{{"name", preset}, {"photo_ids", idsJson({987654})}}, false,
         QStringLiteral("Photo inconnue au catalogue : 987654 (voir list_photos).")},
    };
    for (const Cas& k : refus) {
        const QString e = erreurDe(c.envoyer("apply_preset", k.arguments, k.confirmer));
        EXPECT_TRUE(e.startsWith(k.debut)) << e.toStdString();
    }
    EXPECT_TRUE(pilote().passages().isEmpty());

    const std::string avant1 = texte(ids[1]);
    QJsonObject r = c.envoyer("apply_preset", {{"name", preset}, {"photo_ids", trois}}, false, "Robot");
    ASSERT_TRUE(r.value("ok").toBool()) << erreurDe(r).toStdString();
    EXPECT_EQ(resultatDe(r).value("preset").toString(), "Mon look.final");
    EXPECT_EQ(resultatDe(r).value("written").toInt(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(expositionDe(texte(ids[size_t(i)])), 0.7, 1e-6);
        // Checked on all three, but it is ids[0] that matters: it had a profile of its own, and
        // the preset empties it and does not leave it or put its own in place.
        EXPECT_EQ(clutDe(texte(ids[size_t(i)])), "");
        EXPECT_EQ(f->catalogue()->developHistory(ids[size_t(i)], 1)[0].label, "Preset\u00a0: Mon look.final");
    }
    EXPECT_EQ(PA::ligneEtat(*f), QStringLiteral("Piloté par Robot\u00a0: preset «\u00a0Mon look.final\u00a0» sur 3 photos."));
    r = c.envoyer("undo_last");
    EXPECT_EQ(resultatDe(r).value("restored").toInt(), 3) << erreurDe(r).toStdString();
    // The profile lost to the preset is back, so the undo restores the whole of the settings and
    // not just the values the preset sets.
    EXPECT_EQ(clutDe(texte(ids[0])), "Fuji/Velvia.png");
    EXPECT_EQ(normaliserReglages(texte(ids[1])), normaliserReglages(avant1));

    // Again, with the second photo edited by hand in between.
    ASSERT_EQ(resultatDe(c.envoyer("apply_preset", {{"name", preset}, {"photo_ids", trois}})).value("written").toInt(), 3);
    ASSERT_TRUE(f->catalogue()->setDevelopParams(ids[1], exposition(-1)));
    r = resultatDe(c.envoyer("undo_last"));
    EXPECT_EQ(r.value("restored").toInt(), 2);
    EXPECT_EQ(r.value("kept_changed_since").toInt(), 1);
    EXPECT_EQ(texte(ids[1]), exposition(-1));
}

TEST_F(PilotageTest, ListPresetsNamesTheStoreAndItsPresets) {
    sansCatalogue();
    presets::LightroomPreset p;
    // The store belongs to the user and not to the test's folder, so the process number keeps this
    // name apart from that of another run.
    p.name = "Essai pilotage " + std::to_string(QCoreApplication::applicationPid());
    p.group = "Pilotage";
    const presets::PresetStore magasin(QFile::encodeName(PresetPanel::storeDir()).toStdString());
    std::string erreur;
    ASSERT_TRUE(magasin.save(p, &erreur)) << erreur;
    Client c;
    ASSERT_TRUE(c.connecte());
    const QJsonObject r = resultatDe(c.envoyer("list_presets"));
    EXPECT_EQ(r.value("store").toString(), PresetPanel::storeDir());
    bool vu = false;
    // The store may hold other presets, so this one is looked for by name and group and the length
    // of the list is not checked.
    for (const QJsonValue& v : r.value("presets").toArray())
        vu = vu || (v.toObject().value("name").toString() == QString::fromStdString(p.name) &&
                    v.toObject().value("group").toString() == "Pilotage");
    EXPECT_TRUE(vu);
    // The group's folder is taken away again so that the preset does not outlast the test.
    QDir(PresetPanel::storeDir() + "/Pilotage").removeRecursively();
}

TEST_F(PilotageTest, ProfilesAreListedAndAppliedByIdOrNameAndNoneClearsThem) {
    const QString films = racine.path() + "/films";
    for (const char* nom : {"Fuji/Velvia 50.png", "Kodak/Portra 400.png"}) {
        QDir().mkpath(QFileInfo(films + "/" + nom).absolutePath());
        // 64 by 64 is the size of a Hald image of level 4 (4 x 4 x 4 = 64), the smallest form of
        // film profile that makes do here. The plain grey does not matter, as nothing is rendered.
        QImage hald(64, 64, QImage::Format_RGB32);
        hald.fill(Qt::gray);
        ASSERT_TRUE(hald.save(films + "/" + nom));
    }
    CONSTRUIRE();
    // Set once the window is open and after SetUp has emptied the settings. The folder is read
    // when the profiles are asked for, so the window need not be made again.
    QSettings().setValue("filmsim/dossier", films);
    controle::poserLectureSeule(false);
    Client c;
    ASSERT_TRUE(c.connecte());
    const QJsonObject liste = resultatDe(c.envoyer("list_profiles"));
    const int n = liste.value("count").toInt();
    ASSERT_EQ(n, liste.value("profiles").toArray().size());
    QJsonObject velvia;
    for (const QJsonValue& v : liste.value("profiles").toArray())
        if (v.toObject().value("id").toString() == "Fuji/Velvia 50.png") velvia = v.toObject();
    // All three come from the file's path: the id is the path below the folder, the name is the
    // file name without its extension, the brand is the folder it lies in.
    EXPECT_EQ(velvia.value("name").toString(), "Velvia 50");
    EXPECT_EQ(velvia.value("brand").toString(), "Fuji");
    EXPECT_FALSE(velvia.value("imported_lut").toBool());

    const QJsonArray deux = idsJson({ids[0], ids[1]});
    // The strength is judged before the profile is looked up.
    EXPECT_EQ(erreurDe(c.envoyer("apply_profile", {{"profile", "Inconnu"}, {"strength", 100.5}, {"photo_ids", deux}})),
              QStringLiteral("« strength » va de 0 à 100."));
    // The name is trimmed before it is looked up, and the error quotes the trimmed form along with
    // the number of profiles known.
    EXPECT_EQ(erreurDe(c.envoyer("apply_profile", {{"profile", " Inconnu "}, {"photo_ids", deux}})),
              QStringLiteral("Profil introuvable : « Inconnu » (voir list_profiles, %1 profils).").arg(n));
    // Found by its name in lower case; the reply gives the id. A strength of 0 is a value like
    // another and must not be taken for an absent one, which would read as 100.
    QJsonObject r = c.envoyer("apply_profile", {{"profile", "velvia 50"}, {"strength", 0}, {"photo_ids", deux}}, false, "Robot");
    ASSERT_TRUE(r.value("ok").toBool()) << erreurDe(r).toStdString();
    EXPECT_EQ(resultatDe(r), (QJsonObject{{"profile", "Fuji/Velvia 50.png"}, {"strength", 0}, {"written", 2}}));
    EXPECT_EQ(clutDe(texte(ids[1])), "Fuji/Velvia 50.png");
    EXPECT_EQ(f->catalogue()->developHistory(ids[1], 1)[0].label, "Profil\u00a0: Velvia 50");
    // "none" in any case takes the profile away. The strength sent along has nothing to act on and
    // goes back to 100, not 30.
    r = c.envoyer("apply_profile", {{"profile", "NONE"}, {"strength", 30}, {"photo_ids", deux}});
    EXPECT_EQ(resultatDe(r), (QJsonObject{{"profile", ""}, {"strength", 100}, {"written", 2}}));
    EXPECT_EQ(clutDe(texte(ids[0])), "");
    EXPECT_EQ(f->catalogue()->developHistory(ids[0], 1)[0].label, "Profil\u00a0: aucun profil");
    // One target that cannot be read: none is written.
    ASSERT_TRUE(f->catalogue()->setDevelopParams(ids[1], "{pas du json"));
    const std::string avant0 = texte(ids[0]);
    // ids[0] comes first and could have been written; that its text is unchanged shows that both
    // targets are read beforehand.
    EXPECT_FALSE(c.envoyer("apply_profile", {{"profile", "Fuji/Velvia 50.png"}, {"photo_ids", deux}}).value("ok").toBool());
    EXPECT_EQ(texte(ids[0]), avant0);
    // The profile set and the profile cleared. The refused requests added none.
    EXPECT_EQ(pilote().passages().size(), 2);
}

// ---- French editing commands on the shown photo

TEST_F(PilotageTest, FrenchCommandsWorkOnTheShownPhoto) {
    CONSTRUIRE();
    controle::poserLectureSeule(false);
    Client c;
    ASSERT_TRUE(c.connecte());
    const QString aucune = QStringLiteral("Aucune photo ouverte : appelez ouvrir_photo d'abord.");
    EXPECT_EQ(erreurDe(c.envoyer("appliquer_reglages", {{"reglages", QJsonObject{}}})), aucune);
    EXPECT_EQ(erreurDe(c.envoyer("appliquer_preset", {{"nom", "x"}})), aucune);
    EXPECT_EQ(erreurDe(c.envoyer("exporter", {{"sortie", dossierPhotos("a_b")}})), aucune);
    // No photo is open here either, yet the error is about the type: the form of the argument is
    // judged before the photo is looked for.
    EXPECT_EQ(erreurDe(c.envoyer("appliquer_reglages", {{"reglages", QJsonArray{}}})),
              QStringLiteral("« reglages » doit être un objet JSON (DevelopParams partiel)."));

    f->espaceDeveloppement().showDetailForRow(f->modele()->rowForId(ids[0]));
    ASSERT_EQ(f->vueDeveloppement()->idPhotoAffichee(), std::optional<qint64>(ids[0]));
    // The keys follow the layout of the stored settings, an exposure within "tone", and not the
    // flat names that set_settings takes.
    QJsonObject r = c.envoyer("appliquer_reglages", {{"reglages", QJsonObject{{"tone", QJsonObject{{"exposure", 0.4}}}}}});
    ASSERT_TRUE(r.value("ok").toBool()) << erreurDe(r).toStdString();
    EXPECT_EQ(resultatDe(r).value("photo").toInteger(), ids[0]);
    EXPECT_NEAR(resultatDe(r).value("reglages").toObject().value("tone").toObject().value("exposure").toDouble(), 0.4, 1e-6);
    // The view's commit lands through the catalogue's writer, after the reply.
    ASSERT_TRUE(arl_attente::attendreQue([&] {
        // Both are awaited together: the text could be there while the history step, read on the
        // next line, is not.
        return std::abs(expositionDe(texte(ids[0])) - 0.4) < 1e-6 && !f->catalogue()->developHistory(ids[0], 1).empty();
    }, 10000));
    EXPECT_EQ(f->catalogue()->developHistory(ids[0], 1)[0].label, "Pilotage local");
    // The French commands push nothing to undo.
    EXPECT_TRUE(pilote().passages().isEmpty());
    {
        // A refused write is not reported as applied.
        const std::shared_ptr<void> suspension = f->catalogue()->suspendWritesForImport();
        // This command reports a refused write as an error, whereas set_settings answers "ok" with
        // 0 written. The stored exposure is still the 0.4 of before.
        r = c.envoyer("appliquer_reglages", {{"reglages", QJsonObject{{"tone", QJsonObject{{"exposure", 1.5}}}}}});
        EXPECT_EQ(erreurDe(r), QStringLiteral("Catalogue en lecture seule : réglages non enregistrés."));
    }
    EXPECT_NEAR(expositionDe(texte(ids[0])), 0.4, 1e-6);

    const QString preset = fichierPreset(dossierPhotos("a_b") + "/Doux.json");
    r = c.envoyer("appliquer_preset", {{"nom", preset}});
    ASSERT_TRUE(r.value("ok").toBool()) << erreurDe(r).toStdString();
    // The name comes back as it was sent, here the full path, where apply_preset gives the short
    // name.
    EXPECT_EQ(resultatDe(r), (QJsonObject{{"preset", preset}, {"photo", ids[0]}}));
    EXPECT_TRUE(arl_attente::attendreQue([&] { return std::abs(expositionDe(texte(ids[0])) - 0.7) < 1e-6; }, 10000))
        << expositionDe(texte(ids[0]));

    // An absent destination reads as an empty path and is refused by the path rule for not being
    // absolute.
    EXPECT_EQ(erreurDe(c.envoyer("exporter", {})), QStringLiteral("Chemin absolu attendu : «  »."));
    EXPECT_TRUE(erreurDe(c.envoyer("exporter", {{"sortie", dossierPhotos("a_b") + "/fr"}, {"recette", "Inconnue"}}))
                    .startsWith(QStringLiteral("Recette introuvable : « Inconnue »")));
    // Without "recette" a default recipe is used, which writes one file for the photo shown; the
    // reply names the recipe chosen.
    r = c.envoyer("exporter", {{"sortie", dossierPhotos("a_b") + "/fr"}});
    ASSERT_TRUE(r.value("ok").toBool()) << erreurDe(r).toStdString();
    const QJsonArray fichiers = resultatDe(r).value("fichiers").toArray();
    ASSERT_EQ(fichiers.size(), 1);
    EXPECT_TRUE(QFileInfo(fichiers[0].toString()).isFile());
    EXPECT_FALSE(resultatDe(r).value("recette").toString().isEmpty());
}


// ---- a client of another language

// A Python client: it reads the token file, sends one request and prints
// the one reply line.
const char* kClientPython = R"(
import json, socket, sys
requete = json.loads(sys.argv[3])
requete["jeton"] = open(sys.argv[2]).read().strip()
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.connect(sys.argv[1])
s.sendall((json.dumps(requete) + "\n").encode())
tampon = b""
while not tampon.endswith(b"\n"):
    morceau = s.recv(65536)
    if not morceau:
        break
    tampon += morceau
sys.stdout.write(tampon.decode())
)";

TEST_F(PilotageTest, APythonClientExportsThreePhotos) {
    if (QStandardPaths::findExecutable("python3").isEmpty()) GTEST_SKIP() << "no python3";
    CONSTRUIRE();
    controle::poserLectureSeule(false);
    ASSERT_FALSE(controle::jetonLocal().isEmpty());
    const QString sortie = dossierPhotos("a_b") + "/python";
    const QJsonObject requete{{"id", 7},
                              {"commande", "export"},
                              {"client", "Python"},
                              {"arguments", QJsonObject{{"output_dir", sortie},
                                                        {"photo_ids", idsJson({ids[0], ids[1], ids[2]})},
                                                        {"wait_seconds", 60}}}};
    // Started by posix_spawn rather than QProcess, whose vfork-like clone
    // leaves ThreadSanitizer unable to order the pool's later hand-offs.
    const QString python = QStandardPaths::findExecutable("python3");
    // The byte arrays own the texts that argv points to, so they have to stay in place until the
    // child has been started. The first is the full path found above, as posix_spawn does not
    // search the PATH.
    const QByteArray chemins[] = {QFile::encodeName(python), QByteArrayLiteral("-c"), QByteArray(kClientPython),
                                  QFile::encodeName(controle::cheminSocket()), QFile::encodeName(controle::cheminJeton()),
                                  QJsonDocument(requete).toJson(QJsonDocument::Compact)};
    std::vector<char*> argv;
    for (const QByteArray& a : chemins) argv.push_back(const_cast<char*>(a.constData()));
    argv.push_back(nullptr);
    int sortieTube[2], erreurTube[2];
    // The close-on-exec flag keeps these four ends out of the child. The copies that the file
    // actions make on 1 and 2 do not inherit the flag, so the child has its output and error
    // streams and nothing else of the pipes.
    ASSERT_EQ(::pipe2(sortieTube, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(erreurTube, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, sortieTube[1], 1);
    posix_spawn_file_actions_adddup2(&actions, erreurTube[1], 2);
    pid_t enfant = -1;
    const int lance = ::posix_spawn(&enfant, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(sortieTube[1]);
    ::close(erreurTube[1]);
    ASSERT_EQ(lance, 0);
    // Reading an empty pipe then returns at once with -1. A read that waited would stop this
    // thread, and with it the window whose reply the client is waiting for.
    for (int fd : {sortieTube[0], erreurTube[0]}) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    QByteArray sortieLue, erreurLue;
    const auto vider = [](int fd, QByteArray& dans) {
        char tampon[4096];
        // Ends at 0, when the other side has closed, and at -1, when there is nothing to read for
        // now. The two need not be told apart, as the end of the child is what finishes the wait.
        for (ssize_t n; (n = ::read(fd, tampon, sizeof tampon)) > 0;) dans.append(tampon, n);
    };
    int statut = 0;
    bool fini = false;
    // The window answers from this thread's event loop; the pipes are read
    // meanwhile so that a long answer never blocks the client.
    ASSERT_TRUE(arl_attente::attendreQue([&] {
        vider(sortieTube[0], sortieLue);
        vider(erreurTube[0], erreurLue);
        // With WNOHANG the call gives 0 while the child runs and its number once it has ended.
        // That also collects it, so waitpid must not be asked again after it has succeeded.
        fini = ::waitpid(enfant, &statut, WNOHANG) == enfant;
        return fini;
    }, 90000));
    // One more reading after the end: the child may have written between the last reading and its
    // exit.
    vider(sortieTube[0], sortieLue);
    vider(erreurTube[0], erreurLue);
    ::close(sortieTube[0]);
    ::close(erreurTube[0]);
    // A child ended by a signal has no exit code, so this comes first. On a failure the error
    // stream shows what the client printed.
    ASSERT_TRUE(WIFEXITED(statut));
    ASSERT_EQ(WEXITSTATUS(statut), 0) << erreurLue.toStdString();
    const QJsonObject r = QJsonDocument::fromJson(sortieLue).object();
    EXPECT_EQ(r.value("id").toInt(), 7);
    ASSERT_TRUE(r.value("ok").toBool()) << erreurDe(r).toStdString();
    const QJsonObject e = resultatDe(r);
    EXPECT_EQ(e.value("state").toString(), "done");
    const QJsonArray fichiers = e.value("files").toArray();
    ASSERT_EQ(fichiers.size(), 3);
    for (const QJsonValue& v : fichiers) EXPECT_TRUE(QFileInfo(v.toString()).isFile()) << v.toString().toStdString();
}

// ---- previews, bounds

TEST_F(PilotageTest, PreviewSizeBoundsAndSettingsOutOfBounds) {
    CONSTRUIRE();
    Client c;
    ASSERT_TRUE(c.connecte());
    // One below and one above the permitted range of 128 to 2048.
    for (int taille : {127, 2049})
        EXPECT_EQ(erreurDe(c.envoyer("render_preview", {{"photo_id", ids[0]}, {"size", taille}})),
                  QStringLiteral("« size » va de 128 à 2048 pixels."));
    const QString apercus = PilotageLocal::dossierApercus();
    const auto dossiers = [&] { return QDir(apercus).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(); };
    // The folder may not exist yet, in which case the number is 0. That it does not change below
    // shows that settings out of bounds are refused before a folder is made for the preview.
    const qsizetype avant = dossiers();
    const QJsonObject refus = c.envoyer("render_preview", {{"photo_id", ids[0]}, {"settings", QJsonObject{{"exposure", 99}}}});
    EXPECT_FALSE(refus.value("ok").toBool());
    EXPECT_FALSE(erreurDe(refus).isEmpty());
    EXPECT_EQ(dossiers(), avant);
    // Settings of the wrong type are passed over and the photo is rendered as it is stored, while
    // an object with a value out of bounds was refused above.
    const QJsonObject r = c.envoyer("render_preview", {{"photo_id", ids[0]}, {"size", 512}, {"settings", QJsonArray{}}});
    ASSERT_TRUE(r.value("ok").toBool()) << erreurDe(r).toStdString();
    const QJsonObject e = resultatDe(r);
    EXPECT_EQ(std::max(e.value("width").toInt(), e.value("height").toInt()), 512);
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(QFileInfo(e.value("path").toString()).absolutePath()).constData(), &st), 0);
    // No permission is left for the group or for others on the preview's own folder, besides what
    // its parent already closes.
    EXPECT_EQ(st.st_mode & 077, 0u);
}


TEST_F(PilotageTest, FinishedTasksArePrunedToTwentyBehindAnUnfinishedOldest) {
    CONSTRUIRE();
    controle::poserLectureSeule(false);
    Client c;
    ASSERT_TRUE(c.connecte());
    const QJsonObject a{{"output_dir", dossierPhotos("a_b") + "/taches"}, {"photo_ids", idsJson({ids[0]})}};
    // The oldest one held until it is cancelled.
    auto enCours = std::make_shared<std::atomic<int>>(0);
    pilote().remplacerExporteur(exporteurRetenu(enCours));
    ASSERT_EQ(resultatDe(c.envoyer("export", a)).value("state").toString(), "running");
    // Applies to tasks started from now on. export-1 keeps the exporter it began with, and so
    // stays held while the others run through.
    pilote().remplacerExporteur([](const PhotoRecord&, const QList<exporter::ExportRecipe>&, const QString& d, bool,
                                   const CancelToken*) { return Resultats{reussi(d + "/f.jpg")}; });
    QJsonObject attendre = a;
    attendre.insert("wait_seconds", 60);
    // Each request waits for the end of its task, so the tasks finish in order and 21 are done
    // before the list is looked at.
    for (int i = 0; i < 21; ++i) ASSERT_EQ(resultatDe(c.envoyer("export", attendre)).value("state").toString(), "done");
    // 1 + 21 = 22, more than the 20 kept: as long as the oldest is unfinished, the finished ones
    // behind it stay as well.
    EXPECT_EQ(pilote().tachesExport().size(), 22);
    EXPECT_EQ(pilote().tachesExport().first()->id, "export-1");
    ASSERT_EQ(resultatDe(c.envoyer("export_cancel", {{"task_id", "export-1"}})).value("state").toString(), "cancelled");
    // export-1 has ended by now, so the next export prunes the list. 23 tasks were started and 20
    // are kept, which leaves export-4 to export-23.
    ASSERT_EQ(resultatDe(c.envoyer("export", attendre)).value("state").toString(), "done");
    ASSERT_EQ(pilote().tachesExport().size(), 20);
    EXPECT_EQ(pilote().tachesExport().first()->id, "export-4");
    EXPECT_EQ(pilote().tachesExport().last()->id, "export-23");
}


// The nice value of the calling thread, -100 when it cannot be read.
int gentillesseDuFil() {
    // -1 is a valid nice value and also what getpriority returns on failure. errno tells the two
    // apart, but only if it is cleared first.
    errno = 0;
    // On Linux the nice value belongs to the thread, so the thread's number is passed; 0 or the
    // process number would not do for a worker.
    const int n = ::getpriority(PRIO_PROCESS, id_t(::gettid()));
    return errno == 0 ? n : -100;
}

TEST_F(PilotageTest, AnExportTaskAndItsRowWorkersYieldToTheInterfaceThread) {
    CONSTRUIRE();
    controle::poserLectureSeule(false);
    Client c;
    ASSERT_TRUE(c.connecte());
    // Taken before the export starts, to be compared at the end: lowering the workers must not
    // lower the thread that draws the window.
    const int interface = gentillesseDuFil();
    // The exporter spreads rows as the real one does; every thread that ran
    // some of them reports its nice value.
    QMutex verrou;
    std::map<std::thread::id, int> fils;
    // The function refers to local variables of the test. That holds because the request below
    // waits for the end of the task and so of the work on the rows.
    pilote().remplacerExporteur([&](const PhotoRecord&, const QList<exporter::ExportRecipe>&, const QString& d, bool,
                                    const CancelToken*) {
        engine::parallelForRows(4096, [&](int y0, int y1) {
            // Volatile, so that the sum is really computed: the rows must take long enough for
            // several threads to get a share.
            volatile double somme = 0;
            for (int y = y0; y < y1; ++y)
                for (int x = 0; x < 2000; ++x) somme = somme + double(x ^ y);
            QMutexLocker garde(&verrou);
            // A thread may run several blocks of rows; it then writes the same entry again. The
            // lock is needed because the blocks run at the same time.
            fils[std::this_thread::get_id()] = gentillesseDuFil();
        });
        return Resultats{reussi(d + "/f.jpg")};
    });
    const QJsonObject r = c.envoyer("export", {{"output_dir", dossierPhotos("a_b") + "/retrait"},
                                               {"photo_ids", idsJson({ids[0]})}, {"wait_seconds", 60}});
    ASSERT_EQ(resultatDe(r).value("state").toString(), "done");
    QMutexLocker garde(&verrou);
    ASSERT_FALSE(fils.empty());
    // A higher value yields more. Each thread that ran rows is checked and not just the one that
    // started the export, since a worker at the normal level would compete with the window.
    for (const auto& [fil, gentillesse] : fils) EXPECT_GE(gentillesse, 10);
    // The interface thread keeps its own.
    EXPECT_EQ(gentillesseDuFil(), interface);
}


TEST_F(PilotageTest, ClosingTheWindowDuringAnExportOfThirtyPhotosReturnsQuickly) {
    CONSTRUIRE(30);
    controle::poserLectureSeule(false);
    // The synthetic photos get a real file at its full size: thirty photos
    // whose export takes long enough to close the window during it.
    QDir().mkpath(dossierPhotos("lot"));
    // Taken from the test material itself and not from the copies, which construire reduced to 640
    // pixels and which would be exported too quickly.
    const QString premier = QStringLiteral(ARL_TESTDATA_DIR "/jpeg/") +
                            QFileInfo(QString::fromStdString(f->catalogue()->photoById(ids[0])->file_path.str())).fileName();
    QJsonArray trente;
    for (int i = 0; i < 30; ++i) {
        // The lot comes after the real photos and the three without a file. The records already
        // name these paths, so a copy at each of them is enough for the export to find its files.
        const qint64 id = ids[size_t(reels + 3 + i)];
        ASSERT_TRUE(QFile::copy(premier, QString::fromStdString(f->catalogue()->photoById(id)->file_path.str())));
        trente.append(id);
    }
    ASSERT_EQ(trente.size(), 30);
    Client c;
    ASSERT_TRUE(c.connecte());
    const QJsonObject r = c.envoyer("export", {{"output_dir", dossierPhotos("a_b") + "/trente"}, {"photo_ids", trente},
                                              {"recipe", "TIFF 16 bits (archive)"}});
    ASSERT_EQ(resultatDe(r).value("state").toString(), "running") << erreurDe(r).toStdString();
    // Once the worker is inside the photos.
    ASSERT_TRUE(arl_attente::attendreQue([&] { return pilote().tachesExport().first()->faits.load() >= 1; }, 60000));
    // If the thirty were already done, closing the window would have nothing to interrupt and the
    // time below would prove nothing.
    ASSERT_LT(pilote().tachesExport().first()->faits.load(), 30);
    QElapsedTimer montre;
    montre.start();
    // The photo in progress has to stop and the ones behind it must not start, within the two
    // seconds allowed below.
    f.reset();
    EXPECT_LT(montre.elapsed(), 2000);
}


// ---- client names, rows and toolbar, read-only catalogue

TEST_F(PilotageTest, ClientNamesAndTheirNotice) {
    sansCatalogue();
    struct Cas {
        const char* nom;
        std::optional<QString> client;  // absent: no "client" field
        QString annonce;
    };
    // Absent, empty and blank all lead to the same general name, and a real name loses the spaces
    // around it. The blanks include a tab, so trimming spaces alone would not be enough.
    const Cas cas[] = {
        {"absent", std::nullopt, "un assistant"},
        {"vide", QString(""), "un assistant"},
        {"blancs", QString(" \t "), "un assistant"},
        {"entouré", QString("  Robot 2 "), "Robot 2"},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.nom);
        controle::Requete r = requete();
        // Left untouched when the case has no client, so the request looks like one whose JSON
        // lacks the field.
        if (k.client) r.client = *k.client;
        EXPECT_EQ(nomClient(r), k.annonce);
        pilote().annoncer(nomClient(r), QStringLiteral("texte"));
        EXPECT_EQ(PA::ligneEtat(*f), QStringLiteral("Piloté par ") + k.annonce + QStringLiteral("\u00a0: texte"));
    }
}

TEST_F(PilotageTest, WritesRefreshTheWrittenRowsAndAlwaysTheToolbar) {
    CONSTRUIRE();
    const qint64 inconnu = 987654;
    QList<int> lignes;
    // The window is the receiver, so the connection ends with it and the function is not called
    // later on lists that no longer exist.
    QObject::connect(f->modele(), &QAbstractItemModel::dataChanged, f.get(),
                     [&](const QModelIndex& de, const QModelIndex& a, const QList<int>& roles) {
                         // A row read again changes every role; thumbnails name theirs.
                         if (!roles.isEmpty()) return;
                         // One signal may cover several rows, so the range is spread out into
                         // single row numbers for the comparison.
                         for (int l = de.row(); l <= a.row(); ++l) lignes << l;
                     });
    GridToolbar* barre = PA::barre(*f);
    ASSERT_NE(barre, nullptr);
    // Looks for a label by the text it shows, through the toolbar's children.
    const auto compte = [&](const QString& texte) {
        for (QLabel* l : barre->findChildren<QLabel*>())
            if (l->text() == texte) return true;
        return false;
    };
    // Two rows selected; the toolbar made stale by hand.
    Client c;
    ASSERT_TRUE(c.connecte());
    ASSERT_TRUE(c.envoyer("set_selection", {{"photo_ids", idsJson({ids[3], ids[4]})}}).value("ok").toBool());
    ASSERT_TRUE(arl_attente::attendreQue([&] { return compte(QStringLiteral("2 sélectionnées")); }, 5000));
    struct Cas {
        const char* nom;
        QList<std::pair<qint64, std::string>> ecritures;
        int ecrites;
        QList<int> lignes;
    };
    const Cas cas[] = {
        {"deux sur trois", {{ids[0], exposition(1)}, {inconnu, exposition(1)}, {ids[1], exposition(1)}}, 2,
         {f->modele()->rowForId(ids[0]), f->modele()->rowForId(ids[1])}},
        {"aucune connue", {{inconnu, exposition(2)}, {inconnu + 1, exposition(2)}}, 0, {}},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.nom);
        lignes.clear();
        // The toolbar is told 0 by hand while two rows remain selected. Only a refresh after the
        // write can bring the 2 back, so finding it again proves that one took place.
        barre->setNombreSelection(0);
        ASSERT_TRUE(compte(QStringLiteral("0 sélectionnée")));
        const qsizetype passes = pilote().passages().size();
        EXPECT_EQ(ecrire(pilote(), k.ecritures, "L", "C"), k.ecrites);
        EXPECT_EQ(pilote().passages().size(), passes + (k.ecrites > 0 ? 1 : 0));
        // The rows of the two known photos, in the order written and once each; none for the write
        // that reached no photo.
        EXPECT_EQ(lignes, k.lignes);
        // Holds for the second case too: the toolbar is refreshed even when nothing was written.
        EXPECT_TRUE(compte(QStringLiteral("2 sélectionnées")));
    }
}

TEST_F(PilotageTest, AReadOnlyCatalogueWritesNothingAndPushesNoPass) {
    CONSTRUIRE();
    controle::poserLectureSeule(false);
    // Without a photo the view stores nothing.
    ASSERT_FALSE(f->vueDeveloppement()->idPhotoAffichee());
    engine::DevelopParams demi;
    demi.exposure = 0.5f;
    EXPECT_FALSE(f->vueDeveloppement()->appliquerReglages(demi, "Sans photo"));
    // The same file opened read-only, a photo shown in the develop view.
    std::string erreur;
    std::shared_ptr<Catalog> lecture(Catalog::openReadOnly(chemin.toStdString(), &erreur));
    ASSERT_TRUE(lecture) << erreur;
    f->adoptCatalog(lecture, chemin);
    // Both conditions are needed: the catalogue may be in place before its rows, and the row count
    // alone was already right with the earlier catalogue, which is the same file.
    ASSERT_TRUE(arl_attente::attendreQue([&] { return f->catalogue() == lecture && f->modele()->rowCount() == int(ids.size()); }, 10000));
    f->espaceDeveloppement().showDetailForRow(f->modele()->rowForId(ids[2]));
    ASSERT_EQ(f->vueDeveloppement()->idPhotoAffichee(), std::optional<qint64>(ids[2]));
    // The position in the view's undo history. A refused write must leave it where it was, or the
    // view would offer to undo a change that did not happen.
    const qint64 annulable = f->vueDeveloppement()->session().numeroAnnulable();
    EXPECT_FALSE(f->vueDeveloppement()->appliquerReglages(demi, "Direct"));
    EXPECT_EQ(f->vueDeveloppement()->session().numeroAnnulable(), annulable);
    Client c;
    ASSERT_TRUE(c.connecte());
    // ids[2] is shown and goes through the view, ids[0] straight to the catalogue; text and
    // history must be untouched on both routes.
    for (qint64 id : {ids[2], ids[0]}) {
        SCOPED_TRACE(id);
        const QJsonObject r = c.envoyer("set_settings", {{"settings", QJsonObject{{"exposure", 0.5}}}, {"photo_ids", idsJson({id})}});
        ASSERT_TRUE(r.value("ok").toBool()) << erreurDe(r).toStdString();
        EXPECT_EQ(resultatDe(r).value("written").toInt(), 0);
        EXPECT_EQ(texte(id), "{}");
        EXPECT_EQ(pas(id), 0u);
    }
    // The shown photo and another one in the same write, so that neither route adds to the number.
    EXPECT_EQ(ecrire(pilote(), {{ids[2], exposition(1)}, {ids[1], exposition(1)}}, "L", "C"), 0);
    EXPECT_EQ(pilote().passages().size(), 0);
    EXPECT_EQ(resultatDe(c.envoyer("get_status")).value("undo_available").toInt(), 0);
}

// ---- export waits, summaries, previews without a result

TEST_F(PilotageTest, ATenSecondWaitIsAnsweredWhenTheTaskEnds) {
    CONSTRUIRE();
    controle::poserLectureSeule(false);
    Client c;
    ASSERT_TRUE(c.connecte());
    // Each photo held until the test lets it go.
    auto lacher = std::make_shared<std::atomic<bool>>(false);
    // Tells that a worker has entered a photo. It is shared with the exporter, which runs on
    // another thread, as is the flag that lets the photos go.
    auto entrees = std::make_shared<std::atomic<int>>(0);
    pilote().remplacerExporteur([lacher, entrees](const PhotoRecord&, const QList<exporter::ExportRecipe>&, const QString& d,
                                                  bool, const CancelToken* t) {
        entrees->fetch_add(1);
        while (!lacher->load() && !cancelRequested(t)) QThread::yieldCurrentThread();
        return Resultats{reussi(d + "/f.jpg")};
    });
    // Written by hand, because envoyer would wait here for a reply that does not come before the
    // test lets the photos go.
    c.socket().write(QJsonDocument(QJsonObject{{"id", 1}, {"commande", "export"},
                                               {"arguments", QJsonObject{{"output_dir", dossierPhotos("a_b") + "/dix"},
                                                                         {"photo_ids", idsJson({ids[0], ids[1]})},
                                                                         {"wait_seconds", 10}}},
                                               {"jeton", controle::jetonLocal()}})
                         .toJson(QJsonDocument::Compact) + '\n');
    c.socket().flush();
    ASSERT_TRUE(arl_attente::attendreQue([&] { return entrees->load() >= 1; }, 10000));
    // 10 is under the bound of 300 and is kept as asked.
    EXPECT_EQ(pilote().derniereAttenteExport(), 10);
    // Runs the events already due, so that a reply sent too early would have arrived before the
    // check.
    QCoreApplication::processEvents();
    EXPECT_FALSE(c.socket().canReadLine());  // the task still runs: no reply yet
    lacher->store(true);
    // Nine seconds are less than the ten asked for, so a reply that came only when the wait ran
    // out would be too late to pass.
    ASSERT_TRUE(arl_attente::attendreQue([&] { return c.socket().canReadLine(); }, 9000));
    const QJsonObject r = QJsonDocument::fromJson(c.socket().readLine()).object();
    EXPECT_EQ(r.value("id").toInt(), 1);
    const QJsonObject e = resultatDe(r);
    EXPECT_EQ(e.value("state").toString(), "done");
    EXPECT_EQ(e.value("done").toInt(), 2);
    EXPECT_EQ(e.value("files").toArray().size(), 2);
    EXPECT_TRUE(e.contains("finished_at"));
    // The next request is answered next: nothing else was queued for the export.
    const QJsonObject s = c.envoyer("get_status");
    EXPECT_TRUE(s.value("ok").toBool());
}

TEST_F(PilotageTest, SummaryFlagsAndEdited) {
    sansCatalogue();
    struct Cas {
        int drapeau;
        const char* attendu;
    };
    // Only the sign of the flag counts: 2 reads as picked like 1, and -3 as rejected like -1.
    const Cas cas[] = {{1, "picked"}, {2, "picked"}, {0, "unflagged"}, {-1, "rejected"}, {-3, "rejected"}};
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.drapeau);
        PhotoRecord p;
        p.id = 42;
        p.file_name = std::string("été.jpg");
        p.file_path = std::string("/photos/été.jpg");
        p.rating = 4;
        p.flag = k.drapeau;
        p.color_label = std::string("red");
        p.captured_at = std::string("2024-05-01T10:00:00");
        p.camera_model = std::string("D3100");
        p.develop_params = exposition(1);  // settings, but no history: not edited
        const QJsonObject o = resumePhoto(p, static_cast<Catalog*>(nullptr));
        EXPECT_EQ(o.value("flag").toString(), k.attendu);
        EXPECT_EQ(o.value("id").toInteger(), 42);
        // The stored texts are UTF-8; a name with an accent shows that they are not read as
        // Latin-1 on the way to the reply.
        EXPECT_EQ(o.value("name").toString(), QStringLiteral("été.jpg"));
        EXPECT_EQ(o.value("path").toString(), QStringLiteral("/photos/été.jpg"));
        EXPECT_EQ(o.value("rating").toInt(), 4);
        EXPECT_EQ(o.value("color_label").toString(), "red");
        EXPECT_EQ(o.value("captured_at").toString(), "2024-05-01T10:00:00");
        EXPECT_EQ(o.value("camera").toString(), "D3100");
        EXPECT_FALSE(o.value("edited").toBool());
    }
}

TEST_F(PilotageTest, APreviewWithoutAWrittenFileSaysWhy) {
    CONSTRUIRE();
    Client c;
    ASSERT_TRUE(c.connecte());
    struct Cas {
        const char* nom;
        Resultats resultats;
        QString erreur;
    };
    const Cas cas[] = {
        {"aucun résultat", {}, QStringLiteral("Rendu impossible\u00a0: aucun résultat.")},
        {"échec", {rate("Décodage impossible.")}, QStringLiteral("Rendu impossible\u00a0: Décodage impossible.")},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.nom);
        // The exporter's results are copied into the function, and the checks on the recipe run
        // when the handler calls it. The preview is thus checked from both sides: what it asks of
        // the exporter and what it says when no file comes back.
        pilote().remplacerExporteur([r = k.resultats](const PhotoRecord&, const QList<exporter::ExportRecipe>& recettes,
                                                      const QString&, bool, const CancelToken*) {
            // The preview's recipe at the default size.
            EXPECT_EQ(recettes.size(), 1);
            // value(0) gives a default recipe when the list is empty, so the size check above
            // reports the failure and the test goes on to its other checks.
            const exporter::ExportRecipe recette = recettes.value(0);
            EXPECT_EQ(recette.name, QStringLiteral("Aperçu du pilotage"));
            EXPECT_TRUE(recette.enabled);
            EXPECT_TRUE(recette.subfolder.isEmpty());
            EXPECT_EQ(recette.settings.format, exporter::ExportSettings::Png);
            EXPECT_EQ(recette.settings.quality, 90);
            EXPECT_EQ(recette.settings.depth, 8);
            EXPECT_EQ(recette.settings.resizeMode, 1);
            EXPECT_EQ(recette.settings.resizeEdge, 1024);
            return r;
        });
        // No size is sent, so this is also where the default of 1024, checked in the function,
        // comes from.
        EXPECT_EQ(erreurDe(c.envoyer("render_preview", {{"photo_id", ids[0]}})), k.erreur);
    }
}

TEST_F(PilotageTest, PreviewFoldersAreMadeByMkdtempAndPruningFollowsNoLink) {
    CONSTRUIRE();
    Client c;
    ASSERT_TRUE(c.connecte());
    const QString apercus = PilotageLocal::dossierApercus();
    // A folder left open by an earlier run is closed again.
    ASSERT_TRUE(QDir().mkpath(apercus));
    ASSERT_EQ(::chmod(QFile::encodeName(apercus).constData(), 0755), 0);
    // Outside: a folder that an old preview's name links to, and its file.
    const QString dehors = racine.path() + "/dehors";
    ASSERT_TRUE(QDir().mkpath(dehors + "/20000101-000000-000-1-abcdef"));
    QFile temoin(dehors + "/20000101-000000-000-1-abcdef/garde.txt");
    ASSERT_TRUE(temoin.open(QIODevice::WriteOnly));
    temoin.write("x");
    temoin.close();
    // The link's name has the form of a preview's and the oldest date of all, so a pruning that
    // did not look for links would take it first and could empty the folder behind it.
    ASSERT_TRUE(QFile::link(dehors + "/20000101-000000-000-1-abcdef", apercus + "/19990101-000000-000-1-lienxx"));
    for (int i = 0; i < 60; ++i) QDir().mkpath(apercus + QStringLiteral("/20010101-000000-%1-7-zzzzzz").arg(i, 3, 10, QLatin1Char('0')));
    const QJsonObject r = c.envoyer("render_preview", {{"photo_id", ids[0]}, {"size", 128}});
    ASSERT_TRUE(r.value("ok").toBool()) << erreurDe(r).toStdString();
    const QString fichier = resultatDe(r).value("path").toString();
    const QString sien = QFileInfo(fichier).dir().dirName();
    // A date, a time to the millisecond and the photo's id, then the six characters that mkdtemp
    // puts in place of its pattern. They differ from call to call, so the form alone is checked.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{8}-\\d{6}-\\d{3}-%1-[A-Za-z0-9]{6}$").arg(ids[0])).match(sien).hasMatch())
        << sien.toStdString();
    EXPECT_EQ(QFileInfo(fichier).dir().absolutePath(), apercus + "/" + sien);
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(apercus).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    ASSERT_EQ(::lstat(QFile::encodeName(apercus + "/" + sien).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);
    // The link stays, and what it leads to.
    EXPECT_TRUE(QFileInfo(apercus + "/19990101-000000-000-1-lienxx").isSymLink());
    EXPECT_TRUE(QFile::exists(dehors + "/20000101-000000-000-1-abcdef/garde.txt"));
    QStringList reels;
    for (const QFileInfo& i : QDir(apercus).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks)) reels << i.fileName();
    // 60 old folders and the new one make 61, brought down to kApercusGardes. The link is left out
    // of this list and is not counted.
    EXPECT_EQ(reels.size(), PilotageLocal::kApercusGardes);
    EXPECT_TRUE(reels.contains(sien));
    // The oldest real ones went first.
    EXPECT_FALSE(reels.contains("20010101-000000-000-7-zzzzzz"));
    // The youngest of the old ones is kept, so pruning goes from the oldest on and does not simply
    // clear what came before.
    EXPECT_TRUE(reels.contains("20010101-000000-059-7-zzzzzz"));

    // The previews' folder swapped for a link: refused, nothing written there.
    ASSERT_TRUE(QDir(apercus).removeRecursively());
    // The name of the previews' folder now leads outside. Creating the folder if it is absent
    // would succeed here without a word, so the handler has to notice that what stands there is a
    // link.
    ASSERT_TRUE(QFile::link(dehors, apercus));
    const QStringList avant = QDir(dehors).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    const QJsonObject refus = c.envoyer("render_preview", {{"photo_id", ids[0]}, {"size", 128}});
    EXPECT_FALSE(refus.value("ok").toBool());
    // Comparing the whole listing shows that no preview folder was made at the link's target, not
    // even an empty one left by the refused request.
    EXPECT_EQ(QDir(dehors).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), avant);
}

}  // namespace testpilotage
}  // namespace vantorel
