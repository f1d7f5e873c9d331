/*
 * Gives transports that cannot resume a default `transferer`, which maps the yes-or-no answer of
 * `transfererComplet` onto the transfer states.
 */
#include "ai/transport_paquet.h"

namespace vantorel::ai {

TransportPaquet::~TransportPaquet() = default;

ResultatTransfert TransportPaquet::transferer(const std::string& source, const std::string& destination, long long,
                                              const std::function<void(long long, long long)>& progression,
                                              const std::function<bool()>& annuler) {
    std::string message;
    if (transfererComplet(source, destination, progression, annuler, &message)) return {EtatTransfert::Termine, {}};
    // Asked again because false alone does not tell a cancel from a failure.
    if (annuler && annuler()) return {EtatTransfert::Annule, {}};
    return {EtatTransfert::Refus, message};
}

}  // namespace vantorel::ai
