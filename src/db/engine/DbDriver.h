// The database client layer. Statement functions (DbMel, Dbstd) hand the
// system's own Oracle statement texts to this layer together with their bound
// inputs and outputs; a driver per engine runs them.
//
// What every driver does with a statement text:
//  - an embedded "into :b0:b1,:b2:b3,..." list (single-row selects) is split
//    off; each ":bX:bY" pair is one output (value and indicator);
//  - the remaining ":bN" names are inputs, bound by name: a name used twice
//    is one value; every name in the text must be supplied and no other;
//  - each distinct text is prepared once per session and reused;
//  - Oracle's dialect (TO_CHAR, TO_DATE, sysdate, trunc(sysdate), CONCAT,
//    a date plus a number of days, the KzSystem. qualifier) is translated
//    where the engine needs it;
//  - results map onto the status codes of DbStatus.h.
//
// Values as they cross the layer:
//  - NULL read: a number gives 0, a text (a formatted date included) gives
//    the empty text;
//  - nothing read is ever cut or rounded. A column that cannot be read into
//    its output field without loss is a row fault (Db_RowFault in
//    DbStatus.h), the status of its row, the same through every driver
//    (the conversions are DbVal_* and Ora_*):
//      ORA_DATE_LITERAL (-1861)  a date asked for by TO_CHAR whose stored
//                                form is no valid date (engines that keep
//                                dates as text);
//      ORA_NUMBER (-1722)        a whole-number or amount field from a text
//                                that is no decimal number (also the empty
//                                text);
//      ORA_INT_OVERFLOW (-1455)  a whole number outside its field;
//      ORA_TRUNCATED (-1406)     a number with a fraction for a whole-number
//                                field, a text longer than its field or
//                                holding a zero byte;
//    a row whose columns all convert is delivered whole;
//  - a stored date that is no valid date matches no condition on TO_CHAR of
//    it (as NULL would): the statement goes on with the other rows. A cursor
//    whose open passed over such rows reports them with its first fetch, as
//    one ORA_DATE_LITERAL fetch that names no row (every output cleared),
//    and then delivers its rows; a single-row statement does not report them;
//  - TO_DATE of an empty or all-blank text writes NULL.
//
// Row faults. A single-row select with a row fault returns it and writes no
// output. A cursor fetch with a row fault returns it, passes the row and
// writes the outputs as far as they converted: each output whose column
// converted receives it, each other one is cleared (empty text, 0), so that
// the caller can name the row in its log entry; it must not use the row
// otherwise. The next fetch delivers the next row. Any other failure of a
// fetch is one of the cursor: that fetch returns it, the later ones return
// ORA_FETCH_SEQUENCE (-1002) and no further row.
//
// Cursors: one instance per cursor id. A cursor reads as of its open (rows
// changed or deleted meanwhile by this session or by others are delivered as
// they were) and stays open across the commits of the writes made meanwhile.
// The drivers take the rows at the open into the cursor's own store (memory,
// then a temporary file; kit/RowStore.h), so no read transaction stays open
// behind a cursor and memory does not grow with the result; only the ODBC
// driver outside a trial reads a cursor from a connection of its own (or,
// on Oracle, from the session), a fetch's worth of rows at a time.
//
// The engine layer is a stack, each folder a library of its own:
//   this folder  the interface (DbDriver.h, DbStatus.h);
//   sql/         statement analysis, the dialects, values and dates: no
//                engine library;
//   kit/         what the drivers share: the write shape's savepoints,
//                binding by name, row conversion, the statement cache, the
//                cursors' stores, the run lock file, the benchmark's trace;
//   sqlite/, pg/, odbc/   one driver per client library, none including
//                another's header;
//   session/     the session (DbSession.h) and the opener that picks a
//                driver by the service text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "db/engine/DbStatus.h"

enum class DbType : int { Int16, Int32, Double, Text };

// One input value, bound to the ":name" of the statement text.
struct DbIn {
  const char* name;   // bind name without the colon, e.g. "b0"
  DbType type;
  const void* value;  // int16_t, int32_t, double or zero-terminated char
};

// One output value, in the order of the select list.
struct DbOut {
  DbType type;
  void* value;        // int32_t, double or char[width]
  int width;          // bytes of a text field, terminator included
};

inline DbIn DbInShort(const char* name, const int16_t& v) { return {name, DbType::Int16, &v}; }
inline DbIn DbInInt(const char* name, const int32_t& v) { return {name, DbType::Int32, &v}; }
inline DbIn DbInDbl(const char* name, const double& v) { return {name, DbType::Double, &v}; }
inline DbIn DbInTxt(const char* name, const char* v) { return {name, DbType::Text, v}; }

inline DbOut DbOutInt(int32_t& v) { return {DbType::Int32, &v, 0}; }
inline DbOut DbOutDbl(double& v) { return {DbType::Double, &v, 0}; }
template <std::size_t N>
inline DbOut DbOutTxt(char (&v)[N]) { return {DbType::Text, v, static_cast<int>(N)}; }

// The program's cursors; each exists once per session.
enum DbCursor : int {
  CUR_MRK_KNG = 0,     // marker queue
  CUR_NZA_PKEY,        // work rows of a marker
  CUR_NZA_UNTERBR,     // interruption rows within a work row
  CUR_MLT_PKEY,        // one timeline
  CUR_EMO_PAUSEN,      // break plan of a shift model
  CUR_BAK_ZEITRAUM,    // calendar days of a period
  CUR_ZTG_AZVTAG,      // working-time model of a person and day
  CUR_BUP_ABRTAG,      // bookings inside a day frame
  CUR_PSE_PKEY,        // entries of a break model
  CUR_COUNT
};

class DbDriver {
 public:
  virtual ~DbDriver() = default;

  // Runs one statement that is not a cursor: savepoint, "rollback  to",
  // commit, insert, update, delete, or a single-row select whose outputs are
  // given by its into list. A single-row select writes its outputs only on
  // status 0; it returns 1403 for no row and -1422 for several rows. An
  // update or delete that touches no row returns 1403.
  virtual int Execute(const char* sql, const DbIn* in, int nin, const DbOut* out, int nout) = 0;

  // The single-row write shape: runs `savepoint` (its status not examined),
  // the write `sql` with its inputs, then commits on 0 or runs `rollback`
  // (its status not examined) otherwise, and returns the write's status.
  // `savepoint` is "savepoint X" and `rollback` "rollback  to X". The
  // default runs the four steps through Execute and Commit, one after the
  // other; a driver may send them together, as long as statuses, values and
  // the database's state come out as they do here.
  virtual int Write(const char* savepoint, const char* sql, const char* rollback, const DbIn* in, int nin) {
    Execute(savepoint, nullptr, 0, nullptr, 0);
    int status = Execute(sql, in, nin, nullptr, 0);
    if (status == DB_OK) {
      Commit();
    } else {
      Execute(rollback, nullptr, 0, nullptr, 0);
    }
    return status;
  }

  // Opens (re-opens) cursor `cursor` on a select without an into list.
  virtual int OpenCursor(int cursor, const char* sql, const DbIn* in, int nin) = 0;
  // Fetches the next row; writes the outputs on status 0 (and, partly, on a
  // row fault, see above); 1403 after the last row; -1001 when the cursor is
  // not open.
  virtual int FetchCursor(int cursor, const DbOut* out, int nout) = 0;
  virtual int CloseCursor(int cursor) = 0;

  // Commits the session's open work.
  virtual int Commit() = 0;

  // The run lock: at most one batch run works on a database at a time.
  // Takes the database's one run lock for this session, waiting for it as
  // long as the engine waits for any other lock (about 5 s, so that a run
  // whose predecessor is just ending is let in), and holds it through every
  // commit and rollback until the session ends: the
  // driver is deleted, the process ends or dies, or the connection is lost
  // (a driver never re-opens the session's connection behind the caller's
  // back, so a lost lock is never mistaken for a held one). Returns DB_OK
  // when this session holds it (again DB_OK when asked again),
  // ORA_RESOURCE_BUSY when another session still holds it after the wait,
  // another negative status
  // when it cannot be taken. The default is for an engine that offers no
  // such lock: it returns DB_NOTFOUND, nothing is held, and the caller must
  // not take its runs for kept apart.
  virtual int LockRun() { return DB_NOTFOUND; }

  // The session's connection to its server is known to be gone: it broke
  // (ORA_EOF_COMM), or an answer did not come within the session's bound
  // (ORA_RECV_TIMEOUT; the driver then closes the connection itself, so that
  // nothing it sent can still take effect later). Every further statement
  // fails with ORA_NOT_CONNECTED. DB_OK while the session is usable; an
  // embedded engine never loses its session.
  virtual int Lost() { return DB_OK; }

  // Opens the session's connection anew after a loss, with the service and
  // login it was opened with, trying for a bounded time (about a minute: at
  // once, then after growing pauses; a refused login ends the tries), and
  // has the server end what is left of the lost one (its open transaction
  // is undone and its locks, the run lock among them, are freed). The
  // cursors' rows taken before the loss are kept, so a cursor open then
  // goes on delivering them; prepared statements, savepoints and the run
  // lock are not carried over: the caller takes the run lock again. Returns
  // DB_OK, or the status of the last failed connect (the session stays
  // lost). A driver that cannot do this keeps the default:
  // ORA_UNIMPLEMENTED, and the caller ends its work on the lost session.
  virtual int Reconnect() { return ORA_UNIMPLEMENTED; }

  // Prepares a statement without running it (the operators' check): the
  // text is analysed, translated and handed to the engine, which resolves its
  // tables and columns; an engine that defers this to the run is made to
  // describe the statement. `in` gives the inputs' names and types. A select
  // whose columns do not match its into list gives ORA_SELECT_LIST. Returns
  // 0, or the status with the engine's message in *message. Changes nothing
  // in the database.
  virtual int Prepare(const char* sql, const DbIn* in, int nin, std::string* message) {
    (void)sql;
    (void)in;
    (void)nin;
    if (message != nullptr) *message = "this driver cannot prepare without running";
    return -600;
  }

  // A trial: everything the session writes from TrialBegin on is undone by
  // TrialRollback and none of it is ever committed (welfrast-admin explain
  // runs the batch's own steps this way). While a trial lasts:
  //  - Commit keeps the work open and returns 0;
  //  - cursors read as always, on the session's own connection and whole at
  //    the open, so they see the trial's uncommitted writes of that moment;
  //  - "savepoint X" and "rollback  to X" work as always, inside the trial;
  //  - should the engine end the trial's transaction by itself, every further
  //    statement and cursor open is refused (ORA_INTERNAL) instead of
  //    running unguarded.
  // TrialBegin needs a session without open work or open cursors. A driver
  // that cannot hold a trial keeps the defaults: TrialBegin refuses with
  // ORA_UNIMPLEMENTED and nothing changes.
  virtual int TrialBegin() { return ORA_UNIMPLEMENTED; }
  // Undoes every write since TrialBegin, closes the cursors and ends the
  // trial. ORA_UNIMPLEMENTED without a trial.
  virtual int TrialRollback() { return ORA_UNIMPLEMENTED; }
};
