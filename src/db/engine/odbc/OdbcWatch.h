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

#include <vector>

// The process's connected stream sockets, taken before a driver connects:
// they are not the driver's, and a watch leaves them alone.
std::vector<int> OdbcWatch_Sockets();

// The driver `inner` (taken over) behind a watch of `answerMs` milliseconds
// per call, `before` the sockets of OdbcWatch_Sockets; `inner` itself where
// the system has no watch.
DbDriver* OdbcWatch_Wrap(DbDriver* inner, int answerMs, std::vector<int> before);

// The driver inside a watch; `driver` itself when it is not one.
DbDriver* OdbcWatch_Inner(DbDriver* driver);

// Seconds an ODBC session waits for any answer of its server, unless its
// data source sets "WelfrastAnswerTimeout".
constexpr int ODBC_ANSWER_TIMEOUT_S = 120;
