#pragma once
// A double of the Auto docks' service: it keeps the contexts the window hands
// it and makes two hidden docks, the panel's with its review bar.

#include "auto/vues/panneau_auto.h"
#include "ui/shell/service_docks_auto.h"

#include <QDockWidget>
#include <QMainWindow>
#include <QWidget>

namespace vantorel::testsfenetre {

class DocksDouble : public ServiceDocksAuto {
public:
    ContexteTriAssiste tri;
    ContextePanneauAuto contexte;
    ReponsesPanneauAuto reponses;
    QWidget* barre = nullptr;
    bool panneauReel = false;  // the program's panel in place of a bare dock

    QDockWidget* creerDockTriAssiste(QMainWindow* fenetre, ContexteTriAssiste c) override {
        tri = std::move(c);
        auto* dock = new QDockWidget(QStringLiteral("Tri assisté"), fenetre);
        fenetre->addDockWidget(Qt::RightDockWidgetArea, dock);
        dock->hide();
        return dock;
    }
    PanneauAutoCree creerPanneauAuto(QMainWindow* fenetre, ContextePanneauAuto c, ReponsesPanneauAuto r) override {
        contexte = c;
        reponses = std::move(r);
        if (panneauReel) {
            PanneauAuto* panneau = vantorel::creerPanneauAuto(fenetre, std::move(c));
            barre = panneau->barreDeRevue();
            return {panneau, barre};
        }
        auto* dock = new QDockWidget(QStringLiteral("Auto"), fenetre);
        fenetre->addDockWidget(Qt::RightDockWidgetArea, dock);
        dock->hide();
        barre = new QWidget(dock);
        barre->setObjectName(QStringLiteral("autoRevueBibliotheque"));
        return {dock, barre};
    }
};

}  // namespace vantorel::testsfenetre
