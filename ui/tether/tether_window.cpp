/*
 * Drives a camera engine, imports each received file into the catalogue and feeds the imported
 * captures to a local review server. A file goes from onFileReceived into pending_, then to
 * importerCapture on the write pool, and comes back through onImportDone, which updates the window
 * and the server and starts the next import. importing_ keeps this window to one import at a time,
 * and connected_ says whether the camera buttons act. The receive folder must be known before
 * connecting. Folder, name pattern and inherited settings are read when an import starts, so a
 * change also reaches captures still queued.
 */
#include "ui/tether/tether_window.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "catalog/catalog.h"
#include "engine/model/develop_json.h"
#include "engine/model/develop_params.h"
#include "tether/capture_import.h"
#include "tether/gphoto_backend.h"
#include "tether/review_page.h"
#include "tether/review_server.h"
#include "tether/simulated_backend.h"
#include "tether/tether_engine.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/formulation.h"
#include "ui/shell/widgets/theme.h"
#include "ui/tasks/taches.h"

namespace vantorel {

namespace {

const QString kAideRevue = QStringLiteral(
    "Hors ligne. Lecture seule sauf la notation. Aucune écriture de fichier ; les cœurs deviennent des drapeaux.");

// The style functions build their string from gJetons at each call instead of keeping it, so
// calling one again gives the colours of that moment. That is why buildUi hands over the functions
// and not their results.
QString styleAttenue() { return QStringLiteral("color:%1;").arg(theme::detail::gJetons.txtdim.name()); }

QString styleImage() {
    const auto& j = theme::detail::gJetons;
    return QStringLiteral("background:%1;color:%2;border:1px solid %3;").arg(j.input.name(), j.txtdis.name(), j.bordhi.name());
}

QString styleJournal() {
    const auto& j = theme::detail::gJetons;
    return QStringLiteral("background:%1;color:%2;font-size:11px;").arg(j.input.name(), j.txtlab.name());
}

}  // namespace

// The ordinary window: a gphoto backend, no owned folder and no simulation. ownedFolder_ stays
// null, and the copy that each import takes of it is then null too.
TetherWindow::TetherWindow(std::shared_ptr<Catalog> catalog, QWidget* parent)
    : TetherWindow(std::move(catalog), nullptr, std::make_unique<tether::GphotoCameraBackend>(), false, parent) {}

// The order matters. The receive folder is set before buildUi, which shows it in a label; the
// engine and the server exist before the widgets whose handlers call them; and the signals are
// connected last, because their slots write to those widgets.
TetherWindow::TetherWindow(std::shared_ptr<Catalog> catalog, std::shared_ptr<QTemporaryDir> ownedFolder,
                           std::unique_ptr<tether::CameraBackend> backend, bool simulation, QWidget* parent)
    : QDialog(parent), catalog_(std::move(catalog)), ownedFolder_(std::move(ownedFolder)), simulation_(simulation) {
    setWindowTitle(tr("Capture connectee"));
    setMinimumSize(880, 560);
    // A session at /photos/mariage gives /photos/mariage/Capture. The folder is not created here
    // but on connecting. With no catalogue, or an empty root, receiveFolder_ stays empty and
    // onConnectClicked refuses to start until a folder is chosen.
    if (catalog_ && !catalog_->sessionRootPath().empty())
        receiveFolder_ = QString::fromStdString(catalog_->sessionRootPath()) + QStringLiteral("/Capture");
    engine_ = new tether::TetherEngine(std::move(backend), this);
    server_ = std::make_unique<tether::ReviewServer>();
    server_->setCatalog(catalog_);
    buildUi();
    using E = tether::TetherEngine;
    using S = tether::ReviewServer;
    connect(engine_, &E::connected, this, &TetherWindow::onEngineConnected);
    connect(engine_, &E::disconnected, this, &TetherWindow::onEngineDisconnected);
    connect(engine_, &E::statusChanged, this, &TetherWindow::onEngineStatus);
    connect(engine_, &E::errorOccurred, this, &TetherWindow::onEngineError);
    connect(engine_, &E::fileReceived, this, &TetherWindow::onFileReceived);
    connect(engine_, &E::previewFrame, this, &TetherWindow::onPreviewFrame);
    connect(server_.get(), &S::started, this, &TetherWindow::onServerStarted);
    connect(server_.get(), &S::stopped, this, &TetherWindow::onServerStopped);
    connect(server_.get(), &S::errorOccurred, this, &TetherWindow::onServerError);
    connect(server_.get(), &S::noteChanged, this, &TetherWindow::onReviewNote);
    backendLabel_->setText(tr("Backend\u00a0: %1").arg(engine_->backendName()));
    if (simulation_)
        appendLog(tr("Mode SIMULATION\u00a0: aucun boitier reel. Les captures sont des JPEG de test, tout le reste du flux "
                     "est reel."));
    else if (!tether::gphotoAvailable())
        appendLog(tr("libgphoto2 absente de ce binaire\u00a0: la connexion echouera avec un message clair (reconstruire "
                     "avec libgphoto2 pour capturer)."));
}

TetherWindow::~TetherWindow() {
    // The engine is a child object, deleted only by the base class destructor. Stopping it here
    // means that a signal it sends while stopping still finds a whole window and live labels.
    engine_->stop();
    // The server's signals would reach a window being destroyed.
    server_->disconnect(this);
    server_->stop();
    server_.reset();
    // Captures still waiting are not imported. An import already handed to the pool is not waited
    // for: it runs to its end with its own copies, and its report finds a null QPointer.
    pending_.clear();
}

// Builds three columns (camera, pictures, review and log) and connects the widgets only once their
// starting values are set, so that no handler runs during construction.
void TetherWindow::buildUi() {
    auto* racine = new QHBoxLayout(this);
    auto* gauche = new QVBoxLayout;
    backendLabel_ = new QLabel(this);
    // Object names are what findChild and style sheet selectors go by, so renaming one silently
    // breaks a lookup made with the old name.
    backendLabel_->setObjectName(QStringLiteral("tetherBackend"));
    statusLabel_ = new QLabel(tr("Deconnecte."), this);
    statusLabel_->setObjectName(QStringLiteral("tetherStatus"));
    statusLabel_->setWordWrap(true);
    connectButton_ = new QPushButton(tr("Se connecter"), this);
    connectButton_->setObjectName(QStringLiteral("tetherConnect"));
    triggerButton_ = new QPushButton(tr("Declencher"), this);
    triggerButton_->setObjectName(QStringLiteral("tetherTrigger"));
    triggerButton_->setEnabled(false);
    liveViewCheck_ = new QCheckBox(tr("Live View"), this);
    liveViewCheck_->setObjectName(QStringLiteral("tetherLiveView"));
    liveViewCheck_->setEnabled(false);
    gauche->addWidget(backendLabel_);
    gauche->addWidget(statusLabel_);
    gauche->addWidget(connectButton_);
    gauche->addWidget(triggerButton_);
    gauche->addWidget(liveViewCheck_);
    gauche->addSpacing(8);
    gauche->addWidget(new QLabel(tr("Reglages herites"), this));
    gauche->addWidget(new QLabel(tr("Modele de nom\u00a0:"), this));
    patternEdit_ = new QLineEdit(renamePattern_, this);
    patternEdit_->setObjectName(QStringLiteral("tetherPattern"));
    patternEdit_->setToolTip(tr("Modele de renommage herite\u00a0: {orig} {date} {seq}"));
    gauche->addWidget(patternEdit_);
    presetLabel_ = new QLabel(tr("Preset herite\u00a0: aucun"), this);
    presetLabel_->setObjectName(QStringLiteral("tetherPreset"));
    gauche->addWidget(presetLabel_);
    folderLabel_ = new QLabel(receiveFolder_.isEmpty() ? tr("Dossier de reception\u00a0: (a choisir)")
                                                       : tr("Dossier\u00a0: %1").arg(receiveFolder_),
                              this);
    folderLabel_->setObjectName(QStringLiteral("tetherFolder"));
    folderLabel_->setWordWrap(true);
    gauche->addWidget(folderLabel_);
    auto* choisir = new QPushButton(tr("Choisir le dossier..."), this);
    gauche->addWidget(choisir);
    gauche->addStretch(1);
    countLabel_ = new QLabel(tr("Captures recues\u00a0: 0"), this);
    countLabel_->setObjectName(QStringLiteral("tetherCount"));
    gauche->addWidget(countLabel_);

    auto* milieu = new QVBoxLayout;
    milieu->addWidget(new QLabel(tr("Apercu Live View"), this));
    liveViewLabel_ = new QLabel(tr("Live View (indisponible)"), this);
    liveViewLabel_->setObjectName(QStringLiteral("tetherLiveViewPicture"));
    liveViewLabel_->setAlignment(Qt::AlignCenter);
    // Pictures are scaled to the label's size at the time they arrive, so this minimum is also the
    // smallest box a live frame is fitted into.
    liveViewLabel_->setMinimumSize(420, 280);
    milieu->addWidget(liveViewLabel_, 2);
    milieu->addWidget(new QLabel(tr("Derniere capture recue"), this));
    lastCaptureLabel_ = new QLabel(tr("Derniere capture"), this);
    lastCaptureLabel_->setObjectName(QStringLiteral("tetherLastCapture"));
    lastCaptureLabel_->setAlignment(Qt::AlignCenter);
    lastCaptureLabel_->setMinimumSize(420, 180);
    milieu->addWidget(lastCaptureLabel_, 1);

    auto* droite = new QVBoxLayout;
    auto* groupe = new QGroupBox(tr("Revue client (reseau local)"), this);
    auto* g = new QVBoxLayout(groupe);
    serverButton_ = new QPushButton(tr("Demarrer la revue"), groupe);
    serverButton_->setObjectName(QStringLiteral("tetherServer"));
    g->addWidget(serverButton_);
    auto* ligne = new QHBoxLayout;
    ligne->addWidget(new QLabel(tr("Port\u00a0:"), groupe));
    portSpin_ = new QSpinBox(groupe);
    portSpin_->setObjectName(QStringLiteral("tetherPort"));
    // Ports below 1024 usually need special rights. 65535 is the largest value a quint16 holds, so
    // the cast in onServerToggled loses nothing.
    portSpin_->setRange(1024, 65535);
    portSpin_->setValue(8770);
    ligne->addWidget(portSpin_);
    g->addLayout(ligne);
    g->addWidget(new QLabel(tr("Adresse a scanner\u00a0:"), groupe));
    addressLabel_ = new QLabel(tr("(serveur arrete)"), groupe);
    addressLabel_->setObjectName(QStringLiteral("tetherAddress"));
    addressLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    addressLabel_->setWordWrap(true);
    g->addWidget(addressLabel_);
    qrLabel_ = new QLabel(groupe);
    qrLabel_->setObjectName(QStringLiteral("tetherQr"));
    qrLabel_->setAlignment(Qt::AlignCenter);
    qrLabel_->setMinimumSize(200, 200);
    g->addWidget(qrLabel_, 1, Qt::AlignCenter);
    droite->addWidget(groupe);
    droite->addWidget(new QLabel(tr("Journal"), this));
    log_ = new QPlainTextEdit(this);
    log_->setObjectName(QStringLiteral("tetherLog"));
    log_->setReadOnly(true);
    log_->setMaximumHeight(120);
    droite->addWidget(log_);

    // The left column has no stretch and keeps to the width it needs; the middle and right ones
    // share the rest about two to one, as far as their minimum sizes allow.
    racine->addLayout(gauche, 0);
    racine->addLayout(milieu, 2);
    racine->addLayout(droite, 1);

    poserAideWidget(serverButton_, kAideRevue);
    poserAideWidget(addressLabel_, kAideRevue);
    theme::reappliquerApparence(backendLabel_, styleAttenue);
    theme::reappliquerApparence(presetLabel_, styleAttenue);
    theme::reappliquerApparence(liveViewLabel_, styleImage);
    theme::reappliquerApparence(lastCaptureLabel_, styleImage);
    theme::reappliquerApparence(qrLabel_, styleImage);
    theme::reappliquerApparence(log_, styleJournal);

    connect(connectButton_, &QPushButton::clicked, this, &TetherWindow::onConnectClicked);
    connect(triggerButton_, &QPushButton::clicked, this, &TetherWindow::onTriggerClicked);
    connect(choisir, &QPushButton::clicked, this, &TetherWindow::onChooseFolder);
    connect(serverButton_, &QPushButton::clicked, this, &TetherWindow::onServerToggled);
    connect(liveViewCheck_, &QCheckBox::toggled, this, &TetherWindow::onLiveViewToggled);
    // Keeps renamePattern_ in step with the field at each keystroke, since imports read the member
    // and not the widget.
    connect(patternEdit_, &QLineEdit::textChanged, this, [this](const QString& t) { renamePattern_ = t; });
    connect(portSpin_, &QSpinBox::valueChanged, this, &TetherWindow::onServerPortChanged);
}

// Downloads land in a subfolder of the receive folder: /photos/Capture gives
// /photos/Capture/.incoming. The empty case is kept apart because appending to an empty string
// would give /.incoming, at the root of the disk.
QString TetherWindow::stagingDir() const {
    return receiveFolder_.isEmpty() ? QString() : receiveFolder_ + QStringLiteral("/.incoming");
}

// While connected, a new folder counts for the imports started from then on; the engine's download
// folder is set again only at the next connection.
void TetherWindow::setReceiveFolder(const QString& folder) {
    receiveFolder_ = folder;
    folderLabel_->setText(tr("Dossier\u00a0: %1").arg(folder));
}

QString TetherWindow::logText() const { return log_->toPlainText(); }

void TetherWindow::appendLog(const QString& text) { log_->appendPlainText(text); }

// The text is kept as it comes, without being parsed: the label tells only empty from not empty,
// and the import task receives the string itself.
void TetherWindow::setInheritedDevelopParams(const QString& json) {
    inheritedDevelop_ = json;
    presetLabel_->setText(json.isEmpty() ? tr("Preset herite\u00a0: aucun") : tr("Preset herite\u00a0: oui"));
}

// setText fires textChanged when the text differs, and its handler stores the same value again. It
// ends there, as the handler does not write to the field.
void TetherWindow::setRenamePattern(const QString& pattern) {
    renamePattern_ = pattern;
    patternEdit_->setText(pattern);
}

// One button for both directions. The isRunning test also catches an engine that was started but
// is not connected, so that start is not called on top of it.
void TetherWindow::onConnectClicked() {
    if (connected_ || engine_->isRunning()) {
        engine_->stop();
        // Called directly so that the controls go back to idle at once, without counting on a
        // signal from the engine.
        onEngineDisconnected();
        return;
    }
    if (receiveFolder_.isEmpty()) {
        appendLog(tr("Choisissez d'abord un dossier de reception."));
        return;
    }
    // mkpath creates the missing parents as well, so the receive folder itself comes into being
    // here when it does not exist yet.
    QDir().mkpath(stagingDir());
    engine_->setDownloadDir(stagingDir());
    statusLabel_->setText(tr("Connexion..."));
    // Disabled while the attempt lasts, so a second click cannot interrupt it; the connected,
    // disconnected and error slots each enable it again.
    connectButton_->setEnabled(false);
    engine_->start(QString());
}

void TetherWindow::onTriggerClicked() {
    if (connected_) engine_->requestTrigger();
}

void TetherWindow::onLiveViewToggled(bool on) { engine_->setLiveViewEnabled(on); }

void TetherWindow::onChooseFolder() {
    const QString d = QFileDialog::getExistingDirectory(this, tr("Dossier de reception des captures"), receiveFolder_,
                                                        QFileDialog::ShowDirsOnly);
    if (!d.isEmpty()) setReceiveFolder(d);
}

void TetherWindow::onEngineConnected(const QString& model, bool liveViewAvailable) {
    connected_ = true;
    connectButton_->setEnabled(true);
    connectButton_->setText(tr("Deconnecter"));
    triggerButton_->setEnabled(true);
    liveViewCheck_->setEnabled(liveViewAvailable);
    liveViewLabel_->setText(liveViewAvailable ? tr("Live View (pret)") : tr("Live View (non expose)"));
    statusLabel_->setText(tr("Connecte\u00a0: %1").arg(model));
    appendLog(tr("Connecte a %1 (Live View\u00a0: %2).").arg(model, liveViewAvailable ? tr("oui") : tr("non")));
    if (simulation_) {
        // Checking the box fires onLiveViewToggled, which turns the live view on in the engine.
        // With the trigger request below, a simulation shows frames and a first capture without a
        // click.
        liveViewCheck_->setChecked(true);
        engine_->requestTrigger();
    }
}

// May run twice for one stop, from onConnectClicked and from the engine's signal. Every line sets
// a fixed state, so the second run changes nothing more.
void TetherWindow::onEngineDisconnected() {
    connected_ = false;
    connectButton_->setEnabled(true);
    connectButton_->setText(tr("Se connecter"));
    triggerButton_->setEnabled(false);
    liveViewCheck_->setEnabled(false);
    // If the box was checked, this also tells the engine to turn the live view off, through
    // onLiveViewToggled; the next connection then starts from an unchecked box.
    liveViewCheck_->setChecked(false);
    statusLabel_->setText(tr("Deconnecte."));
}

void TetherWindow::onEngineStatus(const QString& message) { statusLabel_->setText(message); }

// An error does not count as a disconnection: connected_ keeps its value, and so does the button's
// text during a session. Enabling the button matters after a failed start, as onConnectClicked had
// disabled it and no retry would be possible.
void TetherWindow::onEngineError(const QString& message) {
    appendLog(tr("Erreur\u00a0: %1").arg(message));
    connectButton_->setEnabled(true);
    if (!connected_) connectButton_->setText(tr("Se connecter"));
}

void TetherWindow::onPreviewFrame(const QImage& frame) {
    // A null frame is dropped, and the previous picture stays on screen.
    if (frame.isNull()) return;
    // Fits the whole frame in the label: 1200 x 800 in a label of 420 x 280 is scaled by 0.35 and
    // fills it exactly.
    liveViewLabel_->setPixmap(
        QPixmap::fromImage(frame.scaled(liveViewLabel_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

// When stopping, the button text, address and code are left to onServerStopped. The port is read
// from the spin box at each start, which is why a change made while running waits for the next
// one.
void TetherWindow::onServerToggled() {
    if (server_->isRunning()) {
        server_->stop();
        return;
    }
    server_->setCatalog(catalog_);
    server_->setTitle(tr("Revue des captures"));
    server_->start(static_cast<quint16>(portSpin_->value()));
    serverButton_->setText(tr("Arreter la revue"));
}

void TetherWindow::onServerStarted(quint16 port) {
    appendLog(tr("Revue LAN demarree (port %1).").arg(port));
    refreshAddress();
}

void TetherWindow::refreshAddress() {
    QString adresse = server_->lanUrl();
    // Without a network address the loopback one is shown; it opens the review on this computer
    // only.
    if (adresse.isEmpty()) adresse = server_->urlForHost(QStringLiteral("127.0.0.1"));
    addressLabel_->setText(adresse);
    QString erreur;
    const QImage qr = tether::renderQr(adresse, 6, 4, &erreur);
    if (qr.isNull()) {
        appendLog(tr("QR\u00a0: %1").arg(erreur));
        return;
    }
    // The fast transformation copies pixels without blending them, so the code's squares keep hard
    // black and white edges; smoothing would blur them into grey.
    qrLabel_->setPixmap(QPixmap::fromImage(qr.scaled(qrLabel_->size(), Qt::KeepAspectRatio, Qt::FastTransformation)));
}

void TetherWindow::onServerStopped() {
    serverButton_->setText(tr("Demarrer la revue"));
    addressLabel_->setText(tr("(serveur arrete)"));
    qrLabel_->clear();
    appendLog(tr("Revue LAN arretee."));
}

void TetherWindow::onServerError(const QString& message) {
    appendLog(tr("Revue\u00a0: %1").arg(message));
    serverButton_->setText(tr("Demarrer la revue"));
}

void TetherWindow::onServerPortChanged() {
    if (server_->isRunning()) appendLog(tr("Nouveau port pris en compte au prochain demarrage de la revue."));
}

// Only writes a log line; nothing is stored from here. Any value other than 0 reads as kept, and 0
// as released.
void TetherWindow::onReviewNote(qint64 photoId, int value) {
    appendLog(tr("Client\u00a0: photo %1 %2").arg(photoId).arg(value != 0 ? tr("retenue (drapeau)") : tr("relachee")));
}

void TetherWindow::onFileReceived(const QString& path, int number) {
    appendLog(tr("Capture %1 recue\u00a0: %2").arg(number).arg(QFileInfo(path).fileName()));
    pending_.append(path);
    startNextImport();
}

// Called after each reception and after each finished import; it does nothing while an import runs
// or when the queue is empty. If captures 1, 2 and 3 arrive together, 1 starts at once, 2 and 3
// wait, and the end of 1 takes 2.
void TetherWindow::startNextImport() {
    if (importing_ || pending_.isEmpty()) return;
    importing_ = true;
    const QString chemin = pending_.takeFirst();
    // The worker only carries this pointer. It is tested in the reply, on the thread where the
    // window is deleted, so the window cannot vanish between the test and the call.
    QPointer<TetherWindow> cible(this);
    // The task keeps the catalogue (and the demonstration's folder) to its end;
    // its report is dropped when the window is gone.
    auto catalogue = catalog_;
    auto dossier = ownedFolder_;
    // Copied here, on the interface thread, because the fields may change while the task runs and
    // the worker must not read the window.
    const QString recu = receiveFolder_, modele = renamePattern_, reglages = inheritedDevelop_;
    // The reply is posted to the application object and not to the window, which may be deleted
    // while the worker is posting.
    QObject* destinataire = QCoreApplication::instance();
    taches::lancer(taches::Pool::Ecritures, [cible, catalogue, dossier, chemin, recu, modele, reglages, destinataire] {
        ResultatImportCapture r = importerCapture(catalogue, chemin, recu, modele, reglages);
        QMetaObject::invokeMethod(
            destinataire,
            [cible, r, dossier] {
                if (cible) cible->onImportDone(r.photoId, r.finalPath, r.jpeg, r.error);
            },
            Qt::QueuedConnection);
    });
}

void TetherWindow::onImportDone(qint64 photoId, const QString& finalPath, const QByteArray& jpeg, const QString& error) {
    // Cleared before the error test: a failed import must release the queue too, otherwise no
    // later capture would be imported.
    importing_ = false;
    if (!error.isEmpty()) {
        appendLog(tr("Import\u00a0: %1").arg(error));
    } else {
        ++receivedCount_;
        countLabel_->setText(tr("Captures recues\u00a0: %1").arg(receivedCount_));
        QImage img;
        // If the JPEG cannot be decoded, the former picture stays, but the capture still counts
        // and goes to the review and the catalogue's listeners.
        if (img.loadFromData(jpeg, "JPEG"))
            lastCaptureLabel_->setPixmap(QPixmap::fromImage(
                img.scaled(lastCaptureLabel_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        const QString nom = QFileInfo(finalPath).fileName();
        // Done whether or not the server is running, so captures taken before the review starts
        // are handed over as well.
        server_->addCapture(photoId, jpeg, nom, false);
        appendLog(tr("Insere au catalogue (id %1)\u00a0: %2").arg(photoId).arg(nom));
        emit captureImported(photoId, finalPath);
    }
    // Comes last, so a slot connected directly to captureImported has finished with this capture
    // before the next import starts.
    startNextImport();
}

QByteArray TetherWindow::makeThumb(const QString& path, QImage* image, int size) {
    return vignetteCapture(path, image, size);
}

// Returns a window with no parent and not yet shown: the caller shows it and deletes it. The
// temporary folder is shared with the import tasks and is removed when its last holder lets go.
TetherWindow* TetherWindow::demo() {
    auto dossier = std::make_shared<QTemporaryDir>();
    std::string erreur;
    std::shared_ptr<Catalog> catalogue =
        Catalog::createSession(dossier->path().toStdString(), "Demo tethering", &erreur);
    auto* w = new TetherWindow(catalogue, dossier, std::make_unique<tether::SimulatedCameraBackend>(1200, 800), true);
    // Without a catalogue the window still opens, but it has no receive folder, so
    // onConnectClicked below only logs a request to choose one.
    if (!catalogue) w->appendLog(tr("Import\u00a0: %1").arg(QString::fromStdString(erreur)));
    engine::DevelopParams reglages;
    reglages.exposure = 0.5;
    w->setInheritedDevelopParams(QString::fromStdString(engine::toJson(reglages)));
    w->setRenamePattern(QStringLiteral("PDV_{seq}"));
    w->onServerToggled();
    // Comes after the settings and the pattern, because connecting in simulation requests a
    // capture by itself, and its import must find both in place.
    w->onConnectClicked();
    return w;
}

}  // namespace vantorel

#include "moc_tether_window.cpp"
