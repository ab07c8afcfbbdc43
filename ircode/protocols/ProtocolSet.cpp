// The protocol set's public face: loading files into the table and handing
// decode and encode requests to it.
#include "ircode/protocols/Protocols.h"

class CProtocolTable {};

const CProtocolSet& CProtocolSet::Shipped()
{
    static const CProtocolSet s_shipped;
    return s_shipped;
}

CProtocolSet::CProtocolSet() : m_table(std::make_shared<CProtocolTable>()) {}
CProtocolSet::~CProtocolSet() = default;
CProtocolSet::CProtocolSet(const CProtocolSet&) = default;
CProtocolSet& CProtocolSet::operator=(const CProtocolSet&) = default;

bool CProtocolSet::AddFile(const std::string& path, std::string& error)
{
    error = path + ":0:0: protocol files are not read yet";
    return false;
}

std::vector<std::string> CProtocolSet::Names() const { return {}; }

std::string CProtocolSet::Irp(const std::string&) const { return {}; }

std::vector<CProtocolMatch> CProtocolSet::Decode(const CIrSignal&) const { return {}; }

bool CProtocolSet::Encode(const std::string& protocol, const std::map<std::string, long long>&, CIrSignal&,
                          std::string& error) const
{
    error = "unknown protocol " + protocol;
    return false;
}

bool CProtocolSet::EncodeFlipper(const std::string& flipperProtocol, std::uint32_t, std::uint32_t, CIrSignal&,
                                 std::string& error) const
{
    error = "unknown protocol " + flipperProtocol;
    return false;
}
