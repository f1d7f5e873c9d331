/*
 * Turns catalogue photo records into sidecar records and merges them into the files on disk.
 * writeSidecars first elects one photo for each sidecar path, then goes through the list again,
 * builds each elected photo's record with xmpDataForPhoto and hands it to writeSidecarMerged. That
 * method reads the present sidecar, lays the catalogue's values over it and writes only if
 * equalXmp finds a difference. A failure becomes a line in the report and the loop goes on with
 * the next photo.
 */
#include "metadata/xmp_sync.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "catalog/catalog.h"
#include "metadata/rendered_formats.h"
#include "metadata/sidecar.h"

namespace vantorel {

namespace {

// The components of a keyword path: '/' and '|' separate, leading and
// trailing spaces (U+0020) of a component are dropped, empty ones skipped.
std::vector<std::string> syncKeywordComponents(const std::string& path) {
    // " Places / New York||Paris " gives "Places", "New York" and "Paris": inner spaces stay, and
    // the empty component between the two bars is skipped.
    std::vector<std::string> out;
    std::string current;
    auto close = [&] {
        while (!current.empty() && current.back() == ' ') current.pop_back();
        if (!current.empty()) out.push_back(std::move(current));
        // A moved-from string has an unspecified value, so it is cleared before the next component
        // is gathered.
        current.clear();
    };
    for (char c : path) {
        if (c == '|' || c == '/') {
            // A space is added only once the component has begun, which drops leading spaces;
            // close removes the trailing ones.
            close();
        } else if (c != ' ' || !current.empty()) {
            current += c;
        }
    }
    // The last component has no separator after it and must be closed here.
    close();
    return out;
}

// Returns the result code so that a caller can record the message and leave in one statement. A
// null error pointer drops the message.
int syncFail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return XmpSync::kFailed;
}

QString syncFileName(const std::string& path) {
    return QString::fromStdString(std::filesystem::path(path).filename().string());
}

// A rendered picture (JPEG, TIFF, HEIF...) rather than an original.
bool syncIsRenderedImage(const std::string& path) {
    std::string suffix = std::filesystem::path(path).extension().string();
    // extension() includes the dot, which is removed before the suffix is looked up in lower case.
    if (!suffix.empty()) suffix.erase(0, 1);
    return formats::extensionsImagesRenduesEnsemble().contains(QString::fromStdString(suffix).toLower());
}

}  // namespace

std::string XmpSync::labelToLightroom(const std::string& catalogueLabel) {
    if (catalogueLabel == "red") return "Red";
    if (catalogueLabel == "yellow") return "Yellow";
    if (catalogueLabel == "green") return "Green";
    if (catalogueLabel == "blue") return "Blue";
    if (catalogueLabel == "purple") return "Purple";
    // The comparison is case-sensitive: "Red" or an unknown word ends here as no label, and a
    // merge then clears the label of the sidecar.
    return {};
}

std::string XmpSync::keywordLeaf(const std::string& keywordPath) {
    std::vector<std::string> parts = syncKeywordComponents(keywordPath);
    return parts.empty() ? std::string() : std::move(parts.back());
}

std::string XmpSync::toHierarchical(const std::string& keywordPath) {
    std::string out;
    for (const std::string& part : syncKeywordComponents(keywordPath)) {
        // The bar goes in only before a second or later component, so the result neither starts
        // nor ends with one.
        if (!out.empty()) out += '|';
        out += part;
    }
    return out;
}

// Paths "France/Paris" and "Texas/Paris" give one keyword, "Paris", and two hierarchical ones,
// "France|Paris" and "Texas|Paris". Both lists follow the order of keywordPaths, which matters
// because equalXmp compares lists in order.
metadata::XmpData XmpSync::xmpDataForPhoto(const PhotoRecord& photo, const std::vector<std::string>& keywordPaths) {
    metadata::XmpData data;
    data.rating = photo.rating;
    data.label = labelToLightroom(photo.color_label);
    for (const std::string& path : keywordPaths) {
        std::string leaf = keywordLeaf(path);
        // A path made only of separators and spaces has no leaf and adds nothing to either list.
        if (!leaf.empty() && std::find(data.keywords.begin(), data.keywords.end(), leaf) == data.keywords.end())
            data.keywords.push_back(std::move(leaf));
        std::string hierarchical = toHierarchical(path);
        if (!hierarchical.empty()) data.hierarchicalKeywords.push_back(std::move(hierarchical));
    }
    data.title = photo.title;
    data.description = photo.caption;
    data.creator = photo.creator;
    data.rights = photo.copyright;
    return data;
}

metadata::XmpData XmpSync::xmpDataForPhoto(Catalog& catalogue, const PhotoRecord& photo) {
    return xmpDataForPhoto(photo, catalogue.keywordPathsForPhoto(photo.id));
}

// A new field in XmpData must be added here too, or a change to it alone would count as unchanged
// and not be written. The same keywords in another order count as a difference.
bool XmpSync::equalXmp(const metadata::XmpData& a, const metadata::XmpData& b) {
    return a.rating == b.rating && a.label == b.label && a.keywords == b.keywords &&
           a.hierarchicalKeywords == b.hierarchicalKeywords && a.title == b.title && a.description == b.description &&
           a.creator == b.creator && a.rights == b.rights;
}

int XmpSync::writeSidecarMerged(const std::string& sidecarPath, const metadata::XmpData& catalogueRecord,
                                std::string* error) {
    struct stat st {};
    std::optional<metadata::XmpData> existing;
    // stat tells a missing sidecar, which may be created, from one that exists but cannot be read,
    // which must not be overwritten.
    if (::stat(sidecarPath.c_str(), &st) == 0) {
        std::string message;
        existing = metadata::readSidecar(sidecarPath, &message);
        if (!existing)
            return syncFail(error, message.empty() ? "sidecar existant illisible\u00a0: " + sidecarPath : message);
    } else if (errno != ENOENT) {
        // A folder that may not be searched, a path through a file...: whether
        // a sidecar is there cannot be told, so nothing is written.
        return syncFail(error, "sidecar inaccessible\u00a0: " + sidecarPath + " (" + std::strerror(errno) + ")");
    }

    // Starting from the sidecar's own record keeps its texts where the catalogue has none. With
    // title "Dawn" and keyword "sea" in the sidecar and both empty in the catalogue, "Dawn" stays
    // and "sea" goes.
    metadata::XmpData merged = existing ? *existing : metadata::XmpData{};
    merged.rating = catalogueRecord.rating;
    merged.label = catalogueRecord.label;
    merged.keywords = catalogueRecord.keywords;
    merged.hierarchicalKeywords = catalogueRecord.hierarchicalKeywords;
    if (!catalogueRecord.title.empty()) merged.title = catalogueRecord.title;
    if (!catalogueRecord.description.empty()) merged.description = catalogueRecord.description;
    if (!catalogueRecord.creator.empty()) merged.creator = catalogueRecord.creator;
    if (!catalogueRecord.rights.empty()) merged.rights = catalogueRecord.rights;

    // The test needs an existing sidecar: when there is none, the file is written even if the
    // merged record is empty.
    if (existing && equalXmp(*existing, merged)) return kUnchanged;
    std::string message;
    if (!metadata::writeSidecar(sidecarPath, merged, &message)) return syncFail(error, message);
    return kWritten;
}

// The election needs a full pass before the first write, because a better candidate for a sidecar
// can come later in the list.
XmpSync::WriteReport XmpSync::writeSidecars(Catalog& catalogue, const QList<PhotoRecord>& photos) {
    WriteReport report;
    const qsizetype n = photos.size();

    // Which photo of the list writes each sidecar: an original before a
    // rendered picture, a master before a virtual copy, then list order.
    std::vector<std::string> sidecars(static_cast<std::size_t>(n));
    std::unordered_map<std::string, qsizetype> writer;
    // 0 is an original's master, 1 its virtual copy, 2 a rendered master and 3 a rendered copy;
    // the lowest wins. A master_id of 0 or more marks a virtual copy.
    auto rank = [&](qsizetype i) {
        return (syncIsRenderedImage(photos[i].file_path) ? 2 : 0) + (photos[i].master_id >= 0 ? 1 : 0);
    };
    for (qsizetype i = 0; i < n; ++i) {
        // A photo without a path gets no entry in writer, so the second pass must report it before
        // it calls writer.at, which throws on a missing key.
        if (photos[i].file_path.empty()) continue;
        sidecars[std::size_t(i)] = metadata::sidecarPathFor(photos[i].file_path);
        const auto [it, first] = writer.emplace(sidecars[std::size_t(i)], i);
        // If a.JPG and then a.CR2 name one sidecar, 0 < 2 moves the entry to a.CR2. The strict
        // comparison leaves a tie with the earlier photo.
        if (!first && rank(i) < rank(it->second)) it->second = i;
    }

    std::unordered_set<std::int64_t> done;
    for (qsizetype i = 0; i < n; ++i) {
        const PhotoRecord& photo = photos[i];
        // The id is entered before any other check, so a photo that fails is reported once even
        // when listed twice. Records with a negative id are not compared by id.
        if (photo.id >= 0 && !done.insert(photo.id).second) continue;  // listed twice
        const QString name = syncFileName(photo.file_path);
        if (photo.file_path.empty()) {
            report.errors << QStringLiteral("#%1\u00a0: chemin de fichier vide, non écrit").arg(photo.id);
            continue;
        }
        const std::string& sidecar = sidecars[std::size_t(i)];
        const qsizetype chosen = writer.at(sidecar);
        // A photo that lost the election writes nothing, so the sidecar does not receive two
        // records in turn.
        if (chosen != i) {
            if (photo.id >= 0 && photos[chosen].id == photo.id) continue;
            report.errors << QStringLiteral("%1\u00a0: sidecar partagé avec %2, non écrit")
                                 .arg(name, syncFileName(photos[chosen].file_path));
            continue;
        }
        std::string error;
        switch (writeSidecarMerged(sidecar, xmpDataForPhoto(catalogue, photo), &error)) {
            case kWritten: ++report.written; break;
            case kUnchanged: ++report.unchanged; break;
            default: report.errors << QStringLiteral("%1\u00a0: %2").arg(name, QString::fromStdString(error)); break;
        }
    }
    return report;
}

}  // namespace vantorel
