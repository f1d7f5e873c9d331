// ICC profiles: any bytes embedded in grey, RGB and CMYK pictures and
// interpreted into each output primaries, vetted as output and proofing
// profiles, and used for gamut checks and conversions against sRGB.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/color/color_transform.h"
#include "engine/decode/image_file.h"
#include "engine/decode/rendered_image.h"
#include "fuzz_support.h"

// Feeds each input as an ICC profile to the picture interpreter, the two profile readers, the
// gamut check and the converter. Results and messages are dropped and nothing is compared, so a
// run fails only on a crash or a sanitizer report. A profile refused by one step still goes on to
// the next.
ARL_FUZZ_SEEDS({
    arl_fuzz::seedTestdata("icc", {".icc", ".icm"});
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/usr/share/color/icc", ec)) {
        const std::string ext = e.path().extension().string();
        // A failed file_size returns the largest value, so the size test also skips unreadable
        // files.
        if ((ext == ".icc" || ext == ".ICM" || ext == ".icm") && e.file_size(ec) <= 64 * 1024)
            arl_fuzz::seed("system_" + e.path().filename().string(), arl_fuzz::readFile(e.path()));
    }
})

namespace {

vantorel::ImageLue iccFuzzImage(vantorel::ImageLue::Modele modele, int bits, const std::vector<uint8_t>& icc) {
    vantorel::ImageLue image;
    image.width = 5;
    image.height = 3;
    image.modele = modele;
    image.bits = bits;
    // The value of modele serves as the number of samples per pixel, over 15 pixels.
    const size_t n = size_t(image.width) * image.height * size_t(modele);
    for (size_t i = 0; i < n; ++i) {
        // Only the vector matching bits is filled. Integer samples wrap to spread over the range:
        // i = 7 gives 259, stored as 3. Floats stay from 0 up to below 1.
        if (bits == 8) image.octets.push_back(uint8_t(i * 37));
        if (bits == 16) image.mots.push_back(uint16_t(i * 4099));
        if (bits == 32) image.flottants.push_back(float(i) / float(n));
    }
    image.espace = vantorel::ImageLue::Icc;
    image.icc = icc;
    return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using vantorel::engine::PrimairesSortie;
    // An empty input has no last byte to read below.
    if (size == 0) return 0;
    const std::vector<uint8_t> icc(data, data + size);
    std::string error;
    // The last byte (tag padding in real profiles) picks the samples and the
    // primaries: every combination costs tables of up to 65,536 entries.
    const unsigned choix = data[size - 1];
    const vantorel::ImageLue::Modele modeles[3] = {vantorel::ImageLue::Gris, vantorel::ImageLue::Rvb,
                                                   vantorel::ImageLue::Cmjn};
    const int bits[3] = {8, 16, 32};
    const PrimairesSortie primaires[4] = {PrimairesSortie::Srgb, PrimairesSortie::DisplayP3,
                                          PrimairesSortie::AdobeRgb, PrimairesSortie::ProPhoto};
    // The byte is split like a mixed-radix number: 41 gives 41 % 3 = 2 (Cmjn), 13 % 3 = 1 (16
    // bits), 4 % 4 = 0 (Srgb), and 41 / 36 = 1 turns demiTaille on.
    const vantorel::ImageLue image = iccFuzzImage(modeles[choix % 3], bits[choix / 3 % 3], icc);
    vantorel::OptionsImageRendue options;
    options.demiTaille = (choix / 36) % 2 == 1;
    vantorel::interpreterImageRendue(image, primaires[choix / 9 % 4], options, &error);

    const std::filesystem::path path = arl_fuzz::scratchDir() / "profile.icc";
    if (arl_fuzz::writeFile(path, data, size)) {
        vantorel::ColorTransform::lireProfilSortie(path.string(), &error);
        vantorel::ColorTransform::lireProfilEpreuve(path.string(), &error);
    }
    const std::vector<uint8_t> srgb = vantorel::espaceDeTravailLineaire(PrimairesSortie::Srgb);
    // Both orders are tried, here and in the conversions, so the input profile takes each role
    // against sRGB.
    vantorel::ColorTransform::gamutContenu(icc, srgb, 0.01);
    vantorel::ColorTransform::gamutContenu(srgb, icc, 0.01);
    vantorel::ImageRgb picture;
    picture.width = 4;
    picture.height = 2;
    picture.bits = 8;
    picture.rgb8.assign(4 * 2 * 3, 128);
    vantorel::ColorTransform::convertirVersProfil(picture, icc, srgb, vantorel::ColorTransform::Perceptuelle, 8, &error);
    vantorel::ColorTransform::convertirVersProfil(picture, srgb, icc, vantorel::ColorTransform::RelativeCompensee, 16,
                                                  &error);
    return 0;
}
