#include "fnmodel/RecordClasses.h"

CMatchingSubFnObj::CMatchingSubFnObj(CIrFnObj* fn, int multiCodeNum) : m_pFnObj(fn), m_nMultiCodeNum(multiCodeNum) {}
CMatchingSubFnObj::~CMatchingSubFnObj() = default;
CIrFnObj* CMatchingSubFnObj::GetIrFnObj() { return m_pFnObj; }
int CMatchingSubFnObj::GetMultiCodeNum() { return m_nMultiCodeNum; }

CCatFnObj::CCatFnObj(CString* name) : m_strCatName(name ? *name : CString()), m_pFnNames(new CStringList(10)) {}
CCatFnObj::~CCatFnObj() { delete m_pFnNames; }
