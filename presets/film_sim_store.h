#pragma once
// The film-simulation files: Hald CLUT images (PNG) and .cube tables in the
// configured folder, the per-user data folder (with its folder of imported
// LUTs) and the application's resources. Every function reads the settings
// and the file system afresh; nothing is kept between calls. Messages are
// French, translated in the context "FilmSimStore"; an error out-parameter
// may be null and, when not, is cleared on entry.

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <string>

#include "engine/model/clut3d.h"

namespace vantorel {

class FilmSimStore {
public:
    // The folder name, group and identifier prefix of imported LUTs; never
    // translated.
    static const QString kLutsImportees;

    struct Entry {
        QString id;     // path relative to its root, "/" separators, with its suffix
        QString name;   // complete base name
        QString group;  // folder holding the file, or the name's first word at a root
        bool blackAndWhite = false;
        bool isCube = false;
        QString path;   // absolute path under its root
    };

    // Roots in precedence order: the configured folder ("filmsim/dossier"),
    // the data folder, then resource folders holding "ATTRIBUTION.txt".
    static QStringList rootDirs();
    static QStringList rootDirsFor(const QString& appDir, const QString& dataDir, const QString& configuredDir);
    // The per-user data folder (application data + "/filmsim").
    static QString dataDir();

    static QList<Entry> scan();
    // Every simulation under the roots, the first root winning a relative
    // path, sorted: tables before .cube files, colour before black and white,
    // then group and name without regard to case.
    static QList<Entry> scanRoots(const QStringList& roots);
    // The black-and-white test on a relative path or a name.
    static bool texteNoirEtBlanc(const QString& texte);

    // The file of an identifier under the first root that has it; empty for
    // an empty, absolute or climbing identifier, and for one whose file lies
    // outside its root once links are resolved.
    static QString resolve(const QString& id);
    static QString resolveIn(const QStringList& roots, const QString& id);

    // The table of a simulation file (.cube text or Hald image); null when
    // the file is missing, unreadable or not a usable table.
    static std::shared_ptr<const engine::Clut3D> charger(const QString& path);
    // Installs the engine's loader: identifier -> resolve -> charger.
    static void registerEngineLoader();

    // The imported-LUT folder, created when missing; empty when it cannot be.
    static QString importDir();
    // Imports one .cube (copied) or .3dl (converted to .cube) file into the
    // imported-LUT folder; the new identifier, or empty with a message.
    static QString importerCube(const QString& path, QString* error);
    static QString importer3dl(const QString& path, QString* error);
    // Deletes one imported LUT; only identifiers of the imported group.
    static bool supprimerLut(const QString& id, QString* error);
    // Forgets every table and failure the engine cached.
    static void invalidateEngineCache();

    // A table the store accepts: size >= 2 and size^3 * 3 values.
    static bool tableValide(const engine::Clut3D& table);

    FilmSimStore() = delete;
};

}  // namespace vantorel
