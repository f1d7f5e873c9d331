#pragma once
// Shared by the tests of whole exports: small photos written in a temporary
// folder (a camera's EXIF set with libexiv2), their catalogue records, a
// decoded source in memory, and the outside tools' readings.

#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include <filesystem>
#include <string>
#include <vector>

#include "catalog/photo_record.h"
#include "engine/model/image_buffer.h"
#include "export/export_photo.h"
#include "tests/export/metadata_test_support.h"
#include "tests/export/output_stages_support.h"

namespace vantorel::testexport {

// A JPEG photo of w x h at `chemin`: the test picture, or one colour, with a
// camera's make, model and ISO in its EXIF.
inline void ecrirePhotoJpeg(const QString& chemin, int w, int h, QColor couleur = QColor()) {
    QImage image = imageEssai(w, h);
    if (couleur.isValid()) image.fill(couleur);
    image.setColorSpace(QColorSpace::SRgb);
    ecrireOctets(chemin, encoderQt(image, "jpeg", 95));
    poserMetadonnees(chemin, {{"Exif.Image.Make", "Ardelune Essais"},
                              {"Exif.Image.Model", "Boitier 7"},
                              {"Exif.Photo.ISOSpeedRatings", "200"}});
}

// The record of a photo file outside any catalogue.
inline PhotoRecord recordDe(const QString& chemin, const std::string& reglages = "{}") {
    PhotoRecord p;
    p.file_path = QFile::encodeName(chemin).toStdString();
    p.file_name = QFileInfo(chemin).fileName().toStdString();
    p.ext = QFileInfo(chemin).suffix().toLower().toStdString();
    p.develop_params = reglages;
    return p;
}

// A decoded source of w x h in linear sRGB: a horizontal ramp.
inline ImageBuffer sourceRampe(int w, int h) {
    ImageBuffer b;
    b.width = w;
    b.height = h;
    b.channels = 3;
    b.pixels.resize(std::size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                b.pixels[(std::size_t(y) * w + x) * 3 + c] = uint16_t(6000 + 40000 * x / std::max(1, w - 1) + 3000 * c);
    return b;
}

// The files of a folder, by name.
inline QStringList fichiersDe(const QString& dossier) {
    return QDir(dossier).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

inline QImage lireImage(const QString& chemin) {
    QImageReader r(chemin);
    r.setAutoTransform(false);
    return r.read();
}

}  // namespace vantorel::testexport
