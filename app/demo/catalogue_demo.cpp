// Makes the demonstration catalogue that scripts/run opens: every RAW and JPEG
// file of the given folders, added through the catalogue's own photo writer
// with the capture data read from the files. Usage:
//   arl-catalogue-demo <catalogue.vtcat> <folder>...
// Exit code 0 when the catalogue holds photos, 1 otherwise, 2 on bad use.
#include "catalog/catalog.h"
#include "engine/decode/raw_decoder.h"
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

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage : arl-catalogue-demo <catalogue.vtcat> <dossier>...\n";
        return 2;
    }
    const std::string importe = demoMaintenantUtc();
    std::vector<fs::path> fichiers;
    for (int i = 2; i < argc; ++i) {
        std::error_code ec;
        for (const auto& entree : fs::directory_iterator(argv[i], ec))
            if (entree.is_regular_file()) fichiers.push_back(entree.path());
        if (ec) std::cerr << "dossier illisible " << argv[i] << " : " << ec.message() << "\n";
    }
    std::sort(fichiers.begin(), fichiers.end());
    std::vector<vantorel::PhotoRecord> fiches;
    for (const fs::path& f : fichiers)
        if (auto r = demoFiche(f, importe)) fiches.push_back(std::move(*r));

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
