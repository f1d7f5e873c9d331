/*
 * Downloads one package over HTTP into a local file, running a private event loop so that the
 * caller sees a blocking call. transferer opens or resumes the file, works out the longest body it
 * may accept, then lets reply signals and a polling timer drive lambdas that share its local
 * variables. When a lambda must stop the transfer, it raises a flag and aborts the reply, which
 * ends the loop. The code after the loop turns flags, status and lengths into one result, and the
 * order of those tests matters because an abort also appears as a network error.
 */
#include "ai/installation/transport_reseau_qt.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QTimer>
#include <QUrl>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <limits>
#include <set>
#include <utility>

#include "ai/installateur_modele.h"
#include "ai/model_catalogue.h"

namespace vantorel {

namespace {

QString nbsp() { return QStringLiteral("\u00a0"); }

// Qt answers with a read buffer this large at most while we write.
constexpr qint64 kTamponLecture = 1 << 20;

ai::ResultatTransfert resultat(ai::EtatTransfert etat, const QString& message = {}) {
    return {etat, message.toStdString()};
}

// Adding half a mebibyte before the division rounds to the nearest one: 1572864 bytes give 2,
// 1572863 give 1.
QString enMo(qint64 octets) { return QString::number((octets + 524288) / 1048576); }

// Removes the partial file when it is a regular file (never a device or a
// link a caller named as the destination).
void retirerPartiel(const QString& chemin) {
    // lstat describes the link itself rather than its target, so a symbolic link fails the S_ISREG
    // test and is left in place.
    const QByteArray nom = QFile::encodeName(chemin);
    struct stat st {};
    if (::lstat(nom.constData(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(nom.constData());
}

// The port an address reaches, its scheme's default when it names none.
int portEffectif(const QUrl& u) { return u.port(u.scheme() == QLatin1String("https") ? 443 : 80); }

}  // namespace

// The address must match a catalogue address character for character. With the result 0,
// transferer falls back to the free disk space as its bound.
qint64 TransportReseauQt::tailleAnnonceePour(const std::string& url) {
    for (const ai::ModelInfo& info : ai::catalogue())
        for (const std::string& a : ai::adressesAmontDuPaquet(info))
            if (a == url) return ai::tailleAnnonceeDuPaquet(info.paquet);
    return 0;
}

bool TransportReseauQt::redirectionAdmise(const QUrl& depuis, const QUrl& vers) {
    if (depuis.scheme() == QLatin1String("https") && vers.scheme() != QLatin1String("https")) return false;
    if (vers.host().compare(depuis.host(), Qt::CaseInsensitive) != 0 || portEffectif(vers) == portEffectif(depuis))
        return true;
    for (const ai::ModelInfo& info : ai::catalogue())
        for (const std::string& a : ai::adressesAmontDuPaquet(info)) {
            const QUrl nommee(QString::fromStdString(a));
            if (nommee.host().compare(vers.host(), Qt::CaseInsensitive) == 0 && portEffectif(nommee) == portEffectif(vers))
                return true;
        }
    return false;
}

// For example, "bytes 100-199/500" with decalage 100 and longueur 100 gives a range length of 100
// and a total of 500. The two outputs are written only on success, so the caller's values survive
// a false result.
bool plagePartielleCoherente(const QString& plage, qint64 decalage, qint64 longueur, qint64* longueurPlage,
                             qint64* total) {
    static const QRegularExpression motif(QStringLiteral("^bytes ([0-9]+)-([0-9]+)/([0-9]+|\\*)$"));
    const QRegularExpressionMatch m = motif.match(plage);
    if (!m.hasMatch()) return false;
    bool ok1 = false, ok2 = false, ok3 = true;
    // The pattern accepts any number of digits, so the ok flags are what catch a number too large
    // for qint64.
    const qint64 premier = m.captured(1).toLongLong(&ok1);
    const qint64 dernier = m.captured(2).toLongLong(&ok2);
    qint64 t = -1;
    if (m.captured(3) != QLatin1String("*")) t = m.captured(3).toLongLong(&ok3);
    // The last position is inclusive and counted from 0, so a range ending at 199 needs a total of
    // at least 200. Excluding the largest qint64 keeps the + 1 below from overflowing when the
    // range starts at 0.
    if (!ok1 || !ok2 || !ok3 || premier != decalage || dernier < premier ||
        dernier == std::numeric_limits<qint64>::max() || (t != -1 && t <= dernier))
        return false;
    const qint64 n = dernier - premier + 1;
    if (longueur >= 0 && longueur != n) return false;
    *longueurPlage = n;
    *total = t;
    return true;
}

qint64 tailleAnnonceePar416(const QString& plage) {
    static const QRegularExpression motif(QStringLiteral("^bytes \\*/([0-9]+)$"));
    const QRegularExpressionMatch m = motif.match(plage);
    bool ok = false;
    const qint64 taille = m.hasMatch() ? m.captured(1).toLongLong(&ok) : -1;
    return ok ? taille : -1;
}

QString texteErreurReseau(int code, const QString& texte) {
    switch (static_cast<QNetworkReply::NetworkError>(code)) {
    case QNetworkReply::ConnectionRefusedError:
        return QObject::tr("connexion refusée");
    case QNetworkReply::RemoteHostClosedError:
        return QObject::tr("connexion coupée");
    case QNetworkReply::HostNotFoundError:
        return QObject::tr("serveur introuvable, ordinateur hors connexion%1?").arg(nbsp());
    case QNetworkReply::TimeoutError:
    // Qt reports its transfer time-out as a cancelled operation, hence the shared text. The aborts
    // made by transferer itself also carry this code, but their flags are tested before this
    // function is called.
    case QNetworkReply::OperationCanceledError:
        return QObject::tr("délai dépassé");
    case QNetworkReply::SslHandshakeFailedError:
        return QObject::tr("connexion sécurisée refusée");
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return QObject::tr("réseau indisponible");
    default:
        return QObject::tr("erreur réseau (%1)").arg(texte);
    }
}

TransportReseauQt::~TransportReseauQt() = default;

bool TransportReseauQt::transfererComplet(const std::string& url, const std::string& destination,
                                          const std::function<void(long long, long long)>& progression,
                                          const std::function<bool()>& annuler, std::string* erreur) {
    QFile::remove(QString::fromStdString(destination));
    const ai::ResultatTransfert r = transferer(url, destination, 0, progression, annuler);
    // The message is copied on success too, where it is empty, so an earlier error text does not
    // linger in the caller's string.
    if (erreur) *erreur = r.message;
    return r.etat == ai::EtatTransfert::Termine;
}

// Runs on the calling thread until the reply finishes. The lambdas below capture locals by
// reference, which holds because they run only inside boucle.exec or when called directly before
// this method returns. progression and annuler are called on this same thread and may be empty.
ai::ResultatTransfert TransportReseauQt::transferer(const std::string& url, const std::string& destination,
                                                     long long reprise,
                                                     const std::function<void(long long, long long)>& progression,
                                                     const std::function<bool()>& annuler) {
    using ai::EtatTransfert;
    QFile fichier(QString::fromStdString(destination));
    qint64 decalage = 0;
    bool ouvert = false;
    // Resuming needs a file of exactly the stated length. With reprise 1000 and a file of 900
    // bytes, appending would leave a hole in the data, so the file is truncated and the download
    // starts at 0.
    if (reprise > 0 && fichier.exists() && fichier.size() == reprise) {
        decalage = reprise;
        ouvert = fichier.open(QIODevice::WriteOnly | QIODevice::Append);
    } else {
        ouvert = fichier.open(QIODevice::WriteOnly | QIODevice::Truncate);
    }
    if (!ouvert) return resultat(EtatTransfert::Refus, QObject::tr("Impossible d'écrire dans le dossier des modèles."));

    // The body's bound: the package's announced size, and what the disk can
    // take beside its margin.
    const qint64 annoncee = tailleAnnonceePour(url);
    // A negative plafond means that no bound is known.
    qint64 plafond = annoncee > 0 ? annoncee : -1;
    const QStorageInfo disque(QFileInfo(fichier.fileName()).absolutePath());
    if (disque.isValid() && disque.bytesAvailable() >= 0) {
        // place is the greatest total length the file may reach, so the bytes already on disk are
        // added back. With 100 Mo present, 500 free and a margin of 64, place is 536 Mo, of which
        // 436 can still be downloaded.
        const qint64 place = decalage + disque.bytesAvailable() - bornes_.margeDisque;
        if (annoncee > 0 && annoncee > place) {
            fichier.close();
            return resultat(EtatTransfert::Refus,
                            QObject::tr("espace disque insuffisant%1: le paquet demande %2 Mo, il en reste %3")
                                .arg(nbsp(), enMo(annoncee - decalage), enMo(std::max<qint64>(place - decalage, 0))));
        }
        // With no announced size the disk alone sets the bound. If the margin is already used up
        // the bound is 0, and the first body byte is refused.
        if (plafond < 0) plafond = std::max<qint64>(place, 0);
    }

    // The loop first: it gives a worker thread its event dispatcher.
    QEventLoop boucle;
    QNetworkAccessManager reseau;
    QNetworkRequest requete(QUrl(QString::fromStdString(url), QUrl::TolerantMode));
    // Under this policy Qt holds each redirect until redirectAllowed is emitted, which the handler
    // of redirected below does once the target is accepted.
    requete.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    requete.setHeader(QNetworkRequest::UserAgentHeader,
                      QStringLiteral("%1/%2").arg(QStringLiteral("Ardelune Studio"), QStringLiteral("1.0.16")));
    requete.setRawHeader("Accept", "application/octet-stream");
    // Byte ranges count the stored bytes: no compressed answer.
    requete.setRawHeader("Accept-Encoding", "identity");
    // The range has no end, so the server sends everything from the offset: with 1000 bytes
    // present the header reads "bytes=1000-".
    if (decalage > 0) requete.setRawHeader("Range", "bytes=" + QByteArray::number(decalage) + "-");
    requete.setTransferTimeout(bornes_.delaiInactiviteMs);

    QNetworkReply* reponse = reseau.get(requete);
    // Once this buffer is full Qt stops reading from the connection until corps drains it, so a
    // slow disk does not make memory grow.
    reponse->setReadBufferSize(kTamponLecture);

    // base counts the bytes kept from an earlier transfer and ecrits those written by this one, so
    // base + ecrits is the file's length. recus also counts bytes that are not written, such as an
    // error page, and serves only the rate measure. A value of -1 means unknown.
    qint64 base = 0, ecrits = 0, attendus = -1, totalDistant = -1, annonce416 = -1, recus = 0;
    bool entetesTraitees = false, repriseIncoherente = false, echecEcriture = false, dejaComplet = false,
         annulationDemandee = false, tropLong = false, tropLent = false;
    QUrl redirectionRefusee;
    auto statut = [&] { return reponse->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); };

    // Runs its decisions once, on the first final status. It is called from metaDataChanged and
    // again at the top of corps, so base and the flags are settled before any byte is written.
    auto entetes = [&] {
        if (entetesTraitees) return;
        const int s = statut();
        // Status 0 means no answer yet, and the headers of a 3xx answer describe the redirect
        // rather than the package, so both wait for a later call.
        if (s == 0 || (s >= 300 && s <= 399)) return;
        entetesTraitees = true;
        const QVariant longueur = reponse->header(QNetworkRequest::ContentLengthHeader);
        if (longueur.isValid()) attendus = longueur.toLongLong();
        // A body without a length ends with the connection: Qt must read it
        // to its close, so no bytes are held back that the close would drop.
        if (!longueur.isValid()) reponse->setReadBufferSize(0);
        const QString plage = QString::fromLatin1(reponse->rawHeader("Content-Range")).trimmed();
        if (s == 206) {
            base = decalage;
            qint64 longueurPlage = 0, total = -1;
            // Bytes that do not start at the end of the partial file would corrupt it if appended,
            // so a mismatch stops the transfer before any write.
            if (!plagePartielleCoherente(plage, base, attendus, &longueurPlage, &total)) {
                repriseIncoherente = true;
                reponse->abort();
                return;
            }
            attendus = longueurPlage;
            totalDistant = total;
        } else if (s == 416 && decalage > 0) {
            base = decalage;
            const qint64 taille = tailleAnnonceePar416(plage);
            if (taille >= 0 && taille != decalage) {
                annonce416 = taille;
                fichier.resize(0);
            } else {
                dejaComplet = true;
            }
        } else if (s >= 200 && s <= 299) {
            base = 0;
            // A success other than 206 carries the whole body even though a range was asked for.
            // The kept bytes must go first, or the package would be appended to its own beginning.
            if (decalage > 0 && (!fichier.resize(0) || !fichier.seek(0))) {
                echecEcriture = true;
                reponse->abort();
                return;
            }
            totalDistant = attendus;
        }
        // A body announced past the bound is refused before it comes.
        if (plafond >= 0 && s >= 200 && s <= 299 && attendus >= 0 && base + attendus > plafond) {
            tropLong = true;
            reponse->abort();
        }
    };

    auto corps = [&] {
        entetes();
        // entetes may have just aborted the reply, and abort closes it, so there is nothing left
        // to read.
        if (!reponse->isOpen()) return;
        // The bytes are read before the status is judged: an error page left in the buffer would
        // fill it and stall the reply.
        const QByteArray octets = reponse->readAll();
        if (octets.isEmpty()) return;
        recus += octets.size();
        const int s = statut();
        if (echecEcriture || repriseIncoherente || dejaComplet || tropLong || s < 200 || s > 299) return;
        // Repeats the bound on real bytes, for answers that gave no length. The block that would
        // cross it is not written at all.
        if (plafond >= 0 && base + ecrits + octets.size() > plafond) {
            tropLong = true;
            reponse->abort();
            return;
        }
        // flush hands the block to the system at once, so a full disk shows here and progression
        // reports only bytes that have left Qt's buffer.
        if (fichier.write(octets) == octets.size() && fichier.flush()) {
            ecrits += octets.size();
            if (progression) progression(base + ecrits, totalDistant);
        } else {
            echecEcriture = true;
            reponse->abort();
        }
    };

    // A redirect is followed only where redirectionAdmise allows.
    // The reply already names the new address when it asks: the hop starts
    // from the address followed last.
    QUrl adresseCourante = requete.url();
    QObject::connect(reponse, &QNetworkReply::redirected, &boucle, [&](const QUrl& vers) {
        // The new address may be relative, so it is resolved against the one followed last.
        const QUrl cible = adresseCourante.resolved(vers);
        if (redirectionAdmise(adresseCourante, cible)) {
            adresseCourante = cible;
            emit reponse->redirectAllowed();
        } else {
            redirectionRefusee = cible;
            reponse->abort();
        }
    });
    // The bytes received at each poll within the rate window, oldest first.
    QElapsedTimer horloge;
    horloge.start();
    // The first sample stands for the start, with 0 ms and 0 bytes, so the first full window also
    // has a reference.
    std::deque<std::pair<qint64, qint64>> mesures{{0, 0}};
    QTimer sondage;
    // The default window of 4000 ms gives 1000, clamped to 100 ms. This is also how often annuler
    // is polled, and so roughly how long a cancel can take to be noticed.
    sondage.setInterval(std::clamp(bornes_.fenetreDebitMs / 4, 10, 100));
    QObject::connect(reponse, &QNetworkReply::metaDataChanged, &boucle, entetes);
    QObject::connect(reponse, &QNetworkReply::readyRead, &boucle, corps);
    QObject::connect(reponse, &QNetworkReply::finished, &boucle, &QEventLoop::quit);
    QObject::connect(&sondage, &QTimer::timeout, &boucle, [&] {
        if (annuler && !annulationDemandee && annuler()) {
            annulationDemandee = true;
            reponse->abort();
            return;
        }
        // Fewer bytes over the last window than the minimum rate asks: a
        // drip that would keep the inactivity time-out from ever firing.
        const qint64 maintenant = horloge.elapsed();
        // Samples are dropped from the front while the next one is also at least a window old. At
        // 5000 ms with a window of 4000, the samples from 900 and 1000 ms leave the one from 1000
        // in front, so the rate spans the whole window.
        mesures.emplace_back(maintenant, recus);
        while (mesures.size() > 1 && mesures[1].first <= maintenant - bornes_.fenetreDebitMs) mesures.pop_front();
        // No verdict falls before a full window has passed. With the defaults the product on the
        // right is 8192000, so fewer than 8192 bytes in 4 seconds cuts the transfer.
        if (!tropLent && !reponse->isFinished() && mesures.front().first <= maintenant - bornes_.fenetreDebitMs &&
            (recus - mesures.front().second) * 1000 < bornes_.debitMinimal * bornes_.fenetreDebitMs) {
            tropLent = true;
            reponse->abort();
        }
    });
    sondage.start();
    // A reply that has already finished will not emit finished again, and waiting for it would
    // block for good.
    if (!reponse->isFinished()) boucle.exec();
    sondage.stop();
    // The last bytes can arrive together with the end of the reply, so the buffer is drained once
    // more before the lengths are compared.
    corps();

    const QNetworkReply::NetworkError erreur = reponse->error();
    const QString texteErreur = reponse->errorString();
    const int s = statut();
    reponse->deleteLater();
    if (!fichier.flush()) echecEcriture = true;
    fichier.close();

    // Cancellation wins over every other outcome and keeps the partial file. The flags come next,
    // before the network error, because an abort would otherwise be reported as a time-out.
    if (annuler && annuler()) return resultat(EtatTransfert::Annule);
    if (tropLong) {
        // What came is no part of the package: nothing of it is kept.
        retirerPartiel(fichier.fileName());
        return resultat(EtatTransfert::Refus,
                        annoncee > 0 ? QObject::tr("réponse plus longue que le paquet annoncé (%1 Mo), rien n'est gardé")
                                           .arg(enMo(annoncee))
                                     : QObject::tr("réponse plus longue que l'espace libre du disque, rien n'est gardé"));
    }
    if (redirectionRefusee.isValid())
        return resultat(EtatTransfert::Refus,
                        QObject::tr("redirection refusée vers %1").arg(redirectionRefusee.toDisplayString()));
    if (tropLent)
        return resultat(EtatTransfert::Coupure,
                        QObject::tr("débit trop faible (moins de %1 Ko/s pendant %2 s)")
                            .arg(QLocale(QLocale::French).toString(double(bornes_.debitMinimal) / 1024.0, 'g', 3),
                                 QLocale(QLocale::French).toString(double(bornes_.fenetreDebitMs) / 1000.0, 'g', 3)));
    if (repriseIncoherente) return resultat(EtatTransfert::Refus, QObject::tr("réponse de reprise incohérente"));
    if (echecEcriture)
        return resultat(EtatTransfert::Refus, QObject::tr("écriture interrompue, disque plein%1?").arg(nbsp()));
    // These statuses are final for the source. Any other status outside 2xx becomes a cut further
    // down, after the two 416 cases have been handled.
    if (s == 401 || s == 403 || s == 404 || s == 410)
        return resultat(EtatTransfert::Refus, QObject::tr("la source répond %1").arg(s));
    if (annonce416 >= 0)
        return resultat(EtatTransfert::Coupure,
                        QObject::tr("le fichier partiel (%1 octets) ne correspond pas au fichier distant (%2 octets), "
                                    "il est repris depuis zéro")
                            .arg(decalage)
                            .arg(annonce416));
    if (dejaComplet) return resultat(EtatTransfert::Termine);
    if (s != 0 && (s < 200 || s > 299))
        return resultat(EtatTransfert::Coupure, QObject::tr("la source répond %1").arg(s));
    if (erreur != QNetworkReply::NoError) return resultat(EtatTransfert::Coupure, texteErreurReseau(erreur, texteErreur));
    // Catches a body that ended early without a network error. For "bytes 1000-4999/5000", ecrits
    // must be 4000 and base + ecrits 5000. If neither length is known, the end of the connection
    // is accepted as the end of the file.
    if ((attendus >= 0 && attendus != ecrits) || (totalDistant >= 0 && totalDistant != base + ecrits))
        return resultat(EtatTransfert::Coupure,
                        QObject::tr("connexion coupée à %1 Mo").arg((base + ecrits) / 1048576));
    return resultat(EtatTransfert::Termine);
}

std::unique_ptr<ai::TransportPaquet> creerTransportReseau() { return std::make_unique<TransportReseauQt>(); }

}  // namespace vantorel
