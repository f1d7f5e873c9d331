#pragma once
// The develop view's film-simulation picker: every simulation the store
// finds, as thumbnails of the open photo in folding groups (colour, black and
// white, imported LUTs). Hover previews, a click chooses; the panel reports
// the gestures and the develop view changes the settings. Without any
// simulation it offers the collection's installation. Interface thread.

#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

#include "presets/film_sim_store.h"
#include "presets/vignettes_films.h"

class QLabel;
class QPushButton;

namespace vantorel {

class BarreChargement;
class FilmSimInstaller;
class GrilleFilms;

class FilmSimPanel : public QWidget {
    Q_OBJECT

public:
    explicit FilmSimPanel(QWidget* parent = nullptr);
    ~FilmSimPanel() override;

    void reload();
    void retirerSimulation();
    void differerVignettes(int ms);
    void majEtatInstallation();
    void setCurrentId(const QString& id);
    void setFournisseurApercu(std::function<SourceApercuFilms()> fournisseur);
    void signalerPhoto();
    void signalerValidation();
    void majApercus();
    QString lookName(const QString& id) const;
    const FilmSimStore::Entry* lookById(const QString& id) const;
    bool lookIsBlackAndWhite(const QString& id) const;
    void lancerInstallation();
    void importerLut();
    void supprimerLut(const QString& id);

    GrilleFilms* grille() const { return grille_; }
    VignettesFilms* vignettes() const { return vignettes_; }
    QLabel* info() const { return info_; }
    QPushButton* boutonInstaller() const { return installer_; }
    QPushButton* boutonAnnuler() const { return annuler_; }
    BarreChargement* barre() const { return barre_; }
    FilmSimInstaller* installateur() const { return installateur_; }
    const QList<FilmSimStore::Entry>& entrees() const { return entrees_; }
    bool minuteurActif() const { return minuteur_.isActive(); }

signals:
    void lookHovered(QString id);
    void hoverEnded();
    void lookChosen(QString id, QString name);

protected:
    void leaveEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void demanderAffiches();
    void surProgression(const QString& phase, qint64 fait, qint64 total);
    void surTermine(bool ok, const QString& message);

    GrilleFilms* grille_ = nullptr;
    VignettesFilms* vignettes_ = nullptr;
    QLabel* info_ = nullptr;
    QPushButton* installer_ = nullptr;
    BarreChargement* barre_ = nullptr;
    QPushButton* annuler_ = nullptr;
    FilmSimInstaller* installateur_ = nullptr;
    std::function<SourceApercuFilms()> fournisseur_;
    QTimer minuteur_;
    bool validationEnAttente_ = true;
    const ImageBuffer* derniereImage_ = nullptr;
    std::weak_ptr<const ImageBuffer> derniereImageVivante_;
    qint64 dernierePhoto_ = -1;
    QList<FilmSimStore::Entry> entrees_;
    qint64 tailleAnnoncee_ = 0;
};

}  // namespace vantorel
