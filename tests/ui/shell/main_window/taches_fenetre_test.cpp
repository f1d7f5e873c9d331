// The window's task registry: tokens list a task until their last copy goes,
// from any thread, and outliving the registry is harmless.
#include "ui/shell/taches_fenetre.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace vantorel {
namespace {

TEST(RegistreTaches, TokensListTasksUntilTheirLastCopyGoes) {
    RegistreTaches registre;
    EXPECT_TRUE(registre.vide());
    auto sync = registre.ouvrir(QStringLiteral("synchronisation"));
    auto xmp = registre.ouvrir(QStringLiteral("sidecars XMP"));
    EXPECT_EQ(registre.enCours(), (QStringList{QStringLiteral("synchronisation"), QStringLiteral("sidecars XMP")}));
    auto copie = sync;
    sync.reset();
    EXPECT_EQ(registre.enCours().size(), 2);  // a copy still holds it
    copie.reset();
    EXPECT_EQ(registre.enCours(), QStringList{QStringLiteral("sidecars XMP")});
    xmp.reset();
    EXPECT_TRUE(registre.vide());
}

TEST(RegistreTaches, ReleasedFromWorkersAndAfterTheRegistryIsGone) {
    RegistreTaches registre;
    std::vector<std::thread> fils;
    for (int i = 0; i < 8; ++i)
        fils.emplace_back([jeton = registre.ouvrir(QStringLiteral("tache"))]() mutable {
            for (int k = 0; k < 1000; ++k) std::this_thread::yield();
            jeton.reset();
        });
    for (auto& f : fils) f.join();
    EXPECT_TRUE(registre.vide());

    RegistreTaches::Jeton survivant;
    {
        RegistreTaches court;
        survivant = court.ouvrir(QStringLiteral("fusion"));
    }
    survivant.reset();  // no registry left to unlist from: nothing happens
}

}  // namespace
}  // namespace vantorel
