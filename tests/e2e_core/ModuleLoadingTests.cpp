// Loading the library joins its resources to the host's chain and unloading
// leaves it; nothing else happens at load time.
#include <gtest/gtest.h>

#include "platform/Resources.h"
#include "resources/DialogTemplates.h"
#include "tests/e2e_core/LoadedLibrary.h"

namespace {

bool Has800(CString& text) { return LoadResourceString(800, text) != FALSE; }

TEST(ModuleLoadingTest, TheStringTableIsOnTheChainExactlyWhileTheLibraryIsLoaded)
{
    CString text;
    ASSERT_FALSE(Has800(text)) << "the learner joined the chain before it was loaded";
    ASSERT_EQ(FindDialogTemplate(IDD_SIGNAL_TRANSMISSION), nullptr);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        CLoadedLibrary library;
        ASSERT_TRUE(library.IsLoaded()) << CLoadedLibrary::LastError();
        EXPECT_TRUE(Has800(text));
        EXPECT_EQ(text, "Success");
        ASSERT_NE(FindDialogTemplate(IDD_SIGNAL_TRANSMISSION), nullptr);
        EXPECT_STREQ(FindDialogTemplate(IDD_SIGNAL_DEBUGGER)->pszCaption, "IR Signal Debugger");
        EXPECT_EQ(library.Close(), 0);
        EXPECT_FALSE(Has800(text)) << "still on the chain after unloading";
        EXPECT_TRUE(text.IsEmpty());
        EXPECT_EQ(FindDialogTemplate(IDD_SIGNAL_TRANSMISSION), nullptr);
    }
}

TEST(ModuleLoadingTest, TheLibraryIsReallyGoneAfterUnloading)
{
    {
        CLoadedLibrary library;
        ASSERT_TRUE(library.IsLoaded()) << CLoadedLibrary::LastError();
    }
    // RTLD_NOLOAD finds a library only while it is still mapped.
    void* still = ::dlopen(IRLEARNER_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD);
    EXPECT_EQ(still, nullptr) << "the library could not be unloaded";
    if (still) ::dlclose(still);
}

} // namespace
