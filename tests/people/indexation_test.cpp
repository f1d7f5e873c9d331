/*
 * Checks the fingerprint that identifies a file by its content, then the indexing run that uses it
 * to decide which photos need analysis. Fingerprints are compared with a Python version of the
 * rule and with the proxy store's own function, at sizes around the 1 MiB and 2 MiB limits. The
 * runs write to a real index on disk, while a double stands in for the analysis, returns scripted
 * faces or errors and logs its calls. A photo skipped as already known therefore shows as a call
 * that did not happen. The double has to outlive the indexer, because the function it hands out
 * points back to it.
 */
#include "people/indexation.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>

#include "engine/proxy/proxy_store.h"
#include "people/index_personnes.h"
#include "tests/people/personnes_test_support.h"

namespace vantorel::people {
namespace {

using essai::Dossier;

// Has to equal M in the Python script below, because the boundary sizes are built from it.
constexpr std::size_t kMio = std::size_t(1) << 20;

// The rule written again in Python: size, first MiB, then the last MiB or
// the rest. One digest per path, in order.
std::vector<std::string> empreintesPython(const std::vector<std::string>& chemins) {
    // The size is hashed first, as 8 little-endian bytes. Up to 2 MiB there is no seek, so the
    // second read goes on where the first stopped and takes the rest. At 2 MiB + 1 the seek lands
    // on offset 1 MiB + 1 and skips one byte. The script sits between single quotes for the shell,
    // so it may contain only double quotes.
    std::string commande =
        "python3 -c '"
        "import hashlib, os, sys\n"
        "M = 1 << 20\n"
        "for p in sys.argv[1:]:\n"
        "    n = os.path.getsize(p)\n"
        "    h = hashlib.sha256(n.to_bytes(8, \"little\"))\n"
        "    with open(p, \"rb\") as f:\n"
        "        h.update(f.read(M))\n"
        "        if n > 2 * M:\n"
        "            f.seek(n - M)\n"
        "        h.update(f.read(M))\n"
        "    print(h.hexdigest())\n"
        "'";
    // The paths are single-quoted as well, so they must not contain a single quote themselves.
    for (const std::string& c : chemins) commande += " '" + c + "'";
    std::vector<std::string> out;
    FILE* p = ::popen(commande.c_str(), "r");
    if (p == nullptr) return out;
    // A line is 64 hex digits and a newline, which fits in one read; keeping 64 characters drops
    // the newline.
    char ligne[128];
    while (std::fgets(ligne, sizeof ligne, p) != nullptr) out.emplace_back(ligne, 64);
    ::pclose(p);
    // If Python is missing or stops early, the list is shorter than the input, and the caller's
    // size check reports it.
    return out;
}

TEST(EmpreinteFichier, MatchesThePythonRuleAndTheProxyStoreAtEachBoundary) {
    Dossier dossier;
    // Above 1 MiB the second read starts to return data. 2 MiB is the last size hashed whole, and
    // 2 MiB + 1 is the first with a gap.
    const std::size_t tailles[] = {0, 1, kMio - 1, kMio, kMio + 1, 2 * kMio, 2 * kMio + 1, 5 * kMio};
    std::vector<std::string> chemins;
    for (std::size_t t : tailles) {
        chemins.push_back(dossier / ("f" + std::to_string(t)));
        essai::ecrireOctets(chemins.back(), essai::octetsAleatoires(t, uint32_t(t)));
    }
    const std::vector<std::string> python = empreintesPython(chemins);
    ASSERT_EQ(python.size(), chemins.size()) << "python3 did not answer";
    for (std::size_t i = 0; i < chemins.size(); ++i) {
        SCOPED_TRACE(chemins[i]);
        std::string erreur;
        const std::string e = empreinteFichier(chemins[i], &erreur);
        EXPECT_EQ(e, python[i]);
        EXPECT_EQ(e, proxy::empreinteOriginal(chemins[i], &erreur));
    }
    // The file of size 0 leaves only the 8 zero bytes of its size to hash. A fixed digest would
    // reveal a change of rule made in all the implementations at once. It also shows that a null
    // error pointer is accepted.
    EXPECT_EQ(empreinteFichier(chemins[0], nullptr), "af5570f5a1810b7af78caf4bc70a660f0df51e42baf91d4de5b2328de0e83dfc");
}

TEST(EmpreinteFichier, OnlyTheSizeAndBothEndsOfALargeFileCount) {
    Dossier dossier;
    std::string contenu = essai::octetsAleatoires(5 * kMio, 7);
    essai::ecrireOctets(dossier / "a", contenu);
    // In a 5 MiB file the last MiB starts at 4 MiB, so this offset lies in the part that is not
    // read.
    contenu[2 * kMio + 12345] ^= 0x5a;  // the middle
    essai::ecrireOctets(dossier / "b", contenu);
    // This is the last byte of the first block. File c also carries the change made for b, but b
    // has just the fingerprint of a, so the difference comes from this byte.
    contenu[kMio - 1] ^= 0x01;  // the first MiB
    essai::ecrireOctets(dossier / "c", contenu);
    const std::string a = empreinteFichier(dossier / "a", nullptr);
    EXPECT_EQ(empreinteFichier(dossier / "b", nullptr), a);
    EXPECT_NE(empreinteFichier(dossier / "c", nullptr), a);
    // At 2 MiB the whole file counts; one byte more and the middle no longer does.
    for (const std::size_t t : {2 * kMio, 2 * kMio + 1}) {
        std::string s = essai::octetsAleatoires(t, 9);
        essai::ecrireOctets(dossier / "d", s);
        const std::string avant = empreinteFichier(dossier / "d", nullptr);
        s[kMio] ^= 0x01;  // the one byte a 2 MiB + 1 file leaves out
        essai::ecrireOctets(dossier / "d", s);
        // At 2 MiB, offset 1 MiB opens the second block and counts. At 2 MiB + 1 the last block
        // starts one byte later, so the same change goes unnoticed.
        EXPECT_EQ(empreinteFichier(dossier / "d", nullptr) != avant, t == 2 * kMio) << t;
    }
}

TEST(EmpreinteFichier, WhatIsNoReadableRegularFileFailsAtOnce) {
    Dossier dossier;
    const std::string fifo = dossier / "tube";
    // An ordinary open of a FIFO for reading waits until a writer appears. There is none here, so
    // the function must refuse without waiting.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(dossier / "d");
    std::vector<std::string> chemins = {dossier / "absent", fifo, dossier / "d"};
    // A sysfs attribute states 4096 bytes and holds fewer: a file that ends
    // before its stated size, as one that shrinks while read.
    const std::string court = "/sys/kernel/mm/transparent_hugepage/enabled";
    struct stat st {};
    // Where the attribute is missing or states 200 bytes or fewer, this case is simply left out.
    if (::stat(court.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 200) chemins.push_back(court);
    for (const std::string& c : chemins) {
        SCOPED_TRACE(c);
        std::string erreur;
        const auto debut = std::chrono::steady_clock::now();
        EXPECT_EQ(empreinteFichier(c, &erreur), "");
        EXPECT_EQ(erreur, "fichier illisible : " + c);
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count(), 5.0);
    }
}

// An analysis double: faces by path, failures by path, calls counted.
struct AnalyseDouble {
    // A path without an entry gives 0 faces, since operator[] creates it with that value.
    std::map<std::string, int> visagesPar;
    std::map<std::string, std::string> echecPar;
    std::vector<std::string> appels;

    // The lambda keeps a pointer to this object, so the double must stay alive and in place for as
    // long as an indexer may call it.
    FonctionAnalyse fonction() {
        return [this](const std::string& chemin, std::vector<VisageAnalyse>* visages, std::string* erreur) {
            appels.push_back(chemin);
            // The indexer must hand over empty outputs at each call; faces or an error left from
            // the previous photo would fail here.
            EXPECT_TRUE(visages->empty());
            EXPECT_TRUE(erreur->empty());
            // The call is logged before this check, so failed analyses count as calls too.
            if (echecPar.count(chemin)) {
                *erreur = echecPar[chemin];
                return false;
            }
            for (int k = 0; k < visagesPar[chemin]; ++k) {
                VisageAnalyse a;
                a.x0 = 0.1f * float(k);
                a.x1 = a.x0 + 0.05f;
                a.points[3] = 0.5f;
                // The face's rank is part of its vector, so a test can recognise it: the second
                // face gives {1, 1}.
                a.vecteur = {float(k), 1.0f};
                a.qualite = 0.8f;
                visages->push_back(a);
            }
            return true;
        };
    }
};

class IndexeurTest : public ::testing::Test {
protected:
    // Makes photos 100 to 104 with 0, 1, 2, 0 and 1 faces. Their sizes run from 1000 to 1004
    // bytes, and as the size is part of the fingerprint, no two share the same content.
    void SetUp() override {
        ASSERT_TRUE(index.ouvrir(dossier / "c.vtcat.personnes.sqlite", &erreur)) << erreur;
        for (int i = 0; i < 5; ++i) {
            entrees.push_back({dossier / ("p" + std::to_string(i) + ".jpg"), int64_t(100 + i)});
            essai::ecrireOctets(entrees.back().chemin, essai::octetsAleatoires(1000 + std::size_t(i), uint32_t(i)));
            analyse.visagesPar[entrees.back().chemin] = i % 3;
        }
    }

    Dossier dossier;
    IndexPersonnes index;
    std::string erreur;
    std::vector<EntreeIndexation> entrees;
    AnalyseDouble analyse;
};

TEST_F(IndexeurTest, AnEmptyListDoesNothing) {
    Indexeur indexeur(index, analyse.fonction());
    int appels = 0;
    const BilanIndexation b = indexeur.indexer({}, [&](int, int) { ++appels; });
    EXPECT_EQ(b.examinees + b.dejaIndexees + b.enregistrees + b.echecs + b.visages, 0);
    EXPECT_FALSE(b.annulee);
    EXPECT_TRUE(b.erreurs.empty());
    EXPECT_EQ(appels, 0);
}

TEST_F(IndexeurTest, AStoppedRunKeepsItsPhotosAndTheNextResumes) {
    Indexeur indexeur(index, analyse.fonction());
    std::vector<std::pair<int, int>> progres;
    const BilanIndexation b = indexeur.indexer(entrees, [&](int fait, int total) {
        progres.emplace_back(fait, total);
        // Progress is reported once a photo is finished. Raising the flag at the third report
        // keeps that photo and stops the run before the fourth.
        if (fait == 3) indexeur.arret.store(true);
    });
    EXPECT_EQ(b.examinees, 3);
    EXPECT_TRUE(b.annulee);
    EXPECT_EQ(b.enregistrees, 3);
    EXPECT_EQ(b.visages, 0 + 1 + 2);
    EXPECT_EQ(progres, (std::vector<std::pair<int, int>>{{1, 5}, {2, 5}, {3, 5}}));
    EXPECT_GE(b.secondesAnalyse, 0.0);
    const auto photos = index.listerPhotos();
    ASSERT_EQ(photos.size(), 3u);
    EXPECT_EQ(photos[0].photoId, 100);
    EXPECT_EQ(photos[0].nbVisages, 0);  // recorded all the same, never analysed again
    EXPECT_EQ(photos[2].empreinte, empreinteFichier(entrees[2].chemin, nullptr));
    const auto faces = index.visagesDePhoto(102);
    ASSERT_EQ(faces.size(), 2u);
    EXPECT_EQ(faces[1].vecteur, (std::vector<float>{1.0f, 1.0f}));
    EXPECT_FLOAT_EQ(faces[1].points[3], 0.5f);
    EXPECT_EQ(faces[1].personne, 0);
    EXPECT_EQ(faces[1].confirmee, -1);

    // The flag is cleared at the start of a run.
    const BilanIndexation second = indexeur.indexer(entrees, nullptr);
    EXPECT_FALSE(second.annulee);
    EXPECT_EQ(second.examinees, 5);
    EXPECT_EQ(second.dejaIndexees, 3);
    EXPECT_EQ(second.enregistrees, 2);
    // Three calls in the first run and two in the second: the photos already recorded were not
    // analysed again.
    EXPECT_EQ(analyse.appels.size(), 5u);
}

TEST_F(IndexeurTest, FailuresAreCountedAndTheRunGoesOn) {
    analyse.echecPar[entrees[1].chemin] = "image illisible : " + entrees[1].chemin;
    // This photo fails at the fingerprint, before any analysis.
    std::filesystem::remove(entrees[3].chemin);
    // The same content twice: analysed once.
    std::vector<EntreeIndexation> liste = entrees;
    liste.push_back({entrees[0].chemin, 200});
    const std::string copie = dossier / "copie.jpg";
    std::filesystem::copy_file(entrees[2].chemin, copie);
    liste.push_back({copie, 201});
    Indexeur indexeur(index, analyse.fonction());
    const BilanIndexation b = indexeur.indexer(liste, nullptr);
    EXPECT_EQ(b.examinees, 7);
    // Of the seven entries, photos 0, 2 and 4 are recorded, 1 and 3 fail, and the repeated path
    // and the copy are already known.
    EXPECT_EQ(b.enregistrees, 3);
    EXPECT_EQ(b.dejaIndexees, 2);
    EXPECT_EQ(b.echecs, 2);
    // An analysis error gets the path put in front; a fingerprint error already names the file and
    // is kept as it is.
    EXPECT_EQ(b.erreurs, (std::vector<std::string>{entrees[1].chemin + " : image illisible : " + entrees[1].chemin,
                                                     "fichier illisible : " + entrees[3].chemin}));
    // Photos 0, 1, 2 and 4 reach the analysis. The missing file and the two duplicates do not.
    EXPECT_EQ(analyse.appels.size(), 4u);
    // The content keeps the catalogue id it was first recorded under.
    for (const PhotoIndexee& p : index.listerPhotos()) EXPECT_LT(p.photoId, 200);

    // Without a function, and with a closed index.
    Indexeur sans(index, FonctionAnalyse());
    const std::string neuf = dossier / "neuf.jpg";
    // The content has to be new, or the photo would be skipped as known and the missing function
    // would not be noticed.
    essai::ecrireOctets(neuf, "neuf");
    BilanIndexation c = sans.indexer({{neuf, 7}}, nullptr);
    EXPECT_EQ(c.echecs, 1);
    EXPECT_EQ(c.erreurs, std::vector<std::string>{neuf + " : aucun analyseur"});
    index.fermer();
    // A closed index is reported as a failure of the photo; the run itself still returns its
    // summary.
    c = indexeur.indexer({{neuf, 7}}, nullptr);
    EXPECT_EQ(c.echecs, 1);
    EXPECT_EQ(c.erreurs, std::vector<std::string>{neuf + " : index fermé"});
}

TEST_F(IndexeurTest, AChangedFileIsAnalysedAgainWithoutItsFormerFaces) {
    // The fixture gives this photo one face; two are needed here to group them into a person.
    analyse.visagesPar[entrees[4].chemin] = 2;
    Indexeur indexeur(index, analyse.fonction());
    indexeur.indexer(entrees, nullptr);
    const auto anciens = index.visagesDePhoto(104);
    ASSERT_EQ(anciens.size(), 2u);
    const int64_t p = index.proposerPersonne({anciens[0].id, anciens[1].id}, &erreur);
    ASSERT_NE(p, 0) << erreur;
    ASSERT_TRUE(index.confirmerVisages(p));

    // The path and the id stay the same and only the content changes, so the new fingerprint alone
    // triggers the analysis.
    essai::ecrireOctets(entrees[4].chemin, "un autre contenu");
    analyse.visagesPar[entrees[4].chemin] = 1;
    const BilanIndexation b = indexeur.indexer(entrees, nullptr);
    EXPECT_EQ(b.enregistrees, 1);
    EXPECT_EQ(b.dejaIndexees, 4);
    int rangs = 0;
    for (const PhotoIndexee& ph : index.listerPhotos()) rangs += ph.photoId == 104;
    // The photo's row is replaced, not added beside the old one.
    EXPECT_EQ(rangs, 1);
    const auto faces = index.visagesDePhoto(104);
    ASSERT_EQ(faces.size(), 1u);
    // The new face does not inherit the person, even though the former faces had been confirmed.
    EXPECT_EQ(faces[0].personne, 0);
    Personne personne;
    // The person outlives its faces: it can still be read, with a count of 0.
    ASSERT_TRUE(index.personne(p, &personne));
    EXPECT_EQ(personne.nbVisages, 0);
}

}  // namespace
}  // namespace vantorel::people
