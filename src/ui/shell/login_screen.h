/*
 * Declares a widget that gathers credentials and announces a login attempt without judging it; the
 * accessors lend out child widgets that stay owned by their Qt parent.
 */
#pragma once
#include <QWidget>

class QCheckBox;
class QFrame;
class QLineEdit;
class QPushButton;

namespace vendara::ui {

// The login card, centred on the window background. Return anywhere on it asks for the login.
class LoginScreen : public QWidget {
    Q_OBJECT
public:
    LoginScreen(QWidget* parent, const QString& remembered_user, const QString& remembered_password, bool remember);

    QString username() const;
    QString password() const;
    bool remember() const;
    QLineEdit* user_entry() const { return user_entry_; }
    QLineEdit* pass_entry() const { return pass_entry_; }
    QCheckBox* remember_check() const { return remember_; }
    QPushButton* login_button() const { return login_btn_; }
    QFrame* card() const { return card_; }

signals:
    // Carries no data, so a slot reads username(), password() and remember() when it arrives; it
    // fires for the button and for Return alike.
    void login_requested();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QFrame* card_;
    QLineEdit* user_entry_;
    QLineEdit* pass_entry_;
    QCheckBox* remember_;
    QPushButton* login_btn_;
};

}  // namespace vendara::ui
