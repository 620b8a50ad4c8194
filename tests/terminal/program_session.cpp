/*
 * Starts the program under test as a child whose standard input and output (with error) are each
 * either the slave side of a pseudo-terminal or a pipe, then lets a test type bytes, collect
 * output and wait for the end. The constructor opens the terminal and pipes, writes keys typed
 * ahead, and forks; the child becomes a session leader, takes the terminal as its controlling one
 * and runs with a rewritten environment. Output gathers in output_ through read_some, which
 * wait_for and finish drive against a 20-second deadline, answering cursor-position questions when
 * asked to. typing_ and reading_ may both be master_, so closing checks for that. Two free helpers
 * check the collected text.
 */
#include "program_session.h"
#include "default_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace {

using clock_type = std::chrono::steady_clock;

// Generous: a sanitizer build on a busy machine starts slowly.
constexpr std::chrono::seconds patience{20};

// Reads errno, so it must be called straight after the failing call.
void fail(const char* what) {
    throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

// dup2 copies carry no close-on-exec flag, so the child's standard streams survive execve while
// every original descriptor closes; a leftover write end would keep a pipe from ever reporting its
// end.
void close_on_exec(int fd) {
    if (fd >= 0) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

// Resetting to -1 lets the destructor and repeated calls skip a descriptor already closed.
void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Any variable starting with LC_ counts, LC_ALL included, so none of the caller's locale settings
// reaches the program.
bool is_locale_variable(const char* entry) {
    return std::strncmp(entry, "LANG=", 5) == 0 || std::strncmp(entry, "LANGUAGE=", 9) == 0 ||
           std::strncmp(entry, "LC_", 3) == 0;
}

// The caller's environment with its locale and terminal type replaced.
std::vector<std::string> environment_with(const std::string& locale, const char* term) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        // The caller's TERM is dropped too, so a null term leaves TERM unset rather than
        // inherited.
        if (!is_locale_variable(*e) && std::strncmp(*e, "TERM=", 5) != 0) env.emplace_back(*e);
    }
    env.push_back("LANG=" + locale);
    env.push_back("LC_ALL=" + locale);
    if (term != nullptr) env.push_back(std::string("TERM=") + term);
    return env;
}

int remaining_ms(clock_type::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now());
    // Clamped to 0 because poll takes a negative timeout as waiting forever.
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// In the child: only calls that are safe after fork.
[[noreturn]] void start_child(const char* program, const char* directory, int in, int out,
                              bool has_terminal, char* const* envp,
                              const std::vector<int>& ignored) {
    start_with_default_signals(ignored.data(), static_cast<int>(ignored.size()));
    ::setsid();
    if (has_terminal) {
        // With input from a pipe, the terminal is the output side.
        int tty = isatty(in) ? in : out;
        ::ioctl(tty, TIOCSCTTY, 0);
    }
    // 126 for a failed setup and 127 for a failed execve tell the two apart in the wait status;
    // _exit skips the stdio buffers copied from the parent.
    if (::dup2(in, STDIN_FILENO) < 0 || ::dup2(out, STDOUT_FILENO) < 0 ||
        ::dup2(out, STDERR_FILENO) < 0 || ::chdir(directory) != 0) {
        ::_exit(126);
    }
    char* const argv[] = {const_cast<char*>(program), nullptr};
    ::execve(program, argv, envp);
    ::_exit(127);
}

}  // namespace

program_session::program_session(const std::string& program, const std::string& directory,
                                 stream_kind input, stream_kind output, const std::string& locale,
                                 const terminal_setup& setup) {
    // Stays -1 when neither stream is a terminal, which the child reads as having no terminal.
    int slave = -1;
    if (input == stream_kind::terminal || output == stream_kind::terminal) {
        winsize size{};
        size.ws_row = setup.rows;
        size.ws_col = setup.columns;
        if (::openpty(&master_, &slave, nullptr, nullptr, &size) != 0) fail("openpty");
    }
    int in_pipe[2] = {-1, -1};
    int out_pipe[2] = {-1, -1};
    if (input == stream_kind::pipe && ::pipe(in_pipe) != 0) fail("pipe");
    if (output == stream_kind::pipe && ::pipe(out_pipe) != 0) fail("pipe");
    for (int fd : {master_, slave, in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1]})
        close_on_exec(fd);

    // Built before fork so the child allocates nothing; envp points into env, which lives until
    // execve in this frame.
    std::vector<std::string> env = environment_with(locale, setup.term);
    std::vector<char*> envp;
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);

    // Keys typed before the program runs wait in the terminal's input.
    int ahead_to = input == stream_kind::terminal ? master_ : in_pipe[1];
    // Written before fork, so the keys wait in the terminal's input queue or the pipe when the
    // program starts; the loop covers partial writes.
    for (size_t done = 0; done < setup.typed_ahead.size();) {
        ssize_t w =
            ::write(ahead_to, setup.typed_ahead.data() + done, setup.typed_ahead.size() - done);
        if (w <= 0) fail("typing ahead");
        done += static_cast<size_t>(w);
    }

    int child_in = input == stream_kind::terminal ? slave : in_pipe[0];
    int child_out = output == stream_kind::terminal ? slave : out_pipe[1];
    pid_ = ::fork();
    if (pid_ < 0) fail("fork");
    if (pid_ == 0) {
        start_child(program.c_str(), directory.c_str(), child_in, child_out, slave >= 0,
                    envp.data(), setup.ignored);
    }
    // The parent's copy of the slave must close, or the master never reports the end; likewise
    // out_pipe[1], or reading never sees end of file.
    close_fd(slave);
    close_fd(in_pipe[0]);
    close_fd(out_pipe[1]);
    typing_ = input == stream_kind::terminal ? master_ : in_pipe[1];
    reading_ = output == stream_kind::terminal ? master_ : out_pipe[0];
    // Answers only when the questions arrive on the terminal and the answers can be typed into it.
    answers_at_once_ =
        setup.answers_at_once && input == stream_kind::terminal && output == stream_kind::terminal;
}

program_session::~program_session() {
    // finish sets pid_ to -1 once reaped, so only an unfinished program is killed here.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    // An alias of master_ is skipped so the descriptor closes once.
    if (typing_ != master_) close_fd(typing_);
    if (reading_ != master_) close_fd(reading_);
    close_fd(master_);
}

void program_session::type(const std::string& bytes) {
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t w = ::write(typing_, p, left);
        // Retries after a signal; each pass writes what is left after a partial write.
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) fail("typing");
        p += w;
        left -= static_cast<size_t>(w);
    }
}

// Appends what the program wrote within `timeout_ms`; false once nothing
// more will come (the output ended) or nothing came in time.
bool program_session::read_some(int timeout_ms) {
    if (output_ended_) return false;
    pollfd p{reading_, POLLIN, 0};
    int ready = ::poll(&p, 1, timeout_ms);
    // An interruption counts as progress so callers keep reading within their deadline.
    if (ready < 0 && errno == EINTR) return true;
    if (ready <= 0) return false;
    char buf[4096];
    ssize_t n = ::read(reading_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) return true;
    // A terminal's master side reports the end as EIO once the program and
    // everything it started have closed the slave side.
    if (n <= 0) {
        // n == 0 is a pipe's end; n < 0 is the master's EIO.
        output_ended_ = true;
        return false;
    }
    output_.append(buf, static_cast<size_t>(n));
    const std::string question = "\x1b[6n";
    for (size_t at;
         answers_at_once_ && (at = output_.find(question, questions_seen_)) != std::string::npos;) {
        questions_seen_ = at + question.size();
        // The answer reports row 1, column 2: after the "\r" and one box piece, the piece took one
        // column.
        type("\x1b[1;2R");
    }
    // A question cut at the end of what was read is looked for again.
    if (output_.size() >= question.size()) {
        // With 10 bytes read and a 4-byte question, the next search starts at 7, so a question
        // begun at bytes 7 to 9 and completed by the next read is still found, and none earlier is
        // answered twice.
        questions_seen_ = std::max(questions_seen_, output_.size() - question.size() + 1);
    }
    return true;
}

bool program_session::wait_for(const std::string& text) {
    auto deadline = clock_type::now() + patience;
    for (;;) {
        // Searching from matched_ means a text already waited for must appear again to match.
        size_t at = output_.find(text, matched_);
        if (at != std::string::npos) {
            matched_ = at + text.size();
            return true;
        }
        // False means the output ended or nothing came before the deadline.
        if (!read_some(remaining_ms(deadline))) return false;
    }
}

int program_session::finish() {
    // A pipe's end is the end of the input; a terminal stays open, as it
    // would for a person who simply stops typing.
    if (typing_ != master_) close_fd(typing_);
    auto deadline = clock_type::now() + patience;
    // Drains the output first; the same deadline then bounds the wait for the exit.
    while (read_some(remaining_ms(deadline))) {
    }
    for (;;) {
        int status = 0;
        // WNOHANG with a 10 ms pause lets the deadline be checked between tries.
        pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            pid_ = -1;
            return status;
        }
        if (done < 0 && errno != EINTR) fail("waitpid");
        // pid_ stays set, so the destructor kills and reaps it.
        if (remaining_ms(deadline) == 0) return -1;  // the destructor kills it
        ::poll(nullptr, 0, 10);
    }
}

void program_session::send_signal(int sig) const { ::kill(pid_, sig); }

void program_session::hang_up() {
    // Clearing the aliases keeps them from being written to or closed again after master_ closes.
    if (typing_ == master_) typing_ = -1;
    if (reading_ == master_) reading_ = -1;
    close_fd(master_);
    output_ended_ = true;
}

void program_session::resize(unsigned short rows, unsigned short columns) const {
    winsize size{};
    size.ws_row = rows;
    size.ws_col = columns;
    if (::ioctl(master_, TIOCSWINSZ, &size) != 0) fail("resize");
}

void program_session::set_line_mode() const {
    termios modes{};
    if (::tcgetattr(master_, &modes) != 0) fail("tcgetattr");
    // Only these two flags are turned on; the other modes stay as the program left them.
    modes.c_lflag |= ECHO | ICANON;
    if (::tcsetattr(master_, TCSANOW, &modes) != 0) fail("tcsetattr");
}

void program_session::set_kill_key(unsigned char key) const {
    termios modes{};
    if (::tcgetattr(master_, &modes) != 0) fail("tcgetattr");
    modes.c_cc[VKILL] = key;
    if (::tcsetattr(master_, TCSANOW, &modes) != 0) fail("tcsetattr");
}

void program_session::write_from_elsewhere(const std::string& bytes) const {
    const char* name = ::ptsname(master_);
    if (name == nullptr) fail("ptsname");
    // Opens the slave by name without making it the test's controlling terminal; its bytes come
    // out at the master like the program's output.
    int fd = ::open(name, O_WRONLY | O_NOCTTY);
    if (fd < 0) fail("open the terminal");
    if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        fail("write");
    ::close(fd);
}

bool program_session::flow_control() const {
    termios modes{};
    if (::tcgetattr(master_, &modes) != 0) fail("tcgetattr");
    return (modes.c_iflag & IXON) != 0;
}

// The master side reports the modes of the terminal's slave side.
bool program_session::echo_and_line_editing() const {
    termios modes{};
    if (::tcgetattr(master_, &modes) != 0) fail("tcgetattr");
    return (modes.c_lflag & ECHO) != 0 && (modes.c_lflag & ICANON) != 0;
}

std::string without_carriage_returns(const std::string& text) {
    std::string plain;
    plain.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Only a "\r" right before "\n" goes; a lone one, as in "\r\x1b[K", stays.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        plain += text[i];
    }
    return plain;
}

bool is_valid_utf8(const std::string& text) {
    size_t i = 0;
    while (i < text.size()) {
        auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
        unsigned char lead = byte(i);
        // Leads 0x80 to 0xC1 and above 0xF4 get length 0: continuation bytes, overlong two-byte
        // forms and code points past the range.
        size_t length = lead < 0x80                    ? 1
                        : lead >= 0xC2 && lead <= 0xDF ? 2
                        : lead >= 0xE0 && lead <= 0xEF ? 3
                        : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                       : 0;
        if (length == 0 || i + length > text.size()) return false;
        // The mask keeps the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
        // four.
        uint32_t code = length == 1 ? lead : lead & (0xFF >> (length + 1));
        for (size_t k = 1; k < length; ++k) {
            if ((byte(i + k) & 0xC0) != 0x80) return false;
            code = (code << 6) | (byte(i + k) & 0x3F);
        }
        static const uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        // Rejects overlong forms, surrogates and values past U+10FFFF; E0 80 80 decodes to 0,
        // below 0x800, and F4 90 80 80 to 0x110000.
        if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}
