#include "engine/decode/lut_files.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string_view>
#include <vector>

namespace vantorel::engine::ops {

namespace lut_files_detail {

// The no-break space that French typography puts before a colon.
constexpr const char* kSep = "\xC2\xA0:";

// Locale-independent number reading, created once for the process.
locale_t cLocale() {
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

// A whole token read by strtod under the "C" locale: at least one character
// consumed, the whole token consumed and a finite value.
bool readNumber(std::string_view tok, double* out) {
    char small[64];
    std::string large;
    const char* s;
    if (tok.size() < sizeof small) {
        std::memcpy(small, tok.data(), tok.size());
        small[tok.size()] = '\0';
        s = small;
    } else {
        large.assign(tok);
        s = large.c_str();
    }
    char* end = nullptr;
    const double v = strtod_l(s, &end, cLocale());
    if (end == s || end != s + tok.size() || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

// Largest .3dl value: the largest code of the widest output depth the
// "Mesh" header can declare (31 bits).
constexpr double k3dlValeurMax = 2147483647;

// One line's tokens: the first kMax kept, all of them counted, so that a
// hostile line of millions of tokens costs nothing but the count.
struct Tokens {
    static constexpr std::size_t kMax = 66;
    std::array<std::string_view, kMax> tok;
    std::size_t count = 0;

    void split(std::string_view line) {
        count = 0;
        std::size_t i = 0;
        while (i < line.size()) {
            while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
            if (i >= line.size()) break;
            const std::size_t start = i;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
            if (count < kMax) tok[count] = line.substr(start, i - start);
            ++count;
        }
    }
    bool comment() const { return count > 0 && !tok[0].empty() && tok[0][0] == '#'; }
};

// Walks the lines of a text: byte-order mark skipped, lines cut at line
// feeds, one carriage return removed from each line's end.
class Lines {
public:
    explicit Lines(std::string_view text) : rest_(text) {
        if (rest_.size() >= 3 && std::memcmp(rest_.data(), "\xEF\xBB\xBF", 3) == 0) rest_.remove_prefix(3);
    }
    bool next(std::string_view* line) {
        if (done_) return false;
        const std::size_t lf = rest_.find('\n');
        if (lf == std::string_view::npos) {
            *line = rest_;
            rest_ = {};
            done_ = true;
        } else {
            *line = rest_.substr(0, lf);
            rest_.remove_prefix(lf + 1);
        }
        if (!line->empty() && line->back() == '\r') line->remove_suffix(1);
        return true;
    }
    std::size_t remaining() const { return rest_.size(); }

private:
    std::string_view rest_;
    bool done_ = false;
};

Clut3D fail(std::string* error, std::string message) {
    if (error != nullptr) *error = std::move(message);
    return {};
}

std::string ligne(uint64_t n) { return "Ligne " + std::to_string(n) + kSep + " "; }

std::string quoted(std::string_view tok) { return "« " + std::string(tok) + " »"; }

std::string fixed6(double v) {
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
    return std::string(buf, r.ptr);
}

std::string incomplete(uint64_t n, uint64_t rows) {
    return std::string("Table incomplète") + kSep + " " + std::to_string(n) + "³ = " + std::to_string(n * n * n) +
           " rangées attendues, " + std::to_string(rows) + " lues.";
}

bool blankText(const std::string& text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

// Rows a text of `bytes` more bytes can still hold ("0 0 0" and a line feed
// at the least), so a size line alone never reserves a whole table.
std::size_t rowsThatFit(std::size_t bytes) { return bytes / 6 + 1; }

}  // namespace lut_files_detail

Clut3D parseCubeLut(const std::string& text, std::string* error) {
    using namespace lut_files_detail;
    Lines lines(text);
    Tokens t;
    std::string_view line;
    uint64_t lineNo = 0;
    bool sizeSeen = false;
    uint32_t n = 0;
    std::size_t needed = 0, rows = 0;
    double domainMin[3] = {0, 0, 0}, domainMax[3] = {1, 1, 1};
    std::vector<float> values;
    while (lines.next(&line)) {
        ++lineNo;
        t.split(line);
        if (t.count == 0 || t.comment()) continue;
        const std::string_view first = t.tok[0];
        if (first == "TITLE") continue;
        if (first == "LUT_1D_SIZE")
            return fail(error, std::string("LUT à une dimension (LUT_1D_SIZE)") + kSep +
                                   " seules les tables 3D sont prises en charge.");
        if (first == "LUT_3D_SIZE") {
            if (sizeSeen) return fail(error, ligne(lineNo) + "LUT_3D_SIZE apparaît deux fois.");
            if (t.count != 2) return fail(error, ligne(lineNo) + "LUT_3D_SIZE attend une seule valeur.");
            double v = 0;
            if (!readNumber(t.tok[1], &v) || v != std::floor(v))
                return fail(error, ligne(lineNo) + quoted(t.tok[1]) + " n'est pas une taille de table valide.");
            if (v < 2 || v > 128)
                return fail(error, ligne(lineNo) + "taille " + std::string(t.tok[1]) + " hors bornes (2 à 128).");
            n = static_cast<uint32_t>(v);
            needed = std::size_t(n) * n * n;
            values.reserve(std::min(needed, rowsThatFit(lines.remaining())) * 3);
            sizeSeen = true;
            continue;
        }
        if (first == "DOMAIN_MIN" || first == "DOMAIN_MAX") {
            if (t.count != 4) return fail(error, ligne(lineNo) + std::string(first) + " attend trois valeurs.");
            double v[3];
            for (int c = 0; c < 3; ++c)
                if (!readNumber(t.tok[c + 1], &v[c]))
                    return fail(error, ligne(lineNo) + quoted(t.tok[c + 1]) + " n'est pas un nombre.");
            std::copy(v, v + 3, first == "DOMAIN_MIN" ? domainMin : domainMax);
            continue;
        }
        if (!sizeSeen) return fail(error, ligne(lineNo) + quoted(first) + " inattendu avant LUT_3D_SIZE.");
        if (t.count != 3)
            return fail(error, ligne(lineNo) + "une rangée de la table attend trois nombres, elle en a " +
                                   std::to_string(t.count) + ".");
        double v[3];
        for (int c = 0; c < 3; ++c) {
            if (!readNumber(t.tok[c], &v[c]))
                return fail(error, ligne(lineNo) + quoted(t.tok[c]) + " n'est pas un nombre.");
            // Values are stored as floats: beyond their range one would become
            // an infinity (and be written back as "inf").
            if (!std::isfinite(static_cast<float>(v[c])))
                return fail(error, ligne(lineNo) + quoted(t.tok[c]) + " hors bornes (±3.4e38 au plus).");
        }
        if (rows == needed)
            return fail(error, ligne(lineNo) + "la table est déjà complète, cette rangée est en trop.");
        for (double x : v) values.push_back(static_cast<float>(x));
        ++rows;
    }
    if (!sizeSeen) return fail(error, blankText(text) ? "Fichier vide." : "LUT_3D_SIZE absent du fichier.");
    for (int c = 0; c < 3; ++c) {
        if (std::fabs(domainMin[c]) > 1e-6 || std::fabs(domainMax[c] - 1.0) > 1e-6)
            return fail(error, "Domaine d'entrée (" + fixed6(domainMin[0]) + " " + fixed6(domainMin[1]) + " " +
                                   fixed6(domainMin[2]) + " à " + fixed6(domainMax[0]) + " " + fixed6(domainMax[1]) +
                                   " " + fixed6(domainMax[2]) + ") non pris en charge" + kSep +
                                   " seules les LUT couvrant [0, 1] le sont.");
    }
    if (rows < needed) return fail(error, incomplete(n, rows));
    Clut3D lut;
    lut.size = n;
    lut.values = std::move(values);
    return lut;
}

namespace lut_files_detail {

// A whole number in [lo, hi] read from a token.
bool wholeIn(std::string_view tok, double lo, double hi, int* out) {
    double v = 0;
    if (!readNumber(tok, &v) || v != std::floor(v) || v < lo || v > hi) return false;
    *out = static_cast<int>(v);
    return true;
}

bool asciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The first fault of the rows, kept while the rows are counted: the count is
// checked before the rows' content.
struct RowFault {
    uint64_t row = 0;  // 0: none
    std::string message;
};

}  // namespace lut_files_detail

Clut3D parse3dlLut(const std::string& text, std::string* error) {
    using namespace lut_files_detail;
    Lines lines(text);
    Tokens t;
    std::string_view line;

    // The mesh line, or the "3DMESH" / "Mesh a b" header and the line after it.
    bool headed = false, pendingHeader = false, meshDone = false;
    uint64_t n = 0, needed = 0;
    double outRange = 0;
    uint64_t rows = 0;
    RowFault fault;
    double largest = 0;
    std::vector<double> raw;
    while (lines.next(&line)) {
        t.split(line);
        if (t.count == 0 || t.comment()) continue;
        if (!meshDone) {
            if (pendingHeader) {
                pendingHeader = false;
                int inBits = 0, outBits = 0;
                if (t.count == 3 && t.tok[0] == "Mesh" && wholeIn(t.tok[1], 0, 31, &inBits) &&
                    wholeIn(t.tok[2], 1, 31, &outBits)) {
                    const uint64_t m = (uint64_t(1) << inBits) + 1;
                    if (m > 65)
                        return fail(error, std::string("Maille invalide") + kSep + " " + std::to_string(m) +
                                               " points (2 à 65 attendus).");
                    headed = true;
                    n = m;
                    outRange = static_cast<double>((uint64_t(1) << outBits) - 1);
                    continue;
                }
                // A lone "3DMESH" is a mesh line of one point.
                return fail(error, std::string("Maille invalide") + kSep + " 1 points (2 à 65 attendus).");
            }
            if (!headed && t.count == 1 && t.tok[0] == "3DMESH") {
                pendingHeader = true;
                continue;
            }
            // The input mesh line: always without the header; with it, only
            // when the line has the header's point count, else it is the
            // first row (with three points a mesh line cannot be told from a
            // row, so it is read as one).
            const bool isMesh = !headed || (t.count == n && n != 3);
            if (isMesh) {
                const uint64_t m = t.count;
                if (m < 2 || m > 65)
                    return fail(error, std::string("Maille invalide") + kSep + " " + std::to_string(m) +
                                           " points (2 à 65 attendus).");
                for (std::size_t i = 0; i < m; ++i) {
                    double v = 0;
                    if (!readNumber(t.tok[i], &v))
                        return fail(error, quoted(t.tok[i]) + " n'est pas un point de maille valide.");
                }
                n = m;
            }
            meshDone = true;
            needed = n * n * n;
            raw.reserve(std::min<std::size_t>(needed, rowsThatFit(lines.remaining())) * 3);
            if (isMesh) continue;
        }
        // Keyword lines after a complete table of the headed form.
        if (headed && rows >= needed && asciiLetter(t.tok[0][0])) continue;
        ++rows;
        if (rows > needed) continue;  // counted for the message, not kept
        double v[3] = {0, 0, 0};
        if (fault.row == 0) {
            const std::string at = "Rangée " + std::to_string(rows) + kSep + " ";
            if (t.count != 3) {
                fault = {rows, at + "trois nombres attendus, elle en a " + std::to_string(t.count) + "."};
            } else {
                for (int c = 0; c < 3 && fault.row == 0; ++c) {
                    if (!readNumber(t.tok[c], &v[c]))
                        fault = {rows, at + quoted(t.tok[c]) + " n'est pas un nombre."};
                    else if (v[c] < 0)
                        fault = {rows, at + "valeur négative dans la table."};
                    else if (v[c] > k3dlValeurMax)
                        fault = {rows, at + quoted(t.tok[c]) + " hors bornes (0 à 2147483647)."};
                }
            }
        }
        if (fault.row != 0) continue;  // the table will not be built
        for (double x : v) {
            largest = std::max(largest, x);
            raw.push_back(x);
        }
    }
    if (pendingHeader)
        return fail(error, std::string("Maille invalide") + kSep + " 1 points (2 à 65 attendus).");
    if (!meshDone) {
        if (headed) return fail(error, incomplete(n, 0));
        return fail(error, "Fichier vide.");
    }
    if (rows != needed) return fail(error, incomplete(n, rows));
    if (fault.row != 0) return fail(error, std::move(fault.message));
    if (!(largest > 0)) return fail(error, "Table entirement nulle.");
    const double scale = headed ? std::max(largest, outRange) : largest;

    Clut3D lut;
    lut.size = static_cast<uint32_t>(n);
    lut.values.resize(needed * 3);
    // Row k = r n^2 + g n + b goes to grid point (r, g, b), red fastest.
    std::size_t k = 0;
    for (uint64_t r = 0; r < n; ++r)
        for (uint64_t g = 0; g < n; ++g)
            for (uint64_t b = 0; b < n; ++b, ++k) {
                float* dst = lut.values.data() + ((b * n + g) * n + r) * 3;
                for (int c = 0; c < 3; ++c) dst[c] = static_cast<float>(raw[k * 3 + c] / scale);
            }
    return lut;
}

std::string ecrireCubeLut(const Clut3D& lut) {
    std::string out = "LUT_3D_SIZE " + std::to_string(lut.size) + "\n";
    const std::size_t triples = lut.values.size() / 3;
    out.reserve(out.size() + triples * 30);
    char buf[3 * 32];
    for (std::size_t i = 0; i < triples; ++i) {
        char* p = buf;
        for (int c = 0; c < 3; ++c) {
            p = std::to_chars(p, buf + sizeof buf, lut.values[i * 3 + c], std::chars_format::general, 9).ptr;
            *p++ = c < 2 ? ' ' : '\n';
        }
        out.append(buf, p);
    }
    return out;
}

}  // namespace vantorel::engine::ops
