// The film-simulation collection installer: destinations, the curated 28
// tables from an archive of real Hald CLUT images, missing members, cancels,
// and two installations into one folder.

#include "ai/simulations.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "ai/empreintes.h"
#include "tests/support/porte_essai.h"
#include "tests/support/zip_ecriture.h"

namespace vantorel::simulations {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// A file that can't be opened reads as an empty string, not as an error.
std::string octetsDe(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Copies a fixed archive, reporting no total; with a gate, ends once the
// gate lets it.
class TransportArchive : public ai::TransportPaquet {
public:
    explicit TransportArchive(std::string octets, arl_essai::Porte* porte = nullptr)
        : octets_(std::move(octets)), porte_(porte) {}
    // Ignores the address, the cancel check and the error text and reports success each time, so a
    // refusal seen by a test comes from the installer.
    bool transfererComplet(const std::string&, const std::string& destination,
                           const std::function<void(long long, long long)>& progression,
                           const std::function<bool()>&, std::string*) override {
        ++appels;
        // Runs before the archive is written, so the callback sees the folder as it stands when
        // this download begins.
        if (avant) avant();
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before progress is reported or the gate holds the thread.
        std::ofstream(destination, std::ios::binary) << octets_;
        if (progression) progression(static_cast<long long>(octets_.size()), -1);
        if (porte_ != nullptr) porte_->passer();
        return true;
    }
    std::atomic<int> appels{0};
    std::function<void()> avant;

private:
    std::string octets_;
    arl_essai::Porte* porte_;
};

// Gives each test its own folder, a model cache redirected into it, and an archive holding every
// curated member with a matching digest. The destination folder itself is not created here, so the
// installer has to make it.
class Simulations : public ::testing::Test {
protected:
    void SetUp() override {
        d_ = fs::temp_directory_path() /
             ("arl-simulations-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(d_);
        fs::create_directories(d_);
        ::setenv("ARL_CACHE_MODELES", (d_ / "cache").c_str(), 1);
        const fs::path hald = fs::path(ARL_TESTDATA_DIR) / "luts" / "haldclut";
        std::vector<std::string> images;
        for (const char* n : {"Kodak_T-Max_400.png", "CrispWarm.png", "Hald_CLUT_Identity_12.png"})
            images.push_back(octetsDe(hald / n));
        std::vector<std::pair<std::string, std::string>> membres{{"HaldCLUT/README.txt", "lisez-moi"}};
        // The three images are dealt out in turn, so members 0, 3, 6 and so on get the
        // Kodak_T-Max_400 bytes. The installation test relies on this for the first curated
        // member, Fuji Provia 100F.
        for (size_t i = 0; i < curation().size(); ++i) membres.emplace_back(curation()[i].first, images[i % 3]);
        archive_ = arl_test::zipStocke(membres);
        // Only the digest is replaced; the address and the announced size stay those of the
        // catalogue, and the tests compare against them.
        info_ = catalogue().front();
        info_.empreinteSha256 = empreinteDe(archive_);
    }
    void TearDown() override {
        ::unsetenv("ARL_CACHE_MODELES");
        fs::remove_all(d_);
    }
    std::string empreinteDe(const std::string& octets) {
        std::ofstream(d_ / "e", std::ios::binary) << octets;
        return ai::sha256DuFichier((d_ / "e").string());
    }
    fs::path dossier() const { return d_ / "simulations"; }
    // The working names and the lock file have to be gone after success, refusal and cancel alike.
    bool sansTemporaires() const {
        return !fs::exists(dossier() / ".collection-en-cours") && !fs::exists(dossier() / ".collection-en-cours.zip") &&
               !fs::exists(dossier() / ".collection.lock");
    }
    fs::path d_;
    std::string archive_;
    CollectionInfo info_;
};

TEST(SimulationsDestinations, GroupsBrandsAndNames) {
    // A final " 2" is dropped from the name unless nothing would remain, as in the Agfa case. The
    // group is matched with its case: "black" goes to Noir et blanc, but "BLACK" falls back to
    // Couleur. A path that lacks its folders or its file name gives an empty destination.
    for (auto [membre, destination] : std::vector<std::pair<std::string, std::string>>{
             {"HaldCLUT/Color/Kodak/Kodak Portra 160 2.png", "Couleur/Kodak/Kodak Portra 160.png"},
             {"HaldCLUT/Black-and-White/Fuji/Fuji Neopan Acros 100.png", "Noir et blanc/Fuji/Fuji Neopan Acros 100.png"},
             {"HaldCLUT/black/Ilford/X.png", "Noir et blanc/Ilford/X.png"},
             {"HaldCLUT/BLACK/Ilford/X.png", "Couleur/Ilford/X.png"},
             {"HaldCLUT/Color/Agfa/ 2.png", "Couleur/Agfa/ 2.png"},
             {"sans-barre.png", ""},
             {"HaldCLUT/Color/", ""},
             {"/X.png", ""}})
        EXPECT_EQ(destinationDuMembre(membre), destination) << membre;
    EXPECT_EQ(curation().size(), 28u);
    EXPECT_NE(infoParCle("rawtherapee-haldclut"), nullptr);
    EXPECT_EQ(infoParCle("rawtherapee-haldclut "), nullptr);
}

TEST_F(Simulations, InstallsTheCuratedTablesWithTheirAttribution) {
    TransportArchive t(archive_);
    std::vector<std::tuple<PhaseInstallation, long long, long long>> phases;
    const RapportInstallation r = InstallateurSimulations(MagasinSimulations(dossier().string()), &t)
                                      .installerCollection(
                                          info_,
                                          [&](PhaseInstallation p, long long a, long long b) {
                                              phases.emplace_back(p, a, b);
                                          },
                                          {});
    EXPECT_EQ(r.etat, EtatInstallation::Installe) << r.message;
    EXPECT_EQ(r.looksInstalles, 28);
    const MagasinSimulations m(dossier().string());
    EXPECT_EQ(m.looksPresents(), 28);
    EXPECT_TRUE(m.complet());
    EXPECT_TRUE(octetsDe(dossier() / "Couleur/Fuji/Fuji Provia 100F.png") ==
                octetsDe(fs::path(ARL_TESTDATA_DIR) / "luts/haldclut/Kodak_T-Max_400.png"));
    EXPECT_TRUE(fs::is_regular_file(dossier() / "Noir et blanc/Kodak/Kodak TRI-X 400.png"));
    EXPECT_FALSE(fs::exists(dossier() / "README.txt"));
    EXPECT_TRUE(sansTemporaires());
    const std::string attribution = octetsDe(dossier() / "ATTRIBUTION.txt");
    EXPECT_THAT(attribution, HasSubstr("Source : RawTherapee Film Simulation Collection\n         " + info_.adresse +
                                       "\nLicence : Creative Commons Attribution-ShareAlike (CC-BY-SA)\n"));
    EXPECT_THAT(attribution, HasSubstr("distribues avec attribution (boite « À propos »).\n"));
    // The transport knew no total: the announced size stands in.
    EXPECT_EQ(phases.at(1), std::make_tuple(PhaseInstallation::Telechargement,
                                            static_cast<long long>(archive_.size()), info_.tailleAnnoncee));
    EXPECT_EQ(std::get<0>(phases.back()), PhaseInstallation::Installation);
    EXPECT_EQ(std::get<1>(phases.back()), std::get<2>(phases.back()));

    // Truncation leaves the file in place but empty. The same store object then answers false, so
    // completeness is read from disk at each call and an empty table doesn't count.
    std::ofstream(dossier() / "Couleur/Fuji/Fuji Velvia 50.png", std::ios::trunc);
    EXPECT_FALSE(m.complet());
}

TEST_F(Simulations, RefusalsMissingMembersAndCancels) {
    // No reference digest: nothing is downloaded.
    TransportArchive t(archive_);
    CollectionInfo sans = info_;
    sans.empreinteSha256.clear();
    const InstallateurSimulations inst(MagasinSimulations(dossier().string()), &t);
    RapportInstallation r = inst.installerCollection(sans, {}, {});
    EXPECT_EQ(r.etat, EtatInstallation::AuthenticiteInverifiable);
    EXPECT_EQ(t.appels, 0);
    EXPECT_EQ(inst.installer("inconnue", {}, {}).etat, EtatInstallation::CollectionInconnue);

    // One curated member missing: nothing installed, the member named.
    std::vector<std::pair<std::string, std::string>> membres;
    // Starts at 1 to leave out the first curated member, the one named in the expected message.
    for (size_t i = 1; i < curation().size(); ++i) membres.emplace_back(curation()[i].first, "table");
    const std::string incomplete = arl_test::zipStocke(membres);
    CollectionInfo autre = info_;
    // The digest has to match this archive, or it would be refused before its members are looked
    // at.
    autre.empreinteSha256 = empreinteDe(incomplete);
    TransportArchive t2(incomplete);
    r = InstallateurSimulations(MagasinSimulations(dossier().string()), &t2).installerCollection(autre, {}, {});
    EXPECT_EQ(r.etat, EtatInstallation::ArchiveInvalide);
    EXPECT_EQ(r.message, "La source ne contient plus « HaldCLUT/Color/Fuji/Fuji Provia 100F.png » : la collection a "
                         "changé, l'installation est incomplète et a donc été annulée.");
    EXPECT_EQ(MagasinSimulations(dossier().string()).looksPresents(), 0);
    EXPECT_TRUE(sansTemporaires());

    // A cancel during extraction.
    TransportArchive t3(archive_);
    bool arret = false;
    // The flag is raised once Installation reports some progress and stays raised, so the cancel
    // arrives with part of the work done, and that part has to be undone.
    r = InstallateurSimulations(MagasinSimulations(dossier().string()), &t3)
            .installerCollection(
                info_, [&](PhaseInstallation p, long long a, long long) { arret = arret || (p == PhaseInstallation::Installation && a > 0); },
                [&] { return arret; });
    EXPECT_EQ(r.etat, EtatInstallation::Annule);
    EXPECT_EQ(r.message, "");
    EXPECT_TRUE(sansTemporaires());
    EXPECT_FALSE(fs::exists(dossier() / "ATTRIBUTION.txt"));

    // A digest that differs.
    CollectionInfo faux = info_;
    // Full length but wrong: it has to fail the comparison with EmpreinteInattendue, whereas an
    // empty digest stops before the download with AuthenticiteInverifiable.
    faux.empreinteSha256 = std::string(64, '0');
    TransportArchive t4(archive_);
    r = InstallateurSimulations(MagasinSimulations(dossier().string()), &t4).installerCollection(faux, {}, {});
    EXPECT_EQ(r.etat, EtatInstallation::EmpreinteInattendue);
    EXPECT_TRUE(sansTemporaires());
}

// A FIFO or a link put at the archive's name once its digest is checked is
// refused at once, never waited on nor read through.
TEST_F(Simulations, AnArchiveSwappedAfterItsDigestIsRefusedAtOnce) {
    // The decoy is a valid archive with the expected digest. If the link were followed the
    // installation would succeed, so a refusal shows that it wasn't.
    const fs::path leurre = d_ / "leurre.zip";
    std::ofstream(leurre, std::ios::binary) << archive_;
    for (const std::string quoi : {"fifo", "lien"}) {
        SCOPED_TRACE(quoi);
        TransportArchive t(archive_);
        const fs::path archive = dossier() / ".collection-en-cours.zip";
        bool echange = false;
        const RapportInstallation r =
            InstallateurSimulations(MagasinSimulations(dossier().string()), &t)
                .installerCollection(
                    info_,
                    [&](PhaseInstallation p, long long a, long long) {
                        if (p != PhaseInstallation::Verification || a != 1 || echange) return;
                        echange = true;
                        // The name has to be free first, as mkfifo and symlink creation fail on an
                        // existing one.
                        fs::remove(archive);
                        if (quoi == "fifo") ASSERT_EQ(::mkfifo(archive.c_str(), 0600), 0);
                        else fs::create_symlink(leurre, archive);
                    },
                    {});
        // If the swap hadn't happened, the checks below would say nothing about it.
        EXPECT_TRUE(echange);
        EXPECT_EQ(r.etat, EtatInstallation::ArchiveInvalide);
        EXPECT_EQ(r.message, "L'archive téléchargée est illisible.");
        EXPECT_FALSE(fs::exists(dossier() / "ATTRIBUTION.txt"));
        EXPECT_TRUE(sansTemporaires());
    }
    // Clean-up removes the link itself and leaves its target alone.
    EXPECT_EQ(octetsDe(leurre), archive_);
}

// Without the folder's lock, the second would download while the first
// still works in the same temporary names.
TEST_F(Simulations, TwoInstallationsIntoOneFolderTakeTurns) {
    arl_essai::Porte porte(false);
    TransportArchive lent(archive_, &porte);
    TransportArchive second(archive_);
    std::atomic<bool> premierFiniAvant{false};
    // ATTRIBUTION.txt marks a finished installation, as a cancelled one leaves none. Finding it
    // when the second download starts shows that the first had ended.
    second.avant = [&] { premierFiniAvant = fs::exists(dossier() / "ATTRIBUTION.txt"); };
    RapportInstallation a, b;
    std::thread premier([&] {
        a = InstallateurSimulations(MagasinSimulations(dossier().string()), &lent).installerCollection(info_, {}, {});
    });
    // The first thread is now inside its download and holds the folder, so the second call is sure
    // to find it taken.
    EXPECT_TRUE(porte.attendreArrivees(1));
    // The first download ends once this thread waits for the folder.
    const pid_t principal = arl_essai::filCourant();
    // Opening the gate only once the main thread sleeps makes the two installations really
    // overlap; opened earlier, the first could finish before the second asked for the folder.
    std::thread ouvreur([&] {
        arl_essai::attendreFilEndormi(principal);
        porte.ouvrir();
    });
    b = InstallateurSimulations(MagasinSimulations(dossier().string()), &second).installerCollection(info_, {}, {});
    porte.ouvrir();
    ouvreur.join();
    // The first thread writes its report into a, which may be read only after this join.
    premier.join();
    EXPECT_EQ(a.etat, EtatInstallation::Installe);
    EXPECT_EQ(b.etat, EtatInstallation::Installe);
    EXPECT_TRUE(premierFiniAvant);
    EXPECT_TRUE(sansTemporaires());

    // A waiting installation can be cancelled.
    arl_essai::Porte tenue(false);
    TransportArchive t(archive_, &tenue);
    // The collection is already complete here, yet a new installation downloads again, so this
    // thread reaches the gate and holds the folder.
    std::thread tiers([&] {
        InstallateurSimulations(MagasinSimulations(dossier().string()), &t).installerCollection(info_, {}, {});
    });
    EXPECT_TRUE(tenue.attendreArrivees(1));
    TransportArchive jamais(archive_);
    const RapportInstallation c = InstallateurSimulations(MagasinSimulations(dossier().string()), &jamais)
                                      .installerCollection(info_, {}, [] { return true; });
    EXPECT_EQ(tenue.enAttente(), 1) << "the cancel was seen while the folder was still held";
    // The gate has to open before the join, or the third thread would wait in it for ever.
    tenue.ouvrir();
    tiers.join();
    EXPECT_EQ(c.etat, EtatInstallation::Annule);
    EXPECT_EQ(jamais.appels, 0);
}

}  // namespace
}  // namespace vantorel::simulations
