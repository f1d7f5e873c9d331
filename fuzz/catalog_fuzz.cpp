// Catalogue files: any bytes written as a ".vtcat" file, opened in each mode
// (read-only, import read-only and writable, read-write with migration), then
// queried. Each mode gets a fresh copy of the bytes.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "catalog/catalog.h"
#include "catalog/photo_filter.h"
#include "fuzz_support.h"
#include "tests/support/catalog_generator.h"

namespace {

// Results are discarded: the point is to make the catalogue read its tables from arbitrary
// content, so only a crash, a sanitizer report or an escaping exception counts as a failure here.
void catalogFuzzQuery(vantorel::Catalog& c) {
    using Field = vantorel::Catalog::SuggestionField;
    c.schemaVersion();
    c.photoCount();
    c.listFolders();
    vantorel::PhotoFilter filter;
    c.countPhotos(filter);
    for (const auto& photo : c.listPhotos(filter)) {
        (void)photo.develop_params.size();  // a text deferred by the listing is read here
        c.photoById(photo.id);
        c.developHistory(photo.id, 5);
    }
    // The same filter is reused with a text and a minimum rating, so the second listing takes the
    // filtered query where the first took the default one.
    filter.searchText = "canon";
    filter.minRating = 1;
    c.listPhotos(filter);
    for (Field f : {Field::CameraModel, Field::Lens, Field::Extension}) c.suggestions(f, 10);
}

}  // namespace

ARL_FUZZ_SEEDS({
    namespace fs = std::filesystem;
    const fs::path dir = arl_fuzz::scratchDir();
    std::error_code ec;
    vantorel::testsupport::SyntheticLibrary shape;
    shape.photos = 12;
    shape.folders = 3;
    shape.cameras = 2;
    shape.developPercent = 50;
    shape.maskPercent = 10;
    shape.developBytes = 600;
    shape.maskBytes = 2000;
    shape.keywordLinks = 10;
    shape.keywords = 4;
    shape.stacks = 1;
    std::string error;
    if (vantorel::testsupport::generateCatalog((dir / "small.vtcat").string(), shape, &error)) {
        // The returned handle is a temporary, destroyed at the end of this statement, so the
        // catalogue is closed again before the next line reads its bytes.
        vantorel::Catalog::open((dir / "small.vtcat").string());  // folds the WAL back into the file
        arl_fuzz::seed("small.vtcat", arl_fuzz::readFile(dir / "small.vtcat"));
    }
    for (int version : {0, 3, 12})
        if (vantorel::testsupport::createCatalogAtVersion((dir / "old.vtcat").string(), version, &error)) {
            arl_fuzz::seed("v" + std::to_string(version) + ".vtcat", arl_fuzz::readFile(dir / "old.vtcat"));
            // Removed after each version, so that the next catalogue is created on a free path and
            // not over the previous one.
            fs::remove(dir / "old.vtcat", ec);
        }
    fs::remove_all(dir, ec);
})

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    const fs::path dir = arl_fuzz::scratchDir();
    const std::string path = (dir / "input.vtcat").string();
    std::error_code ec;
    for (int mode = 0; mode < 4; ++mode) {
        // The empty suffix removes the database itself, the others SQLite's side files. A -wal or
        // -journal left by the previous mode or input could otherwise be applied to the new bytes,
        // and the result would no longer depend on this input alone.
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(path + suffix, ec);
        if (!arl_fuzz::writeFile(path, data, size)) return 0;
        std::string error;
        // Declared inside the loop, so the catalogue is closed at the end of each pass, before the
        // next one deletes and rewrites its files.
        std::unique_ptr<vantorel::Catalog> c;
        switch (mode) {
            case 0: c = vantorel::Catalog::openReadOnly(path, &error); break;
            case 1: c = vantorel::Catalog::openExistingForImport(path, false, &error); break;
            case 2: c = vantorel::Catalog::openExistingForImport(path, true, &error); break;
            default: c = vantorel::Catalog::open(path, &error); break;
        }
        // A null handle is an accepted refusal: the loop simply goes on to the next mode.
        if (c) catalogFuzzQuery(*c);
    }
    return 0;
}
