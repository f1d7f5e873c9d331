/*
 * Exercises the DCP profile code from raw bytes to finished pixels. Profiles are written in memory
 * or read from installed files, parsed directly or loaded through the cache, then applied to
 * single pixels, SIMD lanes or whole images. The parsing tests pin exact error messages and also
 * which damaged parts are dropped without failing the parse. The lane tests take the scalar path
 * as their reference. The cache outlives a single test, so the cache test clears it before and
 * after its own work. Tests that use the real profiles fail, rather than skip, when those are not
 * installed.
 */
#include "engine/ops/camera/dcp_profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>
#include <vector>

#include "engine/color/output_primaries.h"
#include "engine/ops/camera/dcp_pixel.h"
#include "tests/engine/ops/camera/dcp_test_support.h"
#include "tests/engine/ops/point_test_support.h"

namespace vantorel::engine {
namespace {

using namespace dcptest;
using pointtest::kInf;
using pointtest::kNaN;
namespace fs = std::filesystem;

constexpr double kDcpIdentite[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// A folder of its own under the temporary directory, removed at the end.
struct DcpDossierTemp {
    fs::path chemin;
    DcpDossierTemp() {
        // The process id separates test runs going on at the same time, and the clock ticks
        // separate folders made within one run.
        chemin = fs::temp_directory_path() /
                 ("arl-dcp-" + std::to_string(::getpid()) + "-" +
                  std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::create_directories(chemin);
    }
    ~DcpDossierTemp() {
        // The error_code overload reports a failed removal through ec instead of throwing, which
        // matters in a destructor: an exception leaving it would end the program.
        std::error_code ec;
        fs::remove_all(chemin, ec);
    }
    std::string ecrire(const std::string& nom, const std::vector<uint8_t>& octets) const {
        const fs::path p = chemin / nom;
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the path is returned to a caller that reads the file. Opening it also truncates,
        // so writing the same name again replaces the old content.
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(octets.data()), long(octets.size()));
        return p.string();
    }
};

// A small valid profile: one matrix, a 4x2 map with 2 value layers.
DcpEcrivain dcpProfilMinimal() {
    DcpEcrivain e;
    e.texte(0xC614, "Test Camera").texte(0xC6F8, "Test Profile").matrice(0xC621, kDcpIdentite).court(0xC65A, 21);
    e.longs(0xC6F9, {4, 2, 2});
    std::vector<float> carte;
    // 4 hues x 2 saturations x 2 values make 16 triples, or 48 floats, which must agree with the
    // sizes written just above or the map would be dropped. The hue shift cycles through 0 to 4
    // degrees so that entries read in the wrong order show up in comparisons; both factors stay at
    // 1.
    for (int i = 0; i < 4 * 2 * 2; ++i) carte.insert(carte.end(), {float(i % 5), 1.0f, 1.0f});
    e.flottants(0xC6FA, carte);
    return e;
}

bool dcpParse(const std::vector<uint8_t>& o, dcp::DcpProfile& p, std::string& err) {
    // Clearing first keeps a message from an earlier call out of the next comparison.
    err.clear();
    return dcp::parse(o.data(), o.size(), &p, &err);
}

TEST(DcpParse, RefusesBrokenContainersWithTheirMessage) {
    std::vector<uint8_t> bon = dcpProfilMinimal().octets();
    // Overwrites bytes of a copy in place, so the length and everything after the patch stay as in
    // the valid profile. The patch must fit inside the file, since std::copy does not grow the
    // vector.
    auto avec = [&](std::size_t at, std::vector<uint8_t> v) {
        std::vector<uint8_t> o = bon;
        std::copy(v.begin(), v.end(), o.begin() + long(at));
        return o;
    };
    // Each case breaks one thing, so the message shows which check caught it. Offsets 0, 2 and 4
    // are the TIFF byte-order mark, the magic number and the directory offset. Seven bytes are one
    // short of that 8-byte header. The last case is a readable container that fails only for want
    // of a colour matrix.
    struct Case {
        const char* nom;
        std::vector<uint8_t> octets;
        const char* message;
    } cases[] = {
        {"7 bytes", std::vector<uint8_t>(bon.begin(), bon.begin() + 7), "fichier DCP trop court"},
        {"mixed order", avec(0, {'I', 'M'}), "conteneur TIFF illisible (boutisme inconnu)"},
        {"magic 43", avec(2, {43, 0}), "numero magique inattendu (ni DCP ni TIFF)"},
        {"magic CR in little-endian", avec(2, {'C', 'R'}), "numero magique inattendu (ni DCP ni TIFF)"},
        {"directory past the end", avec(4, {0xF0, 0xFF, 0, 0}), "offset d'IFD hors du fichier"},
        {"directory wraps 32 bits", avec(4, {0xFF, 0xFF, 0xFF, 0xFF}), "offset d'IFD hors du fichier"},
        {"entries past the end", std::vector<uint8_t>(bon.begin(), bon.begin() + 30), "table de tags tronquee"},
        {"no colour matrix", DcpEcrivain().texte(0xC6F8, "x").octets(),
         "profil DCP sans ColorMatrix (tags 0xC621/0xC622 absents)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nom);
        dcp::DcpProfile p;
        std::string err;
        EXPECT_FALSE(dcpParse(c.octets, p, err));
        EXPECT_EQ(err, c.message);
    }
    // The profile is valid here, so the refusal comes from the null output pointer; the null
    // message pointer must be tolerated too.
    EXPECT_FALSE(dcp::parse(bon.data(), bon.size(), nullptr, nullptr));
}

TEST(DcpParse, ByteOrdersAndMagicsGiveOneProfile) {
    dcp::DcpProfile ref;
    std::string err;
    ASSERT_TRUE(dcpParse(dcpProfilMinimal().octets(), ref, err)) << err;
    EXPECT_EQ(ref.uniqueCameraModel, "Test Camera");
    EXPECT_EQ(ref.profileName, "Test Profile");
    EXPECT_EQ(ref.calibrationIlluminant1, 21u);
    EXPECT_TRUE(ref.hueSatMap1.valide());
    EXPECT_FALSE(ref.hueSatMap2.valide());
    // 0x4352 is the bytes C, R when written in big-endian order. It is accepted there, while the
    // same two bytes after a little-endian mark are refused in the test above.
    for (auto [big, magic] : {std::pair{false, uint16_t(42)}, {true, uint16_t(0x4352)}, {true, uint16_t(42)}}) {
        SCOPED_TRACE(std::to_string(big) + " " + std::to_string(magic));
        dcp::DcpProfile p;
        ASSERT_TRUE(dcpParse(dcpProfilMinimal().octets(big, magic), p, err)) << err;
        EXPECT_EQ(p.profileName, ref.profileName);
        EXPECT_EQ(p.colorMatrix1, ref.colorMatrix1);
        EXPECT_EQ(p.hueSatMap1.donnees, ref.hueSatMap1.donnees);
        EXPECT_EQ(p.hueSatMap1.valeurs, 2u);
    }
    // A real profile re-written in big-endian order reads the same.
    const std::vector<uint8_t> reel = lireFichier(kProfilDouble);
    ASSERT_FALSE(reel.empty()) << "rawtherapee-data is not installed";
    dcp::DcpProfile le, be;
    ASSERT_TRUE(dcpParse(reel, le, err)) << err;
    // A synthetic profile holds few kinds of entry; converting a real one also covers the second
    // matrix and map, the forward matrices and the tone curve in the other byte order.
    ASSERT_TRUE(dcpParse(versGrosBoutiste(reel), be, err)) << err;
    EXPECT_EQ(le.colorMatrix2, be.colorMatrix2);
    EXPECT_EQ(le.forwardMatrix1, be.forwardMatrix1);
    EXPECT_EQ(le.hueSatMap2.donnees, be.hueSatMap2.donnees);
    EXPECT_EQ(le.toneCurve, be.toneCurve);
    EXPECT_EQ(le.uniqueCameraModel, be.uniqueCameraModel);
}

TEST(DcpParse, RealProfiles) {
    // deux means that the second colour matrix and second map are both expected, and avant that
    // both forward matrices are. A single-illuminant profile must report 0 for the second
    // illuminant.
    struct Case {
        std::string chemin;
        bool deux, avant, look;
        uint32_t ill1, ill2, teintes, valeursLook, noir;
    } cases[] = {
        {kProfilDoubleLook, true, true, true, 17, 21, 90, 30, 0},
        {kProfilDouble, true, true, false, 17, 23, 90, 0, 1},
        {kProfilSimple, false, false, false, 23, 0, 6, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chemin);
        dcp::DcpProfile p;
        std::string err;
        ASSERT_TRUE(dcp::load(c.chemin, &p, &err)) << err;
        EXPECT_FALSE(p.uniqueCameraModel.empty());
        EXPECT_TRUE(p.hasColorMatrix1);
        EXPECT_EQ(p.hasColorMatrix2, c.deux);
        EXPECT_EQ(p.hasForwardMatrix1 && p.hasForwardMatrix2, c.avant);
        EXPECT_EQ(p.calibrationIlluminant1, c.ill1);
        EXPECT_EQ(p.calibrationIlluminant2, c.ill2);
        EXPECT_TRUE(p.hueSatMap1.valide());
        EXPECT_EQ(p.hueSatMap1.teintes, c.teintes);
        EXPECT_EQ(p.hueSatMap2.valide(), c.deux);
        // A missing look table must be invalid, have 0 value layers and have its sRGB flag off, so
        // the same row of expectations serves profiles with and without one.
        EXPECT_EQ(p.lookTable.valide(), c.look);
        EXPECT_EQ(p.lookTable.valeurs, c.valeursLook);
        EXPECT_EQ(p.lookTable.encodageSrgb, c.look);
        EXPECT_EQ(p.defaultBlackRender, c.noir);
        // Colour matrices map XYZ to camera values: their rows are far from zero.
        EXPECT_GT(std::abs(p.colorMatrix1[0]) + std::abs(p.colorMatrix1[4]), 0.5);
    }
}

TEST(DcpParse, MapsAreKeptOrEmptiedOneByOne) {
    // The float count has to be hues x saturations x layers x 3: 90 x 30 x 1 x 3 = 8100 keeps the
    // first map, while 10 floats drop the second. {6, 1, 1} has the matching 18 floats and is
    // still refused for its single saturation. For 0x80000001 x 2 the product wraps to 2 in 32
    // bits, and 2 x 3 = 6 would match the 6 floats given, so the size must be computed without
    // that wrap.
    struct Case {
        const char* nom;
        std::vector<uint32_t> dims;
        std::size_t n1, n2;
        bool garde1, garde2;
    } cases[] = {
        {"90x30x1, 8100 and 10 floats", {90, 30, 1}, 8100, 10, true, false},
        {"2 saturations, value 0: one layer", {3, 2, 0}, 18, 18, true, true},
        {"one saturation division", {6, 1, 1}, 18, 18, false, false},
        {"sizes wrapping 32 bits", {0x80000001u, 2, 1}, 6, 6, false, false},
        {"sizes wrapping 64 bits", {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}, 3, 3, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nom);
        DcpEcrivain e;
        e.matrice(0xC621, kDcpIdentite).longs(0xC6F9, c.dims);
        e.flottants(0xC6FA, std::vector<float>(c.n1, 1.0f)).flottants(0xC6FB, std::vector<float>(c.n2, 1.0f));
        dcp::DcpProfile p;
        std::string err;
        // A map that is dropped does not fail the parse; the rest of the profile stays usable.
        ASSERT_TRUE(dcpParse(e.octets(), p, err)) << err;
        EXPECT_EQ(p.hueSatMap1.valide(), c.garde1);
        EXPECT_EQ(p.hueSatMap2.valide(), c.garde2);
        // A refused map is cleared completely, its sizes included, so no later code can find
        // dimensions without data behind them.
        if (!c.garde1) {
            EXPECT_EQ(p.hueSatMap1.teintes, 0u);
            EXPECT_TRUE(p.hueSatMap1.donnees.empty());
        }
    }
}

// Tags are unique in a directory: a repeated one is ignored, so that one
// large table named by thousands of entries is decoded once.
TEST(DcpParse, RepeatedTagsKeepTheFirstEntry) {
    const double autre[9] = {2, 0, 0, 0, 2, 0, 0, 0, 2};
    DcpEcrivain e;
    e.matrice(0xC621, kDcpIdentite).texte(0xC6F8, "premier").matrice(0xC621, autre).texte(0xC6F8, "second");
    // The sizes {1, 2, 1} call for 6 floats, and both copies of the map have 6. Only the order of
    // the entries can therefore decide which one is kept.
    e.longs(0xC6F9, {1, 2, 1}).flottants(0xC6FA, {0, 1, 1, 0, 1, 1}).flottants(0xC6FA, {5, 5, 5, 5, 5, 5});
    e.brut(0xC614, 2, 0xFFFFFFFFu, 8).texte(0xC614, "plus tard");  // the first, unreadable, still wins
    dcp::DcpProfile p;
    std::string err;
    ASSERT_TRUE(dcpParse(e.octets(), p, err)) << err;
    EXPECT_EQ(p.profileName, "premier");
    EXPECT_EQ(p.colorMatrix1[0], 1);
    EXPECT_EQ(p.hueSatMap1.donnees, (std::vector<float>{0, 1, 1, 0, 1, 1}));
    // Being first is enough to claim the tag, even when the value cannot be read, so the later
    // readable name is not used as a replacement.
    EXPECT_TRUE(p.uniqueCameraModel.empty());
}

TEST(DcpParse, EntriesRunningPastTheDataAreSkipped) {
    // count x 4 wraps to 4 in 32 bits: read as an inline value it would claim
    // a billion floats; in 64 bits it is an offset past the end.
    DcpEcrivain e;
    e.matrice(0xC621, kDcpIdentite).longs(0xC6F9, {1, 2, 1}).brut(0xC6FA, 11, 0x40000001u, 0);
    e.brut(0xC6FC, 11, 2, 0xFFFFFFF0u);  // offset + size wraps 32 bits
    e.brut(0xC614, 2, 0xFFFFFFFFu, 8);   // text past the end
    dcp::DcpProfile p;
    std::string err;
    ASSERT_TRUE(dcpParse(e.octets(), p, err)) << err;
    EXPECT_TRUE(p.hueSatMap1.donnees.empty());
    EXPECT_TRUE(p.toneCurve.empty());
    EXPECT_TRUE(p.uniqueCameraModel.empty());
    // A matrix with a zero denominator, or of another form, is absent.
    DcpEcrivain z;
    // The second element is 0/0, and that one entry makes the whole second matrix absent. The
    // parse still succeeds because the first matrix is intact.
    z.matrice(0xC621, kDcpIdentite).rationnels(0xC622, {{1, 1}, {0, 0}, {0, 1}, {0, 1}, {1, 1}, {0, 1}, {0, 1}, {0, 1}, {1, 1}});
    // Nine floats are the right number for a matrix but the wrong type: the forward matrix is
    // expected as rationals.
    z.flottants(0xC714, std::vector<float>(9, 1.0f));
    ASSERT_TRUE(dcpParse(z.octets(), p, err)) << err;
    EXPECT_TRUE(p.hasColorMatrix1);
    EXPECT_FALSE(p.hasColorMatrix2);
    EXPECT_FALSE(p.hasForwardMatrix1);
}

TEST(DcpLoad, ReadsOnlyRegularFilesOfBoundedSize) {
    DcpDossierTemp dossier;
    const std::string fifo = (dossier.chemin / "profil.dcp").string();
    // Opening a FIFO for reading normally blocks until a writer appears, and none does here. A
    // loader that opened it that way would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string gros = (dossier.chemin / "gros.dcp").string();
    // Creates the file first, because resize_file works only on one that exists. The size is then
    // one byte above the limit, the smallest that must be refused.
    std::ofstream(gros).close();
    fs::resize_file(gros, dcp::kTailleMaxFichierDcp + 1);  // sparse
    struct Case {
        std::string chemin, message;
    } cases[] = {
        {"/dev/zero", "fichier DCP introuvable ou illisible : /dev/zero"},
        {fifo, "fichier DCP introuvable ou illisible : " + fifo},
        {dossier.chemin.string(), "fichier DCP introuvable ou illisible : " + dossier.chemin.string()},
        {(dossier.chemin / "absent.dcp").string(),
         "fichier DCP introuvable ou illisible : " + (dossier.chemin / "absent.dcp").string()},
        {gros, "fichier DCP trop volumineux : " + gros},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chemin);
        dcp::DcpProfile p;
        std::string err;
        const auto t0 = std::chrono::steady_clock::now();
        EXPECT_FALSE(dcp::load(c.chemin, &p, &err));
        EXPECT_EQ(err, c.message);
        // The time limit is the check that nothing blocked on the FIFO or tried to read the
        // endless /dev/zero.
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
        EXPECT_EQ(dcp::acquire(c.chemin), nullptr);
    }
    // The failed acquires above may have left entries for paths in a folder that is about to be
    // removed.
    dcp::clearCache();
}

TEST(DcpCache, ReusesReloadsAndEvicts) {
    dcp::clearCache();
    DcpDossierTemp dossier;
    const std::vector<uint8_t> octets = dcpProfilMinimal().octets();
    std::vector<std::string> chemins;
    // Nine files with the same bytes: whatever differs between the results below comes from the
    // path and the cache, not from the content.
    for (int i = 0; i < 9; ++i) chemins.push_back(dossier.ecrire("p" + std::to_string(i) + ".dcp", octets));
    const auto a = dcp::acquire(chemins[0]);
    ASSERT_NE(a, nullptr);
    // Equal pointers show that the second call returned the stored profile instead of parsing the
    // file again.
    EXPECT_EQ(dcp::acquire(chemins[0]), a);
    EXPECT_EQ(dcp::acquire(""), nullptr);
    // A new modification time reloads.
    fs::last_write_time(chemins[0], fs::last_write_time(chemins[0]) + std::chrono::seconds(5));
    const auto b = dcp::acquire(chemins[0]);
    ASSERT_NE(b, nullptr);
    // Because a is still held, its memory cannot be reused for the new profile, so different
    // addresses do prove a reload. The same holds for b and d further down.
    EXPECT_NE(b, a);
    EXPECT_EQ(a->profileName, "Test Profile");  // the old holder keeps its profile
    // Eight more paths push the first one out.
    for (int i = 1; i < 9; ++i) ASSERT_NE(dcp::acquire(chemins[std::size_t(i)]), nullptr);
    const auto c = dcp::acquire(chemins[8]);
    EXPECT_EQ(c, dcp::acquire(chemins[8]));
    EXPECT_NE(dcp::acquire(chemins[0]), b);
    // A failed load is remembered until the file changes.
    const std::string mauvais = dossier.ecrire("mauvais.dcp", {'I', 'I', 42, 0});
    EXPECT_EQ(dcp::acquire(mauvais), nullptr);
    // Replaces the four bad bytes with the valid profile under the same name; a null remembered
    // for the old content must not be returned for the new one.
    dossier.ecrire("mauvais.dcp", octets);
    EXPECT_NE(dcp::acquire(mauvais), nullptr);
    // clearCache drops every entry.
    const auto d = dcp::acquire(chemins[8]);
    dcp::clearCache();
    EXPECT_NE(dcp::acquire(chemins[8]), d);
    dcp::clearCache();
}

TEST(DcpColour, TemperatureAndInterpolationWeight) {
    // These are the chromaticities of the D65 white and of standard illuminant A, whose
    // temperatures are known, so the function is checked at both ends of the usual range.
    EXPECT_NEAR(dcp::cctFromXy(0.3127, 0.3290), 6504, 5);
    EXPECT_NEAR(dcp::cctFromXy(0.44757, 0.40745), 2856, 5);

    // Identity colour matrices: the neutral is its own XYZ. A 4000 K white.
    const double x = 0.3805, y = 0.3768;
    // Converts xy to XYZ with Y = 1: here about (1.010, 1, 0.644).
    const double neutre4000[3] = {x / y, 1.0, (1 - x - y) / y};
    const double t = dcp::cctFromXy(x, y);
    // The weight is linear in 1/T, not in T. Near 4000 K it is (0.000250 - 0.000351) / (0.000154 -
    // 0.000351), about 0.51; a weight linear in T would give about 0.32.
    const double attendu = (1 / t - 1 / 2850.0) / (1 / 6500.0 - 1 / 2850.0);
    // A weight of 0 selects the first set of matrices and 1 the second. With 21 and 21 the formula
    // would divide by zero, so the result has to be a fixed 1. Code 0 gives 0, unlike the codes
    // without a temperature, which give 1.
    struct Case {
        const char* nom;
        bool m1, m2;
        uint32_t ill1, ill2;
        double poids;  // < 0: strictly between 0 and 1, equal to the closed form
    } cases[] = {
        {"17 and 21 at 4000 K", true, true, 17, 21, -1},
        {"21 and 21", true, true, 21, 21, 1},
        {"only ColorMatrix2", false, true, 17, 21, 1},
        {"only ColorMatrix1", true, false, 17, 21, 0},
        {"illuminant 0", true, true, 0, 21, 0},
        {"illuminant without temperature", true, true, 17, 30, 1},
        {"first illuminant without temperature", true, true, 6, 21, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nom);
        dcp::DcpProfile p;
        p.hasColorMatrix1 = c.m1;
        p.hasColorMatrix2 = c.m2;
        // Both matrices are filled in even when a case turns one off, so only the two flags can
        // cause the difference.
        for (int i = 0; i < 9; ++i) p.colorMatrix1[std::size_t(i)] = p.colorMatrix2[std::size_t(i)] = kDcpIdentite[i];
        p.calibrationIlluminant1 = c.ill1;
        p.calibrationIlluminant2 = c.ill2;
        const double w = dcp::interpolationWeight(p, neutre4000);
        if (c.poids < 0) {
            EXPECT_GT(w, 0.0);
            EXPECT_LT(w, 1.0);
            EXPECT_NEAR(w, attendu, 1e-9);
        } else {
            EXPECT_EQ(w, c.poids);
        }
    }
}

// A map of one hue division per 120 degrees, 2 saturations, one layer, the
// same triple everywhere.
dcp::TableHsv dcpCarteUniforme(float decalage, float sat, float val, bool srgb = false, uint32_t valeurs = 0) {
    dcp::TableHsv t;
    t.teintes = 3;
    t.saturations = 2;
    t.valeurs = valeurs;
    t.encodageSrgb = srgb;
    // valeurs = 0 still needs one layer of data, hence the max with 1: 3 x 2 x 1 triples, 18
    // floats.
    for (uint32_t i = 0; i < 3 * 2 * std::max(valeurs, 1u); ++i) t.donnees.insert(t.donnees.end(), {decalage, sat, val});
    return t;
}

TEST(DcpTableHsv, AppliesShiftsAndFactorsAroundTheHdrScale) {
    // The table holds a hue shift in degrees, a saturation factor and a value factor. At half
    // intensity a saturation factor of 0 acts as 0.5: red (0.8, 0, 0) drops from S = 1 to 0.5, and
    // its lower channels rise to 0.8 x (1 - 0.5) = 0.4. The (4, 2, 1) pixels check that values
    // above 1 are neither clipped nor lose their scale.
    struct Case {
        const char* nom;
        dcp::TableHsv table;
        float intensite;
        std::array<float, 3> entree, sortie;
    } cases[] = {
        {"neutral map keeps an HDR pixel", dcpCarteUniforme(0, 1, 1), 1, {4, 2, 1}, {4, 2, 1}},
        {"sRGB-encoded neutral map", dcpCarteUniforme(0, 1, 1, true), 1, {0.6f, 0.2f, 0.05f}, {0.6f, 0.2f, 0.05f}},
        {"saturation 0 greys at the HDR value", dcpCarteUniforme(0, 0, 1), 1, {4, 2, 1}, {4, 4, 4}},
        {"value 0.5 on the scaled pixel", dcpCarteUniforme(0, 1, 0.5f), 1, {4, 2, 1}, {2, 1, 0.5f}},
        {"hue +120 turns red to green", dcpCarteUniforme(120, 1, 1), 1, {0.8f, 0, 0}, {0, 0.8f, 0}},
        {"hue -120 turns red to blue", dcpCarteUniforme(-120, 1, 1), 1, {0.8f, 0, 0}, {0, 0, 0.8f}},
        {"half intensity halves the saturation change", dcpCarteUniforme(0, 0, 1), 0.5f, {0.8f, 0, 0}, {0.8f, 0.4f, 0.4f}},
        {"intensity 0 does nothing", dcpCarteUniforme(0, 0, 1), 0, {0.8f, 0, 0}, {0.8f, 0, 0}},
        {"layered map, value 2: one layer", dcpCarteUniforme(0, 0, 1, false, 2), 1, {0.5f, 0.25f, 0}, {0.5f, 0.5f, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nom);
        float p[3] = {c.entree[0], c.entree[1], c.entree[2]};
        dcp::appliquerTableHsv(c.table, c.intensite, p);
        // The tolerance is absolute up to 1 and relative above it, as float rounding grows with
        // the value.
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(p[k], c.sortie[std::size_t(k)], 2e-6f * std::max(1.0f, c.sortie[std::size_t(k)]));
    }
    // Non-finite triples and invalid maps leave the pixel alone.
    dcp::TableHsv invalide = dcpCarteUniforme(0, 0, 1);
    // 17 floats no longer fit 3 x 2 x 1 triples. Had the table been applied, its saturation factor
    // of 0 would have raised q[1] to 0.8.
    invalide.donnees.pop_back();
    float q[3] = {0.8f, 0, 0};
    dcp::appliquerTableHsv(invalide, 1, q);
    EXPECT_EQ(q[1], 0.0f);
    float n[3] = {kNaN, 0.5f, kInf};
    dcp::appliquerTableHsv(dcpCarteUniforme(0, 0, 1), 1, n);
    EXPECT_TRUE(std::isnan(n[0]));
    EXPECT_EQ(n[1], 0.5f);
}

TEST(DcpTableHsv, InterpolatesAcrossHueSaturationAndValue) {
    // 4 hues x 3 saturations x 3 values; shift 10 h degrees (h = 0..3), value
    // factor 1 + 0.01 s + 0.02 v when valeurs is 3, else 1.
    auto carte = [](bool facteurs) {
        dcp::TableHsv t;
        t.teintes = 4;
        t.saturations = 3;
        t.valeurs = 3;
        for (int v = 0; v < 3; ++v)
            for (int h = 0; h < 4; ++h)
                for (int s = 0; s < 3; ++s)
                    t.donnees.insert(t.donnees.end(), {facteurs ? 0.0f : 10.0f * float(h), 1.0f,
                                                       facteurs ? 1.0f + 0.01f * float(s) + 0.02f * float(v) : 1.0f});
        return t;
    };
    // Hue 0, S = 0.75, V = 0.6: s between columns 1 and 2, v between layers 1 and 2.
    float p[3] = {0.6f, 0.15f, 0.15f};
    // S = 0.75 falls at 0.75 x 2 = 1.5 columns and V = 0.6 at 0.6 x 2 = 1.2 layers, so the factor
    // is 1 + 0.01 x 1.5 + 0.02 x 1.2 = 1.039. The saturation factor is 1, so the ratio of min to
    // max stays at 1 - 0.75 = 0.25.
    dcp::appliquerTableHsv(carte(true), 1, p);
    EXPECT_NEAR(p[0], 0.6f * 1.039f, 1e-6f);
    EXPECT_NEAR(p[1] / p[0], 0.25f, 1e-6f);
    // Hue 315 lies halfway between division 3 (270) and division 0 across the
    // wrap: shift 15, to hue 330.
    float q[3] = {0.6f, 0.3f, 0.525f};
    // Division 3 shifts by 30 and division 0 by 0, so halfway gives 15. At hue 330 blue lies
    // midway between the minimum 0.3 and the maximum 0.6, which is 0.45.
    dcp::appliquerTableHsv(carte(false), 1, q);
    EXPECT_NEAR(q[0], 0.6f, 1e-6f);
    EXPECT_NEAR(q[1], 0.3f, 1e-6f);
    EXPECT_NEAR(q[2], 0.45f, 1e-5f);
}

TEST(DcpTableHsv, LanesGiveTheScalarBits) {
    // Random maps with and without value layers and sRGB encoding, shifts
    // that wrap once, far beyond and not at all (NaN), at full and half
    // intensity; pixels over many octaves, negatives, greys, denormals,
    // the largest floats and non-finite channels.
    std::mt19937 gen(34);
    std::uniform_real_distribution<float> u(0.0f, 1.0f), e(-30.0f, 20.0f);
    std::vector<std::array<float, 3>> px;
    for (int i = 0; i < 8000; ++i) {
        // Scaling by a power of two from 2^-30 to 2^20 spreads the pixels evenly over the octaves;
        // a plain uniform range would put nearly all of them near its top.
        const float k = std::exp2(e(gen));
        px.push_back({(u(gen) - 0.1f) * k, u(gen) * k, (u(gen) - 0.05f) * k});
    }
    const float d = 1e-40f, M = 3e38f;
    const std::array<float, 3> bords[] = {{0, 0, 0},  {0.5f, 0.5f, 0.5f}, {1, 0, 0},  {0, 1, 0},   {0, 0, 1},
                                          {1, 1, 0},  {0, 1, 1},          {1, 0, 1},  {4, 2, 1},   {1, 1, 1},
                                          {d, 0, 0},  {d, d, d},          {M, 0, M},  {M, M, M},   {-1, -2, -3},
                                          {kNaN, 1, 1}, {1, kInf, 0},     {0, 0, -kInf}, {1, 0.25f, 1e-30f}, {2, 1, 1}};
    for (const auto& b : bords) px.push_back(b);
    while (px.size() % 8 != 0) px.push_back({0.3f, 0.2f, 0.1f});
    // A group whose lanes all read the last cell of the map, its final
    // floats (last hue, saturation and value), at and above unit scale.
    for (int l = 0; l < 8; ++l) px.push_back({1.0f + float(l), 0.0f, 0.01f * float(l + 1)});
    struct Cas {
        uint32_t valeurs;
        bool srgb;
        float decalage;  // spread of the hue shifts
        float intensite;
    };
    // Shifts are drawn from plus or minus decalage, so 400 and 5000 need more than a single wrap
    // of the hue circle. A NaN spread makes each shift in the map NaN.
    const Cas cas[] = {{1, false, 20, 1}, {3, false, 20, 1}, {3, true, 20, 1},     {1, true, 400, 1},
                       {2, false, 5000, 0.5f}, {3, true, kNaN, 1}, {1, false, 20, 0.5f}};
    for (const Cas& c : cas) {
        dcp::TableHsv t;
        t.teintes = 36;
        t.saturations = 9;
        t.valeurs = c.valeurs;
        t.encodageSrgb = c.srgb;
        for (uint32_t i = 0; i < t.teintes * t.saturations * t.valeurs; ++i)
            t.donnees.insert(t.donnees.end(), {(u(gen) - 0.5f) * 2.0f * c.decalage, u(gen) * 2.0f, u(gen) * 1.5f});
        const dcp::pixel::TablePrete p = dcp::pixel::preparer(t);
        // The pixel count is a multiple of 8, so groups of four and of eight both end exactly at
        // the last pixel.
        for (std::size_t i = 0; i < px.size(); i += 4) {
            simd::F4 R, G, B;
            for (int l = 0; l < 4; ++l) R[l] = px[i + l][0], G[l] = px[i + l][1], B[l] = px[i + l][2];
            // The last lane idle: it must come back as it went in.
            dcp::pixel::appliquer4(p, c.intensite, R, G, B, simd::I4{-1, -1, -1, 0});
            for (int l = 0; l < 4; ++l) {
                float ref[3] = {px[i + l][0], px[i + l][1], px[i + l][2]};
                // The idle lane skips the scalar call, so its reference remains the input itself.
                if (l < 3) dcp::pixel::appliquer(p, c.intensite, ref);
                const float got[3] = {R[l], G[l], B[l]};
                // Comparing bits rather than floats lets equal NaNs pass and tells -0 from +0,
                // which == would not do.
                for (int ch = 0; ch < 3; ++ch)
                    ASSERT_EQ(std::bit_cast<uint32_t>(got[ch]), std::bit_cast<uint32_t>(ref[ch]))
                        << "map " << (&c - cas) << " pixel " << i + l << " channel " << ch;
            }
        }
        // Eight lanes at every level this processor runs (the AVX2 form and
        // two groups of four), idle lanes at both ends of the group.
        const simd::I8 masques[] = {simd::I8{} - 1, simd::I8{0, -1, -1, -1, -1, -1, -1, 0}};
        // On a processor whose own level is sse, the same check simply runs twice.
        for (const simd::Niveau niveau : {simd::Niveau::sse, simd::niveauProcesseur()}) {
            for (std::size_t i = 0; i < px.size(); i += 8) {
                simd::F8 R, G, B;
                for (int l = 0; l < 8; ++l) R[l] = px[i + l][0], G[l] = px[i + l][1], B[l] = px[i + l][2];
                // Groups alternate between all lanes active and lanes 0 and 7 idle, so both masks
                // meet a wide range of pixels.
                const simd::I8 actif = masques[(i / 8) % 2];
                dcp::pixel::appliquer8(p, c.intensite, R, G, B, actif, niveau);
                for (int l = 0; l < 8; ++l) {
                    float ref[3] = {px[i + l][0], px[i + l][1], px[i + l][2]};
                    if (actif[l]) dcp::pixel::appliquer(p, c.intensite, ref);
                    const float got[3] = {R[l], G[l], B[l]};
                    for (int ch = 0; ch < 3; ++ch)
                        ASSERT_EQ(std::bit_cast<uint32_t>(got[ch]), std::bit_cast<uint32_t>(ref[ch]))
                            << "eight lanes, level " << int(niveau) << ", map " << (&c - cas) << " pixel " << i + l
                            << " channel " << ch;
                }
            }
        }
    }
}

// Camera values equal to working Rec. 2020 values: camToSrgb = Rec. 2020 to sRGB.
CameraProfile dcpCameraIdentite(const std::string& chemin) {
    CameraProfile c;
    c.dcp = chemin;
    for (int i = 0; i < 9; ++i) c.camToSrgb[std::size_t(i)] = kMatRec2020ToSrgb[std::size_t(i)];
    c.wbMul = {2.0, 1.0, 1.5};
    return c;
}

TEST(DcpApply, RealProfileKeepsNeutralsAndSkipsNonFinitePixels) {
    const auto profil = dcp::acquire(kProfilDoubleLook);
    ASSERT_NE(profil, nullptr);
    const CameraProfile camera = dcpCameraIdentite(kProfilDoubleLook);
    // Pixels 0 and 1 are grey, 2 to 4 each have a NaN or infinite channel, and 5 to 7 are finite
    // colours, with pixel 6 close to the float limit. The checks below pick them out by these
    // indices.
    ImageF32 img = pointtest::pixels(4, 2, {0.5f, 0.5f, 0.5f, 0.2f, 0.2f, 0.2f, kNaN, 0.5f, 0.5f, 0.3f, kInf, 0.1f,
                                            -kInf, 0.2f, 0.2f, 0.4f, 0.2f, 0.1f, 1e38f, 1e38f, 1e38f, 0.05f, 0.3f, 0.6f});
    const ImageF32 avant = img;
    ops::applyCameraProfileDcp(img, camera, *profil, false);
    // Forward matrices take the camera's white to D50: greys stay grey.
    for (int p : {0, 1}) {
        const float* px = img.data.data() + 3 * p;
        EXPECT_NEAR(px[0], px[1], 2e-3f * px[1]);
        EXPECT_NEAR(px[2], px[1], 2e-3f * px[1]);
        EXPECT_GT(px[1], 0.0f);
    }
    // memcmp on the 12 bytes of a pixel is needed because NaN compares unequal to itself.
    for (int p : {2, 3, 4}) EXPECT_EQ(std::memcmp(img.data.data() + 3 * p, avant.data.data() + 3 * p, 12), 0);
    EXPECT_FALSE(pointtest::sameBytes(img, avant));
    // These are red and green of pixel 5 and red of pixel 7, both next to skipped pixels or the
    // very large one; neither may pick up their values.
    for (float v : {img.data[15], img.data[16], img.data[21]}) EXPECT_TRUE(std::isfinite(v));
}

TEST(DcpApply, IdentityMapsMatchTheMatrixPathAndRowsRunAlike) {
    dcp::DcpProfile p;
    std::string err;
    ASSERT_TRUE(dcp::load(kProfilDouble, &p, &err)) << err;
    const ImageF32 img = pointtest::noiseImage(16, 9, 0.01f, 0.9f);
    const CameraProfile camera = dcpCameraIdentite(kProfilDouble);
    dcp::DcpProfile matrices = p;
    // Emptying all three tables leaves a profile that works through its matrices alone, the
    // reference for the neutral map added below.
    matrices.hueSatMap1 = matrices.hueSatMap2 = matrices.lookTable = {};
    dcp::DcpProfile neutres = matrices;
    neutres.hueSatMap1 = dcpCarteUniforme(0, 1, 1);
    const ImageF32 a = pointtest::runOneAndFour(img, [&](ImageF32& i) { ops::applyCameraProfileDcp(i, camera, matrices, true); });
    const ImageF32 b = pointtest::runOneAndFour(img, [&](ImageF32& i) { ops::applyCameraProfileDcp(i, camera, neutres, true); });
    // The neutral map still sends pixels through HSV and back, so rounding differs and the results
    // are close rather than identical.
    for (std::size_t i = 0; i < a.data.size(); ++i) ASSERT_NEAR(a.data[i], b.data[i], 1e-5f) << i;
    // The real maps move colours, and the look flag matters only with a look table.
    pointtest::runOneAndFour(img, [&](ImageF32& i) { ops::applyCameraProfileDcp(i, camera, p, true); });
    const auto look = dcp::acquire(kProfilDoubleLook);
    ASSERT_NE(look, nullptr);
    // Both images start from the same noise and use the same profile; only the look flag differs,
    // so any difference comes from the look table.
    ImageF32 avec = img, sans = img;
    const CameraProfile camLook = dcpCameraIdentite(kProfilDoubleLook);
    ops::applyCameraProfileDcp(avec, camLook, *look, true);
    ops::applyCameraProfileDcp(sans, camLook, *look, false);
    EXPECT_FALSE(pointtest::sameBytes(avec, sans));
}

TEST(DcpApply, FailedChecksLeaveTheImage) {
    const auto profil = dcp::acquire(kProfilSimple);
    ASSERT_NE(profil, nullptr);
    const ImageF32 img = pointtest::noiseImage(5, 3, 0.0f, 1.0f);
    CameraProfile sansChemin = dcpCameraIdentite(""), sansMatrice = dcpCameraIdentite(kProfilSimple),
                  singuliere = dcpCameraIdentite(kProfilSimple);
    sansMatrice.camToSrgb = {};
    // All nine elements equal gives a determinant of 0, so the matrix has no inverse.
    singuliere.camToSrgb = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    dcp::DcpProfile vide;
    struct Case {
        const char* nom;
        CameraProfile camera;
        // A borrowed pointer: profil and vide are declared before the table and outlive it.
        const dcp::DcpProfile* profil;
    } cases[] = {
        {"no path", sansChemin, profil.get()},
        {"no camera matrix", sansMatrice, profil.get()},
        {"singular camera matrix", singuliere, profil.get()},
        {"profile without colour matrix", dcpCameraIdentite(kProfilSimple), &vide},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nom);
        ImageF32 i = img;
        ops::applyCameraProfileDcp(i, c.camera, *c.profil, true);
        EXPECT_TRUE(pointtest::sameBytes(i, img));
    }
}

// Random mutations of real and written profiles through parse, then the
// surviving profiles on an image with NaN and infinite pixels. Longer runs:
// the dcp fuzz target.
TEST(DcpFuzz, MutatedProfilesParseAndApplySafely) {
    const std::vector<std::vector<uint8_t>> graines = {lireFichier(kProfilSimple), dcpProfilMinimal().octets(true),
                                                       dcpProfilMinimal().octets()};
    const ImageF32 img = pointtest::pixels(6, 1, {0.2f, 0.5f, 0.9f, kNaN, 0.1f, 0.1f, kInf, -kInf, 0.3f, 4.0f, 2.0f,
                                                  1.0f, 0.0f, 0.0f, 0.0f, 1e30f, 0.2f, 0.1f});
    ImageF32 i = img;
    // The path only has to be non-empty; the profile is handed over directly and no such file is
    // written.
    const CameraProfile camera = dcpCameraIdentite("x.dcp");
    // A fixed seed makes a failure repeat with the same build.
    std::mt19937 rng(12345);
    int lus = 0;
    constexpr int kMutations = 100000;
    for (int n = 0; n < kMutations; ++n) {
        std::vector<uint8_t> o = graines[std::size_t(n) % graines.size()];
        // A real profile that could not be read gives an empty seed, and this stops the test
        // before the remainder by o.size() below would divide by zero.
        ASSERT_FALSE(o.empty());
        const int changes = 1 + int(rng() % 8);
        for (int k = 0; k < changes; ++k) {
            // About half the positions fall in the first 256 bytes, so the header is hit often
            // even in a large real profile, where uniform positions would mostly land in table
            // data.
            const std::size_t at = rng() % (rng() % 2 ? std::min<std::size_t>(o.size(), 256) : o.size());
            switch (rng() % 4) {
                case 0: o[at] = uint8_t(rng()); break;
                case 1: o[at] ^= uint8_t(1u << (rng() % 8)); break;
                case 2: o[at] = rng() % 2 ? 0xFF : 0; break;
                // Cuts the data after the chosen byte, which keeps at least one, so the next round
                // still has a valid position to draw.
                default: o.resize(at + 1); break;
            }
        }
        dcp::DcpProfile p;
        if (!dcp::parse(o.data(), o.size(), &p, nullptr)) continue;
        ++lus;
        // Each surviving profile starts from the same pixels, copied into an image allocated once
        // instead of 100000 times.
        std::copy(img.data.begin(), img.data.end(), i.data.begin());
        ops::applyCameraProfileDcp(i, camera, p, true);
        // Element 3 is the NaN red of pixel 1. It must still be NaN whatever the mutated profile
        // contains, since non-finite pixels are skipped.
        EXPECT_TRUE(std::isnan(i.data[3]));
    }
    // More than 10000 of the 100000 mutants must parse; otherwise the loop would be testing little
    // beyond refusals.
    EXPECT_GT(lus, kMutations / 10);
}

}  // namespace
}  // namespace vantorel::engine
