// A bound on every wait of an ODBC session on its server, for drivers that
// have none of their own: psqlODBC waits for an answer as long as the socket
// lives, and a proxy, NAT box or load balancer on the way keeps acknowledging
// for a far end that is long gone, so the kernel never ends that wait.
//
// The session's driver is wrapped: every call arms a watch with the
// session's answer bound and disarms it on return. A watch that runs out
// shuts down the process's database connections (every connected stream
// socket the driver opened), which makes the waiting call return with a
// communication failure. That call then returns ORA_RECV_TIMEOUT, and the
// session is lost (DbDriver::Lost): every later call returns
// ORA_NOT_CONNECTED without reaching the driver. Only POSIX systems that
// list a process's descriptors in /proc have the watch; elsewhere the driver
// is used as it is.
#pragma once

#include "db/engine/DbDriver.h"

#include <functional>
#include <vector>

// Opens a driver with `open` (which puts its status into *status) under a
// watch of `answerMs` milliseconds, and returns it behind a watch of that
// bound per call; the connect and the driver's set-up of the session wait
// for the server too. A connect that waited its bound fails with
// ORA_CONNECT_TIMEOUT. Where the system has no watch, the driver comes back
// as `open` made it.
DbDriver* OdbcWatch_Open(int answerMs, const std::function<DbDriver*(int*)>& open, int* status);

// The driver behind a watch, taken out of it (the watch ends); `driver`
// itself when it is not behind one. For a session that waits on no network.
DbDriver* OdbcWatch_Release(DbDriver* driver);

// The driver inside a watch; `driver` itself when it is not one.
DbDriver* OdbcWatch_Inner(DbDriver* driver);

// Seconds an ODBC session waits for any answer of its server, unless its
// data source sets "WelfrastAnswerTimeout".
constexpr int ODBC_ANSWER_TIMEOUT_S = 120;
