#pragma once
#include <QFrame>
#include <QString>

class QLabel;
class QVBoxLayout;

namespace vendara::ui {

// A form's content on a card centred in its dialog, 20 from the dialog's edges: the title (bold,
// in the primary tone, centred, `title_size` px) on top, `title_gap` below it, then whatever the
// form adds to body() (20 of padding, 6 between items). The card is the dialog's only layout item.
class CardFrame : public QFrame {
    Q_OBJECT
public:
    CardFrame(QWidget* dialog, const QString& title, int title_size = 18, int title_gap = 10);

    QVBoxLayout* body() const { return body_; }
    QLabel* title_label() const { return title_; }

private:
    QVBoxLayout* body_;
    QLabel* title_;
};

}  // namespace vendara::ui
