// The transmission-type dialog: its template, the data exchange of its two
// members, and how it ends with and without a runner.
#include <gtest/gtest.h>

#include <string>

#include "capture/TransmitTypeDlg.h"
#include "resources/DialogTemplates.h"

namespace {

struct CScopedRunner {
    explicit CScopedRunner(DialogRunner runner) { SetDialogRunner(std::move(runner)); }
    ~CScopedRunner() { SetDialogRunner(nullptr); }
};

TEST(TransmitTypeDlgTest, TemplateAsLaidOut)
{
    const DialogTemplate& dlg = g_dlgSignalTransmission;
    EXPECT_EQ(dlg.nId, 130u);
    EXPECT_STREQ(dlg.pszCaption, "Signal Transmission");
    EXPECT_EQ(dlg.cx, 312);
    EXPECT_EQ(dlg.cy, 113);
    EXPECT_STREQ(dlg.pszFont, "MS Sans Serif");
    EXPECT_EQ(dlg.nPointSize, 8);
    EXPECT_FALSE(dlg.bResizable); // a modal frame
    struct Row {
        EDialogControl eKind;
        int nId;
        const char* szText;
        int x, y, cx, cy;
        bool bTabStop;
    };
    static constexpr Row rows[] = {
        {EDialogControl::RadioButton, 8006, "Continuous Transmission (i.e.:  Volume Control)", 12, 56, 168, 10, false},
        {EDialogControl::RadioButton, 8007, "Single Transmission (i.e.:  Channel Number)", 12, 68, 168, 10, false},
        {EDialogControl::CheckBox, 8005, "Don't ask me again and learn all functions as continuous transmission", 4, 96,
         248, 12, true},
        {EDialogControl::DefaultPushButton, 1, "OK", 260, 96, 50, 14, true},
        {EDialogControl::StaticText, -1,
         "Do you want this function to continuously transmit this data (i.e.: Volume Control), or only send the "
         "data once (i.e. Channel Number)?",
         4, 32, 304, 20, false},
        {EDialogControl::StaticText, -1, "This IR Signal does not contain any repeats of IR data.", 4, 8, 304, 12,
         false},
    };
    ASSERT_EQ(dlg.nControls, 6);
    for (int k = 0; k < dlg.nControls; ++k) {
        const Row& row = rows[k];
        const DialogControlTemplate& control = dlg.pControls[k];
        SCOPED_TRACE(row.szText);
        EXPECT_EQ(control.eKind, row.eKind);
        EXPECT_EQ(control.nId, row.nId);
        EXPECT_STREQ(control.pszText, row.szText);
        EXPECT_EQ(control.x, row.x);
        EXPECT_EQ(control.y, row.y);
        EXPECT_EQ(control.cx, row.cx);
        EXPECT_EQ(control.cy, row.cy);
        EXPECT_EQ(control.bTabStop, row.bTabStop);
        EXPECT_FALSE(control.bReadOnly);
    }
    EXPECT_TRUE(dlg.pControls[0].bGroup);
    EXPECT_FALSE(dlg.pControls[1].bGroup);
}

TEST(TransmitTypeDlgTest, DataExchange)
{
    struct Row {
        const char* name;
        int nRadio, nCheck;
        INT_PTR nAnswer;
        int nType, nDontAsk;
    };
    static constexpr Row rows[] = {
        {"OK takes the controls", 1, 1, IDOK, 1, 1},
        {"OK with the defaults", 0, 0, IDOK, 0, 0},
        {"closed keeps the members", 1, 1, IDCANCEL, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        int seenRadio = -1, seenCheck = -1;
        UINT seenTemplate = 0;
        CScopedRunner runner([&](CDialog& dialog) {
            seenTemplate = dialog.GetTemplateId();
            seenRadio = dialog.GetControlValue(IDC_CONTINUOUS);
            seenCheck = dialog.GetControlValue(IDC_DONT_ASK);
            dialog.SetControlValue(IDC_CONTINUOUS, row.nRadio);
            dialog.SetControlValue(IDC_DONT_ASK, row.nCheck);
            return row.nAnswer;
        });
        CTransmitTypeDlg dialog(nullptr);
        EXPECT_EQ(dialog.GetParent(), nullptr);
        EXPECT_EQ(dialog.DoModal(), row.nAnswer);
        EXPECT_EQ(seenTemplate, IDD_SIGNAL_TRANSMISSION);
        EXPECT_EQ(seenRadio, 0);
        EXPECT_EQ(seenCheck, 0);
        EXPECT_EQ(dialog.m_nTransmitType, row.nType);
        EXPECT_EQ(dialog.m_bDontAskAgain, row.nDontAsk);
    }
}

TEST(TransmitTypeDlgTest, WithoutARunnerItEndsAsClosed)
{
    CTransmitTypeDlg dialog;
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.m_nTransmitType, 0);
    EXPECT_EQ(dialog.m_bDontAskAgain, 0);
}

} // namespace
