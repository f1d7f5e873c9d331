#pragma once
// The preset picker of the develop view's presets column: every preset of the
// user's store, the built-in edit preset and the installed classics in a
// folding tree of at most three groups ("Couleur", "Noir et blanc", the
// user's own presets last). Resting on a row previews it, a click or Return
// chooses it and shows an intensity row under it. The panel never writes
// develop settings; its only store write is the context menu's update.
// Interface thread only; the store is read synchronously on every reload.

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "engine/model/develop_params.h"
#include "presets/lightroom_preset.h"

class QTreeWidgetItem;

namespace vantorel {

class ArbreRepliable;
class SliderRow;

class PresetPanel : public QWidget {
    Q_OBJECT

public:
    explicit PresetPanel(QWidget* parent = nullptr);
    ~PresetPanel() override;

    // Rebuilds the tree from the store; the develop view calls it after
    // presets were imported or changed elsewhere.
    void reload();

    // The preset store folder: the writable application-data folder followed
    // by "/presets" (no trailing separator; not created here).
    static QString storeDir();
    // The display groups that get a row, in order: "Couleur", "Noir et blanc".
    static QStringList groupesClassics();
    // The module title, translated.
    static QString nomModule();

    // Shows the intensity row under a preset row (one at a time).
    void montrerIntensite(QTreeWidgetItem* item);
    // Removes the intensity row, if any.
    void masquerIntensite();
    // Removes the intensity row and clears selection and current row without
    // emitting anything.
    void effacerSelection();
    // The import dialog on the store folder, modal; reloads when accepted.
    void ouvrirImport();

    // The settings of the photo open in the develop view, or nothing when no
    // photo is open; used by the context menu's update. Empty by default.
    std::function<std::optional<engine::DevelopParams>()> fournisseurReglages;

    // Read access for the develop view and tests.
    ArbreRepliable* arbreWidget() const { return arbre; }
    const std::vector<presets::LightroomPreset>& presetsAffiches() const { return presets; }
    QTreeWidgetItem* ligneIntensite() const { return itemIntensite; }

signals:
    void presetHovered(const vantorel::engine::DevelopParams& params);
    void hoverEnded();
    void presetChosen(const vantorel::engine::DevelopParams& params, const QString& name);
    void intensiteChangee(double pourcent);
    void intensiteValidee(double pourcent);

protected:
    bool eventFilter(QObject* objet, QEvent* evenement) override;
    void leaveEvent(QEvent* evenement) override;

private:
    // The preset behind a row (Qt::UserRole holds its position plus one),
    // or null for a group or intensity row.
    const presets::LightroomPreset* presetDe(const QTreeWidgetItem* item) const;
    void surSurvol(QTreeWidgetItem* item);
    void surClic(QTreeWidgetItem* item);
    void surMenuContextuel(const QPoint& position);

    QTreeWidgetItem* itemIntensite = nullptr;
    SliderRow* curseurIntensite = nullptr;
    ArbreRepliable* arbre = nullptr;
    std::vector<presets::LightroomPreset> presets;
};

// The built-in edit preset ("Ardelune Edit", group "Looks") read from the
// program's resources, or nothing when the resource is missing or does not
// parse.
std::optional<presets::LightroomPreset> presetEditionIntegre();

}  // namespace vantorel
