#pragma once
#include <QString>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "widgets/dialogs.h"

namespace vendara::test {

// Dialogs for tests: records every box and answers questions from queues (an empty queue
// answers "no" / cancel). Nothing blocks.
class ScriptedDialogs : public vendara::ui::Dialogs {
public:
    struct Call {
        QString kind;  // "info", "warning", "error", "question", "text", "folder", "file"
        QString title;
        QString text;
    };

    void info(QWidget*, const QString& t, const QString& x) override { record("info", t, x); }
    // Recorded as "info"; pressing the action answers from action_answers (empty: "Aceptar").
    bool info_with_action(QWidget*, const QString& t, const QString& x, const QString&) override {
        record("info", t, x);
        if (action_answers.empty()) return false;
        const bool a = action_answers.front();
        action_answers.pop_front();
        return a;
    }
    void warning(QWidget*, const QString& t, const QString& x) override { record("warning", t, x); }
    void error(QWidget*, const QString& t, const QString& x) override { record("error", t, x); }
    bool ask_yes_no(QWidget*, const QString& t, const QString& x) override;
    std::optional<QString> ask_text(QWidget*, const QString& t, const QString& label, const QString& initial,
                                    bool password) override;
    std::optional<QString> pick_folder(QWidget*, const QString& t, const QString& start) override;
    // Recorded as "file" with the filter as its text.
    std::optional<QString> pick_file(QWidget*, const QString& t, const QString& filter, bool save,
                                     const QString& suggested) override;

    std::deque<bool> yes_no_answers;
    std::deque<std::optional<QString>> text_answers;
    std::deque<std::optional<QString>> folder_answers;
    std::deque<std::optional<QString>> file_answers;
    std::deque<bool> action_answers;
    std::vector<Call> calls;
    // Runs after each call is recorded (a test can look at the screen while the box is "open").
    std::function<void(const Call&)> on_call;

    const Call* last() const { return calls.empty() ? nullptr : &calls.back(); }
    // The calls of one kind with this title.
    int count(const QString& kind, const QString& title) const;
    void clear() { calls.clear(); }

private:
    void record(const QString& kind, const QString& title, const QString& text);
};

}  // namespace vendara::test
