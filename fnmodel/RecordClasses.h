// The two small record classes of this module: a reference to one
// sub-function of a function, and a category with its function names.
#pragma once

#include "learner/Export.h"
#include "platform/Collections.h"
#include "platform/String.h"

class CIrFnObj;

class IRLEARNER_API CMatchingSubFnObj : public CObject {
public:
    IRLEARNER_API CMatchingSubFnObj(CIrFnObj* fn = nullptr, int multiCodeNum = 0);
    IRLEARNER_API ~CMatchingSubFnObj() override;
    IRLEARNER_API CIrFnObj* GetIrFnObj();
    IRLEARNER_API int GetMultiCodeNum();

    CIrFnObj* m_pFnObj;
    int m_nMultiCodeNum;
};

class IRLEARNER_API CCatFnObj : public CObject {
public:
    IRLEARNER_API explicit CCatFnObj(CString* name = nullptr);
    IRLEARNER_API ~CCatFnObj() override;
    CCatFnObj(const CCatFnObj&) = delete;
    CCatFnObj& operator=(const CCatFnObj&) = delete;

    CString m_strCatName;
    CStringList* m_pFnNames;
};
