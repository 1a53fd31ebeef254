/*
 * Runs the first-setup wizard: a business form, a row of optional modules and a closing page,
 * stacked in pages_ and moved through with the footer buttons or the segmented header. Two
 * constant tables drive the building of the first two pages, which file their inputs in entries_
 * and mods_ under configuration keys. The checks in next_tab and the writes in finish_setup read
 * the widgets back through those maps. Finishing writes the settings, marks the setup as
 * completed, refreshes the session and then calls on_complete_.
 */
#include "modules/welcome/welcome_module.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "auth.h"
#include "database_manager.h"
#include "theme/icon_factory.h"
#include "theme/theme.h"
#include "widgets/dialogs.h"
#include "widgets/native_scrollable_frame.h"
#include "widgets/segmented_button.h"
#include "widgets/switch.h"

namespace vendara::ui {

namespace {

// One input of the business step. The key serves both as the configuration key and as the index
// into entries_; the label and the icon are what the user sees.
struct FieldSpec {
    const char* key;
    const char* label;
    const char* icon;
};
// The order here is the order on the page, two to a row. The keys must cover those of
// entry_keys(): finish_setup looks each one up with at(), which throws when no field was built for
// it.
const FieldSpec kFields[] = {
    {"empresa_nombre", "Nombre de la Empresa / Negocio", "building"},
    {"empresa_rif", "RIF / Identificación Fiscal", "fingerprint"},
    {"empresa_telefono", "Teléfono de Contacto", "phone"},
    {"empresa_email", "Correo Electrónico", "mail"},
    {"empresa_direccion", "Dirección Fiscal", "map-pin"},
    {"admin_password", "Contraseña Maestra de Acceso", "lock"},
};

// One card of the modules step. Its key names the setting that receives the switch's state as 1 or
// 0.
struct ModSpec {
    const char* key;
    const char* title;
    const char* description;
    const char* icon;
};
// Must stay in line with mod_keys(): a key listed there without a card makes mods_.at() throw, and
// a card whose key is not listed there would never be saved.
const ModSpec kMods[] = {
    {"mod_licoreria", "Licorería & Depósitos",
     "Gestión especializada de inventario de licores, depósitos y entregas diferidas.", "beer"},
    {"mod_panaderia", "Panadería & Producción",
     "Control de recetas, escandallos, costos de insumos y órdenes de producción.", "chef-hat"},
    {"mod_restaurante", "Restaurante & Mesas", "Gestión visual de mesas, comandas, unión de cuentas y propinas.",
     "utensils"},
};

QLabel* label(const QString& text, int size, bool bold, const char* tone, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setFont(Theme::font(size, bold));
    if (tone) Theme::set_role(l, "tone", tone);
    return l;
}

QLabel* icon_label(const IconFactory* icons, const char* name, int size, const QString& color, QWidget* parent) {
    auto* l = new QLabel(parent);
    // Without an icon factory the label stays blank but keeps its fixed size, so the layout around
    // it does not shift.
    if (icons) l->setPixmap(icons->pixmap(name, size, color));
    l->setFixedSize(size, size);
    return l;
}

}  // namespace

const std::vector<std::string>& WelcomeModule::entry_keys() {
    // Also the order in which finish_setup writes the fields, with the password last.
    static const std::vector<std::string> k = {"empresa_nombre", "empresa_rif",       "empresa_telefono",
                                               "empresa_email",  "empresa_direccion", "admin_password"};
    return k;
}

const std::vector<std::string>& WelcomeModule::mod_keys() {
    static const std::vector<std::string> k = {"mod_licoreria", "mod_panaderia", "mod_restaurante"};
    return k;
}

WelcomeModule::WelcomeModule(QWidget* parent, DatabaseManager& db, AuthSystem& auth, std::function<void()> on_complete,
                             const IconFactory* icons)
    : QFrame(parent), db_(db), auth_(auth), on_complete_(std::move(on_complete)), icons_(icons) {
    setObjectName("welcomeModule");
    Theme::set_role(this, "card", "welcome");
    setAttribute(Qt::WA_StyledBackground);

    // Margins and bands sized so that every step shows whole on a 1366×768 till.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 20, 20, 20);
    auto* card = new QFrame(this);
    Theme::apply_card_style(card);
    outer->addWidget(card);
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(2, 2, 2, 2);
    v->setSpacing(0);

    // Header band.
    auto* band = new QFrame(card);
    Theme::set_role(band, "card", "band");
    band->setFixedHeight(84);
    auto* bh = new QHBoxLayout(band);
    bh->setContentsMargins(30, 12, 30, 12);
    bh->setSpacing(20);
    bh->addWidget(icon_label(icons_, "rocket", 48, "white", band));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    QFont tf(Theme::FONT_FAMILY);
    // The band is 84 pixels high and its margins take 12 at the top and bottom, which leaves 60
    // for both lines of text. A size in pixels stays the same whatever the font DPI.
    tf.setPixelSize(32);
    tf.setBold(true);
    auto* title = new QLabel("Bienvenido a Vendara POS", band);
    title->setFont(tf);
    Theme::set_role(title, "tone", "white");
    auto* subtitle = new QLabel("Asistente de Configuración Inicial", band);
    subtitle->setFont(Theme::font(16));
    subtitle->setStyleSheet("color: #E0E0E0;");
    titles->addWidget(title);
    titles->addWidget(subtitle);
    bh->addLayout(titles, 1);
    v->addWidget(band);

    // Steps.
    auto* tabs = new QWidget(card);
    auto* tv = new QVBoxLayout(tabs);
    tv->setContentsMargins(30, 10, 30, 10);
    tv->setSpacing(10);
    header_ = new SegmentedButton(steps, tabs);
    tv->addWidget(header_, 0, Qt::AlignHCenter);
    pages_ = new QStackedWidget(tabs);
    // The pages must be added in the order of steps, since current_step and show_step use one
    // index for both. The builders return pages without a parent, and the stack takes ownership of
    // them here.
    pages_->addWidget(build_business_step());
    pages_->addWidget(build_modules_step());
    pages_->addWidget(build_finish_step());
    tv->addWidget(pages_, 1);
    v->addWidget(tabs, 1);
    // Connected after the pages are built, because show_step reads entries_ and login_label_,
    // which the builders fill.
    connect(header_, &SegmentedButton::clicked, this, &WelcomeModule::select_step);

    // Footer.
    auto* footer = new QWidget(card);
    footer->setFixedHeight(75);
    auto* fh = new QHBoxLayout(footer);
    fh->setContentsMargins(30, 10, 30, 20);
    prev_btn_ = new QPushButton("Anterior", footer);
    prev_btn_->setFixedSize(160, 45);
    prev_btn_->setFont(Theme::font(14, true));
    Theme::set_role(prev_btn_, "btn", "ghost");
    // The stack opens on its first page, which has nothing before it; next_tab turns the button
    // on.
    prev_btn_->setEnabled(false);
    next_btn_ = new QPushButton("Siguiente Paso", footer);
    next_btn_->setFixedSize(200, 45);
    next_btn_->setFont(Theme::font(14, true));
    Theme::set_role(next_btn_, "btn", "primary");
    for (auto* b : {prev_btn_, next_btn_}) b->setCursor(Qt::PointingHandCursor);
    fh->addWidget(prev_btn_);
    fh->addStretch(1);
    fh->addWidget(next_btn_);
    v->addWidget(footer);
    connect(prev_btn_, &QPushButton::clicked, this, &WelcomeModule::prev_tab);
    connect(next_btn_, &QPushButton::clicked, this, &WelcomeModule::next_tab);
}

QWidget* WelcomeModule::build_business_step() {
    Row config;
    // A configuration that cannot be read leaves config empty, so the fields start blank and the
    // wizard still opens.
    try {
        config = db_.get_config();
    } catch (const std::exception&) {
    }
    // A plain page: its six fields always fit, and an inner scroll area would only hide the last row.
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(20, 20, 20, 20);
    grid->setHorizontalSpacing(20);
    grid->setVerticalSpacing(15);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    grid->addWidget(label("Información del Negocio", 18, true, "primary", page), 0, 0, 1, 2);
    int i = 0;
    for (const FieldSpec& f : kFields) {
        auto* box = new QWidget(page);
        auto* bv = new QVBoxLayout(box);
        bv->setContentsMargins(0, 0, 0, 0);
        bv->setSpacing(6);
        auto* head = new QHBoxLayout;
        head->setSpacing(6);
        head->addWidget(icon_label(icons_, f.icon, 16, Theme::TEXT_SECONDARY, box));
        head->addWidget(label(f.label, 12, true, "secondary", box));
        head->addStretch(1);
        bv->addLayout(head);
        auto* e = new QLineEdit(box);
        e->setFixedHeight(Theme::INPUT_HEIGHT);
        e->setFont(Theme::font(13));
        // The password is singled out before the stored value is looked up, so its field always
        // starts empty, even when the other fields are filled from the configuration.
        if (std::string(f.key) == "admin_password") {
            e->setEchoMode(QLineEdit::Password);
            // The property takes a character code; 42 shows an asterisk for each character typed.
            e->setStyleSheet("QLineEdit { lineedit-password-character: 42; }");
        } else if (const Value* val = config.find(f.key); val && !val->is_null()) {
            e->setText(QString::fromStdString(val->as_text()));
        }
        bv->addWidget(e);
        // Filed under the key so that later steps can find the field; the page owns the widget and
        // the map only points to it.
        entries_[f.key] = e;
        // Row 0 holds the heading across both columns, so field i goes to row 1 + i / 2 and column
        // i % 2. The fifth field, i = 4, lands in row 3, column 0.
        grid->addWidget(box, 1 + i / 2, i % 2);
        ++i;
    }
    // i now equals the number of fields. With 6, (6 + 1) / 2 gives 3 rows, so row 4, the first one
    // below the fields, takes the spare height. The + 1 rounds up, so an odd last field keeps its
    // own row.
    grid->setRowStretch(1 + (i + 1) / 2, 1);
    return page;
}

QWidget* WelcomeModule::build_modules_step() {
    // A plain page too: each card holds its switch, and the three cards fit side by side.
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(40, 10, 40, 10);
    v->setSpacing(8);
    v->addWidget(label("Personalización de Módulos", 20, true, "primary", page));
    auto* line = label("Active solo las funciones que su negocio necesita para mantener la interfaz limpia.", 13,
                       false, "secondary", page);
    line->setWordWrap(true);
    v->addWidget(line);
    v->addSpacing(12);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    for (const ModSpec& m : kMods) {
        auto* card = new QFrame(page);
        Theme::set_role(card, "card", "accent");
        auto* cv = new QVBoxLayout(card);
        cv->setContentsMargins(15, 12, 15, 12);
        cv->setSpacing(8);
        cv->addWidget(icon_label(icons_, m.icon, 40, Theme::PRIMARY, card), 0, Qt::AlignHCenter);
        auto* t = label(m.title, 15, true, "text", card);
        t->setAlignment(Qt::AlignCenter);
        cv->addWidget(t);
        auto* d = label(m.description, 12, false, "secondary", card);
        d->setAlignment(Qt::AlignCenter);
        d->setWordWrap(true);
        d->setFixedWidth(200);
        // Asked only after the font and word wrap are set, since both decide how many lines the
        // text needs at 200 pixels. As a minimum height it keeps the layout from squeezing the
        // description and cutting off its last lines.
        d->setMinimumHeight(d->heightForWidth(200));
        cv->addWidget(d, 0, Qt::AlignHCenter);
        // Pushes the switch to the bottom of the card, so the switches line up even when the
        // descriptions differ in length.
        cv->addStretch(1);
        auto* sw = new Switch("ACTIVAR", card);
        cv->addWidget(sw, 0, Qt::AlignHCenter);
        mods_[m.key] = sw;
        row->addWidget(card, 1);
    }
    v->addLayout(row);
    v->addStretch(1);
    return page;
}

QWidget* WelcomeModule::build_finish_step() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->addStretch(1);
    v->addWidget(icon_label(icons_, "circle-check", 96, Theme::SUCCESS, page), 0, Qt::AlignHCenter);
    v->addSpacing(10);
    auto* a = label("¡Configuración Exitosa!", 28, true, "text", page);
    auto* b = label("Bienvenido a la nueva era de gestión para su negocio.", 16, false, "secondary", page);
    auto* c = label("Haga clic en 'Finalizar' para acceder al Dashboard.", 14, false, "muted", page);
    for (QLabel* l : {a, b, c}) {
        l->setAlignment(Qt::AlignCenter);
        v->addWidget(l);
    }
    // Finishing makes the business e-mail the administrator's login name: nobody should find
    // "admin" refused at the next login without having been told.
    v->addSpacing(20);
    // Created empty: the e-mail is not known while the pages are being built, and show_step writes
    // the sentence later.
    login_label_ = label(QString(), 15, true, "primary", page);
    login_label_->setAlignment(Qt::AlignCenter);
    login_label_->setWordWrap(true);
    v->addWidget(login_label_);
    v->addStretch(1);
    return page;
}

// An index outside steps gives an empty string, which next_tab and prev_tab then treat as the
// first step.
QString WelcomeModule::current_step() const { return steps.value(pages_->currentIndex()); }

void WelcomeModule::show_step(int index) {
    // The sentence is rebuilt on each visit to the last page, so an e-mail corrected after going
    // back is picked up. A blank e-mail leaves the label empty.
    if (index == steps.size() - 1 && login_label_) {
        const QString email = entries_.at("empresa_email")->text();
        login_label_->setText(email.trimmed().isEmpty()
                                  ? QString()
                                  : QString("Desde ahora inicie sesión con el usuario «%1» y la contraseña maestra "
                                            "que eligió.")
                                        .arg(email));
    }
    pages_->setCurrentIndex(index);
    // Needed when the move came from the footer buttons, since the header was not clicked then and
    // would still mark the old step.
    header_->set_value(steps.value(index));
}

void WelcomeModule::select_step(const QString& step) {
    int i = steps.indexOf(step);
    // Text that is not one of the steps gives -1 and is ignored.
    if (i >= 0) show_step(i);
}

void WelcomeModule::set_next_button(bool finish) {
    next_btn_->setText(finish ? "Finalizar" : "Siguiente Paso");
    Theme::set_role(next_btn_, "btn", finish ? "success" : "primary");
}

void WelcomeModule::next_tab() {
    // indexOf gives -1 for an unknown step, which max turns into the first one. Naming int
    // explicitly lets the two arguments differ in type.
    int i = std::max<int>(0, steps.indexOf(current_step()));
    if (i == 0) {
        // Only leaving the first step is checked here. The checks run in order and the first that
        // fails supplies the single warning: an empty name hides a missing '@', and a password of
        // 3 characters is refused while one of 4 passes.
        QString warning;
        if (entries_.at("empresa_nombre")->text().isEmpty()) warning = "Ingrese nombre de empresa.";
        else if (!entries_.at("empresa_email")->text().contains('@')) warning = "Ingrese email válido.";
        else if (entries_.at("admin_password")->text().size() < 4) warning = "Contraseña muy corta.";
        if (!warning.isEmpty()) {
            dialogs().warning(this, "Atención", warning);
            return;
        }
    }
    if (i < steps.size() - 1) {
        show_step(i + 1);
        prev_btn_->setEnabled(true);
        // The button changes when the step being entered is the last: with three steps, going from
        // 0 to 1 keeps "Siguiente Paso" and going from 1 to 2 shows "Finalizar".
        set_next_button(i + 1 == steps.size() - 1);
        return;
    }
    // Reached only from the last step, where the same button means finish.
    finish_setup();
}

void WelcomeModule::prev_tab() {
    int i = std::max<int>(0, steps.indexOf(current_step()));
    if (i == 0) return;
    show_step(i - 1);
    // A step reached by going back has another one after it, so the button is never "Finalizar"
    // here.
    set_next_button(false);
    // Going from step 2 to 1 leaves the button on; going from 1 to 0 turns it off.
    prev_btn_->setEnabled(i - 1 > 0);
}

void WelcomeModule::finish_setup() {
    // Stricter than next_tab, which asks only for a name that is not empty: "AB" passes there and
    // is stopped here, before anything is written.
    if (entries_.at("empresa_nombre")->text().size() < 3) {
        dialogs().warning(this, "Atención", "Verifique el nombre de la empresa.");
        return;
    }
    // Setup counts as done only when everything it wrote was taken; otherwise the wizard stays,
    // and the next attempt writes it all again.
    auto write = [this](const std::string& key, const Value& value) -> Result {
        // An exception becomes a failed Result, so the code below has one kind of failure to test
        // and one way to stop.
        try {
            return db_.update_config(key, value);
        } catch (const std::exception& e) {
            return Result::failure(e.what());
        }
    };
    // Each field is sent as typed, empty ones included. The first refusal ends the whole method,
    // so neither the switches nor the completion flag are written after it.
    for (const std::string& key : entry_keys()) {
        Result r = write(key, entries_.at(key)->text().toStdString());
        if (!r.ok) {
            dialogs().error(this, "Error", "No se pudo guardar la configuración:\n" + QString::fromStdString(r.message));
            return;
        }
    }
    for (const std::string& key : mod_keys()) {
        // The switch state is stored as a number, 1 for on and 0 for off.
        Result r = write(key, mods_.at(key)->isChecked() ? 1 : 0);
        if (!r.ok) {
            dialogs().error(this, "Error", "No se pudo guardar la configuración:\n" + QString::fromStdString(r.message));
            return;
        }
    }
    // Must remain the last write: the flag is sent only after each field and switch was accepted,
    // so a run that stopped halfway is not marked as completed.
    Result done = write("setup_completado", 1);
    if (!done.ok) {
        dialogs().error(this, "Error", "No se pudo guardar la configuración:\n" + QString::fromStdString(done.message));
        return;
    }
    // Runs after the writes and before on_complete_, so the callback starts from a session that
    // has already been refreshed.
    auth_.refresh_session_data();
    dialogs().info(this, "Éxito", "¡Configuración completada!");
    // The callback may be empty, and calling an empty std::function throws.
    if (on_complete_) on_complete_();
}

}  // namespace vendara::ui
