/*
 * Checks the store that keeps proxies next to a catalogue: how originals are fingerprinted, how
 * files and folders are named, how images are reduced, and how proxies are indexed, built, reused
 * and removed. Simple tests write proxy files directly and ask the store what it finds. The
 * fixture tests run construire on a copy of a real photo and then move, change or remove that
 * photo. The last test joins the store to the develop loader through the active store, which is
 * shared by the whole process and is cleared again at the end.
 */
#include "engine/proxy/proxy_store.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QCryptographicHash>
#include <QByteArray>

#include <cmath>
#include <fstream>
#include <iterator>
#include <random>

#include "engine/proxy/develop_loading.h"
#include "engine/decode/raw/raw_decoder.h"
#include "tests/engine/decode/decode_test_support.h"

namespace vantorel::proxy {
namespace {

namespace fs = std::filesystem;
using testdecode::TempFolder;

// Replaces the whole content. The folder must already exist, since a stream does not create one.
void psEcrire(const std::string& chemin, const std::string& octets) {
    std::ofstream(chemin, std::ios::binary).write(octets.data(), std::streamsize(octets.size()));
}

// Gives an empty string if the file cannot be opened.
std::string psLire(const std::string& chemin) {
    std::ifstream f(chemin, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

// The fingerprint written out from its definition, on the whole file in memory.
std::string psEmpreinteReference(const std::string& contenu) {
    const uint64_t n = contenu.size();
    QByteArray donnees;
    // The size goes in first, as eight bytes with the lowest first, so files with the same start
    // and end but different lengths get different fingerprints. Shifting keeps the order the same
    // on any machine.
    for (int i = 0; i < 8; ++i) donnees.append(char(uint8_t(n >> (8 * i))));
    const uint64_t mo = 1048576;
    donnees.append(contenu.data(), qsizetype(std::min(n, mo)));
    if (n > mo) {
        // The tail never starts before the end of the first MiB, so no byte is counted twice. For
        // 1572864 bytes, n - mo would be 524288, so the tail starts at 1048576 instead and takes
        // the remaining 524288 bytes. For the 3 MiB + 17 sample it starts at 2097169.
        const uint64_t depuis = std::max(mo, n - mo);
        donnees.append(contenu.data() + depuis, qsizetype(n - depuis));
    }
    return QCryptographicHash::hash(donnees, QCryptographicHash::Sha256).toHex().toStdString();
}

TEST(ProxyStoreTest, FingerprintOfOriginals) {
    TempFolder dir;
    std::mt19937 g(3);
    std::string gros(3 * 1048576 + 17, '\0');
    for (auto& c : gros) c = char(g());
    struct Case {
        std::string nom;
        std::string contenu;
    };
    // The sizes fall on each side of the rule: empty, shorter than a MiB, exactly one MiB with no
    // tail, a tail shorter than a MiB, and a gap between start and tail.
    const Case cases[] = {{"vide", ""}, {"abc", "abc"}, {"un Mio", gros.substr(0, 1048576)},
                          {"un Mio et demi", gros.substr(0, 1572864)}, {"trois Mio", gros}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nom);
        psEcrire(dir.file("o"), c.contenu);
        std::string err;
        EXPECT_EQ(empreinteOriginal(dir.file("o"), &err), psEmpreinteReference(c.contenu)) << err;
    }
    // Edits confined to the middle of a file over 2 MiB are not seen; the
    // start, the end and the size are.
    psEcrire(dir.file("o"), gros);
    const std::string base = empreinteOriginal(dir.file("o"), nullptr);
    EXPECT_EQ(base.size(), 64u);
    std::string milieu = gros;
    // Offset 1572864 lies between the end of the first MiB, 1048576, and the start of the tail,
    // 2097169, so this byte is not hashed.
    milieu[1572864] ^= 1;
    std::string debut = gros;
    debut[10] ^= 1;
    std::string fin = gros;
    fin.back() ^= 1;
    psEcrire(dir.file("o"), milieu);
    EXPECT_EQ(empreinteOriginal(dir.file("o"), nullptr), base);
    for (const std::string& autre : {debut, fin, gros + "x"}) {
        psEcrire(dir.file("o"), autre);
        EXPECT_NE(empreinteOriginal(dir.file("o"), nullptr), base);
    }
    std::string err;
    // An empty string is the sign of failure; a real fingerprint has 64 characters, even for an
    // empty file.
    EXPECT_EQ(empreinteOriginal(dir.file("absent"), &err), "");
    EXPECT_EQ(err, "original illisible (No such file or directory)");
}

TEST(ProxyStoreTest, NamesAndFolders) {
    MagasinProxys m("/cat/a.vtcat.proxys");
    // The name is the photo id, a hyphen and the first 16 characters of the fingerprint. A shorter
    // fingerprint is used whole.
    EXPECT_EQ(m.cheminProxy(12, "0123456789abcdef0123"), "/cat/a.vtcat.proxys/12-0123456789abcdef.arpx");
    EXPECT_EQ(m.cheminProxy(-3, "abc"), "/cat/a.vtcat.proxys/-3-abc.arpx");
    // The path is made absolute and its "." and ".." parts are resolved, so different spellings of
    // one catalogue lead to one folder.
    EXPECT_EQ(dossierPourCatalogue("/cat/./x/../a.vtcat"), "/cat/a.vtcat.proxys");
    EXPECT_EQ(dossierPourCatalogue("a.vtcat"), (fs::current_path() / "a.vtcat").string() + ".proxys");
    EXPECT_EQ(dossierPourCatalogue(""), "");
    EXPECT_EQ(magasinPourCatalogue(""), nullptr);
    // Two spellings must give the same store object, not just equal ones, so that their users
    // share one index and one lock.
    EXPECT_EQ(magasinPourCatalogue("/cat/a.vtcat"), magasinPourCatalogue("/cat/x/../a.vtcat"));
    EXPECT_NE(magasinPourCatalogue("/cat/a.vtcat"), magasinPourCatalogue("/cat/b.vtcat"));
    EXPECT_EQ(magasinPourCatalogue("/cat/a.vtcat")->dossier, "/cat/a.vtcat.proxys");
}

// Seeded noise in spite of the name. The seed is fixed, so two calls with the same size give equal
// images, which the comparison with a side of 0 relies on. The colour state is set so that a test
// can see whether the reduction keeps it.
ImageBuffer psRampe(int w, int h) {
    ImageBuffer im;
    im.width = w;
    im.height = h;
    im.colorState = ImageBuffer::LinearRec2020;
    im.pixels.resize(size_t(w) * h * 3);
    std::mt19937 g(7);
    for (auto& v : im.pixels) v = uint16_t(g() % 65536);
    return im;
}

TEST(ProxyStoreTest, ReductionAveragesAreas) {
    struct Case {
        int w, h, cote, w2, h2;
    };
    // The longer side takes the requested length and the other follows: 300 x 256 / 400 = 192, and
    // 5 x 3 / 7 = 2.14 gives 2. An image that already fits is not enlarged. 10000 x 10 would give
    // a height of 0.1, which is held at 1.
    const Case cases[] = {{400, 300, 256, 256, 192}, {300, 400, 256, 192, 256}, {200, 100, 256, 200, 100},
                          {200, 100, 200, 200, 100}, {10000, 10, 100, 100, 1},   {7, 5, 3, 3, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " -> " + std::to_string(c.cote));
        const ImageBuffer im = psRampe(c.w, c.h);
        const ImageBuffer r = reduireAuGrandCote(im, c.cote);
        ASSERT_EQ(r.width, c.w2);
        ASSERT_EQ(r.height, c.h2);
        EXPECT_EQ(r.colorState, im.colorState);
        if (c.w2 == c.w) {
            EXPECT_EQ(r, im);
            continue;
        }
        // Against the plain area average in double precision.
        const double sx = double(c.w) / c.w2, sy = double(c.h) / c.h2;
        int pire = 0;
        // Only some pixels are compared, to keep the test quick: for 192 rows the step is 27.
        // Without the lower bound of 1, a side under 7 would give a step of 0 and the loop would
        // not end.
        for (int y = 0; y < c.h2; y += std::max(1, c.h2 / 7))
            for (int x = 0; x < c.w2; x += std::max(1, c.w2 / 7))
                for (int ch = 0; ch < 3; ++ch) {
                    double s = 0;
                    // Takes every source row that the target row touches, even in part. The bound
                    // at c.h guards against a rounding error that would reach one row past the
                    // image.
                    for (int j = int(y * sy); j < std::min(int(std::ceil((y + 1) * sy)), c.h); ++j) {
                        const double wy = std::min((y + 1) * sy, double(j + 1)) - std::max(y * sy, double(j));
                        for (int i = int(x * sx); i < std::min(int(std::ceil((x + 1) * sx)), c.w); ++i) {
                            // The weight is the length shared by the source pixel and the target
                            // pixel's span. From 7 to 3 pixels, target 1 covers 2.333 to 4.667, so
                            // sources 2, 3 and 4 weigh 0.667, 1 and 0.667.
                            const double wx = std::min((x + 1) * sx, double(i + 1)) - std::max(x * sx, double(i));
                            s += wx * wy * im.pixels[(size_t(j) * c.w + i) * 3 + ch];
                        }
                    }
                    // The weights add up to sx * sy, so this division turns the sum into an
                    // average. Only the largest difference is kept.
                    pire = std::max(pire, std::abs(int(std::lround(s / (sx * sy))) -
                                                   int(r.pixels[(size_t(y) * c.w2 + x) * 3 + ch])));
                }
        // One step of difference is accepted, which leaves room for the reducer to round in its
        // own way.
        EXPECT_LE(pire, 1);
    }
    // With one sample missing, the image comes back untouched instead of being read past its end.
    // A requested side of 0 also returns its input.
    ImageBuffer invalide = psRampe(4, 4);
    invalide.pixels.pop_back();
    EXPECT_EQ(reduireAuGrandCote(invalide, 2), invalide);
    EXPECT_EQ(reduireAuGrandCote(psRampe(4, 4), 0), psRampe(4, 4));
}

// Fills only the fields these tests search or compare by. The recipe defaults to the current one,
// 1, and a test passes 0 to get an outdated proxy.
EnteteProxy psEntete(long long id, const std::string& empreinte, const std::string& original, const std::string& le,
                     int recette = 1) {
    EnteteProxy e;
    e.versionRecette = recette;
    e.photoId = id;
    e.empreinte = empreinte;
    e.cheminOriginal = original;
    e.construitLe = le;
    return e;
}

TEST(ProxyStoreTest, IndexLookupsStatesAndRemoval) {
    TempFolder dir;
    const std::string original = dir.file("a.bin");
    psEcrire(original, "contenu de l'original");
    const std::string empreinte = empreinteOriginal(original, nullptr);
    MagasinProxys m(dir.file("cat.proxys"));
    // Files written behind the store's back are seen when the folder's time
    // changes, which a coarse file-system clock may not show between two
    // quick writes: each step asks a fresh store.
    auto etat = [&] { return MagasinProxys(m.dossier).etat(1, original); };
    EXPECT_EQ(etat(), EtatProxy::Absent);
    // This lookup makes `m` index the folder while it holds nothing, which sets up the check
    // further down that it notices later changes.
    EXPECT_FALSE(m.trouverParId(1));

    const ImageBuffer im = psRampe(3, 2);
    // The fingerprint in this header does not match the original's content, so the photo has a
    // proxy but an outdated one.
    ASSERT_TRUE(ecrireProxy(m.cheminProxy(1, "ancienne"), psEntete(1, "ancienne", original, "2026-01-01T00:00:00Z"), im, nullptr));
    EXPECT_EQ(etat(), EtatProxy::Perime);
    // From here on the fingerprint is right, so only the recipe decides the state. The next write
    // has the same id and fingerprint, hence the same name, and replaces this file.
    ASSERT_TRUE(ecrireProxy(m.cheminProxy(1, empreinte), psEntete(1, empreinte, original, "2026-02-01T00:00:00Z", 0), im, nullptr));
    EXPECT_EQ(etat(), EtatProxy::Perime);  // recipe 0 is never current
    ASSERT_TRUE(ecrireProxy(m.cheminProxy(1, empreinte), psEntete(1, empreinte, original, "2026-03-01T00:00:00Z"), im, nullptr));
    EXPECT_EQ(etat(), EtatProxy::AJour);
    // A damaged proxy and a file with another extension must neither stop the indexing nor show up
    // in its results.
    psEcrire(dir.file("cat.proxys/bruit.arpx"), "pas un aperçu");
    psEcrire(dir.file("cat.proxys/autre.txt"), "");
    // The folder's time moves: `m`, which indexed the empty folder, rereads it.
    fs::last_write_time(m.dossier, fs::last_write_time(m.dossier) + std::chrono::hours(1));

    ASSERT_TRUE(m.trouverParId(1));
    // Two files now belong to photo 1, one from January and one from March. The lookup must return
    // the March one.
    EXPECT_EQ(m.trouverParId(1)->construitLe, "2026-03-01T00:00:00Z");
    EXPECT_EQ(m.trouverParId(1)->chemin, m.cheminProxy(1, empreinte));
    ASSERT_TRUE(m.trouverParChemin(original));
    EXPECT_EQ(m.trouverParChemin(original)->empreinte, empreinte);
    EXPECT_FALSE(m.trouverParChemin(dir.file("A.bin")));  // case-sensitive
    {
        // entreesDe reads the index without locking it, so the caller holds the store's lock
        // around the call.
        std::lock_guard<std::mutex> lock(m.verrou);
        EXPECT_EQ(m.entreesDe(1).size(), 2u);
    }

    fs::rename(original, dir.file("ailleurs.bin"));
    // The proxies are still there, but a missing original has a state of its own and is not
    // reported as outdated.
    EXPECT_EQ(m.etat(1, original), EtatProxy::OriginalAbsent);
    // Returns the number of files deleted, here the January and the March proxy, and not the
    // number of photos.
    EXPECT_EQ(m.retirer(1), 2);
    EXPECT_EQ(m.etat(1, dir.file("ailleurs.bin")), EtatProxy::Absent);
    EXPECT_TRUE(fs::exists(dir.file("cat.proxys/bruit.arpx")));  // the indexer deletes nothing
}

TEST(ProxyStoreTest, RemovingManyPhotosDeletesEachOnesFilesOnly) {
    TempFolder dir;
    MagasinProxys m(dir.file("cat.proxys"));
    fs::create_directories(m.dossier);
    const ImageBuffer im = psRampe(2, 2);
    // Two proxies for each photo, eight files in all. The names keep only 16 characters of the
    // fingerprint, so the two must differ within those.
    for (long long id : {1, 2, 3, 4})
        for (const char* empreinte : {"aaaaaaaaaaaaaaaa1", "bbbbbbbbbbbbbbbb2"})
            ASSERT_TRUE(ecrireProxy(m.cheminProxy(id, empreinte), psEntete(id, empreinte, "/o", "2026-01-01T00:00:00Z"),
                                    im, nullptr));
    // The cases run one after the other on the same store, so each starts from what the last one
    // left. In the first, the repeated 3 counts once and the unknown 99 counts nothing: two photos
    // with two files each make 4.
    struct Case {
        std::vector<long long> ids;
        int deleted;
        std::vector<long long> left;
    } cases[] = {{{3, 1, 3, 99}, 4, {2, 4}}, {{}, 0, {2, 4}}, {{4}, 2, {2}}};
    for (const Case& c : cases) {
        EXPECT_EQ(m.retirer(c.ids), c.deleted);
        // The store's own index after the removal, and a fresh reading of the folder.
        std::vector<long long> left, leftOnDisk;
        // Asks about every id, so a file deleted for a photo that was not named would show up as
        // well. The two lists must agree: an index that kept removed entries would differ from the
        // disk.
        for (long long id : {1, 2, 3, 4}) {
            if (m.trouverParId(id)) left.push_back(id);
            if (MagasinProxys(m.dossier).trouverParId(id)) leftOnDisk.push_back(id);
        }
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(leftOnDisk, c.left);
    }
}

// Gives each test its own folder, a copy of a sample photo and a store. The photo is copied
// because the tests move it, append to it and rename it. The store's folder does not exist yet, so
// the first build has to create it.
class ProxyStoreBuild : public ::testing::Test {
protected:
    void SetUp() override {
        ARL_REQUIRE_TESTDATA();
        original = dir.file("p.jpg");
        fs::copy_file(testdecode::testdata() / "jpeg/Pentax_xist_DL_IMGP6675.JPG", original);
        magasin = std::make_shared<MagasinProxys>(dir.file("cat.vtcat.proxys"));
    }
    TempFolder dir;
    std::string original;
    std::shared_ptr<MagasinProxys> magasin;
};

// One long story: each step starts from the files the step before has left, so the order matters.
TEST_F(ProxyStoreBuild, BuildsReusesFollowsMovesAndRebuilds) {
    std::string err;
    MesureConstruction mesure;
    // The fourth and fifth arguments receive the error text and what was done, and the last is the
    // longer side of the proxy: 2400 x 1600 at 300 gives 300 x 200. The 2 is the render version
    // found again in the header below.
    ASSERT_TRUE(magasin->construire(9, original, 2, &err, &mesure, 300)) << err;
    EXPECT_TRUE(mesure.construit);
    const std::string P = magasin->cheminProxy(9, empreinteOriginal(original, nullptr));
    EXPECT_EQ(mesure.octets, int64_t(fs::file_size(P)));
    EnteteProxy e;
    auto im = lireProxy(P, &e, &err);
    ASSERT_TRUE(im) << err;
    EXPECT_EQ(im->width, 300);
    EXPECT_EQ(im->height, 200);
    EXPECT_EQ(e.largeurOrigine, 2400);
    EXPECT_EQ(e.hauteurOrigine, 1600);
    EXPECT_EQ(e.versionFormat, 1);
    EXPECT_EQ(e.versionRecette, 1);
    EXPECT_EQ(e.versionRendu, 2);
    EXPECT_EQ(e.photoId, 9);
    // Twenty characters is the length of a UTC time such as 2026-01-02T03:04:05Z.
    EXPECT_EQ(e.construitLe.size(), 20u);
    EXPECT_EQ(magasin->etat(9, original), EtatProxy::AJour);

    // Unchanged original: nothing written.
    const auto avant = fs::last_write_time(P);
    // The render version is 5 this time instead of 2, and that alone does not cause a rebuild. The
    // size of the existing file is still reported.
    ASSERT_TRUE(magasin->construire(9, original, 5, &err, &mesure, 300));
    EXPECT_FALSE(mesure.construit);
    EXPECT_EQ(mesure.octets, int64_t(fs::file_size(P)));
    EXPECT_EQ(fs::last_write_time(P), avant);

    // A moved original: only the header's path changes, the name stays.
    const std::string deplace = dir.file("rangé/p.jpg");
    fs::create_directories(dir.file("rangé"));
    fs::rename(original, deplace);
    ASSERT_TRUE(magasin->construire(9, deplace, 2, &err, &mesure, 300)) << err;
    EXPECT_FALSE(mesure.construit);
    EnteteProxy apres;
    // The pixels are the same and so is the build time below: a move is recorded in the header
    // without decoding the photo again.
    ASSERT_EQ(lireProxy(P, &apres, nullptr), im);
    EXPECT_EQ(apres.cheminOriginal, deplace);
    EXPECT_EQ(apres.construitLe, e.construitLe);
    // The store's index follows the move too: the new path finds the proxy and the old one no
    // longer does.
    EXPECT_EQ(magasin->trouverParChemin(deplace)->chemin, P);
    EXPECT_FALSE(magasin->trouverParChemin(original));

    // A damaged band is no offline copy: the proxy is rebuilt whole.
    std::string octets = psLire(P);
    // Changes two bytes near the end, inside the compressed data. The file's length and header
    // stay right, so only a full read reveals the damage.
    octets[octets.size() - 40] ^= 0x5A;
    octets[octets.size() - 30] ^= 0xA5;
    psEcrire(P, octets);
    ASSERT_FALSE(lireProxy(P, nullptr, nullptr));
    ASSERT_TRUE(magasin->construire(9, deplace, 2, &err, &mesure, 300)) << err;
    EXPECT_TRUE(mesure.construit);
    // Building again from the same original gives the same pixels as the first time.
    EXPECT_EQ(lireProxy(P, nullptr, nullptr), im);

    // A changed original: a new file, the old one deleted.
    psEcrire(deplace, psLire(deplace) + "fin modifiée");
    EXPECT_EQ(magasin->etat(9, deplace), EtatProxy::Perime);
    ASSERT_TRUE(magasin->construire(9, deplace, 2, &err, &mesure, 300)) << err;
    EXPECT_TRUE(mesure.construit);
    EXPECT_FALSE(fs::exists(P));
    EXPECT_EQ(magasin->etat(9, deplace), EtatProxy::AJour);
    int fichiers = 0;
    for (const auto& f : fs::directory_iterator(magasin->dossier)) fichiers += f.path().extension() == ".arpx";
    EXPECT_EQ(fichiers, 1);
}

// Someone who can write in the store folder plants a link at the proxy's
// name: building replaces the link and never writes through it.
TEST_F(ProxyStoreBuild, PlantedLinksAreReplacedNeverFollowed) {
    const std::string victime = dir.file("victime.txt");
    psEcrire(victime, "à garder");
    fs::create_directories(magasin->dossier);
    // The name depends only on the id and the fingerprint, so it is known before anything is built
    // and the link can be placed exactly there.
    const std::string P = magasin->cheminProxy(9, empreinteOriginal(original, nullptr));
    fs::create_symlink(victime, P);
    std::string err;
    ASSERT_TRUE(magasin->construire(9, original, 2, &err, nullptr, 64)) << err;
    EXPECT_EQ(psLire(victime), "à garder");
    EXPECT_FALSE(fs::is_symlink(P));
    EXPECT_TRUE(lireProxy(P, nullptr, &err)) << err;
}

// A store folder made under a umask that leaves group write (002) is still
// closed to other writers.
TEST_F(ProxyStoreBuild, StoreFolderIsClosedToOtherWriters) {
    fs::permissions(dir.path(), fs::perms(0775));
    const mode_t avant = ::umask(002);
    std::string err;
    // The result is kept and checked only after the umask has been put back. The umask belongs to
    // the whole process, and an assertion that left the test early would keep 002 for the tests
    // that follow.
    const bool ok = magasin->construire(9, original, 2, &err, nullptr, 64);
    ::umask(avant);
    ASSERT_TRUE(ok) << err;
    const fs::perms p = fs::status(magasin->dossier).permissions();
    EXPECT_EQ(p & (fs::perms::group_write | fs::perms::others_write), fs::perms::none);
    const fs::perms f = fs::status(magasin->trouverParId(9)->chemin).permissions();
    EXPECT_EQ(f & (fs::perms::group_write | fs::perms::others_write), fs::perms::none);
}

TEST_F(ProxyStoreBuild, RawOriginalsKeepTheirSensorSizeAndOrientation) {
    const std::string raw = dir.file("colorchart.dng");
    fs::copy_file(testdecode::testdata() / "raw/colorchart.dng", raw);
    const auto meta = RawDecoder::readMetadata(raw, nullptr);
    ASSERT_TRUE(meta);
    std::string err;
    ASSERT_TRUE(magasin->construire(11, raw, 2, &err, nullptr, 400)) << err;
    EnteteProxy e;
    const auto im = lireProxy(magasin->trouverParId(11)->chemin, &e, &err);
    ASSERT_TRUE(im) << err;
    // Orientations 5 to 8 turn the picture on its side, so the stored original size has width and
    // height swapped. A 6000 x 4000 raw with orientation 6 would be recorded as 4000 x 6000.
    const bool tourne = meta->orientation >= 5 && meta->orientation <= 8;
    EXPECT_EQ(e.largeurOrigine, tourne ? meta->height : meta->width);
    EXPECT_EQ(e.hauteurOrigine, tourne ? meta->width : meta->height);
    // The header keeps the camera's own value, whatever was done to the size.
    EXPECT_EQ(e.orientation, meta->orientation);
    EXPECT_EQ(std::max(im->width, im->height), 400);  // from the half-size decode
    EXPECT_EQ(im->colorState, ImageBuffer::LinearSRGB);
}

TEST_F(ProxyStoreBuild, FailuresKeepWhatExists) {
    std::string err;
    ASSERT_TRUE(magasin->construire(4, original, 2, &err, nullptr, 64)) << err;
    struct Case {
        std::string chemin, contenu, message;
    };
    // Opening a pipe for reading waits until someone opens it for writing, which nobody does here,
    // so the store has to check the kind of file first.
    ASSERT_EQ(::mkfifo(dir.file("tube.jpg").c_str(), 0600), 0);  // refused at once, never waited on
    const Case cases[] = {{dir.file("absent.jpg"), "", "original illisible (No such file or directory)"},
                          {dir.file("tube.jpg"), "", "original illisible (pas un fichier ordinaire)"},
                          {dir.file("texte.jpg"), "pas une image", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chemin);
        // Written only when there is content, so the missing file stays missing and the pipe is
        // not opened for writing, which would wait for a reader.
        if (!c.contenu.empty()) psEcrire(c.chemin, c.contenu);
        err.clear();
        EXPECT_FALSE(magasin->construire(4, c.chemin, 2, &err, nullptr, 64));
        // An empty message means that the decoder's wording is not pinned; the check below still
        // asks for some text.
        if (!c.message.empty()) {
            EXPECT_EQ(err, c.message);
        }
        EXPECT_FALSE(err.empty());
        // The proxy built at the start must still be found after each failure.
        EXPECT_TRUE(magasin->trouverParId(4));
    }
}

TEST_F(ProxyStoreBuild, DevelopLoaderServesAMissingOriginalFromItsProxy) {
    const std::string catalogue = dir.file("cat.vtcat");
    auto actif = magasinPourCatalogue(catalogue);
    std::string err;
    ASSERT_TRUE(actif->construire(3, original, 2, &err, nullptr, 320)) << err;
    const auto proxyFichier = actif->trouverParId(3)->chemin;
    // The active store is shared by the whole process. A destructor clears it even when an
    // assertion leaves the test early, so the tests that follow do not find this one still active.
    struct ActifRemis {
        ~ActifRemis() { definirMagasinActif(""); }
    } remis;
    definirMagasinActif(catalogue);
    // Activating by catalogue path must give the store already obtained for it, and with it the
    // proxy that was just built.
    EXPECT_EQ(magasinActif(), actif);
    EXPECT_FALSE(apercuPourOriginalAbsent(original));  // the original is there

    const std::string rangement = dir.file("hors-ligne.jpg");
    fs::rename(original, rangement);
    ASSERT_TRUE(apercuPourOriginalAbsent(original));
    OrigineDeveloppement origine;
    // The request still names the original's path, where no file is left; the loader finds the
    // proxy through the path stored in its header.
    auto image = loadLinearForDevelop(original, true, &err, DecodeOptions::Menon, true, &origine);
    ASSERT_TRUE(image) << err;
    EXPECT_EQ(image->width, 320);  // the proxy as it stands, half-size flag aside
    // 1600 x 320 / 2400 = 213.3, which gives 213.
    EXPECT_EQ(image->height, 213);
    EXPECT_TRUE(origine.depuisProxy);
    EXPECT_EQ(origine.fichierProxy, proxyFichier);
    EXPECT_EQ(origine.largeurOrigine, 2400);
    EXPECT_EQ(origine.hauteurOrigine, 1600);

    // An unreadable proxy is passed over: the original's road and its message.
    const std::string sain = psLire(proxyFichier);
    // Ten bytes less at the end: the header still reads, so the proxy can still be found, but its
    // last band is cut short and the pixels cannot be read.
    psEcrire(proxyFichier, sain.substr(0, sain.size() - 10));
    EXPECT_FALSE(loadLinearForDevelop(original, true, &err, DecodeOptions::Auto, false, &origine));
    EXPECT_EQ(err, "fichier introuvable ou illisible : " + original);
    // The struct still says true from the load before, so this shows that a failed load resets it
    // too.
    EXPECT_FALSE(origine.depuisProxy);
    psEcrire(proxyFichier, sain);

    // Back in place: the original is decoded again.
    fs::rename(rangement, original);
    image = loadLinearForDevelop(original, false, &err, DecodeOptions::Auto, false, &origine);
    ASSERT_TRUE(image) << err;
    // The full 2400 pixels show that the file itself was decoded, since the proxy has only 320.
    EXPECT_EQ(image->width, 2400);
    EXPECT_FALSE(origine.depuisProxy);

    // Without an active store nothing is served.
    fs::rename(original, rangement);
    // The original is away again and its proxy is intact, so only the lack of an active store can
    // explain the empty answer.
    definirMagasinActif("");
    EXPECT_FALSE(apercuPourOriginalAbsent(original));
}

}  // namespace
}  // namespace vantorel::proxy
