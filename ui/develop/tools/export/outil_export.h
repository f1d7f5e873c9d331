#pragma once
// The export page of the develop view: its buttons ask the window for its
// export, print, free-layout print and photo-book commands on the selection
// (those the window cannot answer are disabled with the reason), and it holds
// the annotation tools' places (the layered PSD button and status, the
// annotations panel). UI thread.

#include <QObject>
#include <QString>

#include <array>
#include <functional>

#include "ui/develop/tools/outil_developpement.h"

class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace vantorel {

class CollapsibleSection;
struct HoteOutils;

class OutilExport : public OutilDeveloppement {
    Q_OBJECT

public:
    // What the page asks of its owner; an unset link does nothing.
    struct Liens {
        // The annotations panel made into a parent; the layered PSD export.
        std::function<QWidget*(QWidget*)> panneauAnnotations;
        std::function<void()> exporterPsd;
        // The annotations section opened or closed by the user.
        std::function<void(bool)> annotationsDepliees;
        // The annotations panel's buttons follow the annotation tool.
        std::function<void()> synchroniserAnnotations;
    };

    explicit OutilExport(DevelopSession& session, QObject* parent = nullptr);
    explicit OutilExport(const ContexteOutil& contexte, QObject* parent = nullptr);
    ~OutilExport() override;

    QString identifiant() const override { return QStringLiteral("export"); }
    void poserLiens(Liens liens) { liens_ = std::move(liens); }
    // Links the page's annotations block to the annotations tool.
    void relier(const HoteOutils& hote);

    // The page, in its scroll area.
    QWidget* construirePanneau();
    // The export button's help text (the export dialog's seven format names).
    static QString aideExportNumerique();
    // Why the window cannot print or make a book (empty: it can); the
    // buttons follow once built.
    void poserSortiesIndisponibles(const QString& impression, const QString& livre);

    QPushButton* boutonPsd() const { return exportPsd_; }
    QLabel* statutPsd() const { return statutPsd_; }
    CollapsibleSection* sectionAnnotations() const { return sectionAnnotations_; }

signals:
    void exportNumeriqueDemande();
    void impressionDemandee();
    void impressionLibreDemandee();
    void livrePhotoDemande();

private:
    void appliquerSortiesIndisponibles();
    void construireNumerique(QWidget* page, QVBoxLayout* l);
    void construireImpression(QWidget* page, QVBoxLayout* l);
    void construireAnnotations(QWidget* page, QVBoxLayout* l);

    Liens liens_;
    QPushButton* exportPsd_ = nullptr;
    QLabel* statutPsd_ = nullptr;  // "exportStatutPsd"
    // The print, free-layout print and book buttons, and why the window
    // cannot answer them (empty: it can).
    std::array<QPushButton*, 3> sortiesImpression_{};
    QString sansImpression_;
    QString sansLivre_;
    CollapsibleSection* sectionAnnotations_ = nullptr;
};

}  // namespace vantorel
