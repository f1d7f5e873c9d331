#pragma once
// A program or folder of the build (or of the sources) that a compile
// definition names relative to the running program's own folder
// (arl_chemin_relatif in cmake/ArlBuild.cmake: ARL_APP_BINARY, ARL_MAKE_DNG...),
// made absolute. The compiled text names no checkout, so a clone in another
// folder reuses the compiler cache; the current folder plays no part.

#include <filesystem>
#include <string>
#include <system_error>

namespace vantorel::testsupport {

// The running program's folder, from /proc/self/exe (usable before any
// QCoreApplication, in static initialisers too).
inline const std::filesystem::path& dossierProgrammeCourant() {
    static const std::filesystem::path dossier = [] {
        std::error_code ec;
        const std::filesystem::path programme = std::filesystem::read_symlink("/proc/self/exe", ec);
        return ec ? std::filesystem::path() : programme.parent_path();
    }();
    return dossier;
}

// `relatif`, as a definition of arl_chemin_relatif gives it, made absolute.
inline std::string cheminConstruit(const char* relatif) {
    return (dossierProgrammeCourant() / relatif).lexically_normal().string();
}

}  // namespace vantorel::testsupport

// The same as a QString, for the programs built on Qt (the ThreadSanitizer
// ones are not).
#ifdef QT_CORE_LIB
#include <QString>

namespace vantorel::testsupport {

inline QString cheminConstruitQt(const char* relatif) { return QString::fromStdString(cheminConstruit(relatif)); }

}  // namespace vantorel::testsupport
#endif
