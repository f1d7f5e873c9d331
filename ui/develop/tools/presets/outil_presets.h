#pragma once
// Presets and film simulations on the open photo: a preset hovered
// (previewed over the settings without the last laid preset), laid from the
// preset panel, applied whole, dosed from 0 to 100 % until another edit is
// committed; preset, look and LUT imports; the presets column (its header,
// the user's presets and the classics, the film simulations) and the preset
// and film panels refreshed. UI thread.

#include <QObject>
#include <QString>
#include <QList>
#include <QStringList>

#include <functional>
#include <optional>
#include <string>

#include "engine/model/develop_params.h"
#include "ui/develop/tools/outil_developpement.h"

class QComboBox;
class QToolButton;
class QWidget;

namespace vantorel {

class BulleInfo;
class FilmSimPanel;
class InvitesPages;
class PresetPanel;
class SliderRow;
struct HoteOutils;
struct PagesOutils;
struct PanneauEdition;

class OutilPresets : public OutilDeveloppement {
    Q_OBJECT

public:
    // What the tool asks of its owner; an unset link does nothing.
    struct Liens {
        // The edit panel follows the live settings; a gesture preview asked.
        std::function<void()> synchroniser;
        std::function<void()> apercuGeste;
        // The edit panel (null until built), whether it is being filled
        // from the settings, and a live edit of its rows.
        std::function<PanneauEdition*()> edition;
        std::function<bool()> enSynchronisation;
        std::function<void()> editer;
        // The deferred rows of a section made now.
        std::function<void(const QString&)> terminerLignes;
        // The edit panel's film simulation list (null until built).
        std::function<FilmSimPanel*()> films;
        // The prompts the import asks through, and the widget it asks over.
        std::function<InvitesPages*()> invites;
        std::function<QWidget*()> hote;
        // A slider row made from the settings table; edit section `id`, whose
        // rows `construire` makes now or after the first frame, and the
        // session shown in the rows of section `id` made after a sync.
        std::function<SliderRow*(const char*)> creerLigne;
        std::function<void(const QString&, std::function<QList<QWidget*>()>, std::function<void()>)> sectionDifferee;
        std::function<void(const QString&)> synchroniserSection;
        // An edit committed under a label.
        std::function<void(const QString&)> valider;
        // The film-simulation list made: the owner shows it and tells it of
        // the photo shown and committed.
        std::function<void(FilmSimPanel*)> filmsFaits;
    };

    explicit OutilPresets(DevelopSession& session, QObject* parent = nullptr);
    explicit OutilPresets(const ContexteOutil& contexte, QObject* parent = nullptr);
    ~OutilPresets() override;

    QString identifiant() const override { return QStringLiteral("presets"); }
    void poserLiens(Liens liens) { liens_ = std::move(liens); }
    // Links the tool to the page's edit panel, deferred build and prompts;
    // `filmsFaits` as in Liens.
    void relier(const HoteOutils& hote, PanneauEdition& panneau, PagesOutils& pages,
                std::function<void(FilmSimPanel*)> filmsFaits);
    // Settings rendered instead of the live ones until called with nothing:
    // the film thumbnails wait, a render and a gesture preview are asked.
    void montrerApercu(const std::optional<engine::DevelopParams>& reglages);

    // ---- Presets on the open photo
    void survoler(const engine::DevelopParams& preset);
    void appliquerSuperpose(const engine::DevelopParams& preset, const QString& nom);
    void doser(double pourcent, bool valider);
    // The live settings without the last preset laid on this photo.
    engine::DevelopParams baseSansDernierPreset() const;
    // Whole settings applied as one committed step under `libelle`; false,
    // nothing stored, without a photo or when the catalogue refuses writes.
    bool appliquer(const engine::DevelopParams& reglages, const QString& libelle);
    void appliquerPreset(const engine::DevelopParams& reglages, const QString& nom);

    // ---- Imports and panels
    void importerFichiers(const QStringList& chemins);
    // Where the import dialog opens, and the dialog.
    static QString dossierImport();
    void ouvrirImport();
    void rechargerPresets();
    void rechargerSimulations();
    // The simulations read again, the current one selected.
    void rechargerFilmSims();

    // ---- The presets column
    QWidget* construireEntete();
    // The page; `filmSim` (may be null) goes in its simulations section.
    QWidget* construirePanneau(FilmSimPanel* filmSim);
    PresetPanel* panneauPresets() const { return panneau_; }
    QWidget* entete() const { return entete_; }
    QWidget* page() const { return page_; }
    QToolButton* boutonImporter() const { return importer_; }

    // ---- The profile row of the edit panel
    QWidget* construireSectionProfil(QWidget* parent);
    // The looks listed again, and the current one shown with its dose.
    void remplirProfilsLook();
    void synchroniserProfilLook();
    void majIntensiteProfil();

    // ---- Grain presets and the film choice
    // The grain combo follows the five rows; a preset row applied (out of
    // range: nothing); the preset matched to a black-and-white film offered.
    void synchroniserPresetGrain();
    void appliquerPresetGrain(int index);
    void majSuggestionGrain();
    // Film choice of the film-simulation panel (empty: the look removed).
    void choisirFilm(const QString& id);

    // ---- The film-look sections of the edit panel: the film-simulation
    // picker with its grain suggestion, the grain and vignette rows, the
    // diffusion and halation modules.
    void construireSectionsFilm();

signals:
    void renduDemande();
    void repeindre();

private:
    FilmSimPanel* films() const { return liens_.films ? liens_.films() : nullptr; }
    PanneauEdition* edition() const { return liens_.edition ? liens_.edition() : nullptr; }
    QComboBox* comboProfil() const;
    SliderRow* ligneIntensite() const;
    void choisirProfilLook(int index);
    QList<QWidget*> construireLignesGrain();
    QList<QWidget*> construireLignesVignettage();
    // The settings with the catalogue's resources, as the renders read them.
    void lierRessources(engine::DevelopParams& p) const;
    // Edit section `id` of the film looks, its rows made by `construire`.
    void ajouterSectionFilm(const QString& id, std::function<QList<QWidget*>()> construire);

    Liens liens_;
    // The dose: its base, the preset laid over it, its name, and the
    // settings after it (another edit ends the dose).
    engine::DevelopParams baseDosage_;
    engine::DevelopParams presetDosable_;
    QString nomPresetDose_;
    std::string jsonApresPreset_;
    BulleInfo* bulleImport_ = nullptr;

    PresetPanel* panneau_ = nullptr;
    QWidget* entete_ = nullptr;      // "presetsEntete"
    QWidget* page_ = nullptr;        // the scroll area
    QToolButton* importer_ = nullptr;
};

}  // namespace vantorel
