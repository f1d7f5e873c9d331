/*
 * Opens, builds, saves and describes ICC profiles through Little CMS. Bytes pass a header check
 * before the library parses them, and a failure comes back as a null handle, an empty vector or an
 * empty string. Functions that return a Profil hand over ownership, while those that take a
 * cmsHPROFILE only borrow it and leave it open. No state is kept between calls.
 */
#include "engine/color/lcms_support.h"

#include <cstdint>
#include <cwchar>

namespace vantorel::lcms {

namespace {

// ICC header fields are big-endian whatever the host, so the bytes are shifted together: 52 47 42
// 20 in hex gives 0x52474220, the value of cmsSigRgbData. The casts keep the shift by 24 out of
// signed arithmetic.
uint32_t lcmsBe32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// The header fields that Little CMS hands back as enums, read as integers:
// a value outside the enumerators must not reach an enum (undefined
// behaviour), so such a profile is refused here.
bool lcmsEnTeteConnue(const std::vector<uint8_t>& octets) {
    // An ICC header takes 128 bytes, so past this test the reads at offsets 12, 16 and 20 stay
    // inside the vector.
    if (octets.size() < 128) return false;
    constexpr uint32_t classes[] = {cmsSigInputClass,      cmsSigDisplayClass,  cmsSigOutputClass,
                                    cmsSigLinkClass,       cmsSigAbstractClass, cmsSigColorSpaceClass,
                                    cmsSigNamedColorClass};
    constexpr uint32_t espaces[] = {
        cmsSigXYZData,    cmsSigLabData,    cmsSigLuvData,    cmsSigYCbCrData,  cmsSigYxyData,    cmsSigRgbData,
        cmsSigGrayData,   cmsSigHsvData,    cmsSigHlsData,    cmsSigCmykData,   cmsSigCmyData,    cmsSigMCH1Data,
        cmsSigMCH2Data,   cmsSigMCH3Data,   cmsSigMCH4Data,   cmsSigMCH5Data,   cmsSigMCH6Data,   cmsSigMCH7Data,
        cmsSigMCH8Data,   cmsSigMCH9Data,   cmsSigMCHAData,   cmsSigMCHBData,   cmsSigMCHCData,   cmsSigMCHDData,
        cmsSigMCHEData,   cmsSigMCHFData,   cmsSigNamedData,  cmsSig1colorData, cmsSig2colorData, cmsSig3colorData,
        cmsSig4colorData, cmsSig5colorData, cmsSig6colorData, cmsSig7colorData, cmsSig8colorData, cmsSig9colorData,
        cmsSig10colorData, cmsSig11colorData, cmsSig12colorData, cmsSig13colorData, cmsSig14colorData,
        cmsSig15colorData, cmsSigLuvKData};
    auto connu = [](uint32_t v, const auto& liste) {
        for (uint32_t x : liste)
            if (x == v) return true;
        return false;
    };
    // Offset 12 holds the class, 16 the colour space and 20 the connection space. The last is
    // compared with the full list of spaces because a device link profile stores a device space
    // there.
    return connu(lcmsBe32(octets.data() + 12), classes) && connu(lcmsBe32(octets.data() + 16), espaces) &&
           connu(lcmsBe32(octets.data() + 20), espaces);
}

}  // namespace

Profil ouvrir(const std::vector<uint8_t>& octets) {
    // The size test comes before the cast below, which would otherwise cut a longer length down to
    // its low 32 bits.
    if (!lcmsEnTeteConnue(octets) || octets.size() > UINT32_MAX) return Profil();
    return Profil(cmsOpenProfileFromMem(octets.data(), static_cast<cmsUInt32Number>(octets.size())));
}

Profil rgbLineaire(const double rouge[2], const double vert[2], const double bleu[2], const double blanc[2]) {
    const cmsCIExyY blancXyY{blanc[0], blanc[1], 1.0};
    const cmsCIExyYTRIPLE primaires{{rouge[0], rouge[1], 1.0}, {vert[0], vert[1], 1.0}, {bleu[0], bleu[1], 1.0}};
    cmsToneCurve* lineaire = cmsBuildGamma(nullptr, 1.0);
    if (lineaire == nullptr) return Profil();
    // One identity curve (gamma 1.0) fills all three slots, so it is freed once, and only after
    // the profile has been created from it.
    cmsToneCurve* courbes[3] = {lineaire, lineaire, lineaire};
    Profil p(cmsCreateRGBProfile(&blancXyY, &primaires, courbes));
    cmsFreeToneCurve(lineaire);
    return p;
}

std::vector<uint8_t> octets(cmsHPROFILE profil) {
    cmsUInt32Number taille = 0;
    // The first call has no buffer and only reports the size needed; the second call writes the
    // bytes.
    if (profil == nullptr || !cmsSaveProfileToMem(profil, nullptr, &taille) || taille == 0) return {};
    std::vector<uint8_t> out(taille);
    if (!cmsSaveProfileToMem(profil, out.data(), &taille)) return {};
    out.resize(taille);
    return out;
}

std::string description(cmsHPROFILE profil) {
    wchar_t tampon[1024 / sizeof(wchar_t)] = {};
    const cmsUInt32Number n =
        cmsGetProfileInfo(profil, cmsInfoDescription, "fr", "FR", tampon, sizeof tampon);
    if (n == 0) return {};
    // A description that fills the buffer is cut here, so the loop below always meets a
    // terminator.
    tampon[sizeof tampon / sizeof(wchar_t) - 1] = L'\0';
    std::string utf8;
    for (const wchar_t* p = tampon; *p != L'\0'; ++p) {
        const uint32_t c = static_cast<uint32_t>(*p);
        // Each code point becomes one to four UTF-8 bytes. For example é, 0xE9, takes the two-byte
        // branch: 0xC0 | 3 is C3 and 0x80 | 0x29 is A9. Values from 0x110000 up match no branch
        // and are dropped.
        if (c < 0x80) {
            utf8 += char(c);
        } else if (c < 0x800) {
            utf8 += char(0xC0 | (c >> 6));
            utf8 += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            if (c >= 0xD800 && c < 0xE000) continue;  // a lone surrogate carries no character
            utf8 += char(0xE0 | (c >> 12));
            utf8 += char(0x80 | ((c >> 6) & 0x3F));
            utf8 += char(0x80 | (c & 0x3F));
        } else if (c < 0x110000) {
            utf8 += char(0xF0 | (c >> 18));
            utf8 += char(0x80 | ((c >> 12) & 0x3F));
            utf8 += char(0x80 | ((c >> 6) & 0x3F));
            utf8 += char(0x80 | (c & 0x3F));
        }
    }
    // Only ASCII blanks are listed, so trimming cannot split a multi-byte character, whose bytes
    // are all 0x80 or above. A text made of blanks ends with debut equal to fin and gives an empty
    // string.
    const auto blanc = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\v' || ch == '\f'; };
    size_t debut = 0, fin = utf8.size();
    while (debut < fin && blanc(utf8[debut])) ++debut;
    while (fin > debut && blanc(utf8[fin - 1])) --fin;
    return utf8.substr(debut, fin - debut);
}

}  // namespace vantorel::lcms
