// The manual page, rendered from the command rows: each command's usage,
// description, options, notes and example, around the sections a manual
// page has (exit status, environment, files).
#include <algorithm>
#include <sstream>

#include "cli/Docs.h"
#include "cli/Help.h"

namespace {

// One line of text as roff: backslashes and hyphens escaped, `words` in bold,
// a leading control character made plain.
std::string Escape(const std::string& line)
{
    std::string out = (!line.empty() && (line[0] == '.' || line[0] == '\'')) ? "\\&" : "";
    bool bold = false;
    for (char ch : line) {
        if (ch == '\\')
            out += "\\e";
        else if (ch == '-')
            out += "\\-";
        else if (ch == '`')
            out += (bold = !bold) ? "\\fB" : "\\fR";
        else
            out += ch;
    }
    return bold ? out + "\\fR" : out;
}

// Text of the help as roff. A blank line starts a paragraph; an indented
// "NAME  text" line is a row of a table (a deeper indented line goes on with
// its text); any other indented line keeps its layout (an example); the
// rest is filled.
std::string Block(const std::string& text)
{
    enum class EMode { Fill, Row, NoFill };
    std::string out;
    EMode mode = EMode::Fill;
    std::size_t rowIndent = 0;
    bool pending = false; // a paragraph break waits for the next text
    auto enter = [&](EMode next) {
        if (mode == EMode::NoFill && next != EMode::NoFill) out += ".fi\n";
        if (pending || (mode == EMode::Row && next == EMode::Fill)) out += ".PP\n";
        if (next == EMode::NoFill && mode != EMode::NoFill) out += ".nf\n";
        pending = false;
        mode = next;
    };
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t indent = std::min(line.find_first_not_of(' '), line.size());
        const std::string rest = line.substr(indent);
        const std::size_t gap = rest.find("  ");
        if (rest.empty()) {
            pending = !out.empty();
        } else if (indent == 0) {
            enter(EMode::Fill);
            out += Escape(rest) + "\n";
        } else if (gap != std::string::npos) {
            enter(EMode::Row);
            rowIndent = indent;
            out += ".TP\n" + Escape(rest.substr(0, gap)) + "\n" +
                   Escape(rest.substr(rest.find_first_not_of(' ', gap))) + "\n";
        } else if (mode == EMode::Row && !pending && indent > rowIndent) {
            out += Escape(rest) + "\n";
        } else {
            enter(EMode::NoFill);
            out += Escape(line) + "\n";
        }
    }
    return mode == EMode::NoFill ? out + ".fi\n" : out;
}

// "\fB\-q\fR, \fB\-\-quiet\fR \fIFILE\fR"
std::string OptionLabel(const COptionSpec& option)
{
    std::string label;
    if (option.chShort) label += "\\fB\\-" + std::string(1, option.chShort) + "\\fR, ";
    label += "\\fB\\-\\-" + Escape(option.pszName) + "\\fR";
    if (option.pszValueName) label += " \\fI" + Escape(option.pszValueName) + "\\fR";
    return label;
}

std::string Options(std::span<const COptionSpec> options)
{
    std::string out;
    for (const COptionSpec& option : options) {
        // An option's help is a few short lines written for the terminal;
        // filled, they read as one paragraph.
        std::string help = option.pszHelp;
        for (char& ch : help)
            if (ch == '\n') ch = ' ';
        out += ".TP\n" + OptionLabel(option) + "\n" + Escape(help) + "\n";
    }
    return out;
}

// A usage as one filled paragraph after "irlearner", each bracketed part
// kept on one line; a line at the margin is another form, on a line of its own.
std::string Usage(const std::string& usage)
{
    std::string out = ".PP\n\\fBirlearner\\fR";
    int depth = 0;
    bool blank = true;
    for (std::size_t at = 0; at < usage.size(); ++at) {
        const char ch = usage[at];
        if (ch == '\n' && at + 1 < usage.size() && usage[at + 1] != ' ') {
            out += "\n.br\n\\fBirlearner\\fR";
            blank = true;
            continue;
        }
        if (ch == '\n' || ch == ' ') {
            blank = true;
            continue;
        }
        if (blank) out += depth > 0 ? "\\ " : " ";
        blank = false;
        depth += (ch == '[') - (ch == ']');
        out += Escape(std::string(1, ch));
    }
    return out + "\n";
}

// The example's lines as written, without the help's indent.
std::string Example(const std::string& text)
{
    std::string out = ".PP\nExample:\n.RS\n.nf\n";
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        out += Escape(line.substr(std::min(line.find_first_not_of(' '), line.size()))) + "\n";
    return out + ".fi\n.RE\n";
}

std::string Command(const CCommand& command)
{
    std::string out = ".SS " + Escape(command.pszName) + "\n" + Usage(command.pszUsage);
    out += ".PP\n" + Block(command.pszDescription);
    if (!command.options.empty()) out += Options(command.options);
    if (*command.pszNotes) out += ".PP\n" + Block(command.pszNotes);
    if (*command.pszExample) out += Example(command.pszExample);
    return out;
}

constexpr const char* kSections = R"(.SH EXIT STATUS
.TP
.B 0
success
.TP
.B 1
the learner (or the system) reported a failure; its status text is on standard error
.TP
.B 2
usage error
.TP
.B 130
cancelled (Ctrl\-C)
.SH ENVIRONMENT
.TP
.BI IRLEARNER_COM n
the device path of port number \fIn\fR (without it, port \fIn\fR is /dev/ttyS<\fIn\fR\-1>)
.TP
.B IRLEARNER_PROFILE
the settings file when \fB\-\-profile\fR is not given
.TP
.B XDG_CONFIG_HOME
where the settings file and the user's protocol file live by default
.TP
.B XDG_STATE_HOME
where the toggle file lives (\fI~/.local/state\fR without XDG_STATE_HOME)
.TP
.B IRLEARNER_TRACE
a regular file (or \fB\-\fR for standard error) that receives every byte on the serial line; a link,
a device or a pipe is refused
.TP
.B IRLEARNER_PROTOCOLS
the protocol file to read in place of the shipped one
.SH FILES
.TP
.I $XDG_CONFIG_HOME/irlearner/irlearner.ini
the settings (\fI~/.config/irlearner/irlearner.ini\fR without XDG_CONFIG_HOME); the learner's four values
are in its section [IR Learner]
.TP
.I $XDG_CONFIG_HOME/irlearner/protocols.irp
the user's protocols, which \fBprotocols add\fR writes and every command loads before any
\fB\-\-protocols\fR file (\fI~/.config/irlearner/protocols.irp\fR without XDG_CONFIG_HOME)
.TP
.I $XDG_STATE_HOME/irlearner/toggles
the toggle bit last sent for each code of a protocol that has one (RC5, RC6), so that each \fBsend\fR
reads as a new key press; \fI~/.local/state/irlearner/toggles\fR without XDG_STATE_HOME
.TP
.I )" IRLEARNER_DATADIR R"(/irlearner/irlearner.irp
the shipped protocol definitions in IRP notation, one protocol a line
.SH NOTES
A serial learner needs read and write access to its device; on Debian, membership of the
\fBdialout\fR group.
.SH SEE ALSO
.BR lircd (8),
.BR irrecord (1)
)";

} // namespace

std::string ManPage()
{
    std::string out = ".TH IRLEARNER 1 \"\" \"irlearner " IRLEARNER_VERSION "\" \"User Commands\"\n";
    out += ".nh\n"; // option names and paths must not be hyphenated
    out += ".SH NAME\nirlearner \\- detect, learn with, send through and upgrade a serial infrared learner\n";
    out += ".SH SYNOPSIS\n" + Usage(OverviewUsage());
    out += ".SH DESCRIPTION\n" + Block(OverviewDescription());
    out += ".SH GLOBAL OPTIONS\n" + Options(GlobalOptionSpecs());
    out += ".SH COMMANDS\n";
    for (const CCommand* command : Commands()) out += Command(*command);
    return out + kSections;
}
