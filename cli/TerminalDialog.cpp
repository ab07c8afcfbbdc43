#include "cli/TerminalDialog.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "cli/Interrupt.h"
#include "cli/core/DialogText.h"
#include "learner/IrLearner.h"
#include "platform/Resources.h"
#include "resources/DialogTemplates.h"

namespace {

enum class ELine { Line, EndOfInput, Interrupted };

ELine ReadLine(int fd, std::string& line)
{
    line.clear();
    for (;;) {
        if (CInterrupt::WaitReadable(fd, -1) < 0) return ELine::Interrupted;
        char ch;
        const ssize_t n = ::read(fd, &ch, 1);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return line.empty() ? ELine::EndOfInput : ELine::Line;
        if (ch == '\n') return ELine::Line;
        line += ch;
        if (line.size() > 256) return ELine::Line;
    }
}

} // namespace

INT_PTR RunTerminalDialog(CDialog& dialog)
{
    const DialogTemplate* dialogTemplate = FindDialogTemplate(dialog.GetTemplateId());
    if (!dialogTemplate) return IDCANCEL;
    DialogValues values;
    for (int id : DialogValueIds(*dialogTemplate)) values[id] = dialog.GetControlValue(id);
    std::string hint;
    for (;;) {
        std::fprintf(stderr, "\n%s%s%s\n> ", RenderDialog(*dialogTemplate, values).c_str(), hint.c_str(),
                     DialogKeyHelp(*dialogTemplate).c_str());
        std::fflush(stderr);
        std::string line;
        const ELine read = ReadLine(STDIN_FILENO, line);
        if (read == ELine::Interrupted) {
            std::fputs("\n", stderr);
            CIrLearner::AbortLearnTask();
            return IDCANCEL;
        }
        if (read == ELine::EndOfInput) return IDCANCEL;
        switch (ApplyDialogAnswer(*dialogTemplate, line, values)) {
        case EDialogAnswer::Ok:
            for (const auto& [id, value] : values) dialog.SetControlValue(id, value);
            return IDOK;
        case EDialogAnswer::Cancel: return IDCANCEL;
        case EDialogAnswer::Invalid: hint = "'" + line + "' is no key of this dialog. "; break;
        }
    }
}

DialogRunner FixedTransmissionAnswer(bool continuous)
{
    return [continuous](CDialog& dialog) -> INT_PTR {
        if (dialog.GetTemplateId() != IDD_SIGNAL_TRANSMISSION) return IDCANCEL;
        dialog.SetControlValue(IDC_CONTINUOUS, continuous ? 0 : 1);
        dialog.SetControlValue(IDC_DONT_ASK, 0);
        return IDOK;
    };
}
