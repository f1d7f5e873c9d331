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

#include <lcms2.h>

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

// An RGB output profile with a Lab connection space whose A2B0 and B2A0
// tables swap red and green around sRGB (as a LUT-based printer profile is
// built); written with Little CMS.
inline cmsInt32Number profilEchangeB2A(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) {
    cmsCIELab lab;
    cmsLabEncoded2Float(&lab, in);
    cmsUInt16Number rgb[3];
    cmsDoTransform(static_cast<cmsHTRANSFORM>(cargo), &lab, rgb, 1);
    out[0] = rgb[1];
    out[1] = rgb[0];
    out[2] = rgb[2];
    return TRUE;
}

inline cmsInt32Number profilEchangeA2B(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) {
    const cmsUInt16Number rgb[3] = {in[1], in[0], in[2]};
    cmsCIELab lab;
    cmsDoTransform(static_cast<cmsHTRANSFORM>(cargo), rgb, &lab, 1);
    cmsFloat2LabEncoded(out, &lab);
    return TRUE;
}

inline bool ecrireProfilEchange(const QString& chemin) {
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM versRgb = cmsCreateTransform(lab, TYPE_Lab_DBL, srgb, TYPE_RGB_16, INTENT_RELATIVE_COLORIMETRIC, 0);
    cmsHTRANSFORM versLab = cmsCreateTransform(srgb, TYPE_RGB_16, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    cmsHPROFILE p = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(p, 4.3);
    cmsSetDeviceClass(p, cmsSigOutputClass);
    cmsSetColorSpace(p, cmsSigRgbData);
    cmsSetPCS(p, cmsSigLabData);
    cmsWriteTag(p, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    cmsMLU* desc = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(desc, "en", "US", "Imprimante RG echange");
    cmsWriteTag(p, cmsSigProfileDescriptionTag, desc);
    cmsMLUfree(desc);
    cmsPipeline* b2a = cmsPipelineAlloc(nullptr, 3, 3);
    cmsStage* clutB2a = cmsStageAllocCLut16bit(nullptr, 33, 3, 3, nullptr);
    cmsStageSampleCLut16bit(clutB2a, profilEchangeB2A, versRgb, 0);
    // The table between identity curves, as the lutBtoA and lutAtoB tag
    // types store it.
    cmsPipelineInsertStage(b2a, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
    cmsPipelineInsertStage(b2a, cmsAT_END, clutB2a);
    cmsPipelineInsertStage(b2a, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
    cmsPipeline* a2b = cmsPipelineAlloc(nullptr, 3, 3);
    cmsStage* clutA2b = cmsStageAllocCLut16bit(nullptr, 33, 3, 3, nullptr);
    cmsStageSampleCLut16bit(clutA2b, profilEchangeA2B, versLab, 0);
    cmsPipelineInsertStage(a2b, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
    cmsPipelineInsertStage(a2b, cmsAT_END, clutA2b);
    cmsPipelineInsertStage(a2b, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
    const bool ecrit = cmsWriteTag(p, cmsSigBToA0Tag, b2a) && cmsWriteTag(p, cmsSigAToB0Tag, a2b) &&
                       cmsSaveProfileToFile(p, QFile::encodeName(chemin).constData());
    cmsPipelineFree(b2a);
    cmsPipelineFree(a2b);
    cmsCloseProfile(p);
    cmsDeleteTransform(versRgb);
    cmsDeleteTransform(versLab);
    cmsCloseProfile(lab);
    cmsCloseProfile(srgb);
    return ecrit;
}

}  // namespace vantorel::print::test
