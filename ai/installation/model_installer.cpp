#include "ai/installation/model_installer.h"

#include <QLocale>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QSettings>

#include <atomic>

#include "ai/model_catalogue.h"

namespace vantorel {

namespace {

std::atomic<TransportModeles*> gTransportModeles{nullptr};

}  // namespace

void installerTransportModeles(TransportModeles* transport) {
    gTransportModeles.store(transport, std::memory_order_release);
}

ModelInstaller::ModelInstaller(QObject* parent, const QString& racine) : QObject(parent), racine_(racine) {}

ModelInstaller::~ModelInstaller() = default;

bool ModelInstaller::lancer(ai::ModelId id) {
    TransportModeles* transport = gTransportModeles.load(std::memory_order_acquire);
    if (enCours_ || !transport || !ai::infoDuModele(id)) return false;
    QPointer<ModelInstaller> moi(this);
    // Reports come back to the interface thread, and reach the installer
    // only while it lives.
    auto progression = [moi](const QString& libelle, qint64 fait, qint64 total) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [moi, libelle, fait, total] {
                if (moi) emit moi->progression(libelle, fait, total);
            },
            Qt::QueuedConnection);
    };
    auto fin = [moi](bool ok, const QString& erreur) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [moi, ok, erreur] {
                if (!moi) return;
                moi->enCours_ = false;
                moi->echec_ = !ok;
                emit moi->termine(ok, erreur);
            },
            Qt::QueuedConnection);
    };
    enCours_ = true;
    modele_ = id;
    annulation_ = std::make_shared<std::atomic<bool>>(false);
    if (!transport->installerDans(id, racine_, progression, fin)) {
        enCours_ = false;
        return false;
    }
    return true;
}

void ModelInstaller::demanderAnnulation() {
    if (!annulation_) return;
    annulation_->store(true, std::memory_order_release);
    if (!enCours_) return;
    if (TransportModeles* transport = gTransportModeles.load(std::memory_order_acquire)) transport->annuler(modele_);
}

QString ModelInstaller::aideParDefaut() {
    return QObject::tr("Télécharge le modèle une seule fois%1; ensuite, tout fonctionne hors connexion.")
        .arg(QStringLiteral("\u00a0"));
}

namespace {
bool reessayerInstallation(const ModelInstaller* installer) {
    return installer && installer->dernierEchec() && !installer->enCours();
}
}  // namespace

QString ModelInstaller::libelleInstallation(const ModelInstaller* installer, const QString& libelle) {
    return reessayerInstallation(installer) ? QObject::tr("Réessayer") : libelle;
}

QString ModelInstaller::aideInstallation(const ModelInstaller* installer, const QString& aide) {
    return reessayerInstallation(installer) ? QObject::tr("Relance le téléchargement là où il s'est arrêté.") : aide;
}

void ModelInstaller::habiller(const ModelInstaller* installer, QAbstractButton* bouton, const QString& libelle,
                              const QString& aide) {
    if (!bouton) return;
    bouton->setText(libelleInstallation(installer, libelle));
    const QString texte = aideInstallation(installer, aide);
    bouton->setToolTip(texte);
    bouton->setAccessibleDescription(texte);
}

bool ModelInstaller::installable(ai::ModelId id) {
    const ai::ModelInfo* info = ai::infoDuModele(id);
    return gTransportModeles.load(std::memory_order_acquire) != nullptr && info != nullptr &&
           !info->empreintePaquet.empty();
}

QString ModelInstaller::texteNonInstallable() {
    return QObject::tr("Cette version ne connaît pas de source vérifiée pour ce modèle%1: il ne peut pas être "
                       "installé, et l'outil qui s'en sert reste indisponible.")
        .arg(QStringLiteral("\u00a0"));
}

bool ModelInstaller::retenirSiNonInstallable(ai::ModelId id, QAbstractButton* bouton) {
    if (bouton == nullptr || installable(id)) return false;
    bouton->setEnabled(false);
    bouton->setToolTip(texteNonInstallable());
    bouton->setAccessibleDescription(texteNonInstallable());
    return true;
}

QList<ChoixInstallation> ModelInstaller::choixInstallation() {
    TransportModeles* transport = gTransportModeles.load(std::memory_order_acquire);
    return transport ? transport->paquets() : QList<ChoixInstallation>();
}

QList<QString> ModelInstaller::clesInstallation() {
    QList<QString> cles;
    for (const ChoixInstallation& c : choixInstallation()) cles.append(c.cle);
    return cles;
}

QList<QString> ServiceInstallation::paquetsChoisis() {
    const QSettings reglages;
    if (reglages.contains(kClePaquetsChoisis)) return reglages.value(kClePaquetsChoisis).toStringList();
    return ModelInstaller::clesInstallation();
}

void ServiceInstallation::demarrer(const QString& cle, const QList<QString>& cles) {
    QList<QString> paquets = cles;
    if (cle.isEmpty() && cles.isEmpty()) paquets = paquetsChoisis();
    else if (!cle.isEmpty() && !paquets.contains(cle)) paquets.prepend(cle);
    emit demarrageDemande(paquets);
}

ServiceInstallation* ServiceInstallation::instance() {
    static ServiceInstallation* service = new ServiceInstallation;
    return service;
}

namespace {
std::function<bool(ai::ModelId)>& fileInstallation() {
    static std::function<bool(ai::ModelId)> f;
    return f;
}
}  // namespace

void ServiceInstallation::installerFile(std::function<bool(ai::ModelId)> prendEnCharge) {
    fileInstallation() = std::move(prendEnCharge);
}

bool ServiceInstallation::priseEnCharge(ai::ModelId id) const { return fileInstallation() && fileInstallation()(id); }

bool ServiceInstallation::habiller(ai::ModelId id, QLabel*, QAbstractButton*, std::function<void()>) {
    return priseEnCharge(id);
}

QString ServiceInstallation::texteTaille(qint64 octets) {
    if (octets < 1) return QString();
    const qint64 mo = (octets + 500000) / 1000000;
    if (mo < 1000) return QObject::tr("%1\u00A0Mo").arg(mo);
    return QObject::tr("%1\u00A0Go").arg(QLocale().toString(double(octets) / 1e9, 'f', 1));
}

}  // namespace vantorel
