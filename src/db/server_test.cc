// The layer against a real Firebird server (the test script starts one on
// 127.0.0.1:3055 and exports its settings). Skipped without it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "db/connection.h"
#include "db/error.h"
#include "db/query.h"
#include "db/testing/fresh_database.h"

namespace db {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::ThrowsMessage;

// GTEST_SKIP in SetUp skips the test body when ServerParams finds no server database.
class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::optional<ConnectionParams> params = testing::ServerParams();
    if (!params) GTEST_SKIP() << "PELPRINT_FB_SERVER_DB is not set";
    params_ = *params;
  }
  ConnectionParams params_;
};

TEST_F(ServerTest, ConnectsAsTheUserAndSpeaksWin1252) {
  // Each protocol name must still arrive over TCP and keep WIN1252.
  for (const char* protocol : {"firebird", "firebird-1.5", "firebird-3.0"}) {
    SCOPED_TRACE(protocol);
    Connection connection(params_);
    connection.params().protocol = protocol;
    connection.Connect();
    Query q(connection);
    // :t appears twice and takes the same bound value each time; OCTET_LENGTH counts bytes, not
    // characters.
    q.SetSql(
        "SELECT CURRENT_USER AS U, MON$REMOTE_PROTOCOL AS P, "
        "CAST(:t AS VARCHAR(20)) AS T, OCTET_LENGTH(CAST(:t AS VARCHAR(20))) AS L "
        "FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION");
    // Eleven characters, six symbols and five spaces, so L of 11 shows each went as one byte.
    q.SetString("t", "ñ á º € ¿ ¡");
    q.Open();
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.FieldByName("U").AsString(), params_.user);
    EXPECT_THAT(q.FieldByName("P").AsString(), HasSubstr("TCP"));
    EXPECT_EQ(q.FieldByName("T").AsString(), "ñ á º € ¿ ¡");
    EXPECT_EQ(q.FieldByName("L").AsInteger(), 11);  // one byte per character
  }
}

TEST_F(ServerTest, AWrongPasswordGivesTheServersMessage) {
  Connection connection(params_);
  connection.params().password = "not-the-password";
  // The message must carry the server's text, must not echo the password and must fit on one line.
  EXPECT_THAT(
      [&] { connection.Connect(); },
      ThrowsMessage<Error>(AllOf(HasSubstr("Your user name and password are not defined"),
                                 Not(HasSubstr("not-the-password")), Not(HasSubstr("\n")))));
  // A failed Connect leaves the connection marked as not connected.
  EXPECT_FALSE(connection.Connected());
}

TEST_F(ServerTest, EmptyCredentialsNeverComeFromTheEnvironment) {
  // The environment holds the right credentials, so a Connect that fell back on them would succeed
  // and the expected throws would fail; EXPECT_THROW is non-fatal, so the unsetenv calls still
  // run.
  setenv("ISC_USER", params_.user.c_str(), 1);
  setenv("ISC_PASSWORD", params_.password.c_str(), 1);
  Connection no_user(params_);
  no_user.params().user.clear();
  no_user.params().password.clear();
  EXPECT_THROW(no_user.Connect(), Error);
  Connection no_password(params_);
  no_password.params().password.clear();
  EXPECT_THROW(no_password.Connect(), Error);
  unsetenv("ISC_USER");
  unsetenv("ISC_PASSWORD");
}

TEST_F(ServerTest, AClosedPortGivesTheClientsMessage) {
  Connection connection(params_);
  // Nothing is expected to listen on port 1, so the error comes from the client's network layer.
  connection.params().port = 1;
  EXPECT_THAT([&] { connection.Connect(); },
              ThrowsMessage<Error>(HasSubstr("Unable to complete network request")));
}

}  // namespace
}  // namespace db
