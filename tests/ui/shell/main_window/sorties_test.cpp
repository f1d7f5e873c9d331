// Output commands of the window through doubles of their services: the photo
// set (the selection from two photos, else the whole grid in row order), the
// contact sheet's settings, folder and result, the empty-set texts, and the
// upload request of the first selected photo.
#include "tests/ui/shell/main_window/services_support.h"
#include "ui/shell/controleur_zone_etat.h"
#include "ui/shell/controleur_sorties.h"

#include "engine/model/develop_json.h"
#include "engine/model/develop_params.h"
#include "retour/envoi_ardelune.h"
#include "ui/shell/service_impression.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QUrl>

#include <QDir>
#include <QThread>

#include <atomic>
#include <mutex>
#include "tests/support/attente_evenements.h"

namespace vantorel {
namespace {

using testsservices::texte;

// Checks the window's output commands from the menu entry or controller call to what reaches the
// outside: the photos and settings handed to printing, the files in the folder, the URL opened,
// the upload request. Each test builds a window on a small catalogue, queues the answers to its
// dialogs, triggers a command, then reads what the doubles recorded. The contact sheet runs on
// another thread, so its tests wait on the status line, the task list or the double's counter,
// while slideshow, print and upload are read as soon as the call returns. The doubles are lent to
// the window and so have to outlive it.
class AttrapeAdressesSorties : public QObject {
    Q_OBJECT
public:
    QList<QUrl> ouvertes;
public slots:
    // Found by its name, given as a string to setUrlHandler, so it has to stay a slot taking one
    // QUrl. A rename here alone still compiles and the URLs then no longer arrive.
    void ouvrir(const QUrl& url) { ouvertes << url; }
};

// Stands in for printing. The sheet's fields are written under the mutex because that method runs
// on a worker; the slideshow and print fields are written without it, by calls the tests make and
// read in turn.
struct ImpressionDouble : ServiceImpression {
    std::mutex mutex;
    QStringList planche, diaporama, impression;  // file names given, in order
    ReglagesPlancheContact reglages;
    // The answer to the next sheet, set by the test before it triggers the command. The path may
    // stay empty, since a successful sheet fills it in.
    ResultatPlancheContact resultat;
    QString cheminCatalogue;
    bool libre = false;
    // Reduces records to their file names, so that one list comparison checks both which photos
    // were given and their order.
    static QStringList noms(const QList<PhotoRecord>& photos) {
        QStringList n;
        for (const PhotoRecord& p : photos) n << QString::fromStdString(p.file_name.str());
        return n;
    }
    // While held, a sheet waits (its partial file already written).
    std::atomic<bool> retenir{false};
    // Sheets currently inside the generator. Waiting for 2 proves that two folders are served at
    // the same time.
    std::atomic<int> enCours{0};
    // Takes its answer at the start, then writes "%PDF " and the number of photos, so three photos
    // leave "%PDF 3". It can be held for long without freezing the test, which shows that the
    // window calls it off its own thread.
    ResultatPlancheContact genererPlancheContact(const QList<PhotoRecord>& photos,
                                                 const ReglagesPlancheContact& r) override {
        ++enCours;
        ResultatPlancheContact fait;
        {
            // The lock ends with this block, before the wait below. Kept during the wait, it would
            // stop a second sheet here, before that one had written its partial file.
            std::lock_guard<std::mutex> verrou(mutex);
            planche = noms(photos);
            reglages = r;
            fait = resultat;
        }
        // Writes where it is told, as the PDF writer does, also when it then fails.
        QFile pdf(QDir(r.dossier).filePath(r.nomFichier));
        if (pdf.open(QIODevice::WriteOnly)) pdf.write(QByteArray("%PDF ") + QByteArray::number(photos.size()));
        // Closed before returning, so the content is on disk when the caller moves the file to its
        // place.
        pdf.close();
        while (retenir.load()) QThread::msleep(2);
        // This is the path in the folder the double was given, not the final one; the window has
        // to show and open the file under its final place.
        if (fait.reussi) fait.cheminPdf = pdf.fileName();
        --enCours;
        return fait;
    }
    void ouvrirDiaporama(QWidget*, const QString& catalogue, const QList<PhotoRecord>& photos) override {
        diaporama = noms(photos);
        cheminCatalogue = catalogue;
    }
    void ouvrirImpression(QWidget*, const QList<PhotoRecord>& photos, bool l) override {
        impression = noms(photos);
        libre = l;
    }
};

class SortiesFenetreTest : public ::testing::Test {
protected:
    // The application comes first because QSettings without arguments takes its names from it. The
    // clear comes before the one value set, which it would otherwise erase, and removes a
    // "print/dir" left by an earlier test.
    void SetUp() override {
        testsfenetre::application();
        QSettings().clear();
        QSettings().setValue(QStringLiteral("general/rouvrirDernierCatalogue"), false);
        ASSERT_TRUE(dossier.isValid());
        // Sends every file: URL opened through QDesktopServices to the slot, so no viewer starts
        // and the openings can be counted.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &attrape, "ouvrir");
    }
    void TearDown() override {
        // The handler is registered for the whole process, so it is taken off before this test's
        // receiver goes away.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QSettings().clear();
    }
    // The window's services: the printing double.
    Services services() {
        Services s;
        s.impression = testsfenetre::prete(impression);
        return s;
    }
    QTemporaryDir dossier;
    ImpressionDouble impression;
    AttrapeAdressesSorties attrape;
};

TEST_F(SortiesFenetreTest, OutputsTakeTheSelectionFromTwoPhotosElseTheWholeGrid) {
    testsservices::Fenetre w(services());
    w.ouvrir(testsservices::catalogue(dossier.path(), dossier.path(), {{"a.jpg"}, {"b.jpg"}, {"c.jpg"}}), 3);
    // The expected order is read from the model rather than assumed to be a, b, c, so the test
    // does not depend on the grid's default sort.
    QStringList grille;
    for (int i = 0; i < 3; ++i) grille << QString::fromStdString(w.f.modele()->recordAt(i)->file_name.str());
    QTemporaryDir sortie;
    // Two pages are announced whatever the photos, which makes the plural text appear; the next
    // test uses 1 for the singular.
    impression.resultat = {true, QString(), QString(), 2};
    const QString pdf = sortie.filePath(QStringLiteral("planche-contact.pdf"));
    struct Cas {
        QStringList choisies;
        QStringList attendues;  // empty: the grid's rows
    } cas[] = {{{}, {}},
               {{QStringLiteral("b.jpg")}, {}},
               {{QStringLiteral("a.jpg"), QStringLiteral("c.jpg")}, {QStringLiteral("a.jpg"), QStringLiteral("c.jpg")}}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.choisies.join(QLatin1Char(',')).toStdString());
        const QStringList attendues = c.attendues.isEmpty() ? grille : c.attendues;
        w.choisir(c.choisies);
        // The answer is queued before the trigger so that it is ready when the chooser appears.
        testsservices::Utilisateur u;
        QStringList vu;
        u.fichier(sortie.path(), &vu);
        testsservices::entree(w.f, texte("Planche-contact PDF…"))->trigger();
        ASSERT_TRUE(u.attendre());
        EXPECT_EQ(vu.value(0), texte("Dossier de la planche-contact"));
        ASSERT_TRUE(w.attendreEtat(texte("Planche-contact\u00a0: 2 pages → ") + pdf));
        EXPECT_EQ(impression.planche, attendues);
        testsservices::entree(w.f, texte("Diaporama…"))->trigger();
        EXPECT_EQ(impression.diaporama, attendues);
        // The flag must reach the service unchanged and have no effect on which photos are sent.
        for (bool libre : {false, true}) {
            w.f.sorties().ouvrirImpression(libre);
            EXPECT_EQ(impression.impression, attendues);
            EXPECT_EQ(impression.libre, libre);
        }
    }
    EXPECT_EQ(impression.cheminCatalogue, QString::fromStdString(w.f.catalogue()->catalogPath()));
    // A reference to the double's field, which each sheet overwrites: these checks have to stay
    // before the failing run further down. Five columns by six rows could hold 30 photos, yet the
    // status said 2 pages for three, so the page count comes from the service's result.
    const ReglagesPlancheContact& r = impression.reglages;
    EXPECT_EQ(r.colonnes, 5);
    EXPECT_EQ(r.lignes, 6);
    EXPECT_EQ(r.titre, QStringLiteral("Ardelune Studio"));
    EXPECT_TRUE(r.legendes);
    EXPECT_EQ(r.margeMm, 12);
    // Written beside its place, then moved there.
    EXPECT_EQ(QFileInfo(r.dossier).absolutePath(), sortie.path());
    EXPECT_TRUE(QFileInfo(r.dossier).fileName().startsWith(QStringLiteral(".planche-contact-")));
    // Hidden entries are listed because the working folder's name starts with a dot; without that
    // flag a leftover would go unnoticed.
    EXPECT_EQ(QDir(sortie.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("planche-contact.pdf")});
    EXPECT_EQ(r.nomFichier, QStringLiteral("planche-contact.pdf"));
    EXPECT_EQ(QSettings().value(QStringLiteral("print/dir")).toString(), sortie.path());
    // One opening for each of the three cases above. The count is checked again at the end, where
    // the cancelled and the failed run must not have added a fourth.
    EXPECT_EQ(attrape.ouvertes.size(), 3);
    EXPECT_EQ(attrape.ouvertes.value(0), QUrl::fromLocalFile(pdf)) << "the PDF opens";

    // A cancelled folder choice writes nothing and keeps the folder; a
    // failed sheet shows the writer's message.
    QSettings().setValue(QStringLiteral("print/dir"), QStringLiteral("/ailleurs"));
    // Emptied so that a list still empty after the cancelled choice proves the generator was not
    // called.
    impression.planche.clear();
    testsservices::Utilisateur u;
    u.fichier(QString());
    testsservices::entree(w.f, texte("Planche-contact PDF…"))->trigger();
    ASSERT_TRUE(u.attendre());
    // Something that must not happen gives no signal to wait for, so the event loop runs for a
    // short while before the check.
    QTest::qWait(50);
    EXPECT_TRUE(impression.planche.isEmpty());
    EXPECT_EQ(QSettings().value(QStringLiteral("print/dir")).toString(), QStringLiteral("/ailleurs"));
    impression.resultat = {false, QString(), QStringLiteral("Dossier de destination inaccessible : /x"), 0};
    u.fichier(sortie.path());
    u.boite(QStringLiteral("OK"));
    testsservices::entree(w.f, texte("Planche-contact PDF…"))->trigger();
    ASSERT_TRUE(u.attendre());
    EXPECT_EQ(u.vus, QStringList{QStringLiteral("Planche-contact / Dossier de destination inaccessible : /x")});
    EXPECT_EQ(attrape.ouvertes.size(), 3);
}

TEST_F(SortiesFenetreTest, OneSheetAtATimePerFolderReplacedWholeAndNothingLeftOnFailure) {
    testsservices::Fenetre w(services());
    w.ouvrir(testsservices::catalogue(dossier.path(), dossier.path(), {{"a.jpg"}, {"b.jpg"}, {"c.jpg"}}), 3);
    QTemporaryDir sortie, autre;
    const QString pdf = sortie.filePath(QStringLiteral("planche-contact.pdf"));
    // A file that cannot be opened reads as empty, which differs from each content expected below,
    // so a missing sheet fails the comparison.
    auto contenu = [](const QString& chemin) {
        QFile f(chemin);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    auto entrees = [](const QString& d) {
        return QDir(d).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    };
    {
        QFile ancienne(pdf);
        ASSERT_TRUE(ancienne.open(QIODevice::WriteOnly));
        ancienne.write("ancienne");
    }
    // Returns once the chooser is answered, not once the sheet is done. A failed assertion inside
    // leaves only this lambda, not the test.
    auto lancer = [&](const QString& dans) {
        testsservices::Utilisateur u;
        u.fichier(dans);
        testsservices::entree(w.f, texte("Planche-contact PDF…"))->trigger();
        ASSERT_TRUE(u.attendre());
    };
    impression.resultat = {true, QString(), QString(), 1};
    // Leaves a finished sheet in the other folder, so the later run there also has an existing
    // file to replace.
    lancer(autre.path());
    EXPECT_TRUE(w.attendreEtat(texte("Planche-contact\u00a0: 1 page → ") + autre.filePath(QStringLiteral("planche-contact.pdf"))));
    impression.retenir = true;
    lancer(sortie.path());
    ASSERT_TRUE(arl_attente::attendreQue([&] { return impression.enCours.load() == 1; }, 5000));
    EXPECT_EQ(w.f.tachesEnCours(), QStringList{QStringLiteral("Planche-contact")});
    EXPECT_EQ(contenu(pdf), QByteArray("ancienne")) << "the earlier sheet stays whole while the new one is written";

    // A second sheet into that folder is refused; another folder goes ahead.
    w.f.zoneEtat().updateStatus(QStringLiteral("-"));
    // The chooser still comes up, since the refusal depends on the folder picked.
    lancer(sortie.path());
    EXPECT_TRUE(w.attendreEtat(
        texte("Planche-contact\u00a0: une planche est déjà en cours dans ce dossier (%1)").arg(sortie.path())));
    lancer(autre.path());
    // The held sheet and the one for the other folder make 2; the refused one never got as far as
    // the generator.
    ASSERT_TRUE(arl_attente::attendreQue([&] { return impression.enCours.load() == 2; }, 5000));

    impression.retenir = false;
    ASSERT_TRUE(arl_attente::attendreQue([&] { return w.f.tachesEnCours().isEmpty(); }, 5000));
    // With no photo selected the three rows of the grid were printed, hence the 3, and the text
    // "ancienne" is gone.
    EXPECT_EQ(contenu(pdf), QByteArray("%PDF 3"));
    EXPECT_EQ(entrees(sortie.path()), QStringList{QStringLiteral("planche-contact.pdf")});
    EXPECT_EQ(entrees(autre.path()), QStringList{QStringLiteral("planche-contact.pdf")});

    // The folder is free again; a sheet that fails there leaves the previous one and nothing else.
    impression.resultat = {false, QString(), QStringLiteral("Impossible d'écrire le PDF : disque plein"), 0};
    testsservices::Utilisateur u;
    u.fichier(sortie.path());
    u.boite(QStringLiteral("OK"));
    testsservices::entree(w.f, texte("Planche-contact PDF…"))->trigger();
    ASSERT_TRUE(u.attendre());
    EXPECT_EQ(u.vus, QStringList{QStringLiteral("Planche-contact / Impossible d'écrire le PDF : disque plein")});
    EXPECT_EQ(contenu(pdf), QByteArray("%PDF 3"));
    EXPECT_EQ(entrees(sortie.path()), QStringList{QStringLiteral("planche-contact.pdf")});
}

TEST_F(SortiesFenetreTest, AnEmptyGridIsSaidByEachCommandAndEntriesNeedTheirService) {
    testsservices::Fenetre w(services());
    w.ouvrir(testsservices::catalogue(dossier.path(), dossier.path(), {}), 0);
    const struct {
        std::function<void()> commande;
        const char* texte;
    } cas[] = {
        {[&] { w.f.sorties().makeContactSheet(); }, "Planche-contact\u00a0: aucune photo"},
        {[&] { w.f.sorties().diaporamaSelection(); }, "Diaporama\u00a0: aucune photo"},
        {[&] { w.f.sorties().ouvrirImpression(false); }, "Imprimer\u00a0: aucune photo"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.texte);
        // Overwrites the status so that the text found next was set by this command and not by the
        // one before it.
        w.f.zoneEtat().updateStatus(QStringLiteral("-"));
        c.commande();
        EXPECT_TRUE(testsservices::etat(w.f).contains(texte(c.texte)));
    }
    EXPECT_TRUE(impression.planche.isEmpty() && impression.diaporama.isEmpty() && impression.impression.isEmpty());

    // A window built without services still has both entries, but disabled.
    testsservices::Fenetre sans;
    for (const char* libelle : {"Planche-contact PDF…", "Diaporama…"})
        EXPECT_FALSE(testsservices::entree(sans.f, texte(libelle))->isEnabled()) << libelle;
}

TEST_F(SortiesFenetreTest, UploadRequestCarriesTheStoredOrDefaultSettings) {
    // Declared before the window because the callback given to it keeps a reference to this list.
    QList<EnvoiArdelune> demandes;
    Services avecEnvoi = services();
    avecEnvoi.envoi = [&demandes](QWidget*, const EnvoiArdelune& d) { demandes << d; };
    avecEnvoi.ligneBuild = [] { return QStringLiteral("Build abc du 2026-12-17, branche essai"); };
    // Only these two photos get a file on disk. "perdu.jpg" exists in the catalogue alone and
    // serves the missing-original case.
    for (const char* nom : {"brut.jpg", "retouche.jpg"}) {
        QFile f(dossier.filePath(QString::fromLatin1(nom)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("jpeg");
    }
    testsservices::Fenetre w(avecEnvoi);
    w.ouvrir(testsservices::catalogue(dossier.path(), dossier.path(), {{"brut.jpg"}, {"retouche.jpg"}, {"perdu.jpg"}}),
             3);
    const std::string retouche = testsupport::syntheticDevelopText(7, 400, false);
    ASSERT_TRUE(w.f.catalogue()->setDevelopParams(w.photo("retouche.jpg").id, retouche));
    // An empty object stores no setting of its own; the request is expected to carry the engine's
    // text for default parameters, with version 1.
    ASSERT_TRUE(w.f.catalogue()->setDevelopParams(w.photo("brut.jpg").id, "{}"));
    QAction* entree = testsservices::entree(w.f, texte("Envoyer cette photo à Ardelune…"));
    ASSERT_NE(entree, nullptr);

    // Enabled when its menu opens on a selection.
    QMenu* menu = testsservices::entree(w.f, QStringLiteral("Photo"))->menu();
    w.choisir({});
    // The entry's state is refreshed when the menu is about to show, so the signal is sent by hand
    // after each change of selection that matters here.
    emit menu->aboutToShow();
    EXPECT_FALSE(entree->isEnabled());
    // Called on the controller because a disabled action ignores trigger().
    w.f.sorties().declencherEnvoiArdelune();
    EXPECT_TRUE(testsservices::etat(w.f).contains(texte("Envoi à Ardelune\u00a0: aucune photo sélectionnée")));
    w.choisir({QStringLiteral("perdu.jpg")});
    emit menu->aboutToShow();
    // A selection is enough to enable the entry; whether the file exists is only found out when
    // the command runs.
    EXPECT_TRUE(entree->isEnabled());
    entree->trigger();
    EXPECT_TRUE(testsservices::etat(w.f).contains(
        texte("Envoi impossible\u00a0: fichier original introuvable (perdu.jpg)")));
    EXPECT_TRUE(demandes.isEmpty());

    // The stored text is parsed to learn its render version, so the expected value follows the
    // generator instead of being fixed here.
    engine::DevelopParams lus;
    ASSERT_TRUE(engine::fromJson(retouche, &lus, nullptr));
    const struct {
        const char* nom;
        std::string reglages;
        int version;
    } cas[] = {{"brut.jpg", engine::toJson(engine::DevelopParams{}), 1}, {"retouche.jpg", retouche, lus.renderVersion}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        w.choisir({QString::fromLatin1(c.nom)});
        entree->trigger();
        ASSERT_FALSE(demandes.isEmpty());
        const EnvoiArdelune& d = demandes.last();
        EXPECT_EQ(d.cheminFichier, dossier.filePath(QString::fromLatin1(c.nom)));
        EXPECT_EQ(d.reglages.toStdString(), c.reglages);
        EXPECT_EQ(d.versionRendu, c.version);
        const PhotoRecord p = w.photo(c.nom);
        EXPECT_EQ(d.boitierMarque.toStdString(), p.camera_make.str());
        EXPECT_EQ(d.boitierModele.toStdString(), p.camera_model.str());
        // The build line goes in parentheses after the application's version.
        EXPECT_EQ(d.versionApplication, QCoreApplication::applicationVersion() +
                                            QStringLiteral(" (Build abc du 2026-12-17, branche essai)"));
    }
    EXPECT_EQ(demandes.size(), 2);
}

} // namespace
} // namespace vantorel

#include "sorties_test.moc"
