#pragma once
#include <QWidget>
#include <vector>

#include "printing/scale_barcode.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QStandardItemModel;
class QTableView;

namespace vendara {
class AppContext;
}

namespace vendara::ui {

class SegmentedButton;

// "Balanza": how the shop's label scale writes its EAN-13 codes (prefixes 20 to 29). Each rule
// says how many digits are the item's code and how many the value, whether the value is a weight
// or a price, its decimals and whether it carries its own check digit. Rules are added, changed
// and removed here (each change is written at once to this machine's settings.json, checked
// first); "Probar" reads a code with the rules on screen, as the terminal would.
class ScaleRulesTab : public QWidget {
    Q_OBJECT
public:
    ScaleRulesTab(QWidget* parent, AppContext& context);

    const std::vector<printing::ScaleRule>& rules() const { return rules_; }
    // The form as a rule (not checked).
    printing::ScaleRule form_rule() const;
    void set_form(const printing::ScaleRule& rule);

    // "Agregar", "Guardar cambios" (the selected rule), "Eliminar" (the selected rule).
    bool add_rule();
    bool update_rule();
    bool remove_rule();
    // "Probar": what the code in the test field reads as, shown under it.
    QString try_code();
    void load();

    QTableView* table() const { return table_; }
    QComboBox* prefix_choice() const { return prefix_; }
    QSpinBox* item_digits_box() const { return item_digits_; }
    QSpinBox* value_digits_box() const { return value_digits_; }
    SegmentedButton* kind_choice() const { return kind_; }
    QSpinBox* decimals_box() const { return decimals_; }
    QCheckBox* value_check_box() const { return value_check_; }
    QLabel* layout_label() const { return layout_; }
    QPushButton* add_button() const { return add_btn_; }
    QPushButton* update_button() const { return update_btn_; }
    QPushButton* remove_button() const { return remove_btn_; }
    QLineEdit* test_entry() const { return test_entry_; }
    QPushButton* test_button() const { return test_btn_; }
    QLabel* test_result() const { return test_result_; }

private:
    // Why `rule` cannot join the list (its own problem, or a prefix already taken by another
    // rule than `except`), or empty.
    QString problem(const printing::ScaleRule& rule, int except) const;
    bool write(std::vector<printing::ScaleRule> rules, const QString& done);
    void show_rules();
    void show_layout();
    int selected_row() const;

    AppContext& context_;
    std::vector<printing::ScaleRule> rules_;
    QStandardItemModel* model_;
    QTableView* table_;
    QComboBox* prefix_;
    QSpinBox* item_digits_;
    QSpinBox* value_digits_;
    SegmentedButton* kind_;
    QSpinBox* decimals_;
    QCheckBox* value_check_;
    QLabel* layout_;
    QPushButton* add_btn_;
    QPushButton* update_btn_;
    QPushButton* remove_btn_;
    QLineEdit* test_entry_;
    QPushButton* test_btn_;
    QLabel* test_result_;
};

}  // namespace vendara::ui
