#pragma once
// What the window asks of the catalogue sync between machines: an engine
// over a shared folder that sends this machine's changes and applies the
// others'. None in this build: the Fichier entry stays disabled unless the
// window's Services record holds one.

#include <QString>

#include <memory>

namespace vantorel {

class Catalog;

class MoteurSynchro {
public:
    virtual ~MoteurSynchro() = default;
    struct Envoi {
        bool reussi = false;
        QString erreur;
        int champs = 0;  // fields sent
    };
    struct Reception {
        bool reussi = false;
        QString erreur;
        int appliques = 0;  // fields applied here
        int conflits = 0;   // conflicts logged
    };
    // `maintenant`: seconds since 1970 (UTC).
    virtual Envoi envoyer(qint64 maintenant) = 0;
    virtual Reception recevoir(qint64 maintenant) = 0;
};

class ServiceSynchro {
public:
    virtual ~ServiceSynchro() = default;
    // The engine of this machine over the folder's store and the catalogue
    // (held until the engine goes). Any thread.
    virtual std::unique_ptr<MoteurSynchro> ouvrir(std::shared_ptr<Catalog> catalogue, const QString& dossier,
                                                  const QString& identiteMachine) = 0;
};

} // namespace vantorel
