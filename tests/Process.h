// Starting the real programs (and helper programs) from the tests, the same
// on POSIX (fork/exec) and on Windows (CreateProcess): a working directory,
// stdout and stderr into files, variables added to the inherited environment.
#pragma once

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

class Process {
 public:
  Process() = default;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process() {
    if (Running()) Kill();
    Forget();
  }

  // Starts `program` with `args` in `cwd`. stdout goes to `outFile` and
  // stderr to `outFile` + ".err" (both left alone when `outFile` is empty);
  // `env` entries ("NAME=value") replace or add to the inherited ones.
  bool Start(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
             const std::string& outFile, const std::vector<std::string>& env = {}) {
#ifdef _WIN32
    // The build's programs are named without ".exe" by the tests.
    std::string exe = program;
    if (exe.size() < 4 || _stricmp(exe.c_str() + exe.size() - 4, ".exe") != 0) exe += ".exe";
    std::string cmd = Quote(exe);
    for (const std::string& a : args) cmd.append(1, ' ').append(Quote(a));
    std::string block = EnvironmentBlock(env);
    std::string dir = cwd;
    for (char& c : dir) {
      if (c == '/') c = '\\';
    }
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE out = INVALID_HANDLE_VALUE, err = INVALID_HANDLE_VALUE;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    if (!outFile.empty()) {
      out = CreateFileA(outFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, CREATE_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
      err = CreateFileA((outFile + ".err").c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (out == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE) {
        if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
        if (err != INVALID_HANDLE_VALUE) CloseHandle(err);
        return false;
      }
      si.dwFlags = STARTF_USESTDHANDLES;
      si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
      si.hStdOutput = out;
      si.hStdError = err;
    }
    PROCESS_INFORMATION pi{};
    BOOL ok = CreateProcessA(exe.c_str(), cmd.data(), nullptr, nullptr, TRUE, 0, block.data(), dir.c_str(), &si, &pi);
    if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
    if (err != INVALID_HANDLE_VALUE) CloseHandle(err);
    if (!ok) return false;
    CloseHandle(pi.hThread);
    process_ = pi.hProcess;
    return true;
#else
    // Everything the child needs is built before the fork: tests may run
    // threads of their own meanwhile.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (char** e = environ; *e != nullptr; ++e) {
      bool replaced = false;
      for (const std::string& add : env) {
        std::size_t eq = add.find('=');
        if (std::strncmp(*e, add.c_str(), eq + 1) == 0) replaced = true;
      }
      if (!replaced) envp.push_back(*e);
    }
    for (const std::string& add : env) envp.push_back(const_cast<char*>(add.c_str()));
    envp.push_back(nullptr);
    const std::string errFile = outFile + ".err";
    pid_t pid = fork();
    if (pid == 0) {
      if (chdir(cwd.c_str()) != 0) _exit(126);
      if (!outFile.empty()) {
        int o = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int e = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0) _exit(126);
        close(o);
        close(e);
      }
      execve(program.c_str(), argv.data(), envp.data());
      _exit(127);
    }
    if (pid < 0) return false;
    pid_ = pid;
    return true;
#endif
  }

  bool Running() {
#ifdef _WIN32
    return process_ != nullptr && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT;
#else
    if (pid_ <= 0 || exited_) return false;
    int status = 0;
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      exited_ = true;
      code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      return false;
    }
    return r == 0;
#endif
  }

  // Waits for the end; the exit code, or -1 when the process did not end
  // within `limit` (it is then killed) or died of a signal.
  int Wait(std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    auto deadline = std::chrono::steady_clock::now() + limit;
#ifdef _WIN32
    if (process_ == nullptr) return -1;
    for (;;) {
      if (WaitForSingleObject(process_, 5) == WAIT_OBJECT_0) break;
      if (std::chrono::steady_clock::now() > deadline) {
        Kill();
        return -1;
      }
    }
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    Forget();
    return static_cast<int>(code);
#else
    if (pid_ <= 0) return -1;
    while (Running()) {
      if (std::chrono::steady_clock::now() > deadline) {
        Kill();
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    int code = exited_ ? code_ : -1;
    Forget();
    return code;
#endif
  }

  void Kill() {
#ifdef _WIN32
    if (process_ != nullptr) {
      TerminateProcess(process_, 137);
      WaitForSingleObject(process_, INFINITE);
    }
#else
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      int status = 0;
      waitpid(pid_, &status, 0);
      exited_ = true;
      code_ = -1;
    }
#endif
  }

 private:
  void Forget() {
#ifdef _WIN32
    if (process_ != nullptr) CloseHandle(process_);
    process_ = nullptr;
#else
    pid_ = -1;
    exited_ = false;
#endif
  }

#ifdef _WIN32
  // One argument as the C runtime of the started program splits it again.
  static std::string Quote(const std::string& a) {
    if (!a.empty() && a.find_first_of(" \t\"") == std::string::npos) return a;
    std::string q = "\"";
    std::size_t slashes = 0;
    for (char c : a) {
      if (c == '\\') {
        ++slashes;
      } else if (c == '"') {
        q.append(slashes + 1, '\\');
        slashes = 0;
      } else {
        slashes = 0;
      }
      q += c;
    }
    q.append(slashes, '\\');
    q += '"';
    return q;
  }

  // The inherited environment with `env` applied, as CreateProcess takes it.
  static std::string EnvironmentBlock(const std::vector<std::string>& env) {
    std::string block;
    char* all = GetEnvironmentStringsA();
    for (const char* e = all; e != nullptr && *e != '\0'; e += std::strlen(e) + 1) {
      bool replaced = false;
      for (const std::string& add : env) {
        std::size_t eq = add.find('=');
        if (_strnicmp(e, add.c_str(), eq + 1) == 0) replaced = true;
      }
      if (!replaced) block.append(e).push_back('\0');
    }
    if (all != nullptr) FreeEnvironmentStringsA(all);
    for (const std::string& add : env) block.append(add).push_back('\0');
    block.push_back('\0');
    return block;
  }

  HANDLE process_ = nullptr;
#else
  pid_t pid_ = -1;
  bool exited_ = false;
  int code_ = -1;
#endif
};

// Runs a program to its end (at most a minute); its exit code, or -1.
inline int RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                      const std::string& outFile, const std::vector<std::string>& env = {}) {
  Process p;
  if (!p.Start(program, args, cwd, outFile, env)) return -1;
  return p.Wait();
}
