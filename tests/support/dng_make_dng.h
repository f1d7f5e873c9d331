#pragma once
// A camera DNG written by make-dng (../shared/tools/make-dng, whose path the
// test program gets as ARL_MAKE_DNG) from a real photo, once per run and
// removed at the end of the run; an empty path without the tool or the photo,
// so that its tests skip.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "tests/support/chemin_construction.h"

namespace vantorel::testsupport {

// Removes the file f when the test program ends.
inline void supprimerEnFinDeProgramme(std::filesystem::path f) {
    struct Nettoyage : testing::Environment {
        explicit Nettoyage(std::filesystem::path chemin) : fichier(std::move(chemin)) {}
        void TearDown() override {
            std::error_code ec;
            std::filesystem::remove(fichier, ec);
        }
        std::filesystem::path fichier;
    };
    testing::AddGlobalTestEnvironment(new Nettoyage(std::move(f)));
}

// `taille` is make-dng's "--size WxH"; `nom` tells the runs' files apart.
inline std::filesystem::path ecrireDngMakeDng(const std::filesystem::path& photo, const std::string& taille,
                                              const std::string& nom) {
    std::filesystem::path p;
#ifdef ARL_MAKE_DNG
    if (std::filesystem::exists(photo)) {
        p = std::filesystem::temp_directory_path() / ("arl-" + nom + "-" + std::to_string(::getpid()) + ".dng");
        const std::string commande = std::string("'") + cheminConstruit(ARL_MAKE_DNG) + "' --size " + taille + " '" +
                                     photo.string() + "' '" + p.string() + "' > /dev/null";
        if (std::system(commande.c_str()) != 0 || !std::filesystem::exists(p)) {
            p.clear();
        } else {
            supprimerEnFinDeProgramme(p);
        }
    }
#else
    (void)photo, (void)taille, (void)nom;
#endif
    return p;
}

// A DNG the build made with make-dng (its path as cheminConstruit reads it),
// copied for this run under the name ecrireDngMakeDng gives and removed at the
// end of the run; an empty path when the build has no such file.
inline std::filesystem::path copierDngConstruit(const char* construit, const std::string& nom) {
    const std::filesystem::path source = cheminConstruit(construit);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(source, ec)) return {};
    std::filesystem::path p =
        std::filesystem::temp_directory_path() / ("arl-" + nom + "-" + std::to_string(::getpid()) + ".dng");
    if (!std::filesystem::copy_file(source, p, std::filesystem::copy_options::overwrite_existing, ec)) return {};
    supprimerEnFinDeProgramme(p);
    return p;
}

}  // namespace vantorel::testsupport
