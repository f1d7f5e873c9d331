#include "ui/import/lrcat_import_dialog.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTextDocument>
#include <QTextEdit>

#include "tests/ui/import/import_support.h"

namespace vantorel {
namespace {

using namespace arl_import;

lrcat::LrImportReport rapportAvecArchive() {
    lrcat::LrImportReport r;
    r.ok = true;
    r.photosAdded = 4;
    r.archive = "/a/archive.vtcat";
    r.textReportPath = "/a/Rapport Lightroom 1.txt";
    return r;
}

QPushButton* restauration(QDialog& d) { return d.findChild<QPushButton*>(QStringLiteral("lrcatRestoreButton")); }

void repondre(QWidget* w, QMessageBox::StandardButton b) {
    auto* boite = qobject_cast<QMessageBox*>(w);
    ASSERT_NE(boite, nullptr);
    boite->button(b)->click();
}

TEST_F(ImportTest, LrcatReportWindowShowsTheTextAndItsParts) {
    const lrcat::LrImportReport r = rapportAvecArchive();
    const auto rien = LrcatImportDialog::Restauration{};
    const auto vrai = [](const QString&, QString*) { return true; };
    lrcat::LrImportReport sansRien;
    const struct {
        const lrcat::LrImportReport* rapport;
        LrcatImportDialog::Restauration restore;
        bool cloud;
        bool ligneFichier;
        const char* bouton;  // null: none
    } cas[] = {
        {&r, vrai, false, true, "Restaurer le catalogue d'avant l'import"},
        {&r, vrai, true, true, "Restaurer dans un nouveau catalogue…"},
        {&r, rien, false, true, nullptr},
        {&sansRien, vrai, false, false, nullptr},
    };
    for (const auto& c : cas) {
        std::unique_ptr<QDialog> d(LrcatImportDialog::makeReportDialog(*c.rapport, QStringLiteral("/s/é.lrcat"),
                                                                       QStringLiteral("12"), QString(), nullptr,
                                                                       c.restore, c.cloud));
        d->setAttribute(Qt::WA_DeleteOnClose, false);
        auto* texte = enfant<QTextEdit>(*d, "lrcatReportText");
        ASSERT_NE(texte, nullptr);
        // The raw text keeps the no-break spaces that the plain text turns into spaces.
        QString brut = texte->document()->toRawText();
        brut.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        EXPECT_EQ(brut.toStdString(), c.rapport->toText("/s/é.lrcat", "12", ""));
        auto* fichier = d->findChild<QLabel*>(QStringLiteral("lrcatReportFile"));
        EXPECT_EQ(fichier != nullptr, c.ligneFichier);
        if (fichier) EXPECT_EQ(fichier->text(), QStringLiteral("Rapport enregistré") + kNb + ": /a/Rapport Lightroom 1.txt");
        QPushButton* b = restauration(*d);
        EXPECT_EQ(b != nullptr, c.bouton != nullptr);
        if (b && c.bouton) EXPECT_EQ(b->text().toStdString(), c.bouton);
    }
}

TEST_F(ImportTest, LrcatReportRestoreAsksThenCalls) {
    int appels = 0;
    QString erreurVoulue;
    const auto rappel = [&](const QString& archive, QString* erreur) {
        ++appels;
        EXPECT_EQ(archive, QStringLiteral("/a/archive.vtcat"));
        *erreur = erreurVoulue;
        return erreurVoulue.isEmpty();
    };
    std::unique_ptr<QDialog> d(LrcatImportDialog::makeReportDialog(rapportAvecArchive(), QStringLiteral("s"), {}, {},
                                                                   nullptr, rappel, false));
    d->setAttribute(Qt::WA_DeleteOnClose, false);
    d->show();
    QPushButton* b = restauration(*d);
    ASSERT_NE(b, nullptr);
    {
        Repondeur u;
        u.reponses.push_back([](QWidget* w) { repondre(w, QMessageBox::No); });
        b->click();
        EXPECT_EQ(appels, 0);  // No calls nothing
    }
    {
        erreurVoulue = QStringLiteral("disque plein");
        Repondeur u;
        QString avertissement;
        u.reponses.push_back([](QWidget* w) { repondre(w, QMessageBox::Yes); });
        u.reponses.push_back([&](QWidget* w) {
            avertissement = qobject_cast<QMessageBox*>(w)->text();
            repondre(w, QMessageBox::Ok);
        });
        b->click();
        EXPECT_EQ(appels, 1);
        EXPECT_EQ(avertissement, QStringLiteral("La restauration a échoué") + kNb + ": disque plein");
        EXPECT_TRUE(b->isEnabled());
    }
    {
        erreurVoulue.clear();
        Repondeur u;
        u.reponses.push_back([](QWidget* w) { repondre(w, QMessageBox::Yes); });
        b->click();
        EXPECT_EQ(appels, 2);
        EXPECT_FALSE(b->isEnabled());
        EXPECT_EQ(b->text(), QStringLiteral("Catalogue restauré"));
    }

    // Cloud: nothing asked, the new copy's wording.
    std::unique_ptr<QDialog> nuage(LrcatImportDialog::makeReportDialog(rapportAvecArchive(), QStringLiteral("s"), {}, {},
                                                                       nullptr, rappel, true));
    nuage->setAttribute(Qt::WA_DeleteOnClose, false);
    restauration(*nuage)->click();
    EXPECT_EQ(appels, 3);
    EXPECT_EQ(restauration(*nuage)->text(), QStringLiteral("Copie restaurée ouverte"));
}

TEST_F(ImportTest, LrcatReportExportWritesTheText) {
    const lrcat::LrImportReport r = rapportAvecArchive();
    std::unique_ptr<QDialog> d(LrcatImportDialog::makeReportDialog(r, QStringLiteral("s"), {}, {}, nullptr, {}, false));
    d->setAttribute(Qt::WA_DeleteOnClose, false);
    d->show();
    QAbstractButton* exporter = nullptr;
    for (auto* b : d->findChild<QDialogButtonBox*>()->buttons())
        if (b->text() == QStringLiteral("Exporter le rapport…")) exporter = b;
    ASSERT_NE(exporter, nullptr);
    const QString cible = sous(QStringLiteral("rapport.txt"));
    Repondeur u;
    u.reponses.push_back([&](QWidget* w) {
        auto* choix = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(choix, nullptr);
        choix->selectFile(cible);
        QMetaObject::invokeMethod(choix, "accept");
    });
    exporter->click();
    QFile f(cible);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().toStdString(), r.toText("s", "", ""));
}

}  // namespace
}  // namespace vantorel
