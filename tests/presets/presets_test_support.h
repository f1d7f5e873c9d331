#pragma once
// Scratch folders and file helpers shared by the preset tests.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>
#include "tests/support/octets_fichier.h"

namespace vantorel::presets::testsupport {

// A Camera Raw packet around attributes and elements, the Camera Raw
// namespace bound to prefixe.
inline std::string paquetCrs(const std::string& attributs, const std::string& elements = "",
                             const std::string& prefixe = "crs") {
    return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
           "<rdf:Description rdf:about=\"\" xmlns:" +
           prefixe + "=\"http://ns.adobe.com/camera-raw-settings/1.0/\" " + attributs + ">" + elements +
           "</rdf:Description></rdf:RDF></x:xmpmeta>";
}

// The path of a file under ../shared/testdata.
inline std::filesystem::path donneesTest(const std::string& relatif) {
    return std::filesystem::path(ARL_TESTDATA_DIR) / relatif;
}

// A fresh folder under /tmp, removed with everything in it.
class DossierTemporaire {
public:
    DossierTemporaire() {
        char modele[] = "/tmp/arl-presets-XXXXXX";
        if (::mkdtemp(modele)) chemin_ = modele;
    }
    ~DossierTemporaire() {
        std::error_code ec;
        if (!chemin_.empty()) std::filesystem::remove_all(chemin_, ec);
    }
    DossierTemporaire(const DossierTemporaire&) = delete;
    DossierTemporaire& operator=(const DossierTemporaire&) = delete;
    const std::filesystem::path& chemin() const { return chemin_; }

private:
    std::filesystem::path chemin_;
};

inline void ecrireTexte(const std::filesystem::path& p, const std::string& texte) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << texte;
}

inline std::string lireTexte(const std::filesystem::path& p) { return ::vantorel::testsupport::octetsDuFichier(p); }

// Paths of every entry under root (links not followed), relative, sorted.
inline std::set<std::string> entrees(const std::filesystem::path& root) {
    std::set<std::string> out;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        out.insert(std::filesystem::relative(it->path(), root).string());
    return out;
}

// The messages of a " ; "-joined error text, as a set (their order is the
// file system's).
inline std::multiset<std::string> messages(const std::string& erreur) {
    std::multiset<std::string> out;
    if (erreur.empty()) return out;
    std::size_t debut = 0;
    for (;;) {
        const std::size_t p = erreur.find(" ; ", debut);
        out.insert(erreur.substr(debut, p == std::string::npos ? std::string::npos : p - debut));
        if (p == std::string::npos) break;
        debut = p + 3;
    }
    return out;
}

}  // namespace vantorel::presets::testsupport
