#include "ai/installation/transport_reseau_qt.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <limits>
#include <set>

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

}  // namespace

bool plagePartielleCoherente(const QString& plage, qint64 decalage, qint64 longueur, qint64* longueurPlage,
                             qint64* total) {
    static const QRegularExpression motif(QStringLiteral("^bytes ([0-9]+)-([0-9]+)/([0-9]+|\\*)$"));
    const QRegularExpressionMatch m = motif.match(plage);
    if (!m.hasMatch()) return false;
    bool ok1 = false, ok2 = false, ok3 = true;
    const qint64 premier = m.captured(1).toLongLong(&ok1);
    const qint64 dernier = m.captured(2).toLongLong(&ok2);
    qint64 t = -1;
    if (m.captured(3) != QLatin1String("*")) t = m.captured(3).toLongLong(&ok3);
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

int TransportReseauQt::delaiInactivite() {
    bool ok = false;
    const int v = qEnvironmentVariableIntValue("ARL_DELAI_INACTIVITE_MS", &ok);
    return ok && v > 0 ? v : 60000;
}

bool TransportReseauQt::transfererComplet(const std::string& url, const std::string& destination,
                                          const std::function<void(long long, long long)>& progression,
                                          const std::function<bool()>& annuler, std::string* erreur) {
    QFile::remove(QString::fromStdString(destination));
    const ai::ResultatTransfert r = transferer(url, destination, 0, progression, annuler);
    if (erreur) *erreur = r.message;
    return r.etat == ai::EtatTransfert::Termine;
}

ai::ResultatTransfert TransportReseauQt::transferer(const std::string& url, const std::string& destination,
                                                     long long reprise,
                                                     const std::function<void(long long, long long)>& progression,
                                                     const std::function<bool()>& annuler) {
    using ai::EtatTransfert;
    QFile fichier(QString::fromStdString(destination));
    qint64 decalage = 0;
    bool ouvert = false;
    if (reprise > 0 && fichier.exists() && fichier.size() == reprise) {
        decalage = reprise;
        ouvert = fichier.open(QIODevice::WriteOnly | QIODevice::Append);
    } else {
        ouvert = fichier.open(QIODevice::WriteOnly | QIODevice::Truncate);
    }
    if (!ouvert) return resultat(EtatTransfert::Refus, QObject::tr("Impossible d'écrire dans le dossier des modèles."));

    // The loop first: it gives a worker thread its event dispatcher.
    QEventLoop boucle;
    QNetworkAccessManager reseau;
    QNetworkRequest requete(QUrl(QString::fromStdString(url), QUrl::TolerantMode));
    requete.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    requete.setHeader(QNetworkRequest::UserAgentHeader,
                      QStringLiteral("%1/%2").arg(QStringLiteral("Ardelune Studio"), QStringLiteral("1.0.16")));
    requete.setRawHeader("Accept", "application/octet-stream");
    // Byte ranges count the stored bytes: no compressed answer.
    requete.setRawHeader("Accept-Encoding", "identity");
    if (decalage > 0) requete.setRawHeader("Range", "bytes=" + QByteArray::number(decalage) + "-");
    requete.setTransferTimeout(delaiInactivite());

    QNetworkReply* reponse = reseau.get(requete);
    reponse->setReadBufferSize(kTamponLecture);

    qint64 base = 0, ecrits = 0, attendus = -1, totalDistant = -1, annonce416 = -1;
    bool entetesTraitees = false, repriseIncoherente = false, echecEcriture = false, dejaComplet = false,
         annulationDemandee = false;
    auto statut = [&] { return reponse->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); };

    auto entetes = [&] {
        if (entetesTraitees) return;
        const int s = statut();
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
            if (decalage > 0 && (!fichier.resize(0) || !fichier.seek(0))) {
                echecEcriture = true;
                reponse->abort();
                return;
            }
            totalDistant = attendus;
        }
    };

    auto corps = [&] {
        entetes();
        if (!reponse->isOpen()) return;
        const QByteArray octets = reponse->readAll();
        if (octets.isEmpty()) return;
        const int s = statut();
        if (echecEcriture || repriseIncoherente || dejaComplet || s < 200 || s > 299) return;
        if (fichier.write(octets) == octets.size() && fichier.flush()) {
            ecrits += octets.size();
            if (progression) progression(base + ecrits, totalDistant);
        } else {
            echecEcriture = true;
            reponse->abort();
        }
    };

    QTimer sondage;
    sondage.setInterval(100);
    QObject::connect(reponse, &QNetworkReply::metaDataChanged, &boucle, entetes);
    QObject::connect(reponse, &QNetworkReply::readyRead, &boucle, corps);
    QObject::connect(reponse, &QNetworkReply::finished, &boucle, &QEventLoop::quit);
    QObject::connect(&sondage, &QTimer::timeout, &boucle, [&] {
        if (annuler && !annulationDemandee && annuler()) {
            annulationDemandee = true;
            reponse->abort();
        }
    });
    sondage.start();
    if (!reponse->isFinished()) boucle.exec();
    sondage.stop();
    corps();

    const QNetworkReply::NetworkError erreur = reponse->error();
    const QString texteErreur = reponse->errorString();
    const int s = statut();
    reponse->deleteLater();
    if (!fichier.flush()) echecEcriture = true;
    fichier.close();

    if (annuler && annuler()) return resultat(EtatTransfert::Annule);
    if (repriseIncoherente) return resultat(EtatTransfert::Refus, QObject::tr("réponse de reprise incohérente"));
    if (echecEcriture)
        return resultat(EtatTransfert::Refus, QObject::tr("écriture interrompue, disque plein%1?").arg(nbsp()));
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
    if ((attendus >= 0 && attendus != ecrits) || (totalDistant >= 0 && totalDistant != base + ecrits))
        return resultat(EtatTransfert::Coupure,
                        QObject::tr("connexion coupée à %1 Mo").arg((base + ecrits) / 1048576));
    return resultat(EtatTransfert::Termine);
}

std::unique_ptr<ai::TransportPaquet> creerTransportReseau() { return std::make_unique<TransportReseauQt>(); }

TransportModelesReseau::TransportModelesReseau() = default;

TransportModelesReseau::~TransportModelesReseau() { arreter(); }

void TransportModelesReseau::arreter() {
    {
        std::lock_guard<std::mutex> l(m_);
        for (const auto& drapeau : enCours_) drapeau->store(true);
    }
    attendre();
}

QList<ChoixInstallation> TransportModelesReseau::paquets() const {
    QList<ChoixInstallation> choix;
    std::set<std::string> vus;
    for (const ai::ModelInfo& info : ai::catalogue()) {
        if (info.alternative != 0) continue;
        if (vus.insert(info.paquet).second) {
            choix.append({QString::fromStdString(info.paquet), QString::fromStdString(info.titre), {info.id}});
        } else {
            for (ChoixInstallation& c : choix)
                if (c.cle == QString::fromStdString(info.paquet)) c.entrees.append(info.id);
        }
    }
    return choix;
}

void TransportModelesReseau::annuler(ai::ModelId id) {
    std::lock_guard<std::mutex> l(m_);
    if (auto it = enCours_.find(id); it != enCours_.end()) (*it)->store(true);
}

void TransportModelesReseau::ramasser() {
    for (auto it = travaux_.begin(); it != travaux_.end();) {
        if (it->fini->load()) {
            it->fil.join();
            it = travaux_.erase(it);
        } else {
            ++it;
        }
    }
}

void TransportModelesReseau::attendre() {
    std::vector<Travail> travaux;
    {
        std::lock_guard<std::mutex> l(m_);
        travaux.swap(travaux_);
    }
    for (Travail& t : travaux) t.fil.join();
}

bool TransportModelesReseau::installer(ai::ModelId id, std::function<void(const QString&, qint64, qint64)> progression,
                                       std::function<void(bool, const QString&)> fin) {
    if (!ai::infoDuModele(id)) return false;
    std::lock_guard<std::mutex> l(m_);
    ramasser();
    if (enCours_.contains(id)) return false;
    auto annulation = std::make_shared<std::atomic<bool>>(false);
    auto fini = std::make_shared<std::atomic<bool>>(false);
    enCours_.insert(id, annulation);
    std::thread fil([this, id, annulation, fini, progression = std::move(progression), fin = std::move(fin)] {
        TransportReseauQt reseau;
        const ai::InstallateurModele installateur(ai::ModelStore(ai::ModelStore::racineParDefaut()), &reseau);
        const ai::RapportInstallation r = installateur.installer(
            id,
            [&](ai::PhaseInstallation phase, long long fait, long long total) {
                if (!progression) return;
                switch (phase) {
                case ai::PhaseInstallation::Telechargement:
                    progression(QObject::tr("Téléchargement"), fait, total);
                    break;
                case ai::PhaseInstallation::Verification:
                    progression(QObject::tr("Vérification"), fait, total);
                    break;
                case ai::PhaseInstallation::Installation:
                    progression(QObject::tr("Installation"), fait, total);
                    break;
                }
            },
            [&] { return annulation->load(std::memory_order_acquire); });
        {
            std::lock_guard<std::mutex> g(m_);
            enCours_.remove(id);
        }
        if (fin) {
            if (r.etat == ai::EtatInstallation::Installe) fin(true, QString::fromStdString(r.message));
            else if (r.etat == ai::EtatInstallation::Annule) fin(false, QString());
            else fin(false, QString::fromStdString(r.message));
        }
        fini->store(true);
    });
    travaux_.push_back({annulation, std::move(fil), fini});
    return true;
}

}  // namespace vantorel
