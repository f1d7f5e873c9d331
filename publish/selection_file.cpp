/*
 * Turns the bytes of a selection file into lists of photos. Three checks come first, in order: a
 * readable JSON object, the format's mark, then version 1; the first to fail returns at once with
 * its message. After them values are read leniently, and a photo entry without a usable id is
 * counted and dropped rather than failing the whole file.
 */
#include "publish/selection_file.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <limits>

namespace vantorel::gallery {

namespace {

// A number truncated to 64 bits; -1 for anything else. Integers written as
// such are read exactly, beyond 2^53 too.
std::int64_t selectionId(const QJsonValue& v) {
    if (!v.isDouble()) return -1;
    constexpr std::int64_t sentinel = std::numeric_limits<std::int64_t>::min();
    // The sentinel comes back for a number that is no exact 64-bit integer: 12.7 goes on to the
    // double path and becomes 12.
    const std::int64_t exact = v.toInteger(sentinel);
    if (exact != sentinel) return exact;
    const double d = v.toDouble(-1);
    // Converting a double outside the 64-bit range is undefined, so both ends are cut off just
    // inside it.
    if (d >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
    if (d <= -9.2e18) return -1;
    return std::int64_t(d);
}

QString selectionText(const QJsonObject& o, const char* shortKey, const char* longKey) {
    const QJsonValue v = o.value(QLatin1String(shortKey));
    // A short key holding a string wins even when that string is empty.
    return v.isString() ? v.toString() : o.value(QLatin1String(longKey)).toString();
}

}  // namespace

ImportedSelection parseSelection(const QByteArray& bytes) {
    ImportedSelection s;
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) {
        s.error = QStringLiteral("Ce fichier n'est pas une sélection de galerie lisible (%1).").arg(err.errorString());
        return s;
    }
    const QJsonObject root = doc.object();
    if (root.value(QLatin1String("arl")).toString() != QLatin1String("selection")) {
        s.error = QStringLiteral("Ce fichier n'est pas une sélection de galerie : il ne porte pas la marque du format.");
        return s;
    }
    const int version = root.value(QLatin1String("v")).toInt(0);
    // A missing version reads as 0 and is refused here.
    if (version != 1) {
        s.error = QStringLiteral("Sélection au format %1, que cette version de l'application ne sait pas lire.").arg(version);
        return s;
    }
    s.slug = root.value(QLatin1String("slug")).toString();
    s.title = root.value(QLatin1String("title")).toString();
    s.client = root.value(QLatin1String("client")).toString();
    s.date = root.value(QLatin1String("date")).toString();
    const QJsonArray lists = root.value(QLatin1String("lists")).toArray();
    for (const QJsonValue& lv : lists) {
        const QJsonObject lo = lv.toObject();
        ImportedList list;
        list.name = lo.value(QLatin1String("name")).toString();
        list.quota = lo.value(QLatin1String("quota")).toInt(0);
        const QJsonArray photos = lo.value(QLatin1String("photos")).toArray();
        for (const QJsonValue& pv : photos) {
            const QJsonObject po = pv.toObject();
            ImportedPhoto p;
            p.id = selectionId(po.value(QLatin1String("id")));
            p.proofNumber = po.value(QLatin1String("n")).toInt(0);
            p.file = selectionText(po, "f", "file");
            p.comment = selectionText(po, "c", "comment");
            if (p.id < 1) {
                ++s.withoutId;
                continue;
            }
            list.photos.append(p);
        }
        // A named list is kept even without photos; an unnamed one needs at least one.
        if (!list.photos.isEmpty() || !list.name.isEmpty()) s.lists.append(list);
    }
    // When entries were dropped for their ids, error stays empty and withoutId explains the
    // missing photos.
    if (s.lists.isEmpty() && s.withoutId == 0) s.error = QStringLiteral("Cette sélection ne contient aucune photo.");
    return s;
}

}  // namespace vantorel::gallery
