/*
 * Builds a widget from its snapshot name, shows it, pictures it from inside the event loop and
 * returns the loop's exit code. construireWidgetInstantane maps the name to a real view or to a
 * sample filled with fixed content, and enregistrerInstantane writes the PNG.
 * executerInstantaneWidget ties them together with a limit timer and, for the survey and compare
 * views, a polling timer; both call the same closure, and a shared flag lets the first call win.
 * The widget is destroyed before the function waits for background tasks.
 */
#include "app/instantane_widget.h"

#include "ui/shell/main_window.h"
#include "ui/shell/preferences/preferences_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QSlider>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <filesystem>
#include <utility>

#include "app/a_propos.h"
#include "app/options_programme.h"
#include "presets/preset_store.h"
#include "ui/presets/bouton_plus_presets.h"
#include "ui/presets/preset_panel.h"
#include "catalog/photo_record.h"
#include "ui/auto/duplicate_dialog.h"
#include "ui/export/export_dialog.h"
#include "ui/import/import_dialog.h"
#include "ui/import/lrcat_import_dialog.h"
#include "ui/library/views/compare_view.h"
#include "ui/library/views/ecran_accueil.h"
#include "ui/library/views/map_dialog.h"
#include "ui/library/views/metadata_panel.h"
#include "ui/library/views/survey_view.h"
#include "ui/shell/commands/command_palette.h"
#include "ui/shell/commands/shortcut_editor_dialog.h"
#include "ui/shell/widgets/feuilles_style.h"
#include "ui/shell/widgets/style_demarrage.h"
#include "ui/shell/widgets/theme.h"
#include "ui/tasks/taches.h"

namespace vantorel::demarrage {

namespace {

// Used when the programme's delay option is negative. An option of 0 is kept as it is and pictures
// the widget as soon as the loop runs.
constexpr int kAttenteInstantaneMs = 3000;
// How often the survey and compare proofs look whether their previews arrived.
constexpr int kVerificationRendusMs = 20;

// The text goes out in the local 8-bit encoding and is flushed at once; the caller supplies the
// line end.
void instantaneEcrire(std::ostream& flux, const QString& texte) {
    const QByteArray octets = texte.toLocal8Bit();
    flux.write(octets.constData(), octets.size());
    flux.flush();
}

// Sample menu with fixed workspace names. No entry is connected to a handler here, since the menu
// only serves to be pictured.
std::unique_ptr<QWidget> menuEspacesTravail() {
    auto menu = std::make_unique<QMenu>();
    menu->setStyleSheet(theme::feuilleStyleApplication(1));
    menu->setMinimumWidth(280);
    menu->addAction(QString::fromUtf8("Enregistrer la disposition actuelle…"));
    menu->addSeparator();
    for (const char* nom : {"Développement", "Tri rapide", "Comparaison client"}) menu->addAction(QString::fromUtf8(nom));
    menu->addSeparator();
    QMenu* supprimer = menu->addMenu(QStringLiteral("Supprimer"));
    supprimer->addAction(QString::fromUtf8("Développement"));
    supprimer->addAction(QStringLiteral("Tri rapide"));
    menu->addSeparator();
    menu->addAction(QStringLiteral("Réinitialiser (tout supprimer)"));
    return menu;
}

std::unique_ptr<QWidget> formulaireDensite() {
    // The density comes from the programme's options, "normale" standing in when none was given.
    // The name picks the style sheet and is also shown in the title.
    const QString nom = demarrage::optionsProgramme().densite.value_or(QStringLiteral("normale"));
    auto panneau = std::make_unique<QWidget>();
    panneau->setAttribute(Qt::WA_StyledBackground, true);
    panneau->setFixedWidth(320);
    panneau->setStyleSheet(theme::feuilleStyleApplication(theme::densiteDepuisNom(nom)));
    auto* mise = new QVBoxLayout(panneau.get());
    mise->setContentsMargins(18, 18, 18, 18);
    mise->setSpacing(10);

    auto* titre = new QLabel(QString::fromUtf8("Densité\u00a0: %1").arg(nom), panneau.get());
    // The sheet gives every label its size: the title's own rule adds 2 points.
    const double points = double(theme::detail::gJetons.fontbase) * 72.0 / double(titre->logicalDpiY()) + 2.0;
    // The base size is turned from pixels into points before the 2 are added: a base of 12 on a 96
    // dpi screen would give 12 * 72 / 96 + 2 = 11.0pt.
    titre->setStyleSheet(QStringLiteral("font-size: %1pt; font-weight: 700;").arg(points, 0, 'f', 1));
    mise->addWidget(titre);

    auto* groupe = new QGroupBox(QStringLiteral("Réglages"), panneau.get());
    auto* formulaire = new QFormLayout(groupe);
    formulaire->addRow(QStringLiteral("Nom"), new QLineEdit(QStringLiteral("Portrait"), groupe));
    auto* profil = new QComboBox(groupe);
    profil->addItems({QStringLiteral("sRGB"), QStringLiteral("Display P3"), QStringLiteral("Adobe RGB")});
    formulaire->addRow(QStringLiteral("Profil"), profil);
    auto* qualite = new QSlider(Qt::Horizontal, groupe);
    qualite->setValue(60);
    formulaire->addRow(QString::fromUtf8("Qualité"), qualite);
    formulaire->addRow(new QCheckBox(QString::fromUtf8("Inclure les métadonnées"), groupe));
    mise->addWidget(groupe);

    // Created without a parent; addLayout below hands it to the panel's layout, which then owns
    // it.
    auto* boutons = new QVBoxLayout;
    boutons->setSpacing(8);
    boutons->addWidget(new QPushButton(QStringLiteral("Exporter"), panneau.get()));
    boutons->addWidget(new QPushButton(QStringLiteral("Annuler"), panneau.get()));
    mise->addLayout(boutons);
    return panneau;
}

std::unique_ptr<QWidget> boiteAPropos() {
    auto boite = std::make_unique<QMessageBox>();
    boite->setIcon(QMessageBox::NoIcon);
    boite->setWindowTitle(titreAPropos());
    // Set explicitly so that the box does not have to guess from the text whether it is rich or
    // plain.
    boite->setTextFormat(Qt::RichText);
    boite->setText(texteAPropos());
    boite->setStandardButtons(QMessageBox::Ok);
    return boite;
}

// The working copies of the survey and compare proofs: two RAW files of the
// test material copied into a temporary folder, which goes with the proof's
// widget (its child), so the shared files are never opened for writing and
// nothing is left behind.
class CopiesEpreuve : public QObject {
public:
    explicit CopiesEpreuve(QObject* parent) : QObject(parent) {}
    // Removes its folder and the copies in it when this object is destroyed, so the photo records'
    // paths are valid only as long as the widget lives.
    QTemporaryDir dossier;
};

// Returns zero to two records, in the order of the names below. Callers must cope with a short
// list, as a missing temporary folder or a failed copy gives no error.
QList<PhotoRecord> copiesEpreuve(QWidget& widget) {
    // Not leaked: the widget is its parent and deletes it.
    auto* copies = new CopiesEpreuve(&widget);
    QList<PhotoRecord> photos;
    if (!copies->dossier.isValid()) return photos;
    const QString source = QStringLiteral(ARL_TESTDATA_DIR "/raw/");
    qint64 id = 0;
    for (const char* nom : {"colorchart.dng", "Kodak_DC120_P003908.KDC"}) {
        const QString copie = copies->dossier.filePath(QString::fromLatin1(nom));
        if (!QFile::copy(source + QString::fromLatin1(nom), copie)) continue;
        PhotoRecord r;
        // Counted after a successful copy, so ids stay contiguous: if the first file cannot be
        // copied, the second gets id 1.
        r.id = ++id;
        r.file_name = nom;
        r.file_path = copie.toStdString();
        // The suffix is stored in lower case and without its dot: the ".KDC" file gives "kdc".
        r.ext = QFileInfo(copie).suffix().toLower().toStdString();
        photos.append(r);
    }
    return photos;
}

std::unique_ptr<QWidget> vueSurvol() {
    auto vue = std::make_unique<SurveyView>();
    const QList<PhotoRecord> copies = copiesEpreuve(*vue);
    QList<PhotoRecord> photos;
    // Six cells are filled from the copies in turn: with two copies the indexes run 0, 1, 0, 1, 0,
    // 1. The emptiness test comes before the modulo in the body, which would otherwise divide by
    // zero.
    for (int i = 0; i < 6 && !copies.isEmpty(); ++i) {
        PhotoRecord r = copies[i % copies.size()];
        // Repeated copies would share an id, so each cell gets its own, 1 to 6, while the ratings
        // run from 0 to 5 to show each star count.
        r.id = i + 1;
        r.rating = i;
        photos.append(r);
    }
    vue->resize(1400, 900);
    vue->setPhotos(photos);
    return vue;
}

std::unique_ptr<QWidget> vueComparaison() {
    auto vue = std::make_unique<CompareView>();
    QList<PhotoRecord> copies = copiesEpreuve(*vue);
    vue->resize(1400, 800);
    // Both sides are needed. With fewer copies the view keeps the state it was built with and is
    // still pictured.
    if (copies.size() == 2) {
        copies[0].rating = 4;
        copies[1].rating = 3;
        vue->setPhotos(copies[0], copies[1]);
    }
    return vue;
}

// The develop view's tool capsule on the window's ground, "select" active and
// "crop" under the pointer.
std::unique_ptr<QWidget> capsuleOutils() {
    auto fond = std::make_unique<QWidget>();
    fond->setObjectName(QStringLiteral("capsuleFond"));
    fond->setAutoFillBackground(true);
    auto* capsule = new ToolCapsule(fond.get());
    capsule->setTools(MainWindow::outilsCapsule());
    capsule->setActive(QStringLiteral("select"));
    capsule->move(20, 15);
    // The ground leaves 20 pixels left and right and 15 above and below, matching the position
    // given just before: a capsule 50 wide and 300 high would get a ground of 90 by 330.
    fond->resize(capsule->width() + 40, capsule->height() + 30);
    // A proof run has no real pointer over the widget, so a mouse move is made up at the centre of
    // the "crop" tool, in the capsule's own coordinates and in global ones. Sent directly, it is
    // handled before the function returns, which lets the event live on the stack.
    QMouseEvent survol(QEvent::MouseMove, QPointF(capsule->rectOutil(QStringLiteral("crop")).center()),
                       QPointF(capsule->mapToGlobal(capsule->rectOutil(QStringLiteral("crop")).center())), Qt::NoButton,
                       Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(capsule, &survol);
    return fond;
}

// A sample presets column: two presets saved into a preset store inside Qt's
// test location (the user's presets stay untouched), the column's header
// with its import button, and the preset tree.
std::unique_ptr<QWidget> colonnePresetsExemple() {
    // Test mode applies to the whole process, so the former value is kept and put back at the end.
    // The switch must cover the storeDir() calls as well as the construction of the preset panel;
    // switched back sooner, the panel could look at the user's own folder.
    const bool modeTestAvant = QStandardPaths::isTestModeEnabled();
    QStandardPaths::setTestModeEnabled(true);
    QDir().mkpath(PresetPanel::storeDir());
    const presets::PresetStore magasin(std::filesystem::path(PresetPanel::storeDir().toStdString()));
    const std::pair<const char*, const char*> exemples[] = {{"Montmartre", "Exposure2012"}, {"Nuit bleue", "Contrast2012"}};
    for (const auto& [nom, reglage] : exemples) {
        presets::LightroomPreset p;
        p.name = nom;
        p.report.mapped = {reglage};
        magasin.save(p, nullptr);
    }
    auto panneau = std::make_unique<QWidget>();
    panneau->setAttribute(Qt::WA_StyledBackground);
    panneau->setObjectName(QStringLiteral("devPanel"));
    panneau->setFixedWidth(280);
    auto* colonne = new QVBoxLayout(panneau.get());
    colonne->setContentsMargins(10, 8, 10, 10);
    colonne->setSpacing(6);
    auto* entete = new QHBoxLayout();
    entete->setContentsMargins(2, 0, 2, 6);
    entete->setSpacing(6);
    auto* titre = new QLabel(QStringLiteral("Presets"), panneau.get());
    titre->setObjectName(QStringLiteral("sectionTitle"));
    entete->addWidget(titre);
    // Takes up the free width, which pushes the import button to the right edge.
    entete->addStretch();
    entete->addWidget(boutonPlusPresets(panneau.get()));
    colonne->addLayout(entete);
    auto* arbre = new PresetPanel(panneau.get());
    arbre->setMinimumHeight(320);
    colonne->addWidget(arbre, 1);
    QStandardPaths::setTestModeEnabled(modeTestAvant);
    return panneau;
}

// The preset tree on the user's preset store.
std::unique_ptr<QWidget> panneauClassics() {
    // Built without the test mode used for the sample column, so the picture depends on the
    // presets found on the machine.
    auto panneau = std::make_unique<PresetPanel>();
    panneau->setFixedWidth(300);
    return panneau;
}

// Whether the survey and compare proofs' previews have all arrived: no load
// left running and no cell or side still waiting. False for other widgets,
// which are pictured at the end of the wait.
bool rendusArrives(const QWidget& widget) {
    if (const auto* survol = qobject_cast<const SurveyView*>(&widget)) {
        // With no cell at all the loop does not run and the answer is true, so an empty survey is
        // pictured at the first check instead of at the limit.
        for (int i = 0; i < int(survol->cellules().size()); ++i)
            if (survol->rechercheEnCours(i) || survol->etatCellule(i) == SurveyView::EnAttente) return false;
        return true;
    }
    if (const auto* comparaison = qobject_cast<const CompareView*>(&widget)) {
        // A running render holds the picture back on either side. The waiting state counts only
        // for a side whose record has an id of 0 or more, as a side without a photo could
        // otherwise wait until the limit.
        for (int cote = 0; cote < 2; ++cote)
            if (comparaison->renduEnCours(cote) ||
                (comparaison->cote(cote).id >= 0 && comparaison->etatCote(cote) == CompareView::EnAttente))
                return false;
        return true;
    }
    return false;
}

}  // namespace

// Raw pointers from the demo() functions and the other builders are taken over by the returned
// unique_ptr. Widgets are given no parent, because a parent would delete them a second time.
std::unique_ptr<QWidget> construireWidgetInstantane(const QString& nom) {
    if (nom == QLatin1String("workspaces")) return menuEspacesTravail();
    if (nom == QLatin1String("density")) return formulaireDensite();
    if (nom == QLatin1String("apropos")) return boiteAPropos();
    if (nom == QLatin1String("palette")) return std::unique_ptr<QWidget>(CommandPalette::demo());
    if (nom == QLatin1String("shortcuts")) return std::unique_ptr<QWidget>(ShortcutEditorDialog::demo());
    if (nom == QLatin1String("preferences")) return std::make_unique<PreferencesDialog>();
    if (nom == QLatin1String("accueil")) return std::make_unique<MainWindow>();
    if (nom == QLatin1String("survey")) return vueSurvol();
    if (nom == QLatin1String("compare")) return vueComparaison();
    if (nom == QLatin1String("metadata")) return std::make_unique<MetadataPanel>();
    if (nom == QLatin1String("map")) return std::unique_ptr<QWidget>(MapDialog::demo());
    if (nom == QLatin1String("duplicates")) return std::unique_ptr<QWidget>(DuplicateDialog::demo());
    if (nom == QLatin1String("bienvenue")) return std::make_unique<EcranAccueil>();
    if (nom == QLatin1String("export")) return std::make_unique<ExportDialog>(12, nullptr);
    if (nom == QLatin1String("import")) return std::make_unique<ImportDialog>(nullptr);
    if (nom == QLatin1String("lrcat")) return std::make_unique<LrcatImportDialog>(nullptr, nullptr);
    if (nom == QLatin1String("lrcatreport")) {
        std::unique_ptr<QWidget> rapport(LrcatImportDialog::demoReportDialog());
        // Closing the dialog must not delete it, since the unique_ptr still owns it and would free
        // it again.
        rapport->setAttribute(Qt::WA_DeleteOnClose, false);
        return rapport;
    }
    if (nom == QLatin1String("newsession")) return std::unique_ptr<QWidget>(MainWindow::buildNewSessionDialog(nullptr));
    if (nom == QLatin1String("capsule")) return capsuleOutils();
    if (nom == QLatin1String("presetsplus")) return colonnePresetsExemple();
    if (nom == QLatin1String("classics")) return panneauClassics();
    return nullptr;
}

bool enregistrerInstantane(QWidget& widget, const QString& png) {
    QImage image;
    if (auto* menu = qobject_cast<QMenu*>(&widget)) {
        // popup() shows the menu and returns at once, unlike exec(), so the grab can follow in the
        // same call.
        menu->popup(QPoint(0, 0));
        image = menu->grab().toImage();
        menu->close();
    } else {
        image = widget.grab().toImage();
    }
    QSaveFile fichier(png);
    // The tests run from left to right and stop at the first failure. commit() is reached only
    // after a complete PNG was written; otherwise the temporary file is dropped and a picture
    // already at that path stays as it was.
    return !image.isNull() && fichier.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && image.save(&fichier, "PNG") && fichier.commit();
}

int executerInstantaneWidget(const QString& nom, const QString& png, std::ostream& err) {
    // Checked before the name, so no widget is built when there is nowhere to save it.
    if (png.isEmpty()) {
        err << "--snapshot-widget requiert --snapshot <png>\n";
        err.flush();
        return 2;
    }
    std::unique_ptr<QWidget> widget = construireWidgetInstantane(nom);
    if (!widget) {
        instantaneEcrire(err, QStringLiteral("--snapshot-widget : nom inconnu %1\n").arg(nom));
        return 2;
    }
    widget->show();
    QWidget* cible = widget.get();
    const int delai = demarrage::optionsProgramme().delaiInstantaneWidget;
    // Shared by reference between the copies of the closure held by the two timers. It can live on
    // the stack because the event loop runs inside this function.
    bool pris = false;
    const auto prendre = [cible, png, &err, &pris] {
        // The limit and the polling timer can both get here, even after the exit was requested.
        // The first call takes the picture and later ones return.
        if (std::exchange(pris, true)) return;
        if (enregistrerInstantane(*cible, png)) {
            // Asks the running loop to end with this code; exec() below then returns it.
            QCoreApplication::exit(0);
            return;
        }
        // Proof automation must not pass without its picture.
        instantaneEcrire(err, QStringLiteral("capture impossible a enregistrer : %1\n").arg(png));
        QCoreApplication::exit(1);
    };
    // The widget is the timer's context object, so a shot still pending when the widget is
    // destroyed is dropped.
    QTimer::singleShot(delai >= 0 ? delai : kAttenteInstantaneMs, Qt::CoarseTimer, cible, prendre);
    // The survey and compare proofs are pictured once their previews have
    // arrived, the wait above being their limit.
    QTimer verification;
    if (nom == QLatin1String("survey") || nom == QLatin1String("compare")) {
        // Looks every 20 ms, so about 150 times at most within the default 3000 ms, and pictures
        // the view at the first check that finds nothing pending.
        QObject::connect(&verification, &QTimer::timeout, cible, [cible, prendre] {
            if (rendusArrives(*cible)) prendre();
        });
        verification.start(kVerificationRendusMs);
    }
    const int code = QApplication::exec();
    // The widget goes before the wait, so it cannot start more work meanwhile. For the survey and
    // compare proofs, the temporary folder goes with it.
    widget.reset();
    // The background work the widget started ends while statics still live.
    taches::attendreTout();
    return code;
}

}  // namespace vantorel::demarrage
