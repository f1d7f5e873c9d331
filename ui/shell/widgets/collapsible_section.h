#pragma once
// A titled section that folds its one content widget with a short height
// animation: a header row (chevron, title, summary, activity mark, a reset
// button and optional icon buttons) above the content. Its open state is kept
// in the settings under "sections/<id>"; "sections/modeSolo" keeps one section
// open among its siblings. Follows the appearance live. Interface thread only.

#include <QColor>
#include <QList>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

class QLabel;
class QPainter;
class QToolButton;
class QVBoxLayout;

namespace vantorel {

// Background of a row or section header for a press and a hover progress
// (0..1) in the current theme: the hover colour when pressed, otherwise
// interpolated from the normal to the hover colour.
QColor couleurFondRangee(bool presse, double progression);

class CollapsibleSection : public QWidget {
    Q_OBJECT
public:
    // `id` names the setting; a section built open comes back as the user
    // left it; one built closed opens closed, unless a section of that id was
    // toggled earlier in this run (then the stored state, closed by default).
    CollapsibleSection(const QString& id, const QString& title, QWidget* parent, bool initiallyExpanded = false);
    ~CollapsibleSection() override;

    // The user's change: stored, signalled, sweeps open siblings in solo mode.
    // Nothing (no signal) when unchanged or not collapsible.
    void setExpanded(bool expanded);
    // The same change for layout code and proofs: nothing stored or signalled.
    void setExpandedSansPersister(bool expanded);
    // Closes the other sections under the same parent.
    void setExpandedSoloSweep();
    // A section that cannot fold opens at once and hides its chevron.
    void setRepliable(bool repliable);
    void applyState();
    void poserContenuImmediatement();
    bool aUnEtatPersiste() const;
    bool isExpanded() const { return expanded_; }
    bool repliable() const { return repliable_; }
    const QString& id() const { return id_; }

    // Replaces the content (the previous one is deleted later); null leaves
    // only the header. The content is reparented to the section.
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }
    int hauteurNaturelleContenu() const;

    void setTitle(const QString& title);
    QString titre() const;
    void setHeaderToolTip(const QString& text);
    void setSummary(const QString& text);
    QString summary() const { return summary_; }
    bool summaryShown() const;
    void setResumeSousTitre(bool sousTitre);
    void setStyleVoletAuto(bool voletAuto);
    void setSousModule(bool sousModule);
    void setHasActivity(bool activity);
    bool hasActivity() const { return hasActivity_; }
    // An icon button in the header, shown while the pointer is over it;
    // before the activity dot, or after the reset button with atEnd.
    QToolButton* addHeaderAction(const QIcon& icon, const QString& toolTip, bool atEnd);
    const QList<QToolButton*>& headerActions() const { return headerActions_; }

    // Width of the reset button: the advance of "réinit." at the small size, plus 2.
    static int largeurReinit();
    // The studio chevron as a bar (7 x 2 open, 2 x 7 closed) centred in `r`.
    static void peindreIndex(QPainter& p, const QRect& r, bool expanded);
    // A 2-pixel accent stripe at the left edge of `r`, clipped to its rounded corners.
    static void peindreTraitModifie(QPainter& p, const QRect& r, double radius);
    // Forgets which sections this run toggled: sections made from now on open
    // as at a launch (initially closed ones stay closed).
    static void oublierBasculesDeLaSession();

    QString feuilleEnTete() const;
    QString feuilleResume() const;

    // A left double-click on the header asks for a reset when set.
    bool reinitAuDoubleClic = false;

    // Parts, for the views that dress them and the tests.
    QWidget* header() const { return header_; }
    QToolButton* chevron() const { return chevron_; }
    QLabel* titleLabel() const { return titleLabel_; }
    QLabel* summaryLabel() const { return summaryLabel_; }
    QLabel* activityDot() const { return activityDot_; }
    QWidget* trait() const { return trait_; }
    QToolButton* resetButton() const { return resetButton_; }
    int hauteurAnimee() const { return hauteurAnimee_; }
    bool animationEnCours() const { return animationContenu_.state() == QAbstractAnimation::Running; }

signals:
    void toggled(bool expanded);
    void resetRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QIcon iconeChevron(bool ouvert) const;
    void appliquerPoliceTitre();
    void actualiserTemoinActivite();
    void actualiserResume();
    void placerResume();
    void appliquerEtatImmediat();
    void animerLeContenu();
    void finirAnimation();
    void viserSurvolEnTete(double cible);
    void restylerEnTete();
    void menuSolo(const QPoint& global);

    QString id_;
    QToolButton* chevron_ = nullptr;
    QLabel* titleLabel_ = nullptr;
    QLabel* activityDot_ = nullptr;
    QWidget* trait_ = nullptr;
    QToolButton* resetButton_ = nullptr;
    QLabel* summaryLabel_ = nullptr;
    QWidget* sousTitre_ = nullptr;
    bool resumeSousTitre_ = false;
    bool styleVoletAuto_ = false;
    QString summary_;
    QList<QToolButton*> headerActions_;
    QWidget* header_ = nullptr;
    QWidget* content_ = nullptr;
    QVBoxLayout* layout_ = nullptr;
    bool expanded_ = true;
    bool repliable_ = true;
    bool sousModule_ = false;
    bool hasActivity_ = false;
    int hauteurAnimee_ = -1;
    int hauteurMinGardee_ = 0;
    bool hauteurMinGardeeValide_ = false;
    QVariantAnimation animationContenu_;
    double survolEnTete_ = 0.0;
    bool presseEnTete_ = false;
    QVariantAnimation animationSurvol_;
};

} // namespace vantorel
