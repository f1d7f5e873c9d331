// The gallery wizard on a published set: the state panel's counts, changes
// and history, the demonstration, and a republication of the changes only
// to a real SFTP server on the loopback.

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "catalog/catalog.h"
#include "publish/republish.h"
#include "tests/publish/loopback_servers.h"
#include "tests/support/attente_gtest.h"
#include "tests/support/catalog_generator.h"
#include "tests/support/delai_evenement.h"
#include "tests/support/jpegs_reduits.h"
#include "tests/support/texte_qt_gtest.h"
#include "tests/ui/publish/publier_test_support.h"
#include "ui/publish/gallery_profiles.h"
#include "ui/publish/gallery_wizard.h"
#include "ui/publish/options_publier.h"
#include "tests/ui/tasks/porte_ecrivain.h"
#include "ui/tasks/ecrivain_catalogue.h"

using namespace vantorel;

namespace {

QStringList lignes(const QListWidget* l) {
    QStringList out;
    for (int i = 0; i < l->count(); ++i) out << l->item(i)->text();
    return out;
}

// Adds published sets to the base fixture's catalogue. The demonstration switch and the settings
// outlive a single test, so both are reset before and after each one.
class WizardStateTest : public arl_publier::PublierTest {
protected:
    void SetUp() override {
        PublierTest::SetUp();
        QSettings().clear();
        poserOptionsPublier({});
    }
    void TearDown() override {
        poserOptionsPublier({});
        QSettings().clear();
    }
    template <class T>
    static T* enfant(const GalleryWizard& w, const char* nom) {
        return arl_publier::enfantNomme<T>(w, nom);
    }
    // A set over a collection of `n` photos, each published as it is now.
    qint64 ensemblePublie(int n, QList<std::int64_t>* ids, std::int64_t* collection, const QString& profil = {}) {
        *collection = catalogue->createCollection("Mariage", 0, -1, "").value_or(-1);
        // value_or(-1) turns a refused creation into an id below zero, caught here. EXPECT is used
        // because ASSERT cannot leave a function that returns a value.
        EXPECT_GE(*collection, 0);
        gallery::GalleryConfig c;
        c.title = QStringLiteral("Mariage");
        const QString options = GalleryWizard::packSetOptions(c, 800);
        Catalog::PublishedSetRecord e;
        e.name = "Mariage de Léa";
        e.remotePath = "mariage";
        e.profileId = profil.toStdString();
        e.sourceCollectionId = *collection;
        e.options = options.toStdString();
        const qint64 id = catalogue->createPublishedSet(e).value_or(-1);
        EXPECT_GE(id, 0);
        // Built from the same text that is stored in the set. The wizard compares fingerprints, so
        // one made from other options would show untouched photos as modified.
        const publish::RenderProfile rendu = publish::renderProfileFromJson(options);
        for (int i = 0; i < n; ++i) {
            // A virtual call: the republication fixture overrides it to supply real image files.
            const std::int64_t p = photoDe(i);
            ids->append(p);
            EXPECT_TRUE(catalogue->addToCollection(*collection, p));
            // Read back from the catalogue, so the fingerprint describes the state the wizard will
            // find there. A later setDevelopParams() makes the two differ, and that is how tests
            // get a modified photo.
            const std::optional<PhotoRecord> r = catalogue->photoById(p);
            catalogue->setPublishedPhoto(id, p, r->file_name,
                                         publish::fingerprint(rendu, publish::photoStateOf(*r)).toStdString());
        }
        // The text is fixed, whatever `n` is; the test with four photos reads it back from the
        // history.
        catalogue->appendPublishedLog(id, "Publication initiale : 4 photos");
        return id;
    }
    virtual std::int64_t photoDe(int i) { return photo(QStringLiteral("p%1.jpg").arg(i)); }
};

TEST_F(WizardStateTest, TheDemonstrationShowsItsTable) {
    // Set before the wizard is built: one built after the switch is reset, at the end of this
    // test, is an ordinary new gallery.
    poserOptionsPublier({true});
    GalleryWizard w(12, nullptr, nullptr, -1);
    w.show();
    EXPECT_TRUE(w.demo());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Ensemble publié"));
    EXPECT_TRUE(enfant<QWidget>(w, "galerieEtatEnsemble")->isVisible());
    EXPECT_EQ(enfant<QLabel>(w, "galerieEtatNom")->text(), QStringLiteral("Galerie mariage (démonstration)"));
    const QString nb = arl_publier::kNb;
    // The label holds rich text, so the comparison covers the markup and the separators as well as
    // the numbers.
    EXPECT_EQ(enfant<QLabel>(w, "galerieEtatComptes")->text(),
              QStringLiteral("À jour") + nb + QStringLiteral(": <b>194</b> &nbsp;·&nbsp; Modifiées") + nb +
                  QStringLiteral(": <b>3</b> &nbsp;·&nbsp; Nouvelles") + nb +
                  QStringLiteral(": <b>2</b> &nbsp;·&nbsp; Retirées") + nb + QStringLiteral(": <b>1</b>"));
    // New photos come first, then modified, then removed, unlike the counts above, which name the
    // modified ones before the new ones. The rows agree with those counts: 2 new, 3 modified, 1
    // removed.
    EXPECT_EQ(lignes(enfant<QListWidget>(w, "galerieEtatChangements")),
              (QStringList{QStringLiteral("Nouvelle, DSC00981.jpg"), QStringLiteral("Nouvelle, DSC00982.jpg"),
                           QStringLiteral("Modifiée, DSC00312.jpg (recadrage)"),
                           QStringLiteral("Modifiée, DSC00318.jpg (exposition)"),
                           QStringLiteral("Modifiée, DSC00344.jpg (courbe)"), QStringLiteral("Retirée, DSC00777.jpg")}));
    const QStringList historique = lignes(enfant<QListWidget>(w, "galerieEtatHistorique"));
    ASSERT_EQ(historique.size(), 2);
    // Only the end of the line is compared; the part before the comma is left open.
    EXPECT_TRUE(historique.at(0).endsWith(QStringLiteral(", Publication initiale") + nb + QStringLiteral(": 200 photos")));
    EXPECT_TRUE(historique.at(1).endsWith(QStringLiteral(", Republication") + nb + QStringLiteral(": 1 modifiée")));
    auto* bouton = enfant<QPushButton>(w, "galerieRepublier");
    // Stays disabled although changes are listed, because the demonstration has no set to send.
    // The label is the usual one, not the "Tout est à jour" of a set without changes.
    EXPECT_FALSE(bouton->isEnabled());
    EXPECT_EQ(bouton->text(), QStringLiteral("Republier les modifications"));
    auto* note = enfant<QLabel>(w, "galerieEtatNote");
    EXPECT_TRUE(note->isVisible());
    EXPECT_TRUE(note->text().startsWith(QStringLiteral("Aperçu de démonstration")));
    // Without the switch, a wizard without catalogue is a new gallery.
    poserOptionsPublier({});
    GalleryWizard nouvelle(12, nullptr, nullptr, -1);
    EXPECT_FALSE(nouvelle.publishedSetMode());
}

TEST_F(WizardStateTest, CountsAndChangesFollowTheCatalogue) {
    QList<std::int64_t> ids;
    std::int64_t collection = -1;
    const qint64 id = ensemblePublie(4, &ids, &collection);
    {
        // The first wizard lives in this block and is gone before the catalogue changes; a second
        // one then reads the new state when it is built.
        GalleryWizard w(0, nullptr, catalogue.get(), id);
        w.show();
        EXPECT_EQ(enfant<QLabel>(w, "galerieEtatNom")->text(), QStringLiteral("Mariage de Léa"));
        EXPECT_TRUE(enfant<QLabel>(w, "galerieEtatComptes")->text().contains(QStringLiteral("<b>4</b>")));
        EXPECT_EQ(lignes(enfant<QListWidget>(w, "galerieEtatChangements")),
                  QStringList{QStringLiteral("Aucun changement depuis la dernière publication.")});
        auto* bouton = enfant<QPushButton>(w, "galerieRepublier");
        EXPECT_FALSE(bouton->isEnabled());
        EXPECT_EQ(bouton->text(), QStringLiteral("Tout est à jour"));
        EXPECT_FALSE(enfant<QLabel>(w, "galerieEtatNote")->isVisible());
        const QStringList historique = lignes(enfant<QListWidget>(w, "galerieEtatHistorique"));
        ASSERT_EQ(historique.size(), 1);
        EXPECT_TRUE(historique.at(0).endsWith(QStringLiteral(", Publication initiale : 4 photos")));
        // One history line still takes two rows; three changes three rows.
        auto* histo = enfant<QListWidget>(w, "galerieEtatHistorique");
        EXPECT_EQ(histo->height(), histo->sizeHintForRow(0) * 2 + 2 * histo->frameWidth());
    }
    // A photo edited, one removed from the collection, one added.
    ASSERT_TRUE(catalogue->setDevelopParams(ids.at(1), "{\"exposure\":1}"));
    ASSERT_TRUE(catalogue->removeFromCollection(collection, ids.at(3)));
    ASSERT_TRUE(catalogue->addToCollection(collection, photo(QStringLiteral("nouvelle.jpg"))));
    // These eight and the one above make nine new photos, enough to exceed the rows the list shows
    // at once.
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(catalogue->addToCollection(collection, photo(QStringLiteral("n%1.jpg").arg(i))));
    GalleryWizard w(0, nullptr, catalogue.get(), id);
    w.show();
    const QString nb = arl_publier::kNb;
    // Of the four published photos p0 and p2 are unchanged, p1 was edited and p3 left the
    // collection; the nine added ones are new. That gives 2, 1, 9 and 1.
    EXPECT_EQ(enfant<QLabel>(w, "galerieEtatComptes")->text(),
              QStringLiteral("À jour") + nb + QStringLiteral(": <b>2</b> &nbsp;·&nbsp; Modifiées") + nb +
                  QStringLiteral(": <b>1</b> &nbsp;·&nbsp; Nouvelles") + nb +
                  QStringLiteral(": <b>9</b> &nbsp;·&nbsp; Retirées") + nb + QStringLiteral(": <b>1</b>"));
    const QStringList changements = lignes(enfant<QListWidget>(w, "galerieEtatChangements"));
    // Nine new, one modified and one removed make eleven rows; up-to-date photos are counted but
    // not listed.
    ASSERT_EQ(changements.size(), 11);
    EXPECT_TRUE(changements.mid(0, 9).contains(QStringLiteral("Nouvelle, nouvelle.jpg")));
    // Pins the order of the groups, not the order of the new photos within theirs.
    for (int i = 0; i < 9; ++i) EXPECT_TRUE(changements.at(i).startsWith(QStringLiteral("Nouvelle, "))) << i;
    EXPECT_EQ(changements.at(9), QStringLiteral("Modifiée, p1.jpg"));
    EXPECT_EQ(changements.at(10), QStringLiteral("Retirée, p3.jpg"));
    auto* liste = enfant<QListWidget>(w, "galerieEtatChangements");
    // Eleven rows are shown in a height of six, plus the frame at top and bottom, so the list
    // scrolls instead of growing. With 18-pixel rows and a 1-pixel frame that makes 110 pixels.
    EXPECT_EQ(liste->height(), liste->sizeHintForRow(0) * 6 + 2 * liste->frameWidth());
    EXPECT_TRUE(enfant<QPushButton>(w, "galerieRepublier")->isEnabled());
}

TEST_F(WizardStateTest, ASetWithoutCollectionShowsEveryPhotoRemovedAndAMissingProfileRefuses) {
    QList<std::int64_t> ids;
    std::int64_t collection = -1;
    const qint64 id = ensemblePublie(2, &ids, &collection);
    Catalog::PublishedSetRecord e = *catalogue->publishedSetById(id);
    // The set outlives its collection. With no current photos left to compare, both published ones
    // count as removed.
    ASSERT_TRUE(catalogue->deleteCollection(collection));
    GalleryWizard w(0, nullptr, catalogue.get(), id);
    w.show();
    EXPECT_EQ(lignes(enfant<QListWidget>(w, "galerieEtatChangements")),
              (QStringList{QStringLiteral("Retirée, p0.jpg"), QStringLiteral("Retirée, p1.jpg")}));
    auto* bouton = enfant<QPushButton>(w, "galerieRepublier");
    // Two removals are enough to republish, so the missing profile is noticed on the click and not
    // through a disabled button.
    ASSERT_TRUE(bouton->isEnabled());
    QString titre, texte;
    bool vu = false;
    QTimer sonde;
    sonde.setInterval(5);
    // The box runs its own event loop inside click(), so the probe must be started before it. It
    // reads title and text before accept(), and stops at the first box.
    QObject::connect(&sonde, &QTimer::timeout, [&] {
        auto* m = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (m == nullptr) return;
        sonde.stop();
        vu = true;
        titre = m->windowTitle();
        texte = m->text();
        m->accept();
    });
    sonde.start();
    bouton->click();
    ASSERT_TRUE(vu);
    EXPECT_EQ(titre, QStringLiteral("Republication"));
    EXPECT_EQ(texte, QStringLiteral("L'ensemble n'a pas de profil de connexion valide") + arl_publier::kNb +
                         QStringLiteral(": republication distante impossible."));
    // The refusal comes before a job is created, so nothing was started that would need stopping.
    EXPECT_EQ(w.republishJob(), nullptr);
}

// The panel of a 5,000-photo set with 2 KB develop texts, 100 changed: one
// collection listing, one published-photo listing and the fingerprints.
TEST_F(WizardStateTest, TheStateOfFiveThousandPhotosIsReadWithinItsBudget) {
    const std::int64_t collection = catalogue->createCollection("Grand", 0, -1, "").value_or(-1);
    ASSERT_GE(collection, 0);
    // Padding brings the develop text to about 2 KB, so the time spent reading and fingerprinting
    // it counts in the measure.
    const std::string reglages = R"({"tone":{"exposure":0.25},"v":1,"note":")" + std::string(2000, 'x') + "\"}";
    std::vector<PhotoRecord> records;
    for (int i = 0; i < 5000; ++i) {
        PhotoRecord r;
        // The files are not created: the panel's state comes from catalogue records alone.
        r.file_path = QFile::encodeName(dossier.filePath(QStringLiteral("g/%1.jpg").arg(i))).toStdString();
        r.file_name = QStringLiteral("%1.jpg").arg(i).toStdString();
        r.ext = "jpg";
        r.develop_params = reglages;
        records.push_back(r);
    }
    const Catalog::BatchInsertResult ajout = catalogue->addPhotosBatch(records);
    ASSERT_TRUE(ajout.ok);
    std::vector<std::int64_t> ids;
    // Keeps the order of the inserted records, which the loop below relies on when it pairs
    // records[i] with ids[i].
    for (const auto& item : ajout.items) ids.push_back(item.id);
    ASSERT_TRUE(catalogue->addToCollectionBatch(collection, ids));
    Catalog::PublishedSetRecord e;
    e.name = "Grand";
    e.remotePath = "grand";
    e.sourceCollectionId = collection;
    e.options = GalleryWizard::packSetOptions({}, 2048).toStdString();
    const qint64 id = catalogue->createPublishedSet(e).value_or(-1);
    ASSERT_GE(id, 0);
    const publish::RenderProfile rendu = publish::renderProfileFromJson(QString::fromStdString(e.options));
    for (std::size_t i = 0; i < ids.size(); ++i) {
        records[i].id = ids[i];
        // One photo in 50 published with another text: changed now.
        PhotoRecord publie = records[i];
        // Hits i = 0, 50, 100 up to 4950, which makes 100 photos. The change is made on a copy, so
        // the catalogue keeps the long text and the published fingerprint no longer matches it.
        if (i % 50 == 0) publie.develop_params = "{}";
        ASSERT_TRUE(catalogue->setPublishedPhoto(id, ids[i], publie.file_name,
                                                 publish::fingerprint(rendu, publish::photoStateOf(publie)).toStdString()));
    }
    GalleryWizard w(0, nullptr, catalogue.get(), id);
    auto* comptes = enfant<QLabel>(w, "galerieEtatComptes");
    // Checked before timing: a refresh that found no differences would make the figures below
    // meaningless.
    ASSERT_TRUE(comptes->text().contains(QStringLiteral("<b>100</b>"))) << comptes->text().toStdString();
    // The interface thread's own time (the machine's other load aside).
    const auto tempsFil = [] {
        // This clock counts the processor time of the calling thread, so time spent waiting or
        // preempted stays out. Seconds times 1e3 plus nanoseconds over 1e6 gives milliseconds.
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    };
    // The best of three runs is kept, as outside load can only lengthen one. The two minima are
    // taken separately and may come from different runs.
    double meilleur = 1e9, mur = 1e9;
    for (int essai = 0; essai < 3; ++essai) {
        QElapsedTimer t;
        t.start();
        const double avant = tempsFil();
        w.refreshState();
        meilleur = std::min(meilleur, tempsFil() - avant);
        mur = std::min(mur, t.nsecsElapsed() / 1e6);
    }
    // Both figures are printed, but the limit below applies to the thread's own time alone; wall
    // time depends on what else the machine is doing.
    std::printf("[figure] refreshState de 5 000 photos (textes de 2 Ko, 100 modifiées) : %.1f ms du fil, %.1f ms au mur\n",
                meilleur, mur);
    // The budget is 150 ms on two quiet cores (128 measured); a loaded
    // machine's memory contention raises even the thread's own time.
    EXPECT_LE(meilleur, 250.0);
}

// Real photos, published to a real SFTP server.
class WizardRepublishTest : public WizardStateTest {
protected:
    void SetUp() override {
        WizardStateTest::SetUp();
        // Sorting by name makes the choice stable: the same four files get the same indices on
        // each run, and tests refer to them by index.
        for (const QFileInfo& f : QDir(QStringLiteral(ARL_TESTDATA_DIR "/jpeg"))
                                      .entryInfoList({QStringLiteral("*.JPG")}, QDir::Files, QDir::Name))
            if (fichiers.size() < 4) fichiers << f.absoluteFilePath();
        if (fichiers.size() < 4) GTEST_SKIP() << "the camera JPEGs of the test data are missing";
        // Real camera files at a long side of 1024: what goes, not its size, is checked.
        for (QString& f : fichiers) {
            // The list now points to the reduced copies, so photoDe() and the name checks in the
            // tests work from those paths.
            f = testsupport::jpegReduit(f);
            ASSERT_FALSE(f.isEmpty());
        }
        // The program's own known hosts, fresh for this server's new key; set
        // before any run's thread starts.
        ancienneDonnees = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(donnees.path()));
    }
    void TearDown() override {
        // qgetenv() gives a null array for a variable that was not set, as opposed to one set to
        // an empty text, so an unset variable is removed again instead of being left behind empty.
        if (ancienneDonnees.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", ancienneDonnees);
        WizardStateTest::TearDown();
    }
    QTemporaryDir donnees;
    QByteArray ancienneDonnees;
    // `i` indexes the four files found in SetUp. The develop text starts as an empty object, so a
    // test makes a photo modified by storing another one.
    std::int64_t photoDe(int i) override {
        PhotoRecord r;
        r.file_path = QFile::encodeName(fichiers.at(i)).toStdString();
        r.file_name = QFileInfo(fichiers.at(i)).fileName().toStdString();
        r.ext = "jpg";
        r.develop_params = "{}";
        return catalogue->addPhoto(r).value_or(-1);
    }
    QStringList fichiers;

    // A connection profile of the loopback server, saved.
    static PublishProfile profilDe(const publish::Target& cible, const QString& id) {
        // The id comes from the caller and must be the one stored in the set, as the wizard finds
        // the connection through it. Login uses the server's key file; no password is set.
        PublishProfile p;
        p.id = id;
        p.name = QStringLiteral("Boucle");
        p.protocol = 1;
        p.host = cible.host;
        p.port = cible.port;
        p.user = cible.user;
        p.keyFile = cible.keyFile;
        p.remoteDir = cible.remoteDir;
        gallery_profiles::save({p});
        return p;
    }
    // Closes every warning box as it shows, keeping its text.
    static void fermerAvertissements(QTimer* sonde, QString* echec) {
        // Unlike a one-time probe, this one keeps running, so boxes that follow one another are
        // closed too and the last text wins. Both pointers must stay valid while the timer runs.
        sonde->setInterval(20);
        QObject::connect(sonde, &QTimer::timeout, [echec] {
            if (auto* m = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                *echec = m->text();
                m->accept();
            }
        });
        sonde->start();
    }
    // A set of two photos published on `serveur`, the second edited since,
    // in a wizard whose rows go to a writer of the catalogue; its warnings
    // closed into `echec`.
    struct Republication {
        // The timer's slot keeps the address of `echec`, so the object stays on the heap and is
        // handed around by pointer. The wizard is declared after the writer and is therefore
        // destroyed before this reference to it.
        qint64 id = -1;
        QList<std::int64_t> ids;
        std::shared_ptr<taches::EcrivainCatalogue> ecrivain = std::make_shared<taches::EcrivainCatalogue>();
        std::unique_ptr<GalleryWizard> w;
        QTemporaryDir sortie;
        QTimer sonde;
        QString echec;
    };
    std::unique_ptr<Republication> republication(publish::testing_servers::SftpServer& serveur, const QString& cle) {
        auto r = std::make_unique<Republication>();
        const PublishProfile p = profilDe(serveur.target(QStringLiteral("pub")), cle);
        std::int64_t collection = -1;
        r->id = ensemblePublie(2, &r->ids, &collection, p.id);
        // Edited after the set was published and before the wizard is built, so its panel opens
        // with one modified photo and the button ready.
        EXPECT_TRUE(catalogue->setDevelopParams(r->ids.at(1), R"({"tone":{"exposure":0.5},"v":1})"));
        r->w = std::make_unique<GalleryWizard>(0, nullptr, catalogue.get(), r->id);
        r->w->setEcrivain(r->ecrivain);
        r->w->show();
        // Started before the test clicks, so that a failed run cannot leave a box open and block
        // the test.
        fermerAvertissements(&r->sonde, &r->echec);
        enfant<QLineEdit>(*r->w, "galerieDossierLocal")->setText(r->sortie.path());
        return r;
    }
};

TEST_F(WizardRepublishTest, OnlyTheChangesGoAndAnEditDuringTheRunShowsAfterIt) {
    publish::testing_servers::SftpServer serveur;
    if (!serveur.start()) GTEST_SKIP() << qPrintable(serveur.skipReason);
    const publish::Target cible = serveur.target(QStringLiteral("pub"));
    const PublishProfile p = profilDe(cible, QStringLiteral("5e5e5e5e"));
    QList<std::int64_t> ids;
    std::int64_t collection = -1;
    // Four photos are published; the next two lines edit the second and take the fourth out of the
    // collection. The run therefore has one upload and one removal to do, and two photos to leave
    // alone.
    const qint64 id = ensemblePublie(4, &ids, &collection, p.id);
    ASSERT_TRUE(catalogue->setDevelopParams(ids.at(1), R"({"tone":{"exposure":0.5},"v":1})"));
    ASSERT_TRUE(catalogue->removeFromCollection(collection, ids.at(3)));

    // The removed photo's published images, on the server.
    const QString retire = QFileInfo(fichiers.at(3)).completeBaseName() + QStringLiteral(".jpg");
    // The loopback server serves a folder of this machine, so its files can be created and checked
    // directly. The content is irrelevant; the files must merely exist to be deleted.
    for (const char* dossier : {"/mariage/thumbs", "/mariage/large"}) {
        ASSERT_TRUE(QDir().mkpath(cible.remoteDir + QLatin1String(dossier)));
        QFile f(cible.remoteDir + QLatin1String(dossier) + QLatin1Char('/') + retire);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("jpeg");
    }
    GalleryWizard w(0, nullptr, catalogue.get(), id);
    w.show();
    auto* bouton = enfant<QPushButton>(w, "galerieRepublier");
    ASSERT_TRUE(bouton->isEnabled());
    // A failed run's warning is closed and kept.
    QString echec;
    QTimer sonde;
    fermerAvertissements(&sonde, &echec);
    QTemporaryDir sortie;
    enfant<QLineEdit>(w, "galerieDossierLocal")->setText(sortie.path());
    bouton->click();
    // The job exists as soon as the click returns. With the wizard as context, the messages are
    // received on its thread; they are used just for the failure text further down.
    ASSERT_NE(w.republishJob(), nullptr);
    QList<QString> messagesJob;
    QObject::connect(w.republishJob(), &GalleryJob::finished, &w,
                     [&messagesJob](bool, const QString&, const QString&, const QList<QString>& m) { messagesJob = m; });
    EXPECT_FALSE(bouton->isEnabled());
    EXPECT_EQ(bouton->text(), QStringLiteral("Republication en cours…"));
    EXPECT_TRUE(enfant<QWidget>(w, "galerieRepublierAttente")->isVisible());
    // Edited again while the job runs on the records it was handed.
    ASSERT_TRUE(catalogue->setDevelopParams(ids.at(1), R"({"tone":{"exposure":0.7},"v":1})"));
    auto* note = enfant<QLabel>(w, "galerieEtatNote");
    // Ends on either outcome, so a failed run stops the wait at once and its warning becomes the
    // failure message. The five minutes leave room for rendering and a real transfer.
    QTRY_VERIFY_WITH_TIMEOUT(!echec.isEmpty() || (note->isVisible() && note->text().startsWith(QStringLiteral("Republication terminée"))),
                                300000);
    ASSERT_TRUE(echec.isEmpty()) << qPrintable(echec);
    EXPECT_EQ(note->text(), QStringLiteral("Republication terminée") + arl_publier::kNb +
                                QStringLiteral(": 1 téléversée, 1 retirée."));
    // A limit of 1 returns the newest entry, which must be the republication and not the first
    // publication. The journal has the same text as the note, without the full stop.
    const std::vector<Catalog::PublishedLogEntry> journal = catalogue->publishedLog(id, 1);
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(QString::fromStdString(journal.front().summary),
              QStringLiteral("Republication") + arl_publier::kNb + QStringLiteral(": 1 téléversée, 1 retirée"));
    const std::vector<Catalog::PublishedPhotoRecord> rangs = catalogue->publishedPhotos(id);
    // Four rows less the removed photo; the uploaded one updates its row and does not add another.
    ASSERT_EQ(rangs.size(), 3u);
    for (const Catalog::PublishedPhotoRecord& r : rangs) EXPECT_NE(r.photoId, ids.at(3));
    EXPECT_FALSE(QFile::exists(cible.remoteDir + QStringLiteral("/mariage/large/") + retire));
    EXPECT_FALSE(QFile::exists(cible.remoteDir + QStringLiteral("/mariage/thumbs/") + retire));
    const QString envoye = QFileInfo(fichiers.at(1)).completeBaseName() + QStringLiteral(".jpg");
    QStringList arbre;
    // Lists what really lies on the server and appends the job's messages, so that a missing image
    // can be explained from the failure text.
    QDirIterator it(cible.remoteDir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) arbre << it.next().mid(cible.remoteDir.size());
    arbre << QStringList(messagesJob);
    EXPECT_TRUE(QFile::exists(cible.remoteDir + QStringLiteral("/mariage/large/") + envoye)) << qPrintable(arbre.join(QLatin1Char(',')));
    // The photo edited during the run is still to be republished.
    EXPECT_EQ(lignes(enfant<QListWidget>(w, "galerieEtatChangements")),
              QStringList{QStringLiteral("Modifiée, ") + QFileInfo(fichiers.at(1)).fileName()});
    // The row holds the fingerprint of the state that was sent, while the catalogue already has
    // the later edit; the set has a change again and may be republished.
    EXPECT_TRUE(bouton->isEnabled());
}

// With the catalogue's writer, a republication's rows are recorded there:
// while another program holds the catalogue's write lock the wizard goes on
// handling its events, says nothing of an end yet, and once the lock goes
// the rows land and the end is said.
TEST_F(WizardRepublishTest, RecordingWhileAnotherProgramHoldsTheLockKeepsTheWizardResponsive) {
    publish::testing_servers::SftpServer serveur;
    if (!serveur.start()) GTEST_SKIP() << qPrintable(serveur.skipReason);
    const std::unique_ptr<Republication> r = republication(serveur, QStringLiteral("7a7a7a7a"));
    // Taken before the run so that the checks can tell "nothing added yet" from "exactly one
    // added".
    const std::size_t journalAvant = catalogue->publishedLog(r->id, 100).size();
    auto* bouton = enfant<QPushButton>(*r->w, "galerieRepublier");
    ASSERT_TRUE(bouton->isEnabled());
    auto* note = enfant<QLabel>(*r->w, "galerieEtatNote");
    {
        // The rows' write is held at a gate until the run ended, so that the
        // run's own reads go on; then the other program takes the lock and
        // the write is let go against it.
        testsecrivain::PorteEcrivain porte(*r->ecrivain);
        bouton->click();
        // Recording in progress means that the upload is over and the rows are waiting behind the
        // gate, which is the moment to take the lock.
        QTRY_VERIFY_WITH_TIMEOUT(!r->echec.isEmpty() || r->w->enregistrementEnCours(), 120000);
        ASSERT_TRUE(r->echec.isEmpty()) << qPrintable(r->echec);
        testsupport::RawDb autre(catalogue->catalogPath());
        std::string erreur;
        // In SQLite, BEGIN IMMEDIATE takes the write lock right away, whereas a plain BEGIN would
        // wait for the first write. Other connections cannot write until the COMMIT below.
        ASSERT_TRUE(autre.exec("BEGIN IMMEDIATE;", &erreur)) << erreur;
        porte.ouvrir();
        // The first job to finish is ahead of the rows' write in the queue; once it is done, the
        // writer has that write next and meets the lock.
        QTRY_VERIFY_WITH_TIMEOUT(r->ecrivain->dernierTermine() >= 1, 5000);
        const qint64 delai = testsupport::delaiEvenement(r->w.get());
        EXPECT_GE(delai, 0);
        EXPECT_LT(delai, 100) << "an event posted now is handled within 100 ms";
        EXPECT_FALSE(bouton->isEnabled()) << "no second run while the first is recorded";
        EXPECT_FALSE(note->isVisible() && note->text().startsWith(QStringLiteral("Republication terminée")));
        // Asked through the connection that holds the lock: the journal still has its earlier
        // entries and no more.
        EXPECT_EQ(autre.integer("SELECT COUNT(*) FROM published_log WHERE set_id = " + std::to_string(r->id) + ";"),
                  std::int64_t(journalAvant));
        // Still at 1 after the delay was measured, which shows that the measurement took place
        // while the write was blocked and not after it.
        EXPECT_EQ(r->ecrivain->dernierTermine(), 1u) << "the rows' write waits for the lock";
        // Nothing was changed in this transaction; committing it just releases the lock so that
        // the waiting write can go through.
        ASSERT_TRUE(autre.exec("COMMIT;", &erreur)) << erreur;
    }
    QTRY_VERIFY_WITH_TIMEOUT(!r->w->enregistrementEnCours(), 15000);
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), QStringLiteral("Republication terminée") + arl_publier::kNb +
                                QStringLiteral(": 1 téléversée, 0 retirée."));
    // A single new entry shows that the wait for the lock did not lead to the run being recorded
    // twice.
    ASSERT_EQ(catalogue->publishedLog(r->id, 100).size(), journalAvant + 1);
    EXPECT_EQ(lignes(enfant<QListWidget>(*r->w, "galerieEtatChangements")),
              QStringList{QStringLiteral("Aucun changement depuis la dernière publication.")});
    // Waits for the writer's queue to empty before the test ends and its objects are taken down.
    ASSERT_TRUE(r->ecrivain->vider(5000));
}

// Rows the catalogue refuses are said, never reported as a republication
// recorded, and the photos stay to republish.
TEST_F(WizardRepublishTest, ARefusedRecordIsSaidAndThePhotosStayToRepublish) {
    publish::testing_servers::SftpServer serveur;
    if (!serveur.start()) GTEST_SKIP() << qPrintable(serveur.skipReason);
    const std::unique_ptr<Republication> r = republication(serveur, QStringLiteral("8b8b8b8b"));
    // Created after republication(), which inserts rows into this table itself and would be
    // refused too. RAISE(ABORT) makes the insert fail with the given message, which the note is
    // expected to repeat.
    ASSERT_TRUE(catalogue->exec("CREATE TRIGGER refus BEFORE INSERT ON published_photos BEGIN SELECT RAISE(ABORT, "
                                "'rangée refusée'); END;"));
    enfant<QPushButton>(*r->w, "galerieRepublier")->click();
    auto* note = enfant<QLabel>(*r->w, "galerieEtatNote");
    // The wording separates the two ends: "faite" when the photos went up but the rows were
    // refused, "terminée" when both succeeded.
    QTRY_VERIFY_WITH_TIMEOUT(!r->echec.isEmpty() || (note->isVisible() && note->text().startsWith(QStringLiteral("Republication faite"))),
                             120000);
    ASSERT_TRUE(r->echec.isEmpty()) << qPrintable(r->echec);
    EXPECT_TRUE(note->text().contains(QStringLiteral("rangée refusée"))) << qPrintable(note->text());
    EXPECT_FALSE(note->text().contains(QStringLiteral("terminée")));
    // The image is on the server, but its row still has the old fingerprint, so the photo stays
    // listed as modified and the next run sends it again.
    EXPECT_EQ(lignes(enfant<QListWidget>(*r->w, "galerieEtatChangements")),
              QStringList{QStringLiteral("Modifiée, ") + QFileInfo(fichiers.at(1)).fileName()});
    // Emptied before the trigger is dropped, so that a write still queued meets the refusal and
    // does not slip through afterwards.
    ASSERT_TRUE(r->ecrivain->vider(5000));
    ASSERT_TRUE(catalogue->exec("DROP TRIGGER refus;"));
}

// A photo whose render fails does not go up, so it is not recorded as
// published: it stays a change, and the note says what failed.
TEST_F(WizardRepublishTest, APhotoThatFailsToRenderStaysToRepublish) {
    publish::testing_servers::SftpServer serveur;
    if (!serveur.start()) GTEST_SKIP() << qPrintable(serveur.skipReason);
    const publish::Target cible = serveur.target(QStringLiteral("pub"));
    const PublishProfile p = profilDe(cible, QStringLiteral("6f6f6f6f"));
    // The third photo is a copy that goes away before the run.
    QTemporaryDir copies;
    const QString copie = copies.filePath(QFileInfo(fichiers.at(2)).fileName());
    ASSERT_TRUE(QFile::copy(fichiers.at(2), copie));
    // Replaced before the set is built, since photoDe() takes the path from this list. The copy
    // keeps the original's file name, so it is listed under the same name.
    fichiers[2] = copie;
    QList<std::int64_t> ids;
    std::int64_t collection = -1;
    const qint64 id = ensemblePublie(3, &ids, &collection, p.id);
    // Kept for comparison at the end: the failed photo's row must still equal this one.
    const std::vector<Catalog::PublishedPhotoRecord> avant = catalogue->publishedPhotos(id);
    ASSERT_TRUE(catalogue->setDevelopParams(ids.at(1), R"({"tone":{"exposure":0.5},"v":1})"));
    ASSERT_TRUE(catalogue->setDevelopParams(ids.at(2), R"({"tone":{"exposure":0.5},"v":1})"));
    // Two photos are edited, but one has no file to render from any more. The run should upload
    // one and report the other.
    ASSERT_TRUE(QFile::remove(copie));

    GalleryWizard w(0, nullptr, catalogue.get(), id);
    w.show();
    auto* bouton = enfant<QPushButton>(w, "galerieRepublier");
    ASSERT_TRUE(bouton->isEnabled());
    QString echec;
    QTimer sonde;
    fermerAvertissements(&sonde, &echec);
    QTemporaryDir sortie;
    enfant<QLineEdit>(w, "galerieDossierLocal")->setText(sortie.path());
    bouton->click();
    auto* note = enfant<QLabel>(w, "galerieEtatNote");
    QTRY_VERIFY_WITH_TIMEOUT(!echec.isEmpty() || (note->isVisible() && note->text().startsWith(QStringLiteral("Republication terminée"))),
                             300000);
    // One photo that cannot be rendered is not a failed run: no warning box appears and the run
    // reaches its normal end.
    ASSERT_TRUE(echec.isEmpty()) << qPrintable(echec);
    // The first line of the note sums up the run and the next ones name what failed. Here that is
    // one upload, no removal, then a line starting with the missing file's name.
    const QStringList texte = note->text().split(QLatin1Char('\n'));
    EXPECT_EQ(texte.value(0), QStringLiteral("Republication terminée") + arl_publier::kNb +
                                  QStringLiteral(": 1 téléversée, 0 retirée."));
    ASSERT_GE(texte.size(), 2);
    EXPECT_TRUE(texte.at(1).startsWith(QFileInfo(copie).fileName())) << qPrintable(note->text());
    // The failed photo keeps the fingerprint of its last real publication.
    for (const Catalog::PublishedPhotoRecord& r : catalogue->publishedPhotos(id)) {
        // Rows are paired by photo id and not by position, so the check does not depend on the
        // order in which the catalogue returns them.
        if (r.photoId != ids.at(2)) continue;
        for (const Catalog::PublishedPhotoRecord& a : avant)
            if (a.photoId == r.photoId) EXPECT_EQ(r.fingerprint, a.fingerprint);
    }
    EXPECT_EQ(lignes(enfant<QListWidget>(w, "galerieEtatChangements")),
              QStringList{QStringLiteral("Modifiée, ") + QFileInfo(copie).fileName()});
    // The remaining change can be tried again, once the file is back for instance.
    EXPECT_TRUE(bouton->isEnabled());
}

}  // namespace
