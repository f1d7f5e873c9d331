#pragma once
// The classic presets shipped with the program (resources under
// ":/presets-classics"), delivered once each into the user's preset store.
// The register ".classics-livres" in the store folder remembers what was
// delivered, so a classic the user deleted never comes back and classics of a
// later version arrive on its first start. Start-up thread; synchronous.

#include <QString>

namespace vantorel::classics {

struct BilanClassics {
    int embarques = 0;    // pack files read whose settings parsed
    int copies = 0;       // written into the store by this call
    int dejaPresents = 0;  // not registered but already stored: registered only
    int dejaProposes = 0;  // already registered: left alone
    QString erreur;       // the first error, empty when none
};

BilanClassics installer(const QString& dossierMagasin);

// The start-up report line, or empty when nothing was copied and no error met.
QString ligneBilan(const BilanClassics& bilan);

}  // namespace vantorel::classics
