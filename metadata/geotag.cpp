/*
 * Places photos on a GPS track and moves positions in and out of XMP. GPX bytes are streamed by
 * geoParse into one list of points sorted by time; correlate turns a capture time into a position
 * on that list, and applyTrackToPhotos does so for a batch, writing sidecars and the catalogue.
 * All times are compared as whole seconds since 1970 UTC, produced by iso8601ToEpoch for both the
 * track and the photos. A separate path reads a position straight from XMP text, while sidecar
 * files go through the metadata backend.
 */
#include "metadata/geotag.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QXmlStreamReader>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "catalog/catalog.h"
#include "metadata/exiv2_xmp.h"
#include "metadata/metadata_backend.h"
#include "metadata/sidecar.h"

namespace vantorel::geo {

namespace {

// Reads exactly count ASCII digits starting at a position; *value is left untouched on failure.
// Signs and spaces are refused, so results are never negative.
bool geoDigits(std::string_view s, std::size_t at, std::size_t count, int* value) {
    if (at + count > s.size()) return false;
    int v = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
    }
    *value = v;
    return true;
}

// Days from 1970-01-01 of a proleptic Gregorian date (eras of 400 years
// counted from March, so that the leap day ends a year).
std::int64_t geoDaysFromCivil(std::int64_t y, int m, int d) {
    // January and February belong to the year that began the previous March. For 1970-01-01 the
    // year becomes 1969, so era is 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 -
    // 719468 gives 0.
    y -= m <= 2 ? 1 : 0;
    // Division truncates towards zero, so negative years are shifted first to round down: January
    // of year 0 becomes year -1, which must fall in era -1 with yoe 399, not in era 0.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    // (153 * m + 2) / 5 is the number of days before month m counted from March: 0, 31, 61, 92 and
    // so on.
    const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

GpsCoord geoCoordOf(const GpxPoint& p) {
    GpsCoord c;
    c.latitude = p.lat;
    c.longitude = p.lon;
    if (p.hasEle) c.altitude = p.ele;
    return c;
}

// Element names compared without a call: sizes first, then the code units.
bool geoNom(QStringView name, std::u16string_view literal) {
    return std::size_t(name.size()) == literal.size() &&
           std::equal(literal.begin(), literal.end(), name.utf16());
}

// The text of the element the reader stands on (its own text, child
// elements skipped, as readElementText with SkipChildElements), collected
// into a reused buffer; the reader is left on the element's end.
void geoTexteElement(QXmlStreamReader& r, QString& tampon) {
    tampon.clear();
    int profondeur = 0;
    while (!r.atEnd()) {
        switch (r.readNext()) {
            case QXmlStreamReader::Characters:
                if (profondeur == 0) tampon.append(r.text());
                break;
            case QXmlStreamReader::StartElement: ++profondeur; break;
            case QXmlStreamReader::EndElement:
                // The test uses the depth before the decrement: 0 means the element's own end tag,
                // anything else the end of a child. In "<time>a<b>x</b>c</time>" the x is met at
                // depth 1 and dropped, and the result is "ac".
                if (profondeur-- == 0) return;
                break;
            default: break;
        }
    }
}

// The trimmed text as bytes: ASCII narrowed in place, anything else through
// UTF-8. Time and number texts are ASCII.
std::string_view geoOctets(QStringView texte, std::string& stockage) {
    texte = texte.trimmed();
    stockage.resize(std::size_t(texte.size()));
    for (qsizetype i = 0; i < texte.size(); ++i) {
        const char16_t c = texte[i].unicode();
        if (c >= 0x80) {
            // One character outside ASCII replaces the whole buffer with the UTF-8 form, including
            // what was already narrowed, hence the break.
            stockage = texte.toString().toStdString();
            break;
        }
        stockage[std::size_t(i)] = char(c);
    }
    // The view points into the caller's buffer and holds only until that buffer is used again.
    return stockage;
}

// A decimal number as QString::toDouble reads one (an optional sign,
// digits with a point and an exponent, "nan", "inf"), spaces around
// ignored; nothing otherwise.
std::optional<double> geoNombre(QStringView texte, std::string& stockage) {
    std::string_view s = geoOctets(texte, stockage);
    // std::from_chars takes no leading plus sign, so one is removed here; a second one is refused
    // by the next line.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty() || s.front() == '+') return std::nullopt;
    double v = 0;
    const auto [fin, code] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The number must use up the whole text: "12.5m" is refused, and so is a value out of range
    // for a double.
    if (code != std::errc() || fin != s.data() + s.size()) return std::nullopt;
    return v;
}

// Reads one point element; the reader stands on its start element and is
// left on its end element (or on an error).
void geoReadPoint(QXmlStreamReader& r, GpxTrack& track, QString& tampon, std::string& octets) {
    std::optional<double> lat, lon;
    for (const QXmlStreamAttribute& a : r.attributes()) {
        const QStringView nom = a.qualifiedName();
        if (geoNom(nom, u"lat")) lat = geoNombre(a.value(), octets);
        else if (geoNom(nom, u"lon")) lon = geoNombre(a.value(), octets);
    }
    GpxPoint p;
    std::optional<std::int64_t> time;
    // Both branches that enter a child element leave the reader on that child's end, so the first
    // end element this loop sees is the point's own. A new branch must do the same, or the point
    // would be cut short.
    while (!r.atEnd()) {
        const QXmlStreamReader::TokenType token = r.readNext();
        if (token == QXmlStreamReader::EndElement) break;
        if (token != QXmlStreamReader::StartElement) continue;
        const QStringView name = r.name();
        if (geoNom(name, u"ele")) {
            geoTexteElement(r, tampon);
            // Qt reads "nan" and "inf" as numbers: such an elevation is absent.
            if (const auto ele = geoNombre(tampon, octets); ele && std::isfinite(*ele)) {
                p.ele = *ele;
                p.hasEle = true;
            }
        } else if (geoNom(name, u"time")) {
            geoTexteElement(r, tampon);
            p.timeText = geoOctets(tampon, octets);
            // A time that does not parse leaves this empty, and the point is then refused below.
            // If the element is repeated, the last one decides.
            time = iso8601ToEpoch(p.timeText);
        } else {
            r.skipCurrentElement();
        }
    }
    // A broken document ends the point without counting it as refused; geoParse then reports the
    // error and drops the whole track.
    if (r.hasError()) return;
    // Positions that are not numbers are left out like unreadable ones;
    // a position off the globe would be interpolated into nonsense.
    if (!lat || !lon || !std::isfinite(*lat) || !std::isfinite(*lon)) {
        // The tests run in order, so a refused point is counted once, under the first reason that
        // applies. NaN has to be caught here, since its comparisons with the limits below are
        // false and would let it through.
        ++track.refus.sansPosition;
        return;
    }
    if (std::abs(*lat) > 90.0 || std::abs(*lon) > 180.0) {
        ++track.refus.horsLimites;
        return;
    }
    if (!time) {
        ++track.refus.sansTemps;
        return;
    }
    p.lat = *lat;
    p.lon = *lon;
    p.time = *time;
    track.points.push_back(std::move(p));
}

std::optional<GpxTrack> geoParse(QXmlStreamReader& r, std::string* error) {
    GpxTrack track;
    QString tampon;
    std::string octets;
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement) continue;
        const QStringView name = r.name();
        // Track, route and way points go into the same list, wherever they stand in the document.
        // Names are compared without their namespace prefix, and segment boundaries are not kept.
        if (geoNom(name, u"trkpt") || geoNom(name, u"rtept") || geoNom(name, u"wpt")) {
            geoReadPoint(r, track, tampon, octets);
            // Only accepted points count towards the limit. raiseError ends the loop and leads to
            // the error return below, so a track that is too long is refused whole rather than
            // truncated.
            if (track.points.size() > kMaxGpxPoints)
                r.raiseError(QStringLiteral("plus de %1 points").arg(qulonglong(kMaxGpxPoints)));
        }
    }
    if (r.hasError()) {
        if (error) *error = "GPX illisible : " + r.errorString().toStdString();
        return std::nullopt;
    }
    const auto parTemps = [](const GpxPoint& a, const GpxPoint& b) { return a.time < b.time; };
    // correlate searches by bisection and relies on this order. The sort is stable, so points with
    // the same time stay in document order; a track already in order skips it.
    if (!std::is_sorted(track.points.begin(), track.points.end(), parTemps))
        std::stable_sort(track.points.begin(), track.points.end(), parTemps);
    return track;
}

bool geoFail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
}

}  // namespace

std::optional<std::int64_t> iso8601ToEpoch(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    // 19 is the length of "YYYY-MM-DDTHH:MM:SS"; past this test the fixed positions below can be
    // indexed without further checks.
    if (text.size() < 19) return std::nullopt;
    int year, month, day, hour, minute, second;
    if (!geoDigits(text, 0, 4, &year) || text[4] != '-' || !geoDigits(text, 5, 2, &month) || text[7] != '-' ||
        !geoDigits(text, 8, 2, &day) || (text[10] != ' ' && text[10] != 'T' && text[10] != 't') ||
        !geoDigits(text, 11, 2, &hour) || text[13] != ':' || !geoDigits(text, 14, 2, &minute) || text[16] != ':' ||
        !geoDigits(text, 17, 2, &second))
        return std::nullopt;
    // Second 60 is allowed for leap seconds and counts as the first second of the next minute.
    // Lower bounds for the time fields are not needed, as geoDigits yields no negative number.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    std::size_t i = 19;
    if (i < text.size() && text[i] == '.') {
        // The fraction is skipped, not rounded: "12:00:00.9" gives the same second as "12:00:00".
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    }
    // A text without a zone is taken as UTC. For a capture time written in local time, the offset
    // given to correlate has to make up the difference.
    std::int64_t zone = 0;
    if (i < text.size()) {
        const char c = text[i];
        if (c == 'Z' || c == 'z') {
            if (i + 1 != text.size()) return std::nullopt;
        } else if (c == '+' || c == '-') {
            int zh = 0, zm = 0;
            // Accepts "+02", "+0200" and "+02:00"; the hours need two digits, so "+2:00" is
            // refused.
            if (!geoDigits(text, i + 1, 2, &zh) || zh > 23) return std::nullopt;
            std::size_t j = i + 3;
            if (j < text.size() && text[j] == ':') ++j;
            if (j < text.size()) {
                if (!geoDigits(text, j, 2, &zm) || j + 2 != text.size() || zm > 59) return std::nullopt;
            }
            zone = std::int64_t(zh) * 3600 + std::int64_t(zm) * 60;
            if (c == '-') zone = -zone;
        } else {
            return std::nullopt;
        }
    }
    // The zone is subtracted because clocks east of UTC run ahead: 1970-01-01T02:00:00+02:00 is
    // 7200 - 7200 = 0.
    return geoDaysFromCivil(year, month, day) * 86400 + std::int64_t(hour) * 3600 + std::int64_t(minute) * 60 +
           second - zone;
}

std::optional<GpxTrack> parseGpx(std::string_view bytes, std::string* error) {
    // fromRawData wraps the caller's bytes without copying them, so they must stay alive until the
    // parse returns.
    QXmlStreamReader r(QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size())));
    return geoParse(r, error);
}

std::optional<GpxTrack> parseGpxFile(const std::string& path, std::string* error) {
    // The path's bytes as they are: file names are bytes here.
    // Non-blocking: opening a FIFO without a writer returns at once, and the
    // type check below refuses it.
    const int fd = path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    struct stat st {};
    // The type and size are asked of the open descriptor, not of the path, so they describe the
    // very file that is read even if the path is replaced meanwhile.
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0) ::close(fd);
        geoFail(error, "GPX introuvable ou illisible : " + path);
        return std::nullopt;
    }
    if (st.st_size > kMaxGpxFileBytes) {
        ::close(fd);
        geoFail(error, "GPX trop volumineux : " + path);
        return std::nullopt;
    }
    QFile file;
    // Once open succeeds, QFile owns the descriptor and closes it on every later return; before
    // that, each failure path closes it by hand.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        geoFail(error, "GPX introuvable ou illisible : " + path);
        return std::nullopt;
    }
    // Read whole (at most kMaxGpxFileBytes) and parsed from memory, the
    // reader's fastest road.
    const QByteArray bytes = file.readAll();
    // A length other than the one fstat gave refuses the file only when QFile also reports an
    // error; otherwise what was read is parsed.
    if (bytes.size() != st.st_size && file.error() != QFileDevice::NoError) {
        geoFail(error, "GPX introuvable ou illisible : " + path);
        return std::nullopt;
    }
    return parseGpx(std::string_view(bytes.constData(), std::size_t(bytes.size())), error);
}

std::optional<TrackMatch> correlate(const GpxTrack& track, const std::string& captureTimeText, int offsetSeconds,
                                    int toleranceSeconds) {
    const std::vector<GpxPoint>& pts = track.points;
    if (pts.empty() || captureTimeText.empty()) return std::nullopt;
    const std::optional<std::int64_t> capture = iso8601ToEpoch(captureTimeText);
    if (!capture) return std::nullopt;
    // The offset is added to the photo's time: a camera clock one hour ahead of the track takes
    // -3600.
    const std::int64_t t = *capture + offsetSeconds;
    TrackMatch match;
    match.time = t;
    // The tolerance applies only outside the ends of the track, and its bound is included. With a
    // first point at 1000 and a tolerance of 60, time 940 takes that point's position and 939
    // gives no match.
    if (t <= pts.front().time) {
        if (pts.front().time - t > toleranceSeconds) return std::nullopt;
        match.position = geoCoordOf(pts.front());
        return match;
    }
    if (t >= pts.back().time) {
        if (t - pts.back().time > toleranceSeconds) return std::nullopt;
        match.position = geoCoordOf(pts.back());
        return match;
    }
    // Here t lies strictly between the first and last times, so in a sorted track upper_bound can
    // return neither begin nor end, and both next and the point before it exist.
    const auto next = std::upper_bound(pts.begin(), pts.end(), t,
                                       [](std::int64_t v, const GpxPoint& p) { return v < p.time; });
    const GpxPoint& b = *next;
    const GpxPoint& a = *(next - 1);
    // An exact hit takes the point as it is, which keeps its elevation even when the following
    // point has none.
    if (t == a.time) {
        match.position = geoCoordOf(a);
        return match;
    }
    // b is later than t and a is not, so the divisor is positive. With a at 100, b at 200 and t at
    // 125, u is 0.25, and latitudes 10 and 14 give 11.
    const double u = double(t - a.time) / double(b.time - a.time);
    match.position.latitude = a.lat + u * (b.lat - a.lat);
    match.position.longitude = a.lon + u * (b.lon - a.lon);
    // With an elevation on one side only, the altitude is left unset rather than taken from that
    // side.
    if (a.hasEle && b.hasEle) match.position.altitude = a.ele + u * (b.ele - a.ele);
    return match;
}

GeotagReport applyTrackToPhotos(const std::vector<PhotoRecord>& photos, const GpxTrack& track, int offsetSeconds,
                                int toleranceSeconds, bool writeSidecars, Catalog* catalogue) {
    GeotagReport report;
    report.entries.reserve(photos.size());
    for (const PhotoRecord& photo : photos) {
        GeotagEntry entry;
        entry.photoId = photo.id;
        entry.path = photo.file_path;
        entry.sidecarPath = metadata::sidecarPathFor(photo.file_path);
        // Stands for photos with an empty capture time; the other branches overwrite it. A capture
        // time that is present but unreadable ends as NoMatch, because correlate returns nothing
        // for both cases.
        entry.status = GeotagEntry::NoCaptureTime;
        if (photo.captured_at.empty()) {
            ++report.withoutTime;
        } else if (const auto match = correlate(track, photo.captured_at, offsetSeconds, toleranceSeconds); !match) {
            entry.status = GeotagEntry::NoMatch;
            ++report.unmatched;
        } else {
            entry.position = match->position;
            std::string message;
            // Without writeSidecars the write is skipped and the photo goes on to the Tagged
            // branch, so the same call can serve to compute positions alone.
            if (writeSidecars && !writeGpsToSidecar(entry.sidecarPath, match->position, &message)) {
                entry.status = GeotagEntry::WriteFailed;
                entry.error = std::move(message);
                ++report.writeFailures;
            } else {
                // Reached only when the sidecar was written or none was asked for, so a failed
                // write leaves the catalogue position unchanged. A negative id is not passed to
                // the catalogue.
                if (catalogue != nullptr && photo.id >= 0)
                    catalogue->setPhotoPosition(photo.id, match->position.latitude, match->position.longitude,
                                                match->position.altitude, "gpx");
                entry.status = GeotagEntry::Tagged;
                ++report.tagged;
            }
        }
        // Every photo gets one entry, matched or not, in the order of the input.
        report.entries.push_back(std::move(entry));
    }
    return report;
}

std::string toXmpGpsCoordinate(double degrees, bool isLatitude) {
    return metadata::formatXmpGpsCoordinate(degrees, isLatitude);
}

std::optional<double> parseXmpGpsCoordinate(const std::string& text) { return metadata::parseXmpGpsCoordinate(text); }

std::optional<GpsCoord> parseGpsFromXmpText(std::string_view xmpBytes) {
    // Index 3 must remain the exif entry of kXmpNamespaces; reordering that table would make this
    // look in another namespace.
    static const QString kExifNamespace = QString::fromUtf8(metadata::kXmpNamespaces[3].uri.data(),
                                                            qsizetype(metadata::kXmpNamespaces[3].uri.size()));
    // These values index both kNames and values, so their order must match the names below.
    enum { Lat, Lon, Alt, AltRef, Count };
    static constexpr std::u16string_view kNames[Count] = {u"GPSLatitude", u"GPSLongitude", u"GPSAltitude",
                                                          u"GPSAltitudeRef"};
    auto slot = [](QStringView name) {
        for (int i = 0; i < Count; ++i)
            if (name == QStringView(kNames[i].data(), qsizetype(kNames[i].size()))) return i;
        return -1;
    };
    std::optional<QString> values[Count];
    QXmlStreamReader r(QByteArray::fromRawData(xmpBytes.data(), qsizetype(xmpBytes.size())));
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement) continue;
        // XMP may write a simple property as an attribute or as a child element, so both are
        // looked at. Attributes come first because readElementText below moves the reader off the
        // start element. A later occurrence replaces an earlier one.
        for (const QXmlStreamAttribute& a : r.attributes()) {
            if (a.namespaceUri() != kExifNamespace) continue;
            if (const int i = slot(a.name()); i >= 0) values[i] = a.value().toString();
        }
        if (r.namespaceUri() == kExifNamespace) {
            if (const int i = slot(r.name()); i >= 0)
                values[i] = r.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
        }
    }
    // An XML error anywhere refuses the text, even when both coordinates were found before it.
    if (r.hasError() || !values[Lat] || !values[Lon]) return std::nullopt;
    const auto lat = metadata::parseXmpGpsCoordinate(values[Lat]->toStdString());
    const auto lon = metadata::parseXmpGpsCoordinate(values[Lon]->toStdString());
    if (!lat || !lon || !std::isfinite(*lat) || !std::isfinite(*lon)) return std::nullopt;
    GpsCoord position;
    position.latitude = *lat;
    position.longitude = *lon;
    if (values[Alt]) {
        const auto alt = metadata::parseXmpRational(values[Alt]->toStdString());
        // Applied after the loop, since the reference may come before or after the altitude in the
        // text. A reference of "1" means below sea level: 12.5 becomes -12.5. An unreadable
        // altitude leaves the position without one.
        if (alt && std::isfinite(*alt)) position.altitude = values[AltRef] && *values[AltRef] == u"1" ? -*alt : *alt;
    }
    return position;
}

bool gpsSupportAvailable() { return metadata::metadataBackend()->available(); }

std::optional<GpsCoord> readGpsFromSidecar(const std::string& sidecarPath, std::string* error) {
    return metadata::metadataBackend()->readGps(sidecarPath, error);
}

// Like the other calls to the backend here, not to be made while holding lockExiv2() or an
// Exiv2DocumentScope, since the backend opens its own.
bool writeGpsToSidecar(const std::string& sidecarPath, const GpsCoord& position, std::string* error) {
    return metadata::metadataBackend()->writeGps(sidecarPath, position, error);
}

bool stripGps(const std::string& sidecarPath, std::string* error) {
    return metadata::metadataBackend()->stripGps(sidecarPath, error);
}

}  // namespace vantorel::geo
