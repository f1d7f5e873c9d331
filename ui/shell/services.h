#pragma once
// What the program hands its main window when it builds it: one field per
// service, each null or empty when this build has none (the window then
// leaves the matching entries disabled). app/ fills it once at start-up; the
// window keeps it for its whole life, hands each part what it needs, and
// gives a copy to the window that replaces it on a language switch. Tests
// put their doubles here. Interface thread only.

#include "ui/develop/develop_view_calques.h"
#include "ui/shell/seconde_fenetre.h"

#include <QString>

#include <functional>
#include <memory>

class QObject;
class QWidget;

namespace vantorel {

class AutoDeveloppement;
class CibleDeveloppement;
struct EnvoiArdelune;
class DevelopView;
class HoteExtensions;
class ImportTriAssiste;
class ServiceAutoEdition;
class ServiceCapture;
class ServiceDocksAuto;
class ServiceDoublons;
class ServiceExport;
class ServiceFusions;
class ServiceGalerie;
class ServiceGalerieWeb;
class ServiceGaleries;
class ServiceImport;
class ServiceImportLightroom;
class ServiceImpression;
class ServiceLivrePhoto;
class ServicePublication;
class ServiceSimulations;
class ServiceSynchro;
class ServiceVolumes;

struct Services {
    // ---- library and imports
    std::shared_ptr<ServiceImport> import;
    // Ejects the memory card of an import.
    std::shared_ptr<ServiceVolumes> volumes;
    std::shared_ptr<ServiceImportLightroom> importLightroom;
    std::shared_ptr<ServiceSynchro> synchro;
    // The assisted culling of an import, made once per window and parented
    // to it.
    std::function<ImportTriAssiste*(QObject* parent)> triAssiste;
    // The window's plug-in host, made on first use and shared with its
    // background calls.
    std::function<std::unique_ptr<HoteExtensions>()> hoteExtensions;
    std::shared_ptr<ServiceDoublons> doublons;
    std::shared_ptr<ServiceSimulations> simulations;
    // The tethered-capture window.
    std::shared_ptr<ServiceCapture> capture;

    // ---- automatic editing
    std::shared_ptr<ServiceAutoEdition> autoEdition;
    // The culling dock and the Auto panel.
    std::shared_ptr<ServiceDocksAuto> docksAuto;

    // ---- outputs
    std::shared_ptr<ServiceExport> exportation;
    std::shared_ptr<ServiceFusions> fusions;
    std::shared_ptr<ServiceLivrePhoto> livre;
    std::shared_ptr<ServiceImpression> impression;
    // Runs the render-feedback dialog on one photo; empty: the window runs
    // EnvoiArdeluneDialog itself.
    std::function<void(QWidget* parent, const EnvoiArdelune& demande)> envoi;
    std::shared_ptr<ServiceGalerie> galerie;
    std::shared_ptr<ServiceGalerieWeb> galerieWeb;
    // Recording published galleries and importing a client's selection.
    std::shared_ptr<ServicePublication> publication;
    std::shared_ptr<ServiceGaleries> galeries;

    // ---- the develop page
    // What the window's commands ask of the develop view, made once the view
    // exists; empty: the view itself answers.
    std::function<std::unique_ptr<CibleDeveloppement>(DevelopView* vue)> cibleDeveloppement;
    // The develop view's side of the Auto, made once the view exists; empty:
    // none, and the Auto entries that need it do nothing.
    std::function<std::unique_ptr<AutoDeveloppement>(DevelopView* vue)> autoDeveloppement;
    // The sharpness map of the focus overlay; null: the overlay stays empty.
    calques::CarteNettete carteNettete = nullptr;
    // The detail renders of the second window; empty: the cached faithful
    // preview, else a render of the original.
    SecondeFenetre::FonctionRendu renduSecondeFenetre;

    // ---- about the program
    // Title and text of the About box, read in the interface language of the
    // moment; empty: the window's own.
    std::function<QString()> titreAPropos;
    std::function<QString()> texteAPropos;
    // The build line added to the version of a render-feedback upload;
    // empty: the version alone.
    std::function<QString()> ligneBuild;
};

}  // namespace vantorel
