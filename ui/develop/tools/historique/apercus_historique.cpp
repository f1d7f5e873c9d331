// The history page's dynamic previews: the build of the chosen photos' reduced
// copies, whose job runs on a thread of its own and is polled every 200 ms,
// and the choice to build them at import.

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "catalog/catalog.h"
#include "engine/model/develop_json.h"
#include "engine/proxy/proxy_store.h"
#include "ui/develop/aides_panneau.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/tools/historique/outil_historique.h"
#include "ui/shell/widgets/theme.h"
#include "ui/tasks/fil_nomme.h"

namespace vantorel {

namespace {

// The texts are looked up under the DevelopView context, so each literal passed here is wrapped in
// QT_TRANSLATE_NOOP with that same context; without the macro the translation tools would not
// collect it, as they cannot see through this function.
QString texteApercus(const char* source) { return QCoreApplication::translate("vantorel::DevelopView", source); }

// Qt does not re-evaluate style sheet rules that test a dynamic property when the property
// changes; taking the style off and putting it back forces it.
void repolir(QWidget* w) {
    w->style()->unpolish(w);
    w->style()->polish(w);
}

}  // namespace

// The widgets are kept in page_, where the start, the polling and the stop find them again.
void OutilHistorique::construireApercus(QWidget* page, QVBoxLayout* l) {
    ControlesHistorique& pg = page_;
    l->addWidget(softDivider(page));
    l->addWidget(flatCaption(texteApercus(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Aperçus dynamiques")), page));
    pg.etatApercus = hintLabel(QString(), page);
    pg.etatApercus->setObjectName(QStringLiteral("apercuDynamiqueEtat"));
    pg.etatApercus->setTextFormat(Qt::PlainText);
    l->addWidget(pg.etatApercus);
    pg.boutonApercus = new QPushButton(texteApercus(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Construire les aperçus dynamiques")), page);
    pg.boutonApercus->setObjectName(QStringLiteral("construireApercusDynamiques"));
    pg.boutonApercus->setToolTip(
        texteApercus(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Prépare une copie des photos choisies réduite à %1, pour les retoucher sans l'original."))
            .arg(QStringLiteral("2") + theme::kNbsp + QStringLiteral("560") + theme::kNbsp + QStringLiteral("px")));
    l->addWidget(pg.boutonApercus);
    connect(pg.boutonApercus, &QPushButton::clicked, this, &OutilHistorique::construireApercusDynamiques);
    pg.apercusALImport = new QCheckBox(texteApercus(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Construire à l'import")), page);
    pg.apercusALImport->setObjectName(QStringLiteral("apercusDynamiquesALImport"));
    pg.apercusALImport->setToolTip(
        texteApercus(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Construit les aperçus des prochaines photos importées%1; le bouton traite les autres."))
            .arg(theme::kNbsp));
    // Set before the connection below, so restoring the saved choice does not write it back to the
    // settings.
    pg.apercusALImport->setChecked(QSettings().value(QStringLiteral("import/apercusDynamiques"), false).toBool());
    l->addWidget(pg.apercusALImport);
    connect(pg.apercusALImport, &QCheckBox::toggled, this,
            [](bool b) { QSettings().setValue(QStringLiteral("import/apercusDynamiques"), b); });
}

// One button both starts and cancels: a non-null annulationApercus means a job is running, and the
// poll clears it once that job has ended.
void OutilHistorique::construireApercusDynamiques() {
    ControlesHistorique& p = page_;
    if (p.annulationApercus) {
        // Raises the flag without waiting, so the window stays responsive. The button is disabled
        // until the poll sees the end of the job and restores it.
        p.annulationApercus->store(true);
        p.boutonApercus->setEnabled(false);
        p.etatApercus->setText(texteApercus(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Annulation en cours…")));
        return;
    }
    const std::shared_ptr<Catalog> catalogue = session().catalog();
    std::shared_ptr<proxy::MagasinProxys> magasin = proxy::magasinActif();
    if (!catalogue || !magasin) return;
    QList<qint64> ids;
    if (liens_.photosChoisies) ids = liens_.photosChoisies();
    // With nothing chosen, the photo open in the session is taken instead.
    if (ids.isEmpty() && session().photo()) ids.append(session().photo()->id);
    auto articles = std::make_shared<std::vector<apercus::Article>>();
    for (const qint64 id : ids) {
        const std::optional<PhotoRecord> r = catalogue->photoById(id);
        // A photo that is no longer in the catalog is left out, and so does not count in the total
        // shown.
        if (!r) continue;
        // Version 1 stands for a photo with no readable settings: an empty text, "{}" or JSON that
        // fails to parse all keep it. Otherwise the version comes from the stored settings, so a
        // photo saved with renderVersion 3 is built with 3.
        int version = 1;
        const std::string json = r->develop_params.str();
        if (!json.empty() && json != "{}") {
            engine::DevelopParams lus;
            if (engine::fromJson(json, &lus, nullptr)) version = lus.renderVersion;
        }
        articles->push_back({id, QString::fromStdString(r->file_path.str()), version});
    }
    // Leaves before any state is changed, so the button and its label stay ready for another
    // click.
    if (articles->empty()) return;

    // The progress and the cancel flag are shared between the job's thread and this one. The
    // thread's lambda holds its own pointers, so they stay valid for it even after the poll has
    // dropped the ones in page_.
    auto progression = std::make_shared<apercus::Progression>();
    auto annule = std::make_shared<std::atomic<bool>>(false);
    p.annulationApercus = annule;
    p.progressionApercus = progression;
    p.articlesApercus = int(articles->size());
    // A builder set in page_ takes precedence over the one made from the active store.
    apercus::Construction construire =
        p.construireApercu ? p.construireApercu : apercus::constructionParMagasin(std::move(magasin));

    p.boutonApercus->setText(texteApercus(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Annuler")));
    p.boutonApercus->setProperty("arAnnuler", true);
    repolir(p.boutonApercus);
    p.etatApercus->setText(
        texteApercus(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Construction des aperçus dynamiques%1: 0 sur %2…")).arg(theme::kNbsp).arg(articles->size()));
    // Owned by the status label, so the polling ends with the page's widgets.
    auto* sondage = new QTimer(p.etatApercus);
    sondage->setInterval(200);
    connect(sondage, &QTimer::timeout, this, &OutilHistorique::sonderApercusDynamiques);
    p.sondageApercus = sondage;
    sondage->start();
    // The previous job has ended: its cancel flag is cleared at its end.
    p.filApercus.reset();
    // The catalog was read above, on the calling thread; the job receives just the finished list,
    // its builder and the two shared objects.
    p.filApercus = std::make_unique<taches::FilNomme>(QStringLiteral("apercus-dynamiques"),
                                                      [articles, progression, annule, construire] {
                                                          apercus::executer(*articles, *progression, *annule, construire);
                                                      });
}

void OutilHistorique::sonderApercusDynamiques() {
    ControlesHistorique& p = page_;
    if (!p.progressionApercus) return;
    apercus::Progression& pr = *p.progressionApercus;
    // Read before annulationApercus is reset below, because the final summary still has to know
    // whether the job was cancelled.
    const bool annule = p.annulationApercus && p.annulationApercus->load();
    if (pr.fini.load()) {
        if (p.sondageApercus) {
            p.sondageApercus->stop();
            // This slot runs from the timer's own timeout signal, so the timer is deleted later,
            // from the event loop, and not while it is still emitting.
            p.sondageApercus->deleteLater();
        }
        // From here on a click starts a new job instead of cancelling.
        p.annulationApercus.reset();
        p.boutonApercus->setText(texteApercus(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Construire les aperçus dynamiques")));
        p.boutonApercus->setProperty("arAnnuler", false);
        repolir(p.boutonApercus);
        p.boutonApercus->setEnabled(true);
        QString ligne = apercus::texteBilan(pr.construits.load(), pr.aJour.load(), pr.copieEchecs(), annule);
        if (session().photo() && liens_.texteApercuPhoto)
            ligne += QLatin1Char(' ') + liens_.texteApercuPhoto(session().photo()->id);
        p.etatApercus->setText(ligne);
        // Comes last because pr refers to this object and its counts are read for the summary
        // above. Once it is null, a late timeout returns at the top.
        p.progressionApercus.reset();
        return;
    }
    // While a cancelled job winds down, the message about the cancelling stays in place instead of
    // being overwritten by a count.
    if (annule) return;
    // The total was fixed at the start: with 12 photos listed and 3 handled, the line reads 3 out
    // of 12.
    p.etatApercus->setText(texteApercus(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Construction des aperçus dynamiques%1: %2 sur %3…"))
                               .arg(theme::kNbsp)
                               .arg(pr.traites.load())
                               .arg(p.articlesApercus));
}

// The flag is raised before the wait; the other way round, the caller would be blocked for the
// whole remaining job. The labels and the progress are not touched here.
void OutilHistorique::arreterApercusDynamiques() {
    ControlesHistorique& p = page_;
    if (p.annulationApercus) p.annulationApercus->store(true);
    if (p.filApercus) p.filApercus->attendre();
}

}  // namespace vantorel
