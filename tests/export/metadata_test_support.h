#pragma once
// Shared by the metadata and gain-map tests of the export: originals with
// EXIF, IPTC and XMP built in code, outside readers (exiftool, exiv2) as JSON
// or text, the compressed picture of a JPEG, and a rename(2) that fails on
// request (renommage_simule_test.cpp).

#include <gtest/gtest.h>

#include <exiv2/image.hpp>

#include <QColorSpace>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <atomic>
#include <string>

#include "metadata/exiv2_xmp.h"
#include "tests/export/export_test_support.h"

// Failures print texts, not their UTF-16 units.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace vantorel::testexport {

// While one lives, rename(2) of a source path ending in `suffixe` fails
// with EACCES and leaves both paths alone.
extern std::atomic<const char*> gSuffixeRenommageEchoue;
struct RenommageEchoue {
    explicit RenommageEchoue(const char* suffixe) { gSuffixeRenommageEchoue = suffixe; }
    ~RenommageEchoue() { gSuffixeRenommageEchoue = nullptr; }
    RenommageEchoue(const RenommageEchoue&) = delete;
    RenommageEchoue& operator=(const RenommageEchoue&) = delete;
};

// From the first SOS on: the compressed picture of a JPEG.
inline std::string scanJpeg(const std::string& jpeg) {
    std::size_t at = 2;
    while (at + 4 <= jpeg.size() && uint8_t(jpeg[at]) == 0xFF) {
        if (uint8_t(jpeg[at + 1]) == 0xDA) return jpeg.substr(at);
        at += 2 + ((std::size_t(uint8_t(jpeg[at + 2])) << 8) | uint8_t(jpeg[at + 3]));
    }
    return {};
}

// The markers of a JPEG's header segments, in order ("E0 E1 E1 E2 DB ...").
inline std::vector<int> marqueursJpeg(const std::string& jpeg) {
    std::vector<int> m;
    std::size_t at = 2;
    while (at + 4 <= jpeg.size() && uint8_t(jpeg[at]) == 0xFF && uint8_t(jpeg[at + 1]) != 0xDA) {
        m.push_back(uint8_t(jpeg[at + 1]));
        at += 2 + ((std::size_t(uint8_t(jpeg[at + 2])) << 8) | uint8_t(jpeg[at + 3]));
    }
    return m;
}

// A JPEG written by Qt in sRGB at 300 dpi.
inline QByteArray jpegQt(int w, int h, int qualite = 90) {
    QImage image = imageEssai(w, h);
    image.setColorSpace(QColorSpace::SRgb);
    image.setDotsPerMeterX(11811);
    image.setDotsPerMeterY(11811);
    return encoderQt(image, "jpeg", qualite);
}

// Sets metadata into an image file with libexiv2 (as a camera or an editor
// would have written them): EXIF, IPTC and XMP keys with their texts.
struct EntreeMeta {
    const char* cle;
    const char* valeur;
};
inline void poserMetadonnees(const QString& chemin, std::initializer_list<EntreeMeta> entrees) {
    auto lock = metadata::lockExiv2();
    auto image = Exiv2::ImageFactory::open(chemin.toStdString());
    image->readMetadata();
    for (const EntreeMeta& e : entrees) {
        const std::string cle = e.cle;
        if (cle.rfind("Exif.", 0) == 0)
            image->exifData()[cle] = std::string(e.valeur);
        else if (cle.rfind("Iptc.", 0) == 0)
            image->iptcData()[cle] = std::string(e.valeur);
        else
            image->xmpData()[cle] = std::string(e.valeur);
    }
    image->writeMetadata();
}

// Every tag exiftool reads, "Group1:Tag" -> value (empty when exiftool is absent).
inline QJsonObject exiftool(const QString& chemin, const QStringList& options = {}) {
    const QString programme = outil("exiftool");
    if (programme.isEmpty()) return {};
    const Sortie s = lancer(programme, QStringList{"-j", "-G1", "-a", "-n"} + options + QStringList{chemin});
    const QJsonArray a = QJsonDocument::fromJson(s.sortie).array();
    return a.isEmpty() ? QJsonObject() : a.first().toObject();
}

// The same as exiftool() for several files in one run of the program (its
// start takes most of a small file's read): each file's object by its path.
inline QHash<QString, QJsonObject> exiftoolPlusieurs(const QStringList& chemins) {
    QHash<QString, QJsonObject> out;
    const QString programme = outil("exiftool");
    if (programme.isEmpty() || chemins.isEmpty()) return out;
    const Sortie s = lancer(programme, QStringList{"-j", "-G1", "-a", "-n"} + chemins);
    for (const QJsonValue& v : QJsonDocument::fromJson(s.sortie).array()) {
        const QJsonObject o = v.toObject();
        out.insert(o.value(QStringLiteral("SourceFile")).toString(), o);
    }
    return out;
}

inline QString texteJson(const QJsonObject& o, const char* cle) {
    const QJsonValue v = o.value(QString::fromUtf8(cle));
    if (v.isArray()) {
        QStringList l;
        for (const QJsonValue& x : v.toArray()) l << x.toVariant().toString();
        return l.join(QStringLiteral("|"));
    }
    return v.toVariant().toString();
}

// exiv2's own print of every key ("-pa"), one line each; empty when absent.
inline QString exiv2Texte(const QString& chemin) {
    const QString programme = outil("exiv2");
    if (programme.isEmpty()) return {};
    return QString::fromUtf8(lancer(programme, {"-pa", "-q", chemin}).sortie);
}

}  // namespace vantorel::testexport
