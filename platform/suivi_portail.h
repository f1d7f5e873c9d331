#pragma once
// Listener of the portal's SettingChanged signal (a QDBus slot needs a
// QObject of its own). Restarts its parent timer, queued, on each change of
// the appearance namespace's accent or colour scheme.

#include <QDBusVariant>
#include <QObject>
#include <QString>

class QTimer;

namespace vantorel::plateforme {

class SuiviPortail : public QObject {
    Q_OBJECT
public:
    explicit SuiviPortail(QTimer* minuterie);

public slots:
    void reglageChange(const QString& espace, const QString& cle, const QDBusVariant& valeur);

private:
    QTimer* minuterie_;
};

} // namespace vantorel::plateforme
