#pragma once
// The film-simulation library as the window reaches it: LUT files filed into
// its group of imported LUTs. Handed to the window in its Services record by
// the program that has the library; without it the window offers no LUT
// import.

#include <QString>
#include <QStringList>

namespace vantorel {

struct ResultatImportLuts {
    int lutsImportees = 0;
    QString bilan;  // the one-line summary shown after the import
};

class ServiceSimulations {
public:
    virtual ~ServiceSimulations() = default;
    // Imports the files by extension (".cube" into the imported LUTs).
    virtual ResultatImportLuts importerPresetsEtLooks(const QStringList& fichiers) = 0;
    // Drops the engine's cache of loaded film-simulation LUTs.
    virtual void invalidateEngineCache() = 0;
};

}  // namespace vantorel
