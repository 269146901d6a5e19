/*
 * Runs a program as a child process and returns its exit status, standard output and standard
 * error. Output goes to two temporary files instead of pipes. The parent waits for the child,
 * rewinds both files, reads them whole, then closes and removes them.
 */
#include "RunProgram.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace {

std::string readAll(int fd)
{
    std::string text;
    char buffer[4096];
    // Reading stops at end of file or on the first read error.
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    return text;
}

} // namespace

CommandResult runProgram(const std::string& program, const std::vector<std::string>& args)
{
    // Output goes to files, so a large tree cannot fill a pipe and stall.
    char outName[] = "/tmp/quillon-cli-out-XXXXXX";
    char errName[] = "/tmp/quillon-cli-err-XXXXXX";
    const int outFd = mkstemp(outName);
    const int errFd = mkstemp(errName);
    if (outFd < 0 || errFd < 0)
        throw std::runtime_error("cannot create output files");

    // execvp takes non-const char pointers, so the program and arguments are copied into strings
    // that live past the call. The list ends with nullptr.
    std::vector<char*> argv;
    std::string programCopy = program;
    argv.push_back(programCopy.data());
    std::vector<std::string> copies(args);
    for (std::string& a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        dup2(outFd, STDOUT_FILENO);
        dup2(errFd, STDERR_FILENO);
        execvp(argv[0], argv.data()); // a name without a '/' is looked for on PATH
        // This runs only if exec fails. _exit leaves the child without running the parent's exit
        // handlers or flushing its stdio buffers, and 127 reports the failure.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);

    CommandResult result;
    // The status is -1 when the child did not exit normally, such as when a signal ended it.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // After dup2 the child shares these file offsets, and its writes left them at the end, so both
    // are rewound before reading.
    lseek(outFd, 0, SEEK_SET);
    lseek(errFd, 0, SEEK_SET);
    result.out = readAll(outFd);
    result.err = readAll(errFd);
    close(outFd);
    close(errFd);
    unlink(outName);
    unlink(errName);
    return result;
}
