#pragma once
#include <optional>
#include <vector>

#include "records/user.h"
#include "repositories/base_repository.h"

namespace vendara {

// User accounts with bcrypt passwords; legacy SHA-256 hashes move to bcrypt at the first login.
class UserRepository : public BaseRepository {
public:
    using BaseRepository::BaseRepository;
    // The main administrator: never deleted, never without an administrator role.
    static constexpr int64_t MAIN_ADMIN_ID = MAIN_ADMIN_USER_ID;

    // By login name or e-mail, first in key order. Throws DbError when the database fails.
    std::optional<LoginResult> login(const std::string& u, const std::string& p);
    std::vector<UserRow> get_users(const std::string& search = "", std::optional<int64_t> user_id = std::nullopt);
    Result add_user(const std::string& u, const std::string& p, const std::string& n, const std::string& a,
                    const std::string& e, const std::string& r_name);
    Result update_user(int64_t uid, const std::string& u, const std::string& p, const std::string& n,
                       const std::string& a, const std::string& e, const std::string& r_name);
    Result delete_user(int64_t uid);

    // A sign-in with the waiting rule: five failures of a user in a row make every next attempt
    // wait 30 seconds (the clock), told in `message`. Each failure is counted and written to
    // the audit trail as `accion` in one transaction. With `accept_pin`, the user's 4–6 digit
    // PIN is taken too (the lock screen, a supervisor's approval). Throws DbError.
    struct SignIn {
        std::optional<LoginResult> user;
        std::string message;  // why not, when not
        int wait_seconds = 0;
    };
    static constexpr int MAX_FAILED_SIGN_INS = 5;
    static constexpr int SIGN_IN_WAIT_SECONDS = 30;
    SignIn sign_in(const std::string& u, const std::string& secret, bool accept_pin, const std::string& terminal,
                   const std::string& accion);
    // Sets (or, with an empty text, removes) the user's quick-unlock PIN: 4 to 6 digits.
    Result set_pin(int64_t usuario_id, const std::string& pin);
    static std::optional<std::string> pin_refusal(const std::string& pin);

    static std::string hash_password(const std::string& password);
    bool check_password(const std::string& password, const std::string& hashed, std::optional<int64_t> user_id);
    void migrate_to_bcrypt(int64_t user_id, const std::string& password);

private:
    int64_t role_id(UniversalConnection& conn, const std::string& r_name);
};

}  // namespace vendara
