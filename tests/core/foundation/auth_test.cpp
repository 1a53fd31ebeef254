/*
 * Checks accounts from the stored password hash up to the logged-in session, on each database
 * engine. Most cases open a facade on a temporary store, write users through it and log in through
 * AuthSystem, which keeps the current user between calls. Where the stored form of a password
 * matters, the tests read or overwrite the column directly. The last tests need no store and cover
 * the role names and the hash functions alone.
 */
#include <gtest/gtest.h>

#include "auth.h"
#include "password_hash.h"
#include "support/engine_fixture.h"
#include "support/facade_fixture.h"

using namespace vendara;
using namespace vendara::test;

class AuthTest : public EngineTest {
protected:
    // Reads the column as stored, since logins alone cannot show whether a password is kept as a
    // digest or as bcrypt. The user must exist, because the first row is taken unchecked.
    std::string stored_hash(DatabaseManager& db, int64_t id) {
        return db.get_raw_data("SELECT usuario_clave FROM usuario WHERE usuario_id = %s", {id})[0][0].as_text();
    }
};

TEST_P(AuthTest, LegacyAdministratorIsMovedToBcryptAtTheFirstLogin) {
    FacadeOptions o;
    // Fixes the seeded administrator's password, so the test can store its digest and log in with
    // it.
    o.initial_admin_password = "Clave-Inicial";
    auto db = make_facade(config, data_dir->path(), o);
    // A store of an earlier version kept the seeded password as an unsalted digest.
    {
        auto conn = db->get_connection();
        conn.execute("UPDATE usuario SET usuario_clave = %s WHERE usuario_id = 1", {sha256_hex("Clave-Inicial")});
        // Without the commit, the logins below, which go through the facade, would not see the
        // digest.
        conn.commit();
    }
    EXPECT_EQ(stored_hash(*db, 1), sha256_hex("Clave-Inicial"));
    AuthSystem auth(*db);
    EXPECT_FALSE(auth.authenticate("admin", "admin").ok);
    auto r = auth.authenticate("admin", "Clave-Inicial");
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.message, "Cargando sistema...");
    // rfind() with position 0 tests for a prefix: the login replaced the digest with a bcrypt hash
    // of cost 12.
    EXPECT_EQ(stored_hash(*db, 1).rfind("$2b$12$", 0), 0u);
    ASSERT_TRUE(auth.current_user);
    EXPECT_EQ(auth.current_user->id, 1);
    EXPECT_EQ(auth.current_user->nombre, "Administrador");
    EXPECT_EQ(auth.current_user->rol, "admin");
    EXPECT_TRUE(auth.is_admin());
    // The second login verifies with bcrypt.
    std::string h = stored_hash(*db, 1);
    EXPECT_TRUE(auth.authenticate("admin", "Clave-Inicial").ok);
    // Hashing again would use a new salt and give a different text, so an equal hash proves the
    // second login rewrote nothing.
    EXPECT_EQ(stored_hash(*db, 1), h);
}

TEST_P(AuthTest, WrongPasswordOrUnknownUserGiveTheSameRefusal) {
    auto db = make_facade(config, data_dir->path());
    AuthSystem auth(*db);
    ASSERT_TRUE(db->add_user("ana", "secreto", "Ana", "Pérez", "ana@x.com", "vendedor").ok);
    // Wrong case, unknown user and empty password must give the same message, so that the refusal
    // does not reveal which login names exist.
    for (auto [u, p] : {std::pair{"ana", "SECRETO"}, std::pair{"nadie", "x"}, std::pair{"ana", ""}}) {
        auto r = auth.authenticate(u, p);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, "Usuario o contraseña incorrectos");
    }
    EXPECT_FALSE(auth.current_user);
    EXPECT_FALSE(auth.is_admin());
    // A bcrypt hash never falls back to the digest comparison.
    auto conn = db->get_connection();
    conn.execute("UPDATE usuario SET usuario_clave = %s WHERE usuario_usuario = 'ana'", {bcrypt_hash("otra")});
    conn.commit();
    EXPECT_FALSE(db->login("ana", "secreto").has_value());
}

TEST_P(AuthTest, EmailLogsInLikeTheLoginName) {
    auto db = make_facade(config, data_dir->path());
    ASSERT_TRUE(db->add_user("ana", "secreto", "Ana", "Pérez", "ana@x.com", "vendedor").ok);
    AuthSystem auth(*db);
    EXPECT_TRUE(auth.authenticate("ana@x.com", "secreto").ok);
    // The session keeps the name that was typed, here the address, and not the login name stored
    // for the account.
    EXPECT_EQ(auth.current_user->usuario, "ana@x.com");
    EXPECT_EQ(auth.current_user->rol, "vendedor");
    EXPECT_FALSE(auth.is_admin());
}

TEST_P(AuthTest, UserStoreWrites) {
    auto db = make_facade(config, data_dir->path());
    EXPECT_EQ(db->add_user("luis", "pw1", "Luis", "Gil", "l@x.com", "no-such-role").message, "Usuario creado con éxito");
    auto users = db->get_users("lui");
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0].rol_nombre, "vendedor");  // an unknown role name gives role 2
    // A login name already in use is refused with a message, even if every other field differs.
    auto dup = db->add_user("luis", "pw", "Otro", "", "", "admin");
    EXPECT_FALSE(dup.ok);
    EXPECT_FALSE(dup.message.empty());
    int64_t id = users[0].usuario_id;
    std::string h = db->get_raw_data("SELECT usuario_clave FROM usuario WHERE usuario_id = %s", {id})[0][0].as_text();
    // An empty password means keep the current one: the hash must stay the same and the old
    // password must still work under the new login name.
    EXPECT_TRUE(db->update_user(id, "luis2", "", "Luis", "Gil", "l@x.com", "admin").ok);
    EXPECT_EQ(db->get_raw_data("SELECT usuario_clave FROM usuario WHERE usuario_id = %s", {id})[0][0].as_text(), h);
    EXPECT_TRUE(db->login("luis2", "pw1").has_value());
    EXPECT_EQ(db->get_users("", id)[0].rol_nombre, "admin");
    EXPECT_TRUE(db->update_user(id, "luis2", "pw2", "Luis", "Gil", "l@x.com", "admin").ok);
    EXPECT_TRUE(db->login("luis2", "pw2").has_value());
    EXPECT_EQ(db->delete_user(id).message, "Usuario eliminado");
    EXPECT_TRUE(db->get_users("", id).empty());
    // A search term is a parameter, not SQL.
    EXPECT_TRUE(db->get_users("' OR '1'='1").empty());
}

TEST_P(AuthTest, TheMainAdministratorIsNeverDeletedNorDemoted) {
    auto db = make_facade(config, data_dir->path());
    Result del = db->delete_user(1);
    EXPECT_FALSE(del.ok);
    EXPECT_EQ(del.message, "No se puede eliminar la cuenta de Administrador principal.");
    // An unknown role name is tried too, because it falls back to the seller role and would demote
    // the administrator just as surely as naming that role.
    for (const char* role : {"vendedor", "no-such-role"}) {
        SCOPED_TRACE(role);
        Result r = db->update_user(1, "admin", "", "Administrador", "", "", role);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, "El administrador principal no puede dejar de ser administrador.");
    }
    EXPECT_EQ(db->get_users("", 1).at(0).rol_nombre, "admin");
    // Everything else about the account may change.
    EXPECT_TRUE(db->update_user(1, "jefe", "", "Jefa", "Díaz", "j@x.com", "admin").ok);
    EXPECT_EQ(db->get_users("", 1).at(0).usuario_usuario, "jefe");
}

TEST_P(AuthTest, RefreshSessionDataFollowsTheDatabase) {
    auto db = make_facade(config, data_dir->path());
    ASSERT_TRUE(db->add_user("ana", "pw", "Ana", "", "", "vendedor").ok);
    AuthSystem auth(*db);
    ASSERT_TRUE(auth.authenticate("ana", "pw").ok);
    int64_t id = auth.current_user->id;
    // Changed elsewhere (another terminal, acting for the program): a seller cannot promote herself.
    auto elsewhere = make_facade(config, data_dir->path());
    // The second facade works on the same store, so the session held by auth knows nothing of the
    // change until it is refreshed.
    ASSERT_TRUE(elsewhere->update_user(id, "ana", "", "Ana María", "", "", "admin").ok);
    auth.refresh_session_data();
    EXPECT_EQ(auth.current_user->nombre, "Ana María");
    EXPECT_TRUE(auth.is_admin());
    EXPECT_EQ(auth.current_user->usuario, "ana");
    elsewhere->delete_user(id);
    auth.refresh_session_data();
    // With the row gone, a refresh finds nothing to copy and leaves the session as it was. Only
    // logout() empties it.
    EXPECT_EQ(auth.current_user->nombre, "Ana María");
    auth.logout();
    EXPECT_FALSE(auth.current_user);
}

VENDARA_ENGINES(AuthTest);

TEST(AdminRoles, AnyCaseOfTheAdministratorNames) {
    for (const char* r : {"admin", "ADMIN", "Administrador", "super admin", "Super Admin"})
        EXPECT_TRUE(AuthSystem::is_admin_role(r)) << r;
    // Apart from case the match is exact: a trailing space or a missing space between the words is
    // enough to be refused.
    for (const char* r : {"vendedor", "", "superadmin", "admin "}) EXPECT_FALSE(AuthSystem::is_admin_role(r)) << r;
}

TEST(PasswordHash, BcryptCost12AndDamagedHashes) {
    std::string h = bcrypt_hash("contraseña");
    EXPECT_EQ(h.rfind("$2b$12$", 0), 0u);
    // A bcrypt text has a fixed length: 7 characters of prefix, 22 of salt and 31 of hash.
    EXPECT_EQ(h.size(), 60u);
    EXPECT_NE(bcrypt_hash("contraseña"), h);  // fresh salt every time
    EXPECT_EQ(bcrypt_verify("contraseña", h), true);
    EXPECT_EQ(bcrypt_verify("contrasena", h), false);
    // A damaged hash gives an empty optional, which callers can tell apart from false, the answer
    // for a wrong password.
    EXPECT_FALSE(bcrypt_verify("x", "$2b$12$short").has_value());
    EXPECT_EQ(sha256_hex("admin"), "8c6976e5b5410415bde908bd4dee15dfb167a9c873fc4bb8a81f6f2ab448a918");
}
