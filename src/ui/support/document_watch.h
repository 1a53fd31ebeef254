#pragma once
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include <optional>

#include "documents/print_service.h"
#include "support/gui_post.h"

namespace vendara {
class DatabaseManager;
}

namespace vendara::ui {

// Tells the operator, with a toast on `view`, how a document job ended: "{done_prefix}{file}"
// on success; "{failed_prefix}{error}" on failure, unless the print service has an observer of
// its own (the program's service reports every failure itself, so it is never said twice).
// `then` runs afterwards on the GUI thread. Nothing runs once `post` is detached (view gone).
void watch_document(QWidget* view, std::shared_ptr<GuiPost> post, const PrintService& printer, DocumentJob job,
                    const QString& done_prefix, const QString& failed_prefix,
                    std::function<void(const DocumentResult&)> then = {});

// The folder of the documents' root a kind of document goes to ("Ventas", "Cierres_Caja",
// "Reportes_Exportados"), as a path the operator can look for.
QString document_place(const char* subfolder);

// Opens a folder in the desktop's file manager; tests replace it to see what would be opened.
using DocumentFolderOpener = std::function<void(const QString& folder)>;
void set_document_folder_opener(DocumentFolderOpener opener);
void open_document_folder(const QString& folder);

// The business data a document prints, or none when it cannot be read (the document then
// prints its defaults).
std::optional<BusinessConfig> document_business_config(DatabaseManager& db);

// Starts a document job with `start` and watches it as above; when the job cannot even start,
// the "Error" box says "{failed_prefix}{error}" and the answer is false.
bool start_document(QWidget* view, std::shared_ptr<GuiPost> post, const PrintService& printer,
                    const std::function<DocumentJob()>& start, const QString& done_prefix,
                    const QString& failed_prefix);

}  // namespace vendara::ui
