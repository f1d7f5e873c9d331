// Texts and payloads of the library model: the cell tooltip, the short
// capture strip and the photo-id drag payload.

#include <QDataStream>
#include <QDateTime>
#include <QIODevice>
#include <QLocale>
#include <QtEndian>

#include <cmath>

#include "ui/library/generatif.h"
#include "ui/library/library_model.h"

namespace vantorel {

namespace {

// Builds display text from one photo record, and turns a list of photo ids into bytes and back.
// The tooltip is rich text, so every string taken from the record is HTML-escaped before the lines
// are joined with br tags, and a field that is empty or not positive leaves no line. Encoding goes
// through QDataStream while decoding reads the same layout by hand, so a change to one side has to
// be matched in the other.
QString textesQ(const std::string& s) { return QString::fromStdString(s); }

// Make and model as one camera name, without repeating the make.
QString textesBoitier(const PhotoRecord& r) {
    const QString marque = textesQ(r.camera_make).trimmed();
    const QString modele = textesQ(r.camera_model).trimmed();
    // A model that already begins with the make stands alone, whatever the case: make "Abc" and
    // model "ABC 10" give "ABC 10".
    if (marque.isEmpty() || modele.startsWith(marque, Qt::CaseInsensitive)) return modele.isEmpty() ? marque : modele;
    // With a make but no model the join leaves a trailing space, which the trim removes.
    return (marque + QLatin1Char(' ') + modele).trimmed();
}

}  // namespace

QString LibraryModel::tooltipFor(const PhotoRecord& r) {
    QStringList lignes;
    if (!r.file_name.empty()) lignes << QStringLiteral("<b>%1</b>").arg(textesQ(r.file_name).toHtmlEscaped());
    if (!r.captured_at.empty()) {
        const QString brut = textesQ(r.captured_at);
        const QDateTime date = QDateTime::fromString(brut, Qt::ISODate);
        // A date that does not parse as ISO is shown as the record holds it, which is why the text
        // is escaped below.
        const QString texte = date.isValid() ? QLocale().toString(date, QStringLiteral("dd/MM/yyyy HH:mm")) : brut;
        lignes << texte.toHtmlEscaped();
    }
    if (r.width > 0 && r.height > 0) lignes << QStringLiteral("%1 \u00d7 %2").arg(r.width).arg(r.height);
    const QString boitier = textesBoitier(r);
    if (!boitier.isEmpty()) lignes << boitier.toHtmlEscaped();
    const QString objectif = textesQ(r.lens).trimmed();
    if (!objectif.isEmpty()) lignes << objectif.toHtmlEscaped();

    QStringList prise;
    if (r.iso > 0) prise << QStringLiteral("ISO %1").arg(int(r.iso + 0.5f));
    if (r.focal_len > 0) prise << QStringLiteral("%1 mm").arg(QString::number(double(r.focal_len), 'g', 3));
    if (r.aperture > 0) prise << QStringLiteral("f/%1").arg(QString::number(double(r.aperture), 'g', 3));
    // From one second up the time is written in seconds; below that as a rounded reciprocal, so
    // 0.004 gives "1/250 s". Zero or less adds nothing.
    if (r.shutter >= 1.0f)
        prise << QStringLiteral("%1 s").arg(QString::number(double(r.shutter), 'g', 3));
    else if (r.shutter > 0)
        prise << QStringLiteral("1/%1 s").arg(std::lround(1.0f / r.shutter));
    if (!prise.isEmpty()) lignes << prise.join(QStringLiteral("  \u00b7  ")).toHtmlEscaped();
    if (aRemplissageGeneratif(r.develop_params)) lignes << QString::fromUtf8(kLibelleRetoucheGenerative);
    return lignes.join(QStringLiteral("<br>"));
}

QString LibraryModel::captureStrip(const PhotoRecord& r) {
    QStringList parties;
    if (r.iso > 0) parties << QString::number(int(r.iso + 0.5f));
    if (r.focal_len > 0) parties << QString::number(int(r.focal_len + 0.5f));
    if (r.aperture > 0) {
        // QString::number writes a point whatever the locale, so the two edits below can rely on
        // it: 8.0 becomes "8" and 2.8 becomes "2,8".
        QString f = QString::number(double(r.aperture), 'f', 1);
        if (f.endsWith(QLatin1String(".0"))) f.chop(2);
        parties << f.replace(QLatin1Char('.'), QLatin1Char(','));
    }
    return parties.join(QStringLiteral(" \u00b7 "));
}

const QString& LibraryModel::photoIdsMime() {
    static const QString type = QStringLiteral("application/x-ardelune-photo-ids");
    return type;
}

QByteArray LibraryModel::encodePhotoIds(const QList<qint64>& ids) {
    QByteArray octets;
    QDataStream flux(&octets, QIODevice::WriteOnly);
    // Writes the count, then each id as eight big-endian bytes, the stream's default order.
    flux << ids;
    return octets;
}

// Malformed, truncated and null payloads all give an empty list, so a caller cannot tell them from
// an encoded empty list. Bytes after the last announced id are ignored.
QList<qint64> LibraryModel::decodePhotoIds(const QByteArray& payload) {
    // Read by hand rather than through QDataStream, which may reserve storage
    // for whatever count the data claims before finding it truncated.
    const auto* p = reinterpret_cast<const uchar*>(payload.constData());
    const qint64 taille = payload.size();
    if (taille < 4) return {};
    qint64 position = 4;
    qint64 nombre = qFromBigEndian<quint32>(p);
    if (nombre == 0xFFFFFFFFll) return {};
    // This marker says that the real count follows as a 64-bit number, so the ids start at byte 12
    // instead of 4.
    if (nombre == 0xFFFFFFFEll) {
        if (taille < 12) return {};
        nombre = qFromBigEndian<qint64>(p + 4);
        position = 12;
        if (nombre < 0) return {};
    }
    // Bounds both the reserve and the reads below. Dividing the bytes left avoids the overflow
    // that multiplying a huge count by 8 could cause. With 20 bytes, (20 - 4) / 8 allows two ids,
    // and a count of 3 is refused.
    if (nombre > (taille - position) / 8) return {};
    QList<qint64> ids;
    ids.reserve(qsizetype(nombre));
    for (qint64 i = 0; i < nombre; ++i, position += 8) ids.append(qFromBigEndian<qint64>(p + position));
    return ids;
}

}  // namespace vantorel
