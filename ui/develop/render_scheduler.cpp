#include "ui/develop/render_scheduler.h"

#include "catalog/resources/catalog_resources.h"

namespace vantorel {

RenderScheduler::RenderScheduler(QObject* parent)
    : QObject(parent),
      compApercu_(this, kDelaiApercuMs, [this] { emit apercuDu(); }),
      compPleineRes_(this, kDelaiPleineResMs, [this] { emit pleineResDue(); }),
      compStockage_(this, kDelaiStockageMs, [this] { emit stockageDu(); }),
      apercu_(this),
      pleineRes_(this),
      geste_(this),
      apercuInitial_(this, taches::Pool::RendusInteractifs),
      ecretage_(this, taches::Pool::RendusInteractifs),
      focus_(this, taches::Pool::RendusInteractifs),
      defauts_(this, taches::Pool::RendusInteractifs) {
    poolDecodage_.setMaxThreadCount(3);
}

RenderScheduler::~RenderScheduler() { arreter(); }

void RenderScheduler::refuser() {
    ++epoqueRefus_;
    apercu_.interrompre();
    pleineRes_.interrompre();
    geste_.interrompre();
}

void RenderScheduler::nouvellePhoto() {
    pleineRes_.interrompre();
    apercu_.interrompre();
    compApercu_.abandonner();
    compPleineRes_.abandonner();
    apercu_.oublier();
    pleineRes_.oublier();
}

TamponRendu RenderScheduler::tampon(std::shared_ptr<const resources::CatalogResources> ressources) const {
    TamponRendu t;
    t.epoqueRefus = epoqueRefus_;
    t.generationRessources = ressources ? ressources->generation() : 0;
    t.ressources = std::move(ressources);
    return t;
}

bool RenderScheduler::ressourcesPerimees(const std::shared_ptr<const resources::CatalogResources>& r,
                                         quint64 generation) {
    return r && r->generation() != generation;
}

bool RenderScheduler::perime(const TamponRendu& t) const {
    return t.epoqueRefus != epoqueRefus_ || ressourcesPerimees(t.ressources, t.generationRessources);
}

void RenderScheduler::changerDelais(int apercuMs, int pleineResMs) {
    delaiApercu_ = apercuMs;
    delaiPleineRes_ = pleineResMs;
    compApercu_.changerDelai(apercuMs);
    compPleineRes_.changerDelai(pleineResMs);
}

void RenderScheduler::arreter() {
    compApercu_.abandonner();
    compPleineRes_.abandonner();
    apercu_.arreter();
    pleineRes_.arreter();
    geste_.arreter();
    for (taches::DerniereTache* t : {&apercuInitial_, &ecretage_, &focus_, &defauts_}) {
        t->annuler();
        t->attendre();
    }
}

}  // namespace vantorel
