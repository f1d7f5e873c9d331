#pragma once
// Shared by the printing tests: temporary folders, file bytes, the PDF tools
// of poppler-utils and qpdf run as plain programs (no shell), and catalogue
// resources from a recovery set whose generation a test can advance.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <string>

#include "catalog/photo_record.h"
#include "catalog/resources/catalog_resources.h"
#include "tests/catalog/resources/resources_fixture.h"
#include "tests/export/export_test_support.h"

namespace vantorel::print::test {

// One offscreen application for the whole program (fonts, PDF writers).
class EnvironnementApplication : public ::testing::Environment {
public:
    void SetUp() override {
        if (QGuiApplication::instance() != nullptr) return;
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char nom[] = "vt_print_tests";
        static char* argv[] = {nom, nullptr};
        new QGuiApplication(argc, argv);
    }
};
inline const bool kApplicationInscrite = (::testing::AddGlobalTestEnvironment(new EnvironnementApplication), true);

inline QByteArray lireOctets(const QString& chemin) {
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool ecrireOctets(const QString& chemin, const QByteArray& octets) {
    QFile f(chemin);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(octets) == octets.size();
}

// Tools run as plain programs, as the export tests run them.
using testexport::lancer;
using testexport::outil;
using testexport::Sortie;

// pdfinfo's "Pages:" count, -1 when it cannot tell.
inline int pagesPdf(const QString& chemin) {
    const Sortie s = lancer(outil("pdfinfo"), {chemin});
    for (const QByteArray& ligne : s.sortie.split('\n'))
        if (ligne.startsWith("Pages:")) return ligne.mid(6).trimmed().toInt();
    return -1;
}

// pdfinfo's value of one field ("Creator", "Title"), empty when absent.
inline QString champPdf(const QString& chemin, const QByteArray& champ) {
    const Sortie s = lancer(outil("pdfinfo"), {chemin});
    for (const QByteArray& ligne : s.sortie.split('\n'))
        if (ligne.startsWith(champ + ":")) return QString::fromUtf8(ligne.mid(champ.size() + 1).trimmed());
    return {};
}

// The hidden print files left in a folder.
inline QStringList fichiersCaches(const QString& dossier) {
    return QDir(dossier).entryList({".ar-print-*"}, QDir::Files | QDir::Hidden | QDir::System);
}

// Catalogue resources of a sealed recovery set under `parent`, and a way to
// advance their generation (a watched file whose identity changes).
struct Ressources {
    explicit Ressources(const std::filesystem::path& parent) : set(parent) {
        set.seal();
        std::string catalogue = (set.dir / "catalogue.vtcat").string(), err;
        liaison = resources::CatalogResources::openForCatalog(&catalogue, &err);
        EXPECT_TRUE(liaison) << err;
    }
    void avancer() const {
        testres::writeFile(set.dir / "autre", "x");
        resources::StableFile change = resources::readStable(set.dir / "autre", 10);
        change.identity = "1:2:3:4:5:6:" + std::to_string(++compteur);
        liaison->observe(set.dir / "autre", change);
    }
    testres::RecoverySet set;
    std::shared_ptr<const resources::CatalogResources> liaison;
    mutable int compteur = 0;
};

inline PhotoRecord photoDe(const QString& chemin, std::int64_t id,
                           std::shared_ptr<const resources::CatalogResources> liaison = nullptr) {
    PhotoRecord p;
    p.id = id;
    p.file_path = chemin.toStdString();
    p.file_name = QFileInfo(chemin).fileName().toStdString();
    p.resources = std::move(liaison);
    return p;
}

}  // namespace vantorel::print::test
