// Outside applications: desktop entries read into a program and its
// arguments (the file always one argument, never through a shell), a launch
// that really starts a script, and the reveal request sent to the file
// manager's bus service.
#include "platform/application_externe.h"
#include "platform/revelation_fichier.h"

#include "tests/platform/application_plateforme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include "tests/support/attente_evenements.h"

using namespace vantorel::plateforme;

namespace {

// Accents, spaces, double quotes, a substitution and a semicolon in one path: a shell or a word
// splitter touching it would change the arguments that the tests compare.
const QString kFichierTiff = QStringLiteral("/photos/été 2026/a \"b\" $(rm -rf x);-modif.tif");

QString aeTexte(const char* utf8) { return QString::fromUtf8(utf8); }

} // namespace

TEST(ApplicationExterne, DesktopEntriesGiveTheProgramAndTheFileAsOneArgument) {
    struct Cas {
        const char* nom;
        const char* entree;
        const char* programme;  // null: refused
        QStringList arguments;
    };
    const QString f = kFichierTiff;
    // Exec is unescaped twice, first as a string of the entry, then by its quoting rules; the C++
    // literal doubles each backslash once more. Four backslashes in the entry thus become two,
    // then one, and two before a quote leave only the quote. %i grows into two arguments, %k gives
    // the entry path passed in, and %d and %m vanish. Where no code stands for the file, it is
    // added at the end.
    const Cas cas[] = {
        {"file code", "[Desktop Entry]\nType=Application\nName=GIMP\nExec=gimp-2.10 %U\n", "gimp-2.10", {f}},
        {"no file code: appended", "[Desktop Entry]\nType=Application\nExec=/opt/editeur/bin/run --new\n",
         "/opt/editeur/bin/run", {QStringLiteral("--new"), f}},
        {"quoted program with a space", "[Desktop Entry]\nExec=\"/opt/mon éditeur/run\" -o %f\n",
         "/opt/mon éditeur/run", {QStringLiteral("-o"), f}},
        {"percent signs inside quotes", "[Desktop Entry]\nExec=prog \"100%\" \"a%%b\" %f\n", "prog",
         {QStringLiteral("100%"), QStringLiteral("a%b"), f}},
        {"escapes and percent", "[Desktop Entry]\nExec=prog \"a\\\\\\\\b\" 100%% \"q\\\\\"t\" %F\n", "prog",
         {QStringLiteral("a\\b"), QStringLiteral("100%"), QStringLiteral("q\"t"), f}},
        {"icon, name, location, deprecated codes",
         "[Desktop Entry]\nName=Éditeur\nName[fr]=Éditeur fr\nIcon=ed\nExec=prog %i %c %k %d %m %f\n", "prog",
         {QStringLiteral("--icon"), QStringLiteral("ed"), aeTexte("Éditeur fr"), QStringLiteral("/e.desktop"), f}},
        {"other group ignored", "[Desktop Action nouveau]\nExec=autre %f\n[Desktop Entry]\nExec=prog\n", "prog", {f}},
        {"comments and blanks", "# c\n\n[Desktop Entry]\n  Exec = prog %u \r\n", "prog", {f}},
        {"no group", "Exec=prog %f\n", nullptr, {}},
        {"not an application", "[Desktop Entry]\nType=Link\nURL=http://x\n", nullptr, {}},
        {"no Exec", "[Desktop Entry]\nType=Application\nDBusActivatable=true\n", nullptr, {}},
        {"unclosed quote", "[Desktop Entry]\nExec=\"prog %f\n", nullptr, {}},
        {"empty program", "[Desktop Entry]\nExec=\"\" %f\n", nullptr, {}},
        // The file pasted into a longer argument: its characters could act.
        {"file code inside an argument", "[Desktop Entry]\nExec=prog --file=%f\n", nullptr, {}},
        {"file code inside a shell's command", "[Desktop Entry]\nExec=/bin/sh -c \"prog %f\"\n", nullptr, {}},
        {"name code inside quotes", "[Desktop Entry]\nExec=prog \"--title=%c\" %f\n", nullptr, {}},
        {"reserved character outside quotes", "[Desktop Entry]\nExec=prog ; rm %f\n", nullptr, {}},
        {"substitution inside quotes", "[Desktop Entry]\nExec=/bin/sh -c \"prog $(id)\" %f\n", nullptr, {}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        QString erreur;
        const std::optional<Lancement> l =
            lancementDepuisEntree(QByteArray(c.entree), QStringLiteral("/e.desktop"), f, &erreur);
        // A refusal must fill erreur as well as return nothing.
        if (c.programme == nullptr) {
            EXPECT_FALSE(l.has_value());
            EXPECT_FALSE(erreur.isEmpty());
            continue;
        }
        ASSERT_TRUE(l.has_value()) << erreur.toStdString();
        EXPECT_EQ(l->programme, aeTexte(c.programme));
        EXPECT_EQ(l->arguments, c.arguments);
    }
}

// Hostile entries with a photo named as a command: none runs anything, with or
// without gio (its absence sends the entry to our own Exec reading).
TEST(ApplicationExterne, HostileEntriesRunNothingWhateverThePhotoIsCalled) {
    arl_plateforme::application();
    QTemporaryDir dossier;
    ASSERT_TRUE(dossier.isValid());
    // The name is itself a command: if a shell expanded it, touch would create a file x in the
    // current directory.
    const QString photo = dossier.filePath(QStringLiteral("$(touch x)"));
    // The temporary QFile creates the empty photo and closes it at the end of the statement.
    QFile(photo).open(QIODevice::WriteOnly);
    const char* const noms[] = {"exec_fieldcodes.desktop", "exec_metachars.desktop", "exec_shell_wrapper.desktop"};
    const auto entree = [](const char* nom) { return QStringLiteral(ARL_TESTDATA_DIR "/hostile/") + QString::fromLatin1(nom); };
    // Checked before the directory and PATH are changed, because a skip leaves the test at once
    // and would not restore them.
    for (const char* nom : noms)
        if (!QFile::exists(entree(nom))) GTEST_SKIP() << "test material absent: " << entree(nom).toStdString();
    const QString ici = QDir::currentPath();
    // A file created under a relative name now lands in the folder listed at the end.
    ASSERT_TRUE(QDir::setCurrent(dossier.path()));
    const QByteArray chemins = qgetenv("PATH");
    // The second PATH leads to no gio, which forces the other route for the same entries.
    for (const QByteArray& path : {chemins, QByteArray("/nulle-part")}) {
        qputenv("PATH", path);
        for (const char* nom : noms) {
            SCOPED_TRACE(std::string(nom) + " with PATH " + path.toStdString());
            QString erreur;
            // A fatal assertion in this loop would return early and leave the altered PATH and
            // current directory to the tests that follow.
            EXPECT_FALSE(ouvrirAvecApplication(entree(nom), photo, &erreur));
            // The prefix shows that the Exec line itself was refused, and not that a file or a
            // program was missing.
            EXPECT_TRUE(erreur.startsWith(QStringLiteral("Ligne Exec refusée"))) << erreur.toStdString();
        }
    }
    qputenv("PATH", chemins);
    QDir::setCurrent(ici);
    // Refused before anything started: nothing can appear later.
    EXPECT_EQ(QDir(dossier.path()).entryList(QDir::Files), QStringList{QStringLiteral("$(touch x)")});
}

TEST(ApplicationExterne, LaunchStartsTheProgramWithTheFileAndNamesIt) {
    arl_plateforme::application();
    QTemporaryDir dossier;
    ASSERT_TRUE(dossier.isValid());
    // The script writes each argument it receives on a line of its own.
    const QString sortie = dossier.filePath(QStringLiteral("args.txt"));
    const QString script = dossier.filePath(QStringLiteral("editeur.sh"));
    {
        QFile s(script);
        ASSERT_TRUE(s.open(QIODevice::WriteOnly));
        s.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1'\n").arg(sortie).toUtf8());
        // The script must be closed before it is launched: Linux refuses to execute a file that is
        // still open for writing. It also needs the execute permission added next, since it is
        // started as a program.
        s.close();
        s.setPermissions(s.permissions() | QFileDevice::ExeOwner);
    }
    const QString entree = dossier.filePath(QStringLiteral("org.exemple.Editeur.desktop"));
    {
        QFile e(entree);
        ASSERT_TRUE(e.open(QIODevice::WriteOnly));
        e.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=Éditeur d'essai\nExec=\"%1\" --ouvrir %f\n")
                    .arg(script)
                    .toUtf8());
    }
    // An application can be given as a desktop entry, which brings its own arguments and its Name,
    // or as a bare executable, which receives the file alone and is named after its file name
    // without the extension.
    struct Cas {
        QString application;
        QStringList attendus;
        QString nom;
    } cas[] = {{entree, {QStringLiteral("--ouvrir"), kFichierTiff}, aeTexte("Éditeur d'essai")},
               {script, {kFichierTiff}, QStringLiteral("editeur")}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.application.toStdString());
        // Output left by the previous case would end the wait at once, and the old lines would be
        // compared.
        QFile::remove(sortie);
        QString erreur;
        ASSERT_TRUE(ouvrirAvecApplication(c.application, kFichierTiff, &erreur)) << erreur.toStdString();
        // The redirection creates the file empty before the first printf, so the wait is on its
        // size and not on its existence. The pause that follows leaves time for the remaining
        // lines.
        ASSERT_TRUE(arl_attente::attendreQue([&] { return QFile(sortie).size() > 0; }, 5000));
        QTest::qWait(50);
        QFile lu(sortie);
        ASSERT_TRUE(lu.open(QIODevice::ReadOnly));
        // With one line for each argument, the path must come back as a single element despite its
        // spaces and quotes.
        EXPECT_EQ(QString::fromUtf8(lu.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts), c.attendus);
        EXPECT_EQ(nomApplication(c.application), c.nom);
    }
    // The entry goes through the desktop's launcher, the file an argument of its own.
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    // Without gio there is no launcher to compare with, and the entry above was started from its
    // own Exec line instead.
    if (!gio.isEmpty()) {
        QString erreur;
        const std::optional<Lancement> l = lancementPour(entree, kFichierTiff, &erreur);
        ASSERT_TRUE(l.has_value()) << erreur.toStdString();
        EXPECT_EQ(l->programme, gio);
        EXPECT_EQ(l->arguments, (QStringList{QStringLiteral("launch"), entree, kFichierTiff}));
    }
    // Neither an entry nor an executable, and an entry whose program is missing.
    const QString texte = dossier.filePath(QStringLiteral("notes.txt"));
    QFile(texte).open(QIODevice::WriteOnly);
    const QString absent = dossier.filePath(QStringLiteral("absent.desktop"));
    {
        QFile e(absent);
        ASSERT_TRUE(e.open(QIODevice::WriteOnly));
        e.write("[Desktop Entry]\nExec=arl-programme-qui-n-existe-pas %f\n");
    }
    // A FIFO named as an entry is refused at once, never waited on.
    const QString fifo = dossier.filePath(QStringLiteral("fifo.desktop"));
    // Opening a FIFO for reading normally blocks until a writer appears, so code that simply
    // opened it would hang the test here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The text file has no execute permission, absent names a program that cannot be found, and
    // nulle-part.desktop does not exist; each must fail with a message.
    for (const QString& application : {texte, absent, dossier.filePath(QStringLiteral("nulle-part.desktop")), fifo}) {
        QString erreur;
        EXPECT_FALSE(ouvrirAvecApplication(application, kFichierTiff, &erreur)) << application.toStdString();
        EXPECT_FALSE(erreur.isEmpty());
    }
}

namespace {

// The file manager's ShowItems, recording the URIs it is given.
class GestionnaireFactice : public QDBusVirtualObject {
public:
    QStringList recus() {
        QMutexLocker verrou(&mutex_);
        return recus_;
    }
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& m, const QDBusConnection& c) override {
        if (m.member() != QLatin1String("ShowItems")) return false;
        QMutexLocker verrou(&mutex_);
        // The first argument of ShowItems is the list of URIs. Lists accumulate across calls, so
        // the size of 1 checked in the test counts all URIs received so far.
        recus_ += m.arguments().value(0).toStringList();
        c.send(m.createReply());
        return true;
    }

private:
    QMutex mutex_;
    QStringList recus_;
};

} // namespace

TEST(ApplicationExterne, RevealAsksTheFileManagerServiceForTheFile) {
    arl_plateforme::application();
    if (arl_plateforme::busPrive().isEmpty()) GTEST_SKIP() << "dbus-daemon missing";
    QDBusConnection serveur =
        QDBusConnection::connectToBus(arl_plateforme::busPrive(), QStringLiteral("arl-gestionnaire-factice"));
    ASSERT_TRUE(serveur.isConnected());
    // Unlike the fake portal, this object stays in the test's thread, so a request reaches it only
    // while that thread processes events, as during the wait below.
    GestionnaireFactice gestionnaire;
    ASSERT_TRUE(serveur.registerVirtualObject(QStringLiteral("/org/freedesktop/FileManager1"), &gestionnaire));
    ASSERT_TRUE(serveur.registerService(QStringLiteral("org.freedesktop.FileManager1")));

    // The # must be percent-encoded in the URI: left as it is, it would start a fragment, and
    // toLocalFile would return a path cut after "DSC 0001".
    const QString chemin = QStringLiteral("/photos/été 2026/DSC 0001#1.jpg");
    revelerFichier(chemin);
    ASSERT_TRUE(arl_attente::attendreQue([&] { return !gestionnaire.recus().isEmpty(); }, 5000));
    ASSERT_EQ(gestionnaire.recus().size(), 1);
    EXPECT_EQ(QUrl(gestionnaire.recus().first()).toLocalFile(), chemin);

    serveur.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
    serveur.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
    QDBusConnection::disconnectFromBus(QStringLiteral("arl-gestionnaire-factice"));
}
