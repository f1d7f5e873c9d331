// Web-gallery runs followed by the window, offscreen, with a double of the
// gallery job that answers from a thread of its own: job card 3 and its bar,
// the end texts with their actions, the published set recorded in the
// catalogue the run started on, stops, refusals and stale answers.
#include "tests/ui/shell/main_window/fusions_acces.h"
#include "ui/shell/controleur_sorties.h"
#include "tests/ui/shell/main_window/repondeur_modal.h"

#include "ui/shell/service_galerie_web.h"
#include "ui/shell/service_publication.h"
#include "ui/shell/widgets/barre_chargement.h"
#include "ui/shell/widgets/pile_travaux.h"

#include <QAction>
#include <QClipboard>
#include <QDesktopServices>
#include <QMessageBox>
#include <QLayout>
#include <QToolButton>
#include <QUrl>

#include <thread>
#include "tests/support/attente_evenements.h"

namespace vantorel {

// Drives web-gallery runs through a real MainWindow with GalerieDouble standing in for the job,
// and reads the outcome back from the window's private state. A run starts from the menu entry or
// publishGallery(): the window asks choisirOptions() for options, then hands demarrer() two
// callbacks, which the double keeps. The test later calls avancer() and finir() to fire them from
// a short-lived thread, then polls with attendreQue(), since the window shows the result only once
// its own event loop has turned. The fixture shares ownership of the job, so it can still be
// driven after the window is destroyed.
class SuitesTestAccess {
public:
    static BarreChargement* barre(MainWindow& f) { return prive(f).etat->statusGalerieProgression; }
    static const QString& texte(MainWindow& f) { return prive(f).etat->texteGalerie; }
    static bool indeterminee(MainWindow& f) { return prive(f).etat->galerieIndeterminee; }
    static QAction* entree(MainWindow& f) { return prive(f).menus->galerieWebAction; }
    static void arreter(MainWindow& f) { f.sorties().arreterGalerie(); }
    // Walks the layout rather than the child list, so that index 0 is the first button of the row
    // and tests can click by position. Spacers have no widget and other widgets fail the cast, so
    // both are skipped.
    static QList<QToolButton*> actions(MainWindow& f) {
        QList<QToolButton*> boutons;
        QLayout* rang = prive(f).etat->statusBubbleActions->layout();
        for (int i = 0; i < rang->count(); ++i)
            if (auto* b = qobject_cast<QToolButton*>(rang->itemAt(i)->widget())) boutons << b;
        return boutons;
    }
    static QLabel* bulle(MainWindow& f) { return prive(f).etat->statusMessage; }
};

namespace {

using FA = FusionsTestAccess;
using SA = SuitesTestAccess;

// Catches the addresses that would otherwise open a browser or a file manager. QDesktopServices
// calls the handler by slot name, hence the QObject, the Q_OBJECT macro and the moc include at the
// end of the file.
class AttrapeAdressesGalerie : public QObject {
    Q_OBJECT
public:
    QList<QUrl> ouvertes;
public slots:
    // SetUp() registers this slot as the string "ouvrir"; renaming one without the other breaks
    // the capture at run time, not at compile time.
    void ouvrir(const QUrl& url) { ouvertes << url; }
};

// The job: the wizard answers with fixed options; a run keeps its callbacks,
// which the test calls from another thread as the job's thread would.
class GalerieDouble : public ServiceGalerieWeb {
public:
    bool annulerAssistant = false;
    std::atomic<bool> actif{false};
    bool annulation = false;
    int demarrages = 0;
    QList<PhotoRecord> photos;
    Progression progression;
    // Both callbacks stay here after a run has ended and until the next demarrer() replaces them,
    // so a test can also fire them once the window that gave them is gone.
    Fin fin;

    // The slug uses the number of runs started so far, read before demarrer() raises it: the first
    // run gets "mariage-0", the second "mariage-1". An empty result is the wizard being cancelled.
    std::optional<OptionsGaleriePubliee> choisirOptions(const QList<PhotoRecord>&, Catalog*, QWidget*) override {
        if (annulerAssistant) return std::nullopt;
        OptionsGaleriePubliee o;
        o.titre = QStringLiteral("Mariage");
        o.slug = QStringLiteral("mariage-%1").arg(demarrages);
        o.grandCote = 1600;
        return o;
    }
    void demarrer(const QList<PhotoRecord>& p, const OptionsGaleriePubliee&, Progression pr, Fin f) override {
        ++demarrages;
        photos = p;
        progression = std::move(pr);
        fin = std::move(f);
        actif = true;
        // Clears the stop asked of an earlier run, so that a true value here belongs to the run in
        // progress.
        annulation = false;
    }
    // Records the request and nothing more. The run goes on until the test calls finir(), as a job
    // asked to stop ends in its own time.
    void annuler() override { annulation = true; }
    bool enCours() const override { return actif.load(); }

    // From a thread of the job's.
    void avancer(const QString& phase, int fait, int total) {
        // Capturing by reference is sound because join() waits before the arguments go away. On
        // return the callback has run, but what the window does with it may still be waiting in
        // its event loop, so callers must poll.
        std::thread([&] { progression(phase, fait, total); }).join();
    }
    void finir(FinGalerieWeb f) {
        // Lowered before the callback fires, so that enCours() already answers no to whoever asks
        // while handling the end.
        actif = false;
        std::thread([&] { fin(f); }).join();
    }
};

class PublicationSimple : public ServicePublication {
public:
    QString optionsEnsemble(const OptionsGaleriePubliee& o) override { return o.slug; }
    std::any profilRendu(const QString& o) override { return o; }
    // The fingerprint is the photo id alone and ignores the rendering profile, so it stays the
    // same whatever options a run used.
    QString empreinte(const std::any&, const PhotoRecord& p) override { return QString::number(p.id); }
    QList<ProfilGalerie> profils() override { return {}; }
};

class GalerieWebTest : public testsfusions::FenetreCatalogue {
protected:
    void SetUp() override {
        FenetreCatalogue::SetUp();
        services.publication = publication;
        // Published galleries open as https addresses and local ones as file addresses, so both
        // schemes are caught. The handlers are global to the application and point at a member of
        // this fixture: TearDown() must remove them before the fixture dies.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &attrape, "ouvrir");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &attrape, "ouvrir");
    }
    void TearDown() override {
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    }
    void ouvrirAvecService(int n) {
        // Set before ouvrir(), because the window takes its services when it is built.
        services.galerieWeb = job;
        ouvrir(n);
    }
    bool attendreTexte(const QString& t) {
        // Accepts the text in the status line or in the bubble, whichever shows it, and gives up
        // with false after 5 seconds.
        return arl_attente::attendreQue([&] { return FA::etat(*f) == t || FA::bulle(*f) == t; }, 5000);
    }
    QStringList libellesActions() {
        QStringList l;
        for (QToolButton* b : SA::actions(*f)) l << b->text();
        return l;
    }
    std::shared_ptr<GalerieDouble> job = std::make_shared<GalerieDouble>();
    std::shared_ptr<PublicationSimple> publication = std::make_shared<PublicationSimple>();
    AttrapeAdressesGalerie attrape;
};

TEST_F(GalerieWebTest, ProgressKeepsCardThreeAndItsBarCurrent) {
    ouvrir(3);
    ASSERT_FALSE(SA::entree(*f)->isEnabled()) << "no gallery service";
    // Changes a copy, then has refaire() apply it to the window; the entry that was disabled
    // without the service must now be enabled.
    Services avecGalerie = services;
    avecGalerie.galerieWeb = job;
    refaire(avecGalerie);
    ASSERT_TRUE(SA::entree(*f)->isEnabled());
    // Two rows of three are selected, so the 2 photos received below show that a selection narrows
    // the run. EndTextsActionsAndThePublishedSet covers the other case, where no selection means
    // the whole grid.
    choisir({0, 2});
    SA::entree(*f)->trigger();
    ASSERT_EQ(job->demarrages, 1);
    EXPECT_EQ(job->photos.size(), 2);
    EXPECT_EQ(SA::texte(*f), QStringLiteral("Création de la galerie (2 photos)…"));
    EXPECT_EQ(f->tachesEnCours(), QStringList{QStringLiteral("Galerie web")});

    BarreChargement* barre = SA::barre(*f);
    int redemarrages = 0;
    // Counts how often the bar starts afresh. A total of 0 leaves it indeterminate and counts
    // nothing; "images 1/10" gives the first start; "images 2/10" stays in the same phase and adds
    // none; "envoi 1/4" is a new phase and makes it 2.
    barre->definirAuDemarrage([&](BarreChargement&) { ++redemarrages; });
    struct Cas {
        const char* phase;
        int fait, total;
        const char* texte;
        bool indeterminee;
        int redemarrages;  // counted so far
    } cas[] = {
        {"préparation", 0, 0, "Galerie, préparation…", true, 0},
        {"images", 1, 10, "Galerie, images 1/10", false, 1},
        {"images", 2, 10, "Galerie, images 2/10", false, 1},
        {"envoi", 1, 4, "Galerie, envoi 1/4", false, 2},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.texte);
        job->avancer(QString::fromUtf8(k.phase), k.fait, k.total);
        ASSERT_TRUE(arl_attente::attendreQue([&] { return SA::texte(*f) == QString::fromUtf8(k.texte); }, 5000));
        EXPECT_EQ(SA::indeterminee(*f), k.indeterminee);
        EXPECT_EQ(barre->accessibleDescription(), QString::fromUtf8(k.texte));
        EXPECT_EQ(redemarrages, k.redemarrages);
        if (k.total > 0) {
            EXPECT_EQ(barre->maximum(), k.total);
            EXPECT_EQ(barre->value(), k.fait);
        }
    }
    // A second run while this one goes is refused, without the wizard.
    f->sorties().publishGallery();
    // The expected texts hold a no-break space before the colon, as French typography wants; an
    // ordinary space would make the comparison fail.
    EXPECT_EQ(FA::etat(*f), QStringLiteral("Galerie web\u00a0: une galerie est déjà en cours de création"));
    EXPECT_EQ(job->demarrages, 1);

    // Stopped from the card: the job is asked to stop, and its end says so quietly.
    SA::arreter(*f);
    EXPECT_TRUE(job->annulation);
    // The values are the success flag, the local folder, the public address and the error lines.
    // Although the flag says failure and there is an error line, the text is "création annulée"
    // and not "échec", because a stop was requested.
    job->finir({false, dossier.path(), QString(), {QStringLiteral("arrêt demandé")}});
    ASSERT_TRUE(attendreTexte(QStringLiteral("Galerie web\u00a0: création annulée")));
    EXPECT_TRUE(f->tachesEnCours().isEmpty());
    EXPECT_TRUE(cat().listPublishedSets().empty());
}

// On an empty grid the entry says why nothing can be published, in a box.
TEST_F(GalerieWebTest, AnEmptyGridExplainsItselfInABoxAndStartsNothing) {
    ouvrirAvecService(0);
    testsfenetre::RepondeurModal repondeur;
    QString vu;
    // Queued before the entry is triggered, since the box is opened and answered during trigger().
    // Returning false tells the responder that this widget is not the expected box. The texts are
    // copied before accept() closes it.
    repondeur.reponses.push_back([&](QWidget* w) {
        auto* boite = qobject_cast<QMessageBox*>(w);
        if (boite == nullptr) return false;
        vu = boite->windowTitle() + QLatin1Char('|') + boite->text();
        boite->accept();
        return true;
    });
    SA::entree(*f)->trigger();
    EXPECT_TRUE(repondeur.toutRepondu());
    EXPECT_EQ(vu, QStringLiteral("Galerie web|Aucune photo à publier\u00a0: la grille est vide. Importez des photos "
                                 "ou élargissez les filtres, puis relancez «\u00a0Galerie web…\u00a0»."));
    EXPECT_EQ(job->demarrages, 0);
}

TEST_F(GalerieWebTest, EndTextsActionsAndThePublishedSet) {
    ouvrirAvecService(3);
    const QString local = dossier.filePath(QStringLiteral("galerie"));
    const QString url = QStringLiteral("https://exemple.org/mariage/");
    // Plays one whole run with nothing selected and waits for the exact bubble text. It returns a
    // bool so that callers can assert on it and print the bubble; gtest's ASSERT macros need a
    // void function, hence the EXPECT inside.
    auto courir = [&](const FinGalerieWeb& fin, const QString& texte) {
        choisir({});
        f->sorties().publishGallery();
        EXPECT_EQ(job->photos.size(), 3) << "no selection: the whole grid";
        job->finir(fin);
        return arl_attente::attendreQue([&] { return FA::bulle(*f) == texte; }, 5000);
    };

    // Published: the address, both actions; the set is recorded.
    ASSERT_TRUE(courir({true, local, url, {}}, QStringLiteral("Galerie publiée\u00a0: %1").arg(url)))
        << FA::bulle(*f).toStdString();
    EXPECT_EQ(libellesActions(), (QStringList{QStringLiteral("Ouvrir"), QStringLiteral("Copier le lien")}));
    // The set is written apart from the end text, so its count is polled and not read once.
    EXPECT_TRUE(arl_attente::attendreQue([&] { return cat().listPublishedSets().size() == 1u; }, 5000)) << cat().listPublishedSets().size();
    SA::actions(*f).value(0)->click();
    EXPECT_EQ(attrape.ouvertes.value(0), QUrl(url));
    SA::actions(*f).value(1)->click();
    EXPECT_EQ(QApplication::clipboard()->text(), url);
    EXPECT_TRUE(attendreTexte(QStringLiteral("Lien copié\u00a0: %1").arg(url)));

    // Local: the folder, and "Ouvrir" opens its index page.
    ASSERT_TRUE(courir({true, local, QString(), {}}, QStringLiteral("Galerie créée\u00a0: %1").arg(local)))
        << FA::bulle(*f).toStdString();
    // Without a public address there is no link to copy, and one button remains.
    EXPECT_EQ(libellesActions(), QStringList{QStringLiteral("Ouvrir")});
    SA::actions(*f).value(0)->click();
    // Entry 0 of the list is the https address opened earlier in this test, so this click adds
    // entry 1.
    EXPECT_EQ(attrape.ouvertes.value(1), QUrl::fromLocalFile(local + QStringLiteral("/index.html")));
    EXPECT_TRUE(arl_attente::attendreQue([&] { return cat().listPublishedSets().size() == 2u; }, 5000)) << cat().listPublishedSets().size();

    // Done with errors: the error bubble, still recorded, still openable.
    ASSERT_TRUE(courir({true, local, QString(), {QStringLiteral("a.jpg : illisible"), QStringLiteral("b.jpg : illisible")}},
                       QStringLiteral("Galerie créée\u00a0: %1 · Avec 2 erreurs").arg(local)))
        << FA::bulle(*f).toStdString();
    // With errors the details button comes first and pushes "Ouvrir" to position 1.
    EXPECT_EQ(libellesActions(), (QStringList{QStringLiteral("Voir les détails"), QStringLiteral("Ouvrir")}));
    EXPECT_TRUE(arl_attente::attendreQue([&] { return cat().listPublishedSets().size() == 3u; }, 5000)) << cat().listPublishedSets().size();

    // Failed without error lines: one line all the same; nothing recorded.
    ASSERT_TRUE(courir({false, local, QString(), {}}, QStringLiteral("Galerie web\u00a0: échec")))
        << FA::bulle(*f).toStdString();
    EXPECT_EQ(libellesActions(), QStringList{QStringLiteral("Voir les détails")});
    EXPECT_TRUE(arl_attente::attendreQue([&] { return cat().listPublishedSets().size() == 3u; }, 5000)) << cat().listPublishedSets().size();
    testsfenetre::RepondeurModal repondeur;
    QString details;
    repondeur.reponses.push_back([&](QWidget* w) {
        auto* b = qobject_cast<QMessageBox*>(w);
        if (b == nullptr) return false;
        details = b->windowTitle() + QLatin1Char('|') + b->text();
        b->accept();
        return true;
    });
    SA::actions(*f).value(0)->click();
    // Polled because the details box may open only after click() has returned.
    ASSERT_TRUE(arl_attente::attendreQue([&] { return repondeur.toutRepondu(); }, 5000));
    // With no error line to show, the box falls back on a general sentence instead of staying
    // empty.
    EXPECT_EQ(details, QStringLiteral("Galerie web|Échec de la création"));
}

TEST_F(GalerieWebTest, AGoogleDriveFolderExplainsHowToShare) {
    ouvrirAvecService(2);
    // Pairs a folder with whether the tooltip must explain sharing. The folders are plain strings
    // handed to the end callback and are not created on disk. The lower-case "google drive"
    // expects no explanation, which fixes the match as case-sensitive.
    struct Cas {
        QString dossier;
        bool explication;
    } cas[] = {
        {QStringLiteral("/home/a/Library/CloudStorage/GoogleDrive-a@b.c/Galeries/x"), true},
        {QStringLiteral("/home/a/Google Drive/Galeries/x"), true},
        {QStringLiteral("/home/a/google drive/Galeries/x"), false},
        {QStringLiteral("/home/a/Galeries/x"), false},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.dossier.toStdString());
        f->sorties().publishGallery();
        job->finir({true, k.dossier, QString(), {}});
        ASSERT_TRUE(attendreTexte(QStringLiteral("Galerie créée\u00a0: %1").arg(k.dossier)));
        EXPECT_EQ(SA::bulle(*f)->toolTip().startsWith(QStringLiteral("Google Drive va la synchroniser.")),
                  k.explication)
            << SA::bulle(*f)->toolTip().toStdString();
    }
}

TEST_F(GalerieWebTest, ARunEndingAfterACatalogueSwitchRecordsItsSetInItsOwnCatalogue) {
    ouvrirAvecService(2);
    // Kept now because the second ouvrir() moves the fixture to another file; this path is the way
    // back to the first catalogue.
    const QString premier = chemin;
    f->sorties().publishGallery();
    ASSERT_EQ(job->demarrages, 1);
    ouvrir(1, QStringLiteral("autre.vtcat"));
    job->finir({true, dossier.filePath(QStringLiteral("g")), QString(), {}});
    ASSERT_TRUE(attendreTexte(QStringLiteral("Galerie créée\u00a0: %1").arg(dossier.filePath(QStringLiteral("g")))));
    EXPECT_TRUE(cat().listPublishedSets().empty()) << "the catalogue opened meanwhile is untouched";
    std::string erreur;
    // Opens the first catalogue through a handle of its own, since cat() now reads the other one.
    // The count is polled because the write may land after the end text.
    auto ancien = Catalog::open(premier.toStdString(), &erreur);
    ASSERT_TRUE(ancien) << erreur;
    // Written by the first catalogue's writer after the end text.
    EXPECT_TRUE(arl_attente::attendreQue([&] { return ancien->listPublishedSets().size() == 1u; }, 5000))
        << ancien->listPublishedSets().size();

    // A run whose window is gone ends without calling back.
    f->sorties().publishGallery();
    ASSERT_EQ(job->demarrages, 2);
    // Destroys the window while the run is still going. The double then fires the callbacks it
    // kept, from its own thread, and they must find nothing to touch.
    f.reset();
    job->avancer(QStringLiteral("images"), 1, 2);
    job->finir({true, dossier.filePath(QStringLiteral("g2")), QString(), {}});
    // Lets the event loop turn, so that a call wrongly posted to the dead window would surface
    // here and not in a later step.
    QTest::qWait(50);
    ouvrir(1, QStringLiteral("troisieme.vtcat"));  // a new window, with the same services

    // A cancelled wizard starts nothing.
    job->annulerAssistant = true;
    f->sorties().publishGallery();
    EXPECT_EQ(job->demarrages, 2);
    EXPECT_TRUE(f->tachesEnCours().isEmpty());
}

}  // namespace
}  // namespace vantorel

#include "galerie_web_test.moc"
