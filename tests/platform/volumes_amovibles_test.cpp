// The removable-volume watcher through its seam: cards among the volumes,
// the comparison of two listings (a removal signalled once, nothing for an
// unchanged listing), and an ejection refused for a path that is no mount.
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "platform/volumes_amovibles.h"
#include "tests/platform/application_plateforme.h"

namespace vantorel {
namespace {

TEST(VolumesAmovibles, CardsAndChangesFollowTheListing) {
    arl_plateforme::application();
    QList<VolumeAmovible> liste{{"/media/u/CARTE", "CARTE", "/media/u/CARTE/DCIM", 64'000'000'000},
                                {"/media/u/DISQUE", "DISQUE", {}, 0}};
    VolumesAmovibles::poserSourcePourTests([&liste] { return liste; });
    VolumesAmovibles* v = VolumesAmovibles::partage();
    QSignalSpy changes(v, &VolumesAmovibles::volumesChanges);
    QSignalSpy retraits(v, &VolumesAmovibles::volumeRetire);
    ASSERT_EQ(v->cartes().size(), 1);
    EXPECT_EQ(v->cartes().front().nom, "CARTE");
    bool trouve = false;
    EXPECT_EQ(v->volumePour("/media/u/DISQUE", &trouve).nom, "DISQUE");
    EXPECT_TRUE(trouve);
    EXPECT_TRUE(v->volumePour("/media/u/AUTRE", &trouve).racine.isEmpty());
    EXPECT_FALSE(trouve);

    v->actualiser();  // unchanged: silent
    EXPECT_EQ(changes.count(), 0);
    liste.removeFirst();
    v->actualiser();
    ASSERT_EQ(retraits.count(), 1);
    EXPECT_EQ(retraits.at(0).at(0).toString(), "/media/u/CARTE");
    EXPECT_EQ(changes.count(), 1);
    EXPECT_TRUE(v->cartes().isEmpty());
    liste.front().dossierDcim = "/media/u/DISQUE/DCIM";  // a changed volume is a change, not a removal
    v->actualiser();
    EXPECT_EQ(retraits.count(), 1);
    EXPECT_EQ(changes.count(), 2);
    VolumesAmovibles::poserSourcePourTests({});
}

TEST(VolumesAmovibles, AnEjectionOfAPathThatIsNoMountFails) {
    arl_plateforme::application();
    QString erreur;
    EXPECT_FALSE(ejecterVolume("/proc/self", &erreur));
    EXPECT_FALSE(erreur.isEmpty());
}

}  // namespace
}  // namespace vantorel
