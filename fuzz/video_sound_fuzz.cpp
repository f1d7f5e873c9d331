// Soundtracks: any bytes as a sound file, decoded, resampled, cut and faded
// as the video writer reads them.

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "export/video/video_sound.h"
#include "fuzz_support.h"

namespace {

// Builds small WAV files in memory as seeds; each run then saves its input to a scratch file,
// opens it for 1.5 seconds of sound and reads it block by block until the end or a failure. The
// expected length does not depend on the file: 1.5 × 44100 = 66150 frames, whatever the rate or
// channel count of the input.
std::string videoSoundWav(int format, int canaux, int frequence, int bits, int trames) {
    std::string o = "RIFF";
    const auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) o += char((v >> (8 * i)) & 0xFF); };
    const auto u16 = [&](uint32_t v) { o += char(v & 0xFF), o += char((v >> 8) & 0xFF); };
    const uint32_t bloc = uint32_t(canaux * bits / 8);
    // The RIFF size leaves out its own 8-byte header: 4 bytes for WAVE, 24 for the fmt chunk and 8
    // for the data header make 36. With 4410 stereo 16-bit frames it is 36 + 17640 = 17676.
    u32(36 + bloc * uint32_t(trames));
    o += "WAVEfmt ";
    u32(16), u16(uint32_t(format)), u16(uint32_t(canaux)), u32(uint32_t(frequence)), u32(uint32_t(frequence) * bloc);
    u16(bloc), u16(uint32_t(bits));
    o += "data";
    u32(bloc * uint32_t(trames));
    for (int i = 0; i < trames; ++i)
        for (int c = 0; c < canaux; ++c) {
            // The channel number shifts the phase, so channels differ. At 0.4 the 16-bit samples
            // stay within about 13107 either way.
            const double v = 0.4 * std::sin(i * 0.05 + c);
            // Format 3 writes 4-byte floats and anything else 16-bit integers, so bits must be 32
            // or 16 to match, or the sizes in the header would be wrong.
            if (format == 3) {
                const float f = float(v);
                o.append(reinterpret_cast<const char*>(&f), 4);
            } else {
                u16(uint32_t(uint16_t(int16_t(v * 32767))));
            }
        }
    return o;
}

}  // namespace

ARL_FUZZ_SEEDS({
    arl_fuzz::seed("stereo16.wav", videoSoundWav(1, 2, 44100, 16, 4410));
    arl_fuzz::seed("mono48k.wav", videoSoundWav(1, 1, 48000, 16, 4800));
    arl_fuzz::seed("float22k.wav", videoSoundWav(3, 2, 22050, 32, 2205));
    arl_fuzz::seed("six.wav", videoSoundWav(1, 6, 8000, 16, 800));
})

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vantorel::video::detail;
    const std::filesystem::path chemin = arl_fuzz::scratchDir() / "son";
    if (!arl_fuzz::writeFile(chemin, data, size)) return 0;
    Echeance echeance(std::chrono::milliseconds(2000));
    SourceSonore source;
    std::string raison;
    if (!source.ouvrir(chemin.string(), 1.5, echeance, &raison)) {
        if (raison.empty()) __builtin_trap();
        return 0;
    }
    // Room for 1024 frames of two interleaved floats, which is why the check below runs to 2 * n.
    std::vector<float> bloc(2 * 1024);
    int64_t total = 0;
    for (;;) {
        const int n = source.lire(bloc.data(), 1024, &raison);
        if (n < 0 || n > 1024) {
            // A failure partway must give its reason; the frames read before it still count in the
            // final check.
            if (n < 0 && raison.empty()) __builtin_trap();
            break;
        }
        if (n == 0) break;
        for (int i = 0; i < 2 * n; ++i)
            if (!std::isfinite(bloc[std::size_t(i)])) __builtin_trap();
        total += n;
    }
    // Fewer frames than announced are accepted, more are not.
    if (total > source.tramesTotales() || source.tramesTotales() != 66150) __builtin_trap();
    return 0;
}
