// Another program's connection to a database through ODBC, for the tests of
// a build without libpq (Windows under Wine): statements in autocommit,
// values and rows read back as text the way the libpq connection of the
// other builds gives them.
#pragma once

#ifdef _WIN32
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>

#include <string>
#include <variant>
#include <vector>

#include "DbFixture.h"

class OdbcOther {
 public:
  OdbcOther() = default;
  OdbcOther(const OdbcOther&) = delete;
  OdbcOther& operator=(const OdbcOther&) = delete;
  ~OdbcOther() { Close(); }

  // Connects with a full connect string; false with the reason.
  bool Connect(const std::string& connect, std::string* why) {
    Close();
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_)) ||
        !SQL_SUCCEEDED(SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0)) ||
        !SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_))) {
      *why = "no ODBC environment";
      return false;
    }
    std::vector<SQLCHAR> in(connect.begin(), connect.end());
    in.push_back(0);
    SQLCHAR out[1024];
    SQLSMALLINT outLen = 0;
    if (!SQL_SUCCEEDED(SQLDriverConnect(dbc_, nullptr, in.data(), SQL_NTS, out, sizeof out, &outLen,
                                        SQL_DRIVER_NOPROMPT))) {
      *why = "cannot connect through ODBC: " + Diag(SQL_HANDLE_DBC, dbc_);
      return false;
    }
    connected_ = true;
    return true;
  }
  bool connected() const { return connected_; }

  bool TryExec(const std::string& sql, std::string* error) { return TryExecArgs(sql, {}, error); }

  // Runs a text with "?" values: numbers bound as integers, texts as
  // character data for the server to read by its column's type.
  bool TryExecArgs(const std::string& sql, const std::vector<std::variant<int, std::string>>& args,
                   std::string* error) {
    SQLHSTMT st = nullptr;
    bool ok = Run(sql, args, &st, error);
    if (st != nullptr) SQLFreeHandle(SQL_HANDLE_STMT, st);
    return ok;
  }

  // Every row as text (NULL as "<null>"); false with the error.
  bool TryRows(const std::string& sql, SqlRows* rows, std::string* error) {
    SQLHSTMT st = nullptr;
    bool ok = Run(sql, {}, &st, error);
    if (ok) {
      SQLSMALLINT cols = 0;
      SQLNumResultCols(st, &cols);
      SQLRETURN rc;
      while ((rc = SQLFetch(st)) == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) {
        std::vector<std::string> row;
        for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(cols); ++c) row.push_back(Column(st, c));
        rows->push_back(row);
      }
      if (rc != SQL_NO_DATA) {
        *error = Diag(SQL_HANDLE_STMT, st);
        ok = false;
      }
    }
    if (st != nullptr) SQLFreeHandle(SQL_HANDLE_STMT, st);
    return ok;
  }

 private:
  bool Run(const std::string& sql, const std::vector<std::variant<int, std::string>>& args, SQLHSTMT* st,
           std::string* error) {
    if (!connected_) {
      *error = "not connected";
      return false;
    }
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, st))) {
      *error = Diag(SQL_HANDLE_DBC, dbc_);
      return false;
    }
    // Bound buffers stay put until the statement has run.
    std::vector<SQLINTEGER> ints(args.size());
    std::vector<SQLLEN> lens(args.size());
    for (std::size_t i = 0; i < args.size(); ++i) {
      SQLUSMALLINT n = static_cast<SQLUSMALLINT>(i + 1);
      SQLRETURN rc;
      if (std::holds_alternative<int>(args[i])) {
        ints[i] = std::get<int>(args[i]);
        lens[i] = 0;
        rc = SQLBindParameter(*st, n, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &ints[i], 0, &lens[i]);
      } else {
        const std::string& s = std::get<std::string>(args[i]);
        lens[i] = static_cast<SQLLEN>(s.size());
        rc = SQLBindParameter(*st, n, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, s.size() + 1, 0,
                              const_cast<char*>(s.c_str()), lens[i], &lens[i]);
      }
      if (!SQL_SUCCEEDED(rc)) {
        *error = Diag(SQL_HANDLE_STMT, *st);
        return false;
      }
    }
    std::vector<SQLCHAR> text(sql.begin(), sql.end());
    text.push_back(0);
    SQLRETURN rc = SQLExecDirect(*st, text.data(), SQL_NTS);
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO && rc != SQL_NO_DATA) {
      *error = Diag(SQL_HANDLE_STMT, *st);
      return false;
    }
    error->clear();
    return true;
  }

  // A column of the current row as text, read in pieces of any length.
  static std::string Column(SQLHSTMT st, SQLUSMALLINT c) {
    std::string value;
    char buf[512];
    for (;;) {
      SQLLEN ind = 0;
      SQLRETURN rc = SQLGetData(st, c, SQL_C_CHAR, buf, sizeof buf, &ind);
      if (rc == SQL_NO_DATA) break;
      if (!SQL_SUCCEEDED(rc)) return "<error: " + Diag(SQL_HANDLE_STMT, st) + ">";
      if (ind == SQL_NULL_DATA) return "<null>";
      const bool more = ind == SQL_NO_TOTAL || ind >= static_cast<SQLLEN>(sizeof buf);
      value.append(buf, more ? sizeof buf - 1 : static_cast<std::size_t>(ind));
      if (!more) break;
    }
    return value;
  }

  static std::string Diag(SQLSMALLINT type, SQLHANDLE h) {
    SQLCHAR state[6] = {0};
    SQLCHAR message[1024] = {0};
    SQLINTEGER native = 0;
    SQLSMALLINT len = 0;
    if (!SQL_SUCCEEDED(SQLGetDiagRec(type, h, 1, state, &native, message, sizeof message, &len))) return "?";
    return std::string(reinterpret_cast<char*>(state)) + " " + reinterpret_cast<char*>(message);
  }

  void Close() {
    if (dbc_ != nullptr) {
      if (connected_) SQLDisconnect(dbc_);
      SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    }
    if (env_ != nullptr) SQLFreeHandle(SQL_HANDLE_ENV, env_);
    dbc_ = nullptr;
    env_ = nullptr;
    connected_ = false;
  }

  SQLHENV env_ = nullptr;
  SQLHDBC dbc_ = nullptr;
  bool connected_ = false;
};
