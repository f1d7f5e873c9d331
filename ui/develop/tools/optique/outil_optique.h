#pragma once
// The optics of the develop page: the optics section (lens checks, the lens
// line, defringing), what the lens database knows of the photo's lens
// (looked up in the background once per lens request), the camera profile
// (DCP) chosen from this machine's files, and the flat field from a
// reference frame with its dialog. UI thread.

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/model/develop_params.h"
#include "engine/model/image_buffer.h"
#include "ui/develop/tools/optique/etat_lcc.h"
#include "ui/develop/tools/outil_developpement.h"

class QWidget;

namespace vantorel {

struct HoteOutils;
class InvitesPages;
struct PagesOutils;
class PanneauEdition;
class SliderRow;
namespace taches {
class DerniereTache;
}

class OutilOptique : public OutilDeveloppement {
    Q_OBJECT

public:
    // What the tool needs of the view; each link may be left empty (the tool
    // then does without it).
    struct Liens {
        // The edit panel, null until made.
        std::function<PanneauEdition*()> panneau;
        // A slider row made from the settings table, and a section of the
        // edit page made of `widgets`.
        std::function<SliderRow*(const char*)> creerLigne;
        std::function<void(const QString&, const QString&, const QList<QWidget*>&)> ajouterSection;
        // Whether the view is copying the settings to its controls.
        std::function<bool()> synchronisationEnCours;
        // The settings were edited (a preview), committed as a history step
        // under a label, or changed wholesale (controls resynced).
        std::function<void()> modifier;
        std::function<void(const QString&)> valider;
        std::function<void()> synchroniser;
        // Asks a render.
        std::function<void()> rendre;
        // Appends heal spots and commits them under a label.
        std::function<void(const std::vector<engine::HealSpot>&, const QString&)> ajouterRetouches;
        // The file chooser and the widget dialogs are parented to.
        std::function<InvitesPages*()> invites;
        std::function<QWidget*()> hote;
        // Repaints the view.
        std::function<void()> rafraichir;
    };

    // What the lens database gave for the photo's lens settings.
    struct InfoOptique {
        bool baseObjectifs = false;      // the database is there
        bool boitierConnu = false;       // it knows the camera
        bool objectifConnu = false;      // it knows the lens
        bool correctionBoitier = false;  // the camera's recorded correction applies instead
        bool operator==(const InfoOptique&) const = default;
    };

    explicit OutilOptique(const ContexteOutil& contexte, QObject* parent = nullptr);
    ~OutilOptique() override;

    QString identifiant() const override { return QStringLiteral("optique"); }
    void poserLiens(Liens liens) { liens_ = std::move(liens); }
    // Links the tool to the page's edit panel, its prompts and the heal tool.
    void relier(const HoteOutils& hote, PanneauEdition& panneau, PagesOutils& pages);

    // ---- The optics section of the edit page, and the flat-field dialog.
    void construireSection();

    // ---- The lens line
    static QString libelleInfoOptique(const QString& objectif, const InfoOptique& info);
    // Shows the line for the live lens settings; starts a lookup when the
    // held answer is for another request and none runs.
    void majInfoOptique();
    bool rechercheOptiqueEnCours() const { return rechercheEnCours_; }
    int recherchesOptique() const { return recherches_; }

    // ---- Demosaicing and camera profiles
    // The live demosaic name without its "-ca" suffix; whether it is Menon.
    std::string voieDeBaseCourante() const;
    bool voieBayerCourante() const;
    // Picks a DCP of this machine for the photo's camera (render version 2).
    void chooseDcpProfile();
    void clearDcpProfile();
    // The profile line, its tooltip and the buttons' states.
    void updateDcpInfo();

    // ---- The flat field
    EtatLcc& etatLcc() { return lcc_; }
    const EtatLcc& etatLcc() const { return lcc_; }
    void buildLccDialog();
    void openLccDialog();
    // "Mémoriser": fits the open photo's base image as the reference frame in
    // the background; "Appliquer", "Poussières" and "Retirer" use it.
    void fitLccFromCurrent();
    void applyStoredLcc();
    void proposeLccDust();
    void clearLcc();
    void updateLccInfo();
    // A heal spot at (x, y) of the base with the given radius, its source
    // picked on the base when there is one.
    static engine::HealSpot retouchePoussiere(const ImageBuffer* base, double x, double y, double rayon);

private:
    void recevoirInfoOptique(const InfoOptique& info);
    void recevoirAjustementLcc(const ResultatAjustementLcc& r);
    void poserEtiquetteLcc(const QString& texte, bool ajouter);
    void messageRendu(const QString& texte);
    PanneauEdition* panneau() const { return liens_.panneau ? liens_.panneau() : nullptr; }
    bool synchronisation() const { return liens_.synchronisationEnCours && liens_.synchronisationEnCours(); }
    void modifier() const;
    void valider(const QString& libelle) const;
    void synchroniserEtRendre() const;
    void rafraichir() const;

    Liens liens_;

    // The lens line's lookup: the request of the last one, its answer.
    engine::LensCorrection requete_;
    InfoOptique info_;
    bool infoValide_ = false;
    bool rechercheEnCours_ = false;
    int recherches_ = 0;
    std::unique_ptr<taches::DerniereTache> recherche_;

    EtatLcc lcc_;
    std::unique_ptr<taches::DerniereTache> ajustement_;
};

}  // namespace vantorel
