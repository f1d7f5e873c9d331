/*
 * Checks two parsers of 3D colour tables, one for .cube and one for .3dl text, and the writer of
 * .cube text. Most tests build a text in code, parse it and compare the table's size, its values
 * or the exact message; refused texts must give a table of size 0. For the memory test the global
 * allocation operators are replaced: they add to per-thread counters while lutPeakHeap has
 * counting switched on, and otherwise just pass through to malloc and free. The last test reads
 * files from the test data directory and is skipped when that directory is absent.
 */
#include "engine/decode/lut_files.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <new>
#include <sstream>
#include <string>

// Heap accounting for the memory bound of the readers: while a thread's
// scope is open, its live bytes and their peak are tracked.
namespace lutmem {
// Per thread, so that allocations made by other threads during a measurement don't disturb the
// count. The constant initialisers matter too: operator new can run before main, and must find
// these already valid.
thread_local bool active = false;
// Can fall below zero: a block taken before counting began and freed during it is subtracted
// without ever having been added.
thread_local long long live = 0;
thread_local long long peak = 0;
}  // namespace lutmem

// The form that the other replaced forms of new end in, so a block is counted once whichever form
// the caller used. A request for 0 bytes asks malloc for 1, because malloc(0) may return null and
// that would be taken for exhausted memory.
void* operator new(std::size_t n) {
    void* p = std::malloc(n == 0 ? 1 : n);
    if (p == nullptr) throw std::bad_alloc();
    if (lutmem::active) {
        // Counts the block's usable size, not n: operator delete gets just the pointer and has to
        // subtract the same amount that was added here.
        lutmem::live += static_cast<long long>(malloc_usable_size(p));
        if (lutmem::live > lutmem::peak) lutmem::peak = lutmem::live;
    }
    return p;
}
void operator delete(void* p) noexcept {
    // The size has to be read before free, since the pointer is no longer valid afterwards.
    if (p != nullptr && lutmem::active) lutmem::live -= static_cast<long long>(malloc_usable_size(p));
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
// Every plain form goes through the two above, so that no memory taken by one
// allocator is given back to another (the sanitizers check the pairs).
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    // The throwing form does the work and its exception is turned into null here. Letting it leave
    // a noexcept function would end the program.
    try {
        return operator new(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p, const std::nothrow_t&) noexcept { operator delete(p); }
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { operator delete(p); }

namespace vantorel::engine::ops {
namespace {

const std::string kNb = "\xC2\xA0";  // the no-break space before colons

// The peak of live heap bytes while fn runs on this thread.
template <class Fn>
long long lutPeakHeap(const Fn& fn) {
    // Both counters are cleared before counting is switched on, so the peak is relative to the
    // heap at the start of fn. Calls must not be nested: an inner one would reset the outer one's
    // counters and switch its counting off.
    lutmem::live = lutmem::peak = 0;
    lutmem::active = true;
    fn();
    lutmem::active = false;
    return lutmem::peak;
}

// Gives the n³ rows of a .cube table, without the size line. Row i reads "i%7 0.5 i%3", so row 5
// is "5 0.5 2": the outer columns follow different cycles, which shows up swapped rows or
// channels. The separator also follows the last row.
std::string lutRows(int n, const char* sep = "\n") {
    std::string s;
    for (int i = 0; i < n * n * n; ++i) s += std::to_string(i % 7) + " 0.5 " + std::to_string(i % 3) + sep;
    return s;
}

// Opened in binary mode so that the line ends reach the parser as they are stored. A file that
// can't be opened yields an empty string, which the caller has to check for.
std::string lutReadFile(const std::string& rel) {
    std::ifstream in(std::string(ARL_TESTDATA_DIR) + "/luts/" + rel, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool lutTestdata() { return std::filesystem::is_directory(std::string(ARL_TESTDATA_DIR) + "/luts"); }

TEST(CubeLut, ReadsRowsInFileOrderWhateverTheLineEnds) {
    const std::string body = "# comment\nTITLE \"x\" y\nLUT_3D_SIZE 2\n" + lutRows(2);
    std::string crlf;
    for (char c : body) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    // Without its last line feed the eighth row ends at the end of the text and must still be
    // counted.
    std::string noFinalLf = body;
    noFinalLf.pop_back();
    for (const std::string& text : {body, "\xEF\xBB\xBF" + body, crlf, noFinalLf, "\t" + body}) {
        // A preset text shows that a successful parse leaves the message untouched, rather than
        // clearing it.
        std::string err = "kept";
        const Clut3D lut = parseCubeLut(text, &err);
        EXPECT_EQ(err, "kept");
        ASSERT_EQ(lut.size, 2u);
        ASSERT_EQ(lut.values.size(), 24u);
        for (int i = 0; i < 8; ++i) {
            // Row i of the text must land at values[3 * i]. Row 7, for example, is "0 0.5 1", so
            // values[21] is 0 and values[23] is 1.
            EXPECT_EQ(lut.values[3 * i], static_cast<float>(i % 7));
            EXPECT_EQ(lut.values[3 * i + 2], static_cast<float>(i % 3));
        }
    }
}

TEST(CubeLut, SizeFormsValuesAndDomainsAccepted) {
    struct Case {
        std::string text;
        uint32_t size;
    };
    // The size is read as a number, so "2.0" and hexadecimal "0x10" (16) both pass. Domain bounds
    // may stand before or after the size line and may miss 0 or 1 by 0.0000005. A space at the end
    // of a row doesn't count as a fourth value.
    const Case cases[] = {
        {"LUT_3D_SIZE 2.0\n" + lutRows(2), 2},
        {"LUT_3D_SIZE 0x10\n" + lutRows(16), 16},
        {"DOMAIN_MAX 1 1 1.0000005\nLUT_3D_SIZE 2\nDOMAIN_MIN 0 0 -0.0000005\n" + lutRows(2), 2},
        {"LUT_3D_SIZE 2\n" + lutRows(2, " \n"), 2},
    };
    for (const Case& c : cases) {
        std::string err;
        EXPECT_EQ(parseCubeLut(c.text, &err).size, c.size) << err;
    }
    std::string err;
    // The nested find calls cut the first two rows off lutRows(2), and the two handwritten rows
    // take their place, so the count stays at 2 + 6 = 8. Values outside [0, 1], a leading plus
    // sign and exponents must all be read.
    const Clut3D lut = parseCubeLut(
        "LUT_3D_SIZE 2\n-0.1 1.2 +1e-1\n3.40282347e38 -3.40282347e38 0\n" + lutRows(2).substr(lutRows(2).find('\n', lutRows(2).find('\n') + 1) + 1),
        &err);
    ASSERT_EQ(lut.size, 2u) << err;
    EXPECT_EQ(lut.values[0], -0.1f);
    EXPECT_EQ(lut.values[1], 1.2f);
    EXPECT_EQ(lut.values[2], 0.1f);
    EXPECT_EQ(lut.values[3], std::numeric_limits<float>::max());  // the largest float still reads
}

TEST(CubeLut, RefusesWithTheFirstFaultsMessage) {
    struct Case {
        std::string text;
        std::string message;
    };
    const std::string full = lutRows(2);
    const Case cases[] = {
        {"LUT_1D_SIZE 5\n", "LUT à une dimension (LUT_1D_SIZE)" + kNb + ": seules les tables 3D sont prises en charge."},
        {"LUT_3D_SIZE 2\nLUT_3D_SIZE 2\n", "Ligne 2" + kNb + ": LUT_3D_SIZE apparaît deux fois."},
        {"\n\nLUT_3D_SIZE 2 3\n", "Ligne 3" + kNb + ": LUT_3D_SIZE attend une seule valeur."},
        {"LUT_3D_SIZE 2.5\n", "Ligne 1" + kNb + ": « 2.5 » n'est pas une taille de table valide."},
        {"LUT_3D_SIZE inf\n", "Ligne 1" + kNb + ": « inf » n'est pas une taille de table valide."},
        {"LUT_3D_SIZE 129\n", "Ligne 1" + kNb + ": taille 129 hors bornes (2 à 128)."},
        {"LUT_3D_SIZE 1e0\n", "Ligne 1" + kNb + ": taille 1e0 hors bornes (2 à 128)."},
        {"DOMAIN_MIN 0 0\n", "Ligne 1" + kNb + ": DOMAIN_MIN attend trois valeurs."},
        {"DOMAIN_MAX 1 1,0 1\n", "Ligne 1" + kNb + ": « 1,0 » n'est pas un nombre."},
        {"0 0 0\n", "Ligne 1" + kNb + ": « 0 » inattendu avant LUT_3D_SIZE."},
        {"LUT_3D_INPUT_RANGE 0 1\nLUT_3D_SIZE 2\n",
         "Ligne 1" + kNb + ": « LUT_3D_INPUT_RANGE » inattendu avant LUT_3D_SIZE."},
        {"LUT_3D_SIZE 2\n0 0 0 # comment\n",
         "Ligne 2" + kNb + ": une rangée de la table attend trois nombres, elle en a 5."},
        {"LUT_3D_SIZE 2\n0 1e999 nan\n", "Ligne 2" + kNb + ": « 1e999 » n'est pas un nombre."},
        {"LUT_3D_SIZE 2\n0 0 0x\n", "Ligne 2" + kNb + ": « 0x » n'est pas un nombre."},
        // Beyond float range a value would be stored as an infinity.
        {"LUT_3D_SIZE 2\n3.5e38 -1e39 0.5\n", "Ligne 2" + kNb + ": « 3.5e38 » hors bornes (±3.4e38 au plus)."},
        {"LUT_3D_SIZE 2\n0 -1e39 0.5\n", "Ligne 2" + kNb + ": « -1e39 » hors bornes (±3.4e38 au plus)."},
        {"LUT_3D_SIZE 2\n" + full + "1 1 1\n",
         "Ligne 10" + kNb + ": la table est déjà complète, cette rangée est en trop."},
        {"", "Fichier vide."},
        {" \r\n\t\n\n", "Fichier vide."},
        {"# only\n# comments\n", "LUT_3D_SIZE absent du fichier."},
        {"\xEF\xBB\xBF", "LUT_3D_SIZE absent du fichier."},
        // The domain is judged once every line has been read, before the count.
        {"DOMAIN_MAX 255 255 255\nLUT_3D_SIZE 2\n0 0 0\n",
         "Domaine d'entrée (0.000000 0.000000 0.000000 à 255.000000 255.000000 255.000000) non pris en charge" + kNb +
             ": seules les LUT couvrant [0, 1] le sont."},
        {"DOMAIN_MAX 255 255 255\nLUT_3D_SIZE 2\n0 0\n",
         "Ligne 3" + kNb + ": une rangée de la table attend trois nombres, elle en a 2."},
        {"LUT_3D_SIZE 3\n0 0 0\n", "Table incomplète" + kNb + ": 3³ = 27 rangées attendues, 1 lues."},
    };
    for (const Case& c : cases) {
        // Cut to 60 characters so that a failure shows which case it was without printing a whole
        // table.
        SCOPED_TRACE(c.text.substr(0, 60));
        std::string err;
        const Clut3D lut = parseCubeLut(c.text, &err);
        EXPECT_EQ(err, c.message);
        EXPECT_EQ(lut.size, 0u);
        EXPECT_TRUE(lut.values.empty());
    }
    // A caller may pass null for the message; the refusal then shows in the size alone.
    EXPECT_EQ(parseCubeLut("LUT_1D_SIZE 5", nullptr).size, 0u);  // no message wanted
}

// Builds a headerless .3dl text: a comment, a line of n mesh points from 0 to 1023, then rows with
// blue running fastest. With n = 5 and maxValue = 800, row 1 is "0 0 200" and row 25 is "200 0 0".
// n must be at least 2, because the steps divide by n - 1. Extra rows start again at the first
// grid point, since r is taken modulo n.
std::string lut3dlText(int n, int maxValue, int extraRows = 0) {
    std::string s = "# made in code\n";
    // Integer division rounds the points down: for n = 5 they are 0, 255, 511, 767 and 1023.
    for (int i = 0; i < n; ++i) s += std::to_string(i * 1023 / (n - 1)) + (i + 1 < n ? " " : "\n");
    for (int k = 0; k < n * n * n + extraRows; ++k) {
        const int r = k / (n * n) % n, g = k / n % n, b = k % n;
        s += std::to_string(r * maxValue / (n - 1)) + " " + std::to_string(g * maxValue / (n - 1)) + " " +
             std::to_string(b * maxValue / (n - 1)) + "\n";
    }
    return s;
}

TEST(ThreeDlLut, NormalisesByTheLargestValueAndPutsRedFastest) {
    std::string err;
    // A largest value of 4000 tells scaling by the largest value apart from scaling by a full bit
    // depth such as 4095.
    const Clut3D lut = parse3dlLut(lut3dlText(17, 4000), &err);
    ASSERT_EQ(lut.size, 17u) << err;
    ASSERT_EQ(lut.values.size(), 17u * 17 * 17 * 3);
    // Grid point (r, g, b) holds its own coordinates: the record is red fastest.
    for (const int r : {0, 3, 16})
        for (const int g : {0, 9, 16})
            for (const int b : {0, 1, 16}) {
                // The text has blue fastest and the table red fastest, so the parser must move the
                // rows. Point (3, 9, 1) is text row 3 * 289 + 9 * 17 + 1 = 1021, but entry (1 * 17
                // + 9) * 17 + 3 = 445 of the table. Its red value is 3 * 4000 / 16 = 750, stored
                // as 750 / 4000 = 0.1875.
                const float* v = lut.values.data() + ((b * 17 + g) * 17 + r) * 3;
                EXPECT_EQ(v[0], static_cast<float>(double(r * 4000 / 16) / 4000.0));
                EXPECT_EQ(v[1], static_cast<float>(double(g * 4000 / 16) / 4000.0));
                EXPECT_EQ(v[2], static_cast<float>(double(b * 4000 / 16) / 4000.0));
            }
}

TEST(ThreeDlLut, RefusesWithTheFirstFaultsMessage) {
    struct Case {
        std::string text;
        std::string message;
    };
    // Two mesh points ask for 2³ = 8 rows, which keeps the cases below short.
    const std::string mesh2 = "0 1\n";
    std::string seven, ones66;
    // One row short of the eight needed. Each row is 6 characters, so seven.substr(6) leaves six
    // rows: with two handwritten rows in front the count is right again, and the parser gets as
    // far as looking at their content.
    for (int i = 0; i < 7; ++i) seven += "1 2 3\n";
    // One point above the limit of 65.
    for (int i = 0; i < 66; ++i) ones66 += "1 ";
    ones66 += "\n";
    // "3DMESH" with no Mesh line after it is reported as a mesh of one point, even when "0 1"
    // follows. In "Mesh 7 12" the first number gives 2^7 + 1 = 129 points, over the limit. Within
    // a row the leftmost fault wins: in "1 -2 x" the negative value is named, not the x. "-0"
    // isn't treated as negative, so that table is refused for being all zero. 2147483648 is one
    // above the largest 32-bit signed integer.
    const Case cases[] = {
        {"", "Fichier vide."},
        {"\n# nothing\n\n", "Fichier vide."},
        {"0\n", "Maille invalide" + kNb + ": 1 points (2 à 65 attendus)."},
        {"3DMESH\n", "Maille invalide" + kNb + ": 1 points (2 à 65 attendus)."},
        {"3DMESH\n0 1\n", "Maille invalide" + kNb + ": 1 points (2 à 65 attendus)."},
        {ones66,
         "Maille invalide" + kNb + ": 66 points (2 à 65 attendus)."},
        {"3DMESH\nMesh 7 12\n", "Maille invalide" + kNb + ": 129 points (2 à 65 attendus)."},
        {"0 x1\n", "« x1 » n'est pas un point de maille valide."},
        {mesh2 + seven, "Table incomplète" + kNb + ": 2³ = 8 rangées attendues, 7 lues."},
        {mesh2 + seven + "1 2 3\n1 2 3\n", "Table incomplète" + kNb + ": 2³ = 8 rangées attendues, 9 lues."},
        // The count is checked before the rows' content.
        {mesh2 + "1 2\n" + seven + "4 5 6\n", "Table incomplète" + kNb + ": 2³ = 8 rangées attendues, 9 lues."},
        {mesh2 + "1 2 3\n1 2\n" + seven.substr(6), "Rangée 2" + kNb + ": trois nombres attendus, elle en a 2."},
        {mesh2 + "1 2 3\n1 x 3\n" + seven.substr(6), "Rangée 2" + kNb + ": « x » n'est pas un nombre."},
        {mesh2 + "1 -2 x\n" + seven, "Rangée 1" + kNb + ": valeur négative dans la table."},
        {mesh2 + "1 2 3\n1 2 2147483648\n" + seven.substr(6),
         "Rangée 2" + kNb + ": « 2147483648 » hors bornes (0 à 2147483647)."},
        {mesh2 + "0 0 0\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n0 0 -0\n", "Table entirement nulle."},
        // Keyword lines are only skipped after a headed table.
        {mesh2 + seven + "1 2 3\nLUT8\n", "Table incomplète" + kNb + ": 2³ = 8 rangées attendues, 9 lues."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 60));
        std::string err;
        const Clut3D lut = parse3dlLut(c.text, &err);
        EXPECT_EQ(err, c.message);
        EXPECT_EQ(lut.size, 0u);
    }
    std::string err;
    // One row too many on a full-sized table is refused as well, not cut off: 4913 + 1 = 4914.
    EXPECT_EQ(parse3dlLut(lut3dlText(17, 4095, 1), &err).size, 0u);
    EXPECT_EQ(err, "Table incomplète" + kNb + ": 17³ = 4913 rangées attendues, 4914 lues.");
}

// Grading systems write a "3DMESH" / "Mesh <in> <out>" header, may leave the
// input mesh line out and end with keyword lines.
TEST(ThreeDlLut, ReadsTheHeaderOfGradingSystems) {
    const std::string all = lut3dlText(5, 800);
    // The inner find locates the end of the comment line, the outer one the end of the mesh line;
    // what remains is the 125 rows.
    const std::string rows = all.substr(all.find('\n', all.find('\n') + 1) + 1);  // no comment, no mesh line
    struct Case {
        const char* what;
        std::string text;
    };
    // "Mesh 2 10" stands for 2^2 + 1 = 5 points per axis and output values of 10 bits. The size
    // therefore doesn't depend on the mesh line, which the second case leaves out.
    const Case cases[] = {
        {"with mesh line", "3DMESH\nMesh 2 10\n0 256 512 768 1023\n" + rows},
        {"without mesh line", "3DMESH\n\nMesh 2 10\n# rows\n" + rows},
        {"trailing keywords", "3DMESH\nMesh 2 10\n0 256 512 768 1023\n" + rows + "\nLUT8\ngamma 1.0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string err;
        const Clut3D lut = parse3dlLut(c.text, &err);
        ASSERT_EQ(lut.size, 5u) << err;
        // Scaled by the output range 2^10 - 1, not by the largest value 800.
        const float* top = lut.values.data() + ((4 * 5 + 4) * 5 + 4) * 3;
        // The last grid point, (4, 4, 4), is entry (4 * 5 + 4) * 5 + 4 = 124 and holds the largest
        // value, 800. Had the header been ignored, this would be 1.
        EXPECT_EQ(top[0], static_cast<float>(800.0 / 1023.0));
        // Text row 25, "200 0 0", must have moved to entry 1, because red runs fastest in the
        // table.
        EXPECT_EQ(lut.values[3 * 1], static_cast<float>(200.0 / 1023.0));  // grid point r = 1
    }
    std::string err;
    // The search for a line feed starts just before the final one, so it finds the end of the row
    // before last. Cutting there drops exactly one row and leaves 124.
    EXPECT_EQ(parse3dlLut("3DMESH\nMesh 2 10\n" + rows.substr(0, rows.rfind('\n', rows.size() - 2) + 1), &err).size, 0u);
    EXPECT_EQ(err, "Table incomplète" + kNb + ": 5³ = 125 rangées attendues, 124 lues.");
}

// Hostile texts never cost more than the table plus a small multiple of the text.
TEST(LutReaders, MemoryStaysNearTheTextSize) {
    // The text is 2.4 MB and holds 1.2 million numbers. Its bound is about 4.9 MB, so keeping a
    // 16-byte view of every token (19.2 MB) would fail: rows past the eighth have to be counted
    // without being stored.
    std::string manyRows = "0 1\n";
    for (int i = 0; i < 400000; ++i) manyRows += "1 2 3\n";
    // The same number of tokens as rows above, but on a single line, against a reader that splits
    // a whole line into a list before it checks the length.
    std::string manyTokens = "0 1\n";
    for (int i = 0; i < 400000; ++i) manyTokens += "1 ";
    std::string cubeRows = "LUT_3D_SIZE 2\n";
    for (int i = 0; i < 8; ++i) cubeRows += "1 2 3\n";
    std::string longCubeLine = cubeRows + "0." + std::string(2000000, '0') + "1 1 2\n";
    struct Case {
        const char* what;
        // A pointer, so that the table of cases doesn't copy texts of several megabytes.
        const std::string* text;
        bool cube;
        std::string message;
    };
    // 16 bytes of text announce a table of 128³ * 3 floats, about 25 MB, while the bound for this
    // case is about 64 KB. The reader therefore can't reserve the table on the strength of the
    // size line.
    const std::string sizeOnly = "LUT_3D_SIZE 128\n";
    const Case cases[] = {
        {"rows beyond the table", &manyRows, false,
         "Table incomplète" + kNb + ": 2³ = 8 rangées attendues, 400000 lues."},
        {"tokens on one row", &manyTokens, false, "Table incomplète" + kNb + ": 2³ = 8 rangées attendues, 1 lues."},
        {"size line alone", &sizeOnly, true, "Table incomplète" + kNb + ": 128³ = 2097152 rangées attendues, 0 lues."},
        {"long token", &longCubeLine, true,
         "Ligne 10" + kNb + ": la table est déjà complète, cette rangée est en trop."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string err;
        // The table is created and destroyed while counting is on. The message is compared after
        // the call, so that the comparison adds nothing to the peak.
        const long long peak = lutPeakHeap([&] {
            const Clut3D lut = c.cube ? parseCubeLut(*c.text, &err) : parse3dlLut(*c.text, &err);
            EXPECT_EQ(lut.size, 0u);
        });
        EXPECT_EQ(err, c.message);
        EXPECT_LT(peak, static_cast<long long>(c.text->size()) * 2 + 65536);
    }
}

TEST(CubeWriter, RoundTripsEveryFloatBitForBit) {
    Clut3D lut;
    lut.size = 5;
    uint32_t s = 99;
    for (int i = 0; i < 125 * 3; ++i) {
        // A linear congruential step that wraps modulo 2^32. The fixed seed gives the same values
        // on each run.
        s = s * 1664525u + 1013904223u;
        float v;
        // Keeps the sign and mantissa bits of s and sets an exponent field from 60 to 199. It thus
        // never reaches 0 (zero and subnormals) or 255 (infinities and NaN), which wouldn't
        // survive as ordinary numbers. The addition binds tighter than the shift, and the shift
        // tighter than the |.
        const uint32_t bits = (s & 0x807FFFFFu) | ((s >> 9) % 140 + 60) << 23;  // wide exponents, both signs
        std::memcpy(&v, &bits, 4);
        lut.values.push_back(v);
    }
    lut.values[0] = 1e-40f;  // subnormal
    lut.values[1] = -0.0f;
    lut.values[2] = 0.1f;
    const std::string text = ecrireCubeLut(lut);
    char first[40];
    std::snprintf(first, sizeof first, "%.9g", static_cast<double>(1e-40f));
    // "LUT_3D_SIZE 5\n" is 14 characters long, so the search from 14 finds the end of the first
    // row and the comparison covers two lines. Nine significant digits are enough to identify any
    // float, which is why 0.1f appears as 0.100000001.
    EXPECT_EQ(text.substr(0, text.find('\n', 14) + 1), "LUT_3D_SIZE 5\n" + std::string(first) + " -0 0.100000001\n");
    std::string err;
    const Clut3D back = parseCubeLut(text, &err);
    ASSERT_EQ(back.size, 5u) << err;
    ASSERT_EQ(back.values.size(), lut.values.size());
    // Compares bytes, because == would accept 0 in place of -0.
    EXPECT_EQ(std::memcmp(back.values.data(), lut.values.data(), lut.values.size() * 4), 0);

    // Five values make one whole row; the two left over are not written. The size line still
    // states the size field, whatever the number of values.
    Clut3D partial;
    partial.size = 2;
    partial.values = {1, 2, 3, 4, 5};
    EXPECT_EQ(ecrireCubeLut(partial), "LUT_3D_SIZE 2\n1 2 3\n");
    EXPECT_EQ(ecrireCubeLut(Clut3D{}), "LUT_3D_SIZE 0\n");
}

TEST(LutReaders, RealFiles) {
    if (!lutTestdata()) GTEST_SKIP() << "test material absent";
    struct Case {
        const char* file;
        uint32_t size;
        std::string message;
    };
    const Case cases[] = {
        {"3dl/ocio_crosstalk.3dl", 17, ""},
        {"3dl/ocio_discreet-3d-lut.3dl", 17, ""},
        {"3dl/ocio_lustre_33x33x33.3dl", 33, ""},
        {"3dl/ocio_error_truncated_file.3dl", 0,
         "Table incomplète" + kNb + ": 17³ = 4913 rangées attendues, 369 lues."},
        {"cube/ocio_iridas_1d.cube", 0,
         "LUT à une dimension (LUT_1D_SIZE)" + kNb + ": seules les tables 3D sont prises en charge."},
        {"cube/ocio_resolve_1d3d.cube", 0,
         "LUT à une dimension (LUT_1D_SIZE)" + kNb + ": seules les tables 3D sont prises en charge."},
        {"cube/ocio_iridas_3d.cube", 0,
         "Domaine d'entrée (0.000000 1.000000 0.000000 à 2.000000 2.000000 1.000000) non pris en charge" + kNb +
             ": seules les LUT couvrant [0, 1] le sont."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string text = lutReadFile(c.file);
        // Without this check an unreadable file would go on to the parser as an empty text and
        // fail with a misleading message.
        ASSERT_FALSE(text.empty());
        const bool cube = std::string(c.file).ends_with(".cube");
        std::string err;
        const Clut3D lut = cube ? parseCubeLut(text, &err) : parse3dlLut(text, &err);
        EXPECT_EQ(lut.size, c.size);
        EXPECT_EQ(err, c.message);
        // Size 0 marks a file that must be refused, so there are no values to check.
        if (c.size == 0) continue;
        ASSERT_EQ(lut.values.size(), std::size_t(c.size) * c.size * c.size * 3);
        float lo = 1, hi = 0;
        for (float v : lut.values) lo = std::min(lo, v), hi = std::max(hi, v);
        EXPECT_GE(lo, 0.0f);
        EXPECT_LE(hi, 1.0f);
    }
    // Second row of the headerless file (blue index 1) scaled by its largest value.
    const Clut3D cross = parse3dlLut(lutReadFile("3dl/ocio_crosstalk.3dl"), nullptr);
    // Blue index 1 with red and green at 0 is entry 1 * 17 * 17 = 289 of the table, although it is
    // the second row of the file; + 2 picks its blue value.
    EXPECT_EQ(cross.values[(1 * 17 * 17) * 3 + 2], static_cast<float>(2374.0 / 42060.0));
    // The 12-bit headed file is scaled by 4095; its first row is "2 4 4".
    const Clut3D lustre = parse3dlLut(lutReadFile("3dl/ocio_lustre_33x33x33.3dl"), nullptr);
    EXPECT_EQ(lustre.values[0], static_cast<float>(2.0 / 4095.0));
    EXPECT_EQ(lustre.values[1], static_cast<float>(4.0 / 4095.0));
}

}  // namespace
}  // namespace vantorel::engine::ops
