#pragma once
// What a republish of a gallery does: the render profile of a published set,
// the fingerprint of each photo's published images, the difference with what
// was published, the plan of uploads and deletions, and the stable proof
// numbers of a gallery. Pure functions, any thread.

#include <QHash>
#include <QList>
#include <QString>


namespace vantorel {
struct PhotoRecord;
}

namespace vantorel::publish {

// The options of a published set that change its rendered files.
struct RenderProfile {
    int largeEdge = 2048;
    int downloadMode = 0;  // 0 nothing, 1 web-size images, 2 originals
    int metadataMode = 1;
    bool includeRatingLabel = false;
    QString watermark;     // the set's watermark signature; empty: none
};

// What of one catalogue photo enters its fingerprint.
struct PhotoState {
    qint64 photoId = -1;
    QString developParams = QStringLiteral("{}");  // the stored text, never re-serialised
    QString title;
    QString caption;
    QString copyright;
    QString creator;
    int rating = 0;
    QString colorLabel;
};

// One published photo of a set, as the catalogue lists it.
struct PublishedPhoto {
    qint64 photoId = -1;
    QString remoteName;   // the photo's file name at publication
    QString fingerprint;  // recorded at its last upload
};

struct RemovedPhoto {
    qint64 photoId = -1;
    QString remoteName;
};

struct Diff {
    QList<qint64> unchanged;
    QList<qint64> changed;
    QList<qint64> added;
    QList<RemovedPhoto> removed;
};

struct RepublishPlan {
    QList<qint64> uploadIds;  // added, then changed
    QList<qint64> removedIds;
    QList<QString> deletePaths;     // relative to the server target's root folder
};

struct ProofAssignment {
    qint64 photoId = -1;
    int number = 0;
};

struct ProofNumbering {
    QHash<qint64, int> numbers;  // every id numbered in the call
    QList<ProofAssignment> assigned;   // new numbers only, in the order given
};

// The state of a catalogue photo, its UTF-8 texts decoded; "{}" for an
// empty develop text.
PhotoState photoStateOf(const PhotoRecord& photo);

// Defaults for anything missing or of the wrong kind; never fails.
RenderProfile renderProfileFromJson(const QString& json);
// Compact JSON, read back by renderProfileFromJson to the same profile.
QString renderProfileToJson(const RenderProfile& profile);

// "1:" + the lowercase hex SHA-1 of the profile and the photo's state.
QString fingerprint(const RenderProfile& profile, const PhotoState& state);

// Classifies the current photos against the published ones; linear.
Diff computeDiff(const RenderProfile& profile, const QList<PhotoState>& current, const QList<PublishedPhoto>& published);

// The name of the JPEG files published for a photo of that remote name.
QString publishedFileName(const QString& remoteName);

RepublishPlan buildRepublishPlan(const Diff& diff, int downloadMode, const QString& remotePath);

// New numbers follow the largest number ever given in the gallery, in the
// order of photoIds; numbered photos keep theirs; negative ids are skipped.
ProofNumbering assignProofNumbers(const QHash<qint64, int>& existing, const QList<qint64>& photoIds);

}  // namespace vantorel::publish
