#pragma once
// The runner process's side of the protocol (RunnerProtocol.h): it loads the
// user's file it is asked to, runs the fourteen tests, the strict check, the
// timing run and the steadier figure on the rows it is asked for -- the same
// library code the tool runs on its built-in rows -- and sends back the
// results as records. Beside the serving thread a reporter thread -- the
// only one that may use the socket (runner/RunnerSandbox.h) -- reads the
// requests, sends the answers the serving thread hands it, and reports every
// quarter second how far the serving thread's guarded calls have got, so
// that the tool can tell a hung call from a slow one and notice a thread
// that ended. After every request the runner looks at what the routine may
// have left behind (a process or thread of its own, blocked signals, a
// changed handler); then the answer is Broken and the runner ends, so that
// the next row gets a fresh process.

// Serves requests on the socket `fd` until Quit or the end of the stream;
// returns the process's exit code. `withoutNamespace` says why the runner
// has no user namespace of its own (empty when it has), for the Hello.
#include <string>
int ServeRunnerRequests(int fd, const std::string& withoutNamespace);
