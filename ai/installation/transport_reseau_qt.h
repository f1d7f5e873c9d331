#pragma once
// The HTTP package transport: one download into a local file on the calling
// worker thread, resuming with a byte range, with progress, a cancel poll, an
// inactivity time-out and a minimum rate, a body bounded by the package's
// announced size and the free space, redirects checked, and every failure
// classed as a cut (worth retrying) or a refusal (final for that source).

#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ai/installation/options_installation.h"
#include "ai/transport_paquet.h"

namespace vantorel {

// The bounds of one transfer besides the body's size (the catalogue's
// announced size of the package, and the free space less a margin).
struct BornesTransfert {
    // The rate is measured over this span: less than debitMinimal bytes a
    // second on average over it cuts the transfer (which resumes from its
    // partial file at the next try).
    int fenetreDebitMs = 4000;
    qint64 debitMinimal = 2048;
    // Milliseconds without a byte before the transfer is given up.
    int delaiInactiviteMs = delaiInactiviteTransfertMs();
    // Left free on the disk of the destination.
    qint64 margeDisque = qint64(64) << 20;
};

class TransportReseauQt final : public ai::TransportPaquet {
public:
    TransportReseauQt() = default;
    explicit TransportReseauQt(BornesTransfert bornes) : bornes_(bornes) {}
    ~TransportReseauQt() override;
    // Deletes the destination, then transfers from byte 0.
    bool transfererComplet(const std::string& url, const std::string& destination,
                           const std::function<void(long long, long long)>& progression,
                           const std::function<bool()>& annuler, std::string* erreur) override;
    ai::ResultatTransfert transferer(const std::string& url, const std::string& destination, long long reprise,
                                     const std::function<void(long long, long long)>& progression,
                                     const std::function<bool()>& annuler) override;
    // The announced size of the package the catalogue downloads from that
    // address (a record whose addresses include it); 0 when none does.
    static qint64 tailleAnnonceePour(const std::string& url);
    // Whether a redirect from one address to another is followed: never
    // from https to http, nor to another port of the same host unless an
    // address of the catalogue names that host and port.
    static bool redirectionAdmise(const QUrl& depuis, const QUrl& vers);

private:
    BornesTransfert bornes_;
};

// A 206 answer's Content-Range (trimmed) checked against the resume offset
// and the answer's Content-Length (-1: none): true, with the range's length
// and the remote total (-1 for "*"), when it starts at the offset, is well
// formed and agrees with the length.
bool plagePartielleCoherente(const QString& plage, qint64 decalage, qint64 longueur, qint64* longueurPlage,
                             qint64* total);
// The remote size a 416 answer's Content-Range announces; -1 when none.
qint64 tailleAnnonceePar416(const QString& plage);

// The reason given for a network error (a QNetworkReply::NetworkError).
QString texteErreurReseau(int erreur, const QString& texte);

// A new network transport, owned by the caller.
std::unique_ptr<ai::TransportPaquet> creerTransportReseau();

}  // namespace vantorel
