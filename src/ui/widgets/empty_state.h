#pragma once
#include <QFrame>
#include <QString>

class QLabel;

namespace vendara::ui {

class IconFactory;

// What a list shows when it has nothing: an icon (only when an icon renderer is given), a title
// and a subtitle, centred.
class EmptyState : public QFrame {
    Q_OBJECT
public:
    explicit EmptyState(QWidget* master, const QString& title = "No se encontraron resultados",
                        const QString& subtitle = "Intenta ajustar tus filtros o agregar un nuevo elemento.",
                        const QString& icon_name = "search-slash", const IconFactory* icon_factory = nullptr);
    QLabel* icon_label() const { return icon_; }
    QLabel* title_label() const { return title_; }
    QLabel* subtitle_label() const { return subtitle_; }

private:
    QLabel* icon_ = nullptr;
    QLabel* title_;
    QLabel* subtitle_;
};

}  // namespace vendara::ui
