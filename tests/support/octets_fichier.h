#pragma once
// The bytes of a whole file in one block read at its size (a character at a
// time through a stream iterator costs seconds on tens of megabytes).

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace vantorel::testsupport {

// Empty when the file cannot be read; whatever it grew by while read is read
// on.
inline std::string octetsDuFichier(const std::filesystem::path& chemin) {
    std::ifstream f(chemin, std::ios::binary);
    std::string out;
    std::error_code ec;
    const std::uintmax_t taille = std::filesystem::file_size(chemin, ec);
    if (!f) return out;
    if (!ec) {
        out.resize(std::size_t(taille));
        f.read(out.data(), std::streamsize(taille));
        out.resize(std::size_t(f.gcount()));
        if (out.size() < taille) return out;
    }
    char bloc[1 << 16];
    while (f.read(bloc, sizeof bloc) || f.gcount() > 0) out.append(bloc, std::size_t(f.gcount()));
    return out;
}

}  // namespace vantorel::testsupport
