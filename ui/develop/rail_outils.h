#pragma once
// The develop page's tool rail and the tool pages it selects: the rail
// widget, which page shows which tool, the switches between tools (through
// the cursor tools' rules), and a tool chosen while a geometry change in
// crop mode settles, switched to once it has. It owns the cursor tools'
// rules (OutilsCurseur), which the canvas's cursor capsule shares. UI thread.

#include "ui/develop/outils_curseur.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QStackedWidget;
class QWidget;

namespace vantorel {

class ToolRail;

class RailOutils : public QObject {
    Q_OBJECT

public:
    // What the page around the rail does (each may be empty).
    struct Liens {
        QWidget* hote = nullptr;  // holds the sections and gets the repaints
        std::function<void()> terminerConstruction;  // makes the masks page
        std::function<void()> terminerPages;         // makes the other tool pages
        std::function<bool()> presetsCaches;
        std::function<void(bool visible)> afficherPresets;
        std::function<QString()> moduleActif;
        std::function<void(const QString& id)> poserModuleActif;
        std::function<QStackedWidget*()> pages;
        std::function<void()> majEntete;
        // A geometry change in crop mode has not settled (upright running,
        // a render on its way).
        std::function<bool()> geometrieEnCours;
        std::function<void()> rendre;
        std::function<void()> imageRognee;  // the shown image was cut to the new frame
    };

    explicit RailOutils(const OutilsCurseur::Outils& outils, QObject* parent = nullptr);
    void poserLiens(Liens liens) { liens_ = std::move(liens); }
    // The cursor tools the rail switches with.
    OutilsCurseur& curseurs() { return curseurs_; }

    // Ids of the rail's entries in display order, from the stored order
    // ("railOutils/ordre"), which it may rewrite once.
    static QStringList ordre();
    // Page of the tool stack for a tool id (unknown ids: the edit page).
    static int page(const QString& id);
    // The stack's pages the tool-page build makes: crop, heal, history, export.
    static bool estPageOutil(int page) { return page == 1 || page == 2 || page == 4 || page == 6; }
    // The rail widget, in `parent`, entries in `ordre`; stores a new order.
    ToolRail* installer(QWidget* parent, const QStringList& ordre, const QString& actif);
    ToolRail* rail() const { return rail_; }

    // Shows the tool's page and marks it on the rail, no mode changed.
    void montrer(const QString& id);
    // A tool chosen on the rail: leaves the other modes, enters its own.
    void choisir(const QString& id);

    // A tool chosen while a geometry change settles ("" for none).
    const QString& enAttente() const { return enAttente_; }
    // Switches to the waiting tool once the change has settled.
    void terminerTransitionSiPrete();
    // Drops the waiting tool (crop mode ends).
    void oublierAttente();
    // Leaves crop mode, committing the frame or not, and shows the edit page.
    void quitterRecadrage(bool valider);

private:
    void choisirAutre(const QString& outil);
    void repeindre() const;

    OutilsCurseur curseurs_;
    OutilsCurseur::Outils o_;
    Liens liens_;
    ToolRail* rail_ = nullptr;
    QString enAttente_;
    quint64 demandes_ = 0;
};

}  // namespace vantorel
