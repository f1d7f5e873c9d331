// Two connections on one assisted-sort store: a writer thread and a reader on
// this thread. Also built alone under ThreadSanitizer.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <atomic>
#include <string>
#include <thread>

#include "auto/tri/magasin_tri.h"

namespace vantorel::tri {
namespace {

// The index serves as both photo id and centre sharpness, so a reader can tell that a row belongs
// to the id it asked for: row 7 carries 7 in both.
AnalysePhoto analyseNumero(int i) {
    AnalysePhoto a;
    a.photoId = i;
    a.empreinte = std::string(64, 'c');
    a.valide = true;
    a.largeur = 1024;
    a.hauteur = 768;
    a.netteteCentre = i;
    a.visages.push_back(MesureVisage{});
    return a;
}

TEST(MagasinTriPartage, WriterThreadAndReaderShareTheFile) {
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(QStringLiteral("p.vtcat.tri.sqlite"));
    MagasinTri lecteur;
    ASSERT_TRUE(lecteur.ouvrir(chemin));
    constexpr int kPhotos = 150;
    std::atomic<int> ecrites{0};
    std::atomic<bool> echec{false};
    std::thread ecrivain([&] {
        MagasinTri m;
        if (!m.ouvrir(chemin)) {
            echec = true;
            // Jumping the count to the end lets the reading loop stop instead of spinning on a
            // writer that has already left.
            ecrites = kPhotos;
            return;
        }
        for (int i = 1; i <= kPhotos; ++i) {
            if (!m.enregistrer(analyseNumero(i)) || !m.garder(i, std::string(64, 'd'))) echec = true;
            // Stored after both writes have returned, so a reader that sees n may ask for row n.
            ecrites.store(i);
        }
    });
    // Every photo announced as written is readable at once.
    int lues = 0;
    while (ecrites.load() < kPhotos) {
        const int n = ecrites.load();
        // Ids start at 1; zero means nothing has been announced yet.
        if (n == 0) continue;
        const std::optional<AnalysePhoto> a = lecteur.analyse(n, std::string(64, 'c'));
        ASSERT_TRUE(a.has_value()) << n;
        EXPECT_EQ(a->netteteCentre, double(n));
        ++lues;
    }
    ecrivain.join();
    EXPECT_FALSE(echec.load());
    // The loop above samples whatever id is newest and may skip many, the last included, so each
    // one is read here.
    for (int i = 1; i <= kPhotos; ++i) ASSERT_TRUE(lecteur.analyse(i, std::string(64, 'c')).has_value()) << i;
    EXPECT_EQ(lecteur.gardees().size(), size_t(kPhotos));
    RecordProperty("lectures", lues);
}

}  // namespace
}  // namespace vantorel::tri
