/*
 * Lays out two catalogue buttons and paints a word mark above them by hand. The buttons are child
 * widgets whose clicks are forwarded as signals, while the name, its underline and the tagline are
 * drawn directly on the background. Measuring and painting use the same split of the name and the
 * same font, so the geometry from marque() is exactly where paintEvent() draws.
 */
#include "ui/library/views/welcome_view.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace {

const QString& accueilNom() {
    static const QString nom = QStringLiteral("Ardelune Studio");
    return nom;
}

// Cuts at the last space: "Ardelune Studio" gives "Ardelune" and "Studio". With no space, or only
// a leading one, the whole name goes to premier and second is left empty, a case both callers test
// for.
void accueilMots(QString* premier, QString* second) {
    const int espace = accueilNom().lastIndexOf(QLatin1Char(' '));
    if (espace < 1) {
        *premier = accueilNom();
        second->clear();
        return;
    }
    *premier = accueilNom().left(espace);
    *second = accueilNom().mid(espace + 1);
}

QFont accueilPolice(const QFont& base) {
    QFont f = base;
    f.setPointSize(34);
    f.setWeight(QFont::DemiBold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    return f;
}

}  // namespace

WelcomeView::WelcomeView(QWidget* parent) : QWidget(parent) {
    auto* colonne = new QVBoxLayout(this);
    // Spare height is shared 5 to 3 around the buttons, which keeps them below the mark painted at
    // two fifths of the height.
    colonne->addStretch(5);
    auto* rangee = new QHBoxLayout;
    rangee->addStretch(1);
    auto* nouveau = new QPushButton(tr("Nouveau catalogue"), this);
    nouveau->setMinimumSize(180, 40);
    nouveau->setDefault(true);
    connect(nouveau, &QPushButton::clicked, this, &WelcomeView::newCatalogRequested);
    rangee->addWidget(nouveau);
    rangee->addSpacing(16);
    auto* ouvrir = new QPushButton(tr("Ouvrir un catalogue\u2026"), this);
    ouvrir->setMinimumSize(180, 40);
    connect(ouvrir, &QPushButton::clicked, this, &WelcomeView::openCatalogRequested);
    rangee->addWidget(ouvrir);
    rangee->addStretch(1);
    colonne->addLayout(rangee);
    colonne->addStretch(3);
}

WelcomeView::Marque WelcomeView::marque() const {
    QString premier, second;
    accueilMots(&premier, &second);
    const QFontMetrics m(accueilPolice(font()));
    Marque r;
    r.premier = m.horizontalAdvance(premier);
    // The space is measured together with the second word because paintEvent() draws them as one
    // string starting at x + premier.
    const int b = second.isEmpty() ? 0 : m.horizontalAdvance(QLatin1Char(' ') + second);
    r.largeur = r.premier + b;
    r.x = (width() - r.largeur) / 2;
    r.ligne = 2 * height() / 5;
    return r;
}

void WelcomeView::paintEvent(QPaintEvent*) {
    const theme::Jetons& j = theme::detail::gJetons;
    QPainter p(this);
    p.fillRect(rect(), j.deep);
    QString premier, second;
    accueilMots(&premier, &second);
    const Marque m = marque();
    p.setFont(accueilPolice(font()));
    p.setPen(j.txt);
    p.drawText(QPoint(m.x, m.ligne), premier);
    if (!second.isEmpty()) {
        p.setPen(j.acc);
        p.drawText(QPoint(m.x + m.premier, m.ligne), QLatin1Char(' ') + second);
    }
    p.setPen(QPen(j.acc, 1));
    p.drawLine(m.x, m.ligne + 14, m.x + m.largeur, m.ligne + 14);
    QFont slogan = font();
    slogan.setPointSize(12);
    p.setFont(slogan);
    p.setPen(j.txtdim);
    // Both corners belong to the QRect, so this band is 30 pixels high and exactly as wide as the
    // widget.
    p.drawText(QRect(QPoint(0, m.ligne + 26), QPoint(width() - 1, m.ligne + 55)), Qt::AlignHCenter | Qt::AlignTop,
               tr("Catalogue et développement RAW non destructif"));
}

}  // namespace vantorel

#include "moc_welcome_view.cpp"
