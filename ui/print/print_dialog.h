#pragma once
// The print dialog: printer or PDF output, paper, orientation, margins,
// resolution, layout mode, fit, sharpening, captions, printer profile and
// contact-sheet grid in one form; the last-used settings ("printdirect") and
// named settings ("printmodeles/<name>") in QSettings; a page preview whose
// faithful images are rendered on a background task, one job at a time.
// Interface thread only.

#include <QDialog>
#include <QImage>
#include <QList>

#include <functional>
#include <memory>

#include "catalog/photo_record.h"
#include "engine/model/cancel_token.h"
#include "print/free_layout.h"
#include "print/free_print.h"
#include "print/print_settings.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMimeData;
class QProgressDialog;
class QPushButton;
class QSpinBox;

namespace vantorel {

class AttenteRonde;
class PrintLayoutPreview;
namespace taches {
class DerniereTache;
class GroupeTaches;
}

class PrintDialog : public QDialog {
    Q_OBJECT
public:
    explicit PrintDialog(QWidget* parent = nullptr);
    ~PrintDialog() override;

    void setPhotos(const QList<PhotoRecord>& photos);
    void selectLayoutMode(print::PageLayoutMode mode);
    void applyTemplateNamed(const QString& name);
    print::PrintSettings currentSettings() const;
    print::FreePreflight freePreflight() const;
    bool freeModeSelected() const;
    int freePhotoCount() const;
    // apercuFideleEnCache of the photo at that long side, from the default cache.
    static print::ResolveurApercu resolveurApercuFidele();
    // One numbered gradient image of the demonstration mode.
    static QImage demoImage(int index, bool landscape);

    // Overrides the preview images' source when set (any thread).
    print::ResolveurApercu previewResolver;
    int previewGeneration = 0;
    AttenteRonde* previewWait = nullptr;
    int printGeneration = 0;
    QList<PhotoRecord> photos;
    PrintLayoutPreview* preview = nullptr;

    QComboBox* templateCombo = nullptr;
    QPushButton* saveTemplateButton = nullptr;
    QPushButton* deleteTemplateButton = nullptr;
    QComboBox* printerCombo = nullptr;
    QComboBox* paperCombo = nullptr;
    QComboBox* orientationCombo = nullptr;
    QDoubleSpinBox* marginSpin = nullptr;
    QComboBox* dpiCombo = nullptr;
    QComboBox* layoutCombo = nullptr;
    QComboBox* fitCombo = nullptr;
    QSpinBox* sharpenSpin = nullptr;
    QCheckBox* captionsCheck = nullptr;
    QLineEdit* iccEdit = nullptr;
    QPushButton* iccBrowseButton = nullptr;
    QSpinBox* colsSpin = nullptr;
    QSpinBox* rowsSpin = nullptr;
    QLabel* gridLabel = nullptr;
    QWidget* gridRow = nullptr;
    QLabel* countLabel = nullptr;
    QPushButton* printButton = nullptr;
    QPushButton* pdfButton = nullptr;
    QProgressDialog* progressDialog = nullptr;
    std::shared_ptr<CancelToken> cancelFlag;
    bool loading = false;  // while loadFromSettings fills the controls
    QWidget* freePanel = nullptr;
    QComboBox* freeTemplateCombo = nullptr;
    QPushButton* deleteFreeTemplateButton = nullptr;
    QLabel* freePageLabel = nullptr;
    QPushButton* previousPageButton = nullptr;
    QPushButton* nextPageButton = nullptr;
    QPushButton* removePageButton = nullptr;
    QLineEdit* captionEdit = nullptr;
    QLabel* freeChecks = nullptr;
    QListWidget* freeStrip = nullptr;
    QList<print::FreeTemplate> freeTemplates;
    QString templatesDir;
    int demoPhotoCount = 0;
    int thumbnailGeneration = 0;
    bool thumbnailsLoaded = false;

    // Test seams: the named-setting name asked of the user, and the file
    // chosen as the printer profile (empty: cancelled). Unset: Qt's dialogs.
    std::function<bool(QString* name)> askTemplateName;
    std::function<QString(const QString& startDir)> askIccFile;
    // The PDF path chosen from the proposed one (empty: cancelled), the
    // answer to the preflight question, and the messages shown.
    std::function<QString(const QString& proposed)> askPdfPath;
    std::function<bool(const QString& text)> askPrintAnyway;
    // The free template's name asked of the user (false: cancelled), and the
    // answer to a question (title, text; true: Yes).
    std::function<bool(QString* name)> askFreeTemplateName;
    std::function<bool(const QString& title, const QString& text)> askYesNo;
    std::function<void(const QString& text, bool warning)> showMessage;

    // Prints the photos on the chosen printer, or writes a PDF (`pdf`, or
    // the "PDF (fichier)" item); returns at once, the job runs on a task.
    void startPrint(bool pdf);

    // The payload of a photo dragged from the strip (null for no item).
    static QMimeData* stripMimeData(const QList<QListWidgetItem*>& items);

    void loadFromSettings(const QString& group);
    void saveToSettings(const QString& group) const;
    void refreshTemplateCombo(const QString& select);
    void saveNamedSetting();
    void deleteNamedSetting();
    void applyNamedSetting();
    void chooseIccProfile();
    void updatePrinterDependent();
    void updateModeVisibility();
    // The strip's items and the preview's photo thumbnails; `icons`, when
    // given, are the items' pictures already reduced (else made here).
    void fillPhotoStrip(const QList<QImage>& images, const QList<QImage>& icons = {});
    static QImage stripIcon(const QImage& image);
    void refreshPreview();

    // The free layout's side panel: templates, pages, cells, alignment and
    // the selected cell's caption; the check text under the preview; the
    // strip's and the cells' thumbnails, loaded on a background task.
    QGroupBox* buildFreePanel();
    void refreshFreeTemplates(const QString& select);
    void applySelectedTemplate();
    void saveFreeTemplate();
    void deleteFreeTemplate();
    void addFreePage();
    void removeFreePage();
    void updateFreeStatus();
    void loadFreeThumbnails();
    // The name a named setting is stored under: trimmed, "/" and "\" as "-".
    static QString namedSettingKey(const QString& typed);

signals:
    void printProgress(int done, int total, const QString& label);

private:
    void buildUi();
    void loadDemoOrCatalog();
    void settingChanged();
    void message(const QString& text, bool warning);

    std::unique_ptr<taches::DerniereTache> previewTask_;
    std::unique_ptr<taches::DerniereTache> thumbnailTask_;
    std::unique_ptr<taches::GroupeTaches> printTask_;
    // The photos and resolver size of the images shown, to skip a render
    // that would give the same images.
    QList<PhotoRecord> shownPhotos_;
    bool shownValid_ = false;
    QList<PhotoRecord> enVol_;  // the photos of the job whose result is awaited
};

}  // namespace vantorel
