#pragma once
#include <QAbstractButton>
#include <QColor>

namespace vendara::ui {

// An on/off switch with its text at the right: a rounded track that fills with the progress
// colour when on, and a white knob.
class Switch : public QAbstractButton {
    Q_OBJECT
public:
    explicit Switch(const QString& text, QWidget* parent = nullptr);
    void set_progress_color(const QColor& c) { progress_ = c; update(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor progress_;
};

}  // namespace vendara::ui
