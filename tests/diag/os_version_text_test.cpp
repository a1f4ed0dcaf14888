// The operating-system text: product names, service packs, version numbers and the failure text.
#include "diag/os_version_text.h"

#include <gtest/gtest.h>

#include <string>

namespace qtx {
namespace {

// The one product type that counts as a workstation. The table also tries 0 and 255, and both are
// treated as servers.
constexpr uint8_t kWorkstation = 1;
constexpr uint8_t kDomainController = 2;
constexpr uint8_t kServer = 3;

// Builds the record for one row. The defaults mean no service pack, no suite bits and no system
// name, so a row spells out just what it tests. The three 16-bit arguments share a type, so
// swapping them would compile without complaint.
OsVersionRecord Record(uint32_t major, uint32_t minor, uint32_t build, uint8_t productType,
                       uint16_t spMajor = 0, uint16_t spMinor = 0, uint16_t suiteMask = 0,
                       std::string systemName = {}) {
  OsVersionRecord r;
  // The same in each record, so no difference between rows can come from it.
  r.dwOSVersionInfoSize = 284;
  r.dwMajorVersion = major;
  r.dwMinorVersion = minor;
  r.dwBuildNumber = build;
  r.wProductType = productType;
  // Stored unsigned, though the expected texts treat values from 0x8000 up as negative; the rows
  // with 0x8001 and 0xFFFF depend on that.
  r.wServicePackMajor = spMajor;
  r.wServicePackMinor = spMinor;
  r.wSuiteMask = suiteMask;
  // The parameter was taken by value and is not used again, so its contents can be moved out.
  r.systemName = std::move(systemName);
  return r;
}

struct OsTextCase {
  const char* name;
  // Zero means the version was retrieved. The rows with 5, 1 and a negative number show that other
  // values of either sign give the failure text.
  int32_t status;
  OsVersionRecord record;
  // The complete text: product name, optional service pack, then the version in brackets.
  std::string expected;
  // Checked separately from the text, because the two can disagree: Windows XP and Windows 11
  // names ignore a server product type while this flag still reports it.
  Flag server;
};

class OsVersionTextTest : public ::testing::TestWithParam<OsTextCase> {};

// Feeds one record to both functions. IsServerProduct does not receive the status, so a failed
// retrieval does not change what it reports.
TEST_P(OsVersionTextTest, ComposesText) {
  const OsTextCase& c = GetParam();
  EXPECT_EQ(OsVersionText(c.status, c.record), c.expected);
  EXPECT_EQ(IsServerProduct(c.record), c.server);
}

// The build that separates Windows 10 from 11 is 22000, compared as a signed number: 0x80000000
// counts as negative and gives Windows 10, yet is printed unsigned as 2147483648. A service pack
// appears when its major number is above zero, with the minor added if that is positive too, so 2
// and 1 give SP2.1 but 0 and 3 give nothing. XP Home depends on the single suite bit 0x0200, which
// 0x0310 contains and 0x0100 does not. A system name replaces the product name, not the service
// pack or version, and a failed status overrides it.
INSTANTIATE_TEST_SUITE_P(
    Cases, OsVersionTextTest,
    ::testing::Values(
        OsTextCase{"Build21999IsWindows10", 0, Record(10, 0, 21999, kWorkstation),
                   "Windows 10 (v10.0.21999)", kClear},
        OsTextCase{"Build22000IsWindows11", 0, Record(10, 0, 22000, kWorkstation),
                   "Windows 11 (v10.0.22000)", kClear},
        OsTextCase{"NegativeSignedBuildIsWindows10", 0, Record(10, 0, 0x80000000u, kWorkstation),
                   "Windows 10 (v10.0.2147483648)", kClear},
        OsTextCase{"Major10ServerOldBuild", 0, Record(10, 0, 17763, kServer),
                   "Windows Server 2016 (v10.0.17763)", kSet},
        OsTextCase{"Major10ServerNewBuild", 0, Record(10, 0, 26100, kServer),
                   "Windows Server 2016 (v10.0.26100)", kSet},
        OsTextCase{"Major11", 0, Record(11, 0, 30000, kWorkstation), "Windows 11 (v11.0.30000)",
                   kClear},
        OsTextCase{"Major11ServerStillWindows11", 0, Record(11, 0, 30000, kServer),
                   "Windows 11 (v11.0.30000)", kSet},
        OsTextCase{"ProductType0IsServer", 0, Record(6, 1, 7601, 0),
                   "Windows Server 2008 R2 (v6.1.7601)", kSet},
        OsTextCase{"ProductType2IsServer", 0, Record(6, 2, 9200, kDomainController),
                   "Windows Server 2012 (v6.2.9200)", kSet},
        OsTextCase{"ProductType3IsServer", 0, Record(6, 3, 9600, kServer),
                   "Windows Server 2012 R2 (v6.3.9600)", kSet},
        OsTextCase{"ProductType255IsServer", 0, Record(6, 0, 6001, 255),
                   "Windows Server 2008 (v6.0.6001)", kSet},
        OsTextCase{"ServicePack1_0", 0, Record(6, 1, 7601, kWorkstation, 1, 0),
                   "Windows 7 SP1 (v6.1.7601)", kClear},
        OsTextCase{"ServicePack2_1", 0, Record(5, 1, 2600, kWorkstation, 2, 1),
                   "Windows XP Professional SP2.1 (v5.1.2600)", kClear},
        OsTextCase{"ServicePack0_3Empty", 0, Record(6, 0, 6000, kWorkstation, 0, 3),
                   "Windows Vista (v6.0.6000)", kClear},
        OsTextCase{"ServicePackMajorNegativeEmpty", 0,
                   Record(6, 0, 6000, kWorkstation, 0x8001, 1), "Windows Vista (v6.0.6000)",
                   kClear},
        OsTextCase{"ServicePackMinorNegativeLeftOut", 0,
                   Record(6, 0, 6002, kWorkstation, 2, 0xFFFF), "Windows Vista SP2 (v6.0.6002)",
                   kClear},
        OsTextCase{"XpHomeWithServerType", 0, Record(5, 1, 2600, kServer, 3, 0, 0x0200),
                   "Windows XP Home Edition SP3 (v5.1.2600)", kSet},
        OsTextCase{"XpHomeAmongOtherSuiteBits", 0, Record(5, 1, 2600, kWorkstation, 0, 0, 0x0310),
                   "Windows XP Home Edition (v5.1.2600)", kClear},
        OsTextCase{"XpProfessionalWithServerType", 0, Record(5, 1, 2600, kServer, 0, 0, 0x0100),
                   "Windows XP Professional (v5.1.2600)", kSet},
        OsTextCase{"Major5Minor2Server", 0, Record(5, 2, 3790, kServer),
                   "Windows Server 2003 (v5.2.3790)", kSet},
        OsTextCase{"Major5Minor2Workstation", 0, Record(5, 2, 3790, kWorkstation),
                   "Windows XP 64-bit Edition (v5.2.3790)", kClear},
        OsTextCase{"Windows2000Workstation", 0, Record(5, 0, 2195, kWorkstation, 4),
                   "Windows 2000 Workstation SP4 (v5.0.2195)", kClear},
        OsTextCase{"Windows2000Server", 0, Record(5, 0, 2195, kServer),
                   "Windows 2000 Server (v5.0.2195)", kSet},
        OsTextCase{"Nt35AnyMinor", 0, Record(3, 51, 1057, kWorkstation),
                   "Windows NT 3.5 Workstation (v3.51.1057)", kClear},
        OsTextCase{"Nt40Server", 0, Record(4, 0, 1381, kServer, 6),
                   "Windows NT 4.0 Server SP6 (v4.0.1381)", kSet},
        OsTextCase{"Windows8Workstation", 0, Record(6, 2, 9200, kWorkstation),
                   "Windows 8 (v6.2.9200)", kClear},
        OsTextCase{"Windows81Workstation", 0, Record(6, 3, 9600, kWorkstation),
                   "Windows 8.1 (v6.3.9600)", kClear},
        OsTextCase{"Major6Minor4Unrecognized", 0, Record(6, 4, 9841, kWorkstation, 1, 2),
                   "Unrecognized Version SP1.2 (v6.4.9841)", kClear},
        OsTextCase{"Major5Minor3Unrecognized", 0, Record(5, 3, 1, kServer),
                   "Unrecognized Version (v5.3.1)", kSet},
        OsTextCase{"Major2Unrecognized", 0, Record(2, 0, 0, kWorkstation),
                   "Unrecognized Version (v2.0.0)", kClear},
        OsTextCase{"Major7Unrecognized", 0, Record(7, 0, 0, kWorkstation),
                   "Unrecognized Version (v7.0.0)", kClear},
        OsTextCase{"Major12Unrecognized", 0, Record(12, 0, 0, kWorkstation),
                   "Unrecognized Version (v12.0.0)", kClear},
        OsTextCase{"HugeMajorUnsigned", 0, Record(0xFFFFFFFFu, 0xFFFFFFFFu, 1, kWorkstation),
                   "Unrecognized Version (v4294967295.4294967295.1)", kClear},
        OsTextCase{"Major6HugeMinorUnrecognized", 0, Record(6, 0x80000000u, 1, kWorkstation),
                   "Unrecognized Version (v6.2147483648.1)", kClear},
        OsTextCase{"FailedStatus", 5, Record(10, 0, 22000, kWorkstation),
                   "Failed to retrieve Windows version", kClear},
        OsTextCase{"FailedNegativeStatus", -1073741811, Record(10, 0, 22000, kWorkstation, 1),
                   "Failed to retrieve Windows version", kClear},
        OsTextCase{"SystemNameStandsInForProduct", 0,
                   Record(6, 1, 0, kWorkstation, 0, 0, 0, "Debian GNU/Linux 12 (bookworm)"),
                   "Debian GNU/Linux 12 (bookworm) (v6.1.0)", kClear},
        OsTextCase{"SystemNameOverTable", 0,
                   Record(10, 0, 22000, kServer, 1, 0, 0x0200, "Fedora Linux 40"),
                   "Fedora Linux 40 SP1 (v10.0.22000)", kSet},
        OsTextCase{"SystemNameFailedStatus", 1,
                   Record(6, 1, 0, kWorkstation, 0, 0, 0, "Debian GNU/Linux 12 (bookworm)"),
                   "Failed to retrieve Windows version", kClear}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qtx
