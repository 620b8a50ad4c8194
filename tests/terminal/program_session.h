#pragma once

// Runs the program as a person at a terminal would: its standard input and
// output each either the slave side of a pseudo-terminal or a pipe, in a
// given working directory, with the given locale (C.UTF-8 unless told).  The test types into the
// master side and reads everything the program (and the terminal's echo)
// writes back.

#include <sys/types.h>

#include <string>
#include <vector>

enum class stream_kind { terminal, pipe };

// The terminal the program finds when it starts, and the signals it finds
// ignored; every other signal has its default action.
struct terminal_setup {
    const char* term = "xterm";  // TERM; null leaves it unset
    unsigned short rows = 0;     // the window's size; 0 x 0 when unknown
    unsigned short columns = 0;
    std::string typed_ahead;   // keys already typed, before the program runs
    std::vector<int> ignored;  // as nohup ignores SIGHUP
    // The terminal answers the program's question of where the cursor is
    // as soon as it reads it, as a real one does: "the box piece took one
    // column".  False leaves the answer to the test.
    bool answers_at_once = true;
};

class program_session {
public:
    program_session(const std::string& program, const std::string& directory, stream_kind input,
                    stream_kind output, const std::string& locale = "C.UTF-8",
                    const terminal_setup& setup = {});
    ~program_session();
    program_session(const program_session&) = delete;
    program_session& operator=(const program_session&) = delete;

    // Bytes as typed: through the terminal (so echoed and line-edited) or
    // straight into the input pipe.  Enter is "\r" on a terminal.
    void type(const std::string& bytes);

    // Reads output until `text` arrives past everything matched so far;
    // false when the program ends or falls silent before it does.
    bool wait_for(const std::string& text);

    // Reads the rest of the output and waits for the program to end.
    // Returns the wait status, or -1 when it did not end in time (it is
    // then killed).
    int finish();

    void send_signal(int sig) const;

    // Closes the terminal's master side, as a dropped connection or a
    // closed terminal window does.  No output can be read after it.
    void hang_up();

    // The window gets a new size, as a person dragging its corner gives it.
    void resize(unsigned short rows, unsigned short columns) const;

    // Puts the terminal in line mode with echo, as a shell does while the
    // program is stopped.
    void set_line_mode() const;

    // The terminal's kill key (`stty kill`), as a person sets it at the
    // shell while the program is stopped.
    void set_kill_key(unsigned char key) const;

    // Bytes another program writes to the terminal (a background job, a
    // `wall` message): they show where the cursor is.
    void write_from_elsewhere(const std::string& bytes) const;

    // Flow control (Ctrl-S, Ctrl-Q) is on at the terminal.
    bool flow_control() const;

    // Echo and line editing are on at the terminal (also after the
    // program has ended).
    bool echo_and_line_editing() const;

    // Everything the program wrote to its standard output and error.
    const std::string& output() const { return output_; }

private:
    bool read_some(int timeout_ms);

    pid_t pid_ = -1;
    int master_ = -1;   // the terminal's master side, if there is one
    int typing_ = -1;   // where type() writes
    int reading_ = -1;  // where the output comes from
    std::string output_;
    size_t matched_ = 0;  // output before this has been waited for
    bool answers_at_once_ = false;
    size_t questions_seen_ = 0;  // output before this was looked at for the question
    bool output_ended_ = false;
};

// The output with the terminal's "\r\n" line ends turned back into "\n".
std::string without_carriage_returns(const std::string& text);

bool is_valid_utf8(const std::string& text);
