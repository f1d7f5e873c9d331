#pragma once
// Shared by the thumbnail tests: one offscreen QGuiApplication with the
// settings in a temporary INI store, temporary folders, photo files made in
// code (JPEG with or without an EXIF orientation, DNG with an embedded
// preview), and waiting for signals.

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/engine/decode/dng_writer.h"

namespace arl_vignettes {

inline int gArgc = 1;
inline char gArg0[] = "vt_ui_library_tests";
inline char* gArgv[2] = {gArg0, nullptr};

inline QGuiApplication& application() {
    static QGuiApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static QTemporaryDir reglages;
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, reglages.path());
        auto* a = new QGuiApplication(gArgc, gArgv);
        a->setOrganizationName(QStringLiteral("ArdeluneTests"));
        a->setApplicationName(QStringLiteral("vignettes"));
        return a;
    }();
    return *app;
}

// Fresh settings for each test.
class VignettesTest : public ::testing::Test {
protected:
    void SetUp() override {
        application();
        QSettings().clear();
    }
    void TearDown() override { QSettings().clear(); }
};

// A temporary folder removed with its content; `nom` may carry characters
// outside ASCII.
class Dossier {
public:
    explicit Dossier(const QString& nom = QStringLiteral("arl-vignettes"))
        : racine_(QDir::tempPath() + QLatin1Char('/') + nom + QStringLiteral("-XXXXXX")) {}
    QString chemin() const { return racine_.path(); }
    QString fichier(const QString& nom) const { return racine_.filePath(nom); }
    bool valide() const { return racine_.isValid(); }

private:
    QTemporaryDir racine_;
};

// A photo-like picture: gradients, a red block in the top-left corner.
inline QImage imagePhoto(int w, int h) {
    QImage image(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y) {
        uchar* ligne = image.scanLine(y);
        for (int x = 0; x < w; ++x) {
            const bool coin = x < w / 4 && y < h / 4;
            ligne[3 * x] = coin ? 230 : uchar(40 + 160 * x / std::max(1, w - 1));
            ligne[3 * x + 1] = coin ? 20 : uchar(60 + 140 * y / std::max(1, h - 1));
            ligne[3 * x + 2] = coin ? 20 : uchar(120);
        }
    }
    return image;
}

inline QByteArray octetsJpeg(const QImage& image, int qualite = 90) {
    QByteArray octets;
    QBuffer tampon(&octets);
    tampon.open(QIODevice::WriteOnly);
    image.save(&tampon, "JPG", qualite);
    return octets;
}

// JPEG bytes with an EXIF APP1 segment carrying only an orientation.
inline QByteArray avecOrientationExif(const QByteArray& jpeg, int orientation) {
    QByteArray exif("Exif\0\0", 6);
    const char tiff[] = {'M', 'M', 0, 42, 0, 0, 0, 8,                      // header, IFD at 8
                         0, 1,                                             // one entry
                         0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, char(orientation), 0, 0,  // Orientation, SHORT
                         0, 0, 0, 0};                                      // no next IFD
    exif.append(tiff, sizeof tiff);
    QByteArray segment;
    segment.append(char(0xFF)).append(char(0xE1));
    const int longueur = int(exif.size()) + 2;
    segment.append(char(longueur >> 8)).append(char(longueur & 0xFF));
    segment.append(exif);
    return jpeg.left(2) + segment + jpeg.mid(2);
}

inline bool ecrire(const QString& chemin, const QByteArray& octets) {
    QFile f(chemin);
    return f.open(QIODevice::WriteOnly) && f.write(octets) == octets.size();
}

inline bool ecrireJpeg(const QString& chemin, int w, int h, int orientation = 1) {
    QByteArray octets = octetsJpeg(imagePhoto(w, h));
    if (orientation != 1) octets = avecOrientationExif(octets, orientation);
    return ecrire(chemin, octets);
}

// A small Bayer DNG (uncompressed) of w x h; with a preview when previewW > 0.
inline bool ecrireDng(const QString& chemin, int w, int h, int previewW = 0, int previewH = 0, int orientation = 1,
                      int previewOrientationExif = 1) {
    vantorel::testdng::Dng dng;
    dng.width = w;
    dng.height = h;
    dng.orientation = orientation;
    dng.sample = [](int x, int y, int c) {
        (void)c;
        return uint16_t(1500 + (x * 7 + y * 13) % 6000);
    };
    if (previewW > 0) {
        QByteArray jpeg = octetsJpeg(imagePhoto(previewW, previewH), 85);
        if (previewOrientationExif != 1) jpeg = avecOrientationExif(jpeg, previewOrientationExif);
        dng.previewJpeg.assign(jpeg.begin(), jpeg.end());
        dng.previewWidth = previewW;
        dng.previewHeight = previewH;
    }
    return vantorel::testdng::write(chemin.toStdString(), dng);
}

// Waits until pred() holds, running the event loop; false after `ms`.
inline bool attendre(const std::function<bool()>& pred, int ms = 10000) {
    const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > fin) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Runs the event loop for the events already posted (and those they post).
inline void vider(int tours = 5) {
    for (int i = 0; i < tours; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// The red corner of a picture: 0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left, -1 none.
inline int coinRouge(const QImage& image) {
    const QImage i = image.convertToFormat(QImage::Format_RGB888);
    const int w = i.width(), h = i.height();
    const QPoint coins[4] = {{w / 10, h / 10}, {w - 1 - w / 10, h / 10}, {w - 1 - w / 10, h - 1 - h / 10},
                             {w / 10, h - 1 - h / 10}};
    for (int k = 0; k < 4; ++k) {
        const QColor c = i.pixelColor(coins[k]);
        if (c.red() > 180 && c.green() < 90 && c.blue() < 90) return k;
    }
    return -1;
}

}  // namespace arl_vignettes
