// Makes the demonstration catalogue that scripts/run opens: every RAW and JPEG
// file of the given folders is copied once into photos/<folder name>/ beside
// the catalogue (sidecars and edits then land in the copies, never in the
// given folders), and the copies are added through the catalogue's own photo
// writer with the capture data read from the files. Usage:
//   arl-catalogue-demo <catalogue.vtcat> <folder>...
// Exit code 0 when the catalogue holds photos, 1 otherwise, 2 on bad use.
#include "catalog/catalog.h"
#include "engine/decode/raw/raw_decoder.h"
#include "metadata/metadata_backend.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <iostream>

namespace fs = std::filesystem;

namespace {

std::string demoMinuscules(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool demoEstJpeg(const std::string& ext) { return ext == "jpg" || ext == "jpeg"; }

std::string demoMaintenantUtc() {
    const std::time_t t = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char texte[32];
    std::strftime(texte, sizeof texte, "%Y-%m-%dT%H:%M:%S", &utc);
    return texte;
}

// The record of one file with its capture data; nullopt for a file that is
// neither a RAW nor a JPEG, or whose RAW header cannot be read.
std::optional<vantorel::PhotoRecord> demoFiche(const fs::path& chemin, const std::string& importe) {
    vantorel::PhotoRecord r;
    r.file_path = fs::absolute(chemin).lexically_normal().string();
    r.file_name = chemin.filename().string();
    r.ext = demoMinuscules(chemin.extension().string().substr(chemin.extension().string().empty() ? 0 : 1));
    std::error_code ec;
    r.file_size = std::int64_t(fs::file_size(chemin, ec));
    r.imported_at = importe;
    std::string erreur;
    if (vantorel::RawDecoder::isRawFile(r.file_path)) {
        const auto m = vantorel::RawDecoder::readMetadata(r.file_path, &erreur);
        if (!m) {
            std::cerr << "ignore " << r.file_path << " : " << erreur << "\n";
            return std::nullopt;
        }
        r.camera_make = m->make;
        r.camera_model = m->model;
        r.lens = m->lens;
        r.iso = m->iso;
        r.aperture = m->aperture;
        r.shutter = m->shutter;
        r.focal_len = m->focalLength;
        r.captured_at = m->captureTime;
        r.width = m->width;
        r.height = m->height;
        r.orientation = m->orientation;
        return r;
    }
    if (!demoEstJpeg(r.ext)) return std::nullopt;
    if (const auto exif = vantorel::MetadataReader::read(r.file_path, &erreur)) {
        r.camera_make = exif->make;
        r.camera_model = exif->model;
        r.lens = exif->lens;
        r.iso = exif->iso;
        r.aperture = exif->fNumber;
        r.shutter = exif->exposureTime;
        r.focal_len = exif->focalLength;
        r.captured_at = exif->dateTimeOriginal;
        r.width = exif->width;
        r.height = exif->height;
        r.orientation = exif->orientation;
    }
    return r;
}

// Copies `source` to `cible` unless a file of the same size is there already;
// the copy is writable by its owner. False with a message on failure.
bool demoCopier(const fs::path& source, const fs::path& cible) {
    std::error_code ec;
    const auto taille = fs::file_size(source, ec);
    if (!ec && fs::is_regular_file(cible) && fs::file_size(cible, ec) == taille && !ec) return true;
    fs::create_directories(cible.parent_path(), ec);
    if (!ec) fs::copy_file(source, cible, fs::copy_options::overwrite_existing, ec);
    if (!ec) fs::permissions(cible, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
    if (ec) {
        std::cerr << "copie impossible " << source.string() << " -> " << cible.string() << " : " << ec.message() << "\n";
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage : arl-catalogue-demo <catalogue.vtcat> <dossier>...\n";
        return 2;
    }
    const std::string importe = demoMaintenantUtc();
    const fs::path copies = fs::absolute(argv[1]).lexically_normal().parent_path() / "photos";
    std::vector<fs::path> fichiers;
    for (int i = 2; i < argc; ++i) {
        std::error_code ec;
        const fs::path dossier = fs::absolute(argv[i]).lexically_normal();
        for (const auto& entree : fs::directory_iterator(dossier, ec))
            if (entree.is_regular_file()) fichiers.push_back(entree.path());
        if (ec) std::cerr << "dossier illisible " << argv[i] << " : " << ec.message() << "\n";
    }
    std::sort(fichiers.begin(), fichiers.end());
    std::vector<vantorel::PhotoRecord> fiches;
    for (const fs::path& f : fichiers) {
        if (!demoFiche(f, importe)) continue;  // neither a RAW nor a JPEG: not copied
        const fs::path copie = copies / f.parent_path().filename() / f.filename();
        if (!demoCopier(f, copie)) continue;
        if (auto r = demoFiche(copie, importe)) fiches.push_back(std::move(*r));
    }

    std::string erreur;
    auto catalogue = vantorel::Catalog::open(argv[1], &erreur);
    if (!catalogue) {
        std::cerr << "catalogue " << argv[1] << " : " << erreur << "\n";
        return 1;
    }
    const auto res = catalogue->addPhotosBatch(fiches, &erreur);
    if (!res.ok) {
        std::cerr << "ajout impossible : " << erreur << "\n";
        return 1;
    }
    std::cerr << "catalogue de demonstration " << argv[1] << " : " << res.inserted << " photos ajoutees, "
              << res.existing << " deja presentes, " << res.failed << " en echec\n";
    return catalogue->photoCount() > 0 ? 0 : 1;
}
