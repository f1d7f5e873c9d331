/*
 * Builds the print dialog, keeps its page preview in step with the controls, and runs the print or
 * PDF job on a background task. Widgets hold the settings: they are filled from QSettings, read
 * back into one PrintSettings snapshot, and that snapshot feeds the preview, the checks and the
 * job. A change of photos or settings ends in refreshPreview, which reuses, awaits or starts the
 * thumbnail work. Two generation counters and a shared cancel token let the interface thread
 * discard reports of a job whose photos or settings have since changed.
 */
#include "ui/print/print_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QListWidget>
#include <QMessageBox>
#include <QPdfWriter>
#include <QPrinter>
#include <QMimeData>
#include <QPainter>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <algorithm>

#include "catalog/catalog.h"
#include "engine/preview/faithful_preview.h"
#include "export/output_render.h"
#include "metadata/formulation_comptes.h"
#include "platform/fil_calcul.h"
#include "print/print_photos.h"
#include "print/print_render.h"
#include "print/ressources_impression.h"
#include "ui/print/options_impression.h"
#include "ui/print/print_dialog_p.h"
#include "ui/print/print_layout_preview.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/attente_ronde.h"
#include "ui/shell/widgets/theme.h"
#include "ui/tasks/taches.h"

namespace vantorel {

namespace {

constexpr int kApercuMax = 900;   // preview images: rendered for this size, never wider
constexpr int kCellulesMax = 8;   // page images per refresh

struct PaperChoice {
    const char* label;
    QPageSize size;
};

// The position in this list is the stored value of the paper setting: the combo is filled in this
// order, the index is saved, and currentSettings indexes the list with it. Inserting or moving an
// entry changes what existing saved settings mean, so new sizes belong at the end.
QList<PaperChoice> paperChoices() {
    // ExactMatch keeps Qt from replacing the custom size with a nearby standard one. Sizes are
    // given in portrait, 100 by 150 mm for "10 × 15 cm"; the orientation is a separate setting.
    auto exact = [](double w, double h, const char* nom) {
        return QPageSize(QSizeF(w, h), QPageSize::Millimeter, QString::fromLatin1(nom), QPageSize::ExactMatch);
    };
    return {{"A4 (210 × 297 mm)", QPageSize(QPageSize::A4)},
            {"A3 (297 × 420 mm)", QPageSize(QPageSize::A3)},
            {"A5 (148 × 210 mm)", QPageSize(QPageSize::A5)},
            {"Lettre US", QPageSize(QPageSize::Letter)},
            {"10 × 15 cm", exact(100, 150, "10x15")},
            {"13 × 18 cm", exact(130, 180, "13x18")},
            {"20 × 30 cm", exact(200, 300, "20x30")}};
}

// Keeps its widget centred over the watched one.
class CentrerSurParent : public QObject {
public:
    // The centred widget is also the QObject parent, so the filter is deleted along with it.
    explicit CentrerSurParent(QWidget* widget) : QObject(widget), widget_(widget) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize) {
            if (auto* w = qobject_cast<QWidget*>(watched)) centrer(w);
        }
        // The event is observed, not consumed: the watched widget must still handle its own
        // resize.
        return false;
    }
    void centrer(QWidget* sur) const {
        // The position is relative to the widget's parent, so the watched widget has to be that
        // parent. A 100 by 40 overlay on an 800 by 600 preview lands at (350, 280).
        widget_->move((sur->width() - widget_->width()) / 2, (sur->height() - widget_->height()) / 2);
    }

private:
    QWidget* widget_;
};

class PhotoStrip : public QListWidget {
public:
    using QListWidget::QListWidget;

protected:
    // QListWidget would export its own item format; the override makes a drag carry the photo
    // index that stripMimeData writes.
    QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override {
        return PrintDialog::stripMimeData(items);
    }
};

// Selects the entry holding this data, or the first one when there is none, and still returns -1
// in that case so a caller can tell. A stored resolution of 200, for instance, is not in the list
// and selects the first entry, 150.
int selectData(QComboBox* combo, const QVariant& value) {
    const int i = combo->findData(value);
    combo->setCurrentIndex(i >= 0 ? i : 0);
    return i;
}


using impression_detail::demoActive;
using impression_detail::memesPhotos;

// What the preview worker hands back. The photos travel with their images so that the delivery can
// compare them with the dialog's current ones before showing anything; valide stays false on an
// early return.
struct ResultatApercu {
    QList<QImage> images;
    QList<PhotoRecord> photos;
    bool valide = false;
};

}  // namespace

PrintDialog::PrintDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Imprimer"));
    // The tasks must exist before the calls below: loading a catalogue photo goes through
    // setPhotos, which cancels the preview task and then refreshes. When that refresh has already
    // started the same work, the last call here finds it in flight and does not start it twice.
    previewTask_ = std::make_unique<taches::DerniereTache>(this, taches::Pool::Vignettes);
    thumbnailTask_ = std::make_unique<taches::DerniereTache>(this, taches::Pool::Vignettes);
    previewTask_->limiter(1);
    printTask_ = std::make_unique<taches::GroupeTaches>(this, taches::Pool::Exports);
    buildUi();
    loadFromSettings(QString());
    loadDemoOrCatalog();
    refreshPreview();
}

PrintDialog::~PrintDialog() {
    // Cancelling first shortens the wait that follows. The tasks are released in the destructor's
    // body, while the widgets and members their callbacks refer to are still there.
    if (cancelFlag) cancelFlag->cancel();
    // Each waits for its running work; nothing is delivered.
    printTask_.reset();
    previewTask_.reset();
    thumbnailTask_.reset();
}

// Packs the first item's photo index as decimal text, so the third photo of the strip travels as
// "2". The caller owns the returned object; with no item the result is null and Qt starts no drag.
QMimeData* PrintDialog::stripMimeData(const QList<QListWidgetItem*>& items) {
    if (items.isEmpty() || items.first() == nullptr) return nullptr;
    auto* donnees = new QMimeData;
    donnees->setData(QStringLiteral("application/x-ardelune-photo-index"),
                     QByteArray::number(items.first()->data(Qt::UserRole).toInt()));
    return donnees;
}

bool impression_detail::demoActive() { return optionsImpression().demo; }

// Tells whether two lists would give the same preview images: same length, same order, and equal
// identity, path, development, ISO and resources. Other fields are ignored, so a change in them
// keeps the shown images. A new field that affects the picture has to be compared here, otherwise
// refreshPreview would keep stale images.
bool impression_detail::memesPhotos(const QList<PhotoRecord>& a, const QList<PhotoRecord>& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].id != b[i].id || a[i].file_path.str() != b[i].file_path.str() ||
            a[i].develop_params.str() != b[i].develop_params.str() || a[i].iso != b[i].iso ||
            a[i].resources != b[i].resources)
            return false;
    }
    return true;
}

print::ResolveurApercu PrintDialog::resolveurApercuFidele() {
    // The lambda captures nothing, in particular not the dialog, because refreshPreview copies it
    // into work that runs on another thread.
    return [](const PhotoRecord& photo, int size) {
        return exporter::detail::depuisImageRgb(apercuFideleEnCache(photo, size, std::string(), nullptr));
    };
}

void PrintDialog::buildUi() {
    templatesDir = print::defaultTemplatesDir();

    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto* rangModeles = new QWidget(this);
    auto* hModeles = new QHBoxLayout(rangModeles);
    hModeles->setContentsMargins(0, 0, 0, 0);
    hModeles->setSpacing(6);
    templateCombo = new QComboBox(rangModeles);
    templateCombo->setToolTip(tr("Rappelle un modèle d'impression enregistré (format, marges, profil…)"));
    saveTemplateButton = new QPushButton(tr("Enregistrer…"), rangModeles);
    saveTemplateButton->setToolTip(tr("Enregistre les réglages actuels comme modèle nommé"));
    deleteTemplateButton = new QPushButton(tr("Supprimer"), rangModeles);
    deleteTemplateButton->setToolTip(tr("Supprime le modèle sélectionné"));
    hModeles->addWidget(templateCombo, 1);
    hModeles->addWidget(saveTemplateButton);
    hModeles->addWidget(deleteTemplateButton);
    form->addRow(tr("Modèle\u00a0:"), rangModeles);
    // Must come after the delete button is created, since filling the combo also enables or
    // disables that button.
    refreshTemplateCombo(QString());
    // The activated signal fires on a user's choice only. With currentIndexChanged,
    // refreshTemplateCombo selecting the template just saved would load it again.
    connect(templateCombo, &QComboBox::activated, this, [this](int) { applyNamedSetting(); });
    connect(saveTemplateButton, &QPushButton::clicked, this, [this] { saveNamedSetting(); });
    connect(deleteTemplateButton, &QPushButton::clicked, this, [this] { deleteNamedSetting(); });

    printerCombo = new QComboBox(this);
    for (const QString& nom : QPrinterInfo::availablePrinterNames()) printerCombo->addItem(nom, nom);
    // The empty data string is what marks PDF output; startPrint and the button's label both test
    // for it. The entry must also stay last, because the demonstration mode selects it by
    // position.
    printerCombo->addItem(tr("PDF (fichier)"), QString());
    printerCombo->setToolTip(tr("Choisissez l'imprimante, ou «\u00a0PDF (fichier)\u00a0» pour écrire un PDF."));
    form->addRow(tr("Imprimante\u00a0:"), printerCombo);

    paperCombo = new QComboBox(this);
    for (const PaperChoice& c : paperChoices()) paperCombo->addItem(QString::fromUtf8(c.label));
    form->addRow(tr("Format papier\u00a0:"), paperCombo);

    orientationCombo = new QComboBox(this);
    orientationCombo->addItem(tr("Portrait"), 0);
    orientationCombo->addItem(tr("Paysage"), 1);
    form->addRow(tr("Orientation\u00a0:"), orientationCombo);

    marginSpin = new QDoubleSpinBox(this);
    marginSpin->setRange(0, 50);
    marginSpin->setSingleStep(1);
    marginSpin->setDecimals(1);
    marginSpin->setSuffix(tr(" mm"));
    form->addRow(tr("Marges\u00a0:"), marginSpin);

    dpiCombo = new QComboBox(this);
    dpiCombo->addItem(tr("150 ppp (brouillon)"), 150);
    dpiCombo->addItem(tr("300 ppp (photo)"), 300);
    dpiCombo->addItem(tr("600 ppp (fin)"), 600);
    dpiCombo->setToolTip(tr("300 ppp convient à la plupart des tirages, 600 ppp aux détails fins."));
    form->addRow(tr("Résolution\u00a0:"), dpiCombo);

    layoutCombo = new QComboBox(this);
    layoutCombo->addItem(tr("1 photo par page"), int(print::OnePerPage));
    layoutCombo->addItem(tr("2 × 2 par page"), int(print::TwoByTwo));
    layoutCombo->addItem(tr("Planche-contact"), int(print::ContactSheet));
    layoutCombo->addItem(tr("Libre (cellules à placer)"), int(print::Free));
    form->addRow(tr("Disposition\u00a0:"), layoutCombo);

    fitCombo = new QComboBox(this);
    fitCombo->addItem(tr("Adapter (photo entière)"), int(print::Fit));
    fitCombo->addItem(tr("Remplir (rogner)"), int(print::Fill));
    fitCombo->setToolTip(tr("«\u00a0" "Adapter\u00a0» montre toute la photo, «\u00a0Remplir\u00a0» couvre la cellule en rognant."));
    form->addRow(tr("Ajustement\u00a0:"), fitCombo);

    sharpenSpin = new QSpinBox(this);
    sharpenSpin->setRange(0, 100);
    sharpenSpin->setToolTip(tr("Accentue selon la résolution d'impression (0 = aucune)."));
    form->addRow(tr("Netteté d'impression\u00a0:"), sharpenSpin);

    captionsCheck = new QCheckBox(tr("Nom de fichier sous chaque photo"), this);
    form->addRow(QString(), captionsCheck);

    auto* rangIcc = new QWidget(this);
    auto* hIcc = new QHBoxLayout(rangIcc);
    hIcc->setContentsMargins(0, 0, 0, 0);
    iccEdit = new QLineEdit(rangIcc);
    iccEdit->setPlaceholderText(tr("sRGB (aucun profil)"));
    iccEdit->setToolTip(tr("Profil ICC RGB de l'imprimante/papier. Vide = sRGB."));
    iccBrowseButton = new QPushButton(tr("Parcourir…"), rangIcc);
    hIcc->addWidget(iccEdit, 1);
    hIcc->addWidget(iccBrowseButton);
    form->addRow(tr("Profil ICC\u00a0:"), rangIcc);

    gridRow = new QWidget(this);
    auto* hGrille = new QHBoxLayout(gridRow);
    hGrille->setContentsMargins(0, 0, 0, 0);
    colsSpin = new QSpinBox(gridRow);
    colsSpin->setRange(1, 12);
    rowsSpin = new QSpinBox(gridRow);
    rowsSpin->setRange(1, 12);
    hGrille->addWidget(new QLabel(tr("colonnes"), gridRow));
    hGrille->addWidget(colsSpin);
    hGrille->addSpacing(8);
    hGrille->addWidget(new QLabel(tr("lignes"), gridRow));
    hGrille->addWidget(rowsSpin);
    hGrille->addStretch();
    gridLabel = new QLabel(tr("Grille\u00a0:"), this);
    form->addRow(gridLabel, gridRow);

    countLabel = new QLabel(tr("Aucune photo"), this);
    theme::reappliquerApparence(countLabel, [] {
        return QStringLiteral("color:%1;").arg(theme::detail::gJetons.txtdim.name());
    });

    preview = new PrintLayoutPreview(this);
    // The waiting indicator is a child of the preview and sits in no layout, so it floats over the
    // page. The event filter recentres it on later resizes; the direct call places it for the
    // current size.
    previewWait = new AttenteRonde(tr("Chargement de l'aperçu"), preview, 14);
    previewWait->setObjectName(QStringLiteral("impressionAttenteApercu"));
    previewWait->hide();
    auto* centreur = new CentrerSurParent(previewWait);
    preview->installEventFilter(centreur);
    centreur->centrer(preview);

    freePanel = buildFreePanel();
    auto* gauche = new QVBoxLayout;
    gauche->addLayout(form);
    gauche->addWidget(freePanel);
    gauche->addWidget(countLabel);
    gauche->addStretch();

    auto* bande = new PhotoStrip(this);
    freeStrip = bande;
    bande->setObjectName(QStringLiteral("printFreeStrip"));
    bande->setViewMode(QListView::IconMode);
    bande->setFlow(QListView::LeftToRight);
    bande->setWrapping(false);
    bande->setIconSize(QSize(64, 64));
    bande->setFixedHeight(80);
    bande->setSpacing(4);
    bande->setMovement(QListView::Static);
    bande->setDragEnabled(true);
    bande->setDragDropMode(QAbstractItemView::DragOnly);
    bande->setSelectionMode(QAbstractItemView::SingleSelection);
    bande->setToolTip(tr("Glissez une photo sur une cellule de l'aperçu pour l'y placer."));

    freeChecks = new QLabel(this);
    freeChecks->setObjectName(QStringLiteral("printFreeChecks"));
    freeChecks->setWordWrap(true);

    auto* groupe = new QGroupBox(tr("Aperçu de la page"), this);
    auto* vGroupe = new QVBoxLayout(groupe);
    vGroupe->addWidget(preview, 1);
    vGroupe->addWidget(freeStrip);
    vGroupe->addWidget(freeChecks);

    auto* corps = new QHBoxLayout;
    corps->addLayout(gauche, 0);
    corps->addWidget(groupe, 1);

    auto* boutons = new QDialogButtonBox(this);
    printButton = boutons->addButton(tr("Imprimer"), QDialogButtonBox::AcceptRole);
    pdfButton = boutons->addButton(tr("PDF…"), QDialogButtonBox::ActionRole);
    QPushButton* annuler = boutons->addButton(QDialogButtonBox::Cancel);
    annuler->setText(tr("Annuler"));

    auto* v = new QVBoxLayout(this);
    v->addLayout(corps, 1);
    v->addWidget(boutons);
    resize(980, 720);

    // Connections come after the widgets are built and filled. Adding the first item to a combo
    // already changes its current index, which would otherwise run settingChanged while parts of
    // the dialog did not exist yet.
    connect(paperCombo, &QComboBox::currentIndexChanged, this, [this] { settingChanged(); });
    connect(orientationCombo, &QComboBox::currentIndexChanged, this, [this] { settingChanged(); });
    connect(layoutCombo, &QComboBox::currentIndexChanged, this, [this] { settingChanged(); });
    connect(marginSpin, &QDoubleSpinBox::valueChanged, this, [this] { settingChanged(); });
    connect(colsSpin, &QSpinBox::valueChanged, this, [this] { settingChanged(); });
    connect(rowsSpin, &QSpinBox::valueChanged, this, [this] { settingChanged(); });
    connect(captionsCheck, &QCheckBox::toggled, this, [this] { settingChanged(); });
    // In the free layout the chosen fit also applies to the selected cells of the preview. The
    // loading test has to come first: restoring saved settings moves this combo too and must not
    // alter cells.
    connect(fitCombo, &QComboBox::currentIndexChanged, this, [this] {
        if (loading) return;
        if (freeModeSelected()) preview->setSelectedFit(print::FitMode(fitCombo->currentData().toInt()));
        updateModeVisibility();
        refreshPreview();
    });
    connect(printerCombo, &QComboBox::currentIndexChanged, this, [this] { updatePrinterDependent(); });
    connect(iccBrowseButton, &QPushButton::clicked, this, [this] { chooseIccProfile(); });
    connect(annuler, &QPushButton::clicked, this, &QDialog::reject);
    connect(printButton, &QPushButton::clicked, this, [this] { startPrint(false); });
    connect(pdfButton, &QPushButton::clicked, this, [this] { startPrint(true); });
    connect(this, &PrintDialog::printProgress, this, [this](int done, int total, const QString& label) {
        // A report may arrive after the progress dialog has gone or after a cancellation. Dropping
        // it then also keeps the cancellation text from being overwritten by a page count.
        if (progressDialog == nullptr || (cancelFlag && cancelFlag->cancelled())) return;
        progressDialog->setMaximum(total);
        progressDialog->setLabelText(tr("Impression %1/%2\u00a0: %3").arg(done).arg(total).arg(label));
        // Last: on a modal dialog shown, setValue runs the pending events,
        // the job's end among them, which lets the dialog go.
        progressDialog->setValue(done);
    });
}

// Common handler of the controls that affect the page. While loadFromSettings moves them one after
// another it does nothing, so the preview is not refreshed from half-loaded settings; the caller
// of the load refreshes once at the end.
void PrintDialog::settingChanged() {
    if (loading) return;
    updateModeVisibility();
    refreshPreview();
}

// Turns a typed name into a single QSettings group name. Slashes separate groups there, so
// "Mat/A4" becomes "Mat-A4" instead of a nested group that the template list would show as "Mat".
// Names that differ only by these characters share one template. The result can be empty, which
// callers must test.
QString PrintDialog::namedSettingKey(const QString& typed) {
    QString nom = typed.trimmed();
    nom.replace(QLatin1Char('/'), QLatin1Char('-'));
    nom.replace(QLatin1Char('\\'), QLatin1Char('-'));
    return nom;
}

// Rebuilds the list from the stored groups. The first entry has empty data and stands for no
// template: applying or deleting it does nothing. An empty or unknown name to select leaves that
// entry current, and deletion is enabled once at least one template is listed.
void PrintDialog::refreshTemplateCombo(const QString& select) {
    templateCombo->clear();
    templateCombo->addItem(tr("Réglages actuels"), QString());
    QSettings reglages;
    reglages.beginGroup(QStringLiteral("printmodeles"));
    for (const QString& nom : reglages.childGroups()) templateCombo->addItem(nom, nom);
    reglages.endGroup();
    if (!select.isEmpty()) {
        const int i = templateCombo->findData(select);
        if (i >= 0) templateCombo->setCurrentIndex(i);
    }
    deleteTemplateButton->setEnabled(templateCombo->count() > 1);
}

void PrintDialog::applyNamedSetting() {
    const QString nom = templateCombo->currentData().toString();
    if (nom.isEmpty()) return;
    loadFromSettings(QStringLiteral("printmodeles/") + nom);
    refreshPreview();
}

void PrintDialog::saveNamedSetting() {
    // The selected template's name is proposed, so confirming it unchanged overwrites that
    // template's values. The test hook receives the same proposal through the pointer and edits it
    // in place.
    QString saisi = templateCombo->currentData().toString();
    bool ok = false;
    if (askTemplateName) {
        ok = askTemplateName(&saisi);
    } else {
        saisi = QInputDialog::getText(this, tr("Enregistrer le modèle"), tr("Nom du modèle\u00a0:"), QLineEdit::Normal,
                                      saisi, &ok);
    }
    const QString nom = namedSettingKey(saisi);
    if (!ok || nom.isEmpty()) return;
    saveToSettings(QStringLiteral("printmodeles/") + nom);
    refreshTemplateCombo(nom);
}

void PrintDialog::deleteNamedSetting() {
    const QString nom = templateCombo->currentData().toString();
    if (nom.isEmpty()) return;
    QSettings reglages;
    reglages.remove(QStringLiteral("printmodeles/") + nom);
    refreshTemplateCombo(QString());
}

// Restores the controls and the free layout from a settings group; an empty name means the last
// used settings. It hands the result to the preview but does not load thumbnails, so callers
// follow it with refreshPreview. Keys must match those of saveToSettings. Numbers outside a spin
// box's range are clamped by the box.
void PrintDialog::loadFromSettings(const QString& group) {
    loading = true;
    QSettings reglages;
    reglages.beginGroup(group.isEmpty() ? QStringLiteral("printdirect") : group);
    // Paper is stored as an index, so it is clamped: a stored 12 selects the last of the seven
    // sizes. The combos below store the entry's data instead and go through selectData.
    paperCombo->setCurrentIndex(std::clamp(reglages.value(QStringLiteral("paper"), 0).toInt(), 0,
                                           paperCombo->count() - 1));
    selectData(orientationCombo, reglages.value(QStringLiteral("orientation"), 0).toInt());
    selectData(dpiCombo, reglages.value(QStringLiteral("dpi"), 300).toInt());
    selectData(layoutCombo, reglages.value(QStringLiteral("layout"), 0).toInt());
    selectData(fitCombo, reglages.value(QStringLiteral("fit"), 0).toInt());
    marginSpin->setValue(reglages.value(QStringLiteral("margin"), 10.0).toDouble());
    sharpenSpin->setValue(reglages.value(QStringLiteral("sharpen"), 0).toInt());
    captionsCheck->setChecked(reglages.value(QStringLiteral("captions"), false).toBool());
    iccEdit->setText(reglages.value(QStringLiteral("icc")).toString());
    colsSpin->setValue(reglages.value(QStringLiteral("cols"), 5).toInt());
    rowsSpin->setValue(reglages.value(QStringLiteral("rows"), 6).toInt());
    // Read back only after the controls above are set, because the saved page templates are
    // applied with these settings.
    const print::PrintSettings s = currentSettings();

    print::FreeLayout libre;
    // The pages are stored as one JSON string. Missing or malformed text parses to an empty array,
    // and entries that are not valid templates are skipped. If nothing usable remains, one page
    // from the first built-in template is used, so the layout has at least one page.
    const QJsonArray pages =
        QJsonDocument::fromJson(reglages.value(QStringLiteral("libre")).toString().toUtf8()).array();
    for (const QJsonValue& v : pages) {
        print::FreeTemplate t;
        if (v.isObject() && print::templateFromJson(v.toObject(), &t, nullptr))
            libre.pages.append(print::applyTemplate(t, s));
    }
    if (libre.pages.isEmpty()) libre.pages.append(print::applyTemplate(print::builtInTemplates().first(), s));
    // Photos are distributed again after the load, over the photos the dialog holds now and not
    // those present when the settings were saved.
    print::assignInOrder(libre, freePhotoCount());
    reglages.endGroup();
    loading = false;
    if (preview != nullptr) {
        preview->setSettings(s);
        preview->setFreeLayout(libre);
    }
    updateModeVisibility();
    updatePrinterDependent();
}

// Writes the group that loadFromSettings reads, with the same keys. The chosen printer is not part
// of it. Free pages are converted to templates, so they can be applied again under other settings.
void PrintDialog::saveToSettings(const QString& group) const {
    QSettings reglages;
    reglages.beginGroup(group.isEmpty() ? QStringLiteral("printdirect") : group);
    reglages.setValue(QStringLiteral("paper"), paperCombo->currentIndex());
    reglages.setValue(QStringLiteral("orientation"), orientationCombo->currentData().toInt());
    reglages.setValue(QStringLiteral("dpi"), dpiCombo->currentData().toInt());
    reglages.setValue(QStringLiteral("layout"), layoutCombo->currentData().toInt());
    reglages.setValue(QStringLiteral("fit"), fitCombo->currentData().toInt());
    reglages.setValue(QStringLiteral("margin"), marginSpin->value());
    reglages.setValue(QStringLiteral("sharpen"), sharpenSpin->value());
    reglages.setValue(QStringLiteral("captions"), captionsCheck->isChecked());
    reglages.setValue(QStringLiteral("icc"), iccEdit->text());
    reglages.setValue(QStringLiteral("cols"), colsSpin->value());
    reglages.setValue(QStringLiteral("rows"), rowsSpin->value());
    if (preview != nullptr) {
        const print::PrintSettings s = currentSettings();
        QJsonArray pages;
        for (const print::FreePage& page : preview->freeLayout.pages)
            pages.append(print::templateToJson(print::templateFromPage(page, QStringLiteral("page"), s)));
        reglages.setValue(QStringLiteral("libre"),
                          QString::fromUtf8(QJsonDocument(pages).toJson(QJsonDocument::Compact)));
    }
    reglages.endGroup();
}

// Takes a snapshot of the controls by value. startPrint hands such a copy to its worker, so later
// changes in the dialog do not reach a job already running. The clamp covers an index of -1, which
// a combo has when nothing is selected.
print::PrintSettings PrintDialog::currentSettings() const {
    print::PrintSettings s;
    const QList<PaperChoice> papiers = paperChoices();
    s.paper = papiers[std::clamp(paperCombo->currentIndex(), 0, int(papiers.size()) - 1)].size;
    s.orientation = orientationCombo->currentData().toInt();
    s.dpi = dpiCombo->currentData().toInt();
    s.layout = print::PageLayoutMode(layoutCombo->currentData().toInt());
    s.fit = print::FitMode(fitCombo->currentData().toInt());
    s.margin = marginSpin->value();
    s.sharpen = sharpenSpin->value();
    s.captions = captionsCheck->isChecked();
    s.cols = colsSpin->value();
    s.rows = rowsSpin->value();
    s.icc = iccEdit->text().trimmed();
    s.resolveurApercuFidele = resolveurApercuFidele();
    return s;
}

print::FreePreflight PrintDialog::freePreflight() const {
    return print::preflightFreeLayout(preview->freeLayout, photos, currentSettings(), {});
}

bool PrintDialog::freeModeSelected() const {
    return layoutCombo != nullptr && layoutCombo->currentData().toInt() == int(print::Free);
}

// Number of photos to distribute over free cells. Real photos take precedence; the demonstration
// count applies only when the list is empty.
int PrintDialog::freePhotoCount() const { return photos.isEmpty() ? demoPhotoCount : int(photos.size()); }

void PrintDialog::updatePrinterDependent() {
    printButton->setText(printerCombo->currentData().toString().isEmpty() ? tr("Enregistrer le PDF…")
                                                                         : tr("Imprimer"));
}

// Shows the controls of the selected layout. Hidden ones keep their values, which are still read
// and saved, so columns and rows survive a change of layout and back.
void PrintDialog::updateModeVisibility() {
    const int m = layoutCombo->currentData().toInt();
    gridLabel->setVisible(m == int(print::ContactSheet));
    gridRow->setVisible(m == int(print::ContactSheet));
    for (QWidget* w : {freePanel, static_cast<QWidget*>(freeStrip), static_cast<QWidget*>(freeChecks)})
        if (w != nullptr) w->setVisible(m == int(print::Free));
}

void PrintDialog::chooseIccProfile() {
    const QString actuel = iccEdit->text();
    // The chooser opens in the folder of the current profile, or in the home folder when the field
    // is empty.
    const QString depart = actuel.isEmpty() ? QDir::homePath() : QFileInfo(actuel).absolutePath();
    QString chemin;
    if (askIccFile) {
        chemin = askIccFile(depart);
    } else {
        chemin = QFileDialog::getOpenFileName(this, tr("Profil ICC d'impression"), depart,
                                              tr("Profils ICC (*.icc *.icm)"));
    }
    if (chemin.isEmpty()) return;
    iccEdit->setText(chemin);
    refreshPreview();
}

void PrintDialog::setPhotos(const QList<PhotoRecord>& nouvelles) {
    // Raising printGeneration makes a running job's queued reports and, unless its PDF is already
    // published, its outcome count as stale. Cancelling the token asks the work itself to stop.
    ++thumbnailGeneration;
    ++printGeneration;
    if (cancelFlag) cancelFlag->cancel();
    previewTask_->annuler();
    // Must accompany the cancellation above. If the list stayed, refreshPreview could match it
    // against the same photos and wait for work that has been cancelled.
    enVol_.clear();
    photos = nouvelles;
    countLabel->setText(tr("%1 à imprimer").arg(compteEtNom(int(photos.size()), tr("photo"))));
    if (preview != nullptr) {
        // The layout is changed on a copy and given back whole through setFreeLayout. The cells
        // and pages are kept; only the photos assigned to them are renewed.
        print::FreeLayout copie = preview->freeLayout;
        print::assignInOrder(copie, freePhotoCount());
        preview->setFreeLayout(copie);
    }
    thumbnailsLoaded = false;
    refreshPreview();
}

void PrintDialog::selectLayoutMode(print::PageLayoutMode mode) {
    const int i = layoutCombo->findData(int(mode));
    if (i >= 0) layoutCombo->setCurrentIndex(i);
    // Needed when the mode was already selected, as setCurrentIndex then emits nothing. When the
    // index did change, settingChanged has run already, and the refresh below finds the images
    // shown or in flight and starts no second render.
    updateModeVisibility();
    refreshPreview();
}

void PrintDialog::applyTemplateNamed(const QString& name) {
    for (qsizetype i = 0; i < freeTemplates.size(); ++i) {
        if (freeTemplates[i].nom == name) {
            // The combo's index is the template's position in freeTemplates, so both must keep the
            // same order. An unknown name leaves the layout as it is.
            freeTemplateCombo->setCurrentIndex(int(i));
            applySelectedTemplate();
            return;
        }
    }
}

void PrintDialog::loadDemoOrCatalog() {
    const OptionsImpression& options = optionsImpression();
    const QString& catalogue = options.catalogue;
    // Opened only when it exists: opening creates a missing catalogue.
    if (!catalogue.isEmpty() && QFileInfo(catalogue).isFile()) {
        std::unique_ptr<Catalog> cat = Catalog::open(catalogue.toStdString());
        if (cat) {
            const std::vector<PhotoRecord> liste = cat->listPhotos(PhotoFilter{});
            if (!liste.empty()) {
                setPhotos({liste.front()});
                return;
            }
        }
    }
    if (photos.isEmpty() && demoActive()) {
        countLabel->setText(tr("Démonstration (aucune photo réelle)"));
        // Selects the last entry, PDF output. The demonstration has no real photos: startPrint
        // still stops at its empty-list test.
        printerCombo->setCurrentIndex(printerCombo->count() - 1);
        demoPhotoCount = 5;
        print::FreeLayout copie = preview->freeLayout;
        print::assignInOrder(copie, 5);
        preview->setFreeLayout(copie);
        thumbnailsLoaded = false;
    }
    if (options.disposition == QLatin1String("libre")) {
        selectLayoutMode(print::Free);
        const QString& gabarit = options.gabarit;
        if (!gabarit.isEmpty()) applyTemplateNamed(gabarit);
        preview->setSelection({0});
    }
}

// Scales to fit 128 pixels, twice the strip's 64-pixel icon size: 300 by 200 gives about 128 by
// 85. Smaller images are enlarged, and a null image stays null.
QImage PrintDialog::stripIcon(const QImage& image) {
    return image.isNull() ? QImage() : image.scaled(128, 128, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// Fills the strip and passes the full images to the preview. A ready icon is used when there is
// one; otherwise it is scaled here, on the interface thread. A photo whose image failed to load
// still gets an item without an icon, so the item positions and the stored indices stay aligned
// with the photo list.
void PrintDialog::fillPhotoStrip(const QList<QImage>& images, const QList<QImage>& icons) {
    freeStrip->clear();
    for (qsizetype i = 0; i < images.size(); ++i) {
        auto* item = new QListWidgetItem(freeStrip);
        const QImage icone = i < icons.size() && !icons[i].isNull() ? icons[i] : stripIcon(images[i]);
        if (!icone.isNull()) item->setIcon(QIcon(QPixmap::fromImage(icone)));
        item->setData(Qt::UserRole, int(i));
        item->setToolTip(i < photos.size() ? QString::fromStdString(photos[i].file_name.str())
                                          : tr("Photo de démonstration %1").arg(i + 1));
    }
    preview->setPhotoThumbnails(images);
}

QImage PrintDialog::demoImage(int index, bool landscape) {
    QImage image(landscape ? QSize(300, 200) : QSize(200, 300), QImage::Format_RGB32);
    // The hue advances by 47 degrees per image and wraps, so neighbours differ clearly: index 3
    // gives 141 and ends the gradient at 181, index 8 gives 376, hence 16.
    const int h = (index * 47) % 360;
    QLinearGradient degrade(QPointF(0, 0), QPointF(image.width(), image.height()));
    degrade.setColorAt(0, QColor::fromHsv(h, 90, 235));
    degrade.setColorAt(1, QColor::fromHsv((h + 40) % 360, 130, 150));
    QPainter p(&image);
    p.fillRect(image.rect(), degrade);
    QFont police;
    police.setPointSize(48);
    police.setWeight(QFont::Bold);
    p.setFont(police);
    p.setPen(QColor(255, 255, 255, 200));
    p.drawText(image.rect(), Qt::AlignCenter, QString::number(index + 1));
    return image;
}

// Brings the preview up to date with the photos and controls. Settings go to the preview at once;
// images are then kept, awaited or rendered in the background. It returns early for the free
// layout, which has its own thumbnails, and for an empty photo list.
void PrintDialog::refreshPreview() {
    // startPrint remembers this number. Any refresh therefore makes a running job stale, and the
    // next line cancels it, because the job was started from settings or photos that may no longer
    // be current.
    ++previewGeneration;
    if (progressDialog != nullptr && cancelFlag) cancelFlag->cancel();
    if (preview == nullptr) return;
    const print::PrintSettings s = currentSettings();
    preview->setSettings(s);
    previewWait->hide();
    int n = 1;
    if (s.layout == print::TwoByTwo) {
        n = 4;
    } else if (s.layout == print::ContactSheet) {
        n = std::clamp(s.cols, 1, 12) * std::clamp(s.rows, 1, 12);
    } else if (s.layout == print::Free) {
        updateFreeStatus();
        if (!thumbnailsLoaded) loadFreeThumbnails();
        return;
    }
    // Caps the work per refresh: a contact sheet of 5 by 6 asks for 30 images but gets 8. The list
    // taken below can be shorter still when there are fewer photos.
    n = std::min(n, kCellulesMax);
    if (photos.isEmpty()) {
        // The thumbnails are about to be replaced by demonstration images or by none. Without this
        // reset, coming back to the earlier photos would look already shown and leave them
        // missing.
        shownValid_ = false;
        previewTask_->annuler();
        enVol_.clear();
        QList<QImage> images;
        if (demoActive())
            for (int i = 0; i < n; ++i) images.append(demoImage(i, s.orientation == 1));
        preview->setThumbnails(images);
        return;
    }
    const QList<PhotoRecord> job = photos.mid(0, n);
    // The images depend only on the photos: the same first photos keep them.
    if (shownValid_ && memesPhotos(job, shownPhotos_)) return;
    // The same photos are already being rendered, so only the waiting indicator returns, having
    // been hidden above. Otherwise each step of a spin box would restart the work.
    if (!enVol_.isEmpty() && memesPhotos(job, enVol_)) {
        previewWait->raise();
        previewWait->show();
        return;
    }
    enVol_ = job;
    // The resolver is chosen here and copied into the work, so the worker does not read the
    // dialog's member from its own thread.
    const print::ResolveurApercu resolveur = previewResolver ? previewResolver : resolveurApercuFidele();
    previewWait->raise();
    previewWait->show();
    previewTask_->lancer(
        [job, resolveur](const CancelToken& jeton) {
            // The initialiser of a thread_local runs once per thread, so a pool thread is marked
            // on its first preview and not again on the next ones.
            thread_local const bool marque = (reglages::marquerFilDeFond(), true);
            (void)marque;
            ResultatApercu r;
            r.photos = job;
            print::RessourcesImpression ressources;
            if (!ressources.preparer(job, nullptr)) return r;
            for (const PhotoRecord& photo : job) {
                QImage image = print::apercuFidelePlanche(photo, kApercuMax, resolveur, &jeton);
                // Only the width is limited: 1800 by 1200 becomes 900 by 600, while a portrait
                // image may remain taller than 900.
                if (!image.isNull() && image.width() > kApercuMax)
                    image = image.scaledToWidth(kApercuMax, Qt::SmoothTransformation);
                r.images.append(image);
            }
            // Checked after the last image: the batch counts only if it was not cancelled and its
            // resources still hold for these photos. One failed check drops the whole batch, so no
            // mixed set is shown.
            r.valide = !jeton.cancelled() && ressources.valider(nullptr) && ressources.correspondA(job, true);
            return r;
        },
        [this](const ResultatApercu& r) {
            // Cleared before the validity test, so that after a failed batch the next refresh can
            // start again instead of waiting for finished work.
            enVol_.clear();
            previewWait->hide();
            if (!r.valide) return;
            // Photos changed meanwhile: a later refresh renders them.
            if (!memesPhotos(photos.mid(0, r.photos.size()), r.photos)) return;
            shownPhotos_ = r.photos;
            shownValid_ = true;
            preview->setThumbnails(r.images);
        });
}

void PrintDialog::message(const QString& text, bool warning) {
    if (showMessage) {
        showMessage(text, warning);
        return;
    }
    if (warning)
        QMessageBox::warning(this, tr("Imprimer"), text);
    else
        QMessageBox::information(this, tr("Imprimer"), text);
}

namespace {

// Shared by the worker, its queued reports and the final callback, and kept alive by whichever
// finishes last. The interface thread reads the result only in the final callback, once the worker
// is done writing it.
struct TravailImpression {
    print::RessourcesImpression ressources;
    print::PrintResult resultat;
    bool pdfPublie = false;  // a PDF job whose publication succeeded
};

}  // namespace

// Validates the request, asks its questions, then starts the job and returns without waiting for
// it. Settings are saved only after the last question, so a refusal or an abandoned file choice
// leaves the stored ones unchanged. One job runs at a time: the progress dialog's pointer serves
// as the busy mark.
void PrintDialog::startPrint(bool pdf) {
    if (progressDialog != nullptr) return;
    const print::PrintSettings s = currentSettings();
    if (photos.isEmpty()) {
        message(tr("Aucune photo à imprimer. Sélectionnez des photos puis relancez l'impression."), false);
        return;
    }
    const bool libre = s.layout == print::Free;
    print::FreeLayout disposition;
    if (libre) {
        disposition = preview->freeLayout;
        int placees = 0;
        // Counts cells that hold an existing photo. With two photos, cells holding 0, -1 and 5
        // count as one, since -1 and 5 designate no photo of the list.
        for (const print::FreePage& page : disposition.pages)
            for (const print::FreeCell& c : page.cells) placees += (c.photo >= 0 && c.photo < photos.size()) ? 1 : 0;
        if (placees == 0) {
            message(tr("Aucune photo n'est placée dans les cellules. Glissez des photos sur l'aperçu ou utilisez "
                       "«\u00a0Photos dans l'ordre\u00a0»."),
                    false);
            return;
        }
        const print::FreePreflight f = freePreflight();
        if (!f.vide()) {
            const QString texte = tr("Contrôles avant impression%1:\n\n%2\n\nImprimer quand même%1?")
                                      .arg(QChar(0x00a0))
                                      .arg(f.message());
            const bool oui = askPrintAnyway ? askPrintAnyway(texte)
                                            : QMessageBox::warning(this, tr("Imprimer"), texte,
                                                                   QMessageBox::Yes | QMessageBox::No,
                                                                   QMessageBox::No) == QMessageBox::Yes;
            if (!oui) return;
        }
    }
    const QString imprimante = printerCombo->currentData().toString();
    // Either the PDF button or the printer list's PDF entry leads to a file; the rest of the
    // method looks only at this flag.
    const bool travailPdf = pdf || imprimante.isEmpty();
    QString chemin;
    if (travailPdf) {
        const QString propose =
            QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).filePath(QStringLiteral("impression.pdf"));
        chemin = askPdfPath ? askPdfPath(propose)
                            : QFileDialog::getSaveFileName(this, tr("Enregistrer le PDF"), propose, tr("PDF (*.pdf)"));
        if (chemin.isEmpty()) return;
        // The suffix test ignores case: "tirage" becomes "tirage.pdf", while "tirage.PDF" stays as
        // typed.
        if (!chemin.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) chemin += QStringLiteral(".pdf");
    }
    saveToSettings(QString());

    cancelFlag = std::make_shared<CancelToken>();
    progressDialog = new QProgressDialog(tr("Préparation de l'impression…"), QString(), 0, int(photos.size()), this);
    QProgressDialog* progression = progressDialog;
    progression->setWindowModality(Qt::WindowModal);
    progression->setMinimumDuration(0);
    progression->setValue(0);
    auto* boutonAnnuler = new QPushButton(tr("Annuler"), progression);
    boutonAnnuler->setProperty("arAnnuler", true);
    progression->setCancelButton(boutonAnnuler);
    // Otherwise the dialog would reset and hide on reaching its maximum, although the file may
    // still have to be published after the last photo.
    progression->setAutoReset(false);
    progression->setAutoClose(false);
    // Every handler the dialog itself put on `canceled` (its own hides it at
    // once): the dialog stays until the work has ended.
    disconnect(progression, &QProgressDialog::canceled, progression, nullptr);
    const std::shared_ptr<CancelToken> annulation = cancelFlag;
    connect(progression, &QProgressDialog::canceled, this, [progression, boutonAnnuler, annulation] {
        annulation->cancel();
        boutonAnnuler->setEnabled(false);
        progression->setLabelText(tr("Annulation en cours…"));
    });
    const QPointer<QProgressDialog> garde(progression);
    // Escape or closing the window rejects the dialog. That counts as a cancellation, sent once,
    // and the dialog is shown again until the work has ended. The arTermine property, set by the
    // final callback, marks a normal end, after which it is left alone.
    connect(progression, &QDialog::rejected, this, [garde, annulation] {
        if (garde.isNull() || garde->property("arTermine").toBool()) return;
        if (!annulation->cancelled()) emit garde->canceled();
        garde->show();
    });
    printButton->setEnabled(false);
    pdfButton->setEnabled(false);
    // Both numbers are captured by value and compared later on the interface thread, the only one
    // that changes them.
    const int g = ++printGeneration;
    const int p = previewGeneration;

    auto travail = std::make_shared<TravailImpression>();
    // The worker gets its own copies of the list, settings and layout, so edits to the dialog
    // cannot change them under it.
    const QList<PhotoRecord> liste = photos;
    const QString createur = QStringLiteral("Ardelune Studio");
    // Reports cross to the interface thread as queued calls; the dialog
    // outlives the work (its destructor waits for it).
    const print::ProgressionImpression progres = [this, g, p, travail](int fait, int total, const QString& libelle) {
        QMetaObject::invokeMethod(
            this,
            [this, g, p, travail, fait, total, libelle] {
                if (printGeneration != g || previewGeneration != p || !travail->ressources.correspondA(photos, true))
                    return;
                emit printProgress(fait, total, libelle);
            },
            Qt::QueuedConnection);
    };
    printTask_->lancer(
        [travail, liste, s, travailPdf, chemin, imprimante, createur, annulation, libre, disposition,
         progres](const CancelToken&) {
            reglages::marquerFilDeFond();
            if (!travail->ressources.preparer(liste, &travail->resultat.error)) return;
            // QPdfWriter and QPrinter share the QPagedPaintDevice base, so one function draws both
            // outputs and chooses between the free layout and the regular ones.
            auto imprimer = [&](QPagedPaintDevice& appareil) {
                return libre ? print::printFreeLayout(appareil, disposition, liste, s, progres, annulation.get(), {})
                             : print::printPhotos(appareil, liste, s, progres, annulation.get());
            };
            if (travailPdf) {
                // Draws into the temporary path given by publierPdfProtege, which is responsible
                // for the final destination. The writer is local, so it is destroyed and its file
                // closed before control goes back to the publishing step.
                const print::EcrivainPdf ecrivain = [&](const QString& temporaire, QString* erreur) {
                    QPdfWriter ecrit(temporaire);
                    ecrit.setResolution(s.dpi);
                    ecrit.setCreator(createur);
                    ecrit.setTitle(createur);
                    travail->resultat = imprimer(ecrit);
                    if (erreur != nullptr && !travail->resultat.ok) *erreur = travail->resultat.error;
                    return travail->resultat.ok;
                };
                QString erreur;
                const bool ok = print::publierPdfProtege(chemin, travail->ressources, ecrivain, &erreur, annulation.get());
                // Publication has the last word: drawing may succeed and publishing fail. The page
                // count is then reset and the publishing error replaces the drawing one; on
                // success the drawing's pages and warning are kept.
                travail->resultat.ok = ok;
                if (!ok) {
                    travail->resultat.pages = 0;
                    travail->resultat.error = erreur;
                }
                travail->pdfPublie = ok;
            } else {
                QPrinter imprimanteQt(QPrinterInfo::printerInfo(imprimante), QPrinter::HighResolution);
                // Replaces the resolution chosen by HighResolution, so paper and PDF output use
                // the same setting.
                imprimanteQt.setResolution(s.dpi);
                travail->resultat = imprimer(imprimanteQt);
            }
        },
        [this, g, p, travail, travailPdf, chemin] {
            // The progress dialog goes first and the buttons come back before any early return, so
            // even a stale job leaves the dialog usable. arTermine is set before reset so that the
            // rejection handler does not show it again. Clearing the pointer lets a new job start
            // and stops refreshPreview from cancelling this one.
            if (progressDialog != nullptr) {
                progressDialog->setProperty("arTermine", true);
                progressDialog->reset();
                progressDialog->deleteLater();
                progressDialog = nullptr;
            }
            printButton->setEnabled(true);
            pdfButton->setEnabled(true);
            print::PrintResult r = travail->resultat;
            // A published PDF is at its destination: its own result stands,
            // whatever changed since its commit.
            if (!travail->pdfPublie) {
                // A stale job ends without a message. For a printer job still current, the
                // resources are checked once more, and a failure turns the result into an error
                // even if the pages were drawn.
                if (printGeneration != g || previewGeneration != p || !travail->ressources.correspondA(photos, false))
                    return;
                if (!travailPdf && !travail->ressources.valider(&r.error)) r.ok = false;
            }
            if (!r.ok) {
                // After an error the dialog stays open with its settings, so the user can try
                // again; only success reaches accept below.
                message(r.error, true);
                return;
            }
            const QString pages = compteEtNom(r.pages, tr("page"));
            QString texte = travailPdf ? tr("PDF écrit\u00a0: %1.\n%2").arg(pages, QDir::toNativeSeparators(chemin))
                                       : tr("Impression envoyée\u00a0: %1.").arg(pages);
            if (!r.warning.isEmpty()) texte += QStringLiteral("\n\n") + r.warning;
            message(texte, false);
            accept();
        });
}

}  // namespace vantorel

#include "moc_print_dialog.cpp"
