// CTransmitTypeDlg: the modal question, for a signal without repeats,
// whether the code is sent continuously or once (template 130). The template
// itself is resource data in resources/DialogTemplates.
#pragma once

#include "platform/Dialog.h"

class CTransmitTypeDlg : public CDialog {
public:
    explicit CTransmitTypeDlg(CWnd* parent = nullptr);
    ~CTransmitTypeDlg() override;

    int m_nTransmitType = 0; // radio group from 8006: 0 continuous, 1 single
    int m_bDontAskAgain = 0; // check box 8005

protected:
    void DoDataExchange(CDataExchange* dx) override;
};
