#pragma once
// How the installers get a package file: a transport copies a source into a
// destination file with byte progress and a cancel predicate; one that can
// resume overrides `transferer`. The installers never own it.

#include <functional>
#include <string>

namespace vantorel::ai {

enum class EtatTransfert {
    Termine = 0,  // the destination holds the whole file
    Annule = 1,   // stopped by the cancel predicate
    Coupure = 2,  // interrupted; what arrived stays, the source may be asked again
    Refus = 3,    // this source failed for good
};

struct ResultatTransfert {
    EtatTransfert etat = EtatTransfert::Termine;
    std::string message;  // short French reason; empty unless it failed
};

class TransportPaquet {
public:
    virtual ~TransportPaquet();
    // Copies the whole source into the destination (created or truncated),
    // reporting (done, expected) and asking `annuler` when set. On failure a
    // short French reason goes to `message` (nothing after a cancel).
    virtual bool transfererComplet(const std::string& source, const std::string& destination,
                                   const std::function<void(long long, long long)>& progression,
                                   const std::function<bool()>& annuler, std::string* message) = 0;
    // Appends from `depuis` when the transport can resume. The default cannot:
    // it copies the whole file and never answers Coupure.
    virtual ResultatTransfert transferer(const std::string& source, const std::string& destination, long long depuis,
                                         const std::function<void(long long, long long)>& progression,
                                         const std::function<bool()>& annuler);
};

}  // namespace vantorel::ai
