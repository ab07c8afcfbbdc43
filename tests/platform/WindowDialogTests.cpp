// The window object, the progress control and the modal dialog with its
// data exchange, with and without a host dialog runner.
#include <gtest/gtest.h>

#include "platform/Dialog.h"
#include "platform/Window.h"
#include "resources/DialogTemplates.h"

namespace {

// Tests message delivery to window objects and the data exchange of a modal dialog, all without a
// real window. Small subclasses record what reaches their window procedure or expose members for
// the exchange. A dialog passes its members to the control values, hands itself to the installed
// runner, and copies the values back if the runner answers IDOK. The runner is process-wide, so
// each test that installs one must put the previous one back.
class CRecordingWnd : public CWnd {
public:
    UINT m_nMessage = 0;
    WPARAM m_wParam = 0;
    LPARAM m_lParam = 0;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        m_nMessage = message;
        m_wParam = wParam;
        m_lParam = lParam;
        // Differs from the 0 that a plain CWnd returns, so the test can tell that this override
        // supplied the result.
        return 77;
    }
};

TEST(WindowTest, MessagesReachTheWindowProcedureSynchronously)
{
    CRecordingWnd wnd;
    // The object has no window handle, yet SendMessage still reaches its procedure.
    EXPECT_EQ(wnd.GetSafeHwnd(), nullptr);
    EXPECT_EQ(wnd.SendMessage(2024, 5, -6), 77);
    EXPECT_EQ(wnd.m_nMessage, 2024u);
    EXPECT_EQ(wnd.m_wParam, 5u);
    EXPECT_EQ(wnd.m_lParam, -6);

    CWnd plain;
    EXPECT_EQ(plain.SendMessage(2025), 0);
    // Compares addresses: the class is identified by its one static class object, not by its name.
    EXPECT_EQ(plain.GetRuntimeClass(), &CWnd::classCWnd);
    EXPECT_STREQ(plain.GetRuntimeClass()->m_lpszClassName, "CWnd");
}

class CDrawnProgress : public CProgressCtrl {
public:
    int m_nDrawn = 0;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Counts before passing the message on. Without the base call the control would not count
        // its steps.
        ++m_nDrawn;
        return CProgressCtrl::WindowProc(message, wParam, lParam);
    }
};

TEST(WindowTest, TheProgressControlCountsStepItMessagesOnly)
{
    CDrawnProgress progress;
    progress.SendMessage(PBM_STEPIT);
    progress.SendMessage(PBM_STEPIT);
    progress.SendMessage(PBM_STEPIT + 1);
    progress.SendMessage(WM_USER);
    // Four messages arrive, but just the two equal to PBM_STEPIT count as steps.
    EXPECT_EQ(progress.GetStepCount(), 2);
    EXPECT_EQ(progress.m_nDrawn, 4);
}

// The transmission-type dialog's data: one radio group and one check box.
class CChoiceDialog : public CDialog {
public:
    explicit CChoiceDialog(CWnd* parent) : CDialog(IDD_SIGNAL_TRANSMISSION, parent) {}
    int m_nChoice = 0;
    int m_bDontAsk = 0;

protected:
    void DoDataExchange(CDataExchange* dx) override
    {
        CDialog::DoDataExchange(dx);
        // The group is named by its first button, and the member holds the zero-based index of the
        // chosen one. The same code serves both directions, with dx deciding which way the values
        // go.
        DDX_Radio(dx, IDC_CONTINUOUS, m_nChoice);
        DDX_Check(dx, IDC_DONT_ASK, m_bDontAsk);
    }
};

// Installs a runner for a scope and puts the previous one back.
class CScopedRunner {
public:
    // SetDialogRunner returns the runner it replaces, which is kept for the destructor. Nested
    // scopes therefore unwind in reverse order.
    explicit CScopedRunner(DialogRunner runner) : m_previous(SetDialogRunner(std::move(runner))) {}
    ~CScopedRunner() { SetDialogRunner(std::move(m_previous)); }

private:
    DialogRunner m_previous;
};

TEST(DialogTest, WithoutARunnerTheDialogEndsAsIfClosedWithoutOk)
{
    CChoiceDialog dialog(nullptr);
    dialog.m_nChoice = 1;
    dialog.m_bDontAsk = 1;
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // The members keep the values set before DoModal, since nothing was confirmed.
    EXPECT_EQ(dialog.m_nChoice, 1);
    EXPECT_EQ(dialog.m_bDontAsk, 1);
}

TEST(DialogTest, TheRunnerSeesTheMembersAndOnlyOkWritesItsChoiceBack)
{
    // The third row shows that an answer other than IDOK, here 9, is reported as IDCANCEL and
    // discards the choice.
    static constexpr struct {
        const char* name;
        INT_PTR answer;
        INT_PTR result;
        int choice;
        int dontAsk;
    } kRows[] = {
        {"OK", IDOK, IDOK, 1, 1},
        {"Cancel", IDCANCEL, IDCANCEL, 0, 0},
        {"closed another way", 9, IDCANCEL, 0, 0},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        CWnd parent;
        CChoiceDialog dialog(&parent);
        // -1 is not a value the members hold, so reading 0 later proves that the runner ran and
        // saw them.
        int seenChoice = -1, seenCheck = -1;
        // The lambda captures locals by reference. The scope object is declared after them, so the
        // runner is removed before they are destroyed.
        CScopedRunner runner([&](CDialog& shown) {
            EXPECT_EQ(shown.GetTemplateId(), IDD_SIGNAL_TRANSMISSION);
            EXPECT_EQ(shown.GetParent(), &parent);
            seenChoice = shown.GetControlValue(IDC_CONTINUOUS);
            seenCheck = shown.GetControlValue(IDC_DONT_ASK);
            shown.SetControlValue(IDC_CONTINUOUS, 1);
            shown.SetControlValue(IDC_DONT_ASK, 5); // any non-zero state is checked
            return row.answer;
        });
        EXPECT_EQ(dialog.DoModal(), row.result);
        EXPECT_EQ(seenChoice, 0);
        EXPECT_EQ(seenCheck, 0);
        EXPECT_EQ(dialog.m_nChoice, row.choice);
        // In the OK row the control value 5 comes back as 1, because the check box member is
        // normalised.
        EXPECT_EQ(dialog.m_bDontAsk, row.dontAsk);
    }
}

TEST(DialogTest, SetDialogRunnerHandsBackThePreviousRunner)
{
    DialogRunner first = [](CDialog&) -> INT_PTR { return IDOK; };
    // Kept so that the last line can restore the state found at the start.
    DialogRunner before = SetDialogRunner(first);
    DialogRunner previous = SetDialogRunner(nullptr);
    // Calling an empty runner would throw, so the test stops here if none was handed back.
    ASSERT_TRUE(previous);
    CChoiceDialog dialog(nullptr);
    EXPECT_EQ(previous(dialog), IDOK);
    SetDialogRunner(std::move(before));
}

} // namespace
