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
#include <string>

#include "engine/model/develop_params.h"

class QPushButton;
class QWidget;

namespace vantorel {

namespace resources {
class CatalogResources;
}
class CalquesDeveloppement;
class ElementsPaysage;
class HistogramPanel;
class OutilAidesAffichage;
class OutilAnnotations;
class OutilApercusIA;
class OutilAvantApres;
class OutilBalanceBlancs;
class OutilCorrecteur;
class OutilCouleur;
class OutilDetourage;
class OutilMasques;
class OutilNegatif;
class OutilOptique;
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
    // Makes what the deferred build left unbuilt; the tool pages only.
    std::function<void()> terminerConstruction;
    std::function<void()> terminerPages;
    // The resources of the catalogue the open photo belongs to.
    std::function<std::shared_ptr<const resources::CatalogResources>()> ressourcesLiees;
    // Shows the tool page of that id ("masks", "crop"...); the page shown.
    std::function<void(const QString&)> choisirOutil;
    std::function<QString()> moduleActif;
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
    // A render refused for that reason: the canvas shows why, the previews stop.
    std::function<void(const std::string&)> refuserRendu;
    // Makes the rows of that section the deferred build left unbuilt.
    std::function<void(const QString&)> terminerLignes;
    // Edit section `id` whose rows `construire` makes now or after the first
    // frame (`apres` once made), following `avant` in the tab order.
    std::function<void(const QString&, std::function<QList<QWidget*>()>, std::function<void()>, QWidget* avant)>
        sectionDifferee;
    // A sync that found the rows of section `id` not made yet.
    std::function<void(const QString&)> lignesASynchroniser;
    // The histogram panel, null until made.
    std::function<HistogramPanel*()> histogramme;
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
    std::function<OutilCouleur&()> couleur;
    std::function<OutilNegatif&()> negatif;
    std::function<OutilBalanceBlancs&()> balanceBlancs;
    std::function<OutilOptique&()> optique;
    std::function<OutilAidesAffichage&()> aides;
    std::function<OutilAnnotations&()> annotations;
    std::function<OutilApercusIA&()> apercusIA;
    std::function<OutilAvantApres&()> avantApres;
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
