/*
 * Replaces message boxes with a log and prepared answers. Each question is recorded first and then
 * takes the front answer from the queue of its kind.
 */
#include "ui/support/scripted_dialogs.h"

namespace vendara::test {

void ScriptedDialogs::record(const QString& kind, const QString& title, const QString& text) {
    calls.push_back({kind, title, text});
    // The reference points into calls, so it stays valid only until another box is recorded or the
    // list is cleared.
    if (on_call) on_call(calls.back());
}

bool ScriptedDialogs::ask_yes_no(QWidget*, const QString& t, const QString& x) {
    record("question", t, x);
    // Checked after recording, so on_call can still queue the answer for the box that is open.
    if (yes_no_answers.empty()) return false;
    bool a = yes_no_answers.front();
    yes_no_answers.pop_front();
    return a;
}

std::optional<QString> ScriptedDialogs::ask_text(QWidget*, const QString& t, const QString& label, const QString&,
                                                 bool) {
    record("text", t, label);
    // A queued nullopt also means cancel, but it uses up one entry, so a cancel can be placed
    // between two answers.
    if (text_answers.empty()) return std::nullopt;
    auto a = text_answers.front();
    text_answers.pop_front();
    return a;
}

std::optional<QString> ScriptedDialogs::pick_folder(QWidget*, const QString& t, const QString& start) {
    record("folder", t, start);
    if (folder_answers.empty()) return std::nullopt;
    auto a = folder_answers.front();
    folder_answers.pop_front();
    return a;
}

std::optional<QString> ScriptedDialogs::pick_file(QWidget*, const QString& t, const QString& filter, bool,
                                                  const QString&) {
    record("file", t, filter);
    if (file_answers.empty()) return std::nullopt;
    auto a = file_answers.front();
    file_answers.pop_front();
    return a;
}

int ScriptedDialogs::count(const QString& kind, const QString& title) const {
    int n = 0;
    for (const auto& c : calls)
        if (c.kind == kind && c.title == title) ++n;
    return n;
}

}  // namespace vendara::test
