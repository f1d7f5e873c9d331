#pragma once
// The develop session: the photo open for editing, the catalogue it comes
// from, its live settings, the commit of an edit to the catalogue and the
// undo and redo lists. No widget: the develop view owns one and answers its
// signals, its tools are bound to it, and it runs headless against a
// catalogue.
//
// Threads: the UI thread only. Background work never touches the session; it
// copies what it reads (settings, the shared catalogue handle) and the photo
// generation it started under. The session's writes to the catalogue go to
// the catalogue's writer (taches::EcrivainCatalogue) in order, and the
// session goes on at once: its own state (the live settings, the text it
// stored last, the undo lists) is what is true meanwhile, and what it reads
// back from the catalogue it reads behind the writer's queue.

#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "catalog/photo_record.h"
#include "engine/model/develop_params.h"

namespace vantorel {

class Catalog;
namespace resources {
class CatalogResources;
}
namespace taches {
class EcrivainCatalogue;
}

class DevelopSession : public QObject {
    Q_OBJECT

public:
    // One state of the undo lists: a whole settings record as JSON, the
    // gesture number it was taken under (lot::prochainNumeroGeste), the
    // catalogue write that stored it (0: none asked) and whether that write
    // was refused (an unsaved state, still undoable).
    struct EntreeAnnulation {
        QString json;
        qint64 numero = 0;
        std::uint64_t ecriture = 0;
        bool enregistre = true;
    };

    // How the settings were replaced as a whole (reglagesRemplaces).
    enum class Remplacement { Historique, Preset };
    Q_ENUM(Remplacement)

    explicit DevelopSession(QObject* parent = nullptr);
    ~DevelopSession() override;

    // ---- Catalogue
    // Takes `catalog` (may be null) and the writer its writes go to (the
    // window's for that catalogue; without one, the session makes its own);
    // an open photo is closed first. Every change counts one catalogue
    // generation. A writer the session made waits for its writes when let go.
    void setCatalog(std::shared_ptr<Catalog> catalog, std::shared_ptr<taches::EcrivainCatalogue> ecrivain = nullptr);
    const std::shared_ptr<Catalog>& catalog() const { return catalog_; }
    // The writer of the catalogue, null without one.
    const std::shared_ptr<taches::EcrivainCatalogue>& ecrivain() const { return ecrivain_; }
    // The session's writes queued and not ended yet.
    int ecrituresEnAttente() const { return ecrituresEnAttente_; }
    quint64 generationCatalogue() const { return generationCatalogue_; }

    // ---- The open photo
    // Opens `photo`: its stored settings (or the camera's defaults, stored
    // with their history step), the lens identity of the record when the
    // settings name none, the preferred demosaic, and fresh undo lists.
    void setPhoto(const PhotoRecord& photo);
    // Closes the open photo (counts a generation even without one).
    void clearPhoto();
    // Re-reads the open photo after an outside change of its settings,
    // behind the writer's queue: when the stored text differs from the one
    // held, avantRelecture, the new settings and fresh undo lists, then
    // photoRelue. A commit asked meanwhile wins: the reading is dropped.
    void resynchroniser();
    const std::optional<PhotoRecord>& photo() const { return photo_; }
    std::optional<PhotoRecord>& photo() { return photo_; }
    // The resources the open photo's rendering reads: the catalogue's, else
    // the photo's own; null with neither.
    std::shared_ptr<const resources::CatalogResources> ressourcesLiees() const;
    // The open photo's id, none without a photo.
    std::optional<qint64> idPhoto() const { return photo_ ? std::optional<qint64>(photo_->id) : std::nullopt; }
    // The demosaic method of the preferences on settings that use the default
    // one, stored with its history step; false when nothing changed.
    bool appliquerDematricageDesPreferences();
    // What an opening adds to a photo's settings without writing them: the
    // lens names of its record where the settings have none, and the
    // demosaic of the preferences (dematricagePrefere) over the default one.
    static void completerOuverture(engine::DevelopParams* params, const PhotoRecord& photo,
                                   const std::string& dematricage);
    // The demosaic method the preferences ask for instead of the default;
    // empty when none. UI thread.
    static std::string dematricagePrefere();
    // Counts the photos opened and closed: a result started under another
    // number belongs to another photo.
    const quint64& photoGen() const { return photoGen_; }
    // Counts the re-reads of the settings from the catalogue: a result of an
    // automatic setting (white balance, Auto, deskew) started under another
    // number was computed on settings no longer held.
    quint64 generationAuto() const { return generationAuto_; }

    // ---- Live settings
    // What the tools edit; a commit stores them.
    engine::DevelopParams& params() { return params_; }
    const engine::DevelopParams& params() const { return params_; }
    // Settings shown instead of the live ones (a preset hovered), none by default.
    std::optional<engine::DevelopParams>& paramsApercu() { return paramsApercu_; }
    const std::optional<engine::DevelopParams>& paramsApercu() const { return paramsApercu_; }

    // Refuses edits and commits while it answers true (the owner's controls
    // are being filled from the settings).
    void setGardeEditions(std::function<bool()> garde) { garde_ = std::move(garde); }

    // ---- Edit, commit, undo and redo
    // An edit in progress: the preview settings are dropped. False when
    // refused (no photo, guard raised).
    bool noterEdition();
    // Records an undo point and hands the live settings to the writer, to
    // be stored with one history step named `label`; returns at once. False
    // when refused at once (no photo, guard raised, catalogue read-only or
    // suspended: commitRefuse then says why, nothing is recorded). The
    // stored step says committed; a refused write says commitRefuse, and
    // the state stays in the undo lists as unsaved.
    bool commit(const QString& label);
    void recordUndoPoint(const std::string& json);
    // Undo and redo read the entry first: an unreadable one is dropped alone
    // (false, nothing else moves).
    bool undo();
    bool redo();
    // Makes the settings of `json` the live ones and commits them under
    // `label` without an undo point.
    bool applyUndoRedoState(const QString& json, const QString& label);
    // Whole settings applied to the open photo as one committed edit; the
    // dose of the last preset stays offered.
    bool applyPreset(const engine::DevelopParams& params, const QString& label);
    // Gesture numbers of the last undo and redo entries, 0 when none.
    qint64 numeroAnnulable() const;
    qint64 numeroRetablissable() const;
    const QList<EntreeAnnulation>& annulations() const { return undoEntries_; }
    const QList<EntreeAnnulation>& retablissements() const { return redoEntries_; }
    // The settings the undo lists hold as current, whether there are, and
    // whether the catalogue holds them (false once their write was refused).
    const QString& etatCourant() const { return currentStateJson_; }
    bool etatCourantValide() const { return hasCurrentState_; }
    bool etatCourantEnregistre() const { return currentEnregistre_; }
    // A recorded batch is the newest gesture: nothing here redoes past it.
    void oublierRetablissements() { redoEntries_.clear(); }

    // The settings the last commit replaced, and whether a white-balance
    // pick led to it.
    const engine::DevelopParams& reglagesAvantCommit() const { return reglagesAvantCommit_; }
    bool balanceMesureeAuCommit() const { return balanceMesureeAuCommit_; }
    // A white-balance pick leads to the next commit.
    void noterBalanceMesuree() { balanceMesureeDepuisCommit_ = true; }

    // ---- Preset dose
    // The last preset laid from the preset panel, for the photo of its id:
    // the settings before it and those it gave.
    struct DernierPreset {
        qint64 photoId = -1;
        engine::DevelopParams avant;
        engine::DevelopParams applique;
    };
    std::optional<DernierPreset>& dernierPreset() { return dernierPreset_; }
    const std::optional<DernierPreset>& dernierPreset() const { return dernierPreset_; }
    bool dosagePresetActif() const { return dosagePresetActif_; }
    void poserDosagePresetActif() { dosagePresetActif_ = true; }
    void oublierDosagePreset();

signals:
    void catalogueChange();
    void photoOpened(qint64 photoId);
    void photoClosed();
    // The open photo is about to be re-read from the catalogue, and was.
    void avantRelecture();
    void photoRelue();
    // Before a commit stores the settings: the controls hand theirs over.
    void avantCommit();
    // The catalogue stored the settings of a commit of that photo (or its
    // write was refused: commitRefuse).
    void committed(qint64 photoId);
    void commitRefuse(const QString& message);
    // The settings were replaced as a whole before their commit.
    void reglagesRemplaces(DevelopSession::Remplacement comment);
    // An undo or redo state was read and is about to replace the live settings.
    void avantEtatAnnulation(const engine::DevelopParams& restaure);
    void settingsChanged();
    void historyChanged();
    void gesteAnnulableEnregistre();
    // Something to tell about the settings opened (refused default, unreadable).
    void messageReglages(const QString& message);
    void dosagePresetOublie();

private:
    void etablirReglages();
    // Queues `ecriture` for the photo `photoId` storing `json`; `fin` on
    // this thread with the refusal (empty when stored).
    std::uint64_t ecrire(qint64 photoId, const std::string& json, std::function<std::string()> ecriture,
                         std::function<void(const QString&)> fin);
    // Queues the settings of the open photo with their history step, stored
    // only over `attendu`; false (said) when the catalogue refuses at once.
    bool ecrireSiLeTexteEst(qint64 photoId, const std::string& json, const std::string& libelle,
                            const std::string& attendu);
    void relire(PhotoRecord frais);
    void marquerNonEnregistre(std::uint64_t ecriture);
    bool deplacerEntree(QList<EntreeAnnulation>& depuis, QList<EntreeAnnulation>& vers, const QString& label);
    static bool lireEtat(const QString& json, engine::DevelopParams* lu);
    void appliquerEtatLu(const QString& json, const engine::DevelopParams& lu, const QString& label);
    void viderAnnulations(bool etatCourant);
    bool garde() const { return garde_ && garde_(); }

    std::shared_ptr<Catalog> catalog_;
    std::shared_ptr<taches::EcrivainCatalogue> ecrivain_;
    quint64 generationCatalogue_ = 0;
    int ecrituresEnAttente_ = 0;
    std::uint64_t ecrituresDemandees_ = 0;
    // Per photo, the text its last queued write stores and that write's
    // number, until it ended: what an opening of that photo reads meanwhile.
    std::map<qint64, std::pair<std::string, std::uint64_t>> textesEnAttente_;
    std::optional<PhotoRecord> photo_;
    quint64 photoGen_ = 0;
    quint64 generationAuto_ = 0;
    engine::DevelopParams params_;
    std::optional<engine::DevelopParams> paramsApercu_;
    std::function<bool()> garde_;

    QList<EntreeAnnulation> undoEntries_;
    QList<EntreeAnnulation> redoEntries_;
    QString currentStateJson_;
    bool hasCurrentState_ = false;
    std::uint64_t currentEcriture_ = 0;
    bool currentEnregistre_ = true;
    bool undoRecordingSuspended_ = false;
    engine::DevelopParams reglagesAvantCommit_;
    bool balanceMesureeDepuisCommit_ = false;
    bool balanceMesureeAuCommit_ = false;

    std::optional<DernierPreset> dernierPreset_;
    bool conserverDosage_ = false;  // a preset's own commit keeps the dose
    bool dosagePresetActif_ = false;
};

}  // namespace vantorel
