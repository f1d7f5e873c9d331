#pragma once
// What the worker's tests share: a temporary catalogue, the real files of
// the test data copied under chosen names, and small XMP texts.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "catalog/catalog.h"
#include "tests/import/import_test_support.h"

namespace arl_import {

inline QString donneesTest(const char* relatif) {
    return QStringLiteral(ARL_TESTDATA_DIR "/") + QString::fromUtf8(relatif);
}

inline bool donneesPresentes(const char* relatif) { return QFileInfo::exists(donneesTest(relatif)); }

inline std::shared_ptr<vantorel::Catalog> nouveauCatalogue(const QTemporaryDir& dossier) {
    std::string erreur;
    std::shared_ptr<vantorel::Catalog> c =
        vantorel::Catalog::open(dossier.filePath(QStringLiteral("test.vtcat")).toStdString(), &erreur);
    EXPECT_TRUE(c) << erreur;
    return c;
}

// Copies a file of the test data to `vers` (folders made); the copy's path.
inline QString copierDonnee(const char* relatif, const QString& vers) {
    QDir().mkpath(QFileInfo(vers).absolutePath());
    QFile::remove(vers);
    EXPECT_TRUE(QFile::copy(donneesTest(relatif), vers)) << relatif;
    QFile::setPermissions(vers, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    return vers;
}

inline void ecrireTexte(const QString& chemin, const QByteArray& texte) {
    QDir().mkpath(QFileInfo(chemin).absolutePath());
    QFile f(chemin);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << chemin.toStdString();
    ASSERT_EQ(f.write(texte), texte.size());
}

inline QByteArray lireTexte(const QString& chemin) {
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A Camera Raw block that translates: an exposure and a contrast, with extra
// attributes put in as given.
inline QByteArray xmpCameraRaw(const QByteArray& attributs = {}) {
    return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
           " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
           "  <rdf:Description rdf:about=\"\" xmlns:crs=\"http://ns.adobe.com/camera-raw-settings/1.0/\"\n"
           "   crs:Version=\"15.0\" crs:ProcessVersion=\"11.0\" crs:HasSettings=\"True\"\n"
           "   crs:Exposure2012=\"+0.50\" crs:Contrast2012=\"+12\" " +
           attributs +
           "/>\n"
           " </rdf:RDF>\n"
           "</x:xmpmeta>\n";
}

}  // namespace arl_import
