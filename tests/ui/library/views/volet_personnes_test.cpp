// The people page on a real people index: its empty states, the list and its
// quality switch, the model's message and download progress, the analysis
// run (result, cancel, a result of another catalogue), the thumbnails, and
// the editing commands.
#include "tests/support/installation_pilotee.h"
#include "tests/ui/library/views/personnes_test_support.h"
#include "tests/support/porte_essai.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QIcon>
#include <QLocale>
#include <QSettings>

#include <fstream>
#include <iostream>
#include <thread>

#include "ai/installation/model_installer.h"
#include "ui/shell/widgets/barre_chargement.h"

namespace arl_personnes {
namespace {

// The no-break space that French typography puts before a colon or a semicolon and between a
// number and its unit. The expected texts need it: a plain space would look the same in a failure
// message and still not match.
const QString kNb = QStringLiteral("\u00a0");

class VoletPersonnesTest : public PageTest {
protected:
    // Four photos with one face each, alike, and a virtual copy of the first.
    std::vector<std::int64_t> quatrePhotos(const std::shared_ptr<AnalyseurDouble>& dbl) {
        // The ids come back in the order of creation, without the copy's. The double finds its
        // faces by the photo's name, so each name must be registered before an analysis runs.
        std::vector<std::int64_t> ids;
        const std::array<QColor, 4> base = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
        for (int i = 0; i < 4; ++i) {
            std::array<QColor, 4> c = base;
            // The red part of the last quadrant goes 0, 10, 20, 30, so no two photos are drawn
            // with the same pixels. The face directions differ just as little, which keeps the
            // four faces alike enough to be grouped.
            c[3] = QColor(10 * i, 200, 30);
            ids.push_back(photoAvecFichier(c));
            dbl->visages[nomPhoto(ids.back())] = {visageAnalyse(direction(i), 0.9f)};
        }
        // The copy is an ordinary row until master_id points at the first photo. It makes five
        // rows for four photos to examine, which is what the count of calls to the double relies
        // on.
        const std::int64_t copie = catalogue->photo(dir.file("photos") + "/");
        catalogue->db.exec("UPDATE photos SET master_id = " + std::to_string(ids[0]) +
                           " WHERE id = " + std::to_string(copie) + ";");
        return ids;
    }
};

// The page goes through its empty texts in turn: no catalogue, a catalogue without an index, then
// an index with nobody to show. Looking at the page must not create the index, so its path is
// checked after opening.
TEST_F(VoletPersonnesTest, EmptyStatesCreateNoFile) {
    EXPECT_EQ(texte("personnes.vide"), "Aucun catalogue ouvert.");
    EXPECT_FALSE(enfant<QPushButton>("personnes.analyser")->isEnabled());
    EXPECT_FALSE(visible("personnes.progression"));

    poserDouble();
    ouvrirPage();
    EXPECT_EQ(texte("personnes.vide"), "Aucune analyse des visages pour ce catalogue.");
    EXPECT_FALSE(std::filesystem::exists(cheminIndex()));
    EXPECT_FALSE(volet->indexOuvert());
    EXPECT_FALSE(enfant<QPushButton>("personnes.supprimer")->isEnabled());
    EXPECT_FALSE(enfant<QCheckBox>("personnes.incertains")->isEnabled());
    EXPECT_TRUE(enfant<QPushButton>("personnes.analyser")->isEnabled());

    // Only an ignored person and one whose faces are all hidden.
    const auto a = enregistrer(1, {0.9f});
    // Quality 0.5 is under the 0.7 threshold, so this person exists but has no visible face. The
    // other one has a good face and is left out because it is ignored. The index is now there,
    // hence another text than the one for a catalogue not yet analysed.
    const auto b = enregistrer(2, {0.5f});
    const int64_t ignoree = indexDirect().separer(a, "Ignorée");
    ASSERT_TRUE(indexDirect().ignorer(ignoree));
    ASSERT_NE(indexDirect().separer(b, "Floue"), 0);
    volet->actualiser();
    EXPECT_TRUE(volet->indexOuvert());
    EXPECT_TRUE(volet->personnesAffichees().isEmpty());
    EXPECT_EQ(texte("personnes.vide"), "Aucune personne trouvée pour l'instant.");
    EXPECT_TRUE(visible("personnes.vide"));
}

TEST_F(VoletPersonnesTest, ListOrderHeaderThresholdAndTheSwitchWrittenOnce) {
    // The switch is kept in QSettings, which outlives the page. A value left by an earlier run
    // would change the first list, so it is removed before the page opens and again at the end.
    QSettings().remove("personnes/montrerIncertains");
    ouvrirPage();
    const auto zoe = enregistrer(1, {0.9f});
    const auto sansNom = enregistrer(2, {0.8f});
    const auto ana = enregistrer(3, {0.7f, 0.7f});
    const auto groupe = enregistrer(4, {0.69f});
    const auto grand = enregistrer(5, {0.9f, 0.9f, 0.9f});
    std::string erreur;
    ASSERT_NE(indexDirect().separer(zoe, "Zoé"), 0);
    ASSERT_NE(indexDirect().separer(sansNom, ""), 0);
    const int64_t idAna = indexDirect().separer(ana, "Ana");
    // proposerPersonne makes a group still to be named, listed under the header; separer makes a
    // person of its own, listed above it even when the name is empty.
    const int64_t idGroupe = indexDirect().proposerPersonne(groupe, &erreur);
    const int64_t idGrand = indexDirect().proposerPersonne(grand, &erreur);
    ASSERT_NE(idGroupe, 0) << erreur;
    ASSERT_NE(idGrand, 0) << erreur;
    volet->actualiser();
    // Faces of exactly 0.7 show; the group of one 0.69 face does not.
    EXPECT_EQ(lignes(), (QStringList{"Sans nom", "Ana", "Zoé", "À nommer", "Personne à nommer"}));
    // Item 3 is the header between the two parts. It has no flags, so it can be neither selected
    // nor activated like a person. "Sans nom" comes before "Ana": the empty name decides the
    // order, not the label, which would fall between Ana and Zoé.
    QListWidgetItem* entete = liste()->item(3);
    EXPECT_EQ(entete->flags(), Qt::NoItemFlags);
    EXPECT_EQ(liste()->item(1)->data(Qt::UserRole + 40).toLongLong(), idAna);
    EXPECT_EQ(liste()->item(1)->data(Qt::UserRole + 41).toInt(), 1);
    EXPECT_FALSE(volet->personnesAffichees().contains(idGroupe));
    // Three faces in one photo give a single entry, since the result is a set of photos. Photo 4
    // is missing from the second set because its only face is under the threshold.
    EXPECT_EQ(volet->photosDePersonne(idGrand), (QSet<qint64>{5}));
    EXPECT_EQ(volet->photosDesPersonnes(), (QSet<qint64>{1, 2, 3, 5}));

    // Asking twice for the same value reloads the list once. The spy counts reloads, so a second
    // one would show here even if the list looked the same.
    QSignalSpy relues(volet.get(), &VoletPersonnes::personnesRelues);
    volet->setMontrerIncertains(true);
    volet->setMontrerIncertains(true);
    EXPECT_EQ(relues.count(), 1);
    EXPECT_TRUE(QSettings().value("personnes/montrerIncertains").toBool());
    EXPECT_TRUE(enfant<QCheckBox>("personnes.incertains")->isChecked());
    EXPECT_EQ(lignes().mid(3), (QStringList{"À nommer", "Personne à nommer", "Personne à nommer"}));
    EXPECT_EQ(volet->photosDePersonne(idGroupe), (QSet<qint64>{4}));
    volet->setMontrerIncertains(false);
    QSettings().remove("personnes/montrerIncertains");
}

TEST_F(VoletPersonnesTest, ModelMessageAndDownloadProgressInFrench) {
    arl_test::InstallationPilotee transport;
    // The page now installs through the driven transport, with no download. The empty function
    // passed at the end takes it out again before transport, a local, is destroyed.
    ModelInstaller::remplacerInstallateur(transport.fonction());
    // A default-built QLocale is a copy of the current default. It is put back at the end, since
    // the default is shared by the whole process; French is set for the decimal comma in "12,3".
    const QLocale avant;
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    ouvrirPage();
    EXPECT_FALSE(volet->modeleDisponible());
    EXPECT_EQ(volet->messageModele(),
              "Le modèle de reconnaissance des personnes n'est pas installé. Il se télécharge une fois" + kNb +
                  "; l'analyse se fait ensuite sur cet ordinateur.");
    EXPECT_EQ(texte("personnes.etatModele"), volet->messageModele());
    EXPECT_TRUE(visible("personnes.installer"));
    EXPECT_FALSE(enfant<QPushButton>("personnes.analyser")->isEnabled());

    enfant<QPushButton>("personnes.installer")->click();
    // The wait is needed because the click does not guarantee that the installer has been called
    // by the time it returns.
    ASSERT_TRUE(transport.attendreAppels(1));
    ASSERT_EQ(transport.modeles(), (std::vector<ai::ModelId>{8}));
    EXPECT_EQ(texte("personnes.etatAnalyse"), "Téléchargement…");
    EXPECT_TRUE(visible("personnes.progression"));
    EXPECT_FALSE(enfant<QPushButton>("personnes.installer")->isEnabled());
    volet->installerModele();  // nothing while one runs
    EXPECT_EQ(transport.modeles().size(), 1u);

    auto* barre = enfant<BarreChargement>("personnes.progression");
    // 12300000 of 45000000 bytes is 0.2733, shown as 273 on a bar of 1000. In the text a Mo is a
    // million bytes: 12,3 and 45,0.
    transport.progression(ai::PhaseInstallation::Telechargement, 12300000, 45000000);
    ASSERT_TRUE(arl_volets::attendre(
        [&] { return texte("personnes.etatAnalyse") == "Téléchargement" + kNb + ": 12,3" + kNb + "Mo sur 45,0" + kNb + "Mo"; },
        5000))
        << texte("personnes.etatAnalyse").toStdString();
    EXPECT_EQ(barre->maximum(), 1000);
    EXPECT_EQ(barre->value(), 273);
    // A total of 0 gives no share to compute. The bar's maximum goes to 0, and the text names the
    // phase after the model's title instead of showing sizes.
    transport.progression(ai::PhaseInstallation::Verification, 0, 0);
    const QString titre = QString::fromStdString(ai::infoDuModele(8)->titre);
    ASSERT_TRUE(arl_volets::attendre([&] { return texte("personnes.etatAnalyse") == titre + " · Vérification…"; }, 5000))
        << texte("personnes.etatAnalyse").toStdString();
    EXPECT_EQ(barre->maximum(), 0);

    // Cancelled: later reports are ignored.
    enfant<QPushButton>("personnes.arreter")->click();
    EXPECT_EQ(texte("personnes.etatAnalyse"), "Annulation en cours…");
    // Runs the events already posted: a report sent before the cancel must not write over the
    // cancelling text. The final text comes when the installer has really returned.
    QCoreApplication::processEvents();
    EXPECT_EQ(texte("personnes.etatAnalyse"), "Annulation en cours…");
    ASSERT_TRUE(arl_volets::attendre([&] { return texte("personnes.etatAnalyse") == "Installation annulée."; }, 5000));
    EXPECT_TRUE(enfant<QPushButton>("personnes.installer")->isEnabled());

    // The cancel also reached the installer itself; the page did not just stop listening to it.
    EXPECT_TRUE(transport.annulationVue());
    QLocale::setDefault(avant);
    ModelInstaller::remplacerInstallateur({});
}

TEST_F(VoletPersonnesTest, AnalysisResultThenNothingLeftToExamine) {
    auto dbl = poserDouble();
    quatrePhotos(dbl);
    ouvrirPage();
    QSignalSpy progres(volet.get(), &VoletPersonnes::progressionAnalyse);
    ASSERT_TRUE(analyserJusquAuBout());
    EXPECT_EQ(dbl->appels.load(), 4);  // the virtual copy is left out
    EXPECT_EQ(texte("personnes.etatAnalyse"), "Analyse terminée" + kNb + ": 4 photos examinées, 4 visages.");
    EXPECT_GE(progres.count(), 1);
    EXPECT_TRUE(std::filesystem::exists(cheminIndex()));
    EXPECT_FALSE(volet->personnesAffichees().isEmpty());
    EXPECT_TRUE(lignes().contains("Personne à nommer"));
    EXPECT_FALSE(visible("personnes.progression"));

    // The second run finds the four photos already examined and does not call the double again.
    // French keeps the singular for zero, hence "0 photo examinée, 0 visage".
    ASSERT_TRUE(analyserJusquAuBout());
    EXPECT_EQ(dbl->appels.load(), 4);
    EXPECT_EQ(texte("personnes.etatAnalyse"), "Analyse terminée" + kNb + ": 0 photo examinée, 0 visage.");
}

TEST_F(VoletPersonnesTest, CancelStopsAfterThePhotoInHandAndRefusesCommandsMeanwhile) {
    auto dbl = poserDouble();
    quatrePhotos(dbl);
    // The double stops inside its second call until liberer(). The run is then held at a known
    // point: one photo done, one in hand, two not started.
    dbl->attendreAuAppel = 2;
    ouvrirPage();
    QSignalSpy fin(volet.get(), &VoletPersonnes::analyseTerminee);
    ASSERT_TRUE(volet->lancerAnalyse());
    EXPECT_FALSE(volet->lancerAnalyse());
    ASSERT_TRUE(arl_volets::attendre([&] { return dbl->enAttente.load(); }));
    EXPECT_TRUE(volet->analyseEnCours());
    EXPECT_FALSE(enfant<QPushButton>("personnes.analyser")->isEnabled());
    // Commands are refused while the analysis writes.
    EXPECT_FALSE(volet->nommer(1, "Ana"));
    // These calls come from the interface thread while the run is held, so they must refuse at
    // once: had they waited for the analysis, the test would hang here, since liberer() comes
    // later.
    EXPECT_EQ(volet->separer({1}, "Ana"), 0);
    EXPECT_FALSE(volet->supprimerIndex());

    // The cancel is asked for while the second photo is still held. That photo is finished and
    // counted once released, which gives 2 photos examined and not 1.
    enfant<QPushButton>("personnes.arreter")->click();
    EXPECT_EQ(texte("personnes.etatAnalyse"), "Annulation en cours…");
    dbl->liberer();
    ASSERT_TRUE(arl_volets::attendre([&] { return fin.count() == 1; }));
    // The third argument of the signal tells a cancelled run from a complete one.
    EXPECT_EQ(fin.at(0).at(2).toBool(), true);
    EXPECT_EQ(texte("personnes.etatAnalyse"),
              "Analyse arrêtée. 2 photos examinées" + kNb + "; la prochaine reprend ici.");
    EXPECT_EQ(dbl->appels.load(), 2);
    EXPECT_EQ(volet->nombreSuggestions(), 0);

    // The next run resumes with the two photos left.
    ASSERT_TRUE(analyserJusquAuBout());
    // Four calls in all, 2 + 2: the photo that was in hand at the cancel is not examined a second
    // time.
    EXPECT_EQ(dbl->appels.load(), 4);
    EXPECT_EQ(texte("personnes.etatAnalyse"), "Analyse terminée" + kNb + ": 2 photos examinées, 2 visages.");
}

TEST_F(VoletPersonnesTest, AResultOfTheOldCatalogueIsDroppedAndTheSwitchWaitsOnePhotoAtMost) {
    auto dbl = poserDouble();
    quatrePhotos(dbl);
    dbl->attendreAuAppel = 1;
    ouvrirPage();
    QSignalSpy fin(volet.get(), &VoletPersonnes::analyseTerminee);
    QSignalSpy progres(volet.get(), &VoletPersonnes::progressionAnalyse);
    ASSERT_TRUE(volet->lancerAnalyse());
    ASSERT_TRUE(arl_volets::attendre([&] { return dbl->enAttente.load(); }));

    arl_volets::CatalogueDeTest autre(dir, "autre.vtcat");
    // One photo in the second catalogue, with no analysis run on it: any result text seen after
    // the switch could come only from the old run.
    autre.photos(1);
    // The photo in hand ends once this thread sleeps in the switch; the
    // others of the run, instant, would all go through if it waited for them.
    const pid_t principal = arl_essai::filCourant();
    // Another thread has to release the double, because setCatalogue blocks this one. Released
    // before the switch, the four instant photos could all finish and the test would no longer
    // show that the rest of the run is given up.
    std::thread liberateur([&] {
        arl_essai::attendreFilEndormi(principal);
        dbl->liberer();
    });
    QElapsedTimer chrono;
    chrono.start();
    volet->setCatalogue(autre.catalogue, QString::fromStdString(autre.chemin));
    const qint64 bloque = chrono.elapsed();
    dbl->liberer();
    // join() puts this thread to sleep too, so the helper gets its signal and ends even if
    // setCatalogue returned without sleeping.
    liberateur.join();
    std::cout << "[mesure] setCatalogue pendant une analyse : " << bloque << " ms" << std::endl;
    EXPECT_LT(bloque, 2000);  // one photo, not the whole run
    EXPECT_FALSE(volet->analyseEnCours());
    // The first call was in hand when the switch began. The bound leaves room for one more that
    // starts before the stop is seen, still short of the four of a full run.
    EXPECT_LE(dbl->appels.load(), 2);

    // Whatever the old run still posts says nothing on the new catalogue.
    const int progresAvant = progres.count();
    // The old run may have posted events to this thread before it ended. They are delivered here
    // on purpose, since without this the zero counts below could just mean that nothing had
    // arrived yet.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(fin.count(), 0);
    EXPECT_EQ(progres.count(), progresAvant);
    EXPECT_EQ(volet->nombreSuggestions(), 0);
    EXPECT_TRUE(texte("personnes.etatAnalyse").isEmpty());
    EXPECT_FALSE(std::filesystem::exists(people::IndexPersonnes::cheminPourCatalogue(autre.chemin)));
    // autre is a local while the page belongs to the fixture: the page lets go of the catalogue
    // before it is destroyed.
    volet->setCatalogue(nullptr, QString());
}

TEST_F(VoletPersonnesTest, ThumbnailsCropTheFaceOfTheFileAsItNowIs) {
    auto dbl = poserDouble();
    // Two people on one 2048 x 1536 photo, each face in its own quadrant.
    const std::int64_t id = photoAvecFichier({Qt::red, Qt::green, Qt::blue, Qt::yellow}, 2048, 1536);
    // Boxes are fractions of the photo: 0.10 to 0.15 across 2048 px is about 102 px, well inside
    // the top left quadrant. The box at 0.80 falls in the bottom right one, drawn in the fourth
    // colour, yellow. Directions 0 and 90 are far apart, so the faces are not taken for one
    // person.
    dbl->visages[nomPhoto(id)] = {visageAnalyse(direction(0), 0.9f, {0.10f, 0.10f, 0.15f, 0.16f}),
                                  visageAnalyse(direction(90), 0.9f, {0.80f, 0.80f, 0.85f, 0.86f})};
    ouvrirPage();
    ASSERT_TRUE(analyserJusquAuBout());
    const auto visages = indexDirect().visagesDePhoto(id);
    ASSERT_EQ(visages.size(), 2u);
    const int64_t p1 = indexDirect().separer({visages[0].id}, "Haut");
    const int64_t p2 = indexDirect().separer({visages[1].id}, "Bas");
    ASSERT_TRUE(p1 != 0 && p2 != 0);
    volet->actualiser();
    // Finds the person's row by the id it stores and reads the middle of the 64 px icon. An
    // invalid colour means no row or no icon yet, which is what the wait below polls, thumbnails
    // being made after the list.
    const auto couleurDe = [&](int64_t personne) {
        for (int i = 0; i < liste()->count(); ++i)
            if (liste()->item(i)->data(Qt::UserRole + 40).toLongLong() == personne) {
                const QIcon icone = liste()->item(i)->icon();
                if (icone.isNull()) return QColor();
                return QColor(icone.pixmap(64, 64).toImage().pixelColor(32, 32));
            }
        return QColor();
    };
    // Compares channel by channel with a margin of 24, because the colour goes through a file and
    // a resize. The quadrant colours are much further apart: red and yellow differ by 255 in
    // green.
    const auto proche = [](const QColor& c, const QColor& attendu) {
        return c.isValid() && std::abs(c.red() - attendu.red()) < 24 && std::abs(c.green() - attendu.green()) < 24 &&
               std::abs(c.blue() - attendu.blue()) < 24;
    };
    ASSERT_TRUE(arl_volets::attendre([&] { return couleurDe(p1).isValid() && couleurDe(p2).isValid(); }));
    EXPECT_TRUE(proche(couleurDe(p1), Qt::red)) << couleurDe(p1).name().toStdString();
    EXPECT_TRUE(proche(couleurDe(p2), Qt::yellow)) << couleurDe(p2).name().toStdString();

    // The file changes: its faces are read again and the crop follows the
    // new box, on the new pixels.
    ecrireQuadrants(cheminPhoto(id), 2048, 1536, {Qt::white, Qt::black, Qt::cyan, Qt::magenta});
    dbl->visages[nomPhoto(id)] = {visageAnalyse(direction(0), 0.95f, {0.60f, 0.10f, 0.65f, 0.16f})};
    ASSERT_TRUE(analyserJusquAuBout());
    const auto nouveaux = indexDirect().visagesDePhoto(id);
    // The new reading replaces the faces of the photo: one is left, not three.
    ASSERT_EQ(nouveaux.size(), 1u);
    const int64_t p3 = indexDirect().separer({nouveaux[0].id}, "Nouveau");
    ASSERT_NE(p3, 0);
    volet->actualiser();
    ASSERT_TRUE(arl_volets::attendre([&] { return couleurDe(p3).isValid(); }));
    EXPECT_TRUE(proche(couleurDe(p3), Qt::black)) << couleurDe(p3).name().toStdString();
    EXPECT_FALSE(volet->personnesAffichees().contains(p2));  // its face went with the old file
}

TEST_F(VoletPersonnesTest, NameSplitAndDeleteTheIndex) {
    ouvrirPage();
    const auto faces = enregistrer(1, {0.9f, 0.9f, 0.9f});
    std::string erreur;
    const int64_t groupe = indexDirect().proposerPersonne(faces, &erreur);
    ASSERT_NE(groupe, 0) << erreur;
    volet->actualiser();
    QSignalSpy messages(volet.get(), &VoletPersonnes::statusMessage);

    // A name made of spaces is refused, and without a message: the count of 1 after the second
    // call proves it. Spaces around a real name are cut off before it is stored.
    EXPECT_FALSE(volet->nommer(groupe, "   "));
    ASSERT_TRUE(volet->nommer(groupe, " Ana "));
    people::Personne p;
    ASSERT_TRUE(indexDirect().personne(groupe, &p));
    EXPECT_EQ(p.nom, "Ana");
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.at(0).at(0).toString(), "Personne nommée" + kNb + ": Ana");

    // Here a blank name is accepted, unlike in nommer: splitting off a face makes a person with an
    // empty name, listed as "Sans nom".
    const qint64 seule = volet->separer({faces[2]}, "  ");
    ASSERT_NE(seule, 0);
    EXPECT_EQ(volet->personneDuVisage(faces[2]), seule);
    EXPECT_EQ(volet->personneDuVisage(faces[0]), groupe);
    // 0 stands for no person, both for a face id that does not exist and for a face that was
    // detached.
    EXPECT_EQ(volet->personneDuVisage(0), 0);
    QString nom;
    ASSERT_TRUE(volet->personne(seule, &nom));
    EXPECT_TRUE(nom.isEmpty());
    EXPECT_TRUE(lignes().contains("Sans nom"));
    EXPECT_TRUE(volet->detacherVisage(faces[1]));
    EXPECT_EQ(volet->personneDuVisage(faces[1]), 0);

    // The test's own connection is closed first, so that it neither holds the index files nor
    // writes to them while the page deletes them.
    index.fermer();
    const std::string chemin = cheminIndex();
    ASSERT_TRUE(std::filesystem::exists(chemin));
    // Companions left by a connection that did not close cleanly.
    for (const char* suffixe : {"-wal", "-shm"})
        if (!std::filesystem::exists(chemin + suffixe)) std::ofstream(chemin + suffixe) << "x";
    ASSERT_TRUE(volet->supprimerIndex());
    // SQLite keeps the -wal and -shm files next to the database. If they stayed behind, a new
    // index at the same path would meet the log of the old one, so all three must go.
    for (const char* suffixe : {"", "-wal", "-shm"})
        EXPECT_FALSE(std::filesystem::exists(chemin + suffixe)) << suffixe;
    EXPECT_EQ(messages.last().at(0).toString(), "Index des personnes supprimé");
    EXPECT_FALSE(volet->indexOuvert());
    EXPECT_TRUE(volet->personnesAffichees().isEmpty());
    EXPECT_EQ(texte("personnes.vide"), "Aucune analyse des visages pour ce catalogue.");
}

TEST_F(VoletPersonnesTest, FacesDialogSplitsOffDetachesAndCountsHiddenFaces) {
    ouvrirPage();
    const auto faces = enregistrer(1, {0.9f, 0.9f, 0.9f, 0.5f, 0.6f});
    std::string erreur;
    const int64_t groupe = indexDirect().proposerPersonne(faces, &erreur);
    ASSERT_NE(groupe, 0) << erreur;
    volet->actualiser();

    // What the dialog shows; the first two faces checked; "Séparer…" asked
    // twice: cancelled (the dialog stays), then an empty name.
    QStringList vus;
    // Counts the clicks on "Séparer…" after which the dialog is accepted. A cancelled name must
    // leave it open, so two clicks give 1.
    int fermetures = 0;
    // Stands in for the user: it is handed the dialog, works its buttons and returns the result.
    // Without it the dialog would wait for input.
    invites->dialogue = [&](QDialog& d) {
        vus << d.windowTitle();
        auto* l = d.findChild<QListWidget*>();
        for (int i = 0; i < l->count(); ++i) vus << l->item(i)->text();
        for (QLabel* e : d.findChildren<QLabel*>())
            if (e->text().contains("seuil")) vus << e->text();
        l->item(0)->setCheckState(Qt::Checked);
        l->item(1)->setCheckState(Qt::Checked);
        QPushButton* separerBouton = nullptr;
        for (QPushButton* b : d.findChildren<QPushButton*>())
            if (b->text() == "Séparer…") separerBouton = b;
        // The answers to the two name prompts, in order: nullopt is a cancelled prompt, two spaces
        // are a confirmed but blank name.
        invites->textes = {std::nullopt, QString("  ")};
        separerBouton->click();
        if (d.result() == QDialog::Accepted) ++fermetures;
        // Read between the two clicks: the list still holds 3 faces, so the cancelled prompt
        // changed nothing. This is the "3" at the end of the expected list.
        vus << QString::number(l->count());
        separerBouton->click();
        if (d.result() == QDialog::Accepted) ++fermetures;
        return d.result();
    };
    volet->dialogueVisages(groupe);
    // Of the five faces, 0.5 and 0.6 are under 0.70: they are not listed, only counted in the
    // sentence. The three at 0.9 make the three "Proposé" rows.
    EXPECT_EQ(vus, (QStringList{"Visages de Personne à nommer", "Proposé", "Proposé", "Proposé",
                                "2 visages incertains masqués sous le seuil provisoire de 0,70.", "3"}));
    EXPECT_EQ(fermetures, 1);
    const qint64 nouvelle = volet->personneDuVisage(faces[0]);
    ASSERT_NE(nouvelle, groupe);
    EXPECT_EQ(volet->personneDuVisage(faces[1]), nouvelle);
    people::Personne p;
    ASSERT_TRUE(indexDirect().personne(nouvelle, &p));
    EXPECT_EQ(VoletPersonnes::libellePersonne(p), "Sans nom");

    // "Ce n'est pas elle" detaches the checked face and closes.
    invites->dialogue = [&](QDialog& d) {
        // This dialog is opened on the new person, which holds the first two faces. Only the first
        // is checked, so the second must stay where it is.
        auto* l = d.findChild<QListWidget*>();
        l->item(0)->setCheckState(Qt::Checked);
        for (QPushButton* b : d.findChildren<QPushButton*>())
            if (b->text() == "Ce n'est pas elle") b->click();
        return d.result();
    };
    volet->dialogueVisages(nouvelle);
    EXPECT_EQ(volet->personneDuVisage(faces[0]), 0);
    EXPECT_EQ(volet->personneDuVisage(faces[1]), nouvelle);
}

// 500 people over 50,000 faces of 5,000 photos: the reload on the interface
// thread (the figure is printed; the bound only catches a rescan per row).
TEST_F(VoletPersonnesTest, ReloadOfALargeIndex) {
    std::string erreur;
    // Written in plain SQL in one transaction, to fill the index fast. Face i goes to photo (i -
    // 1) / 10 + 1, ten per photo, and to person (id - 1) % 500 + 1, so each person has 100 faces.
    // Quality rises by 0.01 every 500 faces, from 0.50 to 0.99, then starts again: each person
    // gets every step twice, thus faces on both sides of the 0.7 threshold, and all 500 are
    // listed. The first 250 are named, the others are groups to name.
    ASSERT_TRUE(indexDirect().exec(
        "BEGIN;"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
        "INSERT INTO photos(photo_id, chemin, empreinte, nb_visages) "
        "SELECT i, '/absent/' || i || '.jpg', printf('%064d', i), 10 FROM n;"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50000) "
        "INSERT INTO visages(photo, x0, y0, x1, y1, points, vecteur, qualite) "
        "SELECT (i - 1) / 10 + 1, 0.4, 0.4, 0.6, 0.6, zeroblob(40), randomblob(512), 0.5 + ((i / 500) % 50) / 100.0 FROM n;"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
        "INSERT INTO personnes(nom, etat) SELECT CASE WHEN i <= 250 THEN 'P' || i ELSE '' END, "
        "CASE WHEN i <= 250 THEN 1 ELSE 0 END FROM n;"
        "INSERT INTO appartenance(visage, personne, confirmee) SELECT id, (id - 1) % 500 + 1, id % 2 FROM visages;"
        "COMMIT;",
        &erreur))
        << erreur;
    ouvrirPage();
    // Checked before timing: the measure means something only if the whole index is really loaded.
    ASSERT_EQ(volet->personnesAffichees().size(), 500);
    // The best of three runs is kept, as it is the one least disturbed by other work on the
    // machine; -1 means no run measured yet.
    qint64 meilleur = -1;
    for (int essai = 0; essai < 3; ++essai) {
        QElapsedTimer chrono;
        chrono.start();
        volet->actualiser();
        const qint64 ms = chrono.elapsed();
        if (meilleur < 0 || ms < meilleur) meilleur = ms;
    }
    std::cout << "[mesure] actualiser, 500 personnes, 50 000 visages : " << meilleur << " ms" << std::endl;
    EXPECT_LT(meilleur, 3000);
    // 250 named people, the header, then 250 groups: 501 rows.
    EXPECT_EQ(lignes().size(), 501);  // with the "À nommer" header
}

}  // namespace
}  // namespace arl_personnes
