#pragma once
// Review of a retouched series by mood: photos grouped from their preview
// statistics (tone, colour cast, saturation, mixed casts), and the dialog
// that measures small thumbnails, lists the groups with a representative
// photo each and closes with the photos the user asked to see or correct.
// Writes nothing. The dialog runs on the interface thread.

#include <QDialog>
#include <QImage>
#include <QList>
#include <QSet>
#include <QString>

#include <vector>

#include "auto/image_stats.h"
#include "catalog/photo_record.h"

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace vantorel {

class AttenteRonde;
class ThumbnailLoader;

struct GroupeAmbiance {
    QString libelle;      // parts joined by " · "
    QList<int> membres;   // input indices, ascending
    int representante = -1;
};

// Groups in ascending key order (tone, cast, saturated, mixed). Pure.
std::vector<GroupeAmbiance> regrouperAmbiancesAuto(const std::vector<autoedit::ImageStats>& stats);

class RelectureAutoDialog : public QDialog {
    Q_OBJECT

public:
    // Each photo once; measuring starts at once.
    RelectureAutoDialog(std::vector<PhotoRecord> photos, QWidget* parent);
    ~RelectureAutoDialog() override;

    // 0 closed, 1 show in the grid, 2 correct in Standard.
    int choix() const { return choix_; }
    const QList<qint64>& photosChoisies() const { return photosChoisies_; }
    const std::vector<GroupeAmbiance>& groupes() const { return groupes_; }

protected:
    void resizeEvent(QResizeEvent* evenement) override;

private:
    void choisirAmbiance(int ligne);
    void choisirPhoto(int indexCombo);
    void mesureRecue(qint64 id, const QImage& image);
    void imageRecue(qint64 id, const QImage& image);
    void imageEchouee(qint64 id);
    void afficherImage();
    void fermerAvec(int choix, const QList<qint64>& ids);
    QList<qint64> idsDuGroupe() const;

    std::vector<PhotoRecord> photos_;
    std::vector<autoedit::ImageStats> stats_;
    std::vector<GroupeAmbiance> groupes_;
    QSet<qint64> idsMesures_;
    ThumbnailLoader* chargeurMesures_ = nullptr;
    ThumbnailLoader* chargeurImage_ = nullptr;
    QImage imageCourante_;
    int groupeCourant_ = -1;
    qint64 photoCourante_ = -1;
    QList<qint64> photosChoisies_;
    int choix_ = 0;

    QListWidget* listeGroupes_ = nullptr;
    QComboBox* comboPhoto_ = nullptr;
    QLabel* image_ = nullptr;
    AttenteRonde* attente_ = nullptr;
    QLabel* legende_ = nullptr;
    QLabel* etat_ = nullptr;
    QPushButton* boutonGrille_ = nullptr;
    QPushButton* boutonStandard_ = nullptr;
};

}  // namespace vantorel
