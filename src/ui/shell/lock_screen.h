#pragma once
#include <QWidget>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vendara::ui {

// What a locked terminal shows over the whole window: whose session it holds, the field for
// that user's password or PIN, and the user field another cashier changes to sign in instead.
class LockScreen : public QWidget {
    Q_OBJECT
public:
    LockScreen(QWidget* parent, const QString& nombre, const QString& usuario);

    void set_icon(const QPixmap& pixmap);
    QString username() const;
    QString secret() const;
    // Says why the attempt failed and empties the secret for the next one.
    void show_error(const QString& text);

    QLineEdit* user_field() const { return user_; }
    QLineEdit* secret_field() const { return secret_; }
    QPushButton* unlock_button() const { return unlock_; }
    QPushButton* logout_button() const { return logout_; }
    QLabel* error_label() const { return error_; }
    QLabel* owner_label() const { return owner_; }

signals:
    void unlock_requested();
    void logout_requested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow_user();

    QString usuario_;
    QFrame* card_;
    QLabel* icon_;
    QLabel* owner_;
    QLineEdit* user_;
    QLineEdit* secret_;
    QLabel* hint_;
    QLabel* error_;
    QPushButton* unlock_;
    QPushButton* logout_;
};

}  // namespace vendara::ui
