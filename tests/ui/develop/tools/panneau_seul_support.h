#pragma once
// A develop session on a photo of the test's own catalogue and an edit panel
// over a page of the test: what a tool that makes panel rows needs, with no
// view.

#include <QLatin1String>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

#include "catalog/catalog.h"
#include "engine/model/develop_json.h"
#include "tests/ui/develop/core_support.h"
#include "ui/develop/aides_panneau.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/panneau_edition.h"
#include "ui/shell/widgets/slider_row.h"

namespace arl_dev {

class PanneauSeulTest : public DevTest {
protected:
    void SetUp() override {
        DevTest::SetUp();
        c = catalogue();
        r = photo(*c, dossier.file("a.dng"), vantorel::engine::toJson(vantorel::engine::DevelopParams()));
        session.setCatalog(c);
        session.setPhoto(r);
        pe.page = &page;
    }
    // The standard tab's column, for tools that lay their sections out.
    void colonneStandard() {
        pe.ongletStandard = &page;
        pe.colonne = new QVBoxLayout(&page);
    }
    // A settings row as the panel makes it, listed under its id.
    vantorel::SliderRow* creerLigne(const char* id) {
        vantorel::SliderRow* l = vantorel::creerLigneReglage(id, pe.parentLignes());
        pe.lignes.insert(QLatin1String(id), l);
        return l;
    }

    std::shared_ptr<vantorel::Catalog> c;
    vantorel::PhotoRecord r;
    vantorel::DevelopSession session;
    QWidget page;
    vantorel::PanneauEdition pe;
};

}  // namespace arl_dev
