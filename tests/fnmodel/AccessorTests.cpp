// The exported accessors of the function and manager objects, the raw data
// of a function by name, and the two record classes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fnmodel/IrFnObj.h"
#include "fnmodel/RecordClasses.h"

namespace {

std::vector<UINT> BmpValues(CIrFnObj& fn) { return fn.m_bmpArr.Items(); }

TEST(IrFnObjTest, InitBmpArrZeroesThePrefixAndGrowsAsNeeded)
{
    static const struct {
        const char* name;
        std::vector<UINT> before;
        int n;
        std::vector<UINT> after;
        // clang-format off
    } kRows[] = {
        {"three on an empty array", {}, 3, {0, 0, 0}},
        {"three on five values", {1, 2, 3, 4, 5}, 3, {0, 0, 0, 4, 5}},
        {"more than there are", {7}, 3, {0, 0, 0}},
        {"zero does nothing", {1, 2}, 0, {1, 2}},
        {"negative does nothing", {1, 2}, -4, {1, 2}},
    };
    // clang-format on
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        CIrFnObj fn;
        for (size_t i = 0; i < row.before.size(); ++i) fn.SetBmpArrVal(static_cast<int>(i), row.before[i]);
        fn.InitBmpArr(row.n);
        EXPECT_EQ(BmpValues(fn), row.after);
    }
}

TEST(IrFnObjTest, BitmapValuesGrowOnSetAndEmptyOnReset)
{
    CIrFnObj fn;
    fn.SetBmpArrVal(4, 7);
    EXPECT_EQ(BmpValues(fn), (std::vector<UINT>{0, 0, 0, 0, 7}));
    EXPECT_EQ(fn.GetBmpArrVal(4), 7u);
    fn.SetBmpArrVal(1, 3);
    EXPECT_EQ(fn.GetBmpArrVal(1), 3u);
    fn.SetBmpArrVal(-1, 9); // a host's bad index writes nothing
    EXPECT_EQ(BmpValues(fn), (std::vector<UINT>{0, 3, 0, 0, 7}));
    // and reads 0: no exception leaves the library.
    EXPECT_EQ(fn.GetBmpArrVal(5), 0u);
    EXPECT_EQ(fn.GetBmpArrVal(-1), 0u);

    // The bitmap array and the sub-function list are separate members.
    fn.GetSubFnObjList()->AddTail(new CIrSubFnObj);
    fn.GetSubFnObjList()->AddTail(new CIrSubFnObj);
    fn.ResetBmpArrVal();
    EXPECT_TRUE(fn.m_bmpArr.IsEmpty());
    EXPECT_EQ(fn.GetNumMultiCodes(), 2);
}

TEST(IrFnObjTest, StringGettersGiveTheMemberAndSettersCopy)
{
    CIrFnObj fn;
    CString name("Power");
    fn.SetFnName(&name);
    name.SetAt(0, 'T');
    EXPECT_EQ(*fn.GetFnName(), "Power");
    fn.GetFnName()->SetAt(0, 'M'); // the caller changes the function's own name
    EXPECT_EQ(fn.m_strFnName, "Mower");

    CString pronto("0000 006D 0022 0002");
    fn.SetProntoData(&pronto);
    *fn.GetProntoData() += " 0157";
    EXPECT_EQ(fn.m_strProntoData, "0000 006D 0022 0002 0157");
}

TEST(IrFnObjTest, NumericAccessorsStoreTheirValues)
{
    CIrFnObj fn;
    fn.SetModifiedFlag(1);
    fn.SetStdBtnId(-123456789L);
    fn.SetFnNum(42);
    fn.SetCurrMultiCode(3);
    EXPECT_EQ(fn.GetModifiedFlag(), 1);
    EXPECT_EQ(fn.GetStdBtnId(), -123456789L);
    EXPECT_EQ(fn.GetFnNum(), 42);
    EXPECT_EQ(fn.GetCurrMultiCode(), 3);
}

TEST(IrMgrTest, EveryStringAccessorReachesItsOwnMember)
{
    using Getter = CString* (CIrMgr::*)();
    using Setter = void (CIrMgr::*)(CString*);
    static const struct {
        const char* name;
        Getter get;
        Setter set;
        CString CIrMgr::*member;
    } kRows[] = {
        {"file name", &CIrMgr::GetFileName, &CIrMgr::SetFileName, &CIrMgr::m_strFileName},
        {"file revision date", &CIrMgr::GetFileRevDate, &CIrMgr::SetFileRevDate, &CIrMgr::m_strFileRevDate},
        {"date", &CIrMgr::GetDate, &CIrMgr::SetDate, &CIrMgr::m_strDate},
        {"manufacturer", &CIrMgr::GetMfgName, &CIrMgr::SetMfgName, &CIrMgr::m_strMfgName},
        {"device model", &CIrMgr::GetDevModel, &CIrMgr::SetDevModel, &CIrMgr::m_strDevModel},
        {"remote model", &CIrMgr::GetRemoteModel, &CIrMgr::SetRemoteModel, &CIrMgr::m_strRemoteModel},
        {"category", &CIrMgr::GetCategory, &CIrMgr::SetCategory, &CIrMgr::m_strCategory},
    };
    CIrMgr mgr;
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        CString text(row.name);
        (mgr.*row.set)(&text);
        text.SetAt(0, '#');
        EXPECT_EQ(mgr.*row.member, row.name);
        EXPECT_EQ((mgr.*row.get)(), &(mgr.*row.member));
    }
    // Each setter wrote its own member only.
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(mgr.*row.member, row.name);
    }

    mgr.SetTemplateName(CString("TV"));
    mgr.SetDeviceType(CString("Cable"));
    EXPECT_EQ(*mgr.GetTemplateName(), "TV");
    EXPECT_EQ(*mgr.GetDeviceType(), "Cable");
    mgr.GetDeviceType()->Empty();
    EXPECT_TRUE(mgr.m_strDeviceType.IsEmpty());
}

TEST(IrMgrTest, NumericAccessorsAndTheLists)
{
    CIrMgr mgr;
    EXPECT_EQ(mgr.GetLastError(), 0);
    mgr.SetMinRepts(255);
    mgr.SetFnDelay(7);
    mgr.SetAddTemplatePages(1);
    mgr.SetStdBtnsMatched(-1);
    EXPECT_EQ(mgr.GetMinRepts(), 255);
    EXPECT_EQ(mgr.GetFnDelay(), 7);
    EXPECT_EQ(mgr.AddTemplatePages(), 1);
    EXPECT_EQ(mgr.HasStdBtnsMatched(), -1);
    EXPECT_EQ(mgr.GetFnList(), &mgr.m_fnList);
    EXPECT_EQ(mgr.GetCatFnList(), &mgr.m_catFnList);
    EXPECT_NE(mgr.GetFnList(), mgr.GetCatFnList());
}

// A sub-function with fixed raw bytes, to see which one the manager picks.
class CTaggedSubFn : public CIrSubFnObj {
public:
    explicit CTaggedSubFn(std::string bytes) : m_strBytes(std::move(bytes)) {}
    CString GetRawIrFnData(int fnNum) override { return CString(m_strBytes + static_cast<char>(fnNum)); }
    std::string m_strBytes;
};

class RawDataByNameTest : public ::testing::Test {
protected:
    CIrFnObj* Add(const char* name, int fnNum, std::vector<CObject*> subFns)
    {
        auto* fn = new CIrFnObj;
        const CString text(name);
        fn->SetFnName(&text);
        fn->SetFnNum(fnNum);
        for (CObject* subFn : subFns) fn->GetSubFnObjList()->AddTail(subFn);
        m_mgr.GetFnList()->AddTail(fn);
        return fn;
    }
    std::string Raw(const char* name)
    {
        const CString text(name);
        CObList hostList;
        return m_mgr.GetRawIrFnData(&text, &hostList).Str();
    }
    CIrMgr m_mgr;
};

TEST_F(RawDataByNameTest, TheCurrentSubFunctionBehindItsLengthByte)
{
    CIrFnObj* power = Add("Power", 5, {new CTaggedSubFn("A"), new CTaggedSubFn("BB")});
    Add("Power", 6, {new CTaggedSubFn("later")}); // the first of a name wins
    Add("Mute", 9, {nullptr});
    Add("Empty", 1, {});

    static const struct {
        const char* name;
        const char* fnName;
        int multiCode;
        std::string raw;
        // clang-format off
    } kRows[] = {
        {"first sub-function", "Power", 0, std::string("\x03" "A\x05", 3)},
        {"second sub-function", "Power", 1, std::string("\x04" "BB\x05", 4)},
        {"past the last", "Power", 2, ""},
        {"negative", "Power", -1, ""},
        {"unknown name", "Volume", 0, ""},
        {"names are exact", "power", 0, ""},
        {"a missing entry", "Mute", 0, ""},
        {"no sub-functions", "Empty", 0, ""},
    };
    // clang-format on
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        power->SetCurrMultiCode(row.multiCode);
        EXPECT_EQ(Raw(row.fnName), row.raw);
    }
    EXPECT_EQ(m_mgr.GetRawIrFnData(nullptr, nullptr).GetLength(), 0);
}

TEST_F(RawDataByNameTest, TheLengthByteCountsItselfModulo256)
{
    Add("Long", 0, {new CTaggedSubFn(std::string(254, 'x'))}); // 255 bytes with the number
    const std::string raw = Raw("Long");
    ASSERT_EQ(raw.size(), 256u);
    EXPECT_EQ(raw[0], '\0');

    CIrFnObj* encoded = Add("Encoded", 3, {});
    auto* subFn = new CIrSubFnObj;
    subFn->m_nCarrierCode = 105;
    subFn->m_timingTable.Add(22);
    subFn->m_indexSequence.Add(0);
    subFn->m_indexSequence.Add(0);
    encoded->GetSubFnObjList()->AddTail(subFn);
    const std::string library = Raw("Encoded");
    ASSERT_EQ(library.size(), 14u);
    EXPECT_EQ(static_cast<unsigned char>(library[0]), 14);
    EXPECT_EQ(library.substr(1), subFn->GetRawIrFnData(3).Str());
}

TEST(RecordClassesTest, MatchingSubFnObjHoldsItsReferenceAndReleasesNothing)
{
    CIrFnObj fn;
    fn.GetSubFnObjList()->AddTail(new CIrSubFnObj);
    CObject* match = new CMatchingSubFnObj(&fn, 2);
    auto* typed = dynamic_cast<CMatchingSubFnObj*>(match);
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->GetIrFnObj(), &fn);
    EXPECT_EQ(typed->GetMultiCodeNum(), 2);
    delete match;
    EXPECT_EQ(fn.GetNumMultiCodes(), 1);

    auto* many = new CMatchingSubFnObj[3];
    EXPECT_EQ(many[2].GetIrFnObj(), nullptr);
    EXPECT_EQ(many[2].GetMultiCodeNum(), 0);
    delete[] many;
}

TEST(RecordClassesTest, CatFnObjCopiesTheNameAndOwnsAnEmptyList)
{
    CString name("Audio");
    CObject* category = new CCatFnObj(&name);
    name.SetAt(0, 'X');
    auto* typed = dynamic_cast<CCatFnObj*>(category);
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->m_strCatName, "Audio");
    ASSERT_NE(typed->m_pFnNames, nullptr);
    EXPECT_TRUE(typed->m_pFnNames->IsEmpty());
    EXPECT_EQ(typed->m_pFnNames->GetBlockSize(), 10);
    typed->m_pFnNames->AddTail("Volume Up");
    delete category;

    auto* many = new CCatFnObj[2];
    EXPECT_TRUE(many[1].m_strCatName.IsEmpty());
    EXPECT_NE(many[0].m_pFnNames, many[1].m_pFnNames);
    delete[] many;
}

TEST(OwnershipTest, AManagerDeletesItsFunctionsAndAFunctionItsSubFunctions)
{
    static int deleted = 0;
    struct CCountedSubFn : CIrSubFnObj {
        ~CCountedSubFn() override { ++deleted; }
    };
    deleted = 0;
    {
        CIrMgr mgr;
        auto* fn = new CIrFnObj;
        fn->GetSubFnObjList()->AddTail(new CCountedSubFn);
        fn->GetSubFnObjList()->AddTail(new CCountedSubFn);
        mgr.GetFnList()->AddTail(fn);
        CString category("TV");
        mgr.GetCatFnList()->AddTail(new CCatFnObj(&category));
    }
    EXPECT_EQ(deleted, 2);
}

} // namespace
