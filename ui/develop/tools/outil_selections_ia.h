#pragma once
// The AI selections of the masks page: the click designation of a subject
// (the image encoded once, the clicks given, the mask they target), the
// subject cut-out's designation, the face and landscape selections with
// their status lines, and the AI zone view shown under the sliders.
//
// The models' jobs come with the page; until then a click designates
// nothing and the status lines stay hidden. The owner puts its cursor back
// on designationDesarmee. UI thread.

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QString>

#include <memory>
#include <utility>

class QLabel;
class QTimer;

namespace vantorel {

class DevelopSession;

class OutilSelectionsIA : public QObject {
    Q_OBJECT

public:
    explicit OutilSelectionsIA(DevelopSession& session, QObject* parent = nullptr);
    ~OutilSelectionsIA() override;

    DevelopSession& session() const { return session_; }

    // ---- Click designation
    bool designationArmee() const { return designationArmee_; }
    // A click on the image adds (`ajout`) or removes a part of the subject.
    void clicDesignation(const QPointF&, bool) {}
    // Disarms it: designationDesarmee when it was armed.
    void desarmerDesignation();
    // Its clicks, each with whether it adds, the mask it targets (-1 none)
    // and whether a decode is running.
    const QList<std::pair<QPointF, bool>>& clics() const { return clics_; }
    int cibleIndex() const { return cibleIndex_; }
    bool occupe() const { return occupe_; }
    // Releases the encoded image and forgets the clicks, the target and the run.
    void oublierDesignation();
    // Forgets the clicks and the target, keeping the encoded image.
    void oublierClics() {
        clics_.clear();
        cibleIndex_ = -1;
    }

    // ---- Subject cut-out designation
    bool designationDetourage() const { return designationDetourage_; }
    void sortirDesignationDetourage() { designationDetourage_ = false; }
    // Releases its encoded image and empties the designated mask.
    void oublierDetourage();
    const QImage& masqueDesignation() const { return masqueDesignation_; }

    // ---- AI zone view under the sliders
    bool zoneVisible() const { return zoneVisible_; }
    const QImage& imageZone() const { return imageZone_; }
    const QString& texteZone() const { return texteZone_; }
    // Hides it and empties its image and text.
    void masquerZone();

    // ---- Face and landscape selections
    // Their status lines count seconds on these 1 s timers while they run.
    QTimer* minuteurVisage() const { return minuteurVisage_; }
    QTimer* minuteurSemantique() const { return minuteurSemantique_; }
    int ticsVisage() const { return ticsVisage_; }
    int ticsSemantique() const { return ticsSemantique_; }
    // Refresh the status lines (none yet).
    void majEtatMasqueVisage() {}
    void majEtatSelectionSemantique() {}
    // The photo changed: the face timer stops, both status lines hide.
    void arreterSelections();

signals:
    void designationDesarmee();

private:
    DevelopSession& session_;
    bool designationArmee_ = false;
    std::shared_ptr<void> imageEncodee_;
    QList<std::pair<QPointF, bool>> clics_;
    int cibleIndex_ = -1;
    bool occupe_ = false;
    bool designationDetourage_ = false;
    std::shared_ptr<void> detourageImageEncodee_;
    QImage masqueDesignation_;
    bool zoneVisible_ = false;
    QImage imageZone_;
    QString texteZone_;
    QTimer* minuteurZone_ = nullptr;
    QTimer* minuteurVisage_ = nullptr;
    int ticsVisage_ = 0;
    QTimer* minuteurSemantique_ = nullptr;
    int ticsSemantique_ = 0;
    QLabel* etatMasqueVisage_ = nullptr;
    QLabel* etatSelectionSemantique_ = nullptr;
    std::shared_ptr<void> arretSemantique_;
};

}  // namespace vantorel
