#pragma once
// What the page hosting the tools lends them beyond the session, the render
// scheduler and the canvas: its widget (the parent of their dialogs, repainted
// on their request), the edit path of its controls and its deferred build. A
// link left unset does nothing. UI thread.

#include <QList>
#include <QPointF>
#include <QString>

#include <functional>
#include <memory>

#include "engine/model/develop_params.h"

class QPushButton;
class QWidget;

namespace vantorel {

namespace resources {
class CatalogResources;
}

struct HoteOutils {
    // The hosting widget: parent of the tools' dialogs and menus.
    QWidget* vue = nullptr;
    // A control moved: the settings are read from the controls, a render and
    // a gesture preview asked.
    std::function<void()> editer;
    // The controls are being filled from the settings (no edit nor commit).
    std::function<bool&()> synchronisation;
    // Makes what the deferred build left unbuilt.
    std::function<void()> terminerConstruction;
    // The resources of the catalogue the open photo belongs to.
    std::function<std::shared_ptr<const resources::CatalogResources>()> ressourcesLiees;
    // Shows the tool page of that id ("masks", "crop"...).
    std::function<void(const QString&)> choisirOutil;
    // The photos chosen in the filmstrip.
    std::function<QList<qint64>()> photosChoisies;
    // The canvas's cursor put back to rest (no tool armed).
    std::function<void()> curseurRepos;
    // The settings every render of the page draws now (the live ones, or a
    // preview's, with what an active tool changes of them).
    std::function<engine::DevelopParams()> reglagesEffectifs;
    // The normalised point of the base image (before geometry) under a point
    // of the page's widget; false off the displayed picture or the base.
    std::function<bool(const QPointF&, double* x, double* y)> pointBase;
    // A compute button shown busy (disabled, turning ring) or idle again.
    std::function<void(QPushButton*, bool occupe)> marquerCalcul;
};

}  // namespace vantorel
