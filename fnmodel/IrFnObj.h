// CIrFnObj (one function of a remote, with its sub-functions) and CIrMgr (one
// device file): the members this module reads and writes, and the inline
// accessors it exports for them. The IR data library creates and fills them.
#pragma once

#include "learner/Export.h"
#include "platform/Collections.h"
#include "platform/IrData.h"
#include "platform/String.h"

class IRLEARNER_API CIrFnObj : public CObject {
public:
    IRLEARNER_API CIrFnObj();
    IRLEARNER_API ~CIrFnObj() override;

    IRLEARNER_API CObList* GetSubFnObjList();
    IRLEARNER_API int GetNumMultiCodes();
    IRLEARNER_API UINT GetBmpArrVal(int i);
    IRLEARNER_API void SetBmpArrVal(int i, UINT value);
    IRLEARNER_API void InitBmpArr(int n);
    IRLEARNER_API void ResetBmpArrVal();
    IRLEARNER_API int GetModifiedFlag();
    IRLEARNER_API void SetModifiedFlag(int flag);
    IRLEARNER_API long GetStdBtnId();
    IRLEARNER_API void SetStdBtnId(long id);
    IRLEARNER_API int GetFnNum();
    IRLEARNER_API void SetFnNum(int number);
    IRLEARNER_API int GetCurrMultiCode();
    IRLEARNER_API void SetCurrMultiCode(int multiCode);
    IRLEARNER_API CString* GetFnName();
    IRLEARNER_API void SetFnName(const CString* name);
    IRLEARNER_API CString* GetProntoData();
    IRLEARNER_API void SetProntoData(CString* data);

    // Members, in this order. The sub-function list holds CIrSubFnObj*
    // (null entries allowed); the function owns them.
    CObList m_subFnObjList;
    CUIntArray m_bmpArr;
    int m_nModifiedFlag = 0;
    long m_lStdBtnId = 0;
    int m_nFnNum = 0;
    int m_nCurrMultiCode = 0;
    CString m_strFnName;
    CString m_strProntoData;
};

class IRLEARNER_API CIrMgr : public CObject {
public:
    IRLEARNER_API CIrMgr();
    IRLEARNER_API ~CIrMgr() override;

    // The function of that name: its current sub-function's bytes (the
    // current multi-code counts from 0), behind one length byte (1 + their
    // length, modulo 256). Empty for an unknown name or a missing entry.
    IRLEARNER_API CString GetRawIrFnData(const CString* fnName, CObList* list);

    IRLEARNER_API int GetLastError();
    IRLEARNER_API CObList* GetFnList();
    IRLEARNER_API CObList* GetCatFnList();
    IRLEARNER_API CString* GetFileName();
    IRLEARNER_API void SetFileName(CString* name);
    IRLEARNER_API CString* GetFileRevDate();
    IRLEARNER_API void SetFileRevDate(CString* date);
    IRLEARNER_API CString* GetDate();
    IRLEARNER_API void SetDate(CString* date);
    IRLEARNER_API CString* GetMfgName();
    IRLEARNER_API void SetMfgName(CString* name);
    IRLEARNER_API CString* GetDevModel();
    IRLEARNER_API void SetDevModel(CString* model);
    IRLEARNER_API CString* GetRemoteModel();
    IRLEARNER_API void SetRemoteModel(CString* model);
    IRLEARNER_API CString* GetCategory();
    IRLEARNER_API void SetCategory(CString* category);
    IRLEARNER_API CString* GetTemplateName();
    IRLEARNER_API void SetTemplateName(CString name);
    IRLEARNER_API CString* GetDeviceType();
    IRLEARNER_API void SetDeviceType(CString type);
    IRLEARNER_API unsigned char GetMinRepts();
    IRLEARNER_API void SetMinRepts(unsigned char repeats);
    IRLEARNER_API unsigned char GetFnDelay();
    IRLEARNER_API void SetFnDelay(unsigned char delay);
    IRLEARNER_API int AddTemplatePages();
    IRLEARNER_API void SetAddTemplatePages(int flag);
    IRLEARNER_API int HasStdBtnsMatched();
    IRLEARNER_API void SetStdBtnsMatched(int flag);

    // Members, in this order. The function list holds CIrFnObj*, owned.
    int m_nLastError = 0;
    CObList m_fnList;
    CObList m_catFnList;
    CString m_strFileName;
    CString m_strFileRevDate;
    CString m_strDate;
    CString m_strMfgName;
    CString m_strDevModel;
    CString m_strRemoteModel;
    CString m_strCategory;
    CString m_strTemplateName;
    CString m_strDeviceType;
    unsigned char m_nMinRepts = 0;
    unsigned char m_nFnDelay = 0;
    int m_bAddTemplatePages = 0;
    int m_bStdBtnsMatched = 0;
};
