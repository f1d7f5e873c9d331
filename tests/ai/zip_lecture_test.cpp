// The zip reader: listing, safe names and extraction, on archives written
// here byte by byte and on archives made by Debian's zip.

#include "ai/zip_lecture.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>

namespace vantorel::zip {
namespace {

namespace fs = std::filesystem;

// Zip numbers are little-endian: the low byte goes first, and bits above the sixteenth are
// dropped.
void u16(std::string& s, uint32_t v) {
    s += char(v & 0xFF);
    s += char((v >> 8) & 0xFF);
}
// Low half first, so 0x04034B50 is written as the bytes 50 4B 03 04.
void u32(std::string& s, uint32_t v) {
    u16(s, v & 0xFFFF);
    u16(s, v >> 16);
}

// Negative window bits give a raw deflate stream, without the zlib header and trailer, which is
// what method 8 of a zip holds.
std::string deflater(const std::string& d) {
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the largest size the output can reach, so the single deflate call with
    // Z_FINISH is enough. The string is cut to total_out afterwards.
    std::string out(deflateBound(&z, d.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(d.data()));
    z.avail_in = d.size();
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = out.size();
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

struct Piece {
    std::string nom, contenu;
    // 0 stores the content and 8 deflates it. Any other value is only written in the headers, over
    // data left as it is.
    uint16_t methode = 0;
    int64_t tailleAnnoncee = -1;  // uncompressed size in the directory; -1: the true one
    // -1 takes the true CRC. The 64-bit type leaves room for this mark beside every 32-bit value.
    int64_t crc = -1;
};

// Local headers and data, the central directory and the end record.
std::string archive(const std::vector<Piece>& pieces, const std::string& commentaire = {}) {
    // s receives the local entries while rep collects the directory, which can follow only once
    // every offset is known. For one entry "a" holding "1", the local part takes 30 + 1 + 3 + 1 =
    // 35 bytes, the directory 47 and the end record 22.
    std::string s, rep;
    for (const Piece& p : pieces) {
        const std::string donnees = p.methode == 8 ? deflater(p.contenu) : p.contenu;
        const uint32_t crc = p.crc >= 0 ? uint32_t(p.crc)
                                        : uint32_t(crc32(0, reinterpret_cast<const Bytef*>(p.contenu.data()),
                                                         p.contenu.size()));
        // A false size goes into both headers, while the compressed size stays true, so the data
        // can still be located.
        const uint32_t taille = p.tailleAnnoncee >= 0 ? uint32_t(p.tailleAnnoncee) : uint32_t(p.contenu.size());
        // Taken before anything of this entry is written: the directory must point at the local
        // header.
        const uint32_t decalage = s.size();
        u32(s, 0x04034B50);
        u16(s, 20), u16(s, 0), u16(s, p.methode), u32(s, 0), u32(s, crc), u32(s, donnees.size()), u32(s, taille);
        // The local header announces a 3-byte extra field, the "xyz" below, and the directory
        // announces none. A reader has to use the local lengths to find the data; with those of
        // the directory it would start 3 bytes early.
        u16(s, p.nom.size()), u16(s, 3);
        s += p.nom + "xyz" + donnees;
        u32(rep, 0x02014B50);
        u16(rep, 20), u16(rep, 20), u16(rep, 0), u16(rep, p.methode), u32(rep, 0), u32(rep, crc);
        u32(rep, donnees.size()), u32(rep, taille), u16(rep, p.nom.size()), u16(rep, 0), u16(rep, 0);
        u16(rep, 0), u16(rep, 0), u32(rep, 0), u32(rep, decalage);
        rep += p.nom;
    }
    const uint32_t debutRep = s.size();
    s += rep;
    u32(s, 0x06054B50);
    // Two disk numbers, the entry count on this disk and in all, then the size and the offset of
    // the directory. The tests below patch some of these bytes by position.
    u16(s, 0), u16(s, 0), u16(s, pieces.size()), u16(s, pieces.size()), u32(s, rep.size()), u32(s, debutRep);
    u16(s, commentaire.size());
    return s + commentaire;
}

class Zip : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep tests that run at the same time out of each
        // other's folder; remove_all clears what an earlier run may have left.
        dossier_ = fs::temp_directory_path() /
                   ("arl-zip-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dossier_);
        fs::create_directories(dossier_);
    }
    void TearDown() override {
        if (f_ != nullptr) std::fclose(f_);
        fs::remove_all(dossier_);
    }
    // The fixture owns the stream. A new call closes the previous one, so a pointer from an
    // earlier call must not be used after it.
    std::FILE* ouvrir(const std::string& octets) {
        if (f_ != nullptr) std::fclose(f_);
        const fs::path p = dossier_ / "a.zip";
        // The temporary stream is closed at the end of this statement, so the bytes are on file
        // before fopen reads them.
        std::ofstream(p, std::ios::binary) << octets;
        f_ = std::fopen(p.c_str(), "rb");
        return f_;
    }
    // A file that cannot be opened reads as an empty string, so the tests check separately that
    // the file exists.
    static std::string lire(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    fs::path dossier_;
    std::FILE* f_ = nullptr;
};

TEST_F(Zip, ListingFindsTheEndRecordOrSaysWhy) {
    const std::string vide = archive({});
    // The comment ends with a complete empty end record. The search takes the record nearest the
    // end of the file, hence a listing of 0 entries and not 1.
    std::string signatureDansLeCommentaire = archive({{"a", "1"}}, std::string(40, 'c') + vide);
    // A comment holds at most 65,535 bytes, so a record can start at most 65,557 bytes before the
    // end; this one starts 66,022 before it.
    std::string trop = archive({{"a", "1"}}) + std::string(66000, 'z');
    std::string enorme = vide;  // a directory said to hold almost 4 GiB
    // Bytes 12 to 15 hold the directory size. They become 0xFEF0F0F0, a huge size that differs
    // from 0xFFFFFFFF, the Zip64 marker.
    enorme[12] = enorme[13] = enorme[14] = char(0xF0);
    enorme[15] = char(0xFF) - 1;
    std::string zip64 = vide;
    // Bytes 10 and 11 hold the total entry count, and 0xFFFF there announces Zip64.
    zip64[10] = zip64[11] = char(0xFF);
    struct Cas {
        const char* quoi;
        std::string octets;
        bool ok;
        std::string message;
        std::size_t entrees;
    };
    for (const Cas& c : std::vector<Cas>{
             {"21 bytes", std::string(21, '\0'), false, "archive tronquee", 9},
             {"an empty end record", vide, true, "", 0},
             {"the longest comment", archive({{"a", "1"}, {"b/", ""}}, std::string(65535, 'c')), true, "", 2},
             {"a record beyond 66,000 bytes", trop, false, "ce fichier n'est pas une archive valide", 9},
             {"a signature in the comment", signatureDansLeCommentaire, true, "", 0},
             {"a crafted directory size", enorme, false, "repertoire central illisible", 9},
             {"Zip64 markers", zip64, false, "archive au format Zip64, non pris en charge", 9},
         }) {
        SCOPED_TRACE(c.quoi);
        // Nine blank entries beforehand: a failure that touched the vector would change the count.
        std::vector<Entree> e(9);
        std::string erreur;
        EXPECT_EQ(lireRepertoire(ouvrir(c.octets), &e, &erreur), c.ok);
        EXPECT_EQ(erreur, c.message);
        EXPECT_EQ(e.size(), c.entrees);  // left as it was on failure
    }
}

TEST_F(Zip, AZip64EntryEndsTheListingAndIsNamed) {
    // An uncompressed size of 0xFFFFFFFF is the Zip64 marker of an entry. The listing stops there:
    // "un" is already in the vector and "trois" is not reached.
    const std::string octets = archive({{"un", "1"}, {"deux", "2", 0, 0xFFFFFFFF}, {"trois", "3"}});
    std::vector<Entree> e;
    std::string erreur;
    EXPECT_FALSE(lireRepertoire(ouvrir(octets), &e, &erreur));
    EXPECT_EQ(erreur, "entree au format Zip64, non pris en charge : deux");
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].nom, "un");
}

TEST_F(Zip, SafeNames) {
    // Only a whole ".." component between slashes is refused, so "..a/b.." passes. A backslash
    // counts at the start of a name but does not separate components, and a colon is refused
    // wherever it stands.
    for (const auto& [nom, sur] : std::vector<std::pair<std::string, bool>>{
             {"", false}, {"/abs", false}, {"\\abs", false}, {"c:x", false}, {"a/b:c", false},
             {"..", false}, {"../a", false}, {"a/../b", false}, {"a/..", false},
             {"a/./b", true}, {"./a", true}, {"a//b", true}, {"dossier/", true}, {"a\\..\\b", true},
             {"..a/b..", true}}) {
        SCOPED_TRACE(nom);
        EXPECT_EQ(nomDEntreeSur(nom), sur);
    }
}

TEST_F(Zip, ExtractionChecksSizeAndCrcAndLeavesNothingOnFailure) {
    // These repeated letters deflate to very little, so it is the output, not the input, that
    // spans several blocks.
    const std::string texte(300000, 'q');
    struct Cas {
        const char* quoi;
        Piece piece;
        bool ok;
        std::string message;
    };
    // In the rows with a false size the CRC is still the true one, so the size alone must give the
    // entry away: 7 bytes against 3 announced, 300,000 against 400,000.
    for (const Cas& c : std::vector<Cas>{
             {"stored", {"s.txt", "bonjour"}, true, ""},
             {"deflated, several blocks", {"d.txt", texte, 8}, true, ""},
             {"empty", {"vide", ""}, true, ""},
             {"stored, longer than said", {"s", "bonjour", 0, 3}, false, "contenu corrompu dans « s »"},
             {"deflated, shorter than said", {"d", texte, 8, 400000}, false, "contenu corrompu dans « d »"},
             {"wrong CRC", {"c", "bonjour", 8, -1, 1234}, false, "contenu corrompu dans « c »"},
             {"method 12", {"b", "x", 12}, false, "methode de compression non prise en charge dans « b »"},
         }) {
        SCOPED_TRACE(c.quoi);
        std::FILE* f = ouvrir(archive({c.piece}));
        std::vector<Entree> e;
        // The listing accepts all these entries, since their faults show only once the data is
        // read. The message pointer may be null.
        ASSERT_TRUE(lireRepertoire(f, &e, nullptr));
        // The "sortie" folder does not exist yet: the extraction creates the parents of its
        // target.
        const fs::path cible = dossier_ / "sortie" / "x";
        std::string erreur;
        EXPECT_EQ(extraireEntree(f, e[0], cible, {}, &erreur), c.ok);
        EXPECT_EQ(erreur, c.message);
        EXPECT_EQ(fs::exists(cible), c.ok);
        if (c.ok) EXPECT_EQ(lire(cible), c.piece.contenu);
        // Without this, the file of one row would make the next row's existence check meaningless.
        fs::remove_all(dossier_ / "sortie");
    }
}

TEST_F(Zip, ACancelAtTheThirdBlockLeavesNoFile) {
    std::string bruit(1 << 20, '\0');
    // A fixed seed, so the bytes are the same at each run. The entry is stored, so all of its 1
    // MiB has to be read.
    std::mt19937 g(5);
    for (char& c : bruit) c = char(g());
    std::FILE* f = ouvrir(archive({{"bruit", bruit}}));
    std::vector<Entree> e;
    ASSERT_TRUE(lireRepertoire(f, e));
    int appels = 0;
    const fs::path cible = dossier_ / "bruit";
    // Filled beforehand to show that a cancel clears the message: false with an empty text means
    // cancelled, false with a text means failed.
    std::string erreur = "avant";
    EXPECT_FALSE(extraireEntree(f, e[0], cible, [&] { return ++appels == 3; }, &erreur));
    // Once it has answered yes, the callback is not asked again.
    EXPECT_EQ(appels, 3);
    EXPECT_EQ(erreur, "");
    EXPECT_FALSE(fs::exists(cible));
    // The stream serves the next call.
    EXPECT_TRUE(extraireEntree(f, e[0], cible, {}, &erreur)) << erreur;
    EXPECT_EQ(lire(cible), bruit);
}

// Archives made by Debian's zip, read back and compared with unzip -p and
// the CRC that zipinfo -v prints. The large entry spans many 256 KiB blocks
// of the archive and many more of its output.
TEST_F(Zip, ArchivesOfDebianZip) {
    if (std::system("command -v zip >/dev/null && command -v unzip >/dev/null") != 0) GTEST_SKIP() << "no zip";
    fs::create_directories(dossier_ / "src" / "dossier");
    std::ofstream(dossier_ / "src" / "petit.txt") << "un petit texte\n";
    {
        std::ofstream gros(dossier_ / "src" / "dossier" / "gros.bin", std::ios::binary);
        std::string ligne;
        // 393,216 lines of 64 bytes make 24 MiB. The product reaches 3,113,869,585, beyond a
        // signed int but within an unsigned one. The scattered numbers keep the deflated data
        // above the 2 MiB checked below.
        for (int i = 0; i < 24 * 1024 * 1024 / 64; ++i) {
            ligne = "ligne " + std::to_string(i * 7919u % 1000003u);
            ligne.resize(63, '.');
            gros << ligne << '\n';
        }
    }
    // The inner block has closed gros.bin by now, so zip reads it whole. Two calls put a stored
    // entry and deflated ones into the same archive.
    const std::string cmd = "cd '" + (dossier_ / "src").string() +
                            "' && zip -q -0 ../z.zip petit.txt && zip -q -1 -r ../z.zip dossier";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::FILE* f = std::fopen((dossier_ / "z.zip").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::vector<Entree> e;
    std::string erreur;
    ASSERT_TRUE(lireRepertoire(f, &e, &erreur)) << erreur;
    std::set<std::string> noms;
    for (const Entree& x : e) noms.insert(x.nom);
    // zip -r also adds an entry for the folder itself, with a slash at the end.
    EXPECT_EQ(noms, (std::set<std::string>{"petit.txt", "dossier/", "dossier/gros.bin"}));
    for (const Entree& x : e) {
        SCOPED_TRACE(x.nom);
        if (x.nom.back() == '/') continue;
        EXPECT_EQ(x.methode, x.nom == "petit.txt" ? 0 : 8);
        if (x.nom == "dossier/gros.bin") EXPECT_GT(x.tailleCompressee, 8u * 262144u) << "several read blocks";
        const fs::path cible = dossier_ / "ext" / x.nom;
        ASSERT_TRUE(extraireEntree(f, x, cible, {}, &erreur)) << erreur;
        const std::string attendu = (dossier_ / "attendu").string();
        ASSERT_EQ(std::system(("unzip -p '" + (dossier_ / "z.zip").string() + "' '" + x.nom + "' > '" + attendu +
                               "'").c_str()),
                  0);
        EXPECT_EQ(fs::file_size(cible), fs::file_size(attendu));
        EXPECT_EQ(std::system(("cmp -s '" + cible.string() + "' '" + attendu + "'").c_str()), 0);
        char crc[16];
        // Padded to eight lower-case digits, as zipinfo prints it; a CRC with leading zeros would
        // not be found otherwise.
        std::snprintf(crc, sizeof crc, "%08x", x.crc);
        const std::string grep = "zipinfo -v '" + (dossier_ / "z.zip").string() + "' '" + x.nom +
                                 "' | grep -q '32-bit CRC value (hex): *" + crc + "'";
        // The status of a pipeline is that of its last command, so 0 means that grep found the
        // CRC.
        EXPECT_EQ(std::system(grep.c_str()), 0) << crc;
        fs::remove(cible);
    }
    std::fclose(f);
}

}  // namespace
}  // namespace vantorel::zip
