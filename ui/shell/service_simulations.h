#pragma once
// The film-simulation library as the window reaches it: LUT files filed into
// its group of imported LUTs. Installed once at start-up by the program that
// has the library; null until then, and the window offers no LUT import.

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

// Process-wide; the caller keeps ownership. Interface thread only.
void installerServiceSimulations(ServiceSimulations* service);
ServiceSimulations* serviceSimulations();

}  // namespace vantorel
