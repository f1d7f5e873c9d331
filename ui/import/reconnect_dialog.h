#pragma once
// The modal "Reconnecter un dossier" dialog: it lists the photos whose
// originals are missing (a background scan), rewrites the old folder prefix
// to the new folder after showing how many photos it moves, then searches the
// new folder for renamed or moved files by content and relinks them.

#include <QDialog>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

#include "metadata/retrouver.h"
#include "ui/tasks/taches.h"

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace vantorel {

class AttenteRonde;
class Catalog;

class ReconnectDialog : public QDialog {
    Q_OBJECT
public:
    struct ScanResult {
        QStringList missing;   // paths that do not exist, in scan order
        QString commonPrefix;  // the suggested old prefix, ending with "/"; may be empty
        int examined = 0;
        int total = 0;
    };
    struct ContentResult {
        retrouver::Recherche search;
        int foundByPath = 0;  // missing photos whose file exists after the rewrite
    };

    // Keeps `catalogue` to its end; the scan starts at once.
    ReconnectDialog(std::shared_ptr<Catalog> catalogue, QWidget* parent = nullptr);
    ~ReconnectDialog() override;

    QString summary() const { return summary_; }
    bool occupe() const { return busy_; }
    bool scanEnCours() const { return scan_.enCours(); }

    // The common prefix of `chemins` cut after its last "/"; empty when none
    // or only the leading "/" is left. Any thread.
    static QString prefixeCommun(const QStringList& chemins);
    // The existence scan of the first 5000 of `chemins`. Any thread.
    static ScanResult scanner(const QStringList& chemins, int total, const std::atomic<bool>* annuler);
    // `dossier` with one final "/" (empty stays empty).
    static QString avecSeparateur(const QString& dossier);

public slots:
    void reject() override;

signals:
    void reconnected(int count);

private:
    void startScan();
    void onScanFinished(const ScanResult& r);
    void chooseNewFolder();
    void applyRemap();
    void onContentSearchFinished(const ContentResult& r);
    int cheminsDeplaces(const QString& ancien, const QString& nouveau) const;

    std::shared_ptr<Catalog> catalogue_;
    std::shared_ptr<std::atomic<bool>> cancel_;
    AttenteRonde* attente_ = nullptr;
    QLabel* statut_ = nullptr;
    QListWidget* liste_ = nullptr;
    QLineEdit* ancien_ = nullptr;
    QLineEdit* nouveau_ = nullptr;
    QPushButton* choisir_ = nullptr;
    QDialogButtonBox* boutons_ = nullptr;
    QPushButton* reconnecter_ = nullptr;
    QPushButton* fermer_ = nullptr;
    // The existence scan and the content search; each delivers here.
    taches::DerniereTache scan_{this, taches::Pool::Requetes};
    taches::DerniereTache recherche_{this, taches::Pool::Requetes};
    QStringList missing_;
    QString summary_;
    bool busy_ = false;
    bool closeRequested_ = false;
};

}  // namespace vantorel
