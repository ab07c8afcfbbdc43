// The plugin as lircd's loader sees it: the `hardwares` table read through
// the installed lirc/driver.h, and the driver controls called directly.
#if __has_include(<lirc_driver.h>)
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <lirc_driver.h>

#include <cstring>
#include <string>

namespace {

// Loads the built plugin the way a driver loader does, takes its record from the exported
// `hardwares` table, and checks the fields and the driver controls without running lircd. SetUp
// loads the library for each test and TearDown unloads it, so m_pDriver, which points into the
// library, must not be used after that. SetOption packs a key and value into the structure that
// drvctl_func expects.
class LircDriverRecordTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip returns from SetUp at once, but TearDown still runs, which is why it checks
        // m_pLibrary for null before dlclose.
        if (std::string(IRLEARNER_LIRC_PLUGIN_DIR).empty()) GTEST_SKIP() << "the LIRC plugin was not built";
        // RTLD_NOW resolves every function at load time, so a missing symbol fails here with
        // dlerror's text and not later at a first call.
        m_pLibrary = ::dlopen((std::string(IRLEARNER_LIRC_PLUGIN_DIR) + "/irlearner.so").c_str(), RTLD_NOW);
        ASSERT_NE(m_pLibrary, nullptr) << ::dlerror();
        const auto* table = static_cast<const driver* const*>(::dlsym(m_pLibrary, "hardwares"));
        ASSERT_NE(table, nullptr) << ::dlerror();
        m_pDriver = table[0];
        ASSERT_NE(m_pDriver, nullptr);
        // The table ends with a null pointer, so a null second entry means that the plugin offers
        // exactly one driver.
        EXPECT_EQ(table[1], nullptr);
    }
    void TearDown() override
    {
        if (m_pLibrary) ::dlclose(m_pLibrary);
    }
    int SetOption(const char* key, const char* value)
    {
        // Zeroed first and filled to one byte short of each field: strncpy adds no terminator when
        // it fills its limit, so the last zero byte ends the string. Longer text is cut.
        option_t option{};
        std::strncpy(option.key, key, sizeof option.key - 1);
        std::strncpy(option.value, value, sizeof option.value - 1);
        return m_pDriver->drvctl_func(DRVCTL_SET_OPTION, &option);
    }
    void* m_pLibrary = nullptr;
    const driver* m_pDriver = nullptr;
};

} // namespace

TEST_F(LircDriverRecordTest, TheTableHoldsTheLearnerInTheHeadersFieldOrder)
{
    EXPECT_STREQ(m_pDriver->name, "irlearner");
    EXPECT_EQ(m_pDriver->api_version, 3);
    EXPECT_EQ(m_pDriver->fd, -1);
    EXPECT_EQ(m_pDriver->features, static_cast<uint32_t>(LIRC_CAN_SEND_PULSE | LIRC_CAN_REC_MODE2));
    EXPECT_EQ(m_pDriver->send_mode, static_cast<uint32_t>(LIRC_MODE_PULSE));
    EXPECT_EQ(m_pDriver->rec_mode, static_cast<uint32_t>(LIRC_MODE_MODE2));
    EXPECT_STREQ(m_pDriver->device_hint, "drvctl");
    // LIRC's own decoder, from the liblirc the plugin brings.
    EXPECT_EQ(reinterpret_cast<void*>(m_pDriver->decode_func), ::dlsym(m_pLibrary, "receive_decode"));
    // The functions have different signatures, so they are cast to plain pointers to go through
    // one null check.
    for (const void* function :
         {(const void*)m_pDriver->open_func, (const void*)m_pDriver->init_func, (const void*)m_pDriver->deinit_func,
          (const void*)m_pDriver->send_func, (const void*)m_pDriver->rec_func, (const void*)m_pDriver->drvctl_func,
          (const void*)m_pDriver->readdata, (const void*)m_pDriver->close_func})
        EXPECT_NE(function, nullptr);
}

TEST_F(LircDriverRecordTest, OptionsTakeTheirRangesAndRefuseTheRest)
{
    struct tagRow {
        const char* szKey;
        const char* szValue;
        int nResult;
    };
    // The rows sit on the edges of each range: 255 is taken and 256 refused. "7x" shows that a
    // leading number is not enough, and an unknown key gives the same error as a bad value.
    static constexpr tagRow kRows[] = {
        {"frame-byte", "0", 0},
        {"frame-byte", "255", 0},
        {"frame-byte", "256", DRV_ERR_BAD_OPTION},
        {"frame-byte", "-1", DRV_ERR_BAD_OPTION},
        {"frame-byte", "7x", DRV_ERR_BAD_OPTION},
        {"sample-rate", "1", 0},
        {"sample-rate", "3", 0},
        {"sample-rate", "auto", 0},
        {"sample-rate", "4", DRV_ERR_BAD_OPTION},
        {"optimisation", "on", 0},
        {"optimization", "off", 0},
        {"optimisation", "yes", DRV_ERR_BAD_OPTION},
        {"colour", "red", DRV_ERR_BAD_OPTION},
    };
    for (const tagRow& row : kRows) {
        SCOPED_TRACE(std::string(row.szKey) + ":" + row.szValue);
        EXPECT_EQ(SetOption(row.szKey, row.szValue), row.nResult);
    }
}

TEST_F(LircDriverRecordTest, DevicesAreListedAndFreed)
{
    glob_t devices{};
    const int listed = m_pDriver->drvctl_func(DRVCTL_GET_DEVICES, &devices);
    // A machine without any matching device is a valid place to run this, so the empty result
    // passes too.
    ASSERT_TRUE(listed == 0 || listed == DRV_ERR_ENUM_EMPTY) << listed;
    // Searching backwards from position 0 can match only at the start, so a result of 0 means the
    // path begins with /dev/.
    for (size_t i = 0; listed == 0 && i < devices.gl_pathc; ++i)
        EXPECT_EQ(std::string(devices.gl_pathv[i]).rfind("/dev/", 0), 0u) << devices.gl_pathv[i];
    // The list is handed back only when the plugin reported filling it.
    if (listed == 0) {
        EXPECT_EQ(m_pDriver->drvctl_func(DRVCTL_FREE_DEVICES, &devices), 0);
    }
    EXPECT_EQ(m_pDriver->drvctl_func(DRVCTL_GET_STATE, nullptr), DRV_ERR_NOT_IMPLEMENTED);
}
#endif
