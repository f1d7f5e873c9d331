// The removable-volume list against the real mount table, in a private
// mount namespace (run under `unshare -rm`): a tmpfs with a "DCIM" folder
// mounted under the user's media folder arrives as a card through the
// mount-table notice, its unmount removes it, and ten mounted volumes are
// listed quickly. The executable's name keeps the system listing on.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QStorageInfo>

#include <gtest/gtest.h>

#include <sys/mount.h>

#include <cerrno>
#include <cstring>

#include "platform/volumes_amovibles.h"
#include "platform/volumes_systeme.h"

namespace vantorel {
namespace {

QCoreApplication& application() {
    static int argc = 1;
    static char arg0[] = "arl_volumes_montage";
    static char* argv[] = {arg0, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

// A private /run, so that the media folder can be made; false when the
// namespace is not private.
bool preparerRun(std::string* raison) {
    if (::mount("arl-run", "/run", "tmpfs", 0, "size=16m") != 0) {
        *raison = std::string("mount /run: ") + std::strerror(errno);
        return false;
    }
    return true;
}

bool monter(const QString& dossier) {
    return QDir().mkpath(dossier) &&
           ::mount("arl-carte", dossier.toLocal8Bit().constData(), "tmpfs", 0, "size=1m") == 0;
}

class EspaceMontage : public ::testing::Test {
protected:
    void SetUp() override {
        application();
        static std::string raison;
        static const bool pret = preparerRun(&raison);
        if (!pret) GTEST_SKIP() << "no private mount namespace: " << raison;
        const QStringList bases = volumes_systeme::racinesMontage();
        ASSERT_EQ(bases.size(), 2);
        base = bases.at(1);  // under /run
        VolumesAmovibles::poserTestAmovible(
            [](const QString& racine) { return QStorageInfo(racine).fileSystemType() == "tmpfs"; });
    }
    void TearDown() override { VolumesAmovibles::poserTestAmovible({}); }
    QString base;
};

TEST_F(EspaceMontage, AMountedCardArrivesAndItsUnmountRemovesIt) {
    VolumesAmovibles v;
    EXPECT_TRUE(v.cartes().isEmpty());
    QElapsedTimer chrono;
    qint64 delaiArrivee = -1;
    QObject::connect(&v, &VolumesAmovibles::carteArrivee, &v, [&] { delaiArrivee = chrono.elapsed(); });
    QSignalSpy arrivees(&v, &VolumesAmovibles::carteArrivee);
    QSignalSpy retraits(&v, &VolumesAmovibles::volumeRetire);
    const QString racine = base + "CARTE";
    chrono.start();
    ASSERT_TRUE(monter(racine)) << std::strerror(errno);
    ASSERT_TRUE(QDir(racine).mkdir("DCIM"));  // before the queued refresh runs
    ASSERT_TRUE(arrivees.wait(5000));
    const VolumeAmovible carte = qvariant_cast<VolumeAmovible>(arrivees.at(0).at(0));
    EXPECT_EQ(carte.racine, racine);
    EXPECT_EQ(carte.dcim, racine + "/DCIM");
    EXPECT_FALSE(carte.simulee);
    EXPECT_LE(delaiArrivee, 500);
    std::printf("mount to carteArrivee: %lld ms\n", static_cast<long long>(delaiArrivee));
    ASSERT_EQ(v.cartes().size(), 1);

    ASSERT_EQ(::umount2(racine.toLocal8Bit().constData(), 0), 0) << std::strerror(errno);
    ASSERT_TRUE(retraits.wait(5000));
    EXPECT_EQ(retraits.at(0).at(0).toString(), racine);
    EXPECT_TRUE(v.cartes().isEmpty());
    EXPECT_EQ(arrivees.count(), 1);
}

TEST_F(EspaceMontage, TenMountedVolumesAreListedQuickly) {
    QStringList racines;
    for (int i = 0; i < 10; ++i) {
        racines << base + QStringLiteral("V%1").arg(i);
        ASSERT_TRUE(monter(racines.back())) << std::strerror(errno);
    }
    VolumesAmovibles v;
    ASSERT_EQ(v.lister().size(), 10);
    constexpr int kTours = 200;
    QElapsedTimer chrono;
    chrono.start();
    for (int i = 0; i < kTours; ++i) v.rafraichir();
    const double ms = chrono.nsecsElapsed() / 1e6 / kTours;
    std::printf("rafraichir with 10 volumes: %.3f ms\n", ms);
    EXPECT_LE(ms, 5.0);
    for (const QString& r : racines) ::umount2(r.toLocal8Bit().constData(), 0);
}

}  // namespace
}  // namespace vantorel
