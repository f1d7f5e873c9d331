#pragma once
// The library's filter drawer: criteria on ratings, flags, labels, kinds,
// camera bodies, lenses, extensions, keywords, folders, albums, orientation,
// edits, focal length, aperture, shutter time, ISO and capture days, turned
// into a PhotoFilter; the listing of that filter on a worker thread (newest
// request wins); the notes on photos that lack a narrowed value; saving the
// criteria as a smart album; and the ranking by visual resemblance to a
// typed description. Interface thread, apart from the workers it starts.

#include <QString>
#include <QStringList>
#include <QWidget>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ai/recherche_visuelle.h"
#include "catalog/catalog.h"
#include "catalog/photo_filter.h"
#include "catalog/photo_record.h"
#include "ui/tasks/ecrivain_catalogue.h"

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStringListModel;
class QTimer;
class QToolButton;

namespace vantorel {

class ActiveCriteriaBar;
class ModelInstaller;

class FilterDrawer : public QWidget {
    Q_OBJECT

public:
    // The drawer's criteria, as its controls hold them.
    struct Filter {
        int rating = 0;        // 0 any, n: n stars or more
        int flag = 0;          // 0 any, 1 picked, 2 rejected, 3 not rejected, 4 rejected by culling
        QString colorLabel;    // "" or red, yellow, green, blue, purple
        QString cameraText;    // free text of the camera field
        QString fileKind;      // "" or raw, jpeg, png, tiff
        QStringList cameras;
        QStringList lenses;
        QStringList extensions;
        QStringList keywords;
        QStringList folders;   // each ends in "/"
        QList<qint64> albums;
        QStringList orientations;  // landscape, portrait, square (button order)
        int edited = 0;        // 0 either, 1 edited, 2 not edited
        std::optional<double> focalMin, focalMax;
        std::optional<double> apertureMin, apertureMax;
        std::optional<double> shutterMin, shutterMax;
        std::optional<double> isoMin, isoMax;
        QString dateFrom, dateTo;  // "yyyy-MM-dd" or empty
        bool wholeLibrary = false;
        QString visualText;
        bool visualEnabled = true;
    };

    // The encoder of descriptions that the listing uses.
    using Encodeur = visuel::EncodeurTexte;

    // The visual engine shared with the listing and indexing threads.
    struct Visuel {
        std::mutex mutex;
        std::shared_ptr<ai::EncodeurClip> encodeur;
        std::atomic<bool> annuler{false};
        std::string derniereRequete;
        std::vector<float> dernierVecteur;

        // The encoder (created once, under the mutex) with its image model's
        // fingerprint; false with the creation's error.
        bool moteurTexte(Encodeur* encodeurTexte, std::string* empreinte, std::string* erreur);
        std::shared_ptr<ai::EncodeurClip> encodeurPartage(std::string* erreur);
        // The encoder answering from the last description when it repeats.
        Encodeur avecMemoire(Encodeur encodeurTexte);
    };

    // One listing request; never changed once made.
    struct Job {
        quint64 generation = 0;
        PhotoFilter filter;
        std::vector<Catalog::FilterField> missingFields;
        std::shared_ptr<Visuel> visuel;
        std::string description;
        std::string cheminIndex;
    };

    // What the listing thread produced.
    struct Result {
        std::vector<PhotoRecord> photos;
        std::map<Catalog::FilterField, std::int64_t> missingCounts;
        bool visualAttempted = false;
        std::vector<visuel::ResultatVisuel> scores;
        std::string visualMessage;
    };

    explicit FilterDrawer(QWidget* parent = nullptr);
    ~FilterDrawer() override;

    // Ids of the photos that assisted culling rejected; written by the window.
    QList<qint64> rejeteesParLeTri;

    // The drawer's writes (smart albums) are queued on `ecrivain`, the
    // catalogue's writer, or on one of its own without.
    void setCatalog(std::shared_ptr<Catalog> catalog, std::shared_ptr<taches::EcrivainCatalogue> ecrivain = nullptr);
    // A smart album queued whose end is not back yet.
    bool ecrituresEnCours() const;

    Filter filter() const;
    void setFilter(const Filter& f);
    PhotoFilter photoFilter(const PhotoFilter& base) const;
    int activeCount() const;
    bool visualActive() const;

    void setContext(const PhotoFilter& base);
    const PhotoFilter& context() const;
    bool scopeAvailable() const;
    QString scopeLabel() const;
    QString sourceLabel() const;
    void setWholeLibrary(bool on);

    QList<std::pair<QString, QString>> activeCriteria() const;
    void removeCriterion(const QString& key);

    QList<Catalog::FilterField> activeMissingFields(const Filter& f) const;
    QString unsavableReason() const;
    // Queues the album's creation: false at once, with the reason, when the
    // criteria cannot be saved. Once stored smartAlbumCreated is emitted and
    // the result shown; a refusal is shown in its place.
    bool saveAsSmartAlbum(const QString& name, QString* error = nullptr);
    QString albumName(qint64 id) const;

    quint64 requestList(const PhotoFilter& base);
    bool listInFlight() const;

    // Visual family.
    void refreshVisualState();
    void refreshVisualControls();
    QString visualStatusText() const;
    QString cheminIndexVisuel() const;
    bool startVisualIndexing();
    void cancelVisualIndexing();
    bool deleteVisualIndex(QString* erreur);

    // The helpers shared by the criteria texts.
    static std::optional<double> parseBound(const QString& texte, bool* illisible = nullptr);
    static QString parseDate(const QString& texte);
    static QString formatNumber(double v);
    static QString formatShutter(double v);
    static QString joinValues(const QStringList& values);

    ActiveCriteriaBar* criteriaBar() const;

public slots:
    void resetFilters();
    void clearAll();

signals:
    void filterChanged(const vantorel::FilterDrawer::Filter& f);
    void criteriaChanged();
    void resetRequested();
    void clearSearchRequested();
    void smartAlbumCreated(qint64 id, const QString& name);
    void listReady(quint64 generation, const vantorel::PhotoFilter& filter,
                   std::shared_ptr<const std::vector<vantorel::PhotoRecord>> photos);
    void visualStateChanged();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class ActiveCriteriaBar;

    void onControlChanged();
    void refreshCountLabel();
    void refreshValueLabels();
    void refreshMissingLabels();
    void refreshSaveButton();
    void refreshAlbums();
    void refreshSuggestions(int index);
    void commitValue(QLineEdit* field);
    void chooseAlbum(int index);
    void saveAction();
    QStringList* listOf(const QString& family);

    QLineEdit* makeField(const QString& key, const QString& placeholder);
    QWidget* makeRange(const QString& key, const QString& minPlaceholder, const QString& maxPlaceholder);
    void addNotes(QFormLayout* form, const char* family, const char* missingKey, int missingIndex);
    void construireFamilleVisuelle(QWidget* parent, QFormLayout* form);

    void start(const std::shared_ptr<Job>& job);
    void receive(const std::shared_ptr<Job>& job, const std::shared_ptr<Result>& result);
    void stopThreads(bool detruire = false);
    void installModel();

    struct Private;
    const std::unique_ptr<Private> d;
};

// True when a press on `cible` falls inside `popover` or in a pop-up window
// that a widget of the popover owns (its parent, or the widget held in the
// pop-up's property "arlProprietairePopup").
bool clicDansPopover(const QWidget* popover, const QWidget* cible);

}  // namespace vantorel

Q_DECLARE_METATYPE(vantorel::FilterDrawer::Filter)
