#include "fnmodel/IrFnObj.h"

CIrFnObj::CIrFnObj() = default;

CIrFnObj::~CIrFnObj()
{
    POSITION pos = m_subFnObjList.GetHeadPosition();
    while (pos) delete m_subFnObjList.GetNext(pos);
    m_subFnObjList.RemoveAll();
}

CObList* CIrFnObj::GetSubFnObjList() { return &m_subFnObjList; }
int CIrFnObj::GetNumMultiCodes() { return m_subFnObjList.GetCount(); }
// A host's index outside the array reads 0: the array's own check would
// throw, and no exception may leave the library.
UINT CIrFnObj::GetBmpArrVal(int i) { return i >= 0 && i < m_bmpArr.GetSize() ? m_bmpArr.GetAt(i) : 0; }
void CIrFnObj::SetBmpArrVal(int i, UINT value) { m_bmpArr.SetAtGrow(i, value); }
void CIrFnObj::InitBmpArr(int n)
{
    for (int i = 0; i < n; ++i) m_bmpArr.SetAtGrow(i, 0);
}
void CIrFnObj::ResetBmpArrVal() { m_bmpArr.RemoveAll(); }
int CIrFnObj::GetModifiedFlag() { return m_nModifiedFlag; }
void CIrFnObj::SetModifiedFlag(int flag) { m_nModifiedFlag = flag; }
long CIrFnObj::GetStdBtnId() { return m_lStdBtnId; }
void CIrFnObj::SetStdBtnId(long id) { m_lStdBtnId = id; }
int CIrFnObj::GetFnNum() { return m_nFnNum; }
void CIrFnObj::SetFnNum(int number) { m_nFnNum = number; }
int CIrFnObj::GetCurrMultiCode() { return m_nCurrMultiCode; }
void CIrFnObj::SetCurrMultiCode(int multiCode) { m_nCurrMultiCode = multiCode; }
CString* CIrFnObj::GetFnName() { return &m_strFnName; }
void CIrFnObj::SetFnName(const CString* name) { m_strFnName = name ? *name : CString(); }
CString* CIrFnObj::GetProntoData() { return &m_strProntoData; }
void CIrFnObj::SetProntoData(CString* data) { m_strProntoData = data ? *data : CString(); }

CIrMgr::CIrMgr() = default;

CIrMgr::~CIrMgr()
{
    POSITION pos = m_fnList.GetHeadPosition();
    while (pos) delete m_fnList.GetNext(pos);
    m_fnList.RemoveAll();
    pos = m_catFnList.GetHeadPosition();
    while (pos) delete m_catFnList.GetNext(pos);
    m_catFnList.RemoveAll();
}

CString CIrMgr::GetRawIrFnData(const CString* fnName, CObList*)
{
    if (!fnName) return CString();
    POSITION pos = m_fnList.GetHeadPosition();
    while (pos) {
        auto* fn = dynamic_cast<CIrFnObj*>(m_fnList.GetNext(pos));
        if (!fn || !(fn->m_strFnName == *fnName)) continue;
        const int wanted = fn->GetCurrMultiCode();
        if (wanted < 0) return CString();
        POSITION sub = fn->m_subFnObjList.GetHeadPosition();
        for (int i = 0; sub; ++i) {
            auto* subFn = dynamic_cast<CIrSubFnObj*>(fn->m_subFnObjList.GetNext(sub));
            if (i != wanted) continue;
            if (!subFn) return CString();
            const CString raw = subFn->GetRawIrFnData(fn->GetFnNum());
            CString data;
            data += static_cast<char>((1 + raw.GetLength()) % 256);
            data += raw;
            return data;
        }
        return CString();
    }
    return CString();
}

int CIrMgr::GetLastError() { return m_nLastError; }
CObList* CIrMgr::GetFnList() { return &m_fnList; }
CObList* CIrMgr::GetCatFnList() { return &m_catFnList; }
CString* CIrMgr::GetFileName() { return &m_strFileName; }
void CIrMgr::SetFileName(CString* name) { m_strFileName = name ? *name : CString(); }
CString* CIrMgr::GetFileRevDate() { return &m_strFileRevDate; }
void CIrMgr::SetFileRevDate(CString* date) { m_strFileRevDate = date ? *date : CString(); }
CString* CIrMgr::GetDate() { return &m_strDate; }
void CIrMgr::SetDate(CString* date) { m_strDate = date ? *date : CString(); }
CString* CIrMgr::GetMfgName() { return &m_strMfgName; }
void CIrMgr::SetMfgName(CString* name) { m_strMfgName = name ? *name : CString(); }
CString* CIrMgr::GetDevModel() { return &m_strDevModel; }
void CIrMgr::SetDevModel(CString* model) { m_strDevModel = model ? *model : CString(); }
CString* CIrMgr::GetRemoteModel() { return &m_strRemoteModel; }
void CIrMgr::SetRemoteModel(CString* model) { m_strRemoteModel = model ? *model : CString(); }
CString* CIrMgr::GetCategory() { return &m_strCategory; }
void CIrMgr::SetCategory(CString* category) { m_strCategory = category ? *category : CString(); }
CString* CIrMgr::GetTemplateName() { return &m_strTemplateName; }
void CIrMgr::SetTemplateName(CString name) { m_strTemplateName = name; }
CString* CIrMgr::GetDeviceType() { return &m_strDeviceType; }
void CIrMgr::SetDeviceType(CString type) { m_strDeviceType = type; }
unsigned char CIrMgr::GetMinRepts() { return m_nMinRepts; }
void CIrMgr::SetMinRepts(unsigned char repeats) { m_nMinRepts = repeats; }
unsigned char CIrMgr::GetFnDelay() { return m_nFnDelay; }
void CIrMgr::SetFnDelay(unsigned char delay) { m_nFnDelay = delay; }
int CIrMgr::AddTemplatePages() { return m_bAddTemplatePages; }
void CIrMgr::SetAddTemplatePages(int flag) { m_bAddTemplatePages = flag; }
int CIrMgr::HasStdBtnsMatched() { return m_bStdBtnsMatched; }
void CIrMgr::SetStdBtnsMatched(int flag) { m_bStdBtnsMatched = flag; }
