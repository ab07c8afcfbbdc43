// The transmission-type dialog drawn from its template and answered with a
// typed line: every text of the template, the marks of the current state,
// and the keys that change it.
#include <gtest/gtest.h>

#include <string>

#include "cli/core/DialogText.h"
#include "platform/Resources.h"
#include "resources/DialogTemplates.h"

namespace {

const DialogTemplate& Transmission()
{
    const DialogTemplate* dialog = FindDialogTemplate(IDD_SIGNAL_TRANSMISSION);
    EXPECT_NE(dialog, nullptr);
    return *dialog;
}

TEST(DialogText, DrawsEveryTextOfTheTemplateInOrder)
{
    const DialogTemplate& dialog = Transmission();
    const std::string text = RenderDialog(dialog, {{IDC_CONTINUOUS, 0}, {IDC_DONT_ASK, 0}});
    const char* parts[] = {"Signal Transmission",
                           "This IR Signal does not contain any repeats of IR data.",
                           "Do you want this function to continuously transmit this data",
                           "1 (*) Continuous Transmission (i.e.:  Volume Control)",
                           "2 ( ) Single Transmission (i.e.:  Channel Number)",
                           "d [ ] Don't ask me again",
                           "[ OK ]"};
    size_t at = 0;
    for (const char* part : parts) {
        SCOPED_TRACE(part);
        const size_t found = text.find(part, at);
        ASSERT_NE(found, std::string::npos) << text;
        at = found;
    }
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find('\n', start);
        EXPECT_EQ(end - start, 78u) << text.substr(start, end - start);
        start = end + 1;
    }
}

TEST(DialogText, MarksFollowTheValues)
{
    const std::string text = RenderDialog(Transmission(), {{IDC_CONTINUOUS, 1}, {IDC_DONT_ASK, 1}});
    EXPECT_NE(text.find("1 ( ) Continuous"), std::string::npos);
    EXPECT_NE(text.find("2 (*) Single"), std::string::npos);
    EXPECT_NE(text.find("d [x] Don't ask"), std::string::npos);
}

TEST(DialogText, AnswerLinesSetTheControls)
{
    struct Row {
        const char* name;
        const char* line;
        EDialogAnswer answer;
        int radio, check;
    };
    static constexpr Row rows[] = {
        {"Enter alone takes the dialog as it stands", "", EDialogAnswer::Ok, 0, 0},
        {"2 chooses single", "2", EDialogAnswer::Ok, 1, 0},
        {"d ticks the box", "d", EDialogAnswer::Ok, 0, 1},
        {"keys combine, in either case", " 2D ", EDialogAnswer::Ok, 1, 1},
        {"the last radio key wins", "21", EDialogAnswer::Ok, 0, 0},
        {"q closes without OK", "q", EDialogAnswer::Cancel, 0, 0},
        {"Escape closes without OK", "\x1b", EDialogAnswer::Cancel, 0, 0},
        {"an unknown key changes nothing", "2x", EDialogAnswer::Invalid, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DialogValues values{{IDC_CONTINUOUS, 0}, {IDC_DONT_ASK, 0}};
        EXPECT_EQ(ApplyDialogAnswer(Transmission(), row.line, values), row.answer);
        if (row.answer == EDialogAnswer::Cancel) continue;
        EXPECT_EQ(values[IDC_CONTINUOUS], row.radio);
        EXPECT_EQ(values[IDC_DONT_ASK], row.check);
    }
}

TEST(DialogText, KeyHelpNamesTheKeys)
{
    EXPECT_EQ(DialogKeyHelp(Transmission()),
              "Type 1 or 2 to choose, d to tick the box, then Enter for OK (q and Enter: close).");
    EXPECT_EQ(DialogValueIds(Transmission()), (std::vector<int>{IDC_CONTINUOUS, IDC_DONT_ASK}));
}

} // namespace
