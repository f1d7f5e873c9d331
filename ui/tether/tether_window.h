// The tethered-capture window: camera controls, live view and last capture,
// the receive folder and inherited settings, the import of each received
// file, and the LAN review server with its address and QR code.
#pragma once

#include <QDialog>
#include <QImage>
#include <QStringList>

#include <cstdint>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTemporaryDir;

namespace vantorel {
class Catalog;
namespace tether {
class CameraBackend;
class ReviewServer;
class TetherEngine;
}  // namespace tether

class TetherWindow : public QDialog {
    Q_OBJECT
public:
    explicit TetherWindow(std::shared_ptr<Catalog> catalog, QWidget* parent = nullptr);
    TetherWindow(std::shared_ptr<Catalog> catalog, std::shared_ptr<QTemporaryDir> ownedFolder,
                 std::unique_ptr<tether::CameraBackend> backend, bool simulation, QWidget* parent = nullptr);
    ~TetherWindow() override;

    void setInheritedDevelopParams(const QString& json);
    void setRenamePattern(const QString& pattern);
    void appendLog(const QString& text);
    QString stagingDir() const;
    QString receiveFolder() const { return receiveFolder_; }
    void setReceiveFolder(const QString& folder);
    int receivedCount() const { return receivedCount_; }
    tether::ReviewServer* reviewServer() const { return server_.get(); }
    const std::shared_ptr<Catalog>& catalog() const { return catalog_; }
    tether::TetherEngine* engine() const { return engine_; }
    QString logText() const;

    // A demonstration on a simulated camera and a new session catalogue in a
    // temporary folder; not yet shown.
    static TetherWindow* demo();
    static QByteArray makeThumb(const QString& path, QImage* image, int size);

signals:
    void captureImported(qint64 photoId, const QString& finalPath);

public slots:
    void onConnectClicked();
    void onTriggerClicked();
    void onLiveViewToggled(bool on);
    void onServerToggled();
    void onServerPortChanged();
    void onChooseFolder();
    void onEngineConnected(const QString& model, bool liveViewAvailable);
    void onEngineDisconnected();
    void onEngineStatus(const QString& message);
    void onEngineError(const QString& message);
    void onFileReceived(const QString& path, int number);
    void onPreviewFrame(const QImage& frame);
    void onServerStarted(quint16 port);
    void onServerStopped();
    void onServerError(const QString& message);
    void onReviewNote(qint64 photoId, int value);
    void onImportDone(qint64 photoId, const QString& finalPath, const QByteArray& jpeg, const QString& error);

private:
    void buildUi();
    void refreshAddress();
    void startNextImport();

    std::shared_ptr<Catalog> catalog_;
    std::shared_ptr<QTemporaryDir> ownedFolder_;
    tether::TetherEngine* engine_ = nullptr;
    std::unique_ptr<tether::ReviewServer> server_;
    QString receiveFolder_;
    QString renamePattern_ = QStringLiteral("{orig}");
    QString inheritedDevelop_;
    bool simulation_ = false;
    QStringList pending_;
    bool importing_ = false;
    int receivedCount_ = 0;
    bool connected_ = false;

    QLabel* backendLabel_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    QPushButton* connectButton_ = nullptr;
    QPushButton* triggerButton_ = nullptr;
    QCheckBox* liveViewCheck_ = nullptr;
    QLineEdit* patternEdit_ = nullptr;
    QLabel* presetLabel_ = nullptr;
    QLabel* folderLabel_ = nullptr;
    QLabel* countLabel_ = nullptr;
    QLabel* liveViewLabel_ = nullptr;
    QLabel* lastCaptureLabel_ = nullptr;
    QPushButton* serverButton_ = nullptr;
    QSpinBox* portSpin_ = nullptr;
    QLabel* addressLabel_ = nullptr;
    QLabel* qrLabel_ = nullptr;
    QPlainTextEdit* log_ = nullptr;
};

}  // namespace vantorel
