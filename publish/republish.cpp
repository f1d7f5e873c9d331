/*
 * Compares a gallery's photos with what was last published and turns the difference into uploads
 * and deletions. The render profile and a photo's state are written as one tagged byte string and
 * hashed; computeDiff sets that hash against the recorded one, and buildRepublishPlan turns its
 * lists into photo ids and remote paths. The profile's JSON form and the proof numbering stand
 * apart from that path.
 */
#include "publish/republish.h"

#include "catalog/photo_record.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStringEncoder>

#include <openssl/evp.h>

#include <algorithm>

namespace vantorel::publish {

namespace {

// Encoded in place: no temporary UTF-8 copy of the develop text.
void fingerprintItem(QByteArray& text, const char* key, const QString& value) {
    text += key;
    QStringEncoder utf8(QStringEncoder::Utf8);
    const qsizetype at = text.size();
    // requiredSpace is an upper bound, so the buffer grows to it first and is cut back to the end
    // the encoder returns.
    text.resize(at + utf8.requiredSpace(value.size()));
    char* const end = utf8.appendToBuffer(text.data() + at, value);
    text.truncate(end - text.constData());
    // Ends the value before the next key: title "a" and caption "b" give title=a, 0x1f, cap=b,
    // 0x1f.
    text += '\x1f';
}

void fingerprintItem(QByteArray& text, const char* key, int value) {
    text += key;
    text += QByteArray::number(value);
    text += '\x1f';
}

// OpenSSL's SHA-1 (fetched once), several times Qt's own on long develop texts.
QByteArray fingerprintSha1(const QByteArray& text) {
    // Initialised once, thread-safely, and kept for the life of the process; when the fetch fails,
    // Qt's hash gives the same digest.
    static EVP_MD* const sha1 = EVP_MD_fetch(nullptr, "SHA1", nullptr);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (sha1 == nullptr || EVP_Digest(text.constData(), std::size_t(text.size()), digest, &n, sha1, nullptr) != 1)
        return QCryptographicHash::hash(text, QCryptographicHash::Sha1);
    return QByteArray(reinterpret_cast<const char*>(digest), int(n));
}

QString joinRemote(const QString& remotePath, const QString& relative) {
    if (remotePath.isEmpty()) return relative;
    // Exactly one slash joins the parts: "a/b//" with "thumbs/x.jpg" gives "a/b/thumbs/x.jpg".
    QString base = remotePath;
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    return base + QLatin1Char('/') + relative;
}

}  // namespace

PhotoState photoStateOf(const PhotoRecord& photo) {
    const auto text = [](const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); };
    PhotoState s;
    s.photoId = photo.id;
    const std::string& dev = photo.develop_params.str();
    // The develop text is hashed as it stands, so an empty one must become "{}", or the two ways
    // of storing no settings would give different fingerprints.
    s.developParams = dev.empty() ? QStringLiteral("{}") : text(dev);
    s.title = text(photo.title.str());
    s.caption = text(photo.caption.str());
    s.copyright = text(photo.copyright.str());
    s.creator = text(photo.creator.str());
    s.rating = photo.rating;
    s.colorLabel = text(photo.color_label.str());
    return s;
}

RenderProfile renderProfileFromJson(const QString& json) {
    const QJsonObject o = QJsonDocument::fromJson(json.toUtf8()).object();
    RenderProfile p;
    const auto intKey = [&](const char* key, int& field) {
        const QLatin1String k(key);
        // toInt falls back to the field's own default for a string or a fraction such as 1.5.
        if (o.contains(k)) field = o.value(k).toInt(field);
    };
    intKey("largeEdge", p.largeEdge);
    intKey("downloadMode", p.downloadMode);
    intKey("metadataMode", p.metadataMode);
    p.includeRatingLabel = o.value(QLatin1String("includeRatingLabel")).toBool(false);
    p.watermark = o.value(QLatin1String("watermark")).toString();
    return p;
}

QString renderProfileToJson(const RenderProfile& p) {
    QJsonObject o;
    o.insert(QLatin1String("largeEdge"), p.largeEdge);
    o.insert(QLatin1String("downloadMode"), p.downloadMode);
    o.insert(QLatin1String("metadataMode"), p.metadataMode);
    o.insert(QLatin1String("includeRatingLabel"), p.includeRatingLabel);
    if (!p.watermark.isEmpty()) o.insert(QLatin1String("watermark"), p.watermark);
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

QString fingerprint(const RenderProfile& p, const PhotoState& s) {
    // Built as UTF-8 directly: the same bytes as the text encoded at the end.
    // One buffer per thread, kept between calls (the wizard fingerprints thousands in a row).
    thread_local QByteArray text;
    // Unlike clear(), resize(0) keeps the allocation for the next call.
    text.resize(0);
    text.reserve(3 * (s.developParams.size() + 128));
    // The keys, their order and this number shape the recorded fingerprints: altering one makes
    // photos published before count as changed.
    fingerprintItem(text, "fp", 1);
    fingerprintItem(text, "edge=", p.largeEdge);
    fingerprintItem(text, "dl=", p.downloadMode);
    fingerprintItem(text, "meta=", p.metadataMode);
    fingerprintItem(text, "dev=", s.developParams);
    fingerprintItem(text, "title=", s.title);
    fingerprintItem(text, "cap=", s.caption);
    fingerprintItem(text, "copy=", s.copyright);
    fingerprintItem(text, "creat=", s.creator);
    // Without this option a new rating or label leaves the fingerprint as it was; with it, 4 and
    // "red" give rl=4/red.
    if (p.includeRatingLabel) fingerprintItem(text, "rl=", QString::number(s.rating) + QLatin1Char('/') + s.colorLabel);
    if (!p.watermark.isEmpty()) fingerprintItem(text, "wm=", p.watermark);
    return QStringLiteral("1:") + QString::fromLatin1(fingerprintSha1(text).toHex());
}

Diff computeDiff(const RenderProfile& profile, const QList<PhotoState>& current, const QList<PublishedPhoto>& published) {
    // Points into published, which outlives the map; for a repeated id the last entry wins.
    QHash<qint64, const PublishedPhoto*> byId;
    byId.reserve(published.size());
    for (const PublishedPhoto& p : published) byId.insert(p.photoId, &p);
    QSet<qint64> currentIds;
    currentIds.reserve(current.size());
    for (const PhotoState& s : current) currentIds.insert(s.photoId);
    Diff d;
    for (const PhotoState& s : current) {
        const auto it = byId.constFind(s.photoId);
        if (it == byId.constEnd()) d.added.append(s.photoId);
        else if (fingerprint(profile, s) == (*it)->fingerprint) d.unchanged.append(s.photoId);
        else d.changed.append(s.photoId);
    }
    for (const PublishedPhoto& p : published)
        if (!currentIds.contains(p.photoId)) d.removed.append({p.photoId, p.remoteName});
    return d;
}

QString publishedFileName(const QString& remoteName) {
    if (remoteName.endsWith(QLatin1String(".jpg"))) return remoteName;
    const qsizetype slash = remoteName.lastIndexOf(QLatin1Char('/'));
    const QString folder = remoteName.left(slash + 1);
    QString base = remoteName.mid(slash + 1);
    const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
    // A leading dot starts no extension: "x/b.tif" gives "x/b.jpg", but ".raw" gives ".raw.jpg".
    if (dot > 0) base.truncate(dot);
    return folder + base + QLatin1String(".jpg");
}

RepublishPlan buildRepublishPlan(const Diff& diff, int downloadMode, const QString& remotePath) {
    RepublishPlan plan;
    plan.uploadIds = diff.added + diff.changed;
    // With remotePath "g" and mode 2, a removed "a.tif" gives g/thumbs/a.jpg, g/large/a.jpg and
    // g/originals/a.jpg.
    for (const RemovedPhoto& r : diff.removed) {
        plan.removedIds.append(r.photoId);
        const QString name = publishedFileName(r.remoteName);
        plan.deletePaths.append(joinRemote(remotePath, QLatin1String("thumbs/") + name));
        plan.deletePaths.append(joinRemote(remotePath, QLatin1String("large/") + name));
        if (downloadMode == 2) plan.deletePaths.append(joinRemote(remotePath, QLatin1String("originals/") + name));
    }
    return plan;
}

ProofNumbering assignProofNumbers(const QHash<qint64, int>& existing, const QList<qint64>& photoIds) {
    int last = 0;
    // The maximum covers photos absent from photoIds too, so their numbers are not handed to
    // others.
    for (auto it = existing.constBegin(); it != existing.constEnd(); ++it) last = std::max(last, it.value());
    ProofNumbering out;
    out.numbers.reserve(photoIds.size());
    for (const qint64 id : photoIds) {
        // A repeated id would otherwise take a second number. With existing {7: 1, 9: 3}, the ids
        // 9, 4, 7, 4 give 9 its 3, 4 the new number 4, and 7 its 1.
        if (id < 0 || out.numbers.contains(id)) continue;
        const auto it = existing.constFind(id);
        if (it != existing.constEnd()) {
            out.numbers.insert(id, it.value());
            continue;
        }
        ++last;
        out.numbers.insert(id, last);
        out.assigned.append({id, last});
    }
    return out;
}

}  // namespace vantorel::publish
