#pragma once
#include <functional>
#include <optional>

#include "fiscal/fiscal_driver.h"
#include "fiscal/fiscal_outbox.h"
#include "records/fiscal_document.h"

namespace vendara::fiscal {

using DocumentBuilder = std::function<std::optional<FiscalDocument>(const FiscalDocumentRecord&)>;

// Issues what the outbox still owes on one machine, oldest first. Before each document it reads
// the machine's last number of that kind: when it is past the number kept before an earlier
// try, that try printed and only its answer was lost, so the document is recorded, not printed
// again. The number is kept (committed) before the machine is spoken to. A failure stops the
// run: the next documents wait behind it, in order.
FiscalIssueReport issue_waiting(FiscalOutbox& outbox, FiscalDriver& driver, const DocumentBuilder& build,
                                const Logger& logger);

}  // namespace vendara::fiscal
