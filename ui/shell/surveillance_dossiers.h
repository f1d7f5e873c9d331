#pragma once
// The watched-folders service as the main window sees it: one per adopted
// catalogue, made by the factory the program installs when it carries the
// service (none: the window watches nothing).

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace vantorel {

struct ImportOptions;

class SurveillanceDossiers : public QObject {
    Q_OBJECT

public:
    using Fabrique = std::function<SurveillanceDossiers*(const QString& cheminCatalogue, QObject* parent)>;

    using QObject::QObject;

    // The factory used by every window from now on; empty removes it.
    static void definirFabrique(Fabrique fabrique);
    // A new service for the catalogue, or null without a factory.
    static SurveillanceDossiers* creer(const QString& cheminCatalogue, QObject* parent);

    // Consulted on the interface thread before a batch is handed over: true
    // postpones it.
    std::function<bool()> estOccupe;
    // Starts (or queues) the import of one batch.
    std::function<void(const ImportOptions&)> lancerImport;

    // Starts watching.
    virtual void demarrer() = 0;
    // The import started for the batch handed over has ended; `importes`
    // names the files it took in (imported or already in the catalogue).
    virtual void importTermine(const QStringList& importes) = 0;

signals:
    void messageBarreEtat(const QString& texte);
};

} // namespace vantorel
