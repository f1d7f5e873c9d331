// The file an import examines before it reads it: its first bytes, then the
// file itself through the regular-file check and, for an unknown start,
// LibRaw's identification. Never crashes; a start that debutDePhoto takes is
// a photo for the examination too.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QString>

#include "fuzz_support.h"
#include "import/import_formats.h"

ARL_FUZZ_SEEDS({
    arl_fuzz::seedTestdata("jpeg", {".jpg"}, 1 << 16);
    arl_fuzz::seedTestdata("raw", {".dng", ".nef", ".cr2", ".arw", ".orf", ".rw2", ".raf"}, 1 << 20);
    arl_fuzz::seed("passwd", "root:x:0:0:root:/root:/bin/bash\n");
    arl_fuzz::seed("webp", std::string("RIFF\x10\0\0\0WEBPVP8 ", 16));
    arl_fuzz::seed("crw", std::string("II\x1a\0\0\0HEAPCCDR", 14));
})

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vantorel::formats;
    const bool debut = debutDePhoto(data, size);
    const std::filesystem::path fichier = arl_fuzz::scratchDir() / "source.jpg";
    if (!arl_fuzz::writeFile(fichier, data, size)) return 0;
    const SourcePhoto s = examinerSourcePhoto(QString::fromStdString(fichier.string()));
    if (debut && s != SourcePhoto::photo) std::abort();
    if (s == SourcePhoto::pasUnFichier || s == SourcePhoto::illisible) std::abort();  // a plain file was written
    return 0;
}
