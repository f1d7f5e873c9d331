#pragma once
// The job-stack passenger of the background model preparation: a loading bar
// that tells how many AI tools are prepared out of how many and how long the
// rest will take. UI thread.

#include <QString>
#include <QWidget>

namespace vantorel {

class BarreChargement;

class IndicateurPreparation : public QWidget {
    Q_OBJECT
public:
    explicit IndicateurPreparation(QWidget* parent);

    // A run is active and has tools pending.
    bool actif() const;
    // The setting "preparation/indicateurReplie", true when absent.
    static bool replieRetenu();
    void replier();
    void deplier();

    const QString& titre() const { return titre_; }
    const QString& attente() const { return attente_; }
    BarreChargement* barre() const { return barre_; }

public slots:
    void majTexte();

signals:
    void etatChange();
    void detailDemande();

private:
    BarreChargement* barre_ = nullptr;
    QString titre_;
    QString attente_;
    bool replie_ = true;
};

}  // namespace vantorel
