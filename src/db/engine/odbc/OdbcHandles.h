// The ODBC handle plumbing of the driver: connections, statements prepared
// on them, their parameters and the columns of their results. Failures are
// mapped by the status function of the data source's profile.
#pragma once

#ifdef _WIN32
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "db/engine/DbDriver.h"
#include "db/engine/kit/BindByName.h"
#include "db/engine/kit/RowStore.h"
#include "db/engine/odbc/OdbcConnect.h"
#include "db/engine/sql/SqlStatement.h"

inline bool Odbc_Ok(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

OdbcDiag Odbc_GetDiag(SQLSMALLINT type, SQLHANDLE handle);

// The statuses of a session: a diagnostic record of the data source as
// Oracle's number (with the status function of its profile), and a
// connection found broken remembered, so that no further statement is sent
// on the session.
struct OdbcStatus {
  int (*map)(const char* state, long native, const char* message, SqlKind kind);
  int lost = 0;  // how the connection was lost, once it was (DbDriver::Lost)

  int Of(const OdbcDiag& d, SqlKind kind);
};

// One bound parameter's value, kept while the statement runs.
struct OdbcParam {
  int16_t s = 0;
  int32_t l = 0;
  double d = 0;
  std::string text;
  SQLLEN ind = 0;
};

struct OdbcStmt {
  SQLHSTMT h = nullptr;
  const SqlStatement* st = nullptr;
  std::vector<OdbcParam> params;
  bool described = false;
  std::vector<RowValKind> cols;  // the kind each column is read in
  ~OdbcStmt() {
    if (h != nullptr) SQLFreeHandle(SQL_HANDLE_STMT, h);
  }
};

struct OdbcConn {
  SQLHDBC dbc = nullptr;
  bool connected = false;
  std::unordered_map<std::string, std::unique_ptr<OdbcStmt>> prepared;

  ~OdbcConn() { Drop(); }
  void Drop();
};

// Connects `c` with a full connect string (wiped from memory afterwards).
// Returns 0, or a status with the connect's diagnostic in *diag.
int Odbc_ConnectRaw(SQLHENV env, const std::string& connect, OdbcConn* c, OdbcDiag* diag);

void Odbc_SetAutocommit(OdbcConn& c, bool on);
int Odbc_EndTran(OdbcConn& c, SQLSMALLINT how, OdbcStatus& status);

// A command of the driver's own, run once without preparing.
int Odbc_Direct(OdbcConn& c, const std::string& sql, OdbcStatus& status);

// The status of a statement handle's diagnostic.
int Odbc_StmtStatus(const OdbcStmt& s, SqlKind kind, OdbcStatus& status);

// The statement of `key` on connection c, prepared once.
int Odbc_Prepared(OdbcConn& c, const std::string& key, const SqlStatement* p, OdbcStmt** out, OdbcStatus& status);

// Binds the inputs by name, each marker taking its name's value (a TO_DATE
// stand-in converted by the driver).
int Odbc_Bind(OdbcStmt& s, const DbIn* in, int nin, BoundNames* names, OdbcStatus& status);

// Learns the kinds of the result's columns, once per statement; kindOf gives
// the kind a column of an SQL type is read in.
int Odbc_Describe(OdbcStmt& s, RowValKind (*kindOf)(SQLSMALLINT type), OdbcStatus& status);

// The kind a column of an SQL type is read in: numbers as binary integers or
// doubles (never through text, which a decimal comma of the site would
// break), everything else as text.
RowValKind Odbc_KindOfSqlType(SQLSMALLINT type);

// The current row's columns, read in their kinds. A text points into
// *texts, valid until the next read.
int Odbc_ReadRow(OdbcStmt& s, std::vector<RowVal>* row, std::vector<std::string>* texts, OdbcStatus& status);

// Puts a row read by Odbc_ReadRow into a store.
void Odbc_KeepRow(RowStore* rs, const std::vector<RowVal>& row);
