#pragma once
// Shared by the export tests: files in a temporary folder, pictures written
// by Qt's own writers, hand-built containers, and the outside checking tools
// (each test part that needs one skips when it is not installed).

#include <gtest/gtest.h>

#include <QByteArray>
#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdint>
#include <string>

namespace vantorel::testexport {

inline QByteArray lireOctets(const QString& chemin) {
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void ecrireOctets(const QString& chemin, const QByteArray& octets) {
    QFile f(chemin);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << chemin.toStdString();
    ASSERT_EQ(f.write(octets), octets.size());
}

inline std::string enChaine(const QByteArray& b) { return std::string(b.constData(), std::size_t(b.size())); }
inline QByteArray enOctets(const std::string& s) { return QByteArray(s.data(), qsizetype(s.size())); }

// A photo-like picture: gradients, hard edges, noise; alpha when asked.
inline QImage imageEssai(int w, int h, bool alpha = false) {
    QImage im(w, h, alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    uint32_t etat = 7;
    for (int y = 0; y < h; ++y) {
        uchar* ligne = im.scanLine(y);
        for (int x = 0; x < w; ++x) {
            etat = etat * 1664525u + 1013904223u;
            const int bruit = int(etat >> 28);
            const int bord = ((x / 7) + (y / 5)) % 2 ? 60 : 0;
            uchar* p = ligne + x * (alpha ? 4 : 3);
            p[0] = uchar(std::min(255, x * 255 / std::max(1, w - 1) / 2 + bord + bruit));
            p[1] = uchar(std::min(255, y * 255 / std::max(1, h - 1) / 2 + bruit));
            p[2] = uchar(std::min(255, 128 + bord + bruit));
            if (alpha) p[3] = uchar(x < w / 2 ? 255 : 64 + (y * 100) / std::max(1, h));
        }
    }
    return im;
}

// The picture encoded by Qt's writer for `format`; empty when Qt has no such writer.
inline QByteArray encoderQt(const QImage& image, const char* format, int qualite = -1) {
    QByteArray octets;
    QBuffer tampon(&octets);
    tampon.open(QIODevice::WriteOnly);
    QImageWriter w(&tampon, format);
    if (qualite >= 0) w.setQuality(qualite);
    if (!w.write(image)) return {};
    return octets;
}

inline bool qtEcrit(const char* format) { return QImageWriter::supportedImageFormats().contains(format); }

// An ICC profile installed by Debian (colord-data, icc-profiles-free).
inline QByteArray profilSysteme(const char* nom) {
    for (const char* dossier : {"/usr/share/color/icc/colord/", "/usr/share/color/icc/"}) {
        const QByteArray p = lireOctets(QString::fromUtf8(dossier) + QString::fromUtf8(nom));
        if (!p.isEmpty()) return p;
    }
    return {};
}

// Bytes that only look like a profile: a length, a counter pattern.
inline QByteArray profilFactice(qsizetype taille, char graine = 0) {
    QByteArray p(taille, '\0');
    for (qsizetype i = 0; i < taille; ++i) p[i] = char((i * 131 + graine + i / 251) & 0xFF);
    return p;
}

// The path of an installed tool, empty when absent.
inline QString outil(const char* nom) { return QStandardPaths::findExecutable(QString::fromUtf8(nom)); }

struct Sortie {
    int code = -1;
    QByteArray sortie;  // standard output
    QByteArray erreurs;
};

inline Sortie lancer(const QString& programme, const QStringList& arguments) {
    QProcess p;
    p.start(programme, arguments);
    Sortie s;
    if (!p.waitForFinished(120000)) {
        // Not started, or still running: the reason goes with the empty output.
        s.erreurs = p.errorString().toUtf8();
        p.kill();
        p.waitForFinished();
        return s;
    }
    s.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    s.sortie = p.readAllStandardOutput();
    s.erreurs = p.readAllStandardError();
    return s;
}

// A baseline TIFF, w x h RGB 8-bit uncompressed, in either byte order,
// optionally with an existing tag 34675 holding `iccAncien`.
inline QByteArray tiffMain(bool grandBoutiste, int w, int h, const QByteArray& iccAncien = {}) {
    QByteArray f;
    auto u16 = [&](uint32_t v) {
        if (grandBoutiste) f += char(v >> 8), f += char(v & 0xFF);
        else f += char(v & 0xFF), f += char(v >> 8);
    };
    auto u32 = [&](uint32_t v) {
        if (grandBoutiste) for (int i = 3; i >= 0; --i) f += char((v >> (8 * i)) & 0xFF);
        else for (int i = 0; i < 4; ++i) f += char((v >> (8 * i)) & 0xFF);
    };
    f += grandBoutiste ? "MM" : "II";
    u16(42);
    const uint32_t pixels = uint32_t(w * h * 3);
    // Layout: header, pixels, bits-per-sample values, old profile, IFD.
    const uint32_t offPixels = 8, offBits = offPixels + pixels + (pixels & 1);
    const uint32_t offIcc = offBits + 6;
    const uint32_t offIfd = offIcc + uint32_t(iccAncien.size()) + (iccAncien.size() & 1);
    u32(offIfd);
    for (uint32_t i = 0; i < pixels; ++i) f += char((i * 37) & 0xFF);
    if (pixels & 1) f += '\0';
    u16(8), u16(8), u16(8);
    f += iccAncien;
    if (iccAncien.size() & 1) f += '\0';
    struct E {
        uint16_t tag, type;
        uint32_t count, value;
    };
    std::vector<E> e = {{256, 3, 1, uint32_t(w)}, {257, 3, 1, uint32_t(h)}, {258, 3, 3, offBits},
                        {259, 3, 1, 1},           {262, 3, 1, 2},           {273, 4, 1, offPixels},
                        {277, 3, 1, 3},           {278, 3, 1, uint32_t(h)}, {279, 4, 1, pixels},
                        {284, 3, 1, 1}};
    if (!iccAncien.isEmpty()) e.push_back({34675, 7, uint32_t(iccAncien.size()), offIcc});
    u16(uint32_t(e.size()));
    for (const E& x : e) {
        u16(x.tag), u16(x.type), u32(x.count);
        if (x.type == 3 && x.count == 1) {
            u16(x.value), u16(0);  // a SHORT sits in the first two bytes of the field
        } else {
            u32(x.value);
        }
    }
    u32(0);
    return f;
}

}  // namespace vantorel::testexport
