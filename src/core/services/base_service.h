#pragma once
#include "util/log.h"

namespace vendara {

class DatabaseManager;

// Services hold business rules that span stores; they reach the stores through the facade.
class BaseService {
public:
    BaseService(DatabaseManager& db, Logger logger) : db_(db), logger_(std::move(logger)) {}
    virtual ~BaseService() = default;

protected:
    DatabaseManager& db_;
    Logger logger_;
};

}  // namespace vendara
