#include "ai/installation/model_installer.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QMetaObject>
#include <QPointer>

#include <atomic>

#include "ai/model_catalogue.h"

namespace vantorel {

namespace {

std::atomic<TransportModeles*> gTransportModeles{nullptr};

}  // namespace

void installerTransportModeles(TransportModeles* transport) {
    gTransportModeles.store(transport, std::memory_order_release);
}

ModelInstaller::ModelInstaller(QObject* parent) : QObject(parent) {}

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
    if (!transport->installer(id, progression, fin)) {
        enCours_ = false;
        return false;
    }
    return true;
}

void ModelInstaller::habiller(const ModelInstaller* installer, QAbstractButton* bouton, const QString& libelle,
                              const QString& aide) {
    if (!bouton) return;
    const bool reessayer = installer && installer->echec_ && !installer->enCours_;
    bouton->setText(reessayer ? QObject::tr("Réessayer") : libelle);
    const QString texte = reessayer ? QObject::tr("Relance le téléchargement là où il s'est arrêté.") : aide;
    bouton->setToolTip(texte);
    bouton->setAccessibleDescription(texte);
}

ServiceInstallation* ServiceInstallation::instance() {
    static ServiceInstallation* service = new ServiceInstallation;
    return service;
}

bool ServiceInstallation::priseEnCharge(ai::ModelId) const { return false; }

bool ServiceInstallation::habiller(ai::ModelId id, QLabel*, QAbstractButton*, std::function<void()>) {
    return priseEnCharge(id);
}

}  // namespace vantorel
