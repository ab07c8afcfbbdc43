/*
 * Ties the dialog's radio group and check box to two integer members through one exchange routine
 * that serves both directions.
 */
#include "capture/TransmitTypeDlg.h"

#include "resources/DialogTemplates.h"

CTransmitTypeDlg::CTransmitTypeDlg(CWnd* parent) : CDialog(IDD_SIGNAL_TRANSMISSION, parent) {}

CTransmitTypeDlg::~CTransmitTypeDlg() = default;

void CTransmitTypeDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Radio(dx, IDC_CONTINUOUS, m_nTransmitType);
    DDX_Check(dx, IDC_DONT_ASK, m_bDontAskAgain);
}
