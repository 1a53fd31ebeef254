/*
 * Lets the user pick a month and produces its sales book as PDF or Excel. generate() copies the
 * choices, reads the book on a worker thread and posts the result back through post_. The posted
 * part then runs against the window: it enables the buttons, shows the totals and hands the book
 * to the print service. Each of its endings emits generated, true only when the document was
 * started. The free function at the end makes the button that opens the window.
 */
#include "modules/reports/sales_book_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "database_manager.h"
#include "documents/print_service.h"
#include "documents/sales_book.h"
#include "support/document_watch.h"
#include "support/gui_post.h"
#include "support/text.h"
#include "theme/icon_factory.h"
#include "theme/theme.h"
#include "util/money.h"
#include "widgets/dialogs.h"
#include "widgets/labels.h"

namespace vendara::ui {

namespace {
const char* const kMonths[] = {"Enero", "Febrero", "Marzo", "Abril", "Mayo", "Junio", "Julio", "Agosto",
                               "Septiembre", "Octubre", "Noviembre", "Diciembre"};
QString usd(double v) { return qs(format_currency(v)); }
QString bs(double v) { return "Bs " + qs(format_currency(v, false)); }
}  // namespace

SalesBookWindow::SalesBookWindow(QWidget* parent, DatabaseManager& db, PrintService& printer)
    : QDialog(parent), db_(db), printer_(printer), post_(std::make_shared<GuiPost>(this)) {
    setWindowTitle("Libro de Ventas");
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(30, 20, 30, 20);
    v->setSpacing(10);
    v->addWidget(make_label("Libro de Ventas", 20, true, "primary", this));
    v->addWidget(make_label("Una fila por venta y por anulación, con el exento, la base y el IVA de cada alícuota, "
                            "el IGTF aparte y los totales del mes.",
                            11, false, "muted", this));
    // The label was created inside the call above and has no variable, so it is fetched back as
    // the layout's last item.
    qobject_cast<QLabel*>(v->itemAt(v->count() - 1)->widget())->setWordWrap(true);

    // The month just closed is the one declared: it comes chosen.
    const QDate last = QDate::currentDate().addMonths(-1);
    auto* row = new QHBoxLayout;
    row->addWidget(make_label("Mes:", 12, true, "secondary", this));
    month_ = new QComboBox(this);
    for (const char* m : kMonths) month_->addItem(m);
    // The combo counts from 0 and QDate from 1. Opened in January, `last` falls in December: index
    // 11 here, and last.year() below gives the year before.
    month_->setCurrentIndex(last.month() - 1);
    month_->setFixedHeight(Theme::INPUT_HEIGHT);
    row->addWidget(month_, 1);
    row->addSpacing(10);
    row->addWidget(make_label("Año:", 12, true, "secondary", this));
    year_ = new QSpinBox(this);
    year_->setRange(2000, 2100);
    year_->setValue(last.year());
    year_->setFixedHeight(Theme::INPUT_HEIGHT);
    row->addWidget(year_);
    v->addLayout(row);

    resumen_ = new QCheckBox("Ventas a consumidores finales en un resumen diario", this);
    resumen_->setFont(Theme::font(12));
    v->addWidget(resumen_);

    totals_ = make_label("", 12, false, "text", this);
    totals_->setWordWrap(true);
    totals_->setMinimumHeight(90);
    v->addWidget(totals_);

    auto* buttons = new QHBoxLayout;
    pdf_ = new QPushButton(" Generar PDF", this);
    pdf_->setIcon(icons().icon("file-text", 18, "white"));
    Theme::set_role(pdf_, "btn", "primary");
    xlsx_ = new QPushButton(" Generar Excel", this);
    xlsx_->setIcon(icons().icon("file-spreadsheet", 18, "white"));
    Theme::set_role(xlsx_, "btn", "success");
    for (QPushButton* b : {pdf_, xlsx_}) {
        b->setFont(Theme::font(13, true));
        b->setFixedHeight(42);
        b->setCursor(Qt::PointingHandCursor);
        buttons->addWidget(b);
    }
    v->addLayout(buttons);
    v->addStretch(1);
    connect(pdf_, &QPushButton::clicked, this, [this] { generate(false); });
    connect(xlsx_, &QPushButton::clicked, this, [this] { generate(true); });
    Theme::center_window(this, 580, 470);
}

SalesBookWindow::~SalesBookWindow() {
    post_->detach();
    // The workers use the database through a bare pointer, so the window waits for them. Closing
    // it in the middle of a read therefore blocks until that read ends.
    for (auto& w : workers_) w.wait();
}

void SalesBookWindow::show_book(const SalesBook& b) {
    const TaxBreakdown& t = b.totales;
    const TaxBreakdown& s = b.totales_bs;
    // The first two arg() calls fill %1 and %2; the last one puts seven strings into %3 to %9 in
    // the order given. Adding a figure means changing the text and that list together.
    totals_->setText(QString("<b>%1</b>: %2 documentos.<br>Total con IVA %3 (%4) · Exento %5<br>"
                             "Bases %6 · IVA %7 (%8) · IGTF %9")
                         .arg(qs(sales_book_period(b)))
                         .arg(b.filas.size())
                         .arg(usd(t.total), bs(s.total), usd(t.exento), usd(round_to(t.base_total(), 2)),
                              usd(round_to(t.iva_total(), 2)), bs(round_to(s.iva_total(), 2)), usd(b.igtf)));
}

void SalesBookWindow::generate(bool xlsx) {
    // The widgets are read here, on the GUI thread, and the worker gets plain values.
    const int anio = year_->value(), mes = month_->currentIndex() + 1;
    const bool resumen = resumen_->isChecked();
    pdf_->setEnabled(false);
    xlsx_->setEnabled(false);
    // Forgets finished reads so the list does not grow. The zero wait only polls; a future from
    // std::async blocks when destroyed, so a read still running has to stay in the list.
    std::erase_if(workers_, [](const std::future<void>& f) {
        return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    DatabaseManager* db = &db_;
    auto post = post_;
    workers_.push_back(std::async(std::launch::async, [db, post, anio, mes, resumen, xlsx, self = this] {
        SalesBook book;
        std::optional<BusinessConfig> config;
        std::string error;
        // An error must travel back as text. Left to escape, it would sit in a future whose result
        // is never fetched, the post below would be skipped and both buttons would stay disabled.
        try {
            book = db->get_sales_book(anio, mes, resumen);
            config = document_business_config(*db);
        } catch (const std::exception& e) {
            error = e.what();
        }
        // `self` is only followed inside this posted part, not in the worker's own code. `mutable`
        // allows the book to be moved on to the print service.
        post->post([self, book = std::move(book), config, error, xlsx]() mutable {
            self->pdf_->setEnabled(true);
            self->xlsx_->setEnabled(true);
            if (!error.empty()) {
                dialogs().error(self, "Error", "No se pudo leer el libro de ventas: " + qs(error));
                emit self->generated(false);
                return;
            }
            // Shown before the book is moved away below, and also for an empty month, which then
            // reads 0 documents and produces no file.
            self->show_book(book);
            if (book.filas.empty()) {
                dialogs().warning(self, "Sin Datos", "No hay ventas en " + qs(sales_book_period(book)) + ".");
                emit self->generated(false);
                return;
            }
            const bool ok = start_document(
                self, self->post_, self->printer_,
                [&] { return self->printer_.generate_sales_book(std::move(book), config, xlsx); },
                "Libro de ventas generado: ", "No se pudo generar el libro de ventas: ");
            emit self->generated(ok);
        });
    }));
}

QPushButton* sales_book_button(QWidget* parent, DatabaseManager& db, PrintService& printer) {
    auto* b = new QPushButton(" Libro de Ventas", parent);
    b->setObjectName("salesBookButton");
    b->setFont(Theme::font(12, true));
    b->setIcon(icons().icon("calendar", 18, "white"));
    b->setIconSize(QSize(18, 18));
    b->setFixedHeight(38);
    b->setCursor(Qt::PointingHandCursor);
    Theme::set_role(b, "btn", "primary");
    // db and printer are captured by reference and must outlive the button. Its top-level window
    // is looked up at the click, when the button has its final place. Each click opens a separate
    // window that deletes itself on closing.
    QObject::connect(b, &QPushButton::clicked, b, [b, &db, &printer] {
        auto* w = new SalesBookWindow(b->window(), db, printer);
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
    });
    return b;
}

}  // namespace vendara::ui
