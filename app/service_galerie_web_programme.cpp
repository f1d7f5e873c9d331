/*
 * Runs web-gallery jobs, describes published sets for their record and reopens the wizard on a
 * set. A run's options start in the wizard, travel as a GalleryJob::Options inside a std::any, and
 * are unpacked either to start the job or to pack the set's options text. The job reports through
 * signals that look up the current callbacks under a mutex, because they are set on one thread and
 * read on another.
 */
#include "app/service_galerie_web_programme.h"

#include "publish/job/gallery_job.h"
#include "publish/republish.h"
#include "ui/publish/gallery_profiles.h"
#include "ui/publish/gallery_wizard.h"

#include <QCoreApplication>
#include <QDialog>

#include <mutex>

namespace vantorel {

namespace {

class ServiceGalerieWebProgramme final : public ServiceGalerieWeb {
public:
    // Both connections are made once, for the life of the service, and read the callbacks at each
    // signal. A later run therefore replaces the callbacks without connecting again. Being direct,
    // they run the callback on the thread that emits.
    ServiceGalerieWebProgramme() {
        // The job's signals come from its run's thread; the window takes the
        // calls over to its own.
        QObject::connect(&job_, &GalleryJob::progress, &job_, [this](const QString& etape, int fait, int total) {
            // The callback is a copy taken under the lock and called after its release, so it may
            // take its time or call back into this service without blocking on mutex_.
            const Progression p = rappels().first;
            if (p) p(etape, fait, total);
        }, Qt::DirectConnection);
        QObject::connect(&job_, &GalleryJob::finished, &job_,
                         [this](bool ok, const QString& dossier, const QString& adresse, const QList<QString>& messages) {
                             const Fin f = rappels().second;
                             if (f) f(FinGalerieWeb{ok, dossier, adresse, messages});
                         },
                         Qt::DirectConnection);
    }

    std::optional<OptionsGaleriePubliee> choisirOptions(const QList<PhotoRecord>& photos, Catalog* catalogue,
                                                        QWidget* parent) override {
        // Here the wizard gets the photo count and -1 as the set, for a new gallery.
        // rouvrirEnsemble does the reverse, with 0 photos and the id of an existing set.
        GalleryWizard assistant(int(photos.size()), parent, catalogue, -1);
        if (assistant.exec() != QDialog::Accepted) return std::nullopt;
        const GalleryJob::Options& o = assistant.resultOptions();
        OptionsGaleriePubliee options;
        options.titre = o.config.title;
        options.slug = o.config.slug;
        options.grandCote = o.largeEdge;
        options.basePubliqueCible = o.publicBaseUrl;
        // The complete options are copied into the std::any, so they outlive the wizard. demarrer
        // reads only this copy: changing titre, slug or grandCote afterwards does not alter the
        // run.
        options.configuration = o;
        return options;
    }

    void demarrer(const QList<PhotoRecord>& photos, const OptionsGaleriePubliee& options, Progression progression,
                  Fin fin) override {
        const GalleryJob::Options* o = std::any_cast<GalleryJob::Options>(&options.configuration);
        if (o == nullptr) {
            // Without usable options the run ends at once through fin, called on the caller's
            // thread before demarrer returns, with no folder and no address.
            if (fin)
                fin(FinGalerieWeb{false, QString(), QString(),
                                  {QCoreApplication::translate("ServiceGalerieWeb",
                                                               "Options de galerie incomplètes, rien n'a été créé")}});
            return;
        }
        // A request made during a run is dropped without calling its callbacks. Testing before the
        // assignment below keeps the running job's callbacks in place.
        if (job_.running()) return;
        {
            // The callbacks must be stored before start(), since the run may signal as soon as its
            // thread begins. The block releases the lock before the job is started.
            const std::lock_guard<std::mutex> verrou(mutex_);
            progression_ = std::move(progression);
            fin_ = std::move(fin);
        }
        job_.start(photos, *o);
    }

    void annuler() override { job_.cancel(); }
    bool enCours() const override { return job_.running(); }

private:
    std::pair<Progression, Fin> rappels() {
        const std::lock_guard<std::mutex> verrou(mutex_);
        return {progression_, fin_};
    }

    std::mutex mutex_;
    Progression progression_;
    Fin fin_;
    GalleryJob job_;  // last: its destructor waits for the run, which calls the members above
};

class ServicePublicationProgramme final : public ServicePublication {
public:
    QString optionsEnsemble(const OptionsGaleriePubliee& options) override {
        if (const GalleryJob::Options* o = std::any_cast<GalleryJob::Options>(&options.configuration))
            return GalleryWizard::packSetOptions(o->config, o->largeEdge);
        // Options without the wizard's configuration still give a text, from the title, slug and
        // large edge alone. A grandCote of 0 or less becomes 2048, while 1600 stays 1600.
        gallery::GalleryConfig c;
        c.title = options.titre;
        c.slug = options.slug;
        return GalleryWizard::packSetOptions(c, options.grandCote > 0 ? options.grandCote : 2048);
    }
    std::any profilRendu(const QString& optionsEnsemble) override {
        return publish::renderProfileFromJson(optionsEnsemble);
    }
    QString empreinte(const std::any& profilRendu, const PhotoRecord& photo) override {
        // A std::any that holds no render profile falls back to a default-constructed one, so a
        // fingerprint is still computed, but against that default.
        const auto* profil = std::any_cast<publish::RenderProfile>(&profilRendu);
        return publish::fingerprint(profil != nullptr ? *profil : publish::RenderProfile(), publish::photoStateOf(photo));
    }
    QList<ProfilGalerie> profils() override {
        QList<ProfilGalerie> out;
        for (const PublishProfile& p : gallery_profiles::load()) out.append({p.id, p.publicBaseUrl});
        return out;
    }
};

class ServiceGalerieProgramme final : public ServiceGalerie {
public:
    void rouvrirEnsemble(QWidget* parent, Catalog* catalogue, std::shared_ptr<taches::EcrivainCatalogue> ecrivain,
                         qint64 idEnsemble) override {
        // Negative ids mean "no set" to the wizard, so they are refused here rather than opening
        // it as a new gallery.
        if (catalogue == nullptr || idEnsemble < 0) return;
        GalleryWizard assistant(0, parent, catalogue, idEnsemble);
        assistant.setEcrivain(std::move(ecrivain));
        assistant.exec();
    }
};

}  // namespace

std::shared_ptr<ServiceGalerie> serviceGalerieProgramme() { return std::make_shared<ServiceGalerieProgramme>(); }

std::shared_ptr<ServicePublication> servicePublicationProgramme() {
    return std::make_shared<ServicePublicationProgramme>();
}

std::shared_ptr<ServiceGalerieWeb> serviceGalerieWebProgramme() {
    return std::make_shared<ServiceGalerieWebProgramme>();
}

}  // namespace vantorel
