// Video files read back: any bytes as an MP4 or QuickTime file, through
// FFmpeg's demuxer, with the frame count and durations checked for sense.

#include <QImage>

#include <cmath>
#include <cstdint>
#include <filesystem>

#include "export/video/video_ffmpeg.h"
#include "export/video_writer.h"
#include "fuzz_support.h"

namespace {

// A short video written by the program itself, with or without sound.
void videoInfosSeed(const char* nom, int images, const QString& son) {
    // The video is written straight into the seed directory, because the writer takes a path and
    // not bytes. A failed step gives up on the seed quietly.
    const std::filesystem::path chemin = std::filesystem::path(arl_fuzz::seedDir()) / nom;
    vantorel::video::EcrivainVideo e;
    if (!e.ouvrir(QString::fromStdString(chemin.string()), 32, 32, 10, nullptr)) return;
    if (!son.isEmpty() && !e.ajouterPisteAudio(son, 0.6, nullptr)) return;
    for (int n = 0; n < images; ++n) {
        QImage image(32, 32, QImage::Format_RGB32);
        // Each image gets its own colour. The components stay within 0 to 255 for the four and six
        // images used: n = 5 gives 200 and 50, but n = 7 would give 280 and -10.
        image.fill(qRgb(n * 40, 90, 200 - n * 30));
        if (!e.ecrireImage(image, nullptr)) return;
    }
    e.finaliser(nullptr);
}

}  // namespace

// The WAV header is built by hand in little-endian order: 8820 frames of 4 bytes at 44100 Hz, or
// 0.2 seconds. Multiplying by 0x10001 fills both channels at once: a sample of 5 becomes
// 0x00050005.
ARL_FUZZ_SEEDS({
    videoInfosSeed("muette.mp4", 4, {});
    // A tiny WAV as the soundtrack.
    std::string wav = "RIFF";
    const auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) wav += char((v >> (8 * i)) & 0xFF); };
    const auto u16 = [&](uint32_t v) { wav += char(v & 0xFF), wav += char((v >> 8) & 0xFF); };
    u32(36 + 4 * 8820);
    wav += "WAVEfmt ";
    u32(16), u16(1), u16(2), u32(44100), u32(44100 * 4), u16(4), u16(16);
    wav += "data";
    u32(4 * 8820);
    for (int i = 0; i < 8820; ++i) u32(uint32_t(int16_t(8000 * std::sin(i * 0.06))) * 0x10001u);
    const std::filesystem::path son = arl_fuzz::scratchDir() / "seed.wav";
    arl_fuzz::writeFile(son, reinterpret_cast<const uint8_t*>(wav.data()), wav.size());
    videoInfosSeed("sonore.mp4", 6, QString::fromStdString(son.string()));
})

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The reader works from a path, so each run overwrites the same scratch file. If it can't be
    // written, the run ends without a verdict.
    const std::filesystem::path chemin = arl_fuzz::scratchDir() / "video.mp4";
    if (!arl_fuzz::writeFile(chemin, data, size)) return 0;
    const vantorel::video::InfosVideo infos = vantorel::video::lireInfosFfmpeg(QString::fromStdString(chemin.string()));
    if (infos.ok) {
        // Written as !(duree > 0) so that NaN traps as well, which duree <= 0 would let through. A
        // frame count of -1 is accepted, nothing lower.
        if (!(infos.duree > 0) || infos.largeur < 0 || infos.hauteur < 0 || infos.nombreImages < -1) __builtin_trap();
        if (!std::isfinite(infos.cadence) || infos.cadence < 0) __builtin_trap();
        // Without a soundtrack its duration must be exactly 0.
        if (!infos.audio && infos.dureeAudio != 0) __builtin_trap();
    } else if (infos.erreur.isEmpty()) {
        // A file that can't be read must come with a message.
        __builtin_trap();
    }
    return 0;
}
