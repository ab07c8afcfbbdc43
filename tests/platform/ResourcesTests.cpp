// The resource chain: strings and dialog templates found by number, the
// module that joined last first, and gone once their module leaves.
#include <gtest/gtest.h>

#include <string>

#include "platform/Resources.h"
#include "resources/DialogTemplates.h"

namespace {

// Checks text and dialog lookups against a chain of resource modules that the whole process
// shares. One test puts a small module of its own on the chain and must take it off again before
// it ends, or later tests would read its text for number 800. The other two just read what is
// already on the chain, so they depend on that clean-up but not on the order in which they run.
constexpr ResourceString kTestStrings[] = {{9001, "Nine thousand one"}, {800, "Overridden"}};
// The 2 is the row count of the table above and must change with it. The null pointer and 0 leave
// the module without dialog templates.
constexpr ResourceModule kTestModule = {"test", kTestStrings, 2, nullptr, 0};

CString Load(UINT id, BOOL* found = nullptr)
{
    // The text starts out non-empty so that the IsEmpty checks on missing numbers prove a failed
    // lookup clears the string.
    CString text("stale");
    const BOOL ok = LoadResourceString(id, text);
    if (found) *found = ok;
    return text;
}

TEST(ResourceChainTest, TheLearnersStringTableIsOnTheChain)
{
    static constexpr struct {
        UINT id;
        const char* text;
    } kRows[] = {
        {800, "Success"},
        {801, "Communications error"},
        {802, "Error retreiving data"},
        {803, "Invalid timing words"},
        {804, "Function contains no data"},
        {805, "Waiting"},
        {806, "User Abort"},
        {807, "Error computing function"},
        {808, "IR Code Error"},
        {809, "<Unknown>"},
        {810, "Function does not contain valid data"},
        {811, "Invalid data words"},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.id);
        EXPECT_EQ(Load(row.id), row.text);
    }
    // Starts as TRUE, so a FALSE afterwards must have been written by the lookup.
    BOOL found = TRUE;
    // 812 and 799 lie just outside the rows 800 to 811, one at each end.
    EXPECT_TRUE(Load(812, &found).IsEmpty());
    EXPECT_FALSE(found);
    EXPECT_TRUE(Load(799, &found).IsEmpty());
}

TEST(ResourceChainTest, AJoinedModuleIsSearchedFirstUntilItLeaves)
{
    BOOL found = TRUE;
    // Looked up before the join as well, so the later hit can only come from the joined module.
    EXPECT_TRUE(Load(9001, &found).IsEmpty());
    EXPECT_FALSE(found);

    JoinResourceChain(&kTestModule);
    EXPECT_EQ(Load(9001, &found), "Nine thousand one");
    EXPECT_TRUE(found);
    EXPECT_EQ(Load(800), "Overridden");
    EXPECT_EQ(Load(801), "Communications error"); // not in the new module: found further on
    // A module without templates must not hide those of the modules behind it.
    EXPECT_NE(FindDialogTemplate(IDD_SIGNAL_TRANSMISSION), nullptr);

    LeaveResourceChain(&kTestModule);
    EXPECT_EQ(Load(800), "Success");
    EXPECT_TRUE(Load(9001, &found).IsEmpty());
    EXPECT_FALSE(found);
    LeaveResourceChain(&kTestModule); // leaving twice changes nothing
    EXPECT_EQ(Load(800), "Success");
}

TEST(ResourceChainTest, DialogTemplatesByNumber)
{
    const DialogTemplate* transmission = FindDialogTemplate(IDD_SIGNAL_TRANSMISSION);
    // ASSERT rather than EXPECT, because the lines below dereference the pointer.
    ASSERT_NE(transmission, nullptr);
    EXPECT_STREQ(transmission->pszCaption, "Signal Transmission");
    int radios = 0, checks = 0;
    for (int i = 0; i < transmission->nControls; ++i) {
        const DialogControlTemplate& control = transmission->pControls[i];
        if (control.eKind == EDialogControl::RadioButton) ++radios;
        if (control.eKind == EDialogControl::CheckBox) {
            ++checks;
            EXPECT_EQ(control.nId, IDC_DONT_ASK);
        }
    }
    EXPECT_EQ(radios, 2);
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(transmission->pControls[0].nId, IDC_CONTINUOUS);
    EXPECT_TRUE(transmission->pControls[0].bGroup);

    const DialogTemplate* debugger = FindDialogTemplate(IDD_SIGNAL_DEBUGGER);
    ASSERT_NE(debugger, nullptr);
    EXPECT_STREQ(debugger->pszCaption, "IR Signal Debugger");
    EXPECT_TRUE(debugger->bResizable);
    int panes = 0;
    bool clear = false;
    for (int i = 0; i < debugger->nControls; ++i) {
        const DialogControlTemplate& control = debugger->pControls[i];
        if (control.eKind == EDialogControl::EditText && control.bReadOnly) ++panes;
        // The text is compared by content, not by address. Every push button needs a text here,
        // since a std::string cannot be built from a null pointer.
        if (control.eKind == EDialogControl::PushButton && std::string(control.pszText) == "Clear") clear = true;
    }
    EXPECT_EQ(panes, 4);
    EXPECT_TRUE(clear);

    EXPECT_EQ(FindDialogTemplate(131), nullptr);
}

} // namespace
