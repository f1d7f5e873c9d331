#pragma once
// The status bubble's text: a label that elides a one-line text to its width
// and then shows the whole text as its tooltip. Interface thread only.

#include <QLabel>

namespace vantorel {

class LibelleBulle : public QLabel {
public:
    explicit LibelleBulle(QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;
    // The text painted last was shortened.
    bool elide() const { return elide_; }

protected:
    bool event(QEvent* evenement) override;
    void paintEvent(QPaintEvent* evenement) override;

private:
    bool elide_ = false;
};

namespace classe_message_etat {
// True when the text announces a failure (French or English words, case
// ignored, plain substring test).
bool annonceUnEchec(const QString& texte);
} // namespace classe_message_etat

} // namespace vantorel
