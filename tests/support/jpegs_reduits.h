// Reduced copies of the real JPEGs of the test material, made once per
// process: the same names and the same APPn segments (EXIF with its
// orientation and thumbnail, ICC profile, maker data) but the multi-picture
// index, the pixels re-encoded at a smaller long side. For tests that need
// real, decodable camera files but not their full size.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>

namespace vantorel::testsupport {

namespace jpegs_reduits_detail {

// The APPn segments that follow the SOI marker of a JPEG file, as they are.
inline QByteArray segmentsApp(const QByteArray& jpeg) {
    QByteArray r;
    int i = 2;
    while (i + 4 <= jpeg.size() && uchar(jpeg[i]) == 0xFF) {
        const uchar marqueur = uchar(jpeg[i + 1]);
        const int longueur = (uchar(jpeg[i + 2]) << 8) | uchar(jpeg[i + 3]);
        if (i + 2 + longueur > jpeg.size()) break;
        // The multi-picture index is left out: its offsets point into the original file.
        const bool indexImages = marqueur == 0xE2 && jpeg.mid(i + 4, 4) == QByteArray("MPF\0", 4);
        if (marqueur >= 0xE0 && marqueur <= 0xEF) {
            if (!indexImages) r += jpeg.mid(i, 2 + longueur);
        } else if (marqueur != 0xFE) {
            break;
        }
        i += 2 + longueur;
    }
    return r;
}

// The JPEG written by Qt without its SOI and its own JFIF segment.
inline QByteArray sansEnTete(const QByteArray& jpeg) {
    int i = 2;
    if (i + 4 <= jpeg.size() && uchar(jpeg[i]) == 0xFF && uchar(jpeg[i + 1]) == 0xE0)
        i += 2 + ((uchar(jpeg[i + 2]) << 8) | uchar(jpeg[i + 3]));
    return jpeg.mid(i);
}

inline bool reduire(const QString& source, const QString& cible, int grandCote) {
    QFile f(source);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray original = f.readAll();
    QBuffer lu;
    lu.setData(original);
    QImageReader lecteur(&lu, "jpeg");
    lecteur.setAutoTransform(false);   // pixels as stored: the EXIF orientation still applies
    const QSize taille = lecteur.size();
    if (taille.isValid() && std::max(taille.width(), taille.height()) > grandCote)
        lecteur.setScaledSize(taille.scaled(grandCote, grandCote, Qt::KeepAspectRatio));
    QImage image = lecteur.read();
    if (image.isNull()) return false;
    image.setColorSpace(QColorSpace());   // the original's own ICC segment is kept, not a second one written
    QByteArray encode;
    QBuffer ecrit(&encode);
    ecrit.open(QIODevice::WriteOnly);
    if (!image.save(&ecrit, "JPEG", 90)) return false;
    QFile sortie(cible);
    if (!sortie.open(QIODevice::WriteOnly)) return false;
    const QByteArray contenu = QByteArray("\xFF\xD8", 2) + segmentsApp(original) + sansEnTete(encode);
    return sortie.write(contenu) == contenu.size();
}

// The process's folder of reduced copies, removed at its end.
inline const QTemporaryDir& dossierDuProcessus() {
    static const QTemporaryDir dossier(QDir::tempPath() + QStringLiteral("/arl-jpegs-XXXXXX"));
    return dossier;
}

}  // namespace jpegs_reduits_detail

// A reduced copy of the JPEG `source` (at most `grandCote` pixels on the long
// side, same file name), made at the first call of the process for this file
// and side; empty when it cannot be made. Not thread-safe: call it from the
// test's thread.
inline QString jpegReduit(const QString& source, int grandCote = 1024) {
    const QTemporaryDir& dossier = jpegs_reduits_detail::dossierDuProcessus();
    if (!dossier.isValid()) return {};
    const QString sousDossier = dossier.path() + QStringLiteral("/%1-%2")
                                                     .arg(grandCote)
                                                     .arg(QString::number(qHash(QFileInfo(source).absolutePath()), 16));
    const QString cible = sousDossier + QLatin1Char('/') + QFileInfo(source).fileName();
    if (QFileInfo::exists(cible)) return cible;
    if (!QDir().mkpath(sousDossier)) return {};
    if (!jpegs_reduits_detail::reduire(source, cible + QStringLiteral(".part"), grandCote) ||
        !QFile::rename(cible + QStringLiteral(".part"), cible))
        return {};
    return cible;
}

// The folder of reduced copies of every "*.JPG" file of `dossierSource`;
// empty when a copy fails.
inline QString dossierJpegsReduits(const QString& dossierSource, int grandCote = 1024) {
    const QDir d(dossierSource);
    QString dossier;
    for (const QString& nom : d.entryList({QStringLiteral("*.JPG")}, QDir::Files, QDir::Name)) {
        const QString copie = jpegReduit(d.filePath(nom), grandCote);
        if (copie.isEmpty()) return {};
        dossier = QFileInfo(copie).absolutePath();
    }
    return dossier;
}

}  // namespace vantorel::testsupport
