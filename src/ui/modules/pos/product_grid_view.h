#pragma once
#include <QListView>

namespace vendara::ui {

// The product grid: cards three to a row that share the width, painted by ProductCardDelegate.
class ProductGridView : public QListView {
    Q_OBJECT
public:
    static constexpr int COLUMNS = 3;
    explicit ProductGridView(QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fit_columns();
};

}  // namespace vendara::ui
