/*
 * Fills a combo box with the IVA categories and stores the chosen one for a product. Each entry
 * carries its letter as item data, and both selecting and saving go by that letter, never by the
 * visible text. Saving is a step of its own that needs the product to be stored already, since it
 * only sets the category.
 */
#include "modules/inventory/product_tax_field.h"

#include "database_manager.h"
#include "services/tax_math.h"
#include "support/text.h"

namespace vendara::ui {

QComboBox* tax_category_combo(QWidget* parent, DatabaseManager& db) {
    auto* c = new QComboBox(parent);
    c->setObjectName("productTax");
    TaxSettings s;
    try {
        s = db.get_tax_settings();
    } catch (const std::exception&) {
        // The legal rates stand in; the save still stores the letter.
    }
    const struct {
        char letra;
        double rate;
    } items[] = {{IVA_GENERAL, s.vigentes.general},
                 {IVA_REDUCIDA, s.vigentes.reducida},
                 {IVA_ADICIONAL, s.vigentes.adicional},
                 {IVA_EXENTO, 0}};
    for (const auto& i : items) {
        QString label = QString(QChar(i.letra)) + " — " + qs(tax_category_name(i.letra));
        if (i.letra != IVA_EXENTO) label += " (" + qs(rate_text(i.rate)) + ")";
        c->addItem(label, QString(QChar(i.letra)));
    }
    // Must follow the loop above, because the lookup searches the entries already added.
    select_tax_category(c, s.categoria_defecto);
    return c;
}

void select_tax_category(QComboBox* combo, char letter) {
    // findData gives -1 for a letter that is not in the list; the current choice then stays.
    const int i = combo->findData(QString(QChar(letter)));
    if (i >= 0) combo->setCurrentIndex(i);
}

Result save_tax_category(DatabaseManager& db, std::optional<int64_t> id, const std::string& code, QComboBox* combo) {
    const QString letter = combo->currentData().toString();
    // With nothing selected, currentData() is invalid and turns into an empty string, which stops
    // here.
    if (letter.size() != 1) return Result::failure("Elija la categoría de IVA del producto.");
    try {
        if (!id) {
            auto p = db.get_product_by_code(code);
            if (!p) return Result::failure("El producto se guardó, pero no se encontró para guardar su IVA.");
            id = p->id;
        }
    } catch (const std::exception& e) {
        return Result::failure(e.what());
    }
    return db.set_product_tax_category(*id, letter.at(0).toLatin1());
}

}  // namespace vendara::ui
