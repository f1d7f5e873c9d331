#pragma once
// Catalogues built in code for the metadata tests, the Qt application the
// filler's deliveries need, and a wait that runs its event loop.

#include <QCoreApplication>
#include <QThread>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "catalog/catalog.h"
#include "catalog/photo_record.h"
#include "tests/metadata/metadata_fixture.h"

namespace vantorel::testmeta {

// The process's QCoreApplication, made on first use.
inline QCoreApplication& applicationCoeur() {
    if (QCoreApplication* app = QCoreApplication::instance()) return *app;
    static int argc = 1;
    static char nom[] = "vt_metadata_tests";
    static char* argv[] = {nom, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

// A new catalogue file in the folder, shared as the main window shares it.
inline std::shared_ptr<Catalog> nouveauCatalogue(const TempDir& dir, const std::string& nom = "catalogue.ardelune") {
    std::string erreur;
    std::shared_ptr<Catalog> c(Catalog::open(dir.file(nom), &erreur).release());
    EXPECT_TRUE(c) << erreur;
    return c;
}

// Adds a master photo for the path (the file need not exist: then it has no
// fingerprint); its id, or -1.
inline std::int64_t ajouterPhoto(Catalog& c, const std::string& chemin, const std::string& prise = {}) {
    PhotoRecord r;
    r.file_path = chemin;
    r.file_name = std::filesystem::path(chemin).filename().string();
    std::string ext = std::filesystem::path(chemin).extension().string();
    if (!ext.empty()) ext.erase(0, 1);
    for (char& ch : ext) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    r.ext = ext;
    std::error_code ec;
    const auto taille = std::filesystem::file_size(chemin, ec);
    r.file_size = ec ? 0 : std::int64_t(taille);
    r.captured_at = prise;
    std::string erreur;
    const auto id = c.addPhoto(r, &erreur);
    EXPECT_TRUE(id) << erreur;
    return id ? *id : -1;
}

// Runs the event loop until the condition holds or the time is up.
inline bool attendreQue(const std::function<bool()>& condition, int ms = 10000) {
    applicationCoeur();
    const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > fin) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    return true;
}

}  // namespace vantorel::testmeta
