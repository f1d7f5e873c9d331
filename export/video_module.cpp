/*
 * Finds the video module on disk, opens it with dlopen and checks its function table before
 * handing it out. moduleVideo picks the path and leaves the opening to chargerModuleVideo;
 * moduleVideoCharge tests the same paths without loading anything.
 */
#include "export/video_module.h"

#include <QFile>

#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vantorel::video::detail {
namespace {

constexpr const char* kNomModuleVideo = "libarlvideo.so";

// The candidate paths, the build's first.
std::vector<std::string> cheminsModuleVideo() {
    std::error_code ec;
    // Paths start from the running executable, not the current directory; if the link cannot be
    // read, the list is empty and moduleVideo reports the module absent.
    const std::filesystem::path programme = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    const std::filesystem::path dossier = programme.parent_path();
    return {(dossier / ".." / "plugins" / "video" / kNomModuleVideo).lexically_normal().string(),
            (dossier / ".." / "lib" / "ardelune-studio" / "plugins" / "video" / kNomModuleVideo).lexically_normal().string()};
}

}  // namespace

const ModuleVideo* chargerModuleVideo(const QString& chemin, QString* raison) {
    const auto echec = [&](const QString& pourquoi) -> const ModuleVideo* {
        if (raison != nullptr)
            *raison = QStringLiteral("Écriture et lecture vidéo indisponibles : %1 (%2).").arg(pourquoi, chemin);
        return nullptr;
    };
    // Opened once: dlopen hands back the same library, never closed.
    void* bibliotheque = ::dlopen(QFile::encodeName(chemin).constData(), RTLD_NOW | RTLD_LOCAL);
    if (bibliotheque == nullptr) {
        // Read at once, because dlerror reports the latest error and then clears it.
        const char* texte = ::dlerror();
        return echec(QStringLiteral("module vidéo introuvable ou illisible, %1")
                         .arg(texte != nullptr ? QString::fromLocal8Bit(texte) : QStringLiteral("raison inconnue")));
    }
    const auto entree = reinterpret_cast<PointEntreeModuleVideo>(::dlsym(bibliotheque, "arl_module_video"));
    const ModuleVideo* module = entree != nullptr ? entree() : nullptr;
    // The version is compared before the function pointers, as another version may lay out the
    // table differently.
    if (module == nullptr || module->version != kVersionModuleVideo || module->creerEcrivain == nullptr ||
        module->lireInfos == nullptr)
        return echec(QStringLiteral("module vidéo d'une autre version"));
    return module;
}

const ModuleVideo* moduleVideo(QString* raison) {
    const std::vector<std::string> chemins = cheminsModuleVideo();
    // The first existing path decides: if it fails to load, the next one is not tried.
    for (const std::string& chemin : chemins)
        if (std::filesystem::exists(chemin)) return chargerModuleVideo(QString::fromStdString(chemin), raison);
    if (raison != nullptr)
        *raison = QStringLiteral("Écriture et lecture vidéo indisponibles : module vidéo %1 absent%2.")
                      .arg(QString::fromLatin1(kNomModuleVideo),
                           chemins.empty() ? QString() : QStringLiteral(" de ") + QString::fromStdString(chemins.front()));
    return nullptr;
}

bool moduleVideoCharge() {
    // With RTLD_NOLOAD, dlopen returns a handle just for a library already in the process, so
    // asking does not load it.
    for (const std::string& chemin : cheminsModuleVideo())
        if (void* deja = ::dlopen(chemin.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
            ::dlclose(deja);  // only the reference RTLD_NOLOAD took
            return true;
        }
    return false;
}

}  // namespace vantorel::video::detail
