// The shared library exports exactly the public API: the learner's public
// operations, the function-object accessors, the two record classes, the
// parameter record's assignment, and the type information of those classes.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

namespace {

// Runs nm on the learner library and compares the demangled names of its defined dynamic symbols
// with a fixed list, in both directions. ExportedNames fills a set from nm's output, leaving out
// what IsToolSymbol recognises, and the test then looks for names missing from either set. The
// strings must match nm's spelling character for character, so const follows the type, as in
// CString const*. A changed parameter type therefore shows up twice: the old name is missing and
// the new one is unexpected. A deliberate change of the exports needs the same change here.
const std::set<std::string> kPublicApi = {
    // The learner.
    "CIrLearner::CIrLearner()",
    "CIrLearner::~CIrLearner()",
    "CIrLearner::AbortLearnTask()",
    "CIrLearner::GetErrorMessage(int)",
    "CIrLearner::OpenPort(int)",
    "CIrLearner::ClosePort()",
    "CIrLearner::GetHardwareVersion(CStringArray*, int)",
    "CIrLearner::LoadPreferences()",
    "CIrLearner::SavePreferences()",
    "CIrLearner::GetPrefDefaults(CIrLearner::tagPreferences*, CIrLearner::tagPortSettings*)",
    "CIrLearner::SetPrefs(CIrLearner::tagPreferences*, CIrLearner::tagPortSettings*)",
    "CIrLearner::GetPrefs(CIrLearner::tagPreferences*, CIrLearner::tagPortSettings*)",
    "CIrLearner::Learn(CWnd*)",
    "CIrLearner::Process(unsigned char, int)",
    "CIrLearner::InitializeTestSession()",
    "CIrLearner::StartTestContinuous(CIrMgr*, CIrFnObj*, int, CObList*)",
    "CIrLearner::StopTestContinuous()",
    "CIrLearner::PulseTest(CIrMgr*, CIrFnObj*, int, CObList*, char)",
    "CIrLearner::DAVOK_StartTestContinuous(CIrSubFnObj*, int)",
    "CIrLearner::DAVOK_StopTestContinuous()",
    "CIrLearner::UpgradeFirmware(CString*, CProgressCtrl*, int)",
    // One function of a remote.
    "CIrFnObj::CIrFnObj()",
    "CIrFnObj::~CIrFnObj()",
    "CIrFnObj::GetSubFnObjList()",
    "CIrFnObj::GetNumMultiCodes()",
    "CIrFnObj::GetBmpArrVal(int)",
    "CIrFnObj::SetBmpArrVal(int, unsigned int)",
    "CIrFnObj::InitBmpArr(int)",
    "CIrFnObj::ResetBmpArrVal()",
    "CIrFnObj::GetModifiedFlag()",
    "CIrFnObj::SetModifiedFlag(int)",
    "CIrFnObj::GetStdBtnId()",
    "CIrFnObj::SetStdBtnId(long)",
    "CIrFnObj::GetFnNum()",
    "CIrFnObj::SetFnNum(int)",
    "CIrFnObj::GetCurrMultiCode()",
    "CIrFnObj::SetCurrMultiCode(int)",
    "CIrFnObj::GetFnName()",
    "CIrFnObj::SetFnName(CString const*)",
    "CIrFnObj::GetProntoData()",
    "CIrFnObj::SetProntoData(CString*)",
    // One device file.
    "CIrMgr::CIrMgr()",
    "CIrMgr::~CIrMgr()",
    "CIrMgr::GetRawIrFnData(CString const*, CObList*)",
    "CIrMgr::GetLastError()",
    "CIrMgr::GetFnList()",
    "CIrMgr::GetCatFnList()",
    "CIrMgr::GetFileName()",
    "CIrMgr::SetFileName(CString*)",
    "CIrMgr::GetFileRevDate()",
    "CIrMgr::SetFileRevDate(CString*)",
    "CIrMgr::GetDate()",
    "CIrMgr::SetDate(CString*)",
    "CIrMgr::GetMfgName()",
    "CIrMgr::SetMfgName(CString*)",
    "CIrMgr::GetDevModel()",
    "CIrMgr::SetDevModel(CString*)",
    "CIrMgr::GetRemoteModel()",
    "CIrMgr::SetRemoteModel(CString*)",
    "CIrMgr::GetCategory()",
    "CIrMgr::SetCategory(CString*)",
    "CIrMgr::GetTemplateName()",
    "CIrMgr::SetTemplateName(CString)",
    "CIrMgr::GetDeviceType()",
    "CIrMgr::SetDeviceType(CString)",
    "CIrMgr::GetMinRepts()",
    "CIrMgr::SetMinRepts(unsigned char)",
    "CIrMgr::GetFnDelay()",
    "CIrMgr::SetFnDelay(unsigned char)",
    "CIrMgr::AddTemplatePages()",
    "CIrMgr::SetAddTemplatePages(int)",
    "CIrMgr::HasStdBtnsMatched()",
    "CIrMgr::SetStdBtnsMatched(int)",
    // The record classes.
    "CMatchingSubFnObj::CMatchingSubFnObj(CIrFnObj*, int)",
    "CMatchingSubFnObj::~CMatchingSubFnObj()",
    "CMatchingSubFnObj::GetIrFnObj()",
    "CMatchingSubFnObj::GetMultiCodeNum()",
    "CCatFnObj::CCatFnObj(CString*)",
    "CCatFnObj::~CCatFnObj()",
    // The serial library's parameter record.
    "vpt_comm_parameters::operator=(vpt_comm_parameters const&)",
    // What a polymorphic class with an exported destructor brings along.
    "typeinfo for CIrLearner",
    "typeinfo name for CIrLearner",
    "vtable for CIrLearner",
    "typeinfo for CIrFnObj",
    "typeinfo name for CIrFnObj",
    "vtable for CIrFnObj",
    "typeinfo for CIrMgr",
    "typeinfo name for CIrMgr",
    "vtable for CIrMgr",
    "typeinfo for CMatchingSubFnObj",
    "typeinfo name for CMatchingSubFnObj",
    "vtable for CMatchingSubFnObj",
    "typeinfo for CCatFnObj",
    "typeinfo name for CCatFnObj",
    "vtable for CCatFnObj",
};

// Symbols a sanitizer build adds to every module.
bool IsToolSymbol(const std::string& name)
{
    // rfind with position 0 can match only at the start, so this is a prefix test that never scans
    // the rest of the name. The entry with three underscores is needed because its third character
    // differs from that of "__asan".
    for (const char* prefix : {"__asan", "___asan", "__odr_asan", "__sanitizer", "__ubsan", "__lsan"})
        if (name.rfind(prefix, 0) == 0) return true;
    return false;
}

// The demangled names of the defined dynamic symbols; false when nm failed.
bool ExportedNames(const std::string& library, std::set<std::string>& names)
{
    // -D reads the dynamic symbol table, --defined-only drops what the library merely imports, and
    // -C demangles. The quotes keep a path with spaces in one argument. Error text is discarded,
    // so a failure shows only in the exit status.
    const std::string command = "nm -D --defined-only -C '" + library + "' 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return false;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        // "<address> <type> <name>"
        const size_t first = text.find(' ');
        // A missing first space is passed on as npos; searching from npos + 1 would wrap round to
        // position 0.
        const size_t second = first == std::string::npos ? first : text.find(' ', first + 1);
        if (second == std::string::npos) continue;
        // Only the first two spaces separate fields, so names that contain spaces stay whole. In
        // "0000000000012a40 T CIrLearner::Process(unsigned char, int)" the spaces are at 16 and
        // 18, and the name runs from 19 to the end.
        const std::string name = text.substr(second + 1);
        // The set merges symbols that demangle alike, such as the complete-object and base-object
        // variants of one constructor, so the public list names each just once.
        if (!IsToolSymbol(name)) names.insert(name);
    }
    // popen succeeds as soon as a shell starts, even if nm is missing or rejects the file; only
    // the exit status tells. On false, names may already hold part of the output.
    return ::pclose(pipe) == 0;
}

TEST(ExportsTest, TheLibraryExportsExactlyThePublicApi)
{
    std::set<std::string> exported;
    // Stops here on failure, since an empty or partial set would report public names as missing
    // one by one and hide the real cause.
    ASSERT_TRUE(ExportedNames(IRLEARNER_LIBRARY_PATH, exported)) << "nm could not read " << IRLEARNER_LIBRARY_PATH;
    // Both loops use EXPECT, so one run lists every difference instead of ending at the first.
    for (const std::string& name : kPublicApi) EXPECT_TRUE(exported.count(name)) << "not exported: " << name;
    for (const std::string& name : exported) EXPECT_TRUE(kPublicApi.count(name)) << "exported but not public: " << name;
}

} // namespace
