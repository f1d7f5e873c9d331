// The focus-stack driver: real frames (a RAW decoded at half size, written
// magnified as float DNGs) for the registration road, generated frames
// through a decode callback for the labels and the failures, and the output
// names and files on temporary folders (a small tmpfs for the full disk).

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "merge/dng_fusion.h"
#include "merge/stacking.h"

namespace vantorel::stacking {
namespace {

namespace fs = std::filesystem;

// Drives the focus stack through three entries: empiler asks a callback for frames, while
// empilerFichiers and empilerVersDng take the paths of DNGs the tests write first. Generated
// frames reach the callback through Vues; the real photo is decoded once per process and shared by
// the tests that use it. Outcomes are read from the result, or from the error text, the cancel
// flag and the output name that empilerVersDng updates. Files live in temporary folders removed
// with their contents on destruction, so a path is valid only while its folder object lives.
struct DossierEmpilement {
    fs::path chemin;
    DossierEmpilement() {
        // mkdtemp replaces the X's in place and returns a pointer into this same buffer, so the
        // string must be writable and outlive the copy into chemin.
        std::string modele = (fs::temp_directory_path() / "empilement-XXXXXX").string();
        chemin = ::mkdtemp(modele.data());
    }
    ~DossierEmpilement() {
        // The error_code overload reports a failed removal through ec; a filesystem_error thrown
        // from a destructor would end the process.
        std::error_code ec;
        fs::remove_all(chemin, ec);
    }
};

void toucher(const fs::path& p) { std::ofstream(p) << "x"; }

// The same seed gives the same pixels on each call, and different seeds give unrelated frames. The
// cast to size_t comes first, so the product is not computed in int: 96 x 64 gives 18432 floats.
merge::MergeImage bruitPilote(int w, int h, unsigned graine) {
    merge::MergeImage m;
    m.width = w;
    m.height = h;
    m.pixels.resize(std::size_t(w) * h * 3);
    std::mt19937 gen(graine);
    std::uniform_real_distribution<float> d(0.05f, 0.95f);
    for (float& v : m.pixels) v = d(gen);
    return m;
}

const merge::DecodedExposure& photoReelle() {
    // The static runs its initialiser once. A failed decode is recorded with EXPECT, because
    // ASSERT cannot return from a lambda that yields a value; callers then get an empty exposure,
    // which is why the registration test checks isValid first.
    static const merge::DecodedExposure p = [] {
        std::string e;
        auto d = merge::decodeSource(std::string(ARL_TESTDATA_DIR) + "/raw/Canon_PowerShot_G2_CRW_0305.CRW", true, &e);
        EXPECT_TRUE(d.has_value()) << e;
        return d ? *d : merge::DecodedExposure{};
    }();
    return p;
}

TEST(StackingDriver, MagnifiedFixtureDngsRegisterWithTheirScales) {
    DossierEmpilement dossier;
    const merge::MergeImage& ref = photoReelle().image;
    ASSERT_TRUE(merge::isValid(ref));
    std::vector<std::string> chemins;
    const double echelles[] = {1.0, 1.02, 1.04};
    for (int i = 0; i < 3; ++i) {
        // The frame shows the reference magnified: frame(Q) = ref(Q / s).
        const double k = 1.0 / echelles[i];
        // Frame 0 is the reference itself, with no resampling. For scale 1.02, k is about 0.9804,
        // so Q = 102 reads the reference at 100.
        const merge::MergeImage vue = i == 0 ? ref : recaler(ref, {k, 0, 0, 0}, ref.width, ref.height, nullptr);
        chemins.push_back((dossier.chemin / ("vue" + std::to_string(i) + ".dng")).string());
        std::string e;
        ASSERT_TRUE(merge::writeLinearFloatDng(chemins.back(), vue, merge::DngOptions{}, &e)) << e;
    }
    const ResultatEmpilement r = empilerFichiers(chemins, OptionsEmpilement{}, {}, nullptr);
    ASSERT_TRUE(r.ok) << r.erreur;
    ASSERT_EQ(3u, r.similitudes.size());
    // The scales lie 0.02 apart, so a tolerance of 0.003 rejects a neighbour's scale, the identity
    // for a magnified frame, and the inverse (1 / 1.04 is about 0.96).
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(echelles[i], r.similitudes[std::size_t(i)].echelle(), 0.003) << i;
    EXPECT_EQ(ref.width, r.image.width);
    EXPECT_LE(r.picImagesEnMemoire, 3);
}

// The callback from decodeur captures this, so the Vues object must outlive the call that uses it.
// echec is a zero-based index, and -1 matches no frame.
struct Vues {
    std::vector<merge::MergeImage> images;
    int echec = -1;
    DecodageVue decodeur() const {
        return [this](int i, std::string*) -> std::optional<merge::DecodedExposure> {
            // The error string stays untouched, so the message a test then sees is the driver's
            // own.
            if (i == echec) return std::nullopt;
            merge::DecodedExposure d;
            d.image = images[std::size_t(i)];
            d.make = "Canon";
            d.model = "EOS R5";
            return d;
        };
    }
};

TEST(StackingDriver, LabelsComeInOrder) {
    Vues v{{bruitPilote(96, 64, 1), bruitPilote(96, 64, 2)}};
    std::vector<std::string> libelles;
    std::vector<int> index;
    const ResultatEmpilement r = empiler(
        2, v.decodeur(), OptionsEmpilement{},
        [&](const std::string& l, int i, int total) {
            libelles.push_back(l);
            index.push_back(i);
            EXPECT_EQ(2, total);
        },
        nullptr);
    ASSERT_TRUE(r.ok) << r.erreur;
    // The first frame is only read and measured for sharpness; alignment and fusion begin with the
    // second, which has something to be matched against.
    EXPECT_EQ((std::vector<std::string>{"Lecture de la vue 1", "Nettete de la vue 1", "Lecture de la vue 2",
                                        "Alignement de la vue 2", "Fusion de la vue 2", "Fusion terminee"}),
              libelles);
    // Indices count from 0 while the labels count from 1, and the closing label carries the total.
    EXPECT_EQ((std::vector<int>{0, 0, 1, 1, 1, 2}), index);
    EXPECT_EQ("EOS R5", r.reference.model);
    // The reference keeps its camera names for the DNG but gives up its pixels.
    EXPECT_TRUE(r.reference.image.pixels.empty());
}

TEST(StackingDriver, WithoutAlignmentNoWarpAndIdentities) {
    Vues v{{bruitPilote(64, 48, 1), bruitPilote(64, 48, 2), bruitPilote(64, 48, 3)}};
    OptionsEmpilement o;
    o.aligner = false;
    bool alignement = false;
    const ResultatEmpilement r = empiler(
        3, v.decodeur(), o, [&](const std::string& l, int, int) { alignement |= l.rfind("Alignement", 0) == 0; },
        nullptr);
    ASSERT_TRUE(r.ok);
    EXPECT_FALSE(alignement);
    // One image fewer than the peak of three allowed when frames are warped.
    EXPECT_EQ(2, r.picImagesEnMemoire);
    for (const Similitude& s : r.similitudes) EXPECT_EQ(1.0, s.a);
}

TEST(StackingDriver, CountsOutsideTwoToThirtyAreRefused) {
    // These are the values next to the accepted range, plus zero. The decoder is empty, so the
    // refusal has to come before a frame is requested.
    for (int n : {0, 1, 31}) {
        const ResultatEmpilement r = empiler(n, {}, OptionsEmpilement{}, {}, nullptr);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ("il faut de 2 à 30 photos pour fusionner la mise au point", r.erreur);
    }
}

TEST(StackingDriver, AFailedDecodeNamesItsFrame) {
    Vues v{{bruitPilote(32, 32, 1), bruitPilote(32, 32, 2), bruitPilote(32, 32, 3)}};
    v.echec = 2;
    const ResultatEmpilement r = empiler(3, v.decodeur(), OptionsEmpilement{}, {}, nullptr);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ("lecture impossible de la vue 3", r.erreur);
}

TEST(StackingDriver, AStopDuringTheSecondFusionIsACancellation) {
    Vues v{{bruitPilote(64, 64, 1), bruitPilote(64, 64, 2), bruitPilote(64, 64, 3)}};
    CancelToken arret;
    const ResultatEmpilement r = empiler(
        3, v.decodeur(), OptionsEmpilement{},
        [&](const std::string& l, int i, int) {
            // Index 2 is the third frame, hence the second fusion. The prefix includes "de" to
            // leave out the closing "Fusion terminee". Cancelling from inside the callback
            // requires the token to be looked at after the label is announced.
            if (l.rfind("Fusion de", 0) == 0 && i == 2) arret.cancel();
        },
        &arret);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.annule);
    EXPECT_TRUE(r.erreur.empty());
    EXPECT_TRUE(r.image.pixels.empty());
}

TEST(StackingDriver, DngIdentityFollowsTheReference) {
    ResultatEmpilement r;
    EXPECT_EQ("Ardelune Mise au point", optionsDng(r).uniqueCameraModel);
    EXPECT_EQ(merge::DngOptions{}.make, optionsDng(r).make);
    r.reference.make = "Nikon";
    EXPECT_EQ("Nikon", optionsDng(r).make);
    EXPECT_EQ(merge::DngOptions{}.model, optionsDng(r).model);
    r.reference.model = "Z 8";
    EXPECT_EQ("Ardelune Mise au point (Z 8)", optionsDng(r).uniqueCameraModel);
    EXPECT_EQ("Ardelune Studio", optionsDng(r).software);
    std::string e;
    // The result has no image and the folder does not exist; the expected message shows that the
    // result is checked before the path.
    EXPECT_FALSE(ecrireDng("/nonexistent/x.dng", r, &e));
    EXPECT_EQ("résultat de fusion invalide : rien à écrire", e);
}

TEST(StackingDriver, OutputNamesSkipTakenOnes) {
    DossierEmpilement d;
    const std::string source = (d.chemin / "IMG_1.NEF").string();
    EXPECT_EQ((d.chemin / "IMG_1-MiseAuPoint.dng").string(), cheminSortie(source));
    toucher(d.chemin / "IMG_1-MiseAuPoint.dng");
    // A folder of that name blocks it as a file does, so the search goes on to 3.
    fs::create_directory(d.chemin / "IMG_1-MiseAuPoint-2.dng");
    EXPECT_EQ((d.chemin / "IMG_1-MiseAuPoint-3.dng").string(), cheminSortie(source));
    EXPECT_EQ("IMG_1-MiseAuPoint.dng", cheminSortie("IMG_1.NEF"));
    // A status that cannot be read (a folder linking to itself) is taken.
    fs::create_symlink(d.chemin / "boucle", d.chemin / "boucle");
    EXPECT_NE((d.chemin / "boucle" / "IMG_1-MiseAuPoint.dng").string(),
              cheminSortie((d.chemin / "boucle" / "IMG_1.NEF").string()));
}

// A name the dialog chose and someone took before the write: the stack goes
// to the next free name and the other file is left as it was.
TEST(StackingDriver, ATakenReservedNameMovesOnAndAStopLeavesNothing) {
    DossierEmpilement d;
    const merge::MergeImage ref = photoReelle().image;
    std::vector<std::string> chemins;
    for (int i = 0; i < 2; ++i) {
        chemins.push_back((d.chemin / ("v" + std::to_string(i) + ".dng")).string());
        ASSERT_TRUE(merge::writeLinearFloatDng(chemins.back(), ref, merge::DngOptions{}, nullptr));
    }
    std::string sortie = cheminSortie(chemins[0]);
    toucher(sortie);
    std::string e;
    // Starts true so that the check below proves the call resets it.
    bool annule = true;
    OptionsEmpilement o;
    o.aligner = false;
    ASSERT_TRUE(empilerVersDng(chemins, &sortie, o, {}, nullptr, &e, &annule)) << e;
    EXPECT_FALSE(annule);
    EXPECT_EQ((d.chemin / "v0-MiseAuPoint-2.dng").string(), sortie);
    // Still the single byte toucher wrote.
    EXPECT_EQ(1u, fs::file_size(d.chemin / "v0-MiseAuPoint.dng"));
    EXPECT_GT(fs::file_size(sortie), 1000u);

    CancelToken arret(true);
    // Both earlier names now exist, so this is a third one, and a stopped run must not leave even
    // an empty file there.
    std::string autre = cheminSortie(chemins[0]);
    EXPECT_FALSE(empilerVersDng(chemins, &autre, o, {}, &arret, &e, &annule));
    EXPECT_TRUE(annule);
    EXPECT_FALSE(fs::exists(autre));
}

// The destructor body unmounts before the member dossier is destroyed, so the folder is an
// ordinary one again when it is removed. MNT_DETACH detaches it even if a file in it is still
// open. A refused mount only leaves monte false.
struct PetitDisque {
    DossierEmpilement dossier;
    bool monte = false;
    explicit PetitDisque(const char* taille) {
        monte = ::mount("tmpfs", dossier.chemin.c_str(), "tmpfs", 0, taille) == 0;
    }
    ~PetitDisque() {
        if (monte) ::umount2(dossier.chemin.c_str(), MNT_DETACH);
    }
};

TEST(StackingDriver, AFullDiskLeavesNoFileBehind) {
    PetitDisque disque("size=256k");
    if (!disque.monte) GTEST_SKIP() << "no tmpfs can be mounted here (" << std::strerror(errno) << ")";
    // The sources lie outside the small disk, so only the output meets its 256 KiB limit.
    DossierEmpilement sources;
    std::vector<std::string> chemins;
    for (int i = 0; i < 2; ++i) {
        chemins.push_back((sources.chemin / ("v" + std::to_string(i) + ".dng")).string());
        ASSERT_TRUE(merge::writeLinearFloatDng(chemins.back(), photoReelle().image, merge::DngOptions{}, nullptr));
    }
    std::string sortie = (disque.dossier.chemin / "v0-MiseAuPoint.dng").string();
    std::string e;
    bool annule = true;
    OptionsEmpilement o;
    o.aligner = false;
    EXPECT_FALSE(empilerVersDng(chemins, &sortie, o, {}, nullptr, &e, &annule));
    EXPECT_FALSE(annule);
    EXPECT_FALSE(e.empty());
    // An empty folder rules out a partial output and a leftover temporary file alike.
    EXPECT_TRUE(fs::is_empty(disque.dossier.chemin));
}

}  // namespace
}  // namespace vantorel::stacking
