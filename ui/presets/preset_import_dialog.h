#pragma once
// Lists the Lightroom ".xmp" presets of one folder with their conversion
// fidelity and writes the ticked ones into the preset store. Presets without
// effect are shown but cannot be ticked. Run with exec; the caller reloads
// its preset tree when it returns accepted. Interface thread only.

#include <QDialog>
#include <QString>

#include <vector>

#include "presets/lightroom_preset.h"

class QLabel;
class QTableWidget;

namespace vantorel {

class PresetImportDialog : public QDialog {
    Q_OBJECT

public:
    PresetImportDialog(const QString& dossierMagasin, QWidget* parent = nullptr);

    // Asks for a folder and scans it.
    void chooseFolder();
    // Replaces the list by the ".xmp" presets of `dossier` (files only, by
    // name).
    void scanFolder(const QString& dossier);
    // Writes the ticked presets; accepts unless every write failed.
    void importChecked();

    // The folder scanned at construction: Camera Raw's settings folder in the
    // home folder when it exists, else the home folder.
    static QString dossierParDefaut();

    QTableWidget* table() const { return table_; }
    QLabel* resume() const { return resume_; }
    const std::vector<presets::LightroomPreset>& presetsTrouves() const { return presets_; }

private:
    QString dossierMagasin_;
    QTableWidget* table_ = nullptr;
    QLabel* resume_ = nullptr;
    std::vector<presets::LightroomPreset> presets_;
};

}  // namespace vantorel
