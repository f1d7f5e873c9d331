#pragma once
// What the page hosting the tools lends them beyond the session, the render
// scheduler and the canvas: its widget (the parent of their dialogs, repainted
// on their request), the edit path of its controls, its deferred build, its
// zoom, overlays, cursor rules and rail, and its other tools, each made on
// first use. A link left unset does nothing. UI thread.

#include <QList>
#include <QPointF>
#include <QRect>
#include <QSize>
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
class CalquesDeveloppement;
class ElementsPaysage;
class OutilCorrecteur;
class OutilDetourage;
class OutilMasques;
class OutilPaysage;
class OutilPipettes;
class OutilPointage;
class OutilPortrait;
class OutilProfondeur;
class OutilProfondeurCreative;
class OutilRecadrage;
class OutilRemplissageGeneratif;
class OutilSelectionsIA;
class OutilsCurseur;
class RailOutils;
class ZoomToile;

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
    // Where an image of that size is drawn, fitted in the free canvas area.
    std::function<QRect(QSize)> rectImage;
    // The before image is shown instead of the render.
    std::function<bool()> montreAvant;
    // The canvas's zoom and pan, and the overlays laid over the photo.
    ZoomToile* zoom = nullptr;
    CalquesDeveloppement* calques = nullptr;
    // The cursor tools' rules (pickers, hand, modes) and the tool rail.
    std::function<OutilsCurseur&()> curseurs;
    std::function<RailOutils&()> rail;
    // The page's other tools; profondeurFaite, paysageFait: the depth and
    // landscape tools once made, else null.
    std::function<OutilMasques&()> masques;
    std::function<OutilRecadrage&()> recadrage;
    std::function<OutilCorrecteur&()> correcteur;
    std::function<OutilRemplissageGeneratif&()> remplissage;
    std::function<OutilPipettes&()> pipettes;
    std::function<OutilSelectionsIA&()> selections;
    std::function<OutilDetourage&()> detourage;
    std::function<OutilPointage&()> pointage;
    std::function<ElementsPaysage&()> elementsPaysage;
    std::function<OutilProfondeur&()> profondeur;
    std::function<OutilProfondeur*()> profondeurFaite;
    std::function<OutilProfondeurCreative&()> profondeurCreative;
    std::function<OutilPortrait&()> portrait;
    std::function<OutilPaysage&()> paysage;
    std::function<OutilPaysage*()> paysageFait;
};

}  // namespace vantorel
