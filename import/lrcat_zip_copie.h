#pragma once
// A zipped Lightroom backup (the zips of Lightroom's Backups folder): its one
// catalogue extracted into a private folder under the cache, removed with
// the last shared pointer to it. File names are bytes here: paths are used
// as given, never renormalised.

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vantorel {

// True when the path ends with ".zip", in any letter case.
bool estSauvegardeZip(const QString& path);

class LrcatZipCopie {
public:
    QString cheminSauvegarde;  // the zip, as given
    QString dossier;           // the private extraction folder
    QString fichierCatalogue;  // the extracted catalogue in it

    // A catalogue entry: not a folder, outside "__MACOSX/", its last
    // component not beginning with "._", longer than 6 and ending with
    // ".lrcat" in any case.
    static bool estEntreeLrcat(const std::string& entryName);
    // The backup's one catalogue extracted under workRoot (empty: the cache
    // location + "/sauvegardes-lightroom"), or null with *error set. An
    // unsafe entry name refuses the whole archive. The folder's volume must
    // hold twice the catalogue plus 512 MiB; freeSpace gives its available
    // bytes, negative when unknown (empty: statvfs).
    using FreeSpace = std::function<std::int64_t(const QString& folder)>;
    static std::shared_ptr<LrcatZipCopie> extraire(const QString& zipPath, QString* error,
                                                   const QString& workRoot = QString(), const FreeSpace& freeSpace = {});

    // Removes the extracted catalogue, then the folder when it is empty.
    void effacer();
    ~LrcatZipCopie();
};

}  // namespace vantorel
