#pragma once
#include <QFrame>
#include <QStringList>

class QButtonGroup;
class QPushButton;

namespace vendara::ui {

// A row of mutually exclusive segments; exactly one value is selected.
class SegmentedButton : public QFrame {
    Q_OBJECT
public:
    SegmentedButton(const QStringList& values, QWidget* parent = nullptr);
    QString value() const;
    // Selects `v` without emitting clicked(); unknown values are ignored.
    void set_value(const QString& v);
    const QStringList& values() const { return values_; }
    QPushButton* segment(const QString& v) const;

signals:
    // The user picked a segment.
    void clicked(const QString& value);

private:
    QStringList values_;
    QButtonGroup* group_;
};

}  // namespace vendara::ui
