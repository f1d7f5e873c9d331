// The removable-volume list: cards among the volumes through the listing
// seam, the simulated card of ARL_CARTE_SIMULEE and its ejection, the DCIM
// folder in any case, no system volume in a test executable, and an
// ejection of a path that is no mount failing with the list unchanged.
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/volumes_amovibles.h"
#include "tests/platform/application_plateforme.h"
#include "tests/support/attente_gtest.h"

namespace vantorel {
namespace {

// Sets the simulation variable for the life of the object. The destructor unsets it and does not
// restore an earlier value. The tests declare it before their VolumesAmovibles, so it is destroyed
// after that object and the folder stays simulated for the object's whole life.
struct VariableSimulee {
    explicit VariableSimulee(const QString& v) { qputenv("ARL_CARTE_SIMULEE", v.toUtf8()); }
    ~VariableSimulee() { qunsetenv("ARL_CARTE_SIMULEE"); }
};

TEST(VolumesAmovibles, CardsAndChangesFollowTheListing) {
    arl_plateforme::application();
    // The first volume has a DCIM path and the second has none, so two volumes are listed but
    // cartes() gives one.
    QList<VolumeAmovible> liste{{"/media/u/CARTE", "CARTE", "/media/u/CARTE/DCIM", 64'000'000'000},
                                {"/media/u/DISQUE", "DISQUE", {}, 0}};
    // The lambda holds the list by reference, so editing the list and calling rafraichir() acts as
    // plugging in or removing a volume. The source is set on the class, so it must be cleared
    // before the list goes out of scope.
    VolumesAmovibles::poserSource([&liste] { return liste; });
    VolumesAmovibles* v = VolumesAmovibles::partage();
    QSignalSpy changes(v, &VolumesAmovibles::volumesChanges);
    QSignalSpy retraits(v, &VolumesAmovibles::volumeRetire);
    QSignalSpy arrivees(v, &VolumesAmovibles::carteArrivee);
    ASSERT_EQ(v->cartes().size(), 1);
    EXPECT_EQ(v->cartes().front().nom, "CARTE");
    bool trouve = false;
    EXPECT_EQ(v->volumePour("/media/u/DISQUE", &trouve).nom, "DISQUE");
    EXPECT_TRUE(trouve);
    // The root is matched as written. With a trailing slash the lookup gives an empty volume and
    // sets trouve back to false, although the previous call left it true.
    EXPECT_TRUE(v->volumePour("/media/u/DISQUE/", &trouve).racine.isEmpty());
    EXPECT_FALSE(trouve);

    v->rafraichir();  // unchanged: silent
    EXPECT_EQ(changes.count(), 0);
    // Taking CARTE out must give one volumeRetire carrying its root and one volumesChanges for the
    // whole refresh.
    liste.removeFirst();
    v->rafraichir();
    ASSERT_EQ(retraits.count(), 1);
    EXPECT_EQ(retraits.at(0).at(0).toString(), "/media/u/CARTE");
    EXPECT_EQ(changes.count(), 1);
    EXPECT_TRUE(v->cartes().isEmpty());
    liste.front().dcim = "/media/u/DISQUE/DCIM";  // a volume that gains its DCIM folder arrives as a card
    v->rafraichir();
    EXPECT_EQ(retraits.count(), 1);
    EXPECT_EQ(changes.count(), 2);
    ASSERT_EQ(arrivees.count(), 1);
    EXPECT_EQ(qvariant_cast<VolumeAmovible>(arrivees.at(0).at(0)).racine, "/media/u/DISQUE");
    // Sorted by name.
    liste.push_back({"/media/u/AAA", "AAA", {}, 0});
    v->rafraichir();
    EXPECT_EQ(v->lister().front().nom, "AAA");
    // Drops the lambda while the list it refers to is still alive, and leaves no source behind for
    // the tests that follow.
    VolumesAmovibles::poserSource({});
}

TEST(VolumesAmovibles, ATestExecutableListsNoSystemVolume) {
    arl_plateforme::application();
    // Neither a source nor the variable is set here, so this reads the default listing.
    VolumesAmovibles v;
    EXPECT_TRUE(v.lister().isEmpty());
}

TEST(VolumesAmovibles, TheDcimFolderIsFoundInAnyCase) {
    arl_plateforme::application();
    QTemporaryDir d;
    // A folder with no DCIM and an empty path give the same empty answer.
    EXPECT_TRUE(VolumesAmovibles::dcimDe(d.path()).isEmpty());
    EXPECT_TRUE(VolumesAmovibles::dcimDe({}).isEmpty());
    ASSERT_TRUE(QDir(d.path()).mkdir("dCiM"));
    // The path comes back with the spelling found on disk, dCiM, and not with a normalised one.
    EXPECT_EQ(VolumesAmovibles::dcimDe(d.path()), d.path() + "/dCiM");
}

TEST(VolumesAmovibles, TheSimulatedCardIsTheOnlyOneAndItsEjectionHidesIt) {
    arl_plateforme::application();
    QTemporaryDir d;
    ASSERT_TRUE(QDir(d.path()).mkdir("dcim"));
    // A second card is offered through the source to show that the variable takes precedence: one
    // card is listed, and it is the simulated one.
    VolumesAmovibles::poserSource([] {
        return QList<VolumeAmovible>{{"/media/u/VRAIE", "VRAIE", "/media/u/VRAIE/DCIM", 1}};
    });
    VariableSimulee variable(d.path());
    VolumesAmovibles v;
    ASSERT_EQ(v.cartes().size(), 1);
    EXPECT_TRUE(v.cartes().front().simulee);
    EXPECT_EQ(v.cartes().front().racine, QFileInfo(d.path()).absoluteFilePath());
    EXPECT_EQ(v.cartes().front().nom, QFileInfo(d.path()).fileName());
    EXPECT_GT(v.cartes().front().octetsTotal, 0);

    // The three signals record their order, as a listener may rely on hearing the outcome before
    // the list changes. All three must have been recorded by the time wait() returns.
    std::vector<QString> ordre;
    QObject::connect(&v, &VolumesAmovibles::ejectionTerminee, &v, [&ordre] { ordre.push_back("fin"); });
    QObject::connect(&v, &VolumesAmovibles::volumeRetire, &v, [&ordre] { ordre.push_back("retrait"); });
    QObject::connect(&v, &VolumesAmovibles::volumesChanges, &v, [&ordre] { ordre.push_back("changes"); });
    QSignalSpy fin(&v, &VolumesAmovibles::ejectionTerminee);
    v.ejecter(v.cartes().front().racine);
    // The outcome comes through the event loop and not from inside ejecter(), so a caller can
    // still connect after the call.
    EXPECT_EQ(fin.count(), 0);  // queued
    ASSERT_TRUE(fin.wait(5000));
    EXPECT_TRUE(fin.at(0).at(1).toBool());
    EXPECT_EQ(fin.at(0).at(2).toString(), "Carte simulée retirée de la liste, aucune éjection réelle.");
    EXPECT_EQ(ordre, (std::vector<QString>{"fin", "retrait", "changes"}));
    EXPECT_TRUE(v.cartes().isEmpty());
    EXPECT_TRUE(QDir(d.path()).exists("dcim"));  // the folder is not touched
    v.rafraichir();
    EXPECT_TRUE(v.lister().isEmpty());  // stays hidden for this instance
    VolumesAmovibles::poserSource({});
}

TEST(VolumesAmovibles, ASimulatedFolderThatDoesNotExistGivesNoVolume) {
    arl_plateforme::application();
    VariableSimulee variable("/nonexistent/arl-carte");
    VolumesAmovibles v;
    EXPECT_TRUE(v.lister().isEmpty());
}

TEST(VolumesAmovibles, TheSimulationTimerNoticesAFolderThatAppears) {
    arl_plateforme::application();
    QTemporaryDir d;
    // The folder is missing when the object is built and nothing calls rafraichir(), so the
    // arrival can come only from the object's own polling while wait() runs the event loop.
    const QString carte = d.path() + "/CARTE";
    VariableSimulee variable(carte);
    VolumesAmovibles v;
    QSignalSpy arrivees(&v, &VolumesAmovibles::carteArrivee);
    ASSERT_TRUE(QDir().mkpath(carte + "/DCIM"));
    ASSERT_TRUE(arrivees.wait(5000));
    EXPECT_EQ(qvariant_cast<VolumeAmovible>(arrivees.at(0).at(0)).dcim, carte + "/DCIM");
}

TEST(VolumesAmovibles, AnEjectionOfAPathUnknownToTheSystemFailsWithItsReason) {
    arl_plateforme::application();
    QList<VolumeAmovible> liste{{"/media/u/CARTE", "CARTE", "/media/u/CARTE/DCIM", 1}};
    VolumesAmovibles::poserSource([&liste] { return liste; });
    VolumesAmovibles v;
    QSignalSpy fin(&v, &VolumesAmovibles::ejectionTerminee);
    QSignalSpy changes(&v, &VolumesAmovibles::volumesChanges);
    v.ejecter("/media/u/CARTE");
    v.ejecter("/media/u/AUTRE");  // ignored while the first runs
    // This ejection is a real request to the system, whose answer can be slow, hence the long
    // limit. wait() returns as soon as the signal comes.
    ASSERT_TRUE(fin.wait(70000));
    EXPECT_EQ(fin.at(0).at(0).toString(), "/media/u/CARTE");
    EXPECT_FALSE(fin.at(0).at(1).toBool());
    const QString message = fin.at(0).at(2).toString();
    EXPECT_TRUE(message.startsWith(QString::fromUtf8("Éjection impossible de «\u00a0CARTE\u00a0»\u00a0: "))) << message.toStdString();
    // The text after the prefix depends on the machine, so the test asks only that there is some.
    EXPECT_GT(message.size(), QString::fromUtf8("Éjection impossible de «\u00a0CARTE\u00a0»\u00a0: ").size());
    EXPECT_EQ(v.lister().size(), 1);
    EXPECT_EQ(changes.count(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(fin.count() == 1, 100);  // the second call gave nothing
    VolumesAmovibles::poserSource({});
}

}  // namespace
}  // namespace vantorel
